#pragma once
// Mixed-direction text (Arabic, Latin, digits, punctuation) over the context's single-run
// layout: paragraphs, bidirectional runs (ICU), line breaking at base-direction spaces and
// visual ordering. Every interface text is laid out and drawn through BidiLayout.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vo/gui/context.h"

namespace vo::gui {

// Swaps ( ), < >, [ ], { } and « »; every other character is returned unchanged.
char32_t mirror(char32_t c);

enum class Align : std::uint8_t { Left = 0, Center = 1, Right = 2 };

// Font and colour of every run. The widget functions pass the placeholder colour so that the
// colour is chosen when painting.
struct TextFormat {
  FontId font;
  Color color = Color::placeholder();
};

struct BidiRun {
  GalleyPtr galley;
  std::uint32_t byte_start = 0;  // within BidiLayout::text
  std::uint32_t byte_end = 0;
  float x = 0;                   // from the line's left edge
  std::uint8_t level = 0;        // bidirectional level of the run (odd: right to left)
};

struct BidiLine {
  std::vector<BidiRun> runs;  // left to right
  float width = 0;
  float height = 0;           // max(minimum line height, runs' heights) + 2
  bool ends_with_newline = false;
  std::uint32_t byte_start = 0;  // the line's characters in BidiLayout::text, its line feed excluded
  std::uint32_t byte_end = 0;
};

// Where a text caret stands: its line and x from that line's left edge.
struct BidiCaret {
  std::size_t line = 0;
  float x = 0;
};

struct BidiLayout {
  TextFormat format;
  std::vector<BidiLine> lines;
  std::string text;
  float width = 0;   // of the widest line
  float height = 0;  // sum of the line heights

  // `rtl` is the paragraph direction (never guessed from the content); kNoWrap for none.
  static BidiLayout with_format(Context& ctx, std::string_view text, bool rtl, const TextFormat& format,
                                float wrap_width = kNoWrap);
  // Draws the lines inside `rect`, each aligned on its own; placeholder-coloured text takes
  // `color`. Nothing is clipped or elided.
  void paint(Context& ctx, ImDrawList* list, const Rect& rect, Align alignment, Color color) const;
  // x (from the first line's left edge) of a text caret at byte `pos` of the first line:
  // before the character there, or after the last character when `pos` is the text's end.
  // `rtl` is the paragraph direction the layout was made with.
  float caret_x(std::uint32_t pos, bool rtl) const;
  // The caret at byte `pos` on any line: before the character there, or after the line's last
  // character when `pos` ends the line (at its line feed or the text's end).
  BidiCaret caret(std::uint32_t pos, bool rtl) const;
  // Left edge of line `line` when painted into `rect` with `alignment`.
  float line_left(std::size_t line, const Rect& rect, Align alignment) const;
  // Top of line `line` from the layout's top.
  float line_top(std::size_t line) const;
  // The line at `y` from the layout's top (the first or last one beyond the text).
  std::size_t line_at(float y) const;
  // The caret position nearest to `x` (from the line's left edge) on line `line`; `rtl` is the
  // paragraph direction the layout was made with.
  std::uint32_t hit(std::size_t line, float x, bool rtl) const;
  // Spans [x0, x1) of line `line` (from its left edge) that show bytes [lo, hi): one per piece
  // of the selection, which bidirectional text may split. A selected line feed shows as a
  // narrow span at the line's end (`rtl`: the paragraph direction).
  std::vector<std::pair<float, float>> spans(std::size_t line, std::uint32_t lo, std::uint32_t hi, bool rtl) const;
  // One galley holding all lines, for code that takes a single laid-out text.
  GalleyPtr galley(Context& ctx) const;
};

}  // namespace vo::gui
