#pragma once
// The windows over the main window: preferences, about, the licences, and the notice.
#include <string_view>

#include "ui/kit.h"

namespace vofont {

class FontApp;

// Preferences, the about and licence windows.
void draw_windows(FontApp& app, vo::gui::Context& ctx);
void draw_notice(FontApp& app, vo::gui::Context& ctx);

// The notice body for a pending message: KeepOneLanguage for exactly that text, the generic
// body for anything else (never the raw error).
Text notice_body(std::string_view message);
// The message itself, shown under the generic body; empty when the body already is the message.
std::string_view notice_detail(std::string_view message);

// The about box's copyright line in the interface language (the splash keeps the English one).
std::string_view copyright_line(Lang lang);

}  // namespace vofont
