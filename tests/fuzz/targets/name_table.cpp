// Name table decoding of arbitrary table bytes (wrapped in a one-table face), and the
// character-map classification that reads the decoded names.
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "fuzz_check.h"
#include "names.h"
#include "vo/base/utf8.h"
#include "vo/fontcache/names_wire.h"

using namespace vo::fontindex;
using namespace vo::fontcache;

namespace {

// Appends the value big-endian, most significant byte first.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// A face whose directory holds one "name" table: the fuzz input.
std::vector<std::uint8_t> wrap_name_table(std::span<const std::uint8_t> table) {
  std::vector<std::uint8_t> b;
  // The first word is the sfnt version 1.0.
  put32(b, 0x00010000);
  put32(b, 0x00010000);  // numTables 1, searchRange 0
  // entrySelector and rangeShift, both zero.
  put32(b, 0);
  for (char c : {'n', 'a', 'm', 'e'}) b.push_back(static_cast<std::uint8_t>(c));
  // The table record's checksum is left at zero.
  put32(b, 0);
  // The table's offset: the 12-byte header plus one 16-byte table record.
  put32(b, 28);
  // The record's length is the whole input, so the table runs to the end of the file.
  put32(b, static_cast<std::uint32_t>(table.size()));
  b.insert(b.end(), table.begin(), table.end());
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Keeps the size within the 32-bit length field, and keeps offset 28 plus the length below 2^32:
  // 0xFFFFFF00 + 28 is 0xFFFFFF1C.
  if (size > 0xFFFF'FF00u) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const auto file = wrap_name_table(input);
  auto font = Font::open(file, 0);
  vo::fuzz::check(font.has_value(), "a one-table face opens");
  auto table = font->table("name");
  // The table handed back must cover exactly the input's bytes.
  vo::fuzz::check(table.has_value() && table->size() == size, "the name table is delivered whole");

  Limits limits;
  limits.max_name_records = 2'048;  // below the format's 65,535 so the limit path is reached
  auto budget = Budget::create(limits);
  vo::fuzz::check(budget.has_value(), "default limits are valid");
  auto names = vo::fontindex::names(*font, *table, *budget);
  if (!names) {
    vo::fuzz::check_font_error(names.error());
    return 0;
  }

  const auto& loc = names->localized;
  // Tuple comparison orders by language, then name ID, then value.
  vo::fuzz::check(std::is_sorted(loc.begin(), loc.end(),
                                 [](const LocalizedName& a, const LocalizedName& b) {
                                   return std::tie(a.language, a.name_id, a.value) <
                                          std::tie(b.language, b.name_id, b.value);
                                 }),
                  "localized names sorted by language, name ID, value");
  for (const auto& n : loc) {
    vo::fuzz::check(vo::base::is_valid_utf8(n.value) && vo::base::is_valid_utf8(n.language),
                    "decoded names are UTF-8");
  }
  // A field always comes from one of the accepted records.
  const auto fields = names->fields();
  const auto& ids = Names::field_name_ids();
  for (std::size_t f = 0; f < Names::kFieldCount; ++f) {
    // Each field entry points at an optional value; unset fields are skipped.
    if (!fields[f]->has_value()) continue;
    // A record counts only when it has the field's own name ID and the field's exact value.
    const bool found = std::any_of(loc.begin(), loc.end(), [&](const LocalizedName& n) {
      return n.name_id == ids[f] && n.value == **fields[f];
    });
    vo::fuzz::check(found, "a field's value is one of its name ID's records",
                    Names::field_names()[f]);
  }

  // The compact JSON form must read back to equal names. A read failure ends the run with its
  // message.
  auto back = names_from_json(names_to_json(*names));
  if (!back) vo::fuzz::fail("compact names read back", back.error().message());
  vo::fuzz::check(*back == *names, "compact names round trip");

  // The input doubles as an OS/2 table for a symbol-mapped face.
  auto kind = classify(true, input, *names);
  if (!kind) {
    vo::fuzz::check_font_error(kind.error());
    vo::fuzz::check(kind.error().is_malformed("table bounds"), "classify fails on bounds only");
  }
  // With the flag clear, the result must be Unicode whatever the input bytes are.
  auto unicode = classify(false, input, *names);
  vo::fuzz::check(unicode.has_value() && *unicode == CmapKind::unicode(),
                  "a non-symbol map is Unicode without reading OS/2");
  return 0;
}
