#pragma once
// The window's icon: the application icon's 128-pixel PNG, linked into the program.
#include <vector>

#include "vo/gui/window.h"

namespace vofont {

// The decoded icon, or none when the linked PNG cannot be read (the platform's default stays).
std::vector<vo::gui::IconImage> app_window_icons();

}  // namespace vofont
