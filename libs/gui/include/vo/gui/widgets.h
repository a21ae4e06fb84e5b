#pragma once
// The widget functions through which every interface text is shown, and the small layout
// helpers they share. They draw into the current ImGui window at its cursor.
//
// Layout: outside a row, widgets stack top to bottom and are aligned to the column's side
// (set_column_rtl: right under a right-to-left interface). Inside a row (begin_row/end_row,
// ScopedRow, or vo::dialogs::row) they run right to left or left to right along the strip.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vo/gui/bidi.h"
#include "vo/gui/context.h"

namespace vo::gui {

struct Response {
  Rect rect;
  bool clicked = false;
  bool hovered = false;
  bool visible = false;
};

enum class Sense : std::uint8_t { None, Click };

// 0 = normal text colour, 1 = strong, 2 = weak (from Context::style()).
enum class Tone : std::uint8_t { Normal = 0, Strong = 1, Weak = 2 };
Color tone_color(const Context& ctx, Tone tone);

struct ButtonKind {
  enum class Type : std::uint8_t { Toggle, Normal, Primary } type = Type::Normal;
  bool selected = false;  // Toggle only
  static ButtonKind toggle(bool selected) { return {Type::Toggle, selected}; }
  static ButtonKind normal() { return {Type::Normal, false}; }
  static ButtonKind primary() { return {Type::Primary, false}; }
};

// Text with its own formatting (a single section).
struct RichText {
  std::string text;
  std::optional<FontId> font;
  std::optional<Color> color;
};

// ---- layout ---------------------------------------------------------------------------------
// Aligns widgets outside rows to the right (true) or the left (false) of the current column.
// ScopedColumnRtl (vo/gui/scoped.h) sets it for a scope.
void set_column_rtl(Context& ctx, bool rtl);
bool column_rtl(Context& ctx);
// A strip of the full available width and `height` (ImGui's frame height when not positive),
// filled right to left when `rtl`. `cross` places items vertically: 0 top, 1 centre, 2 bottom.
void begin_row(Context& ctx, bool rtl, std::uint8_t cross = 1, float height = 0.0f);
void end_row(Context& ctx);
// Width left for the next widget (in a row: up to the strip's far end).
float available_width(Context& ctx);
// Reserves `size` at the layout cursor. With Sense::Click the rectangle takes clicks under
// `id` (unique within the ImGui window's id stack).
Response allocate(Context& ctx, Vec2 size, Sense sense = Sense::None, std::string_view id = {});

// An invisible button covering `size` from the cursor, true when clicked. ImGui refuses an
// empty one: a side under one point (a window shrunk to nothing) counts as one point.
bool hit_area(const char* id, Vec2 size);
// Reserves `size` and leaves ImGui's cursor at its top-left, for an ImGui widget to follow
// (text fields, sliders) inside rows and right-aligned columns.
Rect place_next_item(Context& ctx, Vec2 size);

// ---- scrolling ------------------------------------------------------------------------------
// Scrolls the current window to `y` in this frame as well: ImGui::SetScrollY alone moves it at
// the next frame's start, so a scroll bar dragged now would draw its content one frame behind.
void scroll_y_now(float y);
// The next window begins scrolled to `y` (its horizontal offset untouched).
void scroll_next_window_y(float y);
// Takes `width` off the right of the current window's content region and work rectangle, so
// that what follows leaves room there for a scroll bar the caller draws.
void reserve_right(float width);

// ---- widgets --------------------------------------------------------------------------------
// Wrapped at the available width; never takes clicks.
Response label(Context& ctx, std::string_view text, bool rtl, const FontId& font, Tone tone = Tone::Normal,
               Align alignment = Align::Left);
// Never wraps; takes clicks.
Response button(Context& ctx, std::string_view text, bool rtl, ButtonKind kind, Vec2 min_size = {0, 0});
// Laid-out text in the heading style, unwrapped (window titles).
GalleyPtr widget_ctx(Context& ctx, std::string_view text, bool rtl);
GalleyPtr widget_with_font(Context& ctx, std::string_view text, bool rtl, const FontId& font,
                           float wrap_width = kNoWrap);
GalleyPtr rich(Context& ctx, const RichText& text, bool rtl);
// The text in the weak colour (hints of text fields).
GalleyPtr hint(Context& ctx, std::string_view text, bool rtl);
void paint_centered(Context& ctx, ImDrawList* list, std::string_view text, bool rtl, const FontId& font,
                    Color color, Vec2 centre);
// A text field (ImGui editing) whose content, hint, caret and selection are drawn through
// BidiLayout, so typed Arabic is shaped and runs right to left beside Latin and digits; the
// caret and the selection stand where that text is drawn, and clicks are placed from it.
// `id` is the field's ImGui id (e.g. "font-search").
struct TextFieldOptions {
  bool rtl = false;            // paragraph direction of the text
  Align align = Align::Left;   // the side the text and hint keep to; Right also lays the hint right to left
  std::size_t max_lines = 1;   // above 1: Enter breaks lines; the field grows to this many, then scrolls
  bool request_focus = false;
};
struct TextFieldResponse {
  Rect rect;
  bool changed = false;
  bool active = false;  // has keyboard focus this frame
  std::uint32_t cursor = 0;                       // caret byte position (when active)
  std::pair<std::uint32_t, std::uint32_t> selection{0, 0};  // selected bytes, ordered (when active)
  std::optional<Rect> caret;                      // where the caret was drawn
};
TextFieldResponse text_field(Context& ctx, std::string_view id, std::string& text, std::string_view hint_text,
                             const TextFieldOptions& options, float width);
// A one-line field aligned to the side of its direction.
TextFieldResponse text_field(Context& ctx, std::string_view id, std::string& text, std::string_view hint_text,
                             bool rtl, float width, bool request_focus = false);

// An ImGui window whose title bar shows `title` through BidiLayout in the heading style,
// aligned to the right when `rtl`. Its close button clears `*open` (none when `open` is null).
// `default_size` applies the first time (components that are 0 are left to ImGui). Returns
// whether the content is visible; call end_window() in every case.
bool begin_window(Context& ctx, std::string_view id, std::string_view title, bool rtl, bool* open,
                  Vec2 default_size = {0, 0});
void end_window();

// Anchor: horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 centre, 2 bottom.
// Returns the rectangle painted.
Rect paint_at(Context& ctx, ImDrawList* list, std::uint8_t h_anchor, std::uint8_t v_anchor, Vec2 pos,
              std::string_view text, bool rtl, const FontId& font, Color color);

}  // namespace vo::gui
