// Bitmap strikes: index subtables, image formats and sbix glyph data.
//
// Sections: helpers · strikes · bitmap tables · sbix
#include "strikes.h"

#include <algorithm>

#include "vo/base/try.h"

namespace vo::preview {

using fontindex::Reader;

namespace {

// A CBLC/EBLC BitmapSize record is 48 bytes long, and the records follow an 8-byte header.
constexpr std::size_t kSizeRecord = 48;
constexpr std::uint32_t kMaxStrikes = 256;  // more than any real font carries
// Index subtables looked at per glyph: real strikes have a few hundred at most, and a hostile
// count must not make every glyph look-up walk the whole table.
constexpr std::uint32_t kMaxIndexSubtables = 4096;

// ---- helpers ------------------------------------------------------------------------------------

// Position of `glyph` in a sorted array of `n` 16-bit glyph ids read by `at(i)`.
template <class At>
std::optional<std::uint32_t> find_sorted(std::uint32_t n, std::uint32_t glyph, At at) {
  // Binary search over a table of glyph ids. A failed read ends the search with nothing, the same
  // as a glyph not found.
  std::uint32_t lo = 0, hi = n;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    auto g = at(mid);
    if (!g) return std::nullopt;
    if (*g == glyph) return mid;
    if (*g < glyph)
      lo = mid + 1;
    else
      hi = mid;
  }
  return std::nullopt;
}

// Index of the strike best for `wanted`: the smallest at or above it, else the largest.
template <class Ppem>
std::optional<std::uint32_t> choose(std::uint32_t count, int wanted, Ppem ppem) {
  // For strikes of 20, 40 and 64 ppem, wanting 32 picks 40 and wanting 100 picks 64. With equal
  // sizes the earliest index is kept, since both comparisons are strict. largest_p starts at −1 so
  // that a strike of ppem 0 can still be picked.
  std::optional<std::uint32_t> above, largest;
  int above_p = 0, largest_p = -1;
  for (std::uint32_t i = 0; i < std::min(count, kMaxStrikes); ++i) {
    auto p = ppem(i);
    // The scan stops at the first record it cannot read and keeps the best of the records before
    // it.
    if (!p) break;
    const int v = *p;
    if (v >= wanted && (!above || v < above_p)) {
      above = i;
      above_p = v;
    }
    if (v > largest_p) {
      largest = i;
      largest_p = v;
    }
  }
  return above ? above : largest;
}

// PNG size from its IHDR, without decoding.
std::optional<std::pair<int, int>> png_size(std::span<const std::uint8_t> png) {
  Reader r(png);
  // IHDR sits after the 8-byte PNG signature and the chunk length. Width and height follow its tag
  // at 16 and 20.
  auto tag = r.u32_at(12);
  auto w = r.u32_at(16);
  auto h = r.u32_at(20);
  if (!tag || !w || !h || *tag != 0x49484452u) return std::nullopt;  // "IHDR"
  // Sizes past any limit are kept large so that the caller refuses them.
  const auto clampi = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 1u << 30)); };
  return std::pair{clampi(*w), clampi(*h)};
}

}  // namespace

// ---- strikes ------------------------------------------------------------------------------------

Strikes::Strikes(const fontindex::Font& font, std::uint32_t num_glyphs, int wanted_ppem) : num_glyphs_(num_glyphs) {
  // Colour bitmaps are preferred. When either table of that pair is missing, the EBLC/EBDT pair is
  // tried instead.
  auto loc = font.table("CBLC");
  auto dat = font.table("CBDT");
  if (!loc || !dat) {
    loc = font.table("EBLC");
    dat = font.table("EBDT");
  }
  if (loc && dat) {
    Reader l(*loc);
    // numSizes follows the 4-byte version.
    if (auto n = l.u32_at(4)) {
      auto pick = choose(*n, wanted_ppem, [&](std::uint32_t i) -> std::optional<int> {
        // Byte 45 of a BitmapSize record is ppemY, and byte 46, read below, is bitDepth.
        auto p = l.u8_at(8 + i * kSizeRecord + 45);
        // The whole record must be in bounds, so the later reads at record offsets 0, 8 and 46
        // fall inside it; this is why bit depth is read below without a test.
        if (!p || !l.in_bounds(8 + i * kSizeRecord, kSizeRecord)) return std::nullopt;
        return *p;
      });
      if (pick) {
        loc_ = l;
        dat_ = Reader(*dat);
        // Keeps the offset of the chosen record, not its index, for each glyph look-up.
        size_record_ = 8 + *pick * kSizeRecord;
        bit_depth_ = *l.u8_at(size_record_ + 46);
        has_bitmaps_ = true;
      }
    }
  }
  if (auto sb = font.table("sbix")) {
    Reader s(*sb);
    // An sbix header holds a strike count at 4, then a 32-bit offset per strike from 8. Each
    // strike begins with its 16-bit ppem, which is what choose compares.
    if (auto n = s.u32_at(4)) {
      auto pick = choose(*n, wanted_ppem, [&](std::uint32_t i) -> std::optional<int> {
        auto off = s.u32_at(8 + std::size_t{i} * 4);
        if (!off) return std::nullopt;
        auto p = s.u16_at(*off);
        if (!p) return std::nullopt;
        return *p;
      });
      if (pick) {
        sbix_ = s;
        // Re-reads the offset of the chosen strike, which choose already read once.
        sbix_strike_ = *s.u32_at(8 + std::size_t{*pick} * 4);
        has_sbix_ = true;
      }
    }
  }
}

std::optional<StrikeImage> Strikes::image(std::uint32_t glyph) const {
  // Bitmap tables come first. A glyph they lack falls through to sbix, which may follow one dupe.
  if (has_bitmaps_)
    if (auto img = bitmap_table_image(glyph)) return img;
  if (has_sbix_) return sbix_image(glyph, true);
  return std::nullopt;
}

// ---- bitmap tables ------------------------------------------------------------------------------

std::optional<StrikeImage> Strikes::bitmap_table_image(std::uint32_t glyph) const {
  const Reader& l = loc_;
  const std::size_t rec = size_record_;
  // Record offset 0 is the index subtable array, relative to loc_, and offset 8 is its entry
  // count.
  auto array_off = l.u32_at(rec);
  auto count = l.u32_at(rec + 8);
  if (!array_off || !count) return std::nullopt;
  // Find the index subtable whose range holds the glyph.
  for (std::uint32_t j = 0; j < std::min(*count, kMaxIndexSubtables); ++j) {
    // Each 8-byte entry holds the first and last glyph ids and the subtable's offset from the
    // array's start.
    const std::size_t e = std::size_t{*array_off} + std::size_t{j} * 8;
    auto first = l.u16_at(e);
    auto last = l.u16_at(e + 2);
    auto add = l.u32_at(e + 4);
    // One unreadable entry ends the search with no image, instead of skipping to the next entry.
    if (!first || !last || !add) return std::nullopt;
    if (glyph < *first || glyph > *last) continue;
    const std::size_t h = std::size_t{*array_off} + *add;
    auto index_format = l.u16_at(h);
    auto image_format = l.u16_at(h + 2);
    auto image_base = l.u32_at(h + 4);
    if (!index_format || !image_format || !image_base) return std::nullopt;
    // The glyph's position within the subtable's range, used by formats 1, 2 and 3.
    const std::uint32_t k = glyph - *first;
    std::size_t off = 0, len = 0;
    std::optional<std::pair<int, int>> index_metrics;  // (width, height) of formats 2 and 5
    // Big metrics store height before width; the pair is returned as (width, height).
    auto big_at = [&](std::size_t m) -> std::optional<std::pair<int, int>> {
      auto hh = l.u8_at(m);
      auto ww = l.u8_at(m + 1);
      if (!hh || !ww) return std::nullopt;
      return std::pair{int{*ww}, int{*hh}};
    };
    switch (*index_format) {
      case 1:
      case 3: {
        const std::size_t step = *index_format == 1 ? 4 : 2;
        auto rd = [&](std::size_t at) -> fontindex::Result<std::uint32_t> {
          if (step == 4) return l.u32_at(at);
          VO_TRY_LET(v, l.u16_at(at));
          return std::uint32_t{*v};
        };
        // Offsets 1 and 3 hold one more entry than there are glyphs. For format 3 with k = 2,
        // entries 120 and 180 give an image at image_base + 120 that is 60 bytes long. An entry of
        // equal or smaller size means the glyph has no image.
        auto a = rd(h + 8 + std::size_t{k} * step);
        auto b = rd(h + 8 + (std::size_t{k} + 1) * step);
        if (!a || !b || *b <= *a) return std::nullopt;
        off = std::size_t{*image_base} + *a;
        len = *b - *a;
        break;
      }
      case 2: {
        // All images in the range share this size and the metrics after it, so the nth glyph
        // starts at image_base + size × n.
        auto size = l.u32_at(h + 8);
        index_metrics = big_at(h + 12);
        if (!size || !index_metrics) return std::nullopt;
        off = std::size_t{*image_base} + std::size_t{*size} * k;
        len = *size;
        break;
      }
      case 4: {
        auto n = l.u32_at(h + 8);
        if (!n) return std::nullopt;
        // 4-byte pairs of glyph id and offset follow the count. The next pair's offset ends the
        // image, so the table holds one pair more than its count.
        auto i = find_sorted(*n, glyph, [&](std::uint32_t k) { return l.u16_at(h + 12 + std::size_t{k} * 4); });
        if (!i) return std::nullopt;
        auto a = l.u16_at(h + 12 + std::size_t{*i} * 4 + 2);
        auto b = l.u16_at(h + 12 + (std::size_t{*i} + 1) * 4 + 2);
        if (!a || !b || *b <= *a) return std::nullopt;
        off = std::size_t{*image_base} + *a;
        len = *b - *a;
        break;
      }
      case 5: {
        auto size = l.u32_at(h + 8);
        index_metrics = big_at(h + 12);
        auto n = l.u32_at(h + 20);
        if (!size || !index_metrics || !n) return std::nullopt;
        // The sorted glyph ids follow the 8 bytes of big metrics and the count. The glyph's place
        // in that list times the shared size gives its offset.
        auto pos = find_sorted(*n, glyph, [&](std::uint32_t k) { return l.u16_at(h + 24 + std::size_t{k} * 2); });
        if (!pos) return std::nullopt;
        off = std::size_t{*image_base} + std::size_t{*size} * *pos;
        len = *size;
        break;
      }
      default:
        return std::nullopt;
    }
    auto data = dat_.bytes_at(off, len);
    if (!data) return std::nullopt;
    Reader d(*data);
    StrikeImage img;
    img.bit_depth = bit_depth_;
    const bool bgra = bit_depth_ == 32;
    // Small metrics and the first two bytes of big metrics both begin with height and then width,
    // so one reader serves formats 1, 2, 6, 7, 17 and 18.
    auto small = [&]() -> bool {
      auto hh = d.u8_at(0);
      auto ww = d.u8_at(1);
      if (!hh || !ww) return false;
      img.width = *ww;
      img.height = *hh;
      return true;
    };
    auto from_index = [&]() -> bool {
      if (!index_metrics) return false;
      img.width = index_metrics->first;
      img.height = index_metrics->second;
      return true;
    };
    std::size_t pixels_at = 0;
    switch (*image_format) {
      // Pixels follow the 5-byte small metrics in formats 1 and 2 and the 8-byte big metrics in
      // formats 6 and 7. Format 5 has no metrics in the image.
      case 1: if (!small()) return std::nullopt; pixels_at = 5; img.format = StrikeImage::Format::MaskBytes; break;
      case 2: if (!small()) return std::nullopt; pixels_at = 5; img.format = StrikeImage::Format::MaskBits; break;
      case 5: if (!from_index()) return std::nullopt; pixels_at = 0; img.format = StrikeImage::Format::MaskBits; break;
      case 6: if (!small()) return std::nullopt; pixels_at = 8; img.format = StrikeImage::Format::MaskBytes; break;
      case 7: if (!small()) return std::nullopt; pixels_at = 8; img.format = StrikeImage::Format::MaskBits; break;
      case 17:
      case 18:
      case 19: {
        if (*image_format == 19) {
          if (!from_index()) return std::nullopt;
        } else if (!small()) {
          return std::nullopt;
        }
        // The 32-bit PNG length follows the metrics. It is at 0 for format 19, whose metrics are
        // in the index.
        const std::size_t at = *image_format == 17 ? 5 : (*image_format == 18 ? 8 : 0);
        auto n = d.u32_at(at);
        if (!n) return std::nullopt;
        auto png = d.bytes_at(at + 4, *n);
        if (!png) return std::nullopt;
        img.format = StrikeImage::Format::Png;
        img.data = *png;
        // PNG images return before the bit-depth test, so they keep the Png format.
        return img;
      }
      default:
        // Unknown image formats are reported as Other, with no data and no size read.
        img.format = StrikeImage::Format::Other;
        return img;
    }
    // At 32 bits per pixel, every non-PNG image here is reported as Bgra.
    if (bgra) img.format = StrikeImage::Format::Bgra;
    // The pixels run from after the metrics to the end of the glyph's span in dat_.
    auto rest = d.sub_from(pixels_at);
    if (!rest) return std::nullopt;
    img.data = rest->data();
    return img;
  }
  return std::nullopt;
}

// ---- sbix ---------------------------------------------------------------------------------------

std::optional<StrikeImage> Strikes::sbix_image(std::uint32_t glyph, bool follow_dupe) const {
  // The offset array has num_glyphs + 1 entries, so a larger id would read past it.
  if (glyph >= num_glyphs_) return std::nullopt;
  const Reader& s = sbix_;
  // Skips the strike's 16-bit ppem and ppi to reach its glyph data offsets, which are relative to
  // the strike's start.
  const std::size_t offsets = sbix_strike_ + 4;
  auto a = s.u32_at(offsets + std::size_t{glyph} * 4);
  auto b = s.u32_at(offsets + (std::size_t{glyph} + 1) * 4);
  // Each entry needs at least 8 bytes: two 16-bit origin offsets and the 4-byte graphic type.
  if (!a || !b || *b <= *a || *b - *a < 8) return std::nullopt;
  auto data = s.bytes_at(sbix_strike_ + *a, *b - *a);
  if (!data) return std::nullopt;
  Reader d(*data);
  // The entry is at least 8 bytes long, so the type at 4 and the payload from 8 are always there.
  const auto type = *d.u32_at(4);
  auto payload = d.sub_from(8)->data();
  if (type == 0x64757065u) {  // "dupe": one step only, so that cycles end
    if (!follow_dupe) return std::nullopt;
    auto g = Reader(payload).u16_at(0);
    if (!g) return std::nullopt;
    // A dupe is followed with follow_dupe false, so a dupe that points at another dupe yields
    // nothing.
    return sbix_image(*g, false);
  }
  StrikeImage img;
  // Graphic types other than PNG are reported as Other, with no size or data.
  if (type != 0x706E6720u) {  // "png "
    img.format = StrikeImage::Format::Other;
    return img;
  }
  // A PNG whose IHDR cannot be read gives no image at all.
  auto size = png_size(payload);
  if (!size) return std::nullopt;
  img.format = StrikeImage::Format::Png;
  img.width = size->first;
  img.height = size->second;
  img.data = payload;
  return img;
}

}  // namespace vo::preview
