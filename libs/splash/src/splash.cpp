/*
 * Runs the splash's lifecycle and paints it with ImGui. The first paint_at records shown_at_. Each
 * later call takes the end time from dismiss_at_ if set, or else from shown_at_ plus the display
 * time. Past that end, opacity falls linearly until the fade time is used up, then finished_
 * latches and painting stops. Each frame opens a borderless full-display window, fills the themed
 * background, runs the attached art or the default badge, and places the stage pill, subtitle and
 * version relative to the rectangle the art returns. A click or key seen in a frame calls dismiss
 * with that frame's time.
 */
#include "vo/splash/splash.h"

#include <imgui_internal.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vo/gui/bidi.h"
#include "vo/gui/widgets.h"

namespace vo::splash {

namespace {

constexpr const char* kAreaId = "vo-splash";
// The same brand colour fills the default badge and the stage pill.
constexpr gui::Color kBrand = gui::Color::rgb(8, 145, 178);

gui::FontId font(float size) { return gui::FontId::proportional(size); }

// Centred on `centre` (both ways); the rectangle painted.
gui::Rect centred(gui::Context& ctx, ImDrawList* dl, gui::Vec2 centre, std::string_view text, float size,
                  gui::Color color) {
  return gui::paint_at(ctx, dl, 1, 1, centre, text, false, font(size), color);
}

// The artwork drawn when the application supplies none: a "Vo" badge and the product name.
gui::Rect default_art(gui::Context& ctx, ImDrawList* dl, const ArtPaint& p, const Palette& colors) {
  const gui::Vec2 c = p.rect.center();
  // The 96-pixel square is centred 70 above the area's centre, and the name sits 34 below the
  // square. For a centre y of 300, the square spans 182..278 and the name is centred at 312.
  const gui::Rect square = gui::Rect::from_min_size({c.x - 48.0f, c.y - 70.0f - 48.0f}, {96.0f, 96.0f});
  dl->AddRectFilled(square.min, square.max, faded(kBrand, p.opacity).to_u32(), 22.0f);
  centred(ctx, dl, square.center(), "Vo", 46.0f, faded(gui::Color::white(), p.opacity));
  return centred(ctx, dl, {c.x, square.max.y + 34.0f}, p.texts.product, 34.0f, faded(colors.text, p.opacity));
}

}  // namespace

// Null, "" and exactly "0" leave the splash on. Any other value, such as "00" or "false", turns it
// off.
bool disabled_by(const char* value) {
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

Palette palette(bool dark) {
  if (dark) return {gui::Color::rgb(16, 20, 24), gui::Color::rgb(235, 235, 235), gui::Color::rgb(150, 150, 150)};
  return {gui::Color::rgb(244, 247, 249), gui::Color::rgb(25, 25, 25), gui::Color::rgb(95, 95, 95)};
}

// Weights the background's channels by Rec. 709 luma. A background of 0.94 in each channel gives
// 0.94 and counts as light; 0.06 in each gives 0.06 and counts as dark.
bool dark_theme() {
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  return 0.2126f * bg.x + 0.7152f * bg.y + 0.0722f * bg.z < 0.5f;
}

// Each channel is rounded after scaling. At a = 0.5, 200 becomes 100; at a = 0 every colour
// becomes transparent black.
gui::Color faded(gui::Color c, float a) {
  auto m = [a](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * a)); };
  return {m(c.r), m(c.g), m(c.b), m(c.a)};
}

// The variable is read at construction, so a disabled splash returns false from its very first
// paint_at.
Splash::Splash(Texts texts) : texts_(texts), finished_(disabled_by(std::getenv(kDisableVariable))) {}

// Lets a temporary splash get its art and be moved on in one expression, by delegating to the
// lvalue overload.
Splash&& Splash::with_art(std::shared_ptr<const ArtFn> art, std::uint8_t kind) && {
  with_art(std::move(art), kind);
  return std::move(*this);
}

Splash& Splash::with_art(std::shared_ptr<const ArtFn> art, std::uint8_t kind) & {
  art_ = std::move(art);
  art_kind_ = kind;
  return *this;
}

void Splash::dismiss(Clock::time_point now) {
  if (dismiss_at_) return;
  // If nothing has been painted yet, now is taken as the first paint time. The request then always
  // takes effect, and the first frame starts fading at once.
  const Clock::time_point shown = shown_at_ ? *shown_at_ : now;
  // Later than that the splash is already ending on its own.
  if (now < shown + kDisplayTime) dismiss_at_ = now;
}

bool Splash::paint_at(gui::Context& ctx, Clock::time_point now) {
  if (finished_) return false;
  if (!shown_at_) shown_at_ = now;
  const Clock::time_point end = dismiss_at_ ? *dismiss_at_ : *shown_at_ + kDisplayTime;
  float a = 1.0f;
  // At exactly the end the frame is still fully opaque. At 175 ms past the end, w = 0.5 and the
  // opacity is 0.5. At 350 ms or more the splash is finished and nothing is drawn.
  if (now > end) {
    const double w = std::chrono::duration<double>(now - end) / std::chrono::duration<double>(kFadeTime);
    if (w >= 1.0) {
      finished_ = true;
      return false;
    }
    a = static_cast<float>(1.0 - w);
  }
  opacity_ = a;

  // A window of its own over everything, brought to the front every frame so that it covers
  // windows opened after it and takes the clicks meant for the interface below.
  const gui::Vec2 size = ImGui::GetIO().DisplaySize;
  const gui::Rect area{{0.0f, 0.0f}, size};
  ImGui::SetNextWindowPos(area.min);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  const Palette colors = palette(dark_theme());
  // The window's own background is switched off because the splash paints a background of its own
  // that fades with everything else.
  ImGui::Begin(kAreaId, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImDrawList* dl = ImGui::GetWindowDrawList();
  gui::set_column_rtl(ctx, false);
  // A single click-sensing item covers the whole display. Its click feeds the dismiss check at the
  // end of the frame.
  const gui::Response resp = gui::allocate(ctx, size, gui::Sense::Click, kAreaId);
  dl->AddRectFilled(area.min, area.max, faded(colors.background, a).to_u32());

  const ArtPaint art{texts_, area, std::chrono::duration<double>(now - *shown_at_).count(),
                     std::chrono::duration<double>(kDisplayTime).count(), a, art_kind_};
  // The attached art is used only when the pointer is set and the function it holds is non-empty.
  // Otherwise the default badge is drawn in the theme colours.
  const gui::Rect r = art_ && *art_ ? (*art_)(ctx, dl, art) : default_art(ctx, dl, art, colors);
  const gui::Vec2 c = area.center();
  // The stage pill, subtitle and version are placed from the vertical centre of the name rectangle
  // the art returns, so custom art moves them with it.
  const float r_mid = r.center().y;

  if (!texts_.stage.empty()) {
    const auto stage = gui::BidiLayout::with_format(ctx, texts_.stage, false, {font(13.0f), gui::Color::placeholder()});
    // The pill starts 10 right of the name and pads the text by 8 across and 4 down. It is placed
    // from r_mid - 11, so a 14-high stage text gives a 22-high pill centred on the name, whose
    // radius of 11 rounds its ends.
    const gui::Rect pill = gui::Rect::from_min_size({r.max.x + 10.0f, r_mid - 11.0f},
                                                    {stage.width + 16.0f, stage.height + 8.0f});
    dl->AddRectFilled(pill.min, pill.max, faded(kBrand, a).to_u32(), 11.0f);
    stage.paint(ctx, dl, gui::Rect::from_min_size({pill.min.x + 8.0f, pill.min.y + 4.0f}, {stage.width, stage.height}),
                gui::Align::Left, faded(gui::Color::white(), a));
  }
  centred(ctx, dl, {c.x, r_mid + 32.0f}, texts_.subtitle, 16.0f, faded(colors.secondary, a));
  const std::string version = "Version " + std::string(texts_.version);
  centred(ctx, dl, {c.x, r_mid + 56.0f}, version, 13.0f, faded(colors.secondary, a));
  centred(ctx, dl, {c.x, area.max.y - 46.0f}, "Volmek Desktop", 14.0f, faded(colors.text, a));
  centred(ctx, dl, {c.x, area.max.y - 26.0f}, texts_.copyright, 12.0f, faded(colors.secondary, a));
  ImGui::End();

  // Input during the natural fade does not restart it, because dismiss ignores requests once the
  // display time has run out.
  if (resp.clicked || ctx.input().any_click || ctx.input().any_key) dismiss(now);
  // A repaint is requested on every frame that shows, so the time-driven fade keeps moving without
  // input.
  ctx.request_repaint();
  return true;
}

}  // namespace vo::splash
