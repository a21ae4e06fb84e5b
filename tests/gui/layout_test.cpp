#include <gtest/gtest.h>

#include <set>

#include "test_fonts.h"
#include "vo/base/utf8.h"

namespace vo::gui {
namespace {

using testing::test_fonts;

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ctx.set_fonts(test_fonts()).empty()); }
  GalleyPtr lay(std::string_view text, const char* family, float wrap = kNoWrap) {
    return ctx.layout(text, FontId{20.0f, family}, Color::white(), wrap);
  }
  Context ctx;
};

TEST_F(LayoutTest, LatinGlyphsRunLeftToRightWithByteRanges) {
  auto g = lay("Hello", "latin");
  ASSERT_EQ(g->glyphs.size(), 5u);
  ASSERT_EQ(g->rows.size(), 1u);
  float sum = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const Glyph& gl = g->glyphs[i];
    EXPECT_NE(gl.id, 0u);
    EXPECT_EQ(g->font_name(gl), "sans");
    EXPECT_EQ(gl.byte_start, i);
    EXPECT_EQ(gl.byte_end, i + 1);
    EXPECT_GT(gl.advance, 0.0f);
    if (i > 0) {
      EXPECT_GT(gl.x, g->glyphs[i - 1].x);
    }
    sum += gl.advance;
  }
  EXPECT_FLOAT_EQ(g->width(), sum);
  EXPECT_FLOAT_EQ(g->rows[0].width, sum);
  // Ink: inside the layout box horizontally, above the baseline for these letters.
  ASSERT_TRUE(g->ink.is_finite());
  EXPECT_GE(g->ink.min.x, -1.0f);
  EXPECT_LE(g->ink.max.x, g->width() + 1.0f);
  EXPECT_LT(g->ink.min.y, g->rows[0].baseline);
  EXPECT_NEAR(g->ink.max.y, g->rows[0].baseline, 1.0f);
  EXPECT_GT(g->height(), 20.0f);  // a row is taller than the em (ascent + descent)
}

TEST_F(LayoutTest, ArabicIsJoinedAndRightToLeft) {
  // Beh alone versus three behs in a row: initial, medial and final forms are other glyphs.
  auto isolated = lay("\u0628", "arabic");
  auto joined = lay("\u0628\u0628\u0628", "arabic");
  ASSERT_EQ(isolated->glyphs.size(), 1u);
  ASSERT_EQ(joined->glyphs.size(), 3u);
  const std::uint32_t iso = isolated->glyphs[0].id;
  std::set<std::uint32_t> forms;
  for (const Glyph& gl : joined->glyphs) {
    EXPECT_NE(gl.id, iso);
    EXPECT_NE(gl.id, 0u);
    forms.insert(gl.id);
  }
  EXPECT_EQ(forms.size(), 3u);  // initial, medial, final
  // Visual order: the leftmost glyph shows the last character (bytes 4..6).
  EXPECT_EQ(joined->glyphs.front().byte_start, 4u);
  EXPECT_EQ(joined->glyphs.back().byte_start, 0u);
  EXPECT_EQ(joined->glyphs.back().byte_end, 2u);
}

TEST_F(LayoutTest, MixedLineKeepsEachGlyphsFont) {
  const std::string text = "abc \u0633\u0644\u0627\u0645 123";
  auto g = lay(text, "mixed");
  ASSERT_FALSE(g->glyphs.empty());
  float latin_right = 0, arabic_left = 1e9f, digits_left = 1e9f;
  std::vector<std::uint32_t> arabic_bytes;
  for (const Glyph& gl : g->glyphs) {
    const char32_t cp = vo::base::decode_utf8(std::string_view(text).substr(gl.byte_start)).cp;
    EXPECT_NE(gl.id, 0u) << "U+" << std::hex << static_cast<unsigned>(cp);
    if (cp >= 0x0600 && cp <= 0x06FF) {
      EXPECT_EQ(g->font_name(gl), "naskh");
      arabic_left = std::min(arabic_left, gl.x);
      arabic_bytes.push_back(gl.byte_start);
    } else if (cp >= 'a' && cp <= 'c') {
      EXPECT_EQ(g->font_name(gl), "sans");
      latin_right = std::max(latin_right, gl.x + gl.advance);
    } else if (cp >= '0' && cp <= '9') {
      EXPECT_EQ(g->font_name(gl), "sans");
      digits_left = std::min(digits_left, gl.x);
    }
  }
  // The paragraph starts left to right; the digits after the Arabic word belong to its
  // right-to-left run, so they stand between the Latin and the Arabic words.
  EXPECT_LE(latin_right, digits_left + 0.01f);
  EXPECT_LT(digits_left, arabic_left);
  // Arabic glyphs come right to left; digits keep their own left-to-right order.
  ASSERT_FALSE(arabic_bytes.empty());
  EXPECT_TRUE(std::is_sorted(arabic_bytes.rbegin(), arabic_bytes.rend()));
  std::vector<std::uint32_t> digit_bytes;
  for (const Glyph& gl : g->glyphs)
    if (text[gl.byte_start] >= '1' && text[gl.byte_start] <= '3') digit_bytes.push_back(gl.byte_start);
  const auto n = static_cast<std::uint32_t>(text.size());
  EXPECT_EQ(digit_bytes, (std::vector<std::uint32_t>{n - 3, n - 2, n - 1}));
  EXPECT_EQ(g->fonts.size(), 2u);
  EXPECT_FALSE(g->only_from("sans"));
}

TEST_F(LayoutTest, FirstFontOfTheFamilyThatMapsACharacterDrawsIt) {
  struct Case {
    const char* family;
    std::string text;
    const char* font;
    bool notdef;
  };
  const Case cases[] = {
      {"mixed", "A", "sans", false},
      {"mixed", "\u0628", "naskh", false},  // Noto Sans lacks Arabic: the second font draws it
      {"latin", "\u0628", "sans", true},    // nobody maps it: the first font's glyph 0
      {"mixed", "\U0001F600", "sans", true},
      {"arabic", "\u0628", "naskh", false},
  };
  for (const auto& c : cases) {
    auto g = lay(c.text, c.family);
    ASSERT_EQ(g->glyphs.size(), 1u) << c.text;
    EXPECT_EQ(g->font_name(g->glyphs[0]), c.font) << c.text;
    EXPECT_EQ(g->glyphs[0].id == 0, c.notdef) << c.text;
    EXPECT_EQ(g->glyphs[0].byte_end, c.text.size());
  }
}

TEST_F(LayoutTest, RightToLeftRunsMirrorBracketsAndOrderFontRunsVisually) {
  // Brackets inside Arabic face inward: the shaper shows "(" with the ")" glyph.
  auto open = lay("(", "arabic"), close = lay(")", "arabic");
  auto inside = lay("\u0628(\u0628)", "arabic");
  ASSERT_EQ(inside->glyphs.size(), 4u);
  // Visual order, left to right: ")" (logical end, shown as "("), beh, "(" (shown as ")"), beh.
  EXPECT_EQ(inside->glyphs[0].byte_start, 5u);
  EXPECT_EQ(inside->glyphs[0].id, open->glyphs[0].id);
  EXPECT_EQ(inside->glyphs[2].byte_start, 2u);
  EXPECT_EQ(inside->glyphs[2].id, close->glyphs[0].id);
  // Runs of different fonts inside one right-to-left paragraph still run right to left: the
  // "!" (Noto Sans) after the Arabic word goes to its left.
  auto mixed = lay("\u0628\u0628!", "mixed");
  ASSERT_EQ(mixed->glyphs.size(), 3u);
  EXPECT_EQ(mixed->font_name(mixed->glyphs[0]), "sans");
  EXPECT_EQ(mixed->glyphs[0].byte_start, 4u);
  EXPECT_EQ(mixed->glyphs[2].byte_start, 0u);
}

TEST_F(LayoutTest, InvisibleCharactersStayWithTheirNeighboursAndTakeNoSpace) {
  // A zero-width joiner and a right-to-left mark that neither font maps.
  auto plain = lay("ab", "latin");
  auto with_controls = lay("a\u200F\u200Db", "latin");
  EXPECT_NEAR(with_controls->width(), plain->width(), 0.01f);
  for (const Glyph& gl : with_controls->glyphs)
    if (gl.byte_start > 0 && gl.byte_start < 7) {
      EXPECT_EQ(gl.advance, 0.0f);
    }
  // A tab is blank space, never a missing-glyph box.
  auto tab = lay("a\tb", "latin");
  for (const Glyph& gl : tab->glyphs) EXPECT_NE(gl.id, 0u);
  EXPECT_GT(tab->width(), plain->width());
}

TEST_F(LayoutTest, LineFeedsAndWrappingMakeRows) {
  auto g = lay("ab\n", "latin");
  ASSERT_EQ(g->rows.size(), 2u);
  EXPECT_TRUE(g->rows[0].ends_with_newline);
  EXPECT_FALSE(g->rows[1].ends_with_newline);
  EXPECT_EQ(g->rows[1].glyph_count(), 0u);
  EXPECT_GT(g->rows[1].height, 0.0f);
  EXPECT_FLOAT_EQ(g->height(), g->rows[0].height + g->rows[1].height);

  auto one = lay("aaa bbb ccc", "latin");
  const float word = lay("aaa ", "latin")->width();
  auto wrapped = lay("aaa bbb ccc", "latin", word * 1.5f);
  ASSERT_EQ(wrapped->rows.size(), 3u);
  EXPECT_EQ(wrapped->rows[1].byte_start, 4u);
  EXPECT_EQ(wrapped->rows[2].byte_start, 8u);
  EXPECT_EQ(wrapped->glyphs.size(), one->glyphs.size());
  EXPECT_FLOAT_EQ(wrapped->rows[1].glyph_count() > 0 ? wrapped->glyphs[wrapped->rows[1].glyph_begin].x : -1, 0.0f);

  // A word wider than the wrap width stays whole on its row.
  auto wide = lay("abcdefghij", "latin", 10.0f);
  EXPECT_EQ(wide->rows.size(), 1u);
  EXPECT_GT(wide->width(), 10.0f);
}

TEST_F(LayoutTest, WrappedArabicRowsStayRightToLeft) {
  const std::string word = "\u0628\u0628\u0628";  // 6 bytes
  const float w = lay(word + " ", "arabic")->width();
  auto g = lay(word + " " + word + " " + word, "arabic", w * 1.5f);
  ASSERT_EQ(g->rows.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    const Row& row = g->rows[r];
    EXPECT_EQ(row.byte_start, 7 * r);
    ASSERT_GE(row.glyph_count(), 3u);
    // Within a row the glyphs' source bytes fall from left to right.
    for (std::uint32_t i = row.glyph_begin + 1; i < row.glyph_end; ++i)
      EXPECT_LT(g->glyphs[i].byte_start, g->glyphs[i - 1].byte_start);
  }
}

TEST_F(LayoutTest, EmptyTextHasOneEmptyRowOfTheFirstFontsHeight) {
  auto empty = lay("", "latin");
  ASSERT_EQ(empty->rows.size(), 1u);
  EXPECT_EQ(empty->glyphs.size(), 0u);
  EXPECT_EQ(empty->width(), 0.0f);
  EXPECT_FLOAT_EQ(empty->height(), lay("x", "latin")->height());
  EXPECT_FALSE(empty->ink.is_finite());
}

TEST_F(LayoutTest, UnknownFamilyLaysOutNothingVisible) {
  auto g = lay("abc", "no-such-family");
  EXPECT_TRUE(g->glyphs.empty());
  EXPECT_EQ(g->width(), 0.0f);
}

TEST_F(LayoutTest, GalleysAreCachedByJobUntilAFrameGoesByUnused) {
  auto a = lay("cached", "latin");
  EXPECT_EQ(a.get(), lay("cached", "latin").get());
  EXPECT_NE(a.get(), ctx.layout("cached", FontId{21.0f, "latin"}, Color::white()).get());
  ctx.run_frame([&](Context& c) { c.layout("cached", FontId{20.0f, "latin"}, Color::white()); });
  EXPECT_EQ(a.get(), lay("cached", "latin").get());  // used during the last frame
  ctx.run_frame([](Context&) {});
  ctx.run_frame([](Context&) {});
  EXPECT_NE(a.get(), lay("cached", "latin").get());  // dropped after an unused frame
}

TEST_F(LayoutTest, SetFontsReplacesTheWholeSet) {
  const auto generation = ctx.fonts_generation();
  auto before = lay("\u0628", "mixed");
  EXPECT_EQ(before->font_name(before->glyphs[0]), "naskh");
  FontDefinitions defs;
  defs.font_data["naskh"] = testing::font_file(testing::kNaskhPath);
  defs.font_data["broken"] = FontData::from_bytes({1, 2, 3, 4});
  defs.families["mixed"] = {"broken", "naskh"};
  const auto failed = ctx.set_fonts(std::move(defs));
  EXPECT_EQ(failed, std::vector<std::string>{"broken"});
  EXPECT_EQ(ctx.fonts_generation(), generation + 1);
  EXPECT_FALSE(ctx.fonts().families.contains("latin"));
  EXPECT_TRUE(lay("A", "latin")->glyphs.empty());
  auto after = lay("\u0628", "mixed");
  ASSERT_EQ(after->glyphs.size(), 1u);
  EXPECT_EQ(after->font_name(after->glyphs[0]), "naskh");
  EXPECT_TRUE(ctx.family_maps("mixed", U'\u0628'));
  EXPECT_FALSE(ctx.family_maps("mixed", U'\U0001F600'));
}

TEST_F(LayoutTest, ExcludedRangesPassCharactersToTheNextFont) {
  FontDefinitions defs = test_fonts();
  defs.font_data["dejavu"] = testing::font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  defs.families["ui"] = {"dejavu", "naskh"};
  ctx.set_fonts(defs);
  auto plain = lay("\u0628", "ui");
  EXPECT_EQ(plain->font_name(plain->glyphs[0]), "dejavu");  // DejaVu Sans has Arabic letters
  defs.font_data["dejavu"].excluded = {{0x0600, 0x06FF}};
  ctx.set_fonts(defs);
  auto excluded = lay("\u0628a", "ui");
  ASSERT_EQ(excluded->glyphs.size(), 2u);
  EXPECT_EQ(excluded->font_name(excluded->glyphs[0]), "dejavu");  // "a", left
  EXPECT_EQ(excluded->font_name(excluded->glyphs[1]), "naskh");
  EXPECT_FALSE(ctx.family_maps("latin", U'\u0628'));
}

TEST_F(LayoutTest, TweakScalesAndShiftsAFont) {
  FontDefinitions defs = test_fonts();
  defs.font_data["sans"].tweak.scale = 2.0f;
  defs.font_data["sans"].tweak.y_offset = 3.0f;
  auto plain = lay("H", "latin");
  ctx.set_fonts(defs);
  auto tweaked = lay("H", "latin");
  EXPECT_NEAR(tweaked->glyphs[0].advance, 2.0f * plain->glyphs[0].advance, 0.01f);
  const float plain_base = plain->rows[0].baseline, tweaked_base = tweaked->rows[0].baseline;
  EXPECT_NEAR(tweaked->glyphs[0].y - tweaked_base, plain->glyphs[0].y - plain_base + 3.0f, 0.01f);
}

TEST(DefaultFonts, HoldTheInterfaceFamilies) {
  Context ctx;
  const FontDefinitions defs = ctx.fonts();
  ASSERT_TRUE(defs.families.contains(kProportional));
  ASSERT_TRUE(defs.families.contains(kMonospace));
  EXPECT_FALSE(defs.families.at(kProportional).empty());
  EXPECT_FALSE(defs.families.at(kMonospace).empty());
  auto g = ctx.layout("Volmek", FontId::proportional(13.0f));
  ASSERT_EQ(g->glyphs.size(), 6u);
  for (const Glyph& gl : g->glyphs) EXPECT_NE(gl.id, 0u);
  // Once the Arabic interface font is appended, Arabic goes to it even though the Latin
  // font maps some Arabic letters.
  FontDefinitions with_arabic = defs;
  with_arabic.font_data[kUiArabic] = testing::font_file(testing::kNaskhPath);
  with_arabic.families[kProportional].push_back(kUiArabic);
  ctx.set_fonts(with_arabic);
  auto ar = ctx.layout("\u0628\u0628 abc", FontId::proportional(13.0f));
  for (const Glyph& gl : ar->glyphs)
    EXPECT_EQ(ar->font_name(gl), std::string_view(gl.byte_start < 4 ? kUiArabic : kUiSans)) << gl.byte_start;
  auto m = ctx.layout("iiWW", FontId::monospace(13.0f));
  ASSERT_EQ(m->glyphs.size(), 4u);
  EXPECT_FLOAT_EQ(m->glyphs[0].advance, m->glyphs[3].advance);
}

}  // namespace
}  // namespace vo::gui
