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
  const float h = height > 0 ? height : ImGui::GetFrameHeight();
  RowState r;
  r.rtl = rtl;
  r.cross = cross;
  r.area = Rect::from_min_size(pos, {avail, h});
  r.cursor = rtl ? r.area.max.x : r.area.min.x;
  state(ctx).rows.push_back(r);
}

void end_row(Context& ctx) {
  auto& rows = state(ctx).rows;
  if (rows.empty()) return;
  const RowState r = rows.back();
  rows.pop_back();
  ImGui::SetCursorScreenPos(r.area.min);
  ImGui::Dummy({std::max(1.0f, r.area.width()), std::max(r.area.height(), r.tallest)});
}

float available_width(Context& ctx) {
  auto& rows = state(ctx).rows;
  if (rows.empty()) return std::max(0.0f, ImGui::GetContentRegionAvail().x);
  const RowState& r = rows.back();
  const float spacing = r.any ? ImGui::GetStyle().ItemSpacing.x : 0.0f;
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
      x = r.cursor - spacing - size.x;
      r.cursor = x;
    } else {
      x = r.cursor + spacing;
      r.cursor = x + size.x;
    }
    r.any = true;
    r.tallest = std::max(r.tallest, size.y);
    const float free = r.area.height() - size.y;
    const float y = r.area.min.y + (r.cross == 0 ? 0.0f : r.cross == 1 ? free * 0.5f : free);
    return {x, y};
  }
  Vec2 pos = ImGui::GetCursorScreenPos();
  if (st.column_rtl) pos.x += std::max(0.0f, ImGui::GetContentRegionAvail().x - size.x);
  return pos;
}

}  // namespace

bool hit_area(const char* id, Vec2 size) {
  return ImGui::InvisibleButton(id, {std::max(size.x, 1.0f), std::max(size.y, 1.0f)});
}

Response allocate(Context& ctx, Vec2 size, Sense sense, std::string_view id) {
  Response resp;
  const Vec2 pos = position_for(ctx, size);
  ImGui::SetCursorScreenPos(pos);
  resp.rect = Rect::from_min_size(pos, size);
  if (sense == Sense::Click) {
    ScopedId scope(id);
    resp.clicked = hit_area("##vo", size);
    resp.hovered = ImGui::IsItemHovered();
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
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
  const Vec2 pos = position_for(ctx, size);
  ImGui::SetCursorScreenPos(pos);
  return Rect::from_min_size(pos, size);
}

// ---- scrolling ----------------------------------------------------------------------------------

void scroll_y_now(float y) {
  ImGui::SetScrollY(y);
  ImGui::GetCurrentWindow()->Scroll.y = y;
}

void scroll_next_window_y(float y) { ImGui::SetNextWindowScroll({-1.0f, y}); }

void reserve_right(float width) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->ContentRegionRect.Max.x -= width;
  w->WorkRect.Max.x -= width;
}

// ---- widgets ------------------------------------------------------------------------------------

Response label(Context& ctx, std::string_view text, bool rtl, const FontId& font, Tone tone, Align alignment) {
  const float wrap = std::max(available_width(ctx), 10.0f);
  const BidiLayout layout = BidiLayout::with_format(ctx, text, rtl, {font, Color::placeholder()}, wrap);
  const float w = alignment == Align::Center ? wrap : std::min(layout.width, wrap);
  Response r = allocate(ctx, {w, layout.height});
  if (r.visible) layout.paint(ctx, ImGui::GetWindowDrawList(), r.rect, alignment, tone_color(ctx, tone));
  return r;
}

Response button(Context& ctx, std::string_view text, bool rtl, ButtonKind kind, Vec2 min_size) {
  const ImGuiStyle& st = ImGui::GetStyle();
  const BidiLayout layout =
      BidiLayout::with_format(ctx, text, rtl, {ctx.style().button, Color::placeholder()}, kNoWrap);
  const Vec2 size{std::max(layout.width + 2 * st.FramePadding.x, min_size.x),
                  std::max({layout.height + 2 * st.FramePadding.y, min_size.y, ImGui::GetFrameHeight()})};
  Response r = allocate(ctx, size, Sense::Click, text);
  if (!r.visible) return r;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const bool held = r.hovered && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  Color fg = Color::from_vec4(st.Colors[ImGuiCol_Text]);
  switch (kind.type) {
    case ButtonKind::Type::Toggle:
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
  const Rect text_rect{{r.rect.min.x, r.rect.center().y - layout.height * 0.5f},
                       {r.rect.max.x, r.rect.center().y + layout.height * 0.5f}};
  layout.paint(ctx, list, text_rect, Align::Center, fg);
  return r;
}

bool begin_window(Context& ctx, std::string_view id, std::string_view title, bool rtl, bool* open,
                  Vec2 default_size) {
  if (default_size.x > 0 || default_size.y > 0) ImGui::SetNextWindowSize(default_size, ImGuiCond_FirstUseEver);
  // ImGui's own title text stays empty: "###" keeps the id without showing it.
  const std::string label = "###" + std::string(id);
  const bool visible = ImGui::Begin(label.c_str(), open, ImGuiWindowFlags_NoCollapse);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems && !visible) return false;
  if (!(window->Flags & ImGuiWindowFlags_NoTitleBar)) {
    const ImRect bar = window->TitleBarRect();
    const ImGuiStyle& st = ImGui::GetStyle();
    const float close_w = open ? bar.GetHeight() : 0.0f;  // ImGui's close button sits at the right
    const Rect area{{bar.Min.x + st.FramePadding.x, bar.Min.y}, {bar.Max.x - st.FramePadding.x - close_w, bar.Max.y}};
    const BidiLayout layout =
        BidiLayout::with_format(ctx, title, rtl, {ctx.style().heading, Color::placeholder()}, kNoWrap);
    const float top = area.center().y - layout.height * 0.5f;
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
  const Rect rect{{centre.x - layout.width * 0.5f, centre.y - layout.height * 0.5f},
                  {centre.x + layout.width * 0.5f, centre.y + layout.height * 0.5f}};
  layout.paint(ctx, list, rect, Align::Center, color);
}

Rect paint_at(Context& ctx, ImDrawList* list, std::uint8_t h_anchor, std::uint8_t v_anchor, Vec2 pos,
              std::string_view text, bool rtl, const FontId& font, Color color) {
  const BidiLayout layout = BidiLayout::with_format(ctx, text, rtl, {font, Color::placeholder()});
  const float left = h_anchor == 0 ? pos.x : h_anchor == 1 ? pos.x - layout.width * 0.5f : pos.x - layout.width;
  const float top = v_anchor == 0 ? pos.y : v_anchor == 1 ? pos.y - layout.height * 0.5f : pos.y - layout.height;
  const Rect rect = Rect::from_min_size({left, top}, {layout.width, layout.height});
  layout.paint(ctx, list, rect, Align::Left, color);
  return rect;
}

// ---- text fields --------------------------------------------------------------------------------

namespace {

int remember_cursor(ImGuiInputTextCallbackData* data) {
  *static_cast<int*>(data->UserData) = data->CursorPos;
  return 0;
}

}  // namespace

TextFieldResponse text_field(Context& ctx, std::string_view id, std::string& text, std::string_view hint_text,
                             bool rtl, float width, bool request_focus) {
  TextFieldResponse resp;
  const Vec2 size{std::max(width, 1.0f), ImGui::GetFrameHeight()};
  place_next_item(ctx, size);
  if (request_focus) ImGui::SetKeyboardFocusHere();
  // ImGui edits the text; its own glyphs, caret and selection are hidden.
  int cursor = static_cast<int>(text.size());
  {
    ScopedStyleColor hidden(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    hidden.push(ImGuiCol_TextSelectedBg, IM_COL32(0, 0, 0, 0));
    ImGui::SetNextItemWidth(size.x);
    const std::string label = "##" + std::string(id);
    resp.changed =
        ImGui::InputText(label.c_str(), &text, ImGuiInputTextFlags_CallbackAlways, remember_cursor, &cursor);
  }
  resp.active = ImGui::IsItemActive();
  resp.rect = Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  if (!ImGui::IsRectVisible(resp.rect.min, resp.rect.max)) return resp;

  const ImGuiStyle& st = ImGui::GetStyle();
  const Rect inner{{resp.rect.min.x + st.FramePadding.x, resp.rect.min.y},
                   {resp.rect.max.x - st.FramePadding.x, resp.rect.max.y}};
  ImDrawList* list = ImGui::GetWindowDrawList();
  ScopedDrawClip clip(list, inner.min, inner.max, true);
  const FontId& font = ctx.style().body;
  if (text.empty() && !resp.active) {
    const BidiLayout h = BidiLayout::with_format(ctx, hint_text, rtl, {font, Color::placeholder()});
    const float top = inner.center().y - h.height * 0.5f;
    h.paint(ctx, list, Rect{{inner.min.x, top}, {inner.max.x, top + h.height}}, rtl ? Align::Right : Align::Left,
            ctx.style().weak_text);
  } else {
    const BidiLayout t = BidiLayout::with_format(ctx, text, rtl, {font, Color::placeholder()});
    float left = rtl ? inner.max.x - t.width : inner.min.x;
    if (resp.active && t.width > inner.width()) left = rtl ? inner.min.x : inner.max.x - t.width;  // keep the end in view
    const float top = inner.center().y - t.height * 0.5f;
    t.paint(ctx, list, Rect{{left, top}, {left + t.width, top + t.height}}, Align::Left, ctx.style().text);
    if (resp.active) {
      const float x = std::round(left + t.caret_x(static_cast<std::uint32_t>(std::clamp<int>(cursor, 0, static_cast<int>(text.size()))), rtl));
      list->AddLine({x, top + 2}, {x, top + t.height - 2}, ctx.style().text.to_u32(), 1.0f);
    }
  }
  return resp;
}

}  // namespace vo::gui
