/*
 * Exercises the checks run on a previewed face before it is drawn. check looks at one installed
 * family that must hold a single font. It reports, in code point order, the characters the font
 * lacks, shapes the run only when none are missing, and counts glyphs and notdef results.
 * Successful results are cached per family and run in context memory up to a bound, while errors
 * are not cached. Further tests cover the catalogue's choice between a language sample and a plain
 * list of missing letters, and how missing characters are labelled with the interface font or as
 * code points.
 */
#include <gtest/gtest.h>

#include <map>

#include "fixtures.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/loader.h"
#include "vo/preview/safety.h"

namespace vo::preview {
namespace {

using namespace testing;

// Adds a family holding only the given font (as the loader installs a previewed face).
void install(gui::Context& ctx, const std::string& name, const Bytes& bytes, std::uint32_t index = 0) {
  // The current definitions are copied and set back with the new entry added, so families
  // installed earlier stay in place.
  gui::FontDefinitions defs = ctx.fonts();
  defs.font_data[name] = gui::FontData::from_bytes(bytes, index);
  defs.families[name] = {name};
  ctx.set_fonts(std::move(defs));
}

TEST(Check, CharacterMapAndShapingRules) {
  gui::Context ctx;
  install(ctx, "latin", read_file(kLatinPath));
  install(ctx, "naskh", read_file(kNaskhPath));
  struct Case {
    const char* family;
    std::string run;
    std::vector<char32_t> missing;
    bool passes;
  };
  const Case cases[] = {
      {"latin", "A\nB", {}, true},
      {"latin", "A\tB", {}, true},                    // tab checked as a blank
      {"latin", "A\u2009B\u202FC", {}, true},         // thin and narrow no-break space
      {"latin", "A\u200DB\u200E\u2066C\u2069", {}, true},  // joiner and direction controls
      {"naskh", "ba b", {U'a', U'b'}, false},         // each once, in code point order
      {"latin", "\u0633\u0644\u0627\u0645", {0x0627, 0x0633, 0x0644, 0x0645}, false},
      {"naskh", "\u0633\u0644\u0627\u0645", {}, true},
      {"latin", "", {}, true},
  };
  for (const auto& c : cases) {
    const Check r = check(ctx, c.family, c.run);
    EXPECT_EQ(r.missing, c.missing) << c.family << " " << c.run;
    EXPECT_EQ(r.passes(), c.passes) << c.family << " " << c.run;
    EXPECT_FALSE(r.error) << c.run;
    // A run with missing characters is never shaped, so its glyph count stays zero.
    if (!r.missing.empty()) {
      EXPECT_EQ(r.glyphs, 0u) << "not shaped when characters are missing";
    }
  }
  EXPECT_EQ(check(ctx, "naskh", "\u0633\u0644\u0627\u0645").notdef, 0u);
  // A fully covered Arabic run shapes to glyphs with no notdef among them.
  EXPECT_GT(check(ctx, "naskh", "\u0633\u0644\u0627\u0645").glyphs, 0u);
}

// Every family here gives its own error: a family with two fonts, a family naming no font data, a
// family that is not installed, and bytes the renderer cannot read.
TEST(Check, ErrorsAreNeverCached) {
  gui::Context ctx;
  const Bytes latin = read_file(kLatinPath);
  gui::FontDefinitions defs = ctx.fonts();
  defs.font_data["a"] = gui::FontData::from_bytes(latin);
  defs.font_data["b"] = gui::FontData::from_bytes(read_file(kNaskhPath));
  defs.families["two"] = {"a", "b"};
  defs.families["ghost"] = {"nobody"};
  defs.font_data["junk"] = gui::FontData::from_bytes(Bytes(64, 1));
  defs.families["junk"] = {"junk"};
  ctx.set_fonts(std::move(defs));
  const struct {
    const char* family;
    const char* error;
  } cases[] = {
      {"two", "preview family must contain exactly one face"},
      {"ghost", "face bytes unavailable"},
      {"absent", "face is not installed"},
      {"junk", "renderer cannot read this face"},
  };
  for (const auto& c : cases) {
    const Check r = check(ctx, c.family, "A");
    EXPECT_EQ(r.error, c.error) << c.family;
    EXPECT_FALSE(r.passes());
  }
  auto* cache = ctx.memory().get<std::map<std::pair<std::string, std::string>, Check, std::less<>>>(kRunCacheId);
  // The run cache either does not exist yet or is empty, because error results are never stored.
  EXPECT_TRUE(!cache || cache->empty());
}

TEST(Check, NotdefFromShapingFails) {
  // In this font every character is mapped, but shaping substitutes notdef for each A. The test
  // shows that the notdef count is checked on its own, apart from the missing list.
  const Check r = check_data(gui::FontData::from_bytes(notdef_by_substitution_font()), "AA");
  EXPECT_TRUE(r.missing.empty());
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.glyphs, 2u);
  EXPECT_EQ(r.notdef, 2u);
  EXPECT_FALSE(r.passes());
}

TEST(Check, CacheIsEmptiedAtItsBound) {
  gui::Context ctx;
  install(ctx, "latin", read_file(kLatinPath));
  using Cache = std::map<std::pair<std::string, std::string>, Check, std::less<>>;
  // 256 distinct runs fill the cache exactly to its bound.
  for (int i = 0; i < 256; ++i) check(ctx, "latin", "A" + std::to_string(i));
  ASSERT_EQ(ctx.memory().get<Cache>(kRunCacheId)->size(), 256u);
  check(ctx, "latin", "A0");  // a hit adds nothing
  EXPECT_EQ(ctx.memory().get<Cache>(kRunCacheId)->size(), 256u);
  // A new run at the bound clears the cache first, so only that run remains and the size drops to
  // 1.
  check(ctx, "latin", "B");
  EXPECT_EQ(ctx.memory().get<Cache>(kRunCacheId)->size(), 1u);
}

TEST(Catalogue, SampleOrCoveredLettersAndMissing) {
  gui::Context ctx;
  install(ctx, "latin", read_file(kLatinPath));
  install(ctx, "naskh", read_file(kNaskhPath));
  // The CJK family uses face 1 of its collection, so it checks a face that is not the first.
  install(ctx, "cjk", read_file(kCjkPath), 1);
  const auto& ar = *langs::get("ar");
  const auto& en = *langs::get("en");

  // When the font does not cover the sample, the result has no sample and no text, only a sorted
  // list of missing letters.
  const CatalogueText latin_ar = catalogue(ctx, "latin", ar);
  EXPECT_FALSE(latin_ar.sample);
  EXPECT_TRUE(latin_ar.text.empty());
  EXPECT_FALSE(latin_ar.missing.empty());
  EXPECT_TRUE(std::is_sorted(latin_ar.missing.begin(), latin_ar.missing.end()));

  const CatalogueText naskh_ar = catalogue(ctx, "naskh", ar);
  EXPECT_TRUE(naskh_ar.sample);
  EXPECT_EQ(naskh_ar.text, ar.sample);
  EXPECT_TRUE(naskh_ar.missing.empty());

  EXPECT_TRUE(catalogue(ctx, "latin", en).sample);
  EXPECT_TRUE(catalogue(ctx, "cjk", *langs::get("zh-Hans")).sample);

  // Unavailable font data: nothing cached, asked again later.
  const CatalogueText none = catalogue(ctx, "absent", en);
  EXPECT_FALSE(none.sample);
  EXPECT_TRUE(none.text.empty());
  using Cache = std::map<std::pair<std::string, std::string>, CatalogueText, std::less<>>;
  const Cache* cache = ctx.memory().get<Cache>(kCatalogueCacheId);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->count({"absent", "en"}), 0u);
  EXPECT_EQ(cache->count({"latin", "en"}), 1u);
}

TEST(MissingLabel, InterfaceFontDrawsOrCodePoint) {
  gui::Context ctx;
  // The loader is built only so that the interface Arabic font joins the proportional family.
  PreviewFonts loader(ctx);
  EXPECT_EQ(ui_character(ctx, U'\u00E9'), "\u00E9");
  // A character the interface fonts cannot draw is shown as U+ and hexadecimal, with at least four
  // digits.
  EXPECT_EQ(ui_character(ctx, U'\u4E2D'), "U+4E2D");
  EXPECT_EQ(ui_character(ctx, U'\U0001FA80'), "U+1FA80");
  EXPECT_EQ(ui_character(ctx, U'\u0633'), "\u0633") << "the interface Arabic font is in the family";
  EXPECT_EQ(code_point_text(U'A'), "U+0041");
  // Labels are joined with a middle dot between spaces, and an empty list gives an empty string.
  EXPECT_EQ(missing_label(ctx, {U'\u00E9', U'\U0001FA80'}), "\u00E9 \u00B7 U+1FA80");
  EXPECT_EQ(missing_label(ctx, {}), "");
}

}  // namespace
}  // namespace vo::preview
