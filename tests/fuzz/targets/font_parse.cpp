// Whole-file parse of arbitrary bytes: every face of a collection, with its analyses.
// A file gives either records that survive a JSON round trip or one fixed-form error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "vo/fontindex/parser.h"
#include "vo/fontcache/record_wire.h"

using namespace vo::fontindex;
using namespace vo::fontcache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto faces = parse_font(bytes, "/fuzz/input.ttf");
  // A refusal ends the input, as long as its message is one of the fixed forms.
  if (!faces) {
    vo::fuzz::check_font_error(faces.error());
    return 0;
  }
  vo::fuzz::check(!faces->empty(), "a parse that succeeds gives at least one face");
  for (std::size_t i = 0; i < faces->size(); ++i) {
    const FaceRecord& rec = (*faces)[i];
    // Records come from one file, so each index is its position and all share the first face's
    // digest.
    vo::fuzz::check(rec.id.index == i, "face index is its position");
    vo::fuzz::check(rec.id.sha256 == (*faces)[0].id.sha256, "faces of one file share a digest");
    vo::fuzz::check(rec.file_size == size, "file_size is the data length");
    // Glyph count must lie in 1..65535 and upm in 16..16384.
    vo::fuzz::check(rec.glyph_count >= 1 && rec.glyph_count <= 65'535, "glyph count range");
    vo::fuzz::check(rec.metrics.upm >= 16 && rec.metrics.upm <= 16'384, "upm range");
    vo::fuzz::check(std::is_sorted(rec.tables.begin(), rec.tables.end(),
                                   [](const Table& a, const Table& b) { return a.tag < b.tag; }),
                    "tables sorted by tag");
    for (const auto& lang : rec.languages)
      vo::fuzz::check(lang.missing.size() <= 32 &&
                          (lang.grade == Grade::Partial || lang.missing.empty()),
                      "missing list only on partial languages, at most 32");
    // Arabic readiness and style are either both set or both absent.
    vo::fuzz::check(rec.arabic.has_value() == rec.arabic_style.has_value(),
                    "readiness and style come together");

    // The record must write, read back and compare equal. check aborts on a failed write, so *text
    // is never read without a value.
    auto text = write_record(rec);
    vo::fuzz::check(text.has_value(), "a parsed record can be written");
    auto back = read_record(*text);
    // fail never returns, so *back below always holds a value.
    if (!back) vo::fuzz::fail("a written record reads back", back.error().message());
    vo::fuzz::check(*back == rec, "a record reads back unchanged");
  }
  return 0;
}
