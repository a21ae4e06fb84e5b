// Glyph rasterising with FreeType into RGBA atlas pages.
#include <algorithm>
#include <cmath>

#include "engine.h"

namespace vo::gui::detail {

namespace {

// One pixel left empty after each glyph, right and below, in the page, so packed neighbours never
// touch; place() adds it to the reserved size, but only the glyph's own w × h pixels are copied
// in.
constexpr int kPadding = 1;

// w and h are the pixel size; left and top are FreeType's bitmap bearings; color is set once a
// BGRA pixel has been converted.
struct Bitmap {
  int w = 0, h = 0;
  int left = 0, top = 0;
  bool color = false;
  std::vector<std::uint8_t> rgba;  // straight alpha
};

// Returns false for any pixel mode other than grey, mono and BGRA, leaving `out` partly filled.
// Grey and mono become white with their coverage as alpha.
bool to_rgba(const FT_GlyphSlot slot, Bitmap& out) {
  const FT_Bitmap& bm = slot->bitmap;
  out.w = static_cast<int>(bm.width);
  out.h = static_cast<int>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.rgba.assign(static_cast<std::size_t>(out.w) * out.h * 4, 0);
  for (int y = 0; y < out.h; ++y) {
    // The row stride is bm.pitch, not the width: FreeType may pad each row.
    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < out.w; ++x) {
      std::uint8_t* px = &out.rgba[(static_cast<std::size_t>(y) * out.w + x) * 4];
      switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
          px[0] = px[1] = px[2] = 255;
          px[3] = row[x];
          break;
        case FT_PIXEL_MODE_MONO:
          px[0] = px[1] = px[2] = 255;
          // Mono packs eight pixels per byte, most significant bit first: x = 10 reads byte 1
          // under mask 0x80 >> 2 = 0x20.
          px[3] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          break;
        case FT_PIXEL_MODE_BGRA: {
          out.color = true;
          const unsigned char* s = row + x * 4;  // premultiplied B, G, R, A
          const int a = s[3];
          // Undoes the premultiplication with rounding: c = 64, a = 128 gives (16320 + 64) / 128 =
          // 128. A fully transparent pixel gets colour 0.
          auto un = [a](int c) { return static_cast<std::uint8_t>(a ? std::min(255, (c * 255 + a / 2) / a) : 0); };
          px[0] = un(s[2]);
          px[1] = un(s[1]);
          px[2] = un(s[0]);
          px[3] = static_cast<std::uint8_t>(a);
          break;
        }
        default:
          return false;
      }
    }
  }
  return true;
}

// Bilinear resampling of a bitmap strike to the wanted size (colour emoji fonts).
Bitmap resample(const Bitmap& in, float f) {
  Bitmap out;
  out.color = in.color;
  // Sizes and bearings scale by f and are rounded; a 136-pixel strike at f = 0.5 becomes 68 wide.
  // Neither side drops below 1.
  out.w = std::max(1, static_cast<int>(std::lround(in.w * f)));
  out.h = std::max(1, static_cast<int>(std::lround(in.h * f)));
  out.left = static_cast<int>(std::lround(in.left * f));
  out.top = static_cast<int>(std::lround(in.top * f));
  out.rgba.assign(static_cast<std::size_t>(out.w) * out.h * 4, 0);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      // Maps the output pixel's centre back into the source, clamped to the last texel: for f =
      // 0.5 and x = 0 that is 0.5 / 0.5 − 0.5 = 0.5.
      const float sx = std::clamp((x + 0.5f) / f - 0.5f, 0.0f, static_cast<float>(in.w - 1));
      const float sy = std::clamp((y + 0.5f) / f - 0.5f, 0.0f, static_cast<float>(in.h - 1));
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      const int x1 = std::min(x0 + 1, in.w - 1), y1 = std::min(y0 + 1, in.h - 1);
      const float fx = sx - x0, fy = sy - y0;
      // Interpolate premultiplied values so that transparent texels do not darken edges.
      float acc[4] = {0, 0, 0, 0};
      const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
      const float wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const std::uint8_t* p = &in.rgba[(static_cast<std::size_t>(ys[j]) * in.w + xs[i]) * 4];
          const float w = wx[i] * wy[j];
          const float a = p[3] / 255.0f;
          acc[0] += p[0] * a * w;
          acc[1] += p[1] * a * w;
          acc[2] += p[2] * a * w;
          acc[3] += p[3] * w;
        }
      std::uint8_t* o = &out.rgba[(static_cast<std::size_t>(y) * out.w + x) * 4];
      // Dividing by the summed alpha turns the premultiplied sums back into straight colour.
      const float a = acc[3] / 255.0f;
      for (int c = 0; c < 3; ++c)
        o[c] = static_cast<std::uint8_t>(a > 0 ? std::clamp(acc[c] / a, 0.0f, 255.0f) : 0.0f);
      o[3] = static_cast<std::uint8_t>(std::clamp(acc[3], 0.0f, 255.0f));
    }
  return out;
}

// Outline fonts are scaled straight to pixel_size. Fonts with only fixed strikes get their best
// strike, resampled by pixel_size / strike size. Colour fonts keep their embedded bitmaps, because
// FT_LOAD_NO_BITMAP is added only for fonts without colour.
bool rasterise(const Face& face, std::uint32_t glyph, float pixel_size, Bitmap& out) {
  FT_Face ft = face.ft;
  float resample_factor = 1.0f;
  FT_Int32 flags = FT_LOAD_TARGET_LIGHT;
  if (FT_HAS_COLOR(ft)) flags |= FT_LOAD_COLOR;
  if (FT_IS_SCALABLE(ft)) {
    // At 72 dpi one point equals one pixel, and sizes are 26.6 fixed point: 16 px becomes 1024.
    if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(pixel_size * 64.0f)), 72, 72) != 0) return false;
    if (!FT_HAS_COLOR(ft)) flags |= FT_LOAD_NO_BITMAP;
  } else {
    if (ft->num_fixed_sizes <= 0) return false;
    // The smallest strike at least as large as wanted, else the largest.
    int best = 0;
    for (int i = 0; i < ft->num_fixed_sizes; ++i) {
      const float ppem = ft->available_sizes[i].y_ppem / 64.0f;
      const float best_ppem = ft->available_sizes[best].y_ppem / 64.0f;
      // With strikes of 20, 40 and 80 px and 32 wanted: 40 replaces 20 because 20 is too small,
      // and 80 does not replace 40 because 40 already fits. The factor is then 32 / 40 = 0.8.
      if ((best_ppem < pixel_size && ppem > best_ppem) || (ppem >= pixel_size && ppem < best_ppem)) best = i;
    }
    if (FT_Select_Size(ft, best) != 0) return false;
    const float ppem = ft->available_sizes[best].y_ppem / 64.0f;
    if (ppem > 0) resample_factor = pixel_size / ppem;
  }
  if (FT_Load_Glyph(ft, glyph, flags) != 0) return false;
  // Bitmap glyphs come back already rendered; only outlines need FT_Render_Glyph.
  if (ft->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_LIGHT) != 0)
    return false;
  if (!to_rgba(ft->glyph, out)) return false;
  // Empty bitmaps (spaces) and factors within 1e-3 of 1 are not resampled.
  if (out.w > 0 && out.h > 0 && std::fabs(resample_factor - 1.0f) > 1e-3f) out = resample(out, resample_factor);
  return true;
}

}  // namespace

// Entries are cleared along with the pages, because every entry refers to a page by index.
void GlyphAtlas::clear() {
  pages_.clear();
  entries_.clear();
  full_ = false;
}

// Shelf packing. Items fill a row left to right. When an item does not fit in the row's width, a
// new shelf opens below the tallest item of the old one. Only the last page is tried. Earlier
// pages are never revisited. Once kMaxPages pages exist and the last one is full, full_ is set. An
// item larger than a whole page fails without setting full_.
bool GlyphAtlas::place(int w, int h, int& page, int& x, int& y) {
  const int pw = w + kPadding, ph = h + kPadding;
  if (pw > side_ || ph > side_) return false;
  auto try_page = [&](AtlasPage& p) {
    if (p.shelf_x + pw > p.side) {  // next shelf
      p.shelf_y += p.shelf_h;
      p.shelf_x = 0;
      p.shelf_h = 0;
    }
    if (p.shelf_y + ph > p.side) return false;
    x = p.shelf_x;
    y = p.shelf_y;
    p.shelf_x += pw;
    p.shelf_h = std::max(p.shelf_h, ph);
    return true;
  };
  if (!pages_.empty() && try_page(pages_.back())) {
    page = static_cast<int>(pages_.size()) - 1;
    return true;
  }
  if (static_cast<int>(pages_.size()) >= kMaxPages) {
    full_ = true;
    return false;
  }
  AtlasPage p;
  p.side = side_;
  p.rgba.assign(static_cast<std::size_t>(side_) * side_ * 4, 0);
  pages_.push_back(std::move(p));
  page = static_cast<int>(pages_.size()) - 1;
  // A fresh page always takes an item that passed the size check above.
  return try_page(pages_.back());
}

// Misses are stored too, whether rasterising failed, the bitmap is empty or there was no room:
// they keep a default AtlasGlyph, so the same request is not rasterised again on every call.
const AtlasGlyph& GlyphAtlas::get(const Face& face, std::uint32_t glyph, float pixel_size) {
  // Sizes are keyed in 1/64 pixel, and the glyph is rasterised at that rounded size: 12.3 px
  // becomes 787, which is 12.296875 px.
  const int size_key = static_cast<int>(std::lround(pixel_size * 64.0f));
  auto key = std::make_tuple(face.serial, glyph, size_key);
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    it->second.used = frame_;
    return it->second.glyph;
  }
  AtlasGlyph entry;
  Bitmap bm;
  if (pixel_size > 0 && pixel_size < 4096 && rasterise(face, glyph, size_key / 64.0f, bm) && bm.w > 0 && bm.h > 0) {
    int page = 0, x = 0, y = 0;
    if (place(bm.w, bm.h, page, x, y)) {
      AtlasPage& p = pages_[page];
      for (int row = 0; row < bm.h; ++row)
        std::copy_n(&bm.rgba[static_cast<std::size_t>(row) * bm.w * 4], bm.w * 4,
                    &p.rgba[(static_cast<std::size_t>(y + row) * p.side + x) * 4]);
      p.dirty = true;
      entry = AtlasGlyph{page, x, y, bm.w, bm.h, bm.left, bm.top, bm.color};
    }
    // Not placed: skipped until the full atlas is emptied at the next frame.
  }
  // entries_ is a std::map, so the returned reference stays valid while other entries are
  // inserted.
  return entries_.emplace(key, Entry{entry, frame_}).first->second.glyph;
}

// Repacks the placed glyphs used at or after frame `since` into new pages, tallest first, and
// drops every other entry. Returns true only when the pages were replaced.
bool GlyphAtlas::trim(std::uint64_t since) {
  // One page is what any drawn text needs: only whole pages are worth letting go. Glyphs with
  // nothing to draw are dropped too (asked again, they cost no page).
  if (pages_.size() <= 1 || full_) return false;
  std::vector<std::map<Key, Entry>::const_iterator> live;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
    if (it->second.used >= since && it->second.glyph.page >= 0) live.push_back(it);
  // Not worth copying pixels when the live glyphs would fill nearly as many pages again.
  std::size_t area = 0;
  for (const auto& it : live)
    area += static_cast<std::size_t>(it->second.glyph.w + kPadding) * (it->second.glyph.h + kPadding);
  // With 3 pages of side 2048, repacking goes ahead only when the live area, padding included, is
  // at most 2 × 2048 × 2048 × 3 / 4 = 6,291,456 pixels.
  if (area > (pages_.size() - 1) * static_cast<std::size_t>(side_) * side_ * 3 / 4) return false;
  // Tallest first: the shelves waste less.
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
    // Equal heights are ordered by key, so the same set of glyphs always packs the same way.
    return a->second.glyph.h != b->second.glyph.h ? a->second.glyph.h > b->second.glyph.h : a->first < b->first;
  });
  GlyphAtlas packed(side_);
  for (const auto& it : live) {
    Entry e = it->second;
    const AtlasGlyph& g = it->second.glyph;
    int page = 0, x = 0, y = 0;
    // When packing needs as many pages as before, the atlas is left untouched and nothing is
    // gained.
    if (!packed.place(g.w, g.h, page, x, y) || packed.pages_.size() >= pages_.size()) return false;
    const AtlasPage& from = pages_[static_cast<std::size_t>(g.page)];
    AtlasPage& to = packed.pages_[static_cast<std::size_t>(page)];
    for (int row = 0; row < g.h; ++row)
      std::copy_n(&from.rgba[(static_cast<std::size_t>(g.y + row) * from.side + g.x) * 4], g.w * 4,
                  &to.rgba[(static_cast<std::size_t>(y + row) * to.side + x) * 4]);
    e.glyph.page = page;
    e.glyph.x = x;
    e.glyph.y = y;
    packed.entries_.emplace(it->first, e);
  }
  // The packed pages and entries replace the old ones, and the atlas is no longer full.
  pages_ = std::move(packed.pages_);
  entries_ = std::move(packed.entries_);
  full_ = false;
  return true;
}

}  // namespace vo::gui::detail
