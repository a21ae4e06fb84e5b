#pragma once
// The main window: header, status bar, sidebar, the central grid area and the preview's place;
// the grid's keyboard handling and the window's shortcuts.
#include <cstdint>
#include <string>

#include "ui/kit.h"

namespace vofont {

class FontApp;
struct SkippedFile;

// Control+F and Escape, before any panel.
void shortcuts(FontApp& app, vo::gui::Context& ctx);
void draw_main_window(FontApp& app, vo::gui::Context& ctx);

// Grid navigation with the arrow keys, Enter and Space; nothing while a window is open, a
// preview is open or the search field has focus.
void keyboard(FontApp& app, vo::gui::Context& ctx);

// The status line: "<n> families · <skipped + failures> <suffix>".
std::string status_counts(Lang lang, std::uint64_t families, std::uint64_t skipped, std::uint64_t failures);
std::string status_tooltip(Lang lang, std::uint64_t skipped, std::uint64_t failures);
// One skipped-file notice row: the name, ": " and the reason.
std::string skipped_line(Lang lang, const SkippedFile& file);

}  // namespace vofont
