#pragma once
// Builds cmap tables byte by byte for tests.
#include <cstdint>
#include <vector>

#include "font_bytes.h"

namespace vo::fontindex::test {

// A format 4 segment: either delta-mapped, or (when glyphs is not empty) mapped through
// the glyph index array, one glyph per code point of the segment.
struct Seg {
  std::uint16_t start, end;
  std::int16_t delta = 0;
  std::vector<std::uint16_t> glyphs = {};
};

// Segments are written as given (the caller adds the 0xFFFF terminator when wanted).
inline Bytes format4(const std::vector<Seg>& segs) {
  const std::size_t n = segs.size();
  ByteWriter w;
  w.u16(4).u16(0).u16(0);  // format, length (patched below), language
  w.u16(static_cast<std::uint32_t>(2 * n)).u16(0).u16(0).u16(0);
  for (auto& s : segs) w.u16(s.end);
  w.u16(0);  // reservedPad
  for (auto& s : segs) w.u16(s.start);
  for (auto& s : segs) w.i16(s.delta);
  // idRangeOffset[i] counts from its own position to the segment's first array entry.
  std::size_t array_at = 16 + 8 * n;
  std::vector<std::uint16_t> array;
  for (std::size_t i = 0; i < n; ++i) {
    if (segs[i].glyphs.empty()) {
      w.u16(0);
      continue;
    }
    std::size_t self = 16 + 6 * n + 2 * i;
    w.u16(static_cast<std::uint32_t>(array_at + 2 * array.size() - self));
    array.insert(array.end(), segs[i].glyphs.begin(), segs[i].glyphs.end());
  }
  for (auto g : array) w.u16(g);
  w.patch16(2, static_cast<std::uint32_t>(w.size()));
  return w.b;
}

// [first, last] mapped to consecutive glyphs from `glyph` (format 12), or all to `glyph`
// (format 13).
struct CmapGroup {
  std::uint32_t first, last, glyph;
};

// Format 12 (sequential glyphs) or 13 (one glyph per group).
inline Bytes format12(const std::vector<CmapGroup>& groups, std::uint16_t format = 12) {
  ByteWriter w;
  w.u16(format).u16(0).u32(static_cast<std::uint32_t>(16 + 12 * groups.size())).u32(0);
  w.u32(static_cast<std::uint32_t>(groups.size()));
  for (auto& g : groups) w.u32(g.first).u32(g.last).u32(g.glyph);
  return w.b;
}

struct Sub {
  std::uint16_t platform, encoding;
  Bytes bytes;
};

// A cmap table with one encoding record per subtable, records in the order given.
inline Bytes cmap_table(const std::vector<Sub>& subs) {
  ByteWriter w;
  w.u16(0).u16(static_cast<std::uint32_t>(subs.size()));
  std::size_t at = 4 + 8 * subs.size();
  for (auto& s : subs) {
    w.u16(s.platform).u16(s.encoding).u32(static_cast<std::uint32_t>(at));
    at += s.bytes.size();
  }
  for (auto& s : subs) w.raw(s.bytes);
  return w.b;
}

// A cmap with one format-12 subtable under (platform, encoding).
inline Bytes cmap12(const std::vector<CmapGroup>& groups, std::uint16_t platform = 3,
                    std::uint16_t encoding = 10) {
  return cmap_table({{platform, encoding, format12(groups)}});
}

}  // namespace vo::fontindex::test
