#include "vo/dialogs/notice.h"

#include <algorithm>
#include <string>

#include "vo/dialogs/icons.h"
#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"

namespace vo::dialogs {

namespace {

gui::Align side(bool rtl) { return rtl ? gui::Align::Right : gui::Align::Left; }

// Moves the cursor so that an item `width` wide sits in the middle of the column.
void centre_next(float width) {
  const float avail = ImGui::GetContentRegionAvail().x;
  if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) / 2);
}

}  // namespace

bool notice(gui::Context& ctx, bool rtl, std::string_view title, std::string_view body, std::string_view ok,
            NoticeDetail detail) {
  if (!ImGui::IsPopupOpen(kNoticeId)) ImGui::OpenPopup(kNoticeId);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
  ImGui::SetNextWindowSize({kNoticeWidth, 0.0f});
  bool dismissed = false;
  if (const gui::ScopedPopupModal box(kNoticeId, nullptr,
                                      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_AlwaysAutoResize);
      box) {
    const gui::ScopedColumnRtl column(ctx, rtl);
    icon_widget(ctx, IconKind::Warning, 32.0f);
    gui::label(ctx, title, rtl, gui::FontId::proportional(18.0f), gui::Tone::Strong, side(rtl));
    gui::label(ctx, body, rtl, gui::FontId::proportional(13.0f), gui::Tone::Normal, side(rtl));
    if (!detail.text.empty()) {
      ImGui::Dummy({0.0f, 2.0f});
      // The message is data (often an English system error with a path): isolated, so that it
      // takes the direction of its own first letter, and aligned with the interface.
      const std::string isolated = "\u2068" + std::string(detail.text) + "\u2069";
      gui::label(ctx, isolated, rtl, gui::FontId::proportional(11.0f), gui::Tone::Weak, side(rtl));
      if (gui::button(ctx, detail.copy, rtl, gui::ButtonKind::normal(), {0.0f, 22.0f}).clicked)
        ctx.copy_text(detail.text);
    }
    ImGui::Dummy({0.0f, 4.0f});
    if (gui::button(ctx, ok, rtl, gui::ButtonKind::primary(), {84.0f, 28.0f}).clicked) dismissed = true;
    if (ctx.consume_key(gui::Key::Escape)) dismissed = true;
    // A click anywhere outside the box dismisses it too.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
      dismissed = true;
    if (dismissed) ImGui::CloseCurrentPopup();
  }
  return dismissed;
}

bool branded_about_contents(gui::Context& ctx, const AboutData& about, bool rtl) {
  bool clicked = false;
  if (about.show_badge) {
    centre_next(64.0f);
    badge(ctx, 64.0f);
  }
  ImGui::Dummy({0.0f, 6.0f});
  gui::label(ctx, about.product, false, gui::FontId::proportional(24.0f), gui::Tone::Strong, gui::Align::Center);
  if (about.show_version) {
    // The version is data inside an interface line: isolated, so that "0.1.0 r3" keeps its
    // order in a right-to-left line.
    std::string line = "\u2066";
    line += about.version;
    line += "\u2069 \u00B7 ";
    line += about.stage;
    gui::label(ctx, line, rtl, gui::FontId::proportional(13.0f), gui::Tone::Normal, gui::Align::Center);
  }
  if (about.show_tagline) {
    ImGui::Dummy({0.0f, 10.0f});
    gui::label(ctx, about.tagline, rtl, gui::FontId::proportional(13.0f), gui::Tone::Normal, gui::Align::Center);
  }
  if (about.show_licences_button) {
    ImGui::Dummy({0.0f, 18.0f});
    centre_next(220.0f);
    clicked = gui::button(ctx, about.licences_button, rtl, gui::ButtonKind::normal(), {220.0f, 30.0f}).clicked;
  }
  return clicked;
}

}  // namespace vo::dialogs
