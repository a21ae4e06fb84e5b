#pragma once
// Builds cmap tables byte by byte for tests.
#include <cstdint>
#include <vector>

namespace vo::fontindex::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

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
  Bytes b;
  put16(b, 4);
  put16(b, 0);  // length, patched below
  put16(b, 0);  // language
  put16(b, static_cast<std::uint32_t>(2 * n));
  put16(b, 0);
  put16(b, 0);
  put16(b, 0);
  for (auto& s : segs) put16(b, s.end);
  put16(b, 0);  // reservedPad
  for (auto& s : segs) put16(b, s.start);
  for (auto& s : segs) put16(b, static_cast<std::uint16_t>(s.delta));
  // idRangeOffset[i] counts from its own position to the segment's first array entry.
  std::size_t array_at = 16 + 8 * n;
  std::vector<std::uint16_t> array;
  for (std::size_t i = 0; i < n; ++i) {
    if (segs[i].glyphs.empty()) {
      put16(b, 0);
      continue;
    }
    std::size_t self = 16 + 6 * n + 2 * i;
    put16(b, static_cast<std::uint32_t>(array_at + 2 * array.size() - self));
    array.insert(array.end(), segs[i].glyphs.begin(), segs[i].glyphs.end());
  }
  for (auto g : array) put16(b, g);
  b[2] = static_cast<std::uint8_t>(b.size() >> 8);
  b[3] = static_cast<std::uint8_t>(b.size());
  return b;
}

struct Group {
  std::uint32_t start, end, glyph;
};

// Format 12 (sequential glyphs) or 13 (one glyph per group).
inline Bytes format12(const std::vector<Group>& groups, std::uint16_t format = 12) {
  Bytes b;
  put16(b, format);
  put16(b, 0);
  put32(b, static_cast<std::uint32_t>(16 + 12 * groups.size()));
  put32(b, 0);
  put32(b, static_cast<std::uint32_t>(groups.size()));
  for (auto& g : groups) {
    put32(b, g.start);
    put32(b, g.end);
    put32(b, g.glyph);
  }
  return b;
}

struct Sub {
  std::uint16_t platform, encoding;
  Bytes bytes;
};

// A cmap table with one encoding record per subtable, records in the order given.
inline Bytes cmap_table(const std::vector<Sub>& subs) {
  Bytes b;
  put16(b, 0);
  put16(b, static_cast<std::uint32_t>(subs.size()));
  std::size_t at = 4 + 8 * subs.size();
  for (auto& s : subs) {
    put16(b, s.platform);
    put16(b, s.encoding);
    put32(b, static_cast<std::uint32_t>(at));
    at += s.bytes.size();
  }
  for (auto& s : subs) b.insert(b.end(), s.bytes.begin(), s.bytes.end());
  return b;
}

}  // namespace vo::fontindex::test
