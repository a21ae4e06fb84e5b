#include <gtest/gtest.h>

#include <algorithm>

#include "vo/data/embedded.h"
#include "vo/gui/add_arabic_font.h"

namespace vo::gui {
namespace {

// ARABIC LIGATURE SALLALLAHOU ALAYHE WASALLAM: in the Arabic font, not in the Latin ones.
constexpr char32_t kOnlyInNaskh = 0xFDFA;

TEST(AddArabicFontTest, RegistersTheFontAsTheLastProportionalFallback) {
  Context ctx;
  const std::vector<std::string> before = ctx.fonts().families.at(kProportional);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(ctx.family_maps(kProportional, kOnlyInNaskh));

  FontData data = FontData::from_span(data::naskh_arabic_font());
  data.index = 3;                // whatever the caller passes, face 0 and no tweak are used
  data.tweak.scale = 2.0f;
  const auto generation = ctx.fonts_generation();
  ASSERT_TRUE(add_arabic_font(ctx, "naskh", data));
  EXPECT_GT(ctx.fonts_generation(), generation);

  const auto& family = ctx.fonts().families.at(kProportional);
  ASSERT_EQ(family.size(), before.size() + 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), family.begin()));
  EXPECT_EQ(family.back(), "naskh");
  const FontData& stored = ctx.fonts().font_data.at("naskh");
  EXPECT_EQ(stored.index, 0u);
  EXPECT_EQ(stored.tweak, FontTweak{});
  EXPECT_TRUE(ctx.family_maps(kProportional, kOnlyInNaskh));

  // The character the Latin fonts lack is laid out with the Arabic font.
  auto g = ctx.layout("\uFDFA", FontId::proportional(20));
  ASSERT_EQ(g->glyphs.size(), 1u);
  EXPECT_EQ(g->font_name(g->glyphs[0]), "naskh");
  EXPECT_NE(g->glyphs[0].id, 0u);

  // Registering again keeps a single entry, still last.
  ASSERT_TRUE(add_arabic_font(ctx, "naskh", FontData::from_span(data::naskh_arabic_font())));
  const auto& again = ctx.fonts().families.at(kProportional);
  EXPECT_EQ(std::count(again.begin(), again.end(), "naskh"), 1);
  EXPECT_EQ(again.back(), "naskh");
}

TEST(AddArabicFontTest, DataThatIsNoFontIsReported) {
  Context ctx;
  EXPECT_FALSE(add_arabic_font(ctx, "junk", FontData::from_bytes({1, 2, 3, 4})));
  EXPECT_FALSE(ctx.family_maps(kProportional, kOnlyInNaskh));
}

}  // namespace
}  // namespace vo::gui
