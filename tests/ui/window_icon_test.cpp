#include <gtest/gtest.h>

#include "ui/window_icon.h"

// The linked icon decodes to the badge: brand purple inside, clear beyond the rounded corner.
TEST(WindowIcon, LinkedPngDecodesToTheBadge) {
  const auto icons = vofont::app_window_icons();
  ASSERT_EQ(icons.size(), 1u);
  const auto& icon = icons[0];
  ASSERT_EQ(icon.width, 128);
  ASSERT_EQ(icon.height, 128);
  ASSERT_EQ(icon.rgba.size(), 128u * 128u * 4u);
  auto px = [&](int x, int y) {
    const auto* p = &icon.rgba[static_cast<std::size_t>(y * 128 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(px(64, 6), (std::array<int, 4>{162, 28, 175, 255}));  // above the letters
  EXPECT_EQ(px(0, 0)[3], 0);                                      // cut by the corner
}
