#pragma once
// The application's splash: its texts and artwork, and the column of detected languages that
// the frame draws over it while it shows.
#include <span>
#include <string>

#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/langs/profile.h"
#include "vo/splash/splash.h"

namespace vofont {

inline constexpr std::uint8_t kSplashArtKind = 1;

vo::splash::Texts splash_texts();
// The splash with the application's badge and name (art kind 1).
vo::splash::Splash make_splash();
// The badge "A ن" and the product name; returns the name's rectangle.
vo::gui::Rect paint_splash_art(vo::gui::Context& ctx, ImDrawList* dl, const vo::splash::ArtPaint& p);

// Names of the detected languages the catalogue knows, in the interface language, in
// detection order, joined by " · ".
std::string detected_names(std::span<const vo::langs::Detected> detected, Lang lang);
// "Detecting your languages…", the names and the hint, centred in a 560-wide column below the
// content's centre.
void draw_detection_column(vo::gui::Context& ctx, std::span<const vo::langs::Detected> detected, Lang lang);

}  // namespace vofont
