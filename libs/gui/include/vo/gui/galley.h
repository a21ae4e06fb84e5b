#pragma once
// Laid-out text: the result of Context::layout. Immutable and shared; cached by the context.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vo/gui/fonts.h"
#include "vo/gui/types.h"

namespace vo::gui {

// What to lay out: one text in one family, size and colour, optionally wrapped.
struct LayoutJob {
  std::string text;
  FontId font;
  Color color = Color::placeholder();
  float wrap_width = kNoWrap;  // points; infinity (or anything not positive) means no wrapping
  bool operator==(const LayoutJob&) const = default;
};

struct Glyph {
  std::uint16_t font = 0;  // index into Galley::fonts
  std::uint32_t id = 0;    // glyph id in that font (0 = .notdef)
  float x = 0;             // drawing origin in galley coordinates (shaper offsets applied)
  float y = 0;             // the baseline (plus any vertical shaper offset)
  float advance = 0;
  float ascent = 0;        // of the glyph's font at this size
  std::uint32_t byte_start = 0;  // the characters of LayoutJob::text this glyph shows
  std::uint32_t byte_end = 0;
  Rect ink = Rect::nothing();    // outline extents in galley coordinates; nothing when blank
};

struct Row {
  float top = 0;
  float height = 0;
  float baseline = 0;  // from the row's top; the largest ascent of the fonts in the row
  float width = 0;
  std::uint32_t glyph_begin = 0;  // range in Galley::glyphs, left to right
  std::uint32_t glyph_end = 0;
  std::uint32_t byte_start = 0;
  std::uint32_t byte_end = 0;
  bool ends_with_newline = false;
  std::size_t glyph_count() const { return glyph_end - glyph_begin; }
};

namespace detail {
struct Face;
}

struct Galley {
  LayoutJob job;
  std::vector<std::string> fonts;  // names of the fonts the glyphs come from
  std::vector<Glyph> glyphs;
  std::vector<Row> rows;
  Rect rect;                   // (0, 0) to (width, height)
  Rect ink = Rect::nothing();  // union of the glyphs' ink
  // The faces behind `fonts`, kept alive for painting.
  std::vector<std::shared_ptr<const detail::Face>> faces;

  float width() const { return rect.width(); }
  float height() const { return rect.height(); }
  std::string_view font_name(const Glyph& g) const { return fonts[g.font]; }
  bool has_glyphs() const { return !glyphs.empty(); }
  // True when every glyph comes from the font named `name`.
  bool only_from(std::string_view name) const;
};

using GalleyPtr = std::shared_ptr<const Galley>;

}  // namespace vo::gui
