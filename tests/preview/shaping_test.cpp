// Feature and variation lists, and what shaping refuses or adjusts. The glyphs themselves are
// checked against HarfBuzz's own command-line shaper in the command tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "vo/preview/shaping.h"

namespace vo::preview {
namespace {

using testing::read_file;
constexpr const char* kInterPath = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

TEST(ShapingSettings, FeatureLists) {
  const struct {
    const char* list;
    std::vector<FeatureSetting> want;
  } good[] = {
      {"ss01", {{"ss01", 1}}},
      {"ss01,-liga,+kern,salt=2", {{"ss01", 1}, {"liga", 0}, {"kern", 1}, {"salt", 2}}},
      {" smcp , cv01=0 ", {{"smcp", 1}, {"cv01", 0}}},
      {"cv1", {{"cv1 ", 1}}},  // short tags are padded as OpenType stores them
  };
  for (const auto& c : good) {
    const auto got = parse_features(c.list);
    ASSERT_TRUE(got) << c.list << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.list;
  }
  const struct {
    const char* list;
    const char* says;
  } bad[] = {
      {"", "empty item"},
      {"ss01,,liga", "empty item"},
      {"stylistic", "one to four letters"},
      {"ss\x01" "1", "printable ASCII"},
      {"ss01=x", "not a whole number"},
      {"ss01=-1", "not a whole number"},
      {"-ss01=2", "sign or a value"},
      {"liga[3:5]", "ranges"},
      {"لام", "one to four letters"},
  };
  for (const auto& c : bad) {
    const auto got = parse_features(c.list);
    ASSERT_FALSE(got) << c.list;
    EXPECT_NE(got.error().find(c.says), std::string::npos) << c.list << ": " << got.error();
  }
}

TEST(ShapingSettings, VariationLists) {
  const auto got = parse_variations("wght=700, wdth=87.5");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, (std::vector<AxisSetting>{{"wght", 700}, {"wdth", 87.5f}}));
  for (const char* bad : {"wght", "wght=", "wght=bold", "wght=7e999", "weight=700", "=700", "wght=700,"}) {
    const auto r = parse_variations(bad);
    EXPECT_FALSE(r) << bad;
  }
}

TEST(Shaping, RefusalsAndAdjustments) {
  if (!std::filesystem::exists(kInterPath)) GTEST_SKIP() << kInterPath;
  const auto inter = read_file(kInterPath);
  const std::vector<std::uint8_t> junk(64, 0x41);

  auto r = shape_text(junk, 0, "abc", {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("cannot read"), std::string::npos) << r.error();
  r = shape_text(inter, 3, "abc", {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("no face 3"), std::string::npos) << r.error();
  r = shape_text(inter, 0, "a\xFF", {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("UTF-8"), std::string::npos) << r.error();
  ShapeSettings no_axis;
  no_axis.variations = {{"wdth", 80}};
  r = shape_text(inter, 0, "abc", no_axis);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("no variation axis \"wdth\""), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("wght"), std::string::npos) << r.error();  // the axes it has are named

  // Out of range: the nearest end is used and reported; a feature the face lacks is reported;
  // a letter it does not map is listed once.
  ShapeSettings s;
  s.variations = {{"wght", 5000}};
  s.features = {{"ss01", 1}, {"zzzz", 1}};
  r = shape_text(inter, 0, "Aب ب", s);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->clamped.size(), 1u);
  EXPECT_EQ(r->clamped[0].value, 900.0f);
  EXPECT_EQ(r->absent, (std::vector<FeatureSetting>{{"zzzz", 1}}));
  EXPECT_EQ(r->missing, (std::vector<char32_t>{U'\u0628'}));
  // The heavy end is wider than the default: the coordinate reached the shaper.
  const auto plain = shape_text(inter, 0, "Aب ب", {});
  ASSERT_TRUE(plain);
  EXPECT_GT(r->runs[0].glyphs[0].x_advance, plain->runs[0].glyphs[0].x_advance);
  // "A" left to right, then the Arabic letters and the space between them right to left.
  ASSERT_EQ(r->runs.size(), 2u);
  EXPECT_FALSE(r->runs[0].rtl);
  EXPECT_TRUE(r->runs[1].rtl);
  EXPECT_EQ(r->runs[1].start, 1u);
  EXPECT_EQ(r->runs[1].end, 4u);
  EXPECT_EQ(r->runs[1].script, "Arab");
}

}  // namespace
}  // namespace vo::preview
