#pragma once
// The start-up splash: a full-window card with the product's artwork, stage, subtitle,
// version and the maker's lines. It shows for 1.4 s from its first paint, or until its end is
// requested (dismiss, a click, a key), then fades out over 0.35 s. Interface thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "vo/gui/context.h"
#include "vo/gui/types.h"

namespace vo::splash {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kDisplayTime{1400};
inline constexpr std::chrono::milliseconds kFadeTime{350};
// Set to anything but "" or "0", the splash is finished before its first frame.
inline constexpr const char* kDisableVariable = "VO_NO_SPLASH";

// Static texts the application hands over; the splash keeps the views.
struct Texts {
  std::string_view product;
  std::string_view version;
  std::string_view stage;
  std::string_view subtitle;
  std::string_view copyright;
};

// What an art function gets for one frame.
struct ArtPaint {
  Texts texts;
  gui::Rect rect;            // the window's content rectangle
  double elapsed = 0.0;      // seconds since the first paint
  double duration = 1.4;     // nominal display time in seconds
  float opacity = 1.0f;      // 0..1; colours are to be multiplied by it
  std::uint8_t kind = 0;     // passed through from with_art
};

// Paints the product's artwork and returns the rectangle of the product name.
using ArtFn = std::function<gui::Rect(gui::Context&, ImDrawList*, const ArtPaint&)>;

// Whether a value of VO_NO_SPLASH disables the splash (null: the variable is not set).
bool disabled_by(const char* value);

class Splash {
 public:
  // Reads VO_NO_SPLASH.
  explicit Splash(Texts texts);

  // Attaches the artwork (replacing any earlier one).
  Splash&& with_art(std::shared_ptr<const ArtFn> art, std::uint8_t kind) &&;
  Splash& with_art(std::shared_ptr<const ArtFn> art, std::uint8_t kind) &;

  // Paints one frame now; true while the splash is still showing.
  bool paint(gui::Context& ctx) { return paint_at(ctx, Clock::now()); }
  bool paint_at(gui::Context& ctx, Clock::time_point now);
  // Requests the end. Ignored when already requested, or once the display time has run out.
  void dismiss(Clock::time_point now);

  bool finished() const { return finished_; }
  std::optional<Clock::time_point> shown_at() const { return shown_at_; }
  std::optional<Clock::time_point> dismiss_at() const { return dismiss_at_; }
  // The opacity of the last painted frame.
  float opacity() const { return opacity_; }
  const Texts& texts() const { return texts_; }

 private:
  std::optional<Clock::time_point> shown_at_;
  std::optional<Clock::time_point> dismiss_at_;
  Texts texts_;
  std::shared_ptr<const ArtFn> art_;
  std::uint8_t art_kind_ = 0;
  bool finished_ = false;
  float opacity_ = 1.0f;
};

// Theme colours; the light ones apply when the toolkit's window background is light.
struct Palette {
  gui::Color background;
  gui::Color text;
  gui::Color secondary;
};
Palette palette(bool dark);
// Whether ImGui's current window background is dark.
bool dark_theme();
// Every channel, alpha included, multiplied by `a` (the whole splash fades together).
gui::Color faded(gui::Color c, float a);

}  // namespace vo::splash
