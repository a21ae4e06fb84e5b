// Character maps and coverage of arbitrary cmap table bytes. The first two bytes are the
// face's glyph count (maxp numGlyphs), the rest is the cmap table.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "vo/fontindex/cmap.h"
#include "vo/fontindex/coverage.h"

using namespace vo::fontindex;

namespace {

// Walks are long for maps of the whole code space; this many mappings are compared.
constexpr std::uint32_t kWalkCheckLimit = 4096;

// Walks the mappings up to kWalkCheckLimit and checks each one against the single look-up. The
// callback ends a long walk by returning a malformed error named "stop".
void check_map(const CharMap& map) {
  std::uint32_t seen = 0;
  // Starting at -1 lets code point 0 pass the ascending check on the first call.
  std::int64_t previous = -1;
  auto stop = map.walk([&](char32_t cp, std::uint32_t glyph) -> Status {
    vo::fuzz::check(static_cast<std::int64_t>(cp) > previous, "walk in ascending order");
    vo::fuzz::check(map.format() != 4 || cp <= 0xFFFF, "format 4 stays in the BMP");
    vo::fuzz::check(glyph != 0, "walk reports no mapping to glyph 0");
    vo::fuzz::check(map.glyph(cp) == glyph, "walk and look-up agree");
    previous = cp;
    // At the 4096th mapping the walk is stopped with this sentinel, which is the only failure the
    // check after the walk accepts.
    if (++seen == kWalkCheckLimit) return std::unexpected(Error::malformed("stop"));
    return {};
  });
  vo::fuzz::check(stop.has_value() || stop.error().is_malformed("stop"),
                  "a walk fails only when asked to stop");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Big-endian glyph count; for example, bytes 0x01 0x00 give 256, and a count of 0 makes every
  // symbol check below fail.
  const std::uint32_t glyph_count = (std::uint32_t{data[0]} << 8) | data[1];
  const std::span<const std::uint8_t> cmap(data + 2, size - 2);

  if (auto records = encoding_records(cmap)) {
    for (const auto& rec : *records) {
      auto format = subtable_format(cmap, rec);
      auto map = CharMap::open(cmap, rec);
      // Format 0 counts as unsupported here: its subtable must be refused, like one whose format
      // cannot be read.
      vo::fuzz::check(map.has_value() == (format.has_value() && *format != 0),
                      "a subtable opens exactly when its format is supported and fits");
      if (map) check_map(*map);
    }
  }

  // Coverage is built from the preferred subtable only; with none there is nothing more to check.
  auto selected = preferred_cmap(cmap);
  if (!selected) return 0;
  auto budget = Budget::create(Limits{});
  vo::fuzz::check(budget.has_value(), "default limits are valid");
  auto set = coverage::cmap(cmap, *selected, glyph_count, *budget);
  if (!set) {
    vo::fuzz::check_font_error(set.error());
    return 0;
  }
  if (selected->is_symbol()) {
    // The symbol path rebuilds the set from the selected map alone.
    for (char32_t c = 0; c < set->limit(); ++c) {
      if (!set->has(c)) continue;
      std::uint32_t g = selected->glyph(c);
      if (g == 0 && c < 0x100) g = selected->glyph(0xF000 + c);
      vo::fuzz::check(g != 0 && g < glyph_count, "a symbol bit comes from a real glyph");
    }
  }

  auto scripts = coverage::scripts(*set, *budget);
  if (!scripts) {
    vo::fuzz::check_font_error(scripts.error());
    return 0;
  }
  for (const auto& s : *scripts) {
    vo::fuzz::check(s.covered <= s.total, "covered never exceeds total", s.script);
    // A script with total 0 has covered 0 and is graded None. For example, 5 of 5 is Full and 2 of
    // 5 is Partial.
    const Grade want = s.covered == 0         ? Grade::None
                       : s.covered == s.total ? Grade::Full
                                              : Grade::Partial;
    vo::fuzz::check(s.grade == want, "script grade follows its counts", s.script);
  }
  auto languages = coverage::languages(*set, *budget);
  if (!languages) {
    vo::fuzz::check_font_error(languages.error());
    return 0;
  }
  for (const auto& l : *languages) {
    // Only Partial languages list missing characters: at most 32, ascending, and none of them in
    // the set.
    vo::fuzz::check(l.missing.size() <= 32, "at most 32 missing characters", l.code);
    vo::fuzz::check(l.grade == Grade::Partial || l.missing.empty(),
                    "only a partial language lists missing characters", l.code);
    vo::fuzz::check(std::is_sorted(l.missing.begin(), l.missing.end()),
                    "missing characters ascending", l.code);
    for (char32_t c : l.missing)
      vo::fuzz::check(!set->has(c), "a missing character is not covered", l.code);
  }
  return 0;
}
