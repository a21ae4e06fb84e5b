/*
 * Tests the dialog icon helpers, first as pure geometry and then as drawn vertices. The geometry
 * part covers centred squares, polygons with rounded corners and the app badge's layout. The
 * drawing part runs inside a gui::Context frame and counts or inspects the vertices each call adds
 * to an ImGui draw list. Degenerate inputs such as zero, negative or non-finite sizes must yield
 * no geometry and draw nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "vo/dialogs/icons.h"

namespace vo::dialogs {
namespace {

using gui::Color;
using gui::Rect;
using gui::Vec2;

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

void expect_rect(const Rect& r, float x0, float y0, float x1, float y1) {
  EXPECT_FLOAT_EQ(r.min.x, x0);
  EXPECT_FLOAT_EQ(r.min.y, y0);
  EXPECT_FLOAT_EQ(r.max.x, x1);
  EXPECT_FLOAT_EQ(r.max.y, y1);
}

// Casting each byte back to IconKind checks that the enum values 0 to 5 keep their order and
// names.
TEST(IconsTest, KindsKeepTheirByteValuesAndNames) {
  const struct {
    int byte;
    const char* name;
  } cases[] = {{0, "Information"}, {1, "Warning"}, {2, "Error"},
               {3, "Question"},    {4, "Success"}, {5, "App badge"}};
  for (const auto& c : cases) EXPECT_EQ(icon_name(static_cast<IconKind>(c.byte)), c.name);
}

TEST(IconsTest, CentredSquareTakesTheShorterSide) {
  // A 100 by 40 rectangle gives a side of 40, offset (100 - 40) / 2 = 30, so x runs from 30 to 70.
  // A 20 by 90 rectangle gives a side of 20 and a y offset of (90 - 20) / 2 = 35.
  auto sq = centred_square(Rect{{0, 0}, {100, 40}});
  ASSERT_TRUE(sq);
  expect_rect(*sq, 30, 0, 70, 40);
  sq = centred_square(Rect{{10, 0}, {30, 90}});
  ASSERT_TRUE(sq);
  expect_rect(*sq, 10, 35, 30, 55);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Rect degenerate[] = {
      Rect{{5, 5}, {5, 40}},    // no width
      Rect{{5, 5}, {40, 2}},    // negative height
      Rect{{0, 0}, {nan, 10}},  // not finite
      Rect{{0, 0}, {inf, 10}},
  };
  // Each of these gives an empty optional instead of a square.
  for (const Rect& r : degenerate) EXPECT_FALSE(centred_square(r)) << r.max.x << " " << r.max.y;
}

TEST(IconsTest, RoundedPolygonLeavesTooFewPointsAndNonPositiveRadiiAlone) {
  const std::vector<Vec2> two{{0, 0}, {10, 0}};
  // With fewer than three points, the input comes back unchanged.
  EXPECT_EQ(rounded_polygon(two, 4, 3).size(), 2u);
  const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A zero, negative or NaN radius leaves every corner as it is.
  for (float r : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const auto out = rounded_polygon(square, 4, r);
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(out[i].x, square[i].x);
      EXPECT_EQ(out[i].y, square[i].y);
    }
  }
}

TEST(IconsTest, RoundedSquareCornersAreArcsTangentToBothEdges) {
  // Corner (10, 0) of this square, between (0, 0) and (10, 10): radius 2 at a right angle gives
  // tangent points 2 away along each edge and the arc centre at (8, 2).
  const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const int n = 4;
  const auto out = rounded_polygon(square, n, 2);
  // Each corner becomes n + 1 arc points, so a square with n = 4 gives 4 × 5 = 20.
  ASSERT_EQ(out.size(), 4u * (n + 1));
  const Vec2 centres[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
  // Every point of corner c lies at index c × (n + 1) + k and is 2 from that corner's centre.
  for (std::size_t corner = 0; corner < 4; ++corner)
    for (int k = 0; k <= n; ++k)
      EXPECT_NEAR(dist(out[corner * (n + 1) + k], centres[corner]), 2.0f, 1e-4f) << corner << "/" << k;
  // Corner 1 runs from the tangent point on the edge towards (0, 0) to the one towards (10, 10).
  EXPECT_NEAR(out[5].x, 8, 1e-4f);
  EXPECT_NEAR(out[5].y, 0, 1e-4f);
  EXPECT_NEAR(out[9].x, 10, 1e-4f);
  EXPECT_NEAR(out[9].y, 2, 1e-4f);
  // The short way round: the middle point bulges towards the corner, not away from it.
  EXPECT_GT(out[7].x, 9.0f);
  EXPECT_LT(out[7].y, 1.0f);
}

TEST(IconsTest, RoundingNeverReachesPastHalfAnEdge) {
  // A huge radius: the tangent distance is half the shorter edge at the corner (0, 0), whose
  // edges are sqrt(89) (to (5, 8)) and 10 long.
  const std::vector<Vec2> tri{{0, 0}, {10, 0}, {5, 8}};
  // With n = 2 each of the three corners gives three points, so nine in all. Points 0 to 2 belong
  // to corner (0, 0).
  const auto out = rounded_polygon(tri, 2, 1000);
  ASSERT_EQ(out.size(), 9u);
  // The tangent distance is sqrt(89) / 2 ≈ 4.72, which is exactly the midpoint (2.5, 4) of the
  // edge towards (5, 8).
  EXPECT_NEAR(out[0].x, 2.5f, 1e-3f);  // halfway to (5, 8)
  EXPECT_NEAR(out[0].y, 4.0f, 1e-3f);
  EXPECT_NEAR(out[2].x, std::sqrt(89.0f) / 2, 1e-3f);  // and ends as far along the other
  EXPECT_NEAR(out[2].y, 0.0f, 1e-3f);
}

TEST(IconsTest, StraightCornersAndZeroLengthEdgesStayAsTheyAre) {
  // (5, 0) lies on the edge from (0, 0) to (10, 0); (10, 10) is repeated.
  const std::vector<Vec2> pts{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}};
  const int n = 3;
  const auto out = rounded_polygon(pts, n, 1);
  // Rounded: (0,0), (10,0), (0,10); kept: (5,0) and both copies of (10,10).
  ASSERT_EQ(out.size(), 3u * (n + 1) + 3u);
  // The point right after corner 0's n + 1 arc points is the kept straight corner.
  EXPECT_EQ(out[n + 1].x, 5.0f);
  EXPECT_EQ(out[n + 1].y, 0.0f);
  int kept_corner = 0;
  for (const Vec2& p : out) kept_corner += (p.x == 10.0f && p.y == 10.0f);
  EXPECT_EQ(kept_corner, 2);
}

TEST(IconsTest, BadgeGeometryFollowsTheSquare) {
  // 64 points (the about box), in a wider rectangle: the square is centred.
  const auto geo = app_badge_geometry(Rect{{0, 0}, {100, 64}});
  ASSERT_TRUE(geo);
  expect_rect(geo->square, 18, 0, 82, 64);
  EXPECT_EQ(geo->corner_radius, 14.0f);  // round(14.0)
  EXPECT_EQ(geo->bar_radius, 3.0f);      // round(3.36)
  // The bar width is 10.5% of the side. The bars run from 12.8 to 51.2, which is 20% to 80% of 64.
  const float bar = 0.105f * 64;
  EXPECT_NEAR(geo->left_bar.width(), bar, 1e-4f);
  // The gap between the bars equals a bar's width, and the pair is centred on the square's middle,
  // x = 50.
  EXPECT_NEAR(geo->right_bar.min.x - geo->left_bar.max.x, bar, 1e-4f);
  EXPECT_NEAR((geo->left_bar.min.x + geo->right_bar.max.x) / 2, 50.0f, 1e-4f);
  EXPECT_NEAR(geo->left_bar.min.y, 12.8f, 1e-4f);
  EXPECT_NEAR(geo->left_bar.max.y, 51.2f, 1e-4f);
  EXPECT_NEAR(geo->dot_centre.x, 18 + 51.2f, 1e-4f);
  EXPECT_NEAR(geo->dot_centre.y, 14.08f, 1e-4f);
  EXPECT_NEAR(geo->dot_radius, 4.16f, 1e-4f);

  // The corner radius is capped at 255 however large the badge.
  const auto big = app_badge_geometry(Rect{{0, 0}, {2000, 2000}});
  ASSERT_TRUE(big);
  EXPECT_EQ(big->corner_radius, 255.0f);
  // An empty rectangle gives no badge geometry.
  EXPECT_FALSE(app_badge_geometry(Rect{{0, 0}, {0, 0}}));
}

// Holds the fill colour the test expects for each kind. White is returned only for a value outside
// the enum.
Color fill_of(IconKind kind) {
  switch (kind) {
    case IconKind::Information: return Color::rgb(2, 132, 199);
    case IconKind::Warning: return Color::rgb(245, 158, 11);
    case IconKind::Error: return Color::rgb(236, 41, 56);
    case IconKind::Question: return Color::rgb(79, 70, 229);
    case IconKind::Success: return Color::rgb(21, 163, 71);
    case IconKind::AppBadge: return Color::rgb(2, 132, 199);
  }
  return Color::white();
}

TEST(IconsTest, EveryIconPaintsItsColoursInsideItsSquare) {
  // The context supplies the ImGui frame the draw lists belong to.
  gui::Context ctx;
  // A 100 by 64 rectangle, so the square spans x from 118 to 182 and y from 50 to 114.
  const Rect rect{{100, 50}, {200, 114}};  // square (118, 50)-(182, 114)
  for (int k = 0; k <= 5; ++k) {
    const auto kind = static_cast<IconKind>(k);
    ctx.run_frame([&](gui::Context&) {
      ImDrawList* dl = ImGui::GetForegroundDrawList();
      // Only the vertices added after this count belong to this icon.
      const int before = dl->VtxBuffer.Size;
      paint_icon(dl, rect, kind);
      ASSERT_GT(dl->VtxBuffer.Size, before) << icon_name(kind);
      std::set<ImU32> colours;
      for (int i = before; i < dl->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = dl->VtxBuffer[i];
        // Anti-aliased fringes reach one point out at most.
        EXPECT_GE(v.pos.x, 117.0f) << icon_name(kind);
        EXPECT_LE(v.pos.x, 183.0f) << icon_name(kind);
        EXPECT_GE(v.pos.y, 49.0f) << icon_name(kind);
        EXPECT_LE(v.pos.y, 115.0f) << icon_name(kind);
        colours.insert(v.col);
      }
      EXPECT_TRUE(colours.count(fill_of(kind).to_u32())) << icon_name(kind);
      // The warning icon's mark is dark, and every other icon's mark is white.
      const ImU32 mark = kind == IconKind::Warning ? Color::rgb(30, 41, 59).to_u32() : Color::white().to_u32();
      EXPECT_TRUE(colours.count(mark)) << icon_name(kind);
      if (kind == IconKind::AppBadge) {
        EXPECT_TRUE(colours.count(kBadgeDot.to_u32()));
      }
    });
  }
}

TEST(IconsTest, DegenerateRectanglesPaintNothing) {
  gui::Context ctx;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ctx.run_frame([&](gui::Context&) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const int before = dl->VtxBuffer.Size;
    for (int k = 0; k <= 5; ++k) {
      // A zero-width rectangle and a NaN corner for every kind.
      paint_icon(dl, Rect{{10, 10}, {10, 50}}, static_cast<IconKind>(k));
      paint_icon(dl, Rect{{10, 10}, {nan, 50}}, static_cast<IconKind>(k));
    }
    paint_app_badge(dl, Rect{{0, 0}, {-4, -4}}, Color::white(), Color::white());
    // The vertex count must not have grown at all.
    EXPECT_EQ(dl->VtxBuffer.Size, before);
  });
}

TEST(IconsTest, PolylineNeedsTwoPoints) {
  gui::Context ctx;
  ctx.run_frame([&](gui::Context&) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const int before = dl->VtxBuffer.Size;
    const std::vector<Vec2> one{{5, 5}};
    round_polyline(dl, one, Color::white(), 4);
    EXPECT_EQ(dl->VtxBuffer.Size, before);
    const std::vector<Vec2> two{{5, 5}, {25, 5}};
    round_polyline(dl, two, Color::white(), 4);
    ASSERT_GT(dl->VtxBuffer.Size, before);
    // Round caps: the stroke reaches half its width beyond both ends.
    float min_x = 1e9f, max_x = -1e9f;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      // A vertex with zero alpha is part of the anti-aliased fringe, and fringes lie beyond the
      // stroke.
      if ((dl->VtxBuffer[i].col >> IM_COL32_A_SHIFT) == 0) continue;  // fringe
      min_x = std::min(min_x, dl->VtxBuffer[i].pos.x);
      max_x = std::max(max_x, dl->VtxBuffer[i].pos.x);
    }
    // A width of 4 reaches 2 past each end, giving 3 and 27. The 0.6 tolerance allows for the
    // tessellated cap.
    EXPECT_NEAR(min_x, 3.0f, 0.6f);
    EXPECT_NEAR(max_x, 27.0f, 0.6f);
  });
}

TEST(IconsTest, IconWidgetAllocatesItsSizeAndNothingForZeroOrLess) {
  gui::Context ctx;
  ctx.run_frame([&](gui::Context& c) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 400});
    ImGui::Begin("icons");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const struct {
      float size;
      float side;
    } cases[] = {{32, 32}, {0, 0}, {-5, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& k : cases) {
      const int before = dl->VtxBuffer.Size;
      const gui::Response r = icon_widget(c, IconKind::Warning, k.size);
      EXPECT_FLOAT_EQ(r.rect.width(), k.side) << k.size;
      EXPECT_FLOAT_EQ(r.rect.height(), k.side) << k.size;
      if (k.side > 0) {
        EXPECT_GT(dl->VtxBuffer.Size, before);
      } else {
        EXPECT_EQ(dl->VtxBuffer.Size, before) << k.size;
      }
    }
    ImGui::End();
  });
}

}  // namespace
}  // namespace vo::dialogs
