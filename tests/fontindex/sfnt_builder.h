#pragma once
// Builds SFNT fonts, collections and their basic tables byte by byte for tests.
// Checksums are not computed (the parser records them without checking).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmap_builder.h"
#include "font_bytes.h"

namespace vo::fontindex::test {

struct TableSpec {
  std::string tag;
  Bytes data;
};
using Tables = std::vector<TableSpec>;

// Replaces the table with this tag, or appends it.
inline void set_table(Tables& t, std::string tag, Bytes data) {
  for (auto& spec : t)
    if (spec.tag == tag) { spec.data = std::move(data); return; }
  t.push_back({std::move(tag), std::move(data)});
}
inline void remove_table(Tables& t, std::string_view tag) {
  std::erase_if(t, [&](const TableSpec& s) { return s.tag == tag; });
}

namespace detail {
// Writes a face at w's end: its directory, listing the tables in the order given, then the
// tables, each padded to four bytes.
inline void face(ByteWriter& w, const Tables& tables, std::uint32_t version) {
  std::size_t pos = w.size() + 12 + 16 * tables.size();
  w.u32(version).u16(static_cast<std::uint32_t>(tables.size())).u16(0).u16(0).u16(0);
  for (const auto& t : tables) {
    w.tag(t.tag).u32(0).u32(static_cast<std::uint32_t>(pos)).u32(static_cast<std::uint32_t>(t.data.size()));
    pos += (t.data.size() + 3) & ~std::size_t{3};
  }
  for (const auto& t : tables) {
    w.raw(t.data);
    while (w.size() % 4) w.u8(0);
  }
}
}  // namespace detail

// A single SFNT; the directory lists the tables in the order given.
inline Bytes sfnt(const Tables& tables, std::uint32_t version = 0x00010000) {
  ByteWriter w;
  detail::face(w, tables, version);
  return w.b;
}

// A "ttcf" collection of the given faces (each face's tables stored separately).
inline Bytes ttc(const std::vector<Tables>& faces, std::uint32_t version = 0x00010000,
                 std::uint32_t sfnt_version = 0x00010000) {
  ByteWriter w;
  w.tag("ttcf").u32(version).u32(static_cast<std::uint32_t>(faces.size()));
  const std::size_t list = w.size();
  w.zeros(4 * faces.size());
  if (version == 0x00020000) w.zeros(12);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    w.patch32(list + 4 * f, static_cast<std::uint32_t>(w.size()));
    detail::face(w, faces[f], sfnt_version);
  }
  return w.b;
}

// --- Tables ---------------------------------------------------------------------------

struct HeadSpec {
  std::uint16_t upm = 1000;
  std::uint16_t mac_style = 0;
  std::int16_t loca_format = 0;
  std::uint32_t magic = 0x5F0F3CF5;
  std::int64_t created = 0;
  std::int64_t modified = 0;
};
inline Bytes head(const HeadSpec& s = {}) {
  ByteWriter w;
  w.u32(0x00010000).u32(0x00010000).u32(0).u32(s.magic).u16(0).u16(s.upm);
  w.i64(s.created).i64(s.modified);
  w.i16(0).i16(-200).i16(1000).i16(800);  // bounding box
  w.u16(s.mac_style).u16(8).i16(2).i16(s.loca_format).i16(0);
  return w.b;  // 54 bytes
}

inline Bytes hhea(std::int16_t ascender = 800, std::int16_t descender = -200,
                  std::int16_t line_gap = 0) {
  ByteWriter w;
  w.u32(0x00010000).i16(ascender).i16(descender).i16(line_gap);
  w.zeros(36 - w.size() - 2).u16(1);  // numberOfHMetrics
  return w.b;  // 36 bytes
}

inline Bytes maxp(std::uint16_t num_glyphs, std::uint32_t version = 0x00005000) {
  ByteWriter w;
  w.u32(version).u16(num_glyphs);
  return w.b;  // 6 bytes
}

struct Os2Spec {
  std::uint16_t version = 4;
  std::uint16_t weight = 400;
  std::uint16_t width = 5;
  std::uint16_t fs_type = 0;
  std::uint32_t code_page_range1 = 0;
  std::uint16_t fs_selection = 0;
  std::int16_t typo_ascender = 750;
  std::int16_t typo_descender = -250;
  std::int16_t typo_line_gap = 100;
  std::uint16_t win_ascent = 900;
  std::uint16_t win_descent = 300;
  std::int16_t x_height = 500;
  std::int16_t cap_height = 700;
  std::size_t size = 0;  // 0: the version's natural size (78, 86 or 96)
};
inline Bytes os2(const Os2Spec& s = {}) {
  ByteWriter w;
  w.u16(s.version).i16(500).u16(s.weight).u16(s.width).u16(s.fs_type);
  w.zeros(62 - w.size());
  w.u16(s.fs_selection).u16(0x20).u16(0x7E);
  w.i16(s.typo_ascender).i16(s.typo_descender).i16(s.typo_line_gap);
  w.u16(s.win_ascent).u16(s.win_descent);  // 78 bytes so far
  w.u32(s.code_page_range1).u32(0);        // 86
  w.i16(s.x_height).i16(s.cap_height).u16(0).u16(0x20).u16(0);  // 96
  std::size_t size = s.size ? s.size : s.version == 0 ? 78 : s.version == 1 ? 86 : 96;
  w.b.resize(size, 0);
  return w.b;
}

inline Bytes post() {
  ByteWriter w;
  w.u32(0x00030000).zeros(28);
  return w.b;  // 32 bytes
}

// UTF-16BE bytes of a string of code units.
inline Bytes utf16be(std::u16string_view s) {
  ByteWriter w;
  for (char16_t c : s) w.u16(c);
  return w.b;
}
inline Bytes latin1(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct NameSpec {
  std::uint16_t platform = 3, encoding = 1, language = 0x0409, name_id = 1;
  Bytes string;
};
// A name table (format 0, or 1 with language tags) with the strings stored in record order.
inline Bytes name_table(const std::vector<NameSpec>& recs,
                        const std::vector<std::u16string>& lang_tags = {},
                        std::uint16_t format = 0) {
  if (!lang_tags.empty()) format = 1;
  ByteWriter w;
  const std::size_t header = 6 + 12 * recs.size() + (format == 1 ? 2 + 4 * lang_tags.size() : 0);
  w.u16(format).u16(static_cast<std::uint32_t>(recs.size())).u16(static_cast<std::uint32_t>(header));
  Bytes storage;
  for (const auto& r : recs) {
    w.u16(r.platform).u16(r.encoding).u16(r.language).u16(r.name_id);
    w.u16(static_cast<std::uint32_t>(r.string.size())).u16(static_cast<std::uint32_t>(storage.size()));
    storage.insert(storage.end(), r.string.begin(), r.string.end());
  }
  if (format == 1) {
    w.u16(static_cast<std::uint32_t>(lang_tags.size()));
    for (const auto& t : lang_tags) {
      const Bytes b = utf16be(t);
      w.u16(static_cast<std::uint32_t>(b.size())).u16(static_cast<std::uint32_t>(storage.size()));
      storage.insert(storage.end(), b.begin(), b.end());
    }
  }
  w.raw(storage);
  return w.b;
}
// A Windows English family name record, the least a face needs.
inline NameSpec win_name(std::uint16_t name_id, std::u16string_view value,
                         std::uint16_t language = 0x0409) {
  return NameSpec{3, 1, language, name_id, utf16be(value)};
}

// TrueType glyphs: a simple glyph with one contour of one point, its yMax and an instruction
// block of `instructions` bytes; an empty glyph is an empty byte string.
inline Bytes simple_glyph(std::int16_t y_max, std::uint16_t instructions = 0) {
  ByteWriter w;
  w.i16(1).i16(0).i16(0).i16(500).i16(y_max);  // contours, bbox
  w.u16(0);                                     // end point of contour 0
  w.u16(instructions).zeros(instructions);
  w.u8(0x01).zeros(4);                          // one on-curve point, 16-bit x and y
  return w.b;
}
// A composite glyph of the given component glyph ids (word arguments); `instructions` > 0
// sets WE_HAVE_INSTRUCTIONS on the last component.
inline Bytes composite_glyph(const std::vector<std::uint16_t>& components,
                             std::uint16_t instructions = 0) {
  ByteWriter w;
  w.i16(-1).i16(0).i16(0).i16(500).i16(700);
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::uint16_t flags = 0x0001;  // ARG_1_AND_2_ARE_WORDS
    if (i + 1 < components.size()) flags |= 0x0020;
    else if (instructions) flags |= 0x0100;
    w.u16(flags).u16(components[i]).i16(0).i16(0);
  }
  if (instructions) w.u16(instructions).zeros(instructions);
  return w.b;
}
// glyf and loca for the given glyphs; long offsets when `long_loca`.
struct GlyfLoca {
  Bytes glyf, loca;
};
inline GlyfLoca glyf_loca(const std::vector<Bytes>& glyphs, bool long_loca = false) {
  ByteWriter glyf, loca;
  auto put = [&](std::size_t off) {
    if (long_loca) loca.u32(static_cast<std::uint32_t>(off));
    else loca.u16(static_cast<std::uint32_t>(off / 2));
  };
  for (const auto& g : glyphs) {
    put(glyf.size());
    glyf.raw(g);
    while (glyf.size() % 4) glyf.u8(0);
  }
  put(glyf.size());
  return {glyf.b, loca.b};
}

// A small valid TrueType face: two glyphs (.notdef and "A" at U+0041), family "Test Sans",
// subfamily "Regular", no OS/2.
inline Tables minimal_tables() {
  auto gl = glyf_loca({Bytes{}, simple_glyph(700)});
  return {
      {"head", head()},
      {"hhea", hhea()},
      {"maxp", maxp(2)},
      {"name", name_table({win_name(1, u"Test Sans"), win_name(2, u"Regular")})},
      {"cmap", cmap12({{0x41, 0x41, 1}})},
      {"loca", gl.loca},
      {"glyf", gl.glyf},
  };
}

}  // namespace vo::fontindex::test
