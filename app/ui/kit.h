#pragma once
// The window kit every panel uses: the palette, panel sizes, the look, and the small widgets
// (elided names, chips, tooltips, sidebar entries, application windows).
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"

namespace vofont {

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

// The text if it fits in `max_width` at `font_size` (laid out in its own direction), else the
// longest prefix that fits followed by "…", else "…".
std::string elide(vo::gui::Context& ctx, std::string_view text, float font_size, float max_width);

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

// Small pieces the window files share.
namespace kit {
inline vo::gui::FontId font(float size) { return vo::gui::FontId::proportional(size); }
inline vo::gui::Align side(Lang lang) { return rtl(lang) ? vo::gui::Align::Right : vo::gui::Align::Left; }
inline std::string_view tr(Text key, Lang lang) { return get(key, lang); }
inline ImVec4 vec(vo::gui::Color c, std::uint8_t alpha = 255) {
  return vo::gui::Color::rgba(c.r, c.g, c.b, alpha).to_vec4();
}
inline void space(float h) { ImGui::Dummy({0.0f, h}); }
// A label that never wraps (tooltips, where there is no width to wrap at).
void unwrapped_label(vo::gui::Context& ctx, std::string_view text, bool is_rtl, const vo::gui::FontId& f,
                     vo::gui::Tone tone);
}  // namespace kit

}  // namespace vofont
