/*
 * Checks the preview's glyph pipeline from the bottom up. BoundedPen records outline elements
 * within fixed limits, and drawable_glyph decides from an outline or a strike image whether a
 * glyph can be drawn. decode_png bounds embedded PNGs, and render_page and render lay drawable
 * glyphs into 64-pixel cells of an RGBA page. FakeSource scripts outlines and strike images so the
 * drawability rules can be tried without any font file. Built fonts from the fixtures header and
 * real system faces cover the rest, and ink_box checks each cell by its pixels rather than by
 * returned flags alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixtures.h"
#include "vo/preview/glyphs.h"

namespace vo::preview {
namespace {

using namespace testing;
// NaN and infinity are fed to the pen as coordinates that it must refuse.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A glyph source that draws a scripted outline or hands out a scripted strike image.
struct FakeSource final : GlyphSource {
  // An empty draw makes outline() return false, meaning the glyph has no outline. Otherwise draw
  // is handed the caller's pen.
  std::function<void(BoundedPen&)> draw;  // none: no outline
  std::optional<StrikeImage> image;
  Bytes image_bytes;
  bool outline(std::uint32_t, BoundedPen& pen) const override {
    if (!draw) return false;
    draw(pen);
    return true;
  }
  // Each call copies the scripted header and attaches image_bytes as its data. Tests can therefore
  // cut or damage the bytes without touching the stated width, height or depth.
  std::optional<StrikeImage> strike(std::uint32_t) const override {
    if (!image) return std::nullopt;
    StrikeImage s = *image;
    s.data = image_bytes;
    return s;
  }
};

// Builds a w x h strike with 32 bits per pixel whose bytes all equal alpha, so every colour
// channel does too. The byte count is computed in size_t so large sizes cannot overflow int.
FakeSource bgra(int w, int h, std::uint8_t alpha) {
  FakeSource s;
  s.image = StrikeImage{StrikeImage::Format::Bgra, w, h, 32, {}};
  s.image_bytes.assign(static_cast<std::size_t>(w) * h * 4, alpha);
  return s;
}

TEST(BoundedPen, StoresYDownAndRefusesBadElements) {
  BoundedPen pen;
  pen.move_to(1, 2);
  pen.line_to(3, 4);
  ASSERT_FALSE(pen.failed());
  // Y is flipped on the way in: line_to(3, 4) is stored as (3, -4). Element 0 is the move and
  // element 1 is the line.
  EXPECT_EQ(pen.path()[1].p[0], std::make_pair(3.0, -4.0));

  struct Case {
    const char* name;
    std::function<void(BoundedPen&)> draw;
  };
  // Every case must leave the pen failed while holding no more than kMaxPathElements. "8193
  // elements" is one move plus 8192 lines, one more than the full pen below holds without failing.
  const Case cases[] = {
      {"line before move", [](BoundedPen& p) { p.line_to(1, 1); }},
      {"NaN", [](BoundedPen& p) { p.move_to(0, 0); p.line_to(kNaN, 1); }},
      {"infinity in a control point", [](BoundedPen& p) { p.move_to(0, 0); p.cubic_to(0, kInf, 1, 1, 2, 2); }},
      {"8193 elements", [](BoundedPen& p) {
         p.move_to(0, 0);
         for (int i = 0; i < 8192; ++i) p.line_to(i % 7, i % 5);
       }},
  };
  for (const auto& c : cases) {
    BoundedPen p;
    c.draw(p);
    EXPECT_TRUE(p.failed()) << c.name;
    EXPECT_LE(p.path().size(), kMaxPathElements) << c.name;
  }
  BoundedPen full;
  full.move_to(0, 0);
  // One move plus 8191 lines makes exactly 8192 elements, which is accepted.
  for (int i = 0; i < 8191; ++i) full.line_to(i % 7, i % 5);
  EXPECT_FALSE(full.failed());
  EXPECT_EQ(full.path().size(), 8192u);
}

TEST(DrawableGlyph, OutlinesThatCannotBeDrawn) {
  struct Case {
    const char* name;
    std::function<void(BoundedPen&)> draw;
    bool drawable;
  };
  // Only a contour that encloses area is drawable. A line out and back has no height, a lone move
  // has no extent, and a NaN point or too many elements fail the pen.
  const Case cases[] = {
      {"triangle", [](BoundedPen& p) { p.move_to(0, 0); p.line_to(10, 0); p.line_to(5, 8); p.close(); }, true},
      {"zero-height line", [](BoundedPen& p) { p.move_to(0, 0); p.line_to(10, 0); p.close(); }, false},
      {"move and close", [](BoundedPen& p) { p.move_to(3, 3); p.close(); }, false},
      {"NaN point", [](BoundedPen& p) { p.move_to(0, 0); p.line_to(10, kNaN); p.line_to(5, 8); }, false},
      {"8193 elements", [](BoundedPen& p) {
         p.move_to(0, 0);
         for (int i = 0; i < 8192; ++i) p.line_to(i % 7, i % 5);
       }, false},
  };
  for (const auto& c : cases) {
    FakeSource s;
    s.draw = c.draw;
    EXPECT_EQ(drawable_glyph(s, 5).drawable(), c.drawable) << c.name;
  }
  FakeSource triangle;
  triangle.draw = cases[0].draw;
  EXPECT_FALSE(drawable_glyph(triangle, 0).drawable()) << ".notdef is never drawable";
}

TEST(DrawableGlyph, BitmapsAreBoundedAndReduced) {
  // Refused bitmaps: a 2000-pixel side, zero height, every pixel fully transparent, or data one
  // byte short of w*h*4.
  EXPECT_FALSE(drawable_glyph(bgra(2000, 10, 255), 3).drawable());
  EXPECT_FALSE(drawable_glyph(bgra(10, 0, 255), 3).drawable());
  EXPECT_FALSE(drawable_glyph(bgra(20, 20, 0), 3).drawable()) << "every pixel blank";
  FakeSource short_data = bgra(20, 20, 255);
  short_data.image_bytes.resize(20 * 20 * 4 - 1);
  EXPECT_FALSE(drawable_glyph(short_data, 3).drawable());

  // A 128 x 64 image is reduced to 56 x 28, so its longer side becomes 56 and its 2:1 shape is
  // kept. Coverage is taken from alpha, so it is 200 throughout.
  const DrawableGlyph d = drawable_glyph(bgra(128, 64, 200), 3);
  ASSERT_NE(d.bitmap(), nullptr);
  EXPECT_EQ(d.bitmap()->width, 56);
  EXPECT_EQ(d.bitmap()->height, 28);
  for (std::uint8_t v : d.bitmap()->coverage) ASSERT_EQ(v, 200);

  // A 1-bit mask, rows padded to whole bytes: 3 x 2 with the middle column set.
  FakeSource mask;
  mask.image = StrikeImage{StrikeImage::Format::MaskBytes, 3, 2, 1, {}};
  mask.image_bytes = {0b01000000, 0b01000000};
  const DrawableGlyph m = drawable_glyph(mask, 3);
  ASSERT_NE(m.bitmap(), nullptr);
  // The 3 x 2 mask scales to 56 wide and 56*2/3 = 37.3, truncated to 37, high. Bits are read from
  // the high end, so 0b01000000 sets column 1 of 3, which lands on pixel 28 of the first row.
  EXPECT_EQ(m.bitmap()->width, 56);
  EXPECT_EQ(m.bitmap()->height, 37);
  EXPECT_EQ(m.bitmap()->coverage[28], 255);  // middle of the first row
  EXPECT_EQ(m.bitmap()->coverage[0], 0);
}

TEST(EmbeddedPng, DamagedAndHugeImagesAreNotDrawable) {
  const Bytes good = png_rgba(128, 64, 255);
  auto ok = decode_png(good);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->width, 128);
  // The decoded pixels are in RGBA order, so byte 3 is the first pixel's alpha.
  EXPECT_EQ(ok->rgba[3], 255);

  Bytes damaged = good;
  // The signature and IHDR take the first 33 bytes. Flipping bytes from 45 on spoils the
  // compressed data, while stopping 20 bytes early leaves IEND and the IDAT CRC as they were.
  for (std::size_t i = 45; i < damaged.size() - 20; ++i) damaged[i] ^= 0x5A;  // inside IDAT
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  const struct {
    const char* name;
    Bytes png;
  } refused[] = {
      {"damaged data", damaged},
      {"truncated", truncated},
      {"claims 100000 x 100000", png_rgba(4, 4, 255, 100000, 100000)},
      {"claims 1025 x 1", png_rgba(4, 4, 255, 1025, 1)},
      {"not a PNG", Bytes(64, 7)},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(decode_png(c.png)) << c.name;
    FakeSource s;
    s.image = StrikeImage{StrikeImage::Format::Png, 4, 4, 32, {}};
    s.image_bytes = c.png;
    EXPECT_FALSE(drawable_glyph(s, 1).drawable()) << c.name;
  }
  // A PNG whose size differs from the strike's is refused; one over 4 MiB is never decoded.
  FakeSource mismatch;
  mismatch.image = StrikeImage{StrikeImage::Format::Png, 64, 64, 32, {}};
  mismatch.image_bytes = good;
  EXPECT_FALSE(drawable_glyph(mismatch, 1).drawable());
  Bytes big = good;
  // Resizing appends zero bytes. Being one byte over kMaxEmbeddedPngBytes is enough for a refusal,
  // whatever the content.
  big.resize(kMaxEmbeddedPngBytes + 1);
  EXPECT_FALSE(decode_png(big));
}

// A 4 x 4 PNG padded to exactly `size` bytes by a private ancillary chunk before its image
// data, which the decoder reads past.
Bytes png_of_size(std::size_t size) {
  const Bytes png = png_rgba(4, 4, 255);
  // 33 is the 8-byte signature plus the IHDR chunk: 13 data bytes and 12 bytes of length, type and
  // CRC.
  const std::size_t ihdr_end = 8 + 12 + 13;
  Bytes pad;
  // The pad chunk's data is size minus the PNG minus the chunk's own 12 framing bytes, so the
  // result is exactly size bytes. size must therefore be at least png.size() + 12.
  put_chunk(pad, "vfPd", Bytes(size - png.size() - 12, 0));
  Bytes out(png.begin(), png.begin() + ihdr_end);
  out.insert(out.end(), pad.begin(), pad.end());
  out.insert(out.end(), png.begin() + ihdr_end, png.end());
  EXPECT_EQ(out.size(), size);
  return out;
}

TEST(EmbeddedPng, StrikesAtTheSizeLimits) {
  // 1,024 pixels on a side and 4 MiB of PNG are drawn, one more of either is refused.
  const struct {
    const char* name;
    Bytes png;
    bool drawn;
  } cases[] = {
      {"1024 wide", png_rgba(1024, 1, 255), true},
      {"1025 wide", png_rgba(1025, 1, 255), false},
      {"1024 high", png_rgba(1, 1024, 255), true},
      {"1025 high", png_rgba(1, 1025, 255), false},
      {"4 MiB", png_of_size(kMaxEmbeddedPngBytes), true},
      {"4 MiB and one byte", png_of_size(kMaxEmbeddedPngBytes + 1), false},
  };
  for (const auto& c : cases) {
    // Each strike is tried twice: through decode_png directly, and inside an sbix font so the path
    // through FontGlyphs applies the same limits.
    EXPECT_EQ(decode_png(c.png).has_value(), c.drawn) << c.name;
    const Bytes font = sbix_font(c.png);
    auto face = FontGlyphs::open(font, 0);
    ASSERT_TRUE(face) << c.name;
    EXPECT_EQ(drawable_glyph(*face, 1).drawable(), c.drawn) << c.name;
  }
}

// The cell's non-transparent pixels: (x0, y0, x1, y1), exclusive ends.
std::array<int, 4> ink_box(const GlyphGrid& g, int cell, int columns) {
  // Cells are 64 x 64 and laid out row by row, `columns` to a row. With 2 columns, cell 5 starts
  // at (64, 128). A cell with no pixel of non-zero alpha returns {64, 64, -1, -1}, which callers
  // detect through b[2].
  const int cx = (cell % columns) * 64, cy = (cell / columns) * 64;
  std::array<int, 4> b{64, 64, -1, -1};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (g.image[((cy + y) * static_cast<std::size_t>(g.width) + cx + x) * 4 + 3] != 0) {
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x + 1);
        b[3] = std::max(b[3], y + 1);
      }
  return b;
}

TEST(RenderPage, ColourBitmapIsCentredInItsCell) {
  const Bytes font = bitmap_font(128, 64, 255);
  auto pairs = mapped_characters_limit(font, 0, 2, 16);
  ASSERT_TRUE(pairs);
  ASSERT_EQ(*pairs, (CodeGlyphs{{'A', 1}}));
  auto page = render_page(font, 0, *pairs, 1, 1);
  ASSERT_TRUE(page);
  // The bitmap shrinks to 56 x 28 and is centred in the 64-pixel cell: x runs from (64-56)/2 = 4
  // to 60 and y from (64-28)/2 = 18 to 46.
  EXPECT_EQ(ink_box(*page, 0, 1), (std::array<int, 4>{4, 18, 60, 46}));
  // Premultiplied white.
  const std::size_t at = (20 * 64 + 10) * 4;
  // Pixel (10, 20) lies inside that box. For premultiplied white, the first colour byte equals the
  // alpha byte.
  EXPECT_EQ(page->image[at], page->image[at + 3]);
}

TEST(RenderPage, StrikeFormats) {
  Bytes damaged = png_rgba(128, 64, 255);
  for (std::size_t i = 45; i < damaged.size() - 20; ++i) damaged[i] ^= 0x5A;
  const struct {
    const char* name;
    Bytes font;
    std::array<int, 4> ink;  // {64, 64, -1, -1}: nothing drawable
  } cases[] = {
      {"index format 5", bitmap_font_index5(128, 64, 255), {4, 18, 60, 46}},
      {"sbix PNG", sbix_font(png_rgba(128, 64, 255)), {4, 18, 60, 46}},
      {"sbix PNG 20 x 40", sbix_font(png_rgba(20, 40, 255)), {18, 4, 46, 60}},  // 28 x 56
      {"sbix damaged PNG", sbix_font(damaged), {64, 64, -1, -1}},
      {"sbix PNG bomb", sbix_font(png_rgba(4, 4, 255, 60000, 60000)), {64, 64, -1, -1}},
  };
  for (const auto& c : cases) {
    auto face = FontGlyphs::open(c.font, 0);
    ASSERT_TRUE(face) << c.name;
    // The expected box decides drawability. A face whose only glyph cannot be drawn lists no
    // characters, yet render_page still returns a page with that cell blank.
    const bool drawable = c.ink[2] > 0;
    EXPECT_EQ(drawable_glyph(*face, 1).drawable(), drawable) << c.name;
    auto pairs = mapped_characters_limit(c.font, 0, 3, 16);
    ASSERT_TRUE(pairs) << c.name;
    EXPECT_EQ(pairs->size(), drawable ? 1u : 0u) << c.name;
    auto page = render_page(c.font, 0, {{'A', 1}}, 1, 1);
    ASSERT_TRUE(page) << c.name;
    EXPECT_EQ(ink_box(*page, 0, 1), c.ink) << c.name;
  }
}

TEST(RenderPage, EveryGlyphFillsItsBox) {
  const Bytes font = read_file(kLatinPath);
  auto face = FontGlyphs::open(font, 0);
  ASSERT_TRUE(face);
  const CodeGlyphs cells = {{'.', face->glyph_of('.')}, {'W', face->glyph_of('W')}};
  auto page = render_page(font, 0, cells, 2, 1);
  ASSERT_TRUE(page);
  for (int cell = 0; cell < 2; ++cell) {
    const auto b = ink_box(*page, cell, 2);
    const int w = b[2] - b[0], h = b[3] - b[1];
    // Outline glyphs of any shape, from the small '.' to the wide 'W', are scaled so their longer
    // ink side is 55 to 58 pixels. They stay at least 3 pixels from the cell's left and right
    // edges.
    EXPECT_GE(std::max(w, h), 55) << "cell " << cell;
    EXPECT_LE(std::max(w, h), 58) << "cell " << cell;
    EXPECT_GE(b[0], 3);
    EXPECT_LE(b[2], 61);
  }
  EXPECT_EQ(page->cells, cells);
}

TEST(RenderPage, RefusesBadPageSizesAndSkipsStaleCells) {
  const Bytes font = read_file(kLatinPath);
  auto face = FontGlyphs::open(font, 0);
  ASSERT_TRUE(face);
  const std::uint32_t a = face->glyph_of('a');
  const CodeGlyphs one = {{'a', a}};
  CodeGlyphs nine(9, {'a', a});
  // Refused: no cells, 0 or 9 columns or rows, and 9 cells on a 4 x 2 page. An 8 x 2 page holds
  // those 9 cells. A buffer of zero bytes is refused because it is not a font.
  EXPECT_FALSE(render_page(font, 0, {}, 8, 8));
  EXPECT_FALSE(render_page(font, 0, one, 9, 1));
  EXPECT_FALSE(render_page(font, 0, one, 0, 1));
  EXPECT_FALSE(render_page(font, 0, one, 1, 9));
  EXPECT_FALSE(render_page(font, 0, nine, 4, 2));
  EXPECT_TRUE(render_page(font, 0, nine, 8, 2));
  EXPECT_FALSE(render_page(Bytes(100, 0), 0, one, 1, 1));
  // A pair the character map no longer confirms leaves its cell empty.
  auto page = render_page(font, 0, {{'a', a + 1}, {'a', a}}, 2, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(ink_box(*page, 0, 2)[2], -1);
  EXPECT_GT(ink_box(*page, 1, 2)[2], 0);
}

TEST(RenderPage, AnOutlineThatDrawsNothingIsAnEmptyCellOfItsPage) {
  // 'A' a triangle, 'B' a flat contour: it has extent, so it is listed, but encloses nothing.
  const Bytes font = outline_font({triangle_glyph(), flat_glyph()});
  auto pairs = mapped_characters_limit(font, 0, 3, 16);
  ASSERT_TRUE(pairs);
  // The flat glyph is listed because its outline has extent, even though it encloses no area.
  ASSERT_EQ(*pairs, (CodeGlyphs{{'A', 1}, {'B', 2}}));
  const struct {
    const char* name;
    CodeGlyphs cells;
    std::vector<std::size_t> empty;
  } cases[] = {
      {"flat glyph after a drawn one", {{'A', 1}, {'B', 2}}, {1}},
      {"flat glyph first", {{'B', 2}, {'A', 1}}, {0}},
      {"flat glyph alone", {{'B', 2}}, {0}},
      {"drawn glyph alone", {{'A', 1}}, {}},
  };
  for (const auto& c : cases) {
    auto page = render_page(font, 0, c.cells, 2, 1);
    ASSERT_TRUE(page) << c.name;
    // empty_cells lists the indices of blank cells wherever they fall, and every other cell must
    // show ink.
    EXPECT_EQ(page->empty_cells, c.empty) << c.name;
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      const bool empty = std::find(c.empty.begin(), c.empty.end(), i) != c.empty.end();
      EXPECT_EQ(ink_box(*page, static_cast<int>(i), 2)[2] > 0, !empty) << c.name << " cell " << i;
    }
  }
  // The loader's page: drawn with the empty cell; refused only when nothing at all draws.
  auto card = render(font, 0, 3);
  ASSERT_TRUE(card);
  // render lists the characters and draws them; the flat glyph's cell is reported empty. A face
  // whose every listed glyph draws nothing gets no page.
  EXPECT_EQ(card->empty_cells, std::vector<std::size_t>{1});
  EXPECT_FALSE(render(outline_font({flat_glyph()}), 0, 2));
}

TEST(MappedCharacters, RealFacesOfEveryKind) {
  struct Case {
    const char* path;
    std::uint32_t index;
    std::size_t limit;
    std::size_t expected;  // 0: the face has fewer, but some
  };
  // Covers plain outlines, a symbol font, a collection face at index 1, colour emoji and a
  // bitmap-only face. Each may list at most `limit` pairs, and none may map to glyph 0.
  const Case cases[] = {
      {kLatinPath, 0, 65, 65},
      {kMarlettPath, 0, 16, 16},
      {kWebdingsPath, 0, 64, 0},  // wine's Webdings holds a handful of symbols
      {kCjkPath, 1, 17, 17},
      {kEmojiPath, 0, 16, 16},
      {kFixedsysPath, 0, 16, 16},
  };
  for (const auto& c : cases) {
    const Bytes font = read_file(c.path);
    auto pairs = mapped_characters_limit(font, c.index, 65535, c.limit);
    ASSERT_TRUE(pairs) << c.path;
    if (c.expected)
      EXPECT_EQ(pairs->size(), c.expected) << c.path;
    else
      EXPECT_GT(pairs->size(), 0u) << c.path;
    for (auto [u, g] : *pairs) ASSERT_NE(g, 0u);
    auto page = render(font, c.index, 65535);
    ASSERT_TRUE(page) << c.path;
    // render always returns a 512 x 128 page: 8 columns by 2 rows of 64-pixel cells. The first
    // min(count, 16) cells must each show ink.
    EXPECT_EQ(page->width, 512);
    EXPECT_EQ(page->height, 128);
    const int cells = static_cast<int>(std::min<std::size_t>(pairs->size(), 16));
    EXPECT_EQ(page->cells.size(), static_cast<std::size_t>(cells));
    for (int cell = 0; cell < cells; ++cell) EXPECT_GT(ink_box(*page, cell, 8)[2], 0) << c.path << " cell " << cell;
  }
}

TEST(MappedCharacters, NotdefOnlyFaceHasNoPage) {
  // 'A' maps to glyph 0 and glyph 1 has no picture at all.
  fb::Tables t;
  // The segment 'A'..'B' with delta -'A' maps 'A' to glyph 0 and 'B' to glyph 1. Glyph 1 has
  // neither an outline nor a strike, so nothing is listed and render gives no page.
  fb::set_table(t, "cmap", fb::cmap_table({{3, 1, fb::format4({{'A', 'B', static_cast<std::int16_t>(-'A')}, {0xFFFF, 0xFFFF, 1}})}}));
  fb::set_table(t, "maxp", fb::maxp(2));
  const Bytes font = fb::sfnt(t);
  auto pairs = mapped_characters_limit(font, 0, 2, 16);
  ASSERT_TRUE(pairs);
  EXPECT_TRUE(pairs->empty());
  EXPECT_FALSE(render(font, 0, 2));
  fb::remove_table(t, "cmap");
  // Without a cmap, the listing fails outright instead of returning an empty list.
  EXPECT_FALSE(mapped_characters_limit(fb::sfnt(t), 0, 2, 16));
}

}  // namespace
}  // namespace vo::preview
