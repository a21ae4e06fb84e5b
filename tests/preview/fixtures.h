#pragma once
// Real fonts from the Debian font packages and fonts and PNGs built byte by byte.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../fontindex/cmap_builder.h"
#include "../fontindex/sfnt_builder.h"

namespace vo::preview::testing {

using Bytes = std::vector<std::uint8_t>;
namespace fb = vo::fontindex::test;

inline const char* kLatinPath = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline const char* kNaskhPath = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
inline const char* kCjkPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline const char* kEmojiPath = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline const char* kMarlettPath = "/usr/share/wine/fonts/marlett.ttf";
inline const char* kWebdingsPath = "/usr/share/wine/fonts/webdings.ttf";
inline const char* kFixedsysPath = "/usr/share/wine/fonts/fixedsys.ttf";  // EBLC/EBDT bitmaps only

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// ---- PNG ----------------------------------------------------------------------------------

inline void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  fb::ByteWriter w;
  w.u32(static_cast<std::uint32_t>(data.size())).tag(type).raw(data);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  w.u32(static_cast<std::uint32_t>(crc));
  out.insert(out.end(), w.b.begin(), w.b.end());
}

// An RGBA PNG; `claimed_w`/`claimed_h` (when not 0) replace the size written in IHDR.
inline Bytes png_rgba(int w, int h, std::uint8_t alpha, std::uint32_t claimed_w = 0, std::uint32_t claimed_h = 0) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  fb::ByteWriter ihdr;
  ihdr.u32(claimed_w ? claimed_w : w).u32(claimed_h ? claimed_h : h).u8(8).u8(6).u8(0).u8(0).u8(0);
  put_chunk(out, "IHDR", ihdr.b);
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      raw.push_back(255);
      raw.push_back(255);
      raw.push_back(255);
      raw.push_back(alpha);
    }
  }
  uLongf n = compressBound(raw.size());
  Bytes z(n);
  compress(z.data(), &n, raw.data(), raw.size());
  z.resize(n);
  put_chunk(out, "IDAT", z);
  put_chunk(out, "IEND", {});
  return out;
}

// ---- a colour bitmap font -------------------------------------------------------------------

// Glyph 1 is mapped from 'A' and has only a 32-bit BGRA bitmap of w x h (at most 255 each)
// in a CBLC/CBDT strike of 64 ppem; every pixel has the given alpha.
inline Bytes bitmap_font(int w, int h, std::uint8_t alpha) {
  fb::Tables t;
  fb::set_table(t, "cmap", fb::cmap_table({{3, 1, fb::format4({{'A', 'A', static_cast<std::int16_t>(1 - 'A')}, {0xFFFF, 0xFFFF, 1}})}}));
  fb::set_table(t, "maxp", fb::maxp(2));
  // CBDT: version, then glyph 1's image: format 6 (big metrics, byte-aligned data).
  fb::ByteWriter dat;
  dat.u32(0x00030000);
  const std::uint32_t image_at = static_cast<std::uint32_t>(dat.size());
  dat.u8(h).u8(w).u8(0).u8(h).u8(w).u8(0).u8(0).u8(h);
  for (int i = 0; i < w * h; ++i) dat.u8(255).u8(255).u8(255).u8(alpha);
  const std::uint32_t image_end = static_cast<std::uint32_t>(dat.size());
  // CBLC: header, one BitmapSize, one index subtable array entry, index format 1.
  fb::ByteWriter loc;
  loc.u32(0x00030000).u32(1);
  const std::uint32_t array_at = 8 + 48;
  loc.u32(array_at).u32(8 + 16).u32(1).u32(0);
  loc.zeros(24);                               // line metrics
  loc.u16(1).u16(1).u8(64).u8(64).u8(32).u8(1);  // glyphs 1..1, 64 ppem, 32 bits
  loc.u16(1).u16(1).u32(8);                    // glyphs 1..1 at +8
  loc.u16(1).u16(6).u32(0);                    // index format 1, image format 6, data at 0
  loc.u32(image_at).u32(image_end);
  fb::set_table(t, "CBDT", dat.b);
  fb::set_table(t, "CBLC", loc.b);
  return fb::sfnt(t);
}

// A TrueType face mapping 'A' to glyph 1 whose 'ccmp' feature substitutes glyph 1 with
// glyph 0: the character map is complete, shaping still yields .notdef.
inline Bytes notdef_by_substitution_font() {
  fb::Tables t;
  fb::set_table(t, "head", fb::head());
  fb::set_table(t, "hhea", fb::hhea());
  fb::ByteWriter maxp;
  maxp.u32(0x00010000).u16(2).zeros(26);
  fb::set_table(t, "maxp", maxp.b);
  fb::ByteWriter hmtx;
  hmtx.u16(500).i16(0).i16(0);
  fb::set_table(t, "hmtx", hmtx.b);
  fb::set_table(t, "loca", {0, 0, 0, 0, 0, 0});
  fb::set_table(t, "glyf", {0, 0, 0, 0});
  fb::set_table(t, "cmap", fb::cmap_table({{3, 1, fb::format4({{'A', 'A', static_cast<std::int16_t>(1 - 'A')}, {0xFFFF, 0xFFFF, 1}})}}));
  fb::ByteWriter g;
  g.u32(0x00010000).u16(10).u16(30).u16(44);  // script, feature and lookup lists
  // ScriptList at 10: DFLT -> Script at 8 (from the list) -> default LangSys at 4.
  g.u16(1).tag("DFLT").u16(8);
  g.u16(4).u16(0);
  g.u16(0).u16(0xFFFF).u16(1).u16(0);
  // FeatureList at 30: ccmp -> Feature at 8 -> lookup 0.
  g.u16(1).tag("ccmp").u16(8);
  g.u16(0).u16(1).u16(0);
  // LookupList at 44: one lookup at 4: single substitution, format 1, delta -1 on glyph 1.
  g.u16(1).u16(4);
  g.u16(1).u16(0).u16(1).u16(8);
  g.u16(1).u16(6).i16(-1);
  g.u16(1).u16(1).u16(1);  // coverage format 1: glyph 1
  fb::set_table(t, "GSUB", g.b);
  return fb::sfnt(t);
}

// Glyph 1 ('A') as a 32-bit BGRA bitmap of w x h whose metrics live in an index subtable of
// format 5 (image format 5: data only).
inline Bytes bitmap_font_index5(int w, int h, std::uint8_t alpha) {
  fb::Tables t;
  fb::set_table(t, "cmap", fb::cmap_table({{3, 1, fb::format4({{'A', 'A', static_cast<std::int16_t>(1 - 'A')}, {0xFFFF, 0xFFFF, 1}})}}));
  fb::set_table(t, "maxp", fb::maxp(3));
  fb::ByteWriter dat;
  dat.u32(0x00030000);
  dat.zeros(static_cast<std::size_t>(w) * h * 4);  // glyph 0's image, never looked at
  for (int i = 0; i < w * h; ++i) dat.u8(255).u8(255).u8(255).u8(alpha);
  fb::ByteWriter loc;
  loc.u32(0x00030000).u32(1);
  loc.u32(8 + 48).u32(8 + 32).u32(1).u32(0);
  loc.zeros(24);
  loc.u16(0).u16(2).u8(64).u8(64).u8(32).u8(1);
  loc.u16(0).u16(2).u32(8);                                   // glyphs 0..2 at +8
  loc.u16(5).u16(5).u32(4);                                   // index 5, image 5, data at 4
  loc.u32(static_cast<std::uint32_t>(w * h * 4));             // image size
  loc.u8(h).u8(w).u8(0).u8(h).u8(w).u8(0).u8(0).u8(h);       // big metrics
  loc.u32(2).u16(0).u16(1);                                   // glyphs 0 and 1, sorted
  fb::set_table(t, "CBDT", dat.b);
  fb::set_table(t, "CBLC", loc.b);
  return fb::sfnt(t);
}

// Glyph 1 ('A') as a PNG in an sbix strike of 64 ppem; `png` is stored as it is.
inline Bytes sbix_font(const Bytes& png) {
  fb::Tables t;
  fb::set_table(t, "cmap", fb::cmap_table({{3, 1, fb::format4({{'A', 'A', static_cast<std::int16_t>(1 - 'A')}, {0xFFFF, 0xFFFF, 1}})}}));
  fb::set_table(t, "maxp", fb::maxp(2));
  fb::ByteWriter sb;
  sb.u16(1).u16(1).u32(1).u32(12);
  const std::uint32_t data_at = 4 + 3 * 4;
  sb.u16(64).u16(72).u32(data_at).u32(data_at).u32(data_at + 8 + static_cast<std::uint32_t>(png.size()));
  sb.i16(0).i16(0).tag("png ").raw(png);
  fb::set_table(t, "sbix", sb.b);
  return fb::sfnt(t);
}

// ---- outlines -------------------------------------------------------------------------------

// A TrueType glyph of one contour through three on-curve points (font units): a triangle, or
// a contour that goes out and comes back along one line, enclosing nothing.
inline Bytes contour_glyph(const std::array<std::pair<std::int16_t, std::int16_t>, 3>& points) {
  std::int16_t x0 = points[0].first, y0 = points[0].second, x1 = x0, y1 = y0;
  for (const auto& [x, y] : points) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  fb::ByteWriter w;
  w.i16(1).i16(x0).i16(y0).i16(x1).i16(y1);  // one contour, bounding box
  w.u16(2).u16(0);                           // last point, no instructions
  w.u8(0x01).u8(0x01).u8(0x01);              // on-curve points, 16-bit deltas
  std::int16_t px = 0, py = 0;
  for (const auto& p : points) {
    w.i16(static_cast<std::int16_t>(p.first - px));
    px = p.first;
  }
  for (const auto& p : points) {
    w.i16(static_cast<std::int16_t>(p.second - py));
    py = p.second;
  }
  return w.b;
}
inline Bytes triangle_glyph() { return contour_glyph({{{50, 0}, {450, 0}, {250, 700}}}); }
inline Bytes flat_glyph() { return contour_glyph({{{50, 0}, {450, 700}, {50, 0}}}); }

// A TrueType face mapping 'A', 'B', ... to the given glyphs 1, 2, ...
inline Bytes outline_font(const std::vector<Bytes>& glyphs) {
  std::vector<Bytes> all{Bytes{}};
  all.insert(all.end(), glyphs.begin(), glyphs.end());
  const auto gl = fb::glyf_loca(all);
  const auto n = static_cast<std::uint16_t>(all.size());
  fb::ByteWriter hmtx;
  hmtx.u16(500).i16(0);  // one long metric
  for (std::uint16_t i = 1; i < n; ++i) hmtx.i16(0);
  std::vector<fb::CmapGroup> groups;
  for (std::uint32_t i = 1; i < n; ++i) groups.push_back({'A' + i - 1, 'A' + i - 1, i});
  fb::Tables t;
  fb::set_table(t, "cmap", fb::cmap12(groups));
  fb::set_table(t, "glyf", gl.glyf);
  fb::set_table(t, "head", fb::head());
  fb::set_table(t, "hhea", fb::hhea());
  fb::set_table(t, "hmtx", hmtx.b);
  fb::set_table(t, "loca", gl.loca);
  fb::set_table(t, "maxp", fb::maxp(n));
  return fb::sfnt(t);
}

}  // namespace vo::preview::testing
