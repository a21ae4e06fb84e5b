#include "metrics.h"

#include <algorithm>
#include <array>
#include <vector>

#include "vo/fontindex/reader.h"
#include "vo/base/try.h"

namespace vo::fontindex {

namespace {

constexpr std::size_t kHeadIndexToLocFormat = 50;
constexpr std::size_t kOs2TypoAscender = 68;

// glyf/loca access for measuring heights; absent unless the face has TrueType outlines.
struct Outlines {
  Reader loca;
  Reader glyf;
  bool long_offsets = false;

  static std::optional<Outlines> open(const Font& font) {
    auto head = font.table("head");
    auto loca = font.table("loca");
    auto glyf = font.table("glyf");
    if (!head || head->size() < 54 || !loca || !glyf) return std::nullopt;
    const auto format = *Reader(*head).i16_at(kHeadIndexToLocFormat);
    if (format != 0 && format != 1) return std::nullopt;
    return Outlines{Reader(*loca), Reader(*glyf), format == 1};
  }

  // The glyph's byte range in glyf; nothing when loca or glyf cannot deliver it.
  std::optional<std::pair<std::size_t, std::size_t>> range(std::uint32_t glyph) const {
    std::size_t start = 0, end = 0;
    if (long_offsets) {
      auto a = loca.u32_at(std::size_t{glyph} * 4);
      auto b = loca.u32_at(std::size_t{glyph} * 4 + 4);
      if (!a || !b) return std::nullopt;
      start = *a, end = *b;
    } else {
      auto a = loca.u16_at(std::size_t{glyph} * 2);
      auto b = loca.u16_at(std::size_t{glyph} * 2 + 2);
      if (!a || !b) return std::nullopt;
      start = std::size_t{*a} * 2, end = std::size_t{*b} * 2;
    }
    return std::pair{start, end};
  }

  // yMax of a non-empty glyph's header when above 0.
  std::optional<std::uint16_t> height(std::uint32_t glyph) const {
    auto r = range(glyph);
    if (!r || r->second <= r->first) return std::nullopt;
    if (!glyf.in_bounds(r->first, r->second - r->first)) return std::nullopt;
    if (r->second - r->first < 10) return std::nullopt;
    const auto y_max = *glyf.i16_at(r->first + 8);
    if (y_max <= 0) return std::nullopt;
    return static_cast<std::uint16_t>(y_max);
  }
};

}  // namespace

Result<PreviewMetrics> preview_metrics(const Font& font, Bytes hhea, std::optional<Bytes> os2,
                                       CmapKind kind, const CharMap* cmap,
                                       std::optional<std::int16_t> x_height, Budget& budget) {
  PreviewMetrics m;
  Reader h(hhea);
  std::uint32_t version = 0;
  VO_TRY(h.read(version, m.hhea_ascender, m.hhea_descender));
  if (os2) {
    Reader o(*os2);
    VO_TRY(o.seek(kOs2TypoAscender));
    std::int16_t typo_ascender = 0, typo_descender = 0, typo_line_gap = 0;
    std::uint16_t win_ascent = 0, win_descent = 0;
    VO_TRY(o.read(typo_ascender, typo_descender, typo_line_gap, win_ascent, win_descent));
    m.typo_ascender = typo_ascender;
    m.typo_descender = typo_descender;
    m.win_ascent = win_ascent;
    m.win_descent = win_descent;
  }

  std::optional<Outlines> outlines;
  if (kind.is_unicode() && cmap) outlines = Outlines::open(font);
  auto measure = [&](char32_t cp) -> std::optional<std::uint16_t> {
    if (!outlines) return std::nullopt;
    const std::uint32_t glyph = cmap->glyph(cp);
    if (glyph == 0) return std::nullopt;
    return outlines->height(glyph);
  };

  if (auto x = measure(U'x')) m.latin_body = *x;
  else if (x_height && *x_height > 0) m.latin_body = static_cast<std::uint16_t>(*x_height);

  std::vector<std::uint16_t> heights;
  for (char32_t cp : {U'\u0633', U'\u0647', U'\u0645'}) {
    VO_TRY(budget.tick());
    if (auto v = measure(cp)) heights.push_back(*v);
  }
  std::sort(heights.begin(), heights.end());
  if (heights.size() == 1) m.arabic_body = heights[0];
  else if (heights.size() >= 2) m.arabic_body = heights[1];
  return m;
}

Result<bool> has_hints(const Font& font, std::uint32_t glyph_count, Budget& budget) {
  for (auto tag : {"fpgm", "prep"})
    if (const auto* rec = font.record(tag); rec && rec->length > 0) return true;
  if (!font.has("glyf") || !font.has("loca") || !font.has("head")) return false;
  VO_TRY_LET(format, Reader(*font.table("head")).i16_at(kHeadIndexToLocFormat));
  if (*format != 0 && *format != 1) return malformed("loca format");
  const Reader loca(*font.table("loca"));
  const Reader glyf(*font.table("glyf"));

  for (std::uint32_t g = 0; g < glyph_count; ++g) {
    VO_TRY(budget.tick());
    std::size_t start = 0, end = 0;
    if (*format == 1) {
      VO_TRY_LET(a, loca.u32_at(std::size_t{g} * 4));
      VO_TRY_LET(b, loca.u32_at(std::size_t{g} * 4 + 4));
      start = *a, end = *b;
    } else {
      VO_TRY_LET(a, loca.u16_at(std::size_t{g} * 2));
      VO_TRY_LET(b, loca.u16_at(std::size_t{g} * 2 + 2));
      start = std::size_t{*a} * 2, end = std::size_t{*b} * 2;
    }
    if (end < start) return malformed("loca order");
    VO_TRY_LET(glyph, glyf.sub(start, end - start));
    if (end == start) continue;
    VO_TRY_LET(contours, glyph->i16_at(0));
    if (*contours >= 0) {
      const std::size_t at = 10 + 2 * std::size_t(*contours);
      VO_TRY_LET(length, glyph->u16_at(at));
      if (*length != 0) return true;
      continue;
    }
    // Composite: walk the components to find the instructions after the last one.
    std::size_t at = 10;
    std::uint16_t flags = 0;
    do {
      VO_TRY(budget.tick());
      VO_TRY_LET(f, glyph->u16_at(at));
      flags = *f;
      std::size_t size = 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008) size += 2;
      else if (flags & 0x0040) size += 4;
      else if (flags & 0x0080) size += 8;
      VO_TRY(glyph->need(at, size));
      at += size;
    } while (flags & 0x0020);
    if (flags & 0x0100) {
      VO_TRY_LET(length, glyph->u16_at(at));
      if (*length != 0) return true;
    }
  }
  return false;
}

}  // namespace vo::fontindex
