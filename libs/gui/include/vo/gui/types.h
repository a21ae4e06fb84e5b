#pragma once
// Small value types shared by the toolkit layer: colours, rectangles, errors.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vo::gui {

// Positions and sizes are in logical points; ImGui's own vector type is used directly.
using Vec2 = ImVec2;

inline constexpr float kNoWrap = std::numeric_limits<float>::infinity();

struct Rect {
  Vec2 min{0, 0};
  Vec2 max{0, 0};

  static Rect from_min_size(Vec2 min, Vec2 size) { return {min, {min.x + size.x, min.y + size.y}}; }
  // The rectangle that unions with anything to give that thing.
  static Rect nothing() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
  }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return {width(), height()}; }
  Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  bool is_finite() const {
    return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) && std::isfinite(max.y);
  }
  bool is_positive() const { return max.x > min.x && max.y > min.y; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Rect translated(Vec2 d) const { return {{min.x + d.x, min.y + d.y}, {max.x + d.x, max.y + d.y}}; }
  Rect expanded(float m) const { return {{min.x - m, min.y - m}, {max.x + m, max.y + m}}; }
  Rect united(const Rect& o) const {
    return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y)},
            {std::max(max.x, o.max.x), std::max(max.y, o.max.y)}};
  }
  bool intersects(const Rect& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
  // Spelt out: ImVec2 has no equality of its own unless ImGui's math operators are on.
  bool operator==(const Rect& o) const {
    return min.x == o.min.x && min.y == o.min.y && max.x == o.max.x && max.y == o.max.y;
  }
};

// An 8-bit colour with straight (not premultiplied) alpha, as ImGui's draw lists take it.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
  static constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r, g, b, a};
  }
  static constexpr Color white() { return {255, 255, 255, 255}; }
  static constexpr Color transparent() { return {0, 0, 0, 0}; }
  // Marks text whose colour is chosen when it is painted (see paint_galley).
  static constexpr Color placeholder() { return {64, 254, 0, 128}; }
  bool is_placeholder() const { return *this == placeholder(); }

  ImU32 to_u32() const { return IM_COL32(r, g, b, a); }
  static Color from_u32(ImU32 c) {
    return {static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT), static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT),
            static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT), static_cast<std::uint8_t>(c >> IM_COL32_A_SHIFT)};
  }
  static Color from_vec4(const ImVec4& v) { return from_u32(ImGui::ColorConvertFloat4ToU32(v)); }
  ImVec4 to_vec4() const { return ImGui::ColorConvertU32ToFloat4(to_u32()); }
  bool operator==(const Color&) const = default;
};

// An RGBA image, 4 bytes per pixel, rows top to bottom.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A failure of the toolkit layer (window shell, fonts, textures) as a value.
struct Error {
  std::string message;
};

}  // namespace vo::gui
