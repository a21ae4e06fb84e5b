/*
 * Draws the dialogs' vector icons with the ImGui draw list. Every painter first fits a centred
 * square into its rect and places all points as fractions of that square's side through at, so the
 * icons keep their proportions at any size. Shapes are built from discs, filled convex polygons
 * whose corners rounded_polygon rounds, and round_polyline strokes; the badge painters place their
 * parts from app_badge_geometry or fixed proportions. The widgets allocate a square at the layout
 * cursor and paint only when it is visible.
 */
#include "vo/dialogs/icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vo::dialogs {

using gui::Color;
using gui::Rect;
using gui::Vec2;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// An edge shorter than this has no direction worth rounding along.
constexpr float kMinEdge = 1.0f / 8388608.0f;  // 2^-23
// Half-angles within this of 0 (a spike) or of a right angle (a straight line) are left unrounded.
constexpr float kAngleSlack = 1e-4f;

Vec2 add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 mul(Vec2 a, float s) { return {a.x * s, a.y * s}; }
float length(Vec2 a) { return std::hypot(a.x, a.y); }

// Point at (fx, fy) of the square's side, from its top-left corner.
Vec2 at(const Rect& sq, float fx, float fy) {
  const float h = sq.width();
  return {sq.min.x + fx * h, sq.min.y + fy * h};
}

// Larger circles get more segments: radius 10 gives 12 + 12 = 24; the result stays between 12 and
// 64.
int circle_segments(float radius) { return std::clamp(static_cast<int>(radius * 1.2f) + 12, 12, 64); }

void disc(ImDrawList* p, Vec2 c, float r, Color col) {
  // A radius of zero, below zero or NaN draws nothing.
  if (r > 0) p->AddCircleFilled(c, r, col.to_u32(), circle_segments(r));
}

void convex(ImDrawList* p, const std::vector<Vec2>& pts, Color col) {
  if (pts.size() >= 3) p->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), col.to_u32());
}

}  // namespace

std::string_view icon_name(IconKind kind) {
  switch (kind) {
    case IconKind::Information: return "Information";
    case IconKind::Warning: return "Warning";
    case IconKind::Error: return "Error";
    case IconKind::Question: return "Question";
    case IconKind::Success: return "Success";
    case IconKind::AppBadge: return "App badge";
  }
  // Reached only for values outside the enumeration.
  return "Information";
}

std::optional<Rect> centred_square(const Rect& rect) {
  if (!rect.is_finite()) return std::nullopt;
  // Example: a 100 by 40 rect at the origin gives side 40 and the square (30, 0) to (70, 40).
  const float side = std::min(rect.width(), rect.height());
  if (!std::isfinite(side) || side <= 0) return std::nullopt;
  const Vec2 c = rect.center();
  return Rect{{c.x - side / 2, c.y - side / 2}, {c.x + side / 2, c.y + side / 2}};
}

std::vector<Vec2> rounded_polygon(std::span<const Vec2> points, int segments, float radius) {
  std::vector<Vec2> out(points.begin(), points.end());
  // A NaN radius also fails radius > 0 and leaves the points as they are.
  if (points.size() < 3 || !(radius > 0)) return out;
  // Fewer than one segment counts as one, so each rounded corner yields n + 1 points.
  const int n = std::max(segments, 1);
  out.clear();
  const std::size_t count = points.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Vec2 p = points[i];
    const Vec2 a = points[(i + count - 1) % count];
    const Vec2 b = points[(i + 1) % count];
    const Vec2 ea = sub(a, p);
    const Vec2 eb = sub(b, p);
    const float la = length(ea);
    const float lb = length(eb);
    if (la < kMinEdge || lb < kMinEdge) {
      out.push_back(p);
      continue;
    }
    const Vec2 ua = mul(ea, 1 / la);
    const Vec2 ub = mul(eb, 1 / lb);
    const float cos_full = std::clamp(ua.x * ub.x + ua.y * ub.y, -1.0f, 1.0f);
    // theta is half the angle between the two edges meeting at p.
    const float theta = std::acos(cos_full) / 2;
    if (theta < kAngleSlack || std::abs(theta - kPi / 2) < kAngleSlack) {
      out.push_back(p);
      continue;
    }
    const float tan_t = std::tan(theta);
    // The tangent distance d is capped at half of each edge so neighbouring corners' arcs cannot
    // overlap; when capped, arc_r shrinks to match. Example: a right-angle corner has theta = π/4
    // and tan 1, so on long edges d and arc_r both equal radius.
    const float d = std::min({radius / tan_t, la / 2, lb / 2});
    const float arc_r = d * tan_t;
    Vec2 bis = add(ua, ub);
    bis = mul(bis, 1 / length(bis));
    // The arc's centre lies on the bisector at arc_r / sin(theta) from the corner; for the right
    // angle that is radius × √2.
    const Vec2 centre = add(p, mul(bis, arc_r / std::sin(theta)));
    const Vec2 t1 = add(p, mul(ua, d));
    const Vec2 t2 = add(p, mul(ub, d));
    const float a1 = std::atan2(t1.y - centre.y, t1.x - centre.x);
    const float a2 = std::atan2(t2.y - centre.y, t2.x - centre.x);
    // Normalising the sweep into (-π, π] makes the arc run the short way between the two tangent
    // points.
    float sweep = a2 - a1;
    while (sweep <= -kPi) sweep += 2 * kPi;
    while (sweep > kPi) sweep -= 2 * kPi;
    for (int k = 0; k <= n; ++k) {
      const float ang = a1 + sweep * static_cast<float>(k) / static_cast<float>(n);
      out.push_back({centre.x + arc_r * std::cos(ang), centre.y + arc_r * std::sin(ang)});
    }
  }
  return out;
}

void round_polyline(ImDrawList* painter, std::span<const Vec2> points, Color color, float width) {
  if (!painter || points.size() < 2 || !(width > 0)) return;
  const ImU32 col = color.to_u32();
  // Plain segments first; the discs below then cover the joints and the ends.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) painter->AddLine(points[i], points[i + 1], col, width);
  // Round joins and caps: a disc of the stroke's width at every vertex.
  for (const Vec2& p : points) disc(painter, p, width / 2, color);
}

std::optional<BadgeGeometry> app_badge_geometry(const Rect& rect) {
  const auto sq = centred_square(rect);
  if (!sq) return std::nullopt;
  // Example at g = 64: corner radius 14, bars 6.72 wide from 12.8 to 51.2 below the top, bar
  // radius 3, dot radius about 4.16.
  const float g = sq->width();
  BadgeGeometry geo;
  geo.square = *sq;
  geo.corner_radius = std::clamp(std::round(0.21875f * g), 0.0f, 255.0f);
  const float bar = 0.105f * g;
  const float cx = sq->center().x;
  const float top = sq->min.y + 0.2f * g;
  const float bottom = sq->min.y + 0.8f * g;
  // Two bars one bar-width apart, symmetric about the centre.
  geo.left_bar = Rect{{cx - 1.5f * bar, top}, {cx - 0.5f * bar, bottom}};
  geo.right_bar = Rect{{cx + 0.5f * bar, top}, {cx + 1.5f * bar, bottom}};
  geo.bar_radius = std::round(0.0525f * g);
  geo.dot_centre = at(*sq, 0.8f, 0.22f);
  geo.dot_radius = 0.065f * g;
  return geo;
}

void paint_app_badge(ImDrawList* painter, const Rect& rect, Color background, Color foreground) {
  const auto geo = app_badge_geometry(rect);
  if (!painter || !geo) return;
  // Square, then bars, then the dot, so each part is drawn over the one before.
  painter->AddRectFilled(geo->square.min, geo->square.max, background.to_u32(), geo->corner_radius);
  painter->AddRectFilled(geo->left_bar.min, geo->left_bar.max, foreground.to_u32(), geo->bar_radius);
  painter->AddRectFilled(geo->right_bar.min, geo->right_bar.max, foreground.to_u32(), geo->bar_radius);
  disc(painter, geo->dot_centre, geo->dot_radius, kBadgeDot);
}

void paint_icon(ImDrawList* painter, const Rect& rect, IconKind kind) {
  const auto sq = centred_square(rect);
  if (!painter || !sq) return;
  const float h = sq->width();
  const Vec2 c = sq->center();
  const Color white = Color::white();
  switch (kind) {
    case IconKind::Information: {
      disc(painter, c, 0.46f * h, Color::rgb(2, 132, 199));
      disc(painter, at(*sq, 0.5f, 0.29f), 0.068f * h, white);
      const std::array<Vec2, 2> stem{at(*sq, 0.5f, 0.44f), at(*sq, 0.5f, 0.72f)};
      round_polyline(painter, stem, white, 0.11f * h);
      break;
    }
    case IconKind::Warning: {
      const std::array<Vec2, 3> tri{at(*sq, 0.5f, 0.05f), at(*sq, 0.97f, 0.9f), at(*sq, 0.03f, 0.9f)};
      // Eight segments per corner turn the triangle into 27 points, which stay convex for
      // AddConvexPolyFilled.
      convex(painter, rounded_polygon(tri, 8, 0.1f * h), Color::rgb(245, 158, 11));
      const Color dark = Color::rgb(30, 41, 59);
      const std::array<Vec2, 2> stroke{at(*sq, 0.5f, 0.36f), at(*sq, 0.5f, 0.62f)};
      round_polyline(painter, stroke, dark, 0.1f * h);
      disc(painter, at(*sq, 0.5f, 0.75f), 0.058f * h, dark);
      break;
    }
    case IconKind::Error: {
      std::vector<Vec2> oct;
      for (int i = 0; i < 8; ++i) {
        // A flat top and bottom, like a stop sign.
        const float ang = kPi / 8 + static_cast<float>(i) * kPi / 4;
        // A radius of 0.48 of the side keeps the octagon inside the square.
        oct.push_back({c.x + 0.48f * h * std::cos(ang), c.y + 0.48f * h * std::sin(ang)});
      }
      convex(painter, rounded_polygon(oct, 4, 0.07f * h), Color::rgb(236, 41, 56));
      const float k = 0.17f * h;
      const std::array<Vec2, 2> s1{Vec2{c.x - k, c.y - k}, Vec2{c.x + k, c.y + k}};
      const std::array<Vec2, 2> s2{Vec2{c.x + k, c.y - k}, Vec2{c.x - k, c.y + k}};
      round_polyline(painter, s1, white, 0.115f * h);
      round_polyline(painter, s2, white, 0.115f * h);
      break;
    }
    case IconKind::Question: {
      disc(painter, c, 0.46f * h, Color::rgb(79, 70, 229));
      // The hook: an arc over the top, then down to the stem's end.
      std::vector<Vec2> hook;
      const Vec2 hc = at(*sq, 0.5f, 0.38f);
      const float hr = 0.13f * h;
      constexpr int kSteps = 10;
      for (int i = 0; i <= kSteps; ++i) {
        // Angles run from π (left of hc) over the top and on 0.35π past the rightmost point,
        // ending below and right of hc before the line to the stem's end.
        const float ang = kPi + (1.35f * kPi) * static_cast<float>(i) / kSteps;
        hook.push_back({hc.x + hr * std::cos(ang), hc.y + hr * std::sin(ang)});
      }
      hook.push_back(at(*sq, 0.5f, 0.615f));
      round_polyline(painter, hook, white, 0.105f * h);
      disc(painter, at(*sq, 0.5f, 0.755f), 0.064f * h, white);
      break;
    }
    case IconKind::Success: {
      disc(painter, c, 0.46f * h, Color::rgb(21, 163, 71));
      const std::array<Vec2, 3> check{at(*sq, 0.29f, 0.52f), at(*sq, 0.43f, 0.66f), at(*sq, 0.72f, 0.36f)};
      round_polyline(painter, check, white, 0.115f * h);
      break;
    }
    case IconKind::AppBadge:
      // Here the badge gets a fixed blue background and white parts, not the brand colours of
      // paint_badge.
      paint_app_badge(painter, *sq, Color::rgb(2, 132, 199), white);
      break;
  }
}

gui::Response icon_widget(gui::Context& ctx, IconKind kind, float size) {
  // NaN, infinities and negative sizes become 0; a zero square is still allocated but not painted.
  const float side = std::isfinite(size) ? std::max(size, 0.0f) : 0.0f;
  gui::Response r = gui::allocate(ctx, {side, side});
  if (r.visible && side > 0) paint_icon(ImGui::GetWindowDrawList(), r.rect, kind);
  return r;
}

void paint_badge(gui::Context& ctx, ImDrawList* painter, const Rect& rect) {
  const auto sq = centred_square(rect);
  if (!painter || !sq) return;
  const float size = sq->width();
  // The corner radius stays 6 whatever the size, while the text scales at 0.43 of the side.
  painter->AddRectFilled(sq->min, sq->max, kBrand.to_u32(), 6.0f);
  gui::paint_centered(ctx, painter, "A \u0646", false, gui::FontId::proportional(0.43f * size), kBadgeText,
                      sq->center());
}

gui::Response badge(gui::Context& ctx, float size) {
  const float side = std::isfinite(size) ? std::max(size, 0.0f) : 0.0f;
  gui::Response r = gui::allocate(ctx, {side, side});
  // A zero size paints nothing, since centred_square rejects it.
  if (r.visible) paint_badge(ctx, ImGui::GetWindowDrawList(), r.rect);
  return r;
}

}  // namespace vo::dialogs
