// Shaped lines: pieces in visual order, each run proven drawable and laid out in the face's
// own family; painting with margins, alignment, fading and missing-character markers.
//
// Sections: helpers · lines · painting · paragraphs · sizes · audit
#include "vo/preview/shaped_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/gui/pieces.h"
#include "vo/gui/bidi.h"
#include "vo/gui/widgets.h"
#include "vo/preview/safety.h"

namespace vo::preview {

// ---- helpers ------------------------------------------------------------------------------------

namespace {

// Turns text into ShapedLines, whose pieces are laid out in visual order, and paints them in a
// rectangle. shaped_line splits text into bidi pieces and their display runs, lays out only the
// runs that check passes in the face's family, and marks the line refused when any run fails.
// shaped_line_marking_missing instead replaces each failing character with a marker drawn in the
// interface font. paint_shaped sets pieces on one baseline, boxes the markers, shows a tooltip on
// hover and fades text that overflows. Paragraphs are wrapped by paragraph_rows and cached in
// context memory across frames, and the sizing and audit helpers reuse shaped_line.
std::vector<char32_t> chars_of(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto d = base::decode_utf8(s.substr(i));
    out.push_back(d.cp);
    i += d.len;
  }
  return out;
}

// Encodes code points back to UTF-8, so text_of(chars_of(s)) rebuilds the characters of s.
std::string text_of(const std::vector<char32_t>& cs) {
  std::string s;
  for (char32_t c : cs) base::append_utf8(s, c);
  return s;
}

bool has_rtl(const std::vector<char32_t>& cs) { return std::any_of(cs.begin(), cs.end(), is_rtl_script_char); }

// Adds a laid-out block to the line at its end.
void append_piece(ShapedLine& line, gui::GalleyPtr layout, std::int32_t codepoint) {
  // When the first row has glyphs, the baseline is that row's top plus its first glyph's ascent.
  // Otherwise it falls back to 80% of the layout height.
  float baseline = 0.8f * layout->height();
  if (!layout->rows.empty()) {
    const gui::Row& row = layout->rows.front();
    if (row.glyph_end > row.glyph_begin) baseline = row.top + layout->glyphs[row.glyph_begin].ascent;
  }
  const gui::Rect& ink = layout->ink;
  // above and below grow only from finite, positive ink. For example, a baseline at 14 with ink
  // from y 2 to 18 gives above 12 and below 4.
  if (ink.is_finite() && ink.is_positive()) {
    line.above = std::max(line.above, baseline - ink.min.y);
    line.below = std::max(line.below, ink.max.y - baseline);
  }
  const float w = layout->width();
  // The piece starts at the current line width. A codepoint of -1 marks ordinary text, and any
  // other value marks a missing-character marker.
  line.pieces.push_back({std::move(layout), line.width, baseline, codepoint});
  line.width += w;
}

// Display runs of a piece in visual order (see shaped_line).
std::vector<std::string> display_runs(const gui::Piece& piece) {
  // An RTL piece is mirrored character by character. If it also has no RTL-script character, it is
  // reversed here, so "ab" becomes "ba"; a piece with Arabic or Hebrew letters stays in logical
  // order.
  std::vector<char32_t> cs = chars_of(piece.text);
  const bool rtl_chars = has_rtl(cs);
  if (piece.rtl) {
    for (auto& c : cs) c = gui::mirror(c);
    if (!rtl_chars) std::reverse(cs.begin(), cs.end());
    return {text_of(cs)};
  }
  if (!rtl_chars) return {piece.text};
  // An LTR piece that holds RTL-script characters is split into one run per character, so each run
  // is checked and laid out alone.
  std::vector<std::string> runs;
  for (char32_t c : cs) runs.push_back(text_of({c}));
  return runs;
}

// Appends the pieces of `tail` to `line`, shifted to its current end.
void append_line(ShapedLine& line, const ShapedLine& tail) {
  // Each piece of tail keeps its offset, shifted by the width line had before the append.
  for (const auto& p : tail.pieces) line.pieces.push_back({p.layout, line.width + p.x, p.baseline, p.codepoint});
  line.width += tail.width;
  line.above = std::max(line.above, tail.above);
  line.below = std::max(line.below, tail.below);
  // A refused tail makes the whole line refused.
  line.refused = line.refused || tail.refused;
}

}  // namespace

// ---- lines --------------------------------------------------------------------------------------

bool is_rtl_script_char(char32_t c) {
  // Covers the Hebrew, Arabic, Arabic Supplement, Arabic Extended-A and Arabic Presentation Forms
  // blocks. Characters outside these ranges count as non-RTL in has_rtl.
  return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Each display run is checked on its own. A failing run is skipped rather than laid out, and
// refused is set, so later runs still appear.
ShapedLine shaped_line(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
                       gui::Color color) {
  ShapedLine line;
  const auto pieces = gui::pieces(text, rtl);
  for (std::size_t i : gui::visual_order(pieces, rtl)) {
    for (const std::string& run : display_runs(pieces[i])) {
      if (!check(ctx, font.family, run).passes()) {
        line.refused = true;
        continue;
      }
      append_piece(line, ctx.layout(run, font, color), -1);
    }
  }
  return line;
}

// Each character is checked alone. Consecutive passing characters form one segment, and each
// failing character forms its own marker segment. For example, "ab?c" with "?" failing gives [ab]
// [?] [c].
ShapedLine shaped_line_marking_missing(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
                                       gui::Color color) {
  ShapedLine line;
  const auto pieces = gui::pieces(text, rtl);
  for (std::size_t i : gui::visual_order(pieces, rtl)) {
    struct Segment {
      std::vector<char32_t> chars;
      bool marker = false;
    };
    std::vector<Segment> segments;
    for (char32_t c : chars_of(pieces[i].text)) {
      const bool ok = check(ctx, font.family, text_of({c})).passes();
      if (ok && !segments.empty() && !segments.back().marker)
        segments.back().chars.push_back(c);
      else
        segments.push_back({{c}, !ok});
    }
    // Segments of an RTL piece are reversed so that they are appended in visual order.
    if (pieces[i].rtl) std::reverse(segments.begin(), segments.end());
    for (const Segment& s : segments) {
      if (!s.marker) {
        // A passing group goes through shaped_line and is checked again as a whole. A group that
        // fails when joined still leaves the line refused.
        append_line(line, shaped_line(ctx, text_of(s.chars), font, pieces[i].rtl, color));
        continue;
      }
      // A marker holds exactly one character. It is laid out in the proportional interface font at
      // the same size and carries its code point so paint_shaped can box it.
      const char32_t c = s.chars.front();
      append_piece(line, ctx.layout(ui_character(ctx, c), gui::FontId::proportional(font.size), kMarkerColor),
                   static_cast<std::int32_t>(c));
    }
  }
  return line;
}

// ---- painting -----------------------------------------------------------------------------------

void paint_shaped(gui::Context& ctx, const gui::Rect& rect, const ShapedLine& line, bool rtl, gui::Color color,
                  float top_margin, float bottom_margin) {
  // A refused line paints the refusal text instead, left-aligned and vertically centred in rect.
  ImDrawList* list = ImGui::GetWindowDrawList();
  if (line.refused) {
    auto g = ctx.layout(kRefusalText, gui::FontId::proportional(kRefusalSize), color);
    list->PushClipRect(rect.min, rect.max, true);
    ctx.paint_galley(list, {rect.min.x, rect.center().y - g->height() * 0.5f}, *g, color);
    list->PopClipRect();
    return;
  }
  // Each margin is at least the ink extent plus one pixel, so ink is not clipped.
  const float top = std::max(line.above + 1.0f, top_margin);
  const float bottom = std::max(line.below + 1.0f, bottom_margin);
  // Spare height is split evenly above and below. For example, a rect 40 tall with top 12 and
  // bottom 6 puts the baseline at min.y + 12 + 11 = min.y + 23.
  const float baseline_y = rect.min.y + top + std::max(0.0f, rect.height() - (top + bottom)) * 0.5f;
  // RTL lines are aligned to the right edge and may start left of rect when they overflow.
  const float start = rtl ? rect.max.x - line.width : rect.min.x;
  list->PushClipRect(rect.min, rect.max, true);
  // Remembers where this line's vertices start, so the fade changes only this line.
  const int first_vertex = list->VtxBuffer.Size;
  for (std::size_t i = 0; i < line.pieces.size(); ++i) {
    const ShapedPiece& p = line.pieces[i];
    const gui::Vec2 pos{start + p.x, baseline_y - p.baseline};
    ctx.paint_galley(list, pos, *p.layout, color);
    if (p.codepoint < 0) continue;
    // The marker box is the piece's layout rect at its position, clipped to rect and raised one
    // pixel.
    gui::Rect box = gui::Rect::from_min_size(pos, p.layout->rect.size());
    box = gui::Rect{{std::max(box.min.x, rect.min.x), std::max(box.min.y, rect.min.y)},
                    {std::min(box.max.x, rect.max.x), std::min(box.max.y, rect.max.y)}}
              .translated({0, -1.0f});
    list->AddRect(box.min, box.max, kMarkerColor.to_u32(), 0.0f, 0, kMarkerStroke);
    // The ID scope is pushed three times and popped three times, keeping this marker's state apart
    // from other markers with the same code point.
    ImGui::PushID("missing-character");
    ImGui::PushID(p.codepoint);
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(box.min, box.max)) {
      ImGui::BeginTooltip();
      gui::label(ctx, kMissingHoverPrefix + code_point_text(static_cast<char32_t>(p.codepoint)), false,
                 ctx.style().body);
      ImGui::EndTooltip();
    }
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
  }
  // Fading applies only when the line is wider than rect. The fade width is 16% of the rect width,
  // clamped to 12–36: a rect 100 wide gives 16.
  if (line.width > rect.width()) {
    const float fade = std::clamp(0.16f * rect.width(), 12.0f, 36.0f);
    // The factor is the vertex's distance from the cut-off edge divided by the fade width. A
    // vertex 8 px from the right edge of an LTR line gives 0.5.
    gui::Context::scale_vertex_colors({list, first_vertex, list->VtxBuffer.Size}, [&](float x, float) {
      const float d = rtl ? x - rect.min.x : rect.max.x - x;
      return d / fade;
    });
  }
  list->PopClipRect();
}

// ---- paragraphs ---------------------------------------------------------------------------------

namespace {

// Floats in keys by their bits: a NaN size or width stays one key instead of breaking the order.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// What a paragraph's rows are shaped in. Rows hold galleys of the context's font set, so a new
// set shapes them again.
struct RowFont {
  std::string family;
  std::uint32_t size = 0;
  bool rtl = false;
  bool mark_missing = false;
  std::uint32_t color = 0;
  // Set from fonts_generation(), so rows shaped under an earlier font set stop matching.
  std::uint64_t fonts = 0;
  // The default ordering lets RowFont take part in map keys.
  auto operator<=>(const RowFont&) const = default;
};

struct ShapedParagraph {
  std::vector<ShapedLine> lines;
  float row_height = kMinRowHeight;
  std::uint64_t frame = 0;  // the frame it was last painted in
};

// Shaped text kept across frames: a paragraph painted again shapes nothing while its text, font,
// width and the font set stay; an edit measures again only the words it changed and shapes
// again only the rows that differ.
struct ParagraphCache {
  std::map<std::tuple<RowFont, std::uint32_t, std::string>, ShapedParagraph> paragraphs;  // font, width, text
  // Word widths are kept per family, size bits and direction. A width does not depend on colour,
  // so colour is not part of this key.
  std::map<std::tuple<std::string, std::uint32_t, bool>, std::unordered_map<std::string, float>> widths;
  // Counts words across all fonts, for the kMaxWords bound.
  std::size_t word_count = 0;
  // Rows are shared by every paragraph with the same font and row text, so an edit shapes only the
  // rows that changed.
  std::map<std::pair<RowFont, std::string>, ShapedLine> rows;
};
constexpr const char* kParagraphCacheId = "vofont-shaped-paragraphs";
// Paragraphs unused for a frame go when another is shaped; these bound the rest.
constexpr std::size_t kMaxParagraphs = 128;
constexpr std::size_t kMaxWords = 16384;
constexpr std::size_t kMaxRows = 512;

ParagraphCache& paragraph_cache(gui::Context& ctx) {
  return ctx.memory().get_or_default<ParagraphCache>(kParagraphCacheId);
}

}  // namespace

// Wraps text greedily into rows no wider than width. Each '\n' starts a new paragraph, and words
// are never split.
std::vector<std::string> paragraph_rows(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
                                        float width) {
  ParagraphCache& cache = paragraph_cache(ctx);
  auto& widths = cache.widths[{font.family, bits(font.size), rtl}];
  // A row's width is its words' and the blanks' between them: words are measured once each.
  const auto width_of = [&](const std::string& word) {
    if (auto it = widths.find(word); it != widths.end()) return it->second;
    // At the cap, every font's word map is emptied but kept, so the widths reference taken above
    // stays valid.
    if (cache.word_count >= kMaxWords) {
      for (auto& [font_key, words] : cache.widths) words.clear();
      cache.word_count = 0;
    }
    // Widths come from shaped_line, so a word with refused runs counts only its drawable runs.
    const float w = shaped_line(ctx, word, font, rtl, gui::Color::white()).width;
    widths.emplace(word, w);
    ++cache.word_count;
    return w;
  };
  const float blank = width_of(" ");
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (true) {
    // Each '\n' ends a paragraph. An empty paragraph still gives one empty row.
    const std::size_t nl = text.find('\n', start);
    const std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::vector<std::string> words;
    std::string word;
    for (char32_t c : chars_of(para)) {
      // Any run of white space separates words and is replaced by a single blank in the row.
      if (base::is_white_space(c)) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        base::append_utf8(word, c);
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
    std::string current;
    float current_width = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const float ww = width_of(words[w]);
      // The first word always starts the row, even if it is wider than width.
      if (w == 0) {
        current = words[w];
        current_width = ww;
        continue;
      }
      // For example, with width 100, a row at 60, a blank of 5 and a word of 40, the total is 105,
      // so the word starts a new row.
      if (current_width + blank + ww > width) {
        rows.push_back(std::move(current));
        current = words[w];
        current_width = ww;
      } else {
        current += ' ';
        current += words[w];
        current_width += blank + ww;
      }
    }
    // The last row of each paragraph is always kept, even when it is empty.
    rows.push_back(std::move(current));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return rows;
}

// Paints a paragraph as rows of equal height across the available width. The shaping is cached by
// font, width and text, so a repeated paint only draws.
void paint_paragraph_impl(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
                          bool mark_missing, gui::Color color) {
  const float avail = std::max(gui::available_width(ctx), 1.0f);
  ParagraphCache& cache = paragraph_cache(ctx);
  // Colour, mark_missing and the font generation are part of the key, so changing any of them
  // shapes the rows again.
  RowFont row_font{font.family, bits(font.size), rtl, mark_missing, color.to_u32(), ctx.fonts_generation()};
  auto key = std::make_tuple(row_font, bits(avail), std::string(text));
  auto found = cache.paragraphs.find(key);
  if (found == cache.paragraphs.end()) {
    const std::uint64_t frame = ctx.frame_number();
    // Runs only on a cache miss. It drops paragraphs not painted in this frame or the one before:
    // one painted at frame 10 survives at frame 11 but is dropped at frame 12.
    std::erase_if(cache.paragraphs, [&](const auto& p) { return p.second.frame + 1 < frame; });
    // Anything still over the cap is cleared at once.
    if (cache.paragraphs.size() >= kMaxParagraphs) cache.paragraphs.clear();
    ShapedParagraph shaped;
    for (auto& r : paragraph_rows(ctx, text, font, rtl, avail)) {
      auto row_key = std::make_pair(row_font, std::move(r));
      auto row = cache.rows.find(row_key);
      if (row == cache.rows.end()) {
        // The shared row cache is emptied at its cap before a new row is added.
        if (cache.rows.size() >= kMaxRows) cache.rows.clear();
        ShapedLine line = mark_missing ? shaped_line_marking_missing(ctx, row_key.second, font, rtl, color)
                                       : shaped_line(ctx, row_key.second, font, rtl, color);
        row = cache.rows.emplace(std::move(row_key), std::move(line)).first;
      }
      const ShapedLine& l = row->second;
      // Every row gets the tallest ink extent plus both margins, rounded up and never below
      // kMinRowHeight, so rows do not overlap.
      shaped.row_height =
          std::max(shaped.row_height, std::ceil(std::max(l.above, 0.0f) + std::max(l.below, 0.0f) + 2 * kInkMargin));
      shaped.lines.push_back(l);
    }
    found = cache.paragraphs.emplace(std::move(key), std::move(shaped)).first;
  }
  ShapedParagraph& p = found->second;
  // Marks the paragraph as painted in this frame, so the eviction above keeps it.
  p.frame = ctx.frame_number();
  const float row_h = p.row_height;
  const gui::Response area = gui::allocate(ctx, {avail, row_h * static_cast<float>(p.lines.size())});
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    const gui::Rect r = gui::Rect::from_min_size({area.rect.min.x, area.rect.min.y + row_h * static_cast<float>(i)},
                                                 {avail, row_h});
    // Rows outside the visible area still take their space but are not painted.
    if (!ImGui::IsRectVisible(r.min, r.max)) continue;
    const ShapedLine& l = p.lines[i];
    paint_shaped(ctx, r, l, rtl, color, std::max(l.above, 0.0f) + kInkMargin, std::max(l.below, 0.0f) + kInkMargin);
  }
}

// ---- sizes --------------------------------------------------------------------------------------

float measured_height(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl) {
  // Gives the ink extent plus kInkMargin on each side, rounded up, which matches the row-height
  // rule without the kMinRowHeight floor.
  const ShapedLine l = shaped_line(ctx, text, font, rtl, gui::Color::white());
  return std::ceil((std::max(l.above, 0.0f) + kInkMargin) + (std::max(l.below, 0.0f) + kInkMargin));
}

// Scales requested so that a script's body height in font units comes out at that size. For
// example, upm 1000 with an x-height of 500 and 18 requested gives 36 before clamping.
float normalised_size(const fontindex::FaceRecord& face, std::string_view script, float requested) {
  // A upm of zero is treated as 1, which keeps the division below finite.
  const double u = face.metrics.upm == 0 ? 1.0 : face.metrics.upm;
  const auto& m = face.metrics;
  const auto& pm = face.preview_metrics;
  auto cap_or_half = [&] { return m.cap_height && *m.cap_height > 0 ? double(*m.cap_height) : 0.5 * u; };
  double body;
  if (script == "Arab" || script == "Aran") {
    body = pm && pm->arabic_body ? double(*pm->arabic_body) : 0.42 * u;
  } else if (script == "Latn" || script == "Cyrl" || script == "Grek") {
    if (pm && pm->latin_body)
      body = *pm->latin_body;
    else if (m.x_height && *m.x_height > 0)
      body = *m.x_height;
    else if (m.cap_height && *m.cap_height > 0)
      body = 0.72 * *m.cap_height;
    else
      body = 0.5 * u;
  } else {
    body = cap_or_half();
  }
  // Keeps the body height between 0.1 and 1.5 em.
  body = std::clamp(body, 0.1 * u, 1.5 * u);
  // A non-finite request becomes 18, and any request below 1 is raised to 1.
  const double req = std::isfinite(requested) ? std::max(double(requested), 1.0) : 18.0;
  return static_cast<float>(std::clamp(req * u / body, double(kMinSize), double(kMaxSize)));
}

// For Arabic, Latin, Greek and Cyrillic, measures the ink height of typical letters in the family
// at kMeasureSize. Other scripts, and measurements that all fail, fall back to normalised_size
// from metrics.
float normalised_size_in_ui(gui::Context& ctx, const fontindex::FaceRecord& face, std::string_view family,
                            std::string_view script, float requested) {
  std::vector<std::string_view> letters;
  bool rtl = false;
  if (script == "Arab" || script == "Aran") {
    letters = {"\u0633", "\u0647", "\u0645"};
    rtl = true;
  } else if (script == "Latn") {
    letters = {"x"};
  } else if (script == "Grek") {
    letters = {"\u03BF"};
  } else if (script == "Cyrl") {
    letters = {"\u0445"};
  } else {
    return normalised_size(face, script, requested);
  }
  std::vector<float> heights;
  const gui::FontId font{kMeasureSize, std::string(family)};
  for (auto l : letters) {
    const ShapedLine s = shaped_line(ctx, l, font, rtl, gui::Color::white());
    const float h = s.above + s.below;
    // Heights that are not finite or not above one pixel are treated as failed measurements and
    // ignored.
    if (std::isfinite(h) && h > 1.0f) heights.push_back(h);
  }
  if (heights.empty()) return normalised_size(face, script, requested);
  std::sort(heights.begin(), heights.end());
  // Takes the median of the sorted heights. For an even count it takes the upper middle value.
  const float h = heights[heights.size() / 2];
  const float req = std::isfinite(requested) ? std::max(requested, 1.0f) : 1.0f;
  // Scales so the measured letter reaches the requested size. A non-finite request counts as 1
  // here, not 18.
  return std::clamp(req * kMeasureSize / h, kMinSize, kMaxSize);
}

// ---- audit --------------------------------------------------------------------------------------

LineAudit audit_line(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl) {
  // Audits a line: failed is set if the line was refused or any piece fails its check. Glyph and
  // glyph-0 counts are summed over the pieces.
  const ShapedLine line = shaped_line(ctx, text, font, rtl, gui::Color::white());
  LineAudit a;
  a.failed = line.refused;
  // own_name is set only when the family resolves to exactly one face.
  const auto own = source(ctx, font.family);
  const gui::FontDefinitions& defs = ctx.fonts();
  std::string own_name;
  if (own) {
    auto fam = defs.families.find(font.family);
    if (fam != defs.families.end() && fam->second.size() == 1) own_name = fam->second.front();
  }
  // A glyph counts as fallback when its font name differs from the face's. If own_name stays
  // empty, every glyph counts as fallback.
  for (const ShapedPiece& p : line.pieces) {
    const Check c = check(ctx, font.family, p.layout->job.text);
    a.glyphs += c.glyphs;
    a.notdef += c.notdef;
    if (!c.passes()) a.failed = true;
    for (const gui::Glyph& g : p.layout->glyphs)
      if (own_name.empty() || p.layout->font_name(g) != own_name) ++a.fallback;
  }
  return a;
}

}  // namespace vo::preview
