#pragma once
// The main window: panels (header, status bar, sidebar, central), the toolkit's look, the
// grid's keyboard handling, the about and licence windows and the notice.
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"

namespace vofont {

class FontApp;
struct SkippedFile;

// Palette of the interface (RGB).
namespace palette {
inline constexpr vo::gui::Color kText = vo::gui::Color::rgb(239, 234, 244);
inline constexpr vo::gui::Color kWeak = vo::gui::Color::rgb(182, 172, 195);
inline constexpr vo::gui::Color kPanel = vo::gui::Color::rgb(24, 21, 31);
inline constexpr vo::gui::Color kDarkest = vo::gui::Color::rgb(16, 14, 21);
inline constexpr vo::gui::Color kRaised = vo::gui::Color::rgb(34, 29, 44);
inline constexpr vo::gui::Color kBorder = vo::gui::Color::rgb(59, 52, 71);
inline constexpr vo::gui::Color kBrand = vo::gui::Color::rgb(162, 28, 175);
inline constexpr vo::gui::Color kAccent = vo::gui::Color::rgb(228, 143, 242);
inline constexpr vo::gui::Color kAmber = vo::gui::Color::rgb(255, 208, 128);
}  // namespace palette

// Panel sizes.
inline constexpr float kHeaderHeight = 43.0f;
inline constexpr float kStatusHeight = 29.0f;
inline constexpr float kSidebarWidth = 220.0f;
inline constexpr float kCentralMargin = 18.0f;

// Text styles, spacing and the dark theme with the application's colours.
void install_style(vo::gui::Context& ctx);

// Control+F and Escape, before any panel.
void shortcuts(FontApp& app, vo::gui::Context& ctx);
void draw_main_window(FontApp& app, vo::gui::Context& ctx);
// The about and licence windows.
void draw_windows(FontApp& app, vo::gui::Context& ctx);
void draw_notice(FontApp& app, vo::gui::Context& ctx);

// Grid navigation with the arrow keys, Enter and Space; nothing while a window is open, a
// preview is open or the search field has focus.
void keyboard(FontApp& app, vo::gui::Context& ctx);

// The text if it fits in `max_width` at `font_size` (laid out in its own direction), else the
// longest prefix that fits followed by "…", else "…".
std::string elide(vo::gui::Context& ctx, std::string_view text, float font_size, float max_width);

// The notice body for a pending message: KeepOneLanguage for exactly that text, the generic
// body for anything else (never the raw error).
Text notice_body(std::string_view message);

// The status line: "<n> families · <skipped + failures> <suffix>".
std::string status_counts(Lang lang, std::uint64_t families, std::uint64_t skipped, std::uint64_t failures);
std::string status_tooltip(Lang lang, std::uint64_t skipped, std::uint64_t failures);
// One skipped-file notice row: the name, ": " and the reason.
std::string skipped_line(Lang lang, const SkippedFile& file);

// Data texts (names, file names, what the user typed) take their direction from their script.
bool data_rtl(std::string_view text);
// A tooltip holding one unwrapped text in the body style.
void show_tooltip(vo::gui::Context& ctx, std::string_view text, bool rtl);
// A window centred where it appears, with a title row drawn through the bidirectional layout
// and a close button that clears `*open`; End() when it leaves scope.
class AppWindow {
 public:
  AppWindow(vo::gui::Context& ctx, const char* id, std::string_view title, Lang lang, vo::gui::Vec2 size,
            bool* open);
  explicit operator bool() const { return static_cast<bool>(window_); }

 private:
  static const char* place(const char* id, vo::gui::Vec2 size);
  vo::gui::ScopedWindow window_;
};

// A sidebar entry: exactly `size`, filled when selected or hovered, text inset by 9.
vo::gui::Response navigation_button(vo::gui::Context& ctx, std::string_view text, Lang lang, bool selected,
                                    vo::gui::Vec2 size);
// A small outlined label (the status bar's "Alpha").
vo::gui::Response chip(vo::gui::Context& ctx, std::string_view text, vo::gui::Color color);

}  // namespace vofont
