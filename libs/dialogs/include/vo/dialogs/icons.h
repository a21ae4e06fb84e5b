#pragma once
// The vector icon set of the dialogs (information, warning, error, question, success and the
// application badge), with the geometry helpers they are drawn with. Interface thread only.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vo/gui/context.h"
#include "vo/gui/types.h"
#include "vo/gui/widgets.h"

namespace vo::dialogs {

enum class IconKind : std::uint8_t {
  Information = 0,
  Warning = 1,
  Error = 2,
  Question = 3,
  Success = 4,
  AppBadge = 5,
};

// The accessibility name: "Information", "Warning", "Error", "Question", "Success", "App badge".
std::string_view icon_name(IconKind kind);

// The largest square centred in `rect`; none when its side is not positive or not finite.
std::optional<gui::Rect> centred_square(const gui::Rect& rect);

// Each corner replaced by `segments` + 1 points on an arc of radius up to `radius` tangent to
// both edges (the tangent distance never exceeds half of either edge). Corners on a straight
// line, spikes and corners of degenerate edges stay as they are. Fewer than 3 points or a
// radius not above 0: the points unchanged.
std::vector<gui::Vec2> rounded_polygon(std::span<const gui::Vec2> points, int segments, float radius);

// A polyline with round joins and caps; fewer than two points draw nothing.
void round_polyline(ImDrawList* painter, std::span<const gui::Vec2> points, gui::Color color, float width);

// Where the parts of the application badge go in `rect` (see paint_app_badge).
struct BadgeGeometry {
  gui::Rect square;
  float corner_radius = 0;  // round(0.21875 g), clamped to 0..255
  gui::Rect left_bar;
  gui::Rect right_bar;
  float bar_radius = 0;     // round(0.0525 g)
  gui::Vec2 dot_centre;
  float dot_radius = 0;
};
std::optional<BadgeGeometry> app_badge_geometry(const gui::Rect& rect);

inline constexpr gui::Color kBadgeDot = gui::Color::rgb(251, 191, 36);

// Paints the icon in the largest centred square of `rect`; nothing for a degenerate rect.
void paint_icon(ImDrawList* painter, const gui::Rect& rect, IconKind kind);
void paint_app_badge(ImDrawList* painter, const gui::Rect& rect, gui::Color background,
                     gui::Color foreground);

// Allocates size x size at the layout cursor (a negative or non-finite size counts as 0) and
// paints the icon when visible.
gui::Response icon_widget(gui::Context& ctx, IconKind kind, float size);

// The application's badge in the header and the about box: a rounded square in the brand
// colour with "A ن" on it; allocates size x size.
inline constexpr gui::Color kBrand = gui::Color::rgb(162, 28, 175);
inline constexpr gui::Color kBadgeText = gui::Color::rgb(239, 234, 244);
gui::Response badge(gui::Context& ctx, float size);
void paint_badge(gui::Context& ctx, ImDrawList* painter, const gui::Rect& rect);

}  // namespace vo::dialogs
