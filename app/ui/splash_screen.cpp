/*
 * Builds the application's splash from English-only texts and a drawn badge with the product name.
 * While the splash shows, it also draws a borderless column of detected languages over it. The art
 * callback is wrapped once, in a function-local static, so every splash that make_splash builds
 * shares the same callback object. The column is its own ImGui window below the display's centre.
 * It is pushed to the front and ignores input, so the click that ends the splash reaches the
 * splash underneath.
 */
#include "ui/splash_screen.h"

#include <imgui_internal.h>

#include <memory>

#include "version.h"
#include "vo/dialogs/notice.h"
#include "vo/gui/widgets.h"
#include "vo/langs/catalogue.h"

namespace vofont {

namespace {

constexpr vo::gui::Color kBadge = vo::gui::Color::rgb(162, 28, 175);
constexpr vo::gui::Color kOnBadge = vo::gui::Color::rgb(239, 234, 244);
constexpr float kColumnWidth = 560.0f;
constexpr float kColumnHeight = 160.0f;  // room for the three lines, the names wrapped once

}  // namespace

vo::splash::Texts splash_texts() {
  // The splash does not follow the interface language: its subtitle is always English.
  return {kAppName, kVersion, kChannel, get(Text::FontLibrary, Lang::English), vo::dialogs::kCopyrightLine};
}

vo::splash::Splash make_splash() {
  // Created on the first call and shared by all later calls.
  static const auto art = std::make_shared<const vo::splash::ArtFn>(paint_splash_art);
  return vo::splash::Splash(splash_texts()).with_art(art, kSplashArtKind);
}

vo::gui::Rect paint_splash_art(vo::gui::Context& ctx, ImDrawList* dl, const vo::splash::ArtPaint& p) {
  const vo::gui::Vec2 c = p.rect.center();
  // A 76 px square centred 80 px above the art rectangle's centre. A centre of (400, 300) gives
  // corners (362, 182) and (438, 258).
  const vo::gui::Rect square = vo::gui::Rect::from_min_size({c.x - 38.0f, c.y - 80.0f - 38.0f}, {76.0f, 76.0f});
  // The badge and its letters fade with the splash's opacity; the square's corners are rounded
  // with radius 16.
  dl->AddRectFilled(square.min, square.max, vo::splash::faded(kBadge, p.opacity).to_u32(), 16.0f);
  const vo::gui::Color fg = vo::splash::faded(kOnBadge, p.opacity);
  vo::gui::paint_at(ctx, dl, 1, 1, square.center(), "A \u0646", false, vo::gui::FontId::proportional(34.0f), fg);
  // The product name is centred 10 px above the centre, and its rectangle goes back to the splash
  // as the art's result.
  return vo::gui::paint_at(ctx, dl, 1, 1, {c.x, c.y - 10.0f}, p.texts.product, false,
                           vo::gui::FontId::proportional(30.0f), fg);
}

std::string detected_names(std::span<const vo::langs::Detected> detected, Lang lang) {
  std::string out;
  for (const vo::langs::Detected& d : detected) {
    const vo::langs::LanguageEntry* e = vo::langs::get(d.code);
    // Codes the catalogue does not know are skipped before the separator is added, so no separator
    // is ever doubled or left dangling.
    if (e == nullptr) continue;
    // The separator goes only between names: an empty result stays empty, and one name has none.
    if (!out.empty()) out += " \u00B7 ";
    out += lang == Lang::Arabic ? e->arabic_name : e->english_name;
  }
  return out;
}

void draw_detection_column(vo::gui::Context& ctx, std::span<const vo::langs::Detected> detected, Lang lang) {
  const vo::gui::Vec2 c{ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f};
  // The column is placed from the display size, not the art rectangle: its top sits 95 px below
  // the display centre, and it is centred horizontally.
  ImGui::SetNextWindowPos({c.x - kColumnWidth / 2, c.y + 95.0f});
  // A fixed height: ImGui hides a window that fits itself to its content in its first frame.
  ImGui::SetNextWindowSize({kColumnWidth, kColumnHeight});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // Clicks go through to the splash below, which ends on any click.
  ImGui::Begin("vofont-splash-languages", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav);
  // Popped right after Begin, which is where the window reads its padding and border, so later
  // windows keep the defaults.
  ImGui::PopStyleVar(2);
  // Forced to the front every frame, so it stays above the splash window that was drawn before it.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const bool ar = rtl(lang);
  // Label direction follows the interface language and is reset to left-to-right before End, so
  // later windows are not affected.
  vo::gui::set_column_rtl(ctx, ar);
  using vo::gui::Align;
  using vo::gui::FontId;
  using vo::gui::Tone;
  vo::gui::label(ctx, get(Text::DetectingLanguages, lang), ar, FontId::proportional(16.0f), Tone::Normal,
                 Align::Center);
  vo::gui::label(ctx, detected_names(detected, lang), ar, FontId::proportional(14.0f), Tone::Strong, Align::Center);
  vo::gui::label(ctx, get(Text::SplashHint, lang), ar, FontId::proportional(11.0f), Tone::Weak, Align::Center);
  vo::gui::set_column_rtl(ctx, false);
  ImGui::End();
}

}  // namespace vofont
