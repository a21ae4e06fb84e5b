// Widget functions and the row/column layout they share.
//
// Sections: tones and layout · scrolling · widgets · text fields
#include "vo/gui/widgets.h"

#include "vo/gui/scoped.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vo::gui {

// ---- tones and layout ---------------------------------------------------------------------------

namespace {

struct RowState {
  bool rtl = false;
  std::uint8_t cross = 1;
  Rect area;
  float cursor = 0;
  float tallest = 0;
  bool any = false;
};

struct LayoutState {
  bool column_rtl = false;
  std::vector<RowState> rows;
};

constexpr const char* kLayoutId = "vo-gui-layout";

// The state lives in the context's memory under one fixed key, so it outlives the frame. Rows must
// therefore be balanced within each frame.
LayoutState& state(Context& ctx) { return ctx.memory().get_or_default<LayoutState>(kLayoutId); }

}  // namespace

Color tone_color(const Context& ctx, Tone tone) {
  switch (tone) {
    case Tone::Strong: return ctx.style().strong_text;
    case Tone::Weak: return ctx.style().weak_text;
    case Tone::Normal: break;
  }
  return ctx.style().text;
}

void set_column_rtl(Context& ctx, bool rtl) { state(ctx).column_rtl = rtl; }
bool column_rtl(Context& ctx) { return state(ctx).column_rtl; }

ScopedColumnRtl::ScopedColumnRtl(Context& ctx, bool rtl) : ctx_(ctx), previous_(column_rtl(ctx)) {
  // The previous value is saved first and restored by the destructor, so these scopes nest.
  set_column_rtl(ctx, rtl);
}
ScopedColumnRtl::~ScopedColumnRtl() { set_column_rtl(ctx_, previous_); }

ScopedRow::ScopedRow(Context& ctx, bool rtl, std::uint8_t cross, float height) : ctx_(ctx) {
  begin_row(ctx, rtl, cross, height);
}
ScopedRow::~ScopedRow() { end_row(ctx_); }

void begin_row(Context& ctx, bool rtl, std::uint8_t cross, float height) {
  const Vec2 pos = ImGui::GetCursorScreenPos();
  const float avail = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  // A height of 0 or less means one ImGui frame height.
  const float h = height > 0 ? height : ImGui::GetFrameHeight();
  RowState r;
  r.rtl = rtl;
  r.cross = cross;
  r.area = Rect::from_min_size(pos, {avail, h});
  // Items are packed from the row's start edge: the right edge for rtl, the left edge otherwise.
  r.cursor = rtl ? r.area.max.x : r.area.min.x;
  state(ctx).rows.push_back(r);
}

void end_row(Context& ctx) {
  auto& rows = state(ctx).rows;
  if (rows.empty()) return;
  const RowState r = rows.back();
  rows.pop_back();
  // One Dummy covering the whole row advances ImGui's layout past it. It is at least as tall as
  // the tallest item, so a taller item is not overlapped by what follows. An empty stack makes
  // this a no-op.
  ImGui::SetCursorScreenPos(r.area.min);
  ImGui::Dummy({std::max(1.0f, r.area.width()), std::max(r.area.height(), r.tallest)});
}

float available_width(Context& ctx) {
  auto& rows = state(ctx).rows;
  if (rows.empty()) return std::max(0.0f, ImGui::GetContentRegionAvail().x);
  const RowState& r = rows.back();
  const float spacing = r.any ? ImGui::GetStyle().ItemSpacing.x : 0.0f;
  // This leaves room for the spacing the next item will get. Example: area 0..300, LTR cursor at
  // 120, one item already placed and ItemSpacing.x 8 give 172.
  return std::max(0.0f, (r.rtl ? r.cursor - r.area.min.x : r.area.max.x - r.cursor) - spacing);
}

namespace {

Vec2 position_for(Context& ctx, Vec2 size) {
  auto& st = state(ctx);
  if (!st.rows.empty()) {
    RowState& r = st.rows.back();
    const float spacing = r.any ? ImGui::GetStyle().ItemSpacing.x : 0.0f;
    float x;
    if (r.rtl) {
      // Example: rtl cursor at 300, spacing 8 and width 50 put the item at 242, and the cursor
      // moves to 242.
      x = r.cursor - spacing - size.x;
      r.cursor = x;
    } else {
      x = r.cursor + spacing;
      r.cursor = x + size.x;
    }
    r.any = true;
    r.tallest = std::max(r.tallest, size.y);
    const float free = r.area.height() - size.y;
    // cross 0 puts the item at the row's top, 1 centres it, and anything else puts it at the
    // bottom. Example: a row 30 high and an item 20 high give free 10, so a centred item sits 5
    // down.
    const float y = r.area.min.y + (r.cross == 0 ? 0.0f : r.cross == 1 ? free * 0.5f : free);
    return {x, y};
  }
  Vec2 pos = ImGui::GetCursorScreenPos();
  // Outside a row, a right-to-left column pushes the item to the right end of the free width.
  if (st.column_rtl) pos.x += std::max(0.0f, ImGui::GetContentRegionAvail().x - size.x);
  return pos;
}

}  // namespace

bool hit_area(const char* id, Vec2 size) {
  // ImGui needs a button of nonzero size, so each side is at least 1.
  return ImGui::InvisibleButton(id, {std::max(size.x, 1.0f), std::max(size.y, 1.0f)});
}

Response allocate(Context& ctx, Vec2 size, Sense sense, std::string_view id) {
  Response resp;
  const Vec2 pos = position_for(ctx, size);
  // The ImGui cursor moves to the chosen spot, so the item submitted next lands there.
  ImGui::SetCursorScreenPos(pos);
  resp.rect = Rect::from_min_size(pos, size);
  if (sense == Sense::Click) {
    // The fixed label is made unique by the pushed id, so two allocations sharing an id in one
    // window would share one ImGui item.
    ScopedId scope(id);
    resp.clicked = hit_area("##vo", size);
    resp.hovered = ImGui::IsItemHovered();
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    // Only the part inside the window's clip rect is recorded as clickable, and nothing is
    // recorded when none of it shows.
    const Rect shown{{std::max(resp.rect.min.x, clip.Min.x), std::max(resp.rect.min.y, clip.Min.y)},
                     {std::min(resp.rect.max.x, clip.Max.x), std::min(resp.rect.max.y, clip.Max.y)}};
    if (shown.is_positive()) ctx.note_clickable(id, shown);
  } else {
    ImGui::Dummy({std::max(size.x, 1.0f), std::max(size.y, 1.0f)});
  }
  resp.visible = ImGui::IsRectVisible(resp.rect.min, resp.rect.max);
  return resp;
}

Rect place_next_item(Context& ctx, Vec2 size) {
  // Unlike allocate, no ImGui item is submitted; the caller must submit one at the cursor.
  const Vec2 pos = position_for(ctx, size);
  ImGui::SetCursorScreenPos(pos);
  return Rect::from_min_size(pos, size);
}

// ---- scrolling ----------------------------------------------------------------------------------

void scroll_y_now(float y) {
  // SetScrollY takes effect at the window's next Begin. Writing Scroll.y as well makes GetScrollY
  // report y within this frame.
  ImGui::SetScrollY(y);
  ImGui::GetCurrentWindow()->Scroll.y = y;
}

// The negative x leaves horizontal scroll as it is.
void scroll_next_window_y(float y) { ImGui::SetNextWindowScroll({-1.0f, y}); }

void reserve_right(float width) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Narrowing both rects makes later items and available-width queries leave `width` free on the
  // right. ImGui rebuilds these rects at each Begin, so this lasts one frame.
  w->ContentRegionRect.Max.x -= width;
  w->WorkRect.Max.x -= width;
}

// ---- widgets ------------------------------------------------------------------------------------

Response label(Context& ctx, std::string_view text, bool rtl, const FontId& font, Tone tone, Align alignment) {
  // The text is wrapped to the free width, never below 10.
  const float wrap = std::max(available_width(ctx), 10.0f);
  const BidiLayout layout = BidiLayout::with_format(ctx, text, rtl, {font, Color::placeholder()}, wrap);
  // A centred label takes the whole wrap width, so the text centres in the free space; other
  // labels shrink to fit the text.
  const float w = alignment == Align::Center ? wrap : std::min(layout.width, wrap);
  Response r = allocate(ctx, {w, layout.height});
  if (r.visible) layout.paint(ctx, ImGui::GetWindowDrawList(), r.rect, alignment, tone_color(ctx, tone));
  return r;
}

Response button(Context& ctx, std::string_view text, bool rtl, ButtonKind kind, Vec2 min_size) {
  const ImGuiStyle& st = ImGui::GetStyle();
  const BidiLayout layout =
      BidiLayout::with_format(ctx, text, rtl, {ctx.style().button, Color::placeholder()}, kNoWrap);
  // The text plus frame padding, but never smaller than min_size or one frame height.
  const Vec2 size{std::max(layout.width + 2 * st.FramePadding.x, min_size.x),
                  std::max({layout.height + 2 * st.FramePadding.y, min_size.y, ImGui::GetFrameHeight()})};
  Response r = allocate(ctx, size, Sense::Click, text);
  if (!r.visible) return r;
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The button shows pressed while the pointer is over it and the left button is down.
  const bool held = r.hovered && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  Color fg = Color::from_vec4(st.Colors[ImGuiCol_Text]);
  switch (kind.type) {
    case ButtonKind::Type::Toggle:
      // A toggle is filled only when it is selected or hovered; otherwise just its text shows.
      if (kind.selected || r.hovered) {
        const ImGuiCol fill = kind.selected ? (r.hovered ? ImGuiCol_HeaderHovered : ImGuiCol_Header)
                                            : ImGuiCol_HeaderHovered;
        list->AddRectFilled(r.rect.min, r.rect.max, ImGui::GetColorU32(fill), st.FrameRounding);
        if (st.FrameBorderSize > 0)
          list->AddRect(r.rect.min, r.rect.max, ImGui::GetColorU32(ImGuiCol_Border), st.FrameRounding, 0,
                        st.FrameBorderSize);
      }
      break;
    case ButtonKind::Type::Normal: {
      const ImGuiCol fill = held ? ImGuiCol_ButtonActive : r.hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
      list->AddRectFilled(r.rect.min, r.rect.max, ImGui::GetColorU32(fill), st.FrameRounding);
      if (st.FrameBorderSize > 0)
        list->AddRect(r.rect.min, r.rect.max, ImGui::GetColorU32(ImGuiCol_Border), st.FrameRounding, 0,
                      st.FrameBorderSize);
      break;
    }
    case ButtonKind::Type::Primary:
      list->AddRectFilled(r.rect.min, r.rect.max, IM_COL32(2, 132, 199, 255), st.FrameRounding);
      fg = Color::white();
      break;
  }
  // The text is centred vertically in the button, whatever min_size added.
  const Rect text_rect{{r.rect.min.x, r.rect.center().y - layout.height * 0.5f},
                       {r.rect.max.x, r.rect.center().y + layout.height * 0.5f}};
  layout.paint(ctx, list, text_rect, Align::Center, fg);
  return r;
}

bool begin_window(Context& ctx, std::string_view id, std::string_view title, bool rtl, bool* open,
                  Vec2 default_size) {
  // The default size applies only the first time this window is used.
  if (default_size.x > 0 || default_size.y > 0) ImGui::SetNextWindowSize(default_size, ImGuiCond_FirstUseEver);
  // ImGui's own title text stays empty: "###" keeps the id without showing it.
  const std::string label = "###" + std::string(id);
  const bool visible = ImGui::Begin(label.c_str(), open, ImGuiWindowFlags_NoCollapse);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // This returns false without painting the title. ImGui still needs end_window after this, which
  // ScopedTitledWindow always calls.
  if (window->SkipItems && !visible) return false;
  if (!(window->Flags & ImGuiWindowFlags_NoTitleBar)) {
    const ImRect bar = window->TitleBarRect();
    const ImGuiStyle& st = ImGui::GetStyle();
    // Room for the close button is kept only when `open` is given, since only then does ImGui draw
    // one.
    const float close_w = open ? bar.GetHeight() : 0.0f;  // ImGui's close button sits at the right
    const Rect area{{bar.Min.x + st.FramePadding.x, bar.Min.y}, {bar.Max.x - st.FramePadding.x - close_w, bar.Max.y}};
    const BidiLayout layout =
        BidiLayout::with_format(ctx, title, rtl, {ctx.style().heading, Color::placeholder()}, kNoWrap);
    const float top = area.center().y - layout.height * 0.5f;
    // The clip keeps a long title out of the close button and the frame padding.
    ScopedDrawClip clip(window->DrawList, area.min, area.max, false);
    layout.paint(ctx, window->DrawList, Rect{{area.min.x, top}, {area.max.x, top + layout.height}},
                 rtl ? Align::Right : Align::Left, Color::from_vec4(st.Colors[ImGuiCol_Text]));
  }
  return visible;
}

void end_window() { ImGui::End(); }

ScopedTitledWindow::ScopedTitledWindow(Context& ctx, std::string_view id, std::string_view title, bool rtl,
                                       bool* open, Vec2 default_size)
    : visible_(begin_window(ctx, id, title, rtl, open, default_size)) {}
ScopedTitledWindow::~ScopedTitledWindow() { end_window(); }

GalleyPtr widget_ctx(Context& ctx, std::string_view text, bool rtl) {
  return BidiLayout::with_format(ctx, text, rtl, {ctx.style().heading, Color::placeholder()}).galley(ctx);
}

GalleyPtr widget_with_font(Context& ctx, std::string_view text, bool rtl, const FontId& font, float wrap_width) {
  return BidiLayout::with_format(ctx, text, rtl, {font, Color::placeholder()}, wrap_width).galley(ctx);
}

GalleyPtr rich(Context& ctx, const RichText& text, bool rtl) {
  TextFormat format;
  if (text.text.empty() && !text.font && !text.color) {
    // A completely empty RichText gets a fixed 14-point grey format. Otherwise a missing font
    // falls back to the style's body font and a missing colour to the placeholder colour.
    format = {FontId::proportional(14.0f), Color::rgb(160, 160, 160)};
  } else {
    format = {text.font.value_or(ctx.style().body), text.color.value_or(Color::placeholder())};
  }
  return BidiLayout::with_format(ctx, text.text, rtl, format).galley(ctx);
}

GalleyPtr hint(Context& ctx, std::string_view text, bool rtl) {
  return rich(ctx, RichText{std::string(text), ctx.style().body, ctx.style().weak_text}, rtl);
}

void paint_centered(Context& ctx, ImDrawList* list, std::string_view text, bool rtl, const FontId& font,
                    Color color, Vec2 centre) {
  const BidiLayout layout = BidiLayout::with_format(ctx, text, rtl, {font, Color::placeholder()});
  // The layout's box is centred on `centre`, and the lines are centred inside it.
  const Rect rect{{centre.x - layout.width * 0.5f, centre.y - layout.height * 0.5f},
                  {centre.x + layout.width * 0.5f, centre.y + layout.height * 0.5f}};
  layout.paint(ctx, list, rect, Align::Center, color);
}

Rect paint_at(Context& ctx, ImDrawList* list, std::uint8_t h_anchor, std::uint8_t v_anchor, Vec2 pos,
              std::string_view text, bool rtl, const FontId& font, Color color) {
  const BidiLayout layout = BidiLayout::with_format(ctx, text, rtl, {font, Color::placeholder()});
  // Anchor 0 puts pos at the text's start edge, 1 at its centre, and anything else at its end.
  // Example: anchor 2, pos.x 100 and width 40 give left 60.
  const float left = h_anchor == 0 ? pos.x : h_anchor == 1 ? pos.x - layout.width * 0.5f : pos.x - layout.width;
  const float top = v_anchor == 0 ? pos.y : v_anchor == 1 ? pos.y - layout.height * 0.5f : pos.y - layout.height;
  const Rect rect = Rect::from_min_size({left, top}, {layout.width, layout.height});
  layout.paint(ctx, list, rect, Align::Left, color);
  return rect;
}

// ---- text fields --------------------------------------------------------------------------------

namespace {

// What a field keeps between frames: where its view is scrolled to and a mouse selection in
// progress.
struct FieldState {
  // Offset of the text under the view, in layout units, clamped each frame to the text's overflow.
  Vec2 scroll{0, 0};
  Vec2 view{0, 0};  // the text area's size when the view last followed the caret
  // -1 while the field is inactive, so the first active frame always moves the view to the caret.
  int last_cursor = -1;
  std::optional<std::uint32_t> anchor;  // where the drag began
};

// What the edit callback needs: the layout on screen, to place the caret under the pointer.
struct FieldEdit {
  const BidiLayout* layout = nullptr;
  Rect text_rect;  // where the layout's lines are painted (scrolled), before alignment
  Align align = Align::Left;
  bool rtl = false;
  Rect inner;      // the visible text area
  FieldState* state = nullptr;
  // Filled from ImGui's callback, and read by text_field after the input call returns.
  int cursor = 0;
  int selection_start = 0;
  int selection_end = 0;
};

std::uint32_t position_under(const FieldEdit& e, Vec2 p) {
  const BidiLayout& l = *e.layout;
  // The row comes from the pointer's height in the text. The byte comes from the pointer's x
  // relative to that row's aligned left edge.
  const std::size_t line = l.line_at(p.y - e.text_rect.min.y);
  return l.hit(line, p.x - l.line_left(line, e.text_rect, e.align), e.rtl);
}

// ImGui places its caret from its own glyph positions; a click or drag is placed again here
// from the laid-out (shaped, reordered) text the user sees.
int field_callback(ImGuiInputTextCallbackData* data) {
  auto& e = *static_cast<FieldEdit*>(data->UserData);
  const ImGuiIO& io = ImGui::GetIO();
  if (e.layout && e.state) {
    const bool inside = e.inner.contains(io.MousePos);
    const auto under = [&] {
      // The hit is clamped to the buffer, because the layout was built from the text before this
      // frame's edit and may be longer.
      return static_cast<int>(std::min<std::size_t>(position_under(e, io.MousePos), static_cast<std::size_t>(data->BufTextLen)));
    };
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && inside) {
      // The word under the pointer, up to white space on either side.
      const std::string_view t(data->Buf, static_cast<std::size_t>(data->BufTextLen));
      // Only space, newline and tab end the word, and the scan goes byte by byte.
      const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
      int a = under(), b = a;
      while (a > 0 && !blank(t[static_cast<std::size_t>(a - 1)])) --a;
      while (b < data->BufTextLen && !blank(t[static_cast<std::size_t>(b)])) ++b;
      e.state->anchor.reset();
      data->SelectionStart = a;
      data->SelectionEnd = data->CursorPos = b;
    } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && inside) {
      const int pos = under();
      int anchor = pos;
      // Shift-click extends the selection from the caret of the previous frame, when there was
      // one.
      if (io.KeyShift) anchor = e.state->last_cursor >= 0 ? std::min(e.state->last_cursor, data->BufTextLen) : pos;
      e.state->anchor = static_cast<std::uint32_t>(anchor);
      data->CursorPos = pos;
      data->SelectionStart = anchor;
      data->SelectionEnd = pos;
    } else if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && e.state->anchor) {
      // ImGui drags its own caret every frame the button is held: placed again each time.
      const int pos = under();
      data->CursorPos = pos;
      data->SelectionStart = static_cast<int>(std::min<std::uint32_t>(*e.state->anchor, static_cast<std::uint32_t>(data->BufTextLen)));
      data->SelectionEnd = pos;
    }
    // Releasing the button ends the drag, so a later hold without a fresh click does not select.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) e.state->anchor.reset();
  }
  // Read back even when no mouse case applied, so keyboard moves of the caret reach text_field as
  // well.
  e.cursor = data->CursorPos;
  e.selection_start = data->SelectionStart;
  e.selection_end = data->SelectionEnd;
  return 0;
}

// Moves `scroll` the least so that [lo, hi] shows in a view of `view` over content of `size`.
float follow(float scroll, float lo, float hi, float view, float size) {
  // Example: scroll 0, view 100, caret span 148..152 and content 300: hi - scroll is 152 > 100, so
  // scroll becomes 52. lo stays in view, and clamping to [0, 200] keeps 52.
  if (hi - scroll > view) scroll = hi - view;
  if (lo < scroll) scroll = lo;
  return std::clamp(scroll, 0.0f, std::max(size - view, 0.0f));
}

}  // namespace

TextFieldResponse text_field(Context& ctx, std::string_view id, std::string& text, std::string_view hint_text,
                             bool rtl, float width, bool request_focus) {
  TextFieldOptions options;
  options.rtl = rtl;
  // Alignment follows the direction.
  options.align = rtl ? Align::Right : Align::Left;
  options.request_focus = request_focus;
  return text_field(ctx, id, text, hint_text, options, width);
}

TextFieldResponse text_field(Context& ctx, std::string_view id, std::string& text, std::string_view hint_text,
                             const TextFieldOptions& options, float width) {
  TextFieldResponse resp;
  const ImGuiStyle& st = ImGui::GetStyle();
  // Any max_lines above 1 makes the field multi-line: it wraps and can scroll vertically.
  const bool multi = options.max_lines > 1;
  // The hint's direction follows the alignment, not options.rtl.
  const bool hint_rtl = options.align == Align::Right;
  const FontId& font = ctx.style().body;
  const std::string key = "vo-text-field-" + std::string(id);
  // The state is keyed by id, so two fields sharing an id share their scroll and drag.
  FieldState& state = ctx.memory().get_or_default<FieldState>(key);

  // The text as it stands before this frame's edit sizes the field and places clicks.
  const float inner_w = std::max(width, 1.0f) - 2 * st.FramePadding.x;
  const float wrap = multi ? std::max(inner_w - 2.0f, 10.0f) : kNoWrap;
  BidiLayout shown = BidiLayout::with_format(ctx, text, options.rtl, {font, Color::placeholder()}, wrap);
  // The height of an empty layout is one line of the body font, used for empty rows and the caret.
  const float line_h = BidiLayout::with_format(ctx, "", options.rtl, {font, Color::placeholder()}).height;
  // A multi-line field is as tall as its text, up to max_lines of its tallest line.
  float tallest = line_h;
  for (const BidiLine& l : shown.lines) tallest = std::max(tallest, l.height);
  // Example: line_h 18, five lines totalling 90 and max_lines 3 give min(90, 54) = 54, so the
  // field shows three lines and scrolls.
  const float text_h = std::min(std::max(shown.height, line_h), tallest * static_cast<float>(options.max_lines));
  const float height = multi ? std::max(ImGui::GetFrameHeight(), std::ceil(text_h) + 2 * st.FramePadding.y)
                             : ImGui::GetFrameHeight();
  const Rect frame = place_next_item(ctx, {std::max(width, 1.0f), height});
  const Rect inner = multi ? Rect{{frame.min.x + st.FramePadding.x, frame.min.y + st.FramePadding.y},
                                  {frame.max.x - st.FramePadding.x, frame.max.y - st.FramePadding.y}}
                           : Rect{{frame.min.x + st.FramePadding.x, frame.min.y}, {frame.max.x - st.FramePadding.x, frame.max.y}};
  auto text_rect_for = [&](const BidiLayout& l) {
    // Lines keep to the field's side while they fit; a wider text scrolls under the view.
    const float w = std::max(l.width, inner.width());
    // Right-aligned text that fits keeps the box at inner, and alignment moves the text to the
    // right edge. Wider text always starts at the left, shifted by the horizontal scroll.
    const float left = options.align == Align::Right && l.width <= inner.width() ? inner.min.x : inner.min.x - state.scroll.x;
    // A single-line field centres its line vertically and never scrolls vertically.
    const float top = multi ? inner.min.y - state.scroll.y : inner.center().y - l.height * 0.5f;
    return Rect{{left, top}, {left + w, top + l.height}};
  };

  FieldEdit edit;
  edit.layout = &shown;
  edit.text_rect = text_rect_for(shown);
  edit.align = options.align;
  edit.rtl = options.rtl;
  edit.inner = inner;
  edit.state = &state;
  // These hold when the callback does not run, as on frames where the field is inactive.
  edit.cursor = static_cast<int>(text.size());
  edit.selection_start = edit.selection_end = edit.cursor;
  const Color selection_color = Color::from_vec4(st.Colors[ImGuiCol_TextSelectedBg]);
  if (options.request_focus) ImGui::SetKeyboardFocusHere();
  {
    // ImGui edits the text; its own glyphs, caret, selection and scroll bars are hidden.
    ScopedStyleColor hidden(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    // The transparent colours last until `hidden` goes out of scope, after the input call.
    hidden.push(ImGuiCol_TextSelectedBg, IM_COL32(0, 0, 0, 0));
    hidden.push(ImGuiCol_ScrollbarBg, IM_COL32(0, 0, 0, 0));
    hidden.push(ImGuiCol_ScrollbarGrab, IM_COL32(0, 0, 0, 0));
    hidden.push(ImGuiCol_ScrollbarGrabHovered, IM_COL32(0, 0, 0, 0));
    hidden.push(ImGuiCol_ScrollbarGrabActive, IM_COL32(0, 0, 0, 0));
    const std::string label = "##" + std::string(id);
    // CallbackAlways runs field_callback on every frame the field is active, not only on edits.
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackAlways;
    if (multi) {
      resp.changed = ImGui::InputTextMultiline(label.c_str(), &text, frame.size(), flags, field_callback, &edit);
    } else {
      ImGui::SetNextItemWidth(frame.width());
      resp.changed = ImGui::InputText(label.c_str(), &text, flags, field_callback, &edit);
    }
  }
  resp.active = ImGui::IsItemActive();
  resp.rect = Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  // The whole item rect is recorded, even where it is clipped.
  ctx.note_clickable(id, resp.rect);  // for a window driven from outside
  resp.cursor = static_cast<std::uint32_t>(std::clamp<int>(edit.cursor, 0, static_cast<int>(text.size())));
  // ImGui may report the selection backwards, so it is put in order and clamped to the text.
  resp.selection = {static_cast<std::uint32_t>(std::clamp<int>(std::min(edit.selection_start, edit.selection_end), 0, static_cast<int>(text.size()))),
                    static_cast<std::uint32_t>(std::clamp<int>(std::max(edit.selection_start, edit.selection_end), 0, static_cast<int>(text.size())))};
  if (!resp.active) state.anchor.reset();
  // An off-screen field returns before its scroll and caret state are updated.
  if (!ImGui::IsRectVisible(resp.rect.min, resp.rect.max)) return resp;

  ImDrawList* list = ImGui::GetWindowDrawList();
  ScopedDrawClip clip(list, inner.min, inner.max, true);
  if (text.empty()) {
    // With no text the view returns to the start, and the caret is drawn at the aligned edge over
    // the hint.
    state.scroll = {0, 0};
    const BidiLayout h = BidiLayout::with_format(ctx, hint_text, hint_rtl, {font, Color::placeholder()}, wrap);
    const float top = multi ? inner.min.y : inner.center().y - h.height * 0.5f;
    h.paint(ctx, list, Rect{{inner.min.x, top}, {inner.max.x, top + h.height}}, options.align, ctx.style().weak_text);
    if (resp.active) {
      const float x = options.align == Align::Right ? inner.max.x - 1 : inner.min.x;
      const float ch = multi ? line_h : h.height;
      list->AddLine({x, top + 2}, {x, top + ch - 2}, ctx.style().text.to_u32(), 1.0f);
    }
    return resp;
  }
  // The layout is rebuilt only when the text changed; otherwise the layout from before the edit
  // still matches.
  if (resp.changed) shown = BidiLayout::with_format(ctx, text, options.rtl, {font, Color::placeholder()}, wrap);
  const BidiCaret caret = shown.caret(resp.cursor, options.rtl);
  if (resp.active) {
    // The view follows the caret when it moves; the wheel scrolls a multi-line view.
    Rect base = text_rect_for(shown);
    // The caret's x relative to the inner left edge, with the current scroll added back, so it is
    // in the text's own coordinates, as follow() expects.
    const float caret_left = shown.line_left(caret.line, Rect{{base.min.x + state.scroll.x, base.min.y}, {base.max.x + state.scroll.x, base.max.y}}, options.align) - inner.min.x + caret.x;
    // The view follows the caret only when the caret moved, the text changed or the view was
    // resized. Wheel scrolling therefore survives while the caret stays put.
    if (static_cast<int>(resp.cursor) != state.last_cursor || resp.changed || inner.width() != state.view.x || inner.height() != state.view.y) {
      if (shown.width > inner.width())
        state.scroll.x = follow(state.scroll.x, caret_left - 2.0f, caret_left + 2.0f, inner.width(), shown.width);
      const float top = shown.line_top(caret.line);
      // The caret can sit past the last line, which then uses one empty line's height.
      const float bottom = top + (caret.line < shown.lines.size() ? shown.lines[caret.line].height : line_h);
      if (multi) state.scroll.y = follow(state.scroll.y, top, bottom, inner.height(), shown.height);
    }
    state.last_cursor = static_cast<int>(resp.cursor);
    state.view = inner.size();
  } else {
    state.last_cursor = -1;
    // A field out of use shows the start of its text: the left end, or the right end of
    // right-to-left text.
    state.scroll.x = options.rtl ? std::max(shown.width - inner.width(), 0.0f) : 0.0f;
  }
  if (multi && ImGui::IsMouseHoveringRect(frame.min, frame.max) && ImGui::GetIO().MouseWheel != 0.0f)
    state.scroll.y = std::clamp(state.scroll.y - ImGui::GetIO().MouseWheel * line_h, 0.0f,
                                std::max(shown.height - inner.height(), 0.0f));
  // Clamped again after every change, so the text never scrolls past either end. A single-line
  // field always has vertical scroll 0.
  state.scroll.x = std::clamp(state.scroll.x, 0.0f, std::max(shown.width - inner.width(), 0.0f));
  state.scroll.y = multi ? std::clamp(state.scroll.y, 0.0f, std::max(shown.height - inner.height(), 0.0f)) : 0.0f;

  const Rect text_rect = text_rect_for(shown);
  if (resp.active && resp.selection.first < resp.selection.second) {
    float y = text_rect.min.y;
    for (std::size_t i = 0; i < shown.lines.size(); ++i) {
      const float left = shown.line_left(i, text_rect, options.align);
      // spans() gives the selected x ranges on each line, which for mixed-direction text can be
      // several.
      for (const auto& [x0, x1] : shown.spans(i, resp.selection.first, resp.selection.second, options.rtl))
        list->AddRectFilled({left + x0, y}, {left + x1, y + shown.lines[i].height}, selection_color.to_u32());
      y += shown.lines[i].height;
    }
  }
  shown.paint(ctx, list, text_rect, options.align, ctx.style().text);
  if (resp.active) {
    // Rounded to a whole pixel so the 1-pixel caret line stays sharp.
    const float x = std::round(shown.line_left(caret.line, text_rect, options.align) + caret.x);
    const float top = text_rect.min.y + shown.line_top(caret.line);
    const float h = caret.line < shown.lines.size() ? shown.lines[caret.line].height : line_h;
    list->AddLine({x, top + 2}, {x, top + h - 2}, ctx.style().text.to_u32(), 1.0f);
    resp.caret = Rect{{x, top}, {x + 1.0f, top + h}};
  }
  if (multi && shown.height > inner.height()) {
    // Where the view is within the text: a thin bar at the far side from the text's start.
    const float bar_x = options.align == Align::Right ? frame.min.x + 2.0f : frame.max.x - 4.0f;
    // The bar's length is the visible fraction of the view. Example: inner 100 and text 400 give
    // span 25; scroll 150 of a maximum of 300 puts it 37.5 below the top.
    const float span = inner.height() * inner.height() / shown.height;
    const float y0 = inner.min.y + (inner.height() - span) * (state.scroll.y / std::max(shown.height - inner.height(), 1.0f));
    // The bar sits in the frame padding outside the inner clip, so the clip is widened to the
    // frame.
    ScopedDrawClip whole(list, frame.min, frame.max, false);
    list->AddRectFilled({bar_x, y0}, {bar_x + 2.0f, y0 + span}, ctx.style().weak_text.to_u32(), 1.0f);
  }
  return resp;
}

}  // namespace vo::gui
