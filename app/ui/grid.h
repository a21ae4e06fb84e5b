#pragma once
// The family grid: the rows of the row model drawn where they are visible, the sticky
// section header, and the scroll bar on the side of the reading direction.
//
// Sections: geometry (pure, tested without a window) · drawing.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "library/rows.h"
#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/gui/scoped.h"

namespace vofont {

class FontApp;

// ---- geometry ------------------------------------------------------------------------------

inline constexpr float kHeaderHeight40 = 40.0f;  // the painted part of a 44-point header row
inline constexpr float kScrollTrackWidth = 8.0f;
inline constexpr float kMinThumb = 18.0f;
// Room kept beside the cards for the scroll bar (the card width leaves it out).
inline constexpr float kScrollGutter = 14.0f;

// Top of a row in content coordinates.
float row_top(std::span<const float> bottoms, std::size_t row);

// Rows whose y range meets [top, bottom), as [first, last).
struct RowRange {
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};
RowRange visible_rows(std::span<const float> bottoms, float top, float bottom);

// The column of the card at `position` of its row: mirrored under Arabic.
std::size_t card_column(std::size_t position, std::size_t columns, Lang lang);
// Left edge of a column relative to the view: cards keep clear of the scroll bar, which is
// on the left under Arabic.
float column_x(std::size_t column, float card_width, Lang lang);

// The header drawn again at the top of the view when the view starts inside a section, in
// content coordinates; none in the A-Z view or when the view starts at a header's top.
struct StickyHeader {
  std::size_t row = 0;  // the header row of the section
  float y = 0.0f;
  friend bool operator==(const StickyHeader&, const StickyHeader&) = default;
};
std::optional<StickyHeader> sticky_header(std::span<const Row> rows, std::span<const float> bottoms, float view_top);

// The scroll bar's track (relative to the view's left edge) and thumb.
float scroll_track_x(float view_width, Lang lang);
struct Thumb {
  float top = 0.0f;
  float length = 0.0f;
};
// `view_top` is where the view starts on screen; `offset` the scroll offset.
Thumb scroll_thumb(float view_top, float view_height, float content_height, float offset);
// The scroll offset for a click or drag at `pointer_y`.
float scroll_for_pointer(float pointer_y, float view_top, float view_height, float content_height);
// The offset that brings [top, bottom) into a view of `view_height` from `offset`.
float scroll_into_view(float top, float bottom, float offset, float view_height);

// ---- drawing -------------------------------------------------------------------------------

// The grid or its empty state, in the current window's remaining space.
void grid(FontApp& app, vo::gui::Context& ctx);
// One section header at `rect` (screen coordinates); a click collapses or expands it.
// The section triangle's corners around its centre: pointing down when expanded, along the
// reading direction when collapsed.
std::array<vo::gui::Vec2, 3> section_arrow(bool collapsed, bool rtl);
void section_header(FontApp& app, vo::gui::Context& ctx, const vo::gui::Rect& rect, const LanguageEntry* language,
                    std::size_t count, std::size_t row, bool sticky);
// A vertical scroll area at most `max_height` high (the content's height when shorter) with
// the grid's scroll bar on the reading side; the content keeps clear of the bar.
float vertical_scroll_height(vo::gui::Context& ctx, const char* id, float max_height);
void begin_vertical_scroll(Lang lang);
void end_vertical_scroll(vo::gui::Context& ctx, Lang lang, const char* id);
template <class F>
void vertical_scroll(vo::gui::Context& ctx, Lang lang, const char* id, float max_height, F&& content) {
  const float height = vertical_scroll_height(ctx, id, max_height);
  std::optional<vo::gui::ScopedStyleVar> no_padding(std::in_place, ImGuiStyleVar_WindowPadding, ImVec2{0.0f, 0.0f});
  const vo::gui::ScopedChild child(id, {0.0f, height}, false, ImGuiWindowFlags_NoScrollbar);
  no_padding.reset();
  begin_vertical_scroll(lang);
  content();
  end_vertical_scroll(ctx, lang, id);
}

// The header's title: "English · native" (or the Arabic name when they agree), or the
// closing section's caption.
std::string section_title(Lang lang, const LanguageEntry* language);

}  // namespace vofont
