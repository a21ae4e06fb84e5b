/*
 * Sets up the application's look and a few shared widgets on top of ImGui and the vo::gui
 * bidirectional text layout. install_style fills both the vo::gui text styles and ImGui's global
 * style, so widgets that read ctx.style() only see these values after it has run. Each widget
 * measures its text with BidiLayout::with_format and reserves space with ImGui::Dummy or
 * vo::gui::allocate. It then paints the layout onto the current window's draw list inside the
 * reserved rectangle. AppWindow sets its window's position and size before the window begins, then
 * draws a title row whose close button clears the caller's open flag.
 */
#include "ui/kit.h"

#include <algorithm>
#include <vector>

#include "vo/dialogs/row.h"
#include "vo/fonts/script.h"
#include "vo/gui/scoped.h"

namespace vofont {

using vo::gui::Align;
using vo::gui::ButtonKind;
using vo::gui::Color;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Rect;
using vo::gui::ScopedColumnRtl;
using vo::gui::Tone;
using vo::gui::Vec2;
using vo::dialogs::Cross;
using kit::font;
using kit::side;
using kit::unwrapped_label;
using kit::vec;

namespace {

constexpr const char* kEllipsis = "\u2026";

}  // namespace

namespace kit {

void unwrapped_label(Context& ctx, std::string_view text, bool is_rtl, const FontId& f, Tone tone) {
  // The text is laid out with no width limit, so it stays on one line however long it is. The
  // colour in the format is a placeholder; the colour actually painted comes from the tone at
  // paint time.
  const auto layout = vo::gui::BidiLayout::with_format(ctx, text, is_rtl, {f, Color::placeholder()});
  // The screen position must be read before Dummy, because Dummy reserves the box and moves the
  // cursor past it.
  const Vec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy({layout.width, layout.height});
  layout.paint(ctx, ImGui::GetWindowDrawList(), Rect::from_min_size(pos, {layout.width, layout.height}), Align::Left,
               vo::gui::tone_color(ctx, tone));
}

}  // namespace kit

// The direction comes from the dominant script of the text itself, not from the interface
// language, so an Arabic name reads right to left even in the English interface.
bool data_rtl(std::string_view text) { return vo::fonts::is_rtl(vo::fonts::dominant_script(text)); }

// Opens a tooltip for this frame and fills it with one unwrapped label in the body font, using the
// direction the caller passes.
void show_tooltip(Context& ctx, std::string_view text, bool is_rtl) {
  ImGui::BeginTooltip();
  unwrapped_label(ctx, text, is_rtl, ctx.style().body, Tone::Normal);
  ImGui::EndTooltip();
}

// ---- look -----------------------------------------------------------------------------------

void install_style(Context& ctx) {
  // These are the vo::gui styles that widgets read through ctx.style(). heading is not set here,
  // so AppWindow's title uses whatever the Context already holds.
  auto& st = ctx.style();
  st.body = font(13.0f);
  st.button = font(13.0f);
  st.small = font(11.0f);
  st.text = palette::kText;
  st.strong_text = Color::white();
  st.weak_text = palette::kWeak;

  ImGuiStyle& s = ImGui::GetStyle();
  // StyleColorsDark resets every colour, so the overrides below must come after it; any slot not
  // overridden keeps the dark theme's value.
  ImGui::StyleColorsDark(&s);
  s.ItemSpacing = {8.0f, 6.0f};
  s.FramePadding = {9.0f, 5.0f};
  s.WindowBorderSize = 1.0f;
  s.FrameBorderSize = 1.0f;
  s.FrameRounding = 4.0f;
  s.WindowRounding = 6.0f;
  s.PopupRounding = 6.0f;
  s.GrabRounding = 4.0f;
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = vec(palette::kText);
  c[ImGuiCol_TextDisabled] = vec(palette::kWeak);
  c[ImGuiCol_WindowBg] = vec(palette::kPanel);
  // With alpha 0, child windows show the parent panel's colour through them. skipped_notices
  // pushes an opaque ChildBg when it needs a filled frame.
  c[ImGuiCol_ChildBg] = vec(palette::kPanel, 0);
  c[ImGuiCol_PopupBg] = vec(palette::kPanel);
  c[ImGuiCol_Border] = vec(palette::kBorder);
  c[ImGuiCol_FrameBg] = vec(palette::kPanel);
  c[ImGuiCol_FrameBgHovered] = vec(palette::kRaised);
  c[ImGuiCol_FrameBgActive] = vec(palette::kRaised);
  c[ImGuiCol_TitleBg] = vec(palette::kDarkest);
  c[ImGuiCol_TitleBgActive] = vec(palette::kRaised);
  c[ImGuiCol_Button] = vec(palette::kRaised);
  c[ImGuiCol_ButtonHovered] = vec(palette::kBrand, 128);
  c[ImGuiCol_ButtonActive] = vec(palette::kBrand, 180);
  c[ImGuiCol_Header] = vec(palette::kBrand, 102);
  c[ImGuiCol_HeaderHovered] = vec(palette::kRaised);
  c[ImGuiCol_HeaderActive] = vec(palette::kBrand, 128);
  c[ImGuiCol_SliderGrab] = vec(palette::kAccent);
  c[ImGuiCol_SliderGrabActive] = vec(palette::kAccent);
  c[ImGuiCol_CheckMark] = vec(palette::kAccent);
  c[ImGuiCol_TextSelectedBg] = vec(palette::kBrand, 102);
  c[ImGuiCol_Separator] = vec(palette::kBorder);
  c[ImGuiCol_ScrollbarBg] = vec(palette::kDarkest);
  c[ImGuiCol_ScrollbarGrab] = vec(palette::kBorder);
  c[ImGuiCol_ScrollbarGrabHovered] = vec(palette::kAccent);
  // Plain black at 55% opacity; it is the only colour here not taken from the palette.
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0.0f, 0.0f, 0.0f, 0.55f);
  c[ImGuiCol_NavHighlight] = vec(palette::kAccent);
  c[ImGuiCol_ResizeGrip] = vec(palette::kBorder);
  c[ImGuiCol_ResizeGripHovered] = vec(palette::kAccent);
  c[ImGuiCol_ResizeGripActive] = vec(palette::kAccent);
}

// ---- widgets ---------------------------------------------------------------------------------

std::string elide(Context& ctx, std::string_view text, float font_size, float max_width) {
  // The direction is decided once for the whole text, so every prefix is measured in the same
  // direction as the original.
  const bool is_rtl = data_rtl(text);
  auto width = [&](std::string_view t) {
    return vo::gui::BidiLayout::with_format(ctx, t, is_rtl, {font(font_size), Color::placeholder()}).width;
  };
  if (width(text) <= max_width) return std::string(text);
  // Cut at character boundaries, longest prefix first.
  std::vector<std::size_t> ends;
  // Collects every byte offset after 0 that starts a UTF-8 character (continuation bytes match
  // 10xxxxxx), so no cut splits a character. Example: "aé" is the bytes 61 C3 A9, which gives ends
  // = {1}, so the only candidate tried is "a…".
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && i > 0) ends.push_back(i);
  // Tries the longest prefix first and returns the first one whose width, ellipsis included, fits.
  // Each candidate that fails costs a full layout.
  for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
    std::string candidate(text.substr(0, *it));
    candidate += kEllipsis;
    if (width(candidate) <= max_width) return candidate;
  }
  // Reached when the text is a single character, or when even the first character plus the
  // ellipsis is too wide. The ellipsis alone may still exceed max_width.
  return kEllipsis;
}

vo::gui::Response navigation_button(Context& ctx, std::string_view text, Lang lang, bool selected, Vec2 size) {
  auto r = vo::gui::allocate(ctx, size, vo::gui::Sense::Click, text);
  // Nothing is drawn for an item outside the visible area, but its space is still reserved.
  if (!r.visible) return r;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selected)
    dl->AddRectFilled(r.rect.min, r.rect.max, Color::rgba(162, 28, 175, 89).to_u32(), 4.0f);
  else if (r.hovered)
    dl->AddRectFilled(r.rect.min, r.rect.max, palette::kRaised.to_u32(), 4.0f);
  // The wrap width is the button width minus 9 on each side, clamped to 1 so a tiny size never
  // gives a zero or negative width. Example: size.x 196 wraps at 178.
  const auto layout = vo::gui::BidiLayout::with_format(ctx, text, rtl(lang), {ctx.style().button, Color::placeholder()},
                                                       std::max(size.x - 18.0f, 1.0f));
  // The text block is centred vertically on the button. A wrapped caption taller than the button
  // spills equally above and below it.
  const float top = r.rect.center().y - layout.height / 2;
  const Rect inner{{r.rect.min.x + 9.0f, top}, {r.rect.max.x - 9.0f, top + layout.height}};
  layout.paint(ctx, dl, inner, side(lang), selected ? Color::white() : palette::kText);
  return r;
}

vo::gui::Response chip(Context& ctx, std::string_view text, Color color) {
  const auto layout = vo::gui::BidiLayout::with_format(ctx, text, data_rtl(text), {font(10.0f), Color::placeholder()});
  // Adds 5 of padding on each side horizontally and 2 vertically. The border uses the text colour
  // at alpha 128.
  const Vec2 size{layout.width + 10.0f, layout.height + 4.0f};
  auto r = vo::gui::allocate(ctx, size);
  if (!r.visible) return r;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRect(r.rect.min, r.rect.max, Color::rgba(color.r, color.g, color.b, 128).to_u32(), 3.0f, 0, 1.0f);
  layout.paint(ctx, dl, Rect{{r.rect.min.x + 5, r.rect.min.y + 2}, {r.rect.max.x - 5, r.rect.max.y - 2}}, Align::Left,
               color);
  return r;
}

// place runs in the member initialiser, so the next-window position and size are set before
// ScopedWindow begins the window.
AppWindow::AppWindow(Context& ctx, const char* id, std::string_view title, Lang lang, Vec2 size, bool* open)
    : window_(place(id, size), nullptr,
              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse) {
  if (!window_) return;
  const ScopedColumnRtl column(ctx, rtl(lang));
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    vo::gui::label(ctx, title, rtl(lang), ctx.style().heading, Tone::Strong);
    // Fills the row so the close button lands at the far end: the remaining width minus 30 held
    // back for the 24-wide button, never negative.
    const float gap = std::max(vo::gui::available_width(ctx) - 30.0f, 0.0f);
    vo::gui::allocate(ctx, {gap, 1.0f});
    // open is dereferenced on click without a check, so callers must pass a non-null pointer.
    if (vo::gui::button(ctx, "\u00D7", false, ButtonKind::toggle(false), {24.0f, 0.0f}).clicked) *open = false;
  });
  ImGui::Separator();
}

const char* AppWindow::place(const char* id, Vec2 size) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Both calls use ImGuiCond_Appearing, so the window is centred each time it appears, and the
  // user can move or resize it afterwards.
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, {0.5f, 0.5f});
  ImGui::SetNextWindowSize(size, ImGuiCond_Appearing);
  return id;
}

}  // namespace vofont
