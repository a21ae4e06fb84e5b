#pragma once
// Character-map subtables (formats 4, 12 and 13): choosing the face's preferred map,
// looking code points up and walking every mapping. All reads go through Reader.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vo/fontindex/error.h"
#include "vo/fontindex/reader.h"

namespace vo::fontindex {

// One entry of the cmap table's encoding-record list.
struct EncodingRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint32_t offset = 0;  // from the start of the cmap table
};

// The records of a cmap table in table order; none when the header or the record list
// does not fit in the table.
std::optional<std::vector<EncodingRecord>> encoding_records(std::span<const std::uint8_t> cmap);

// What a record's subtable is: its format when it is 4, 12 or 13 and its header and arrays
// fit in the table; 0 for a readable subtable of another format; none when the subtable's
// format cannot be read or a format 4/12/13 header or its arrays run past the table.
std::optional<std::uint16_t> subtable_format(std::span<const std::uint8_t> cmap,
                                             const EncodingRecord& rec);

// One readable subtable of format 4, 12 or 13. It views the font's bytes; keep them alive.
//
// Segments (format 4) and groups (12, 13) are taken in table order, each claiming only the
// code points above everything claimed before it: in a well-formed map that is the whole
// range; in a map with overlapping or unsorted ranges every code point still gets one
// glyph at most, lookup and walk agree, and the walk reports code points in ascending
// order. Segments or groups whose start lies after their end claim nothing.
class CharMap {
 public:
  // Opens the subtable a record points at; none when it is not format 4, 12 or 13 or its
  // header and arrays do not fit in the cmap table.
  static std::optional<CharMap> open(std::span<const std::uint8_t> cmap, const EncodingRecord& rec);

  std::uint16_t platform_id() const { return rec_.platform_id; }
  std::uint16_t encoding_id() const { return rec_.encoding_id; }
  std::uint32_t offset() const { return rec_.offset; }
  std::uint16_t format() const { return format_; }
  // The Windows Symbol subtable (platform 3, encoding 0).
  bool is_symbol() const { return rec_.platform_id == 3 && rec_.encoding_id == 0; }

  // Glyph of a code point; 0 when unmapped. Format 12/13 glyph ids may exceed 16 bits
  // (saturated at 0xFFFFFFFF); callers compare them with numGlyphs.
  std::uint32_t glyph(char32_t cp) const;

  // Calls f(code point, glyph) for every mapping to a glyph other than 0, in ascending
  // code-point order. Stops at the first error f returns and returns it.
  Status walk(const std::function<Status(char32_t, std::uint32_t)>& f) const;

 private:
  // A claimed code-point range and the segment or group it comes from.
  struct Range {
    std::uint32_t first;
    std::uint32_t last;   // inclusive
    std::uint32_t index;  // segment or group number
  };

  std::uint32_t glyph_in(const Range& r, std::uint32_t cp) const;

  EncodingRecord rec_;
  std::uint16_t format_ = 0;
  Reader sub_;            // from the subtable's start to the end of the cmap table
  std::uint32_t count_ = 0;  // segments or groups
  std::vector<Range> ranges_;  // ascending, disjoint
};

// The face's preferred character map: a Unicode full-repertoire subtable (platform 0
// encoding 4 or 6, platform 3 encoding 10), else a Unicode BMP one (platform 0 encodings
// 0 to 3, platform 3 encoding 1), else the Windows Symbol one (3, 0). Only subtables that
// open are considered; of several of one class the last in the record list wins. None
// when no subtable qualifies.
std::optional<CharMap> preferred_cmap(std::span<const std::uint8_t> cmap);

}  // namespace vo::fontindex
