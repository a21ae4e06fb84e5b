// BidiLayout: paragraphs, bidirectional runs, line breaking and visual order.
//
// Sections: mirroring · runs and lines · painting and carets
#include "vo/gui/bidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "vo/base/unicode.h"
#include "vo/base/utf8.h"

namespace vo::gui {

// ---- mirroring ----------------------------------------------------------------------------------

char32_t mirror(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'<': return U'>';
    case U'>': return U'<';
    case U'[': return U']';
    case U']': return U'[';
    case U'{': return U'}';
    case U'}': return U'{';
    case U'\u00AB': return U'\u00BB';
    case U'\u00BB': return U'\u00AB';
    default: return c;
  }
}

namespace {

using vo::base::is_arabic_range;

// ---- runs and lines -----------------------------------------------------------------------------

bool is_bidi_control(char32_t c) {
  using vo::base::BidiClass;
  // The joiners are boundary-neutral but steer Arabic joining: they stay inside their run.
  if (c == 0x200C || c == 0x200D) return false;
  switch (vo::base::bidi_class(c)) {
    case BidiClass::BN: case BidiClass::LRE: case BidiClass::LRO: case BidiClass::RLE: case BidiClass::RLO:
    case BidiClass::PDF: case BidiClass::LRI: case BidiClass::RLI: case BidiClass::FSI: case BidiClass::PDI:
      return true;
    default:
      return false;
  }
}

bool is_strong_rtl(char32_t c) {
  const auto k = vo::base::bidi_class(c);
  return k == vo::base::BidiClass::R || k == vo::base::BidiClass::AL;
}

struct Ch {
  char32_t cp;
  std::uint32_t start, end;  // bytes within the paragraph
  std::int32_t unit;         // first UTF-16 unit
  UBiDiLevel level;
  bool space, control, arabic;
};

struct Run {
  std::size_t first, last;  // characters [first, last)
  UBiDiLevel level;
  bool space, control;
  std::vector<std::pair<GalleyPtr, std::pair<std::uint32_t, std::uint32_t>>> galleys;  // with byte ranges
  float width = 0;
};

struct UBiDiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};
using BidiPtr = std::unique_ptr<UBiDi, UBiDiCloser>;

}  // namespace

BidiLayout BidiLayout::with_format(Context& ctx, std::string_view text, bool rtl, const TextFormat& format,
                                   float wrap_width) {
  BidiLayout out;
  out.format = format;
  out.text = std::string(text);
  const float wrap = std::isfinite(wrap_width) ? wrap_width : kNoWrap;
  const float h0 = ctx.layout(" ", format.font, format.color)->height();
  const UBiDiLevel para_level = rtl ? 1 : 0;
  auto lay = [&](const std::string& s) { return ctx.layout(s, format.font, format.color); };

  std::size_t pstart = 0;
  while (true) {
    const std::size_t nl = out.text.find('\n', pstart);
    const std::size_t pend = nl == std::string::npos ? out.text.size() : nl;
    const std::string_view para = std::string_view(out.text).substr(pstart, pend - pstart);

    // Characters with their levels from ICU, at an explicit paragraph level.
    std::vector<Ch> chars;
    std::u16string u16;
    for (std::size_t i = 0; i < para.size();) {
      auto d = vo::base::decode_utf8(para.substr(i));
      Ch c{d.cp, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + d.len),
           static_cast<std::int32_t>(u16.size()), para_level, vo::base::is_white_space(d.cp),
           is_bidi_control(d.cp), is_arabic_range(d.cp)};
      if (d.cp >= 0x10000) {
        u16.push_back(static_cast<char16_t>(0xD7C0 + (d.cp >> 10)));
        u16.push_back(static_cast<char16_t>(0xDC00 | (d.cp & 0x3FF)));
      } else {
        u16.push_back(static_cast<char16_t>(d.cp));
      }
      chars.push_back(c);
      i += d.len;
    }
    UErrorCode err = U_ZERO_ERROR;
    BidiPtr bidi(ubidi_open());
    if (!chars.empty()) {
      ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(u16.data()), static_cast<std::int32_t>(u16.size()),
                    para_level, nullptr, &err);
      const UBiDiLevel* levels = U_SUCCESS(err) ? ubidi_getLevels(bidi.get(), &err) : nullptr;
      if (levels && U_SUCCESS(err))
        for (auto& c : chars) c.level = levels[c.unit];
    }

    // Runs: one level, one kind (space, control, other); every space on its own; inside
    // right-to-left levels a change between Arabic and other characters starts a run.
    std::vector<Run> runs;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const Ch& c = chars[i];
      bool start = runs.empty();
      if (!start) {
        const Run& r = runs.back();
        start = c.level != r.level || c.space != r.space || c.space || c.control != r.control ||
                ((c.level & 1) && c.arabic != chars[i - 1].arabic);
      }
      if (start)
        runs.push_back({i, i + 1, c.level, c.space, c.control, {}, 0});
      else
        runs.back().last = i + 1;
    }

    // Lay each run out.
    for (Run& r : runs) {
      if (r.control) continue;  // takes no space and draws nothing
      const auto b0 = static_cast<std::uint32_t>(pstart + chars[r.first].start);
      const auto b1 = static_cast<std::uint32_t>(pstart + chars[r.last - 1].end);
      bool arabic = false, strong_rtl = false;
      for (std::size_t i = r.first; i < r.last; ++i) {
        arabic |= chars[i].arabic;
        strong_rtl |= is_strong_rtl(chars[i].cp);
      }
      std::string s;
      if (r.level & 1) {
        if (arabic || strong_rtl) {
          // Logical order: the shaper joins, orders and mirrors right-to-left text itself.
          s = std::string(para.substr(chars[r.first].start, chars[r.last - 1].end - chars[r.first].start));
        } else {
          // Neutral characters only: reversed and mirrored here, laid out left to right.
          for (std::size_t i = r.last; i-- > r.first;) vo::base::append_utf8(s, mirror(chars[i].cp));
        }
        r.galleys.push_back({lay(s), {b0, b1}});
      } else if (arabic) {
        for (std::size_t i = r.first; i < r.last; ++i)
          r.galleys.push_back({lay(vo::base::to_utf8(chars[i].cp)),
                               {static_cast<std::uint32_t>(pstart + chars[i].start),
                                static_cast<std::uint32_t>(pstart + chars[i].end)}});
      } else {
        s = std::string(para.substr(chars[r.first].start, chars[r.last - 1].end - chars[r.first].start));
        r.galleys.push_back({lay(s), {b0, b1}});
      }
      for (const auto& g : r.galleys) r.width += g.first->width();
    }

    // Lines: break only at spaces of the paragraph's direction.
    auto base_space = [&](const Run& r) { return r.space && (r.level & 1) == para_level; };
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t i = 0, line_start = 0;
    float w = 0;
    bool has_ink = false;  // the current line holds a run that is not white space
    while (i < runs.size()) {
      while (i < runs.size() && base_space(runs[i])) w += runs[i++].width;
      if (i >= runs.size()) break;
      std::size_t j = i;
      float ww = 0;
      bool word_ink = false;
      for (; j < runs.size() && !base_space(runs[j]); ++j) {
        ww += runs[j].width;
        word_ink |= !runs[j].space;
      }
      if (w + ww > wrap && has_ink) {
        lines.emplace_back(line_start, i);
        line_start = i;
        w = ww;
        has_ink = word_ink;
      } else {
        w += ww;
        has_ink |= word_ink;
      }
      i = j;
    }
    lines.emplace_back(line_start, runs.size());

    // Visual order per line, with the line levels (trailing spaces take the paragraph level).
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const auto [r0, r1] = lines[li];
      BidiLine line;
      std::vector<UBiDiLevel> levels;
      if (r1 > r0) {
        const std::int32_t u0 = chars[runs[r0].first].unit;
        const std::int32_t u1 = r1 < runs.size() ? chars[runs[r1].first].unit : static_cast<std::int32_t>(u16.size());
        BidiPtr line_bidi(ubidi_open());
        UErrorCode lerr = U_ZERO_ERROR;
        const UBiDiLevel* line_levels = nullptr;
        if (U_SUCCESS(err)) {
          ubidi_setLine(bidi.get(), u0, u1, line_bidi.get(), &lerr);
          if (U_SUCCESS(lerr)) line_levels = ubidi_getLevels(line_bidi.get(), &lerr);
        }
        for (std::size_t k = r0; k < r1; ++k)
          levels.push_back(line_levels && U_SUCCESS(lerr) ? line_levels[chars[runs[k].first].unit - u0]
                                                          : runs[k].level);
        std::vector<std::int32_t> order(levels.size());
        ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(levels.size()), order.data());
        float x = 0;
        for (std::int32_t o : order) {
          const Run& r = runs[r0 + static_cast<std::size_t>(o)];
          for (const auto& [g, range] : r.galleys) {
            line.runs.push_back({g, range.first, range.second, x, levels[static_cast<std::size_t>(o)]});
            x += g->width();
            line.height = std::max(line.height, g->height());
          }
        }
        line.width = x;
      }
      line.height = std::max(line.height, h0) + 2.0f;
      line.ends_with_newline = li + 1 == lines.size() && nl != std::string::npos;
      line.byte_start = static_cast<std::uint32_t>(pstart + (r1 > r0 ? chars[runs[r0].first].start : 0));
      line.byte_end = static_cast<std::uint32_t>(r1 > r0 ? pstart + chars[runs[r1 - 1].last - 1].end : line.byte_start);
      out.width = std::max(out.width, line.width);
      out.height += line.height;
      out.lines.push_back(std::move(line));
    }
    if (nl == std::string::npos) break;
    pstart = nl + 1;
  }
  return out;
}

// ---- painting and carets ------------------------------------------------------------------------

void BidiLayout::paint(Context& ctx, ImDrawList* list, const Rect& rect, Align alignment, Color color) const {
  float y = rect.min.y;
  for (const BidiLine& line : lines) {
    float left = rect.min.x;
    if (alignment == Align::Center) left = rect.center().x - line.width * 0.5f;
    if (alignment == Align::Right) left = rect.max.x - line.width;
    for (const BidiRun& r : line.runs) {
      if (r.galley->rows.empty() || r.galley->glyphs.empty()) continue;
      const float dy = (line.height - 2.0f - r.galley->height()) * 0.5f;
      ctx.paint_galley(list, {left + r.x, y + dy}, *r.galley, color);
    }
    y += line.height;
  }
}

// x of the caret at byte `pos` of a one-line layout: before the character at `pos`, or after
// the last character at the end of the text.
float BidiLayout::caret_x(std::uint32_t pos, bool rtl) const {
  const BidiLayout& layout = *this;
  if (layout.lines.empty() || layout.lines.front().runs.empty()) return 0.0f;
  const BidiLine& line = layout.lines.front();
  const bool at_end = pos >= layout.text.size();
  const std::uint32_t target = at_end ? pos - 1 : pos;  // the character whose edge we want
  for (const BidiRun& r : line.runs) {
    if (target < r.byte_start || target >= r.byte_end) continue;
    const Galley& g = *r.galley;
    const bool odd = r.level & 1;
    // Before a character means its right edge in a right-to-left run; after means the other.
    const bool right_edge = odd != at_end;
    const bool same = std::string_view(layout.text).substr(r.byte_start, r.byte_end - r.byte_start) == g.job.text;
    if (same)
      for (const Glyph& gl : g.glyphs)
        if (gl.byte_start + r.byte_start <= target && target < gl.byte_end + r.byte_start)
          return r.x + (right_edge ? gl.x + gl.advance : gl.x);
    return r.x + (right_edge ? g.width() : 0.0f);
  }
  return rtl ? 0.0f : line.width;
}

namespace {

// Whether the run was laid out from its own text, so that its glyphs map back to characters.
bool own_text(const BidiLayout& layout, const BidiRun& r) {
  return std::string_view(layout.text).substr(r.byte_start, r.byte_end - r.byte_start) == r.galley->job.text;
}

// Which line holds a caret at `pos`: a position between two wrapped lines starts the second.
std::size_t caret_line(const BidiLayout& layout, std::uint32_t pos) {
  const auto& lines = layout.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (pos < lines[i].byte_start) return i;
    if (pos < lines[i].byte_end) return i;
    const bool paragraph_end = i + 1 == lines.size() || lines[i + 1].byte_start > lines[i].byte_end;
    if (pos == lines[i].byte_end && paragraph_end) return i;
  }
  return lines.empty() ? 0 : lines.size() - 1;
}

}  // namespace

BidiCaret BidiLayout::caret(std::uint32_t pos, bool rtl) const {
  BidiCaret out;
  if (lines.empty()) return out;
  out.line = caret_line(*this, pos);
  const BidiLine& line = lines[out.line];
  if (line.runs.empty()) return out;
  pos = std::clamp(pos, line.byte_start, line.byte_end);
  const bool at_end = pos >= line.byte_end;
  if (at_end && pos == line.byte_start) return out;
  const std::uint32_t target = at_end ? pos - 1 : pos;  // the character whose edge we want
  for (const BidiRun& r : line.runs) {
    if (target < r.byte_start || target >= r.byte_end) continue;
    const Galley& g = *r.galley;
    // Before a character means its right edge in a right-to-left run; after means the other.
    const bool right_edge = (r.level & 1) != at_end;
    if (own_text(*this, r))
      for (const Glyph& gl : g.glyphs)
        if (gl.byte_start + r.byte_start <= target && target < gl.byte_end + r.byte_start) {
          out.x = r.x + (right_edge ? gl.x + gl.advance : gl.x);
          return out;
        }
    out.x = r.x + (right_edge ? g.width() : 0.0f);
    return out;
  }
  // A character that draws nothing (a direction mark): the paragraph's start or end side.
  out.x = rtl == at_end ? 0.0f : line.width;
  return out;
}

float BidiLayout::line_left(std::size_t line, const Rect& rect, Align alignment) const {
  if (line >= lines.size()) return rect.min.x;
  const float w = lines[line].width;
  if (alignment == Align::Center) return rect.center().x - w * 0.5f;
  if (alignment == Align::Right) return rect.max.x - w;
  return rect.min.x;
}

float BidiLayout::line_top(std::size_t line) const {
  float y = 0;
  for (std::size_t i = 0; i < line && i < lines.size(); ++i) y += lines[i].height;
  return y;
}

std::size_t BidiLayout::line_at(float y) const {
  float top = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    top += lines[i].height;
    if (y < top) return i;
  }
  return lines.empty() ? 0 : lines.size() - 1;
}

std::uint32_t BidiLayout::hit(std::size_t index, float x, bool rtl) const {
  if (index >= lines.size()) return static_cast<std::uint32_t>(text.size());
  const BidiLine& line = lines[index];
  if (line.runs.empty()) return line.byte_start;
  // The edges of the glyph (or run) under x are the candidates; a position at a run boundary
  // can be drawn at either run, so the one whose caret stands nearest to x wins.
  std::vector<std::uint32_t> candidates;
  const BidiRun* under = x <= 0 ? &line.runs.front() : x >= line.width ? &line.runs.back() : nullptr;
  for (const BidiRun& r : line.runs)
    if (!under && x >= r.x && x < r.x + r.galley->width()) under = &r;
  if (!under) under = &line.runs.back();
  // The runs beside it too: x may stand on their shared edge.
  const std::size_t i = static_cast<std::size_t>(under - line.runs.data());
  for (std::size_t k = i > 0 ? i - 1 : 0; k <= i + 1 && k < line.runs.size(); ++k) {
    candidates.push_back(line.runs[k].byte_start);
    candidates.push_back(line.runs[k].byte_end);
  }
  if (own_text(*this, *under)) {
    const float in = x - under->x;
    for (const Glyph& gl : under->galley->glyphs) {
      if (gl.advance <= 0 || in < gl.x || in >= gl.x + gl.advance) continue;
      candidates.push_back(under->byte_start + gl.byte_start);
      candidates.push_back(under->byte_start + gl.byte_end);
      break;
    }
  }
  std::uint32_t best = line.byte_end;
  float best_d = std::numeric_limits<float>::infinity();
  for (const std::uint32_t pos : candidates) {
    const BidiCaret c = caret(pos, rtl);
    const float d = c.line == index ? std::abs(c.x - x) : std::numeric_limits<float>::infinity();
    if (d < best_d) {
      best_d = d;
      best = pos;
    }
  }
  return best;
}

std::vector<std::pair<float, float>> BidiLayout::spans(std::size_t index, std::uint32_t lo, std::uint32_t hi,
                                                   bool rtl) const {
  std::vector<std::pair<float, float>> out;
  if (index >= lines.size() || lo >= hi) return out;
  const BidiLine& line = lines[index];
  for (const BidiRun& r : line.runs) {
    if (r.byte_end <= lo || r.byte_start >= hi) continue;
    if (!own_text(*this, r)) {
      out.emplace_back(r.x, r.x + r.galley->width());
      continue;
    }
    for (const Glyph& gl : r.galley->glyphs) {
      const std::uint32_t b0 = r.byte_start + gl.byte_start, b1 = r.byte_start + gl.byte_end;
      if (b1 <= lo || b0 >= hi || gl.advance <= 0) continue;
      const float x0 = r.x + gl.x;
      // Neighbouring glyphs make one span.
      if (!out.empty() && std::abs(out.back().second - x0) < 0.01f)
        out.back().second = x0 + gl.advance;
      else
        out.emplace_back(x0, x0 + gl.advance);
    }
  }
  // The line feed after the line, when selected.
  if (line.ends_with_newline && lo <= line.byte_end && line.byte_end < hi) {
    constexpr float kLineFeedWidth = 5.0f;
    if (rtl)
      out.emplace_back(-kLineFeedWidth, 0.0f);
    else
      out.emplace_back(line.width, line.width + kLineFeedWidth);
  }
  return out;
}

GalleyPtr BidiLayout::galley(Context& ctx) const {
  auto whole = ctx.layout(text, format.font, format.color);
  if (text.empty()) return whole;
  auto g = std::make_shared<Galley>();
  g->job = whole->job;
  g->rect = Rect{{0, 0}, {0, 0}};
  float y = 0;
  for (const BidiLine& line : lines) {
    Row row;
    row.top = y;
    row.height = line.height;
    row.width = line.width;
    row.ends_with_newline = line.ends_with_newline;
    row.glyph_begin = static_cast<std::uint32_t>(g->glyphs.size());
    row.byte_start = line.runs.empty() ? 0 : line.runs.front().byte_start;
    row.byte_end = row.byte_start;
    for (const BidiRun& r : line.runs) {
      const Galley& src = *r.galley;
      const float dy = y + (line.height - 2.0f - src.height()) * 0.5f;
      if (!src.rows.empty()) row.baseline = std::max(row.baseline, dy - y + src.rows[0].baseline);
      const bool same_text = std::string_view(text).substr(r.byte_start, r.byte_end - r.byte_start) == src.job.text;
      // Fonts are renumbered into the combined galley.
      std::vector<std::uint16_t> font_map(src.fonts.size());
      for (std::size_t f = 0; f < src.fonts.size(); ++f) {
        auto it = std::find(g->faces.begin(), g->faces.end(), src.faces[f]);
        if (it == g->faces.end()) {
          g->faces.push_back(src.faces[f]);
          g->fonts.push_back(src.fonts[f]);
          it = g->faces.end() - 1;
        }
        font_map[f] = static_cast<std::uint16_t>(it - g->faces.begin());
      }
      for (Glyph gl : src.glyphs) {
        gl.font = font_map[gl.font];
        gl.x += r.x;
        gl.y += dy;
        if (gl.ink.is_finite()) {
          gl.ink = gl.ink.translated({r.x, dy});
          g->ink = g->ink.united(gl.ink);
        }
        // Glyphs map back to the characters of their run: exactly when the run was laid out
        // from its own text, else to the whole run (reversed neutral runs).
        if (same_text) {
          gl.byte_start += r.byte_start;
          gl.byte_end += r.byte_start;
        } else {
          gl.byte_start = r.byte_start;
          gl.byte_end = r.byte_end;
        }
        g->glyphs.push_back(gl);
      }
      row.byte_start = std::min(row.byte_start, r.byte_start);
      row.byte_end = std::max(row.byte_end, r.byte_end);
      g->rect = g->rect.united(Rect{{r.x, dy}, {r.x + src.width(), dy + src.height()}});
    }
    row.glyph_end = static_cast<std::uint32_t>(g->glyphs.size());
    g->rows.push_back(row);
    y += line.height;
  }
  g->rect = g->rect.united(Rect{{0, 0}, {width, height}});
  return g;
}

}  // namespace vo::gui
