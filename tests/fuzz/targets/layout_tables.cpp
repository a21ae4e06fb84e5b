// GSUB/GPOS inspection of arbitrary table bytes. The first byte chooses the table kind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "layout.h"

using namespace vo::fontindex;

namespace {

// Finds the first neighbouring pair where the left is not less than the right, which is either a
// duplicate or an out-of-order pair. So the check passes only when the list is strictly ascending;
// empty and one-element lists pass.
bool sorted_unique(const std::vector<std::string>& v) {
  return std::adjacent_find(v.begin(), v.end(),
                            [](const std::string& a, const std::string& b) { return !(a < b); }) ==
         v.end();
}

// Exactly four characters, each printable ASCII from space (0x20) to tilde (0x7E).
bool printable_tag(const std::string& t) {
  return t.size() == 4 &&
         std::all_of(t.begin(), t.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Only the lowest bit counts: an even first byte means GSUB, an odd one GPOS. The remaining
  // bytes are the table.
  const bool is_gsub = (data[0] & 1) == 0;
  const std::span<const std::uint8_t> table(data + 1, size - 1);

  // Each inspection gets a budget of its own, built from the default limits.
  auto budget = Budget::create(Limits{});
  vo::fuzz::check(budget.has_value(), "default limits are valid");
  auto result = inspect(table, is_gsub, *budget);
  if (!result) {
    vo::fuzz::check_font_error(result.error());
    const auto kind = result.error().kind();
    // When a limit stops inspection, it may only be lookup nesting, work or wall-clock time.
    if (kind == Error::Kind::LimitExceeded) {
      const auto lk = result.error().limit_kind();
      vo::fuzz::check(lk == LimitKind::LookupNesting || lk == LimitKind::Work ||
                          lk == LimitKind::WallClock,
                      "inspection fails only on nesting, work or time");
    }
    return 0;
  }
  vo::fuzz::check(sorted_unique(result->features) && sorted_unique(result->arab),
                  "tag lists sorted and without duplicates");
  for (const auto& t : result->features) vo::fuzz::check(printable_tag(t), "feature tag form", t);
  for (const auto& t : result->arab)
    vo::fuzz::check(std::binary_search(result->features.begin(), result->features.end(), t),
                    "an arab feature is a FeatureList feature", t);

  // The same bytes inspected again give the same answer.
  auto again_budget = Budget::create(Limits{});
  auto again = inspect(table, is_gsub, *again_budget);
  vo::fuzz::check(again.has_value() && *again == *result, "inspection is deterministic");

  // The arab list fills the GSUB argument for a GSUB table, or the GPOS argument otherwise; the
  // other argument is empty.
  const auto ready = arabic_readiness(is_gsub ? result->arab : std::vector<std::string>{},
                                      is_gsub ? std::vector<std::string>{} : result->arab);
  vo::fuzz::check(ready.joining == ready.init_medi_fina, "joining and init/medi/fina agree");
  // The verdict is Ready exactly when rlig, init/medi/fina and mark are all present.
  vo::fuzz::check((ready.verdict == ArabicVerdict::Ready) ==
                      (ready.rlig && ready.init_medi_fina && ready.mark),
                  "verdict follows the three features");
  return 0;
}
