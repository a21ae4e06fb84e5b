#pragma once
// Registers an Arabic font with the toolkit so that interface text in Arabic can be drawn.
#include <string>

#include "vo/gui/context.h"
#include "vo/gui/fonts.h"

namespace vo::gui {

// Adds the font data under `name` (face 0, the default tweak) as the lowest-priority
// fallback of the proportional family and installs the whole set again. Characters the
// interface fonts miss are then drawn with it. False when the data could not be opened
// as a font (the set is installed regardless; the font then maps nothing).
bool add_arabic_font(Context& ctx, const std::string& name, FontData data);

}  // namespace vo::gui
