// Glyph pictures: the face opened for pictures, drawability, bitmap reduction, the list of
// drawable mapped characters and pages of 64 x 64 cells.
//
// Sections: the face · drawability · pages
#include "vo/preview/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>

#include "internal.h"
#include "strikes.h"
#include "vo/fontindex/cmap.h"
#include "vo/fontindex/reader.h"
#include "vo/fontindex/sfnt.h"

namespace vo::preview {

using fontindex::Reader;

// ---- the face -----------------------------------------------------------------------------------

struct FontGlyphs::Impl {
  // Not owned: FreeType's memory face reads from this span without copying it, so the caller's
  // buffer must outlive the FontGlyphs.
  std::span<const std::uint8_t> bytes;
  std::optional<fontindex::Font> font;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // True only when FreeType opened the face, reports it scalable and accepted kOutlinePixelsPerEm;
  // outline() draws nothing otherwise.
  bool scalable = false;
  // Taken from the u16 at offset 4 of the maxp table.
  std::uint32_t num_glyphs = 0;
  std::optional<fontindex::CharMap> cmap;
  // Used only when no CharMap could be opened; it is indexed directly by codes 0 to 255.
  std::optional<std::span<const std::uint8_t>> byte_map;  // format 0: 256 glyph ids
  Strikes strikes;

  // The face is released before the library that created it.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

namespace {

// True for Unicode scalar values, which are at most 0x10FFFF and lie outside the surrogate range
// D800 to DFFF.
bool is_scalar(std::uint32_t cp) { return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

// A format 0 subtable's 256 glyph ids.
std::optional<std::span<const std::uint8_t>> byte_encoding(std::span<const std::uint8_t> cmap,
                                                           const fontindex::EncodingRecord& rec) {
  Reader r(cmap);
  auto format = r.u16_at(rec.offset);
  if (!format || *format != 0) return std::nullopt;
  // A format 0 subtable starts with three u16 fields (format, length and language), so its 256
  // one-byte ids begin 6 bytes in.
  auto ids = r.bytes_at(std::size_t{rec.offset} + 6, 256);
  if (!ids) return std::nullopt;
  return *ids;
}

}  // namespace

// Opening fails only on the sfnt side: a missing or short maxp or cmap, or no usable character
// map. A FreeType failure still returns a FontGlyphs, with a null lib or face. Outlines are then
// unavailable, but strikes and the character map still work.
std::unique_ptr<FontGlyphs> FontGlyphs::open(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  auto font = fontindex::Font::open(bytes, index);
  if (!font) return nullptr;
  auto maxp = font->table("maxp");
  auto cmap = font->table("cmap");
  // A maxp of at least 6 bytes makes the u16 read at offset 4 below succeed, which the unchecked
  // dereference relies on.
  if (!maxp || maxp->size() < 6 || !cmap || cmap->size() < 4) return nullptr;
  std::unique_ptr<FontGlyphs> out(new FontGlyphs());
  auto impl = std::make_unique<Impl>();
  impl->bytes = bytes;
  impl->num_glyphs = *Reader(*maxp).u16_at(4);
  impl->cmap = fontindex::preferred_cmap(*cmap);
  if (!impl->cmap) {
    auto recs = fontindex::encoding_records(*cmap);
    if (!recs) return nullptr;
    // Each record is tried first as a general CharMap and then as a format 0 table; the first
    // record that yields either one wins.
    for (const auto& rec : *recs) {
      if ((impl->cmap = fontindex::CharMap::open(*cmap, rec))) break;
      if ((impl->byte_map = byte_encoding(*cmap, rec))) break;
    }
    if (!impl->cmap && !impl->byte_map) return nullptr;
  }
  impl->strikes = Strikes(*font, impl->num_glyphs, kStrikeSize);
  impl->font = std::move(*font);
  // A null lib or face records the failure; these assignments discard whatever FreeType left in
  // the out parameter.
  if (FT_Init_FreeType(&impl->lib) != 0) {
    impl->lib = nullptr;
  } else if (FT_New_Memory_Face(impl->lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                static_cast<FT_Long>(index), &impl->face) != 0) {
    impl->face = nullptr;
  } else if (FT_IS_SCALABLE(impl->face)) {
    impl->scalable = FT_Set_Pixel_Sizes(impl->face, 0, kOutlinePixelsPerEm) == 0;
  }
  out->impl_ = std::move(impl);
  return out;
}

FontGlyphs::~FontGlyphs() = default;

std::uint32_t FontGlyphs::glyph_count() const { return impl_->num_glyphs; }

// Glyph 0 stands for no mapping. This includes every code of 256 or more under a byte map.
std::uint32_t FontGlyphs::glyph_of(char32_t cp) const {
  if (impl_->cmap) return impl_->cmap->glyph(cp);
  if (impl_->byte_map && cp < 256) return (*impl_->byte_map)[cp];
  return 0;
}

// The CharMap walk stops only on an error status, so a false from f is turned into one and the
// resulting status is ignored. A byte map visits all 256 codes in order, including those mapped to
// glyph 0.
void FontGlyphs::walk_impl(const std::function<bool(char32_t, std::uint32_t)>& f) const {
  if (impl_->cmap) {
    (void)impl_->cmap->walk([&](char32_t cp, std::uint32_t g) -> fontindex::Status {
      if (!f(cp, g)) return std::unexpected(fontindex::Error::malformed("stop"));
      return {};
    });
  } else if (impl_->byte_map) {
    for (char32_t cp = 0; cp < 256; ++cp)
      if (!f(cp, (*impl_->byte_map)[cp])) return;
  }
}

namespace {

struct Decompose {
  BoundedPen* pen;
  // Whether a contour has been started, so that the next move closes it first.
  bool open = false;
};

// FreeType passes points in 26.6 fixed point, and dividing by 64 gives pixels: x 640 becomes 10.0.
// A non-zero return stops FT_Outline_Decompose once the pen has failed.
int ft_move(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  if (d->open) d->pen->close();
  d->pen->move_to(to->x / 64.0, to->y / 64.0);
  d->open = true;
  return d->pen->failed() ? 1 : 0;
}
int ft_line(const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  d->pen->line_to(to->x / 64.0, to->y / 64.0);
  return d->pen->failed() ? 1 : 0;
}
int ft_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  d->pen->quad_to(c->x / 64.0, c->y / 64.0, to->x / 64.0, to->y / 64.0);
  return d->pen->failed() ? 1 : 0;
}
int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<Decompose*>(user);
  d->pen->cubic_to(c1->x / 64.0, c1->y / 64.0, c2->x / 64.0, c2->y / 64.0, to->x / 64.0, to->y / 64.0);
  return d->pen->failed() ? 1 : 0;
}

}  // namespace

bool FontGlyphs::outline(std::uint32_t glyph, BoundedPen& pen) const {
  FT_Face face = impl_->face;
  // Glyph ids at or above FreeType's own glyph count are refused before loading.
  if (!face || !impl_->scalable || glyph >= static_cast<std::uint32_t>(face->num_glyphs)) return false;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return false;
  // Zero shift and delta pass FreeType's coordinates through unchanged.
  static const FT_Outline_Funcs funcs = {ft_move, ft_line, ft_conic, ft_cubic, 0, 0};
  Decompose d{&pen};
  const FT_Error err = FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
  // FreeType signals only the start of each contour, so the last contour is closed here.
  if (d.open) pen.close();
  // A pen failure also returns true. The caller then sees pen.failed() and treats the glyph as
  // undrawable instead of trying its strikes.
  return err == 0 || pen.failed();
}

std::optional<StrikeImage> FontGlyphs::strike(std::uint32_t glyph) const { return impl_->strikes.image(glyph); }

// ---- drawability --------------------------------------------------------------------------------

namespace {

// Area-weighted average of the source pixels each target pixel covers.
GlyphBitmap reduce(const std::vector<std::uint8_t>& src, int w, int h) {
  // The scale fits the longer side to kGlyphBox and keeps the aspect ratio; it also enlarges
  // images smaller than the box. For w = 2·kGlyphBox and h = kGlyphBox, s is 1/2 and the result is
  // kGlyphBox by kGlyphBox/2, with each side clamped to at least 1.
  const double s = std::min(static_cast<double>(kGlyphBox) / w, static_cast<double>(kGlyphBox) / h);
  const int nw = std::clamp(static_cast<int>(std::round(w * s)), 1, kGlyphBox);
  const int nh = std::clamp(static_cast<int>(std::round(h * s)), 1, kGlyphBox);
  GlyphBitmap out{nw, nh, std::vector<std::uint8_t>(static_cast<std::size_t>(nw) * nh)};
  // Source pixels per target pixel on each axis.
  const double fx = static_cast<double>(w) / nw, fy = static_cast<double>(h) / nh;
  for (int y = 0; y < nh; ++y) {
    const double y0 = y * fy, y1 = (y + 1) * fy;
    for (int x = 0; x < nw; ++x) {
      const double x0 = x * fx, x1 = (x + 1) * fx;
      double sum = 0, area = 0;
      // Each source pixel that overlaps the target's span counts by the length of the overlap.
      // With fx = 1.5, target column 1 spans 1.5 to 3.0, so source 1 weighs 0.5 and source 2
      // weighs 1.0.
      for (int sy = static_cast<int>(y0); sy < std::min(h, static_cast<int>(std::ceil(y1))); ++sy) {
        const double wy = std::min<double>(y1, sy + 1) - std::max<double>(y0, sy);
        if (wy <= 0) continue;
        for (int sx = static_cast<int>(x0); sx < std::min(w, static_cast<int>(std::ceil(x1))); ++sx) {
          const double wx = std::min<double>(x1, sx + 1) - std::max<double>(x0, sx);
          if (wx <= 0) continue;
          sum += wx * wy * src[static_cast<std::size_t>(sy) * w + sx];
          area += wx * wy;
        }
      }
      // Dividing by the covered area keeps edge pixels as bright as interior ones; a target with
      // no area gets 0.
      out.coverage[static_cast<std::size_t>(y) * nw + x] =
          static_cast<std::uint8_t>(std::clamp(area > 0 ? std::round(sum / area) : 0.0, 0.0, 255.0));
    }
  }
  return out;
}

// Spreads a depth-bit value over 0..255. 2-bit values are multiplied by 85 and 4-bit values by 17,
// so the maximums 3 and 15 both map to 255; a 1-bit value becomes 0 or 255.
std::uint8_t mask_value(std::uint32_t v, int depth) {
  switch (depth) {
    case 1: return v ? 255 : 0;
    case 2: return static_cast<std::uint8_t>(v * 85);
    case 4: return static_cast<std::uint8_t>(v * 17);
    default: return static_cast<std::uint8_t>(v);
  }
}

}  // namespace

// Converts a strike image to 8-bit coverage and then reduces it to the glyph box. These cases give
// no bitmap: sides outside 1..kMaxBitmapSide, short data, an Other format, a failed PNG, and an
// image with no coverage anywhere.
std::optional<GlyphBitmap> strike_bitmap(const StrikeImage& img) {
  const int w = img.width, h = img.height;
  if (w < 1 || w > kMaxBitmapSide || h < 1 || h > kMaxBitmapSide) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  std::vector<std::uint8_t> cov(n);
  switch (img.format) {
    case StrikeImage::Format::Bgra:
      if (img.data.size() < n * 4) return std::nullopt;
      // Only alpha is kept, taken from the fourth byte of each pixel.
      for (std::size_t i = 0; i < n; ++i) cov[i] = img.data[i * 4 + 3];
      break;
    case StrikeImage::Format::MaskBytes:
    case StrikeImage::Format::MaskBits: {
      const int d = img.bit_depth;
      if (d != 1 && d != 2 && d != 4 && d != 8) return std::nullopt;
      const bool bytes = img.format == StrikeImage::Format::MaskBytes;
      // MaskBytes pads each row to a whole byte, while MaskBits packs rows back to back. For w = 5
      // and d = 2, a row takes 16 bits in the first case and 10 in the second.
      const std::size_t row_bits = bytes ? ((static_cast<std::size_t>(w) * d + 7) / 8) * 8 : static_cast<std::size_t>(w) * d;
      const std::size_t need = (row_bits * h + 7) / 8;
      if (img.data.size() < need) return std::nullopt;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::size_t bit = row_bits * y + static_cast<std::size_t>(x) * d;
          const std::uint32_t byte = img.data[bit / 8];
          // Pixels are read starting from the high bits. Bit offsets are multiples of d and d
          // divides 8, so a pixel never crosses a byte: for d = 2 and bit % 8 = 2, the shift is 4
          // and the mask is 3.
          const std::uint32_t v = (byte >> (8 - d - bit % 8)) & ((1u << d) - 1);
          cov[static_cast<std::size_t>(y) * w + x] = mask_value(v, d);
        }
      break;
    }
    case StrikeImage::Format::Png: {
      // The PNG's size is checked before decoding, and its decoded size must equal the strike's.
      if (img.data.size() > kMaxEmbeddedPngBytes) return std::nullopt;
      auto png = decode_png(img.data);
      if (!png || png->width != w || png->height != h) return std::nullopt;
      for (std::size_t i = 0; i < n; ++i) cov[i] = png->rgba[i * 4 + 3];
      break;
    }
    case StrikeImage::Format::Other:
      return std::nullopt;
  }
  // A fully transparent strike counts as no image.
  if (std::all_of(cov.begin(), cov.end(), [](std::uint8_t v) { return v == 0; })) return std::nullopt;
  return reduce(cov, w, h);
}

// Glyph 0 is never drawable. A drawable outline wins; otherwise the strikes are tried, unless the
// pen failed.
DrawableGlyph drawable_glyph(const GlyphSource& source, std::uint32_t glyph) {
  if (glyph == 0) return {};
  BoundedPen pen;
  if (source.outline(glyph, pen) && !pen.failed() && path_drawable(pen.path())) return {pen.path()};
  // An outline that failed the pen makes the glyph undrawable; only a face without an
  // outline for it falls back to its strikes.
  if (pen.failed()) return {};
  if (auto img = source.strike(glyph))
    if (auto bm = strike_bitmap(*img)) return {std::move(*bm)};
  return {};
}

// ---- pages --------------------------------------------------------------------------------------

namespace {

// Fills the path (already in cell pixels, y down) with the non-zero rule into 64 x 64
// coverage bytes through FreeType's rasteriser.
bool fill_cell(FT_Library lib, const std::vector<PathElement>& path, std::vector<std::uint8_t>& cov) {
  // Points are converted to 26.6 fixed point with y flipped against kCellSize, so y = 0 lands at
  // the top of the cell in FreeType's y-up space.
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> contours;
  auto add = [&](double x, double y, char tag) {
    points.push_back({static_cast<FT_Pos>(std::lround(x * 64.0)),
                      static_cast<FT_Pos>(std::lround((kCellSize - y) * 64.0))});
    tags.push_back(tag);
  };
  // Records the last point's index as a contour end. It skips this when no point was added since
  // the previous end, so a Close followed by a Move adds no empty contour.
  auto end_contour = [&] {
    if (!points.empty() && (contours.empty() || contours.back() != static_cast<short>(points.size() - 1)))
      contours.push_back(static_cast<short>(points.size() - 1));
  };
  for (const auto& e : path) {
    switch (e.kind) {
      case PathElement::Kind::Move:
        end_contour();
        add(e.p[0].first, e.p[0].second, FT_CURVE_TAG_ON);
        break;
      case PathElement::Kind::Line:
        add(e.p[0].first, e.p[0].second, FT_CURVE_TAG_ON);
        break;
      case PathElement::Kind::Quad:
        add(e.p[0].first, e.p[0].second, FT_CURVE_TAG_CONIC);
        add(e.p[1].first, e.p[1].second, FT_CURVE_TAG_ON);
        break;
      case PathElement::Kind::Cubic:
        add(e.p[0].first, e.p[0].second, FT_CURVE_TAG_CUBIC);
        add(e.p[1].first, e.p[1].second, FT_CURVE_TAG_CUBIC);
        add(e.p[2].first, e.p[2].second, FT_CURVE_TAG_ON);
        break;
      case PathElement::Kind::Close:
        end_contour();
        break;
    }
  }
  end_contour();
  // FT_Outline stores the point count and contour ends as short, which caps the points at 32767.
  if (points.empty() || points.size() > 32767) return false;
  FT_Outline outline{};
  outline.n_points = static_cast<short>(points.size());
  outline.n_contours = static_cast<short>(contours.size());
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = contours.data();
  outline.flags = FT_OUTLINE_NONE;
  // The rasteriser draws into the given buffer, so the buffer is first cleared to the cell size.
  // Pitch equals width, giving one byte per pixel with no row padding.
  cov.assign(static_cast<std::size_t>(kCellSize) * kCellSize, 0);
  FT_Bitmap bitmap{};
  bitmap.rows = kCellSize;
  bitmap.width = kCellSize;
  bitmap.pitch = kCellSize;
  bitmap.buffer = cov.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  return FT_Outline_Get_Bitmap(lib, &outline, &bitmap) == 0;
}

}  // namespace

// Lists up to limit (character, glyph) pairs in the character map's walk order. It keeps only
// drawable glyphs whose ids are below both the given count and maxp's count. Drawability is
// computed once per glyph and cached, because many characters can share one glyph. A limit of 0
// returns an empty list without walking, and a face that will not open gives no list.
std::optional<CodeGlyphs> mapped_characters_limit(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                                  std::uint32_t glyph_count, std::size_t limit) {
  auto face = FontGlyphs::open(bytes, index);
  if (!face) return std::nullopt;
  const std::uint32_t n = std::min(glyph_count, face->glyph_count());
  CodeGlyphs out;
  if (limit == 0) return out;
  std::map<std::uint32_t, bool> drawable;
  face->walk([&](char32_t cp, std::uint32_t g) {
    if (g == 0 || g >= n || !is_scalar(cp)) return true;
    auto it = drawable.find(g);
    if (it == drawable.end()) it = drawable.emplace(g, drawable_glyph(*face, g).drawable()).first;
    if (it->second) out.emplace_back(static_cast<std::uint32_t>(cp), g);
    // Returning false ends the walk once the list is full.
    return out.size() < limit;
  });
  return out;
}

// Draws cell i at column i % columns and row i / columns. A pair is skipped when its glyph is out
// of range or is no longer what the face maps its character to; its cell stays blank and is not
// listed in empty_cells. The FreeType library is required because outlines are filled through it.
std::optional<GlyphGrid> render_page(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                     const CodeGlyphs& cells, int columns, int rows) {
  if (cells.empty() || columns < 1 || columns > kMaxPageColumns || rows < 1 || rows > kMaxPageRows ||
      cells.size() > static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
    return std::nullopt;
  auto face = FontGlyphs::open(bytes, index);
  if (!face || !face->impl().lib) return std::nullopt;
  GlyphGrid grid;
  grid.width = columns * kCellSize;
  grid.height = rows * kCellSize;
  grid.image.assign(grid.bytes(), 0);
  std::vector<std::uint8_t> cov;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto [u, g] = cells[i];
    if (g == 0 || g >= face->glyph_count() || !is_scalar(u) || face->glyph_of(u) != g) continue;
    const int cx = static_cast<int>(i % columns) * kCellSize;
    const int cy = static_cast<int>(i / columns) * kCellSize;
    auto put = [&](int x, int y, std::uint8_t v) {
      std::uint8_t* p = grid.image.data() + (static_cast<std::size_t>(cy + y) * grid.width + cx + x) * 4;
      // The coverage value is written to all four RGBA channels.
      p[0] = p[1] = p[2] = p[3] = v;
    };
    DrawableGlyph d = drawable_glyph(*face, g);
    if (const auto* path = d.outline()) {
      double x0, y0, x1, y1;
      if (!path_bounds(*path, x0, y0, x1, y1)) continue;
      // Scales so that the larger side of the bounding box fills kGlyphBox, then moves the box
      // centre to the cell centre.
      const double s = std::min(kGlyphBox / (x1 - x0), kGlyphBox / (y1 - y0));
      const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
      std::vector<PathElement> placed = *path;
      for (auto& e : placed)
        for (std::size_t k = 0; k < point_count(e.kind); ++k) {
          e.p[k].first = s * (e.p[k].first - mx) + kCellSize / 2.0;
          e.p[k].second = s * (e.p[k].second - my) + kCellSize / 2.0;
        }
      // An outline that encloses no area (or that the rasteriser refuses) costs its own cell,
      // not the page's other glyphs.
      if (!fill_cell(face->impl().lib, placed, cov) ||
          std::all_of(cov.begin(), cov.end(), [](std::uint8_t v) { return v == 0; })) {
        grid.empty_cells.push_back(i);
        continue;
      }
      for (int y = 0; y < kCellSize; ++y)
        for (int x = 0; x < kCellSize; ++x) put(x, y, cov[static_cast<std::size_t>(y) * kCellSize + x]);
    } else if (const auto* bm = d.bitmap()) {
      // Bitmaps are already reduced to the glyph box, so they are only centred here, using integer
      // halves.
      const int ox = kCellSize / 2 - bm->width / 2, oy = kCellSize / 2 - bm->height / 2;
      for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x) put(ox + x, oy + y, bm->coverage[static_cast<std::size_t>(y) * bm->width + x]);
    }
  }
  // Every requested pair is kept, including skipped and empty ones, so cell indices still line up
  // with grid positions.
  grid.cells = cells;
  return grid;
}

// Builds the preview page from the first kPreviewPageGlyphs drawable characters. It gives nothing
// when no character maps, or when every cell ended up in empty_cells.
std::optional<GlyphGrid> render(std::span<const std::uint8_t> bytes, std::uint32_t index, std::uint32_t glyph_count) {
  auto pairs = mapped_characters_limit(bytes, index, glyph_count, kPreviewPageGlyphs);
  if (!pairs || pairs->empty()) return std::nullopt;
  auto page = render_page(bytes, index, *pairs, kPreviewPageColumns, kPreviewPageRows);
  if (page && page->empty_cells.size() == page->cells.size()) return std::nullopt;
  return page;
}

}  // namespace vo::preview
