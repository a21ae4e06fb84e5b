// A face's layout tables as the parser reads them: the record's `features` and `arabic`
// fields, and layout faults failing the whole face.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "layout_builder.h"
#include "real_font_layouts.h"
#include "sfnt_builder.h"
#include "vo/fontindex/parser.h"

namespace vo::fontindex {
namespace {

using Strings = std::vector<std::string>;

// Under arab, the language system lists features 0 to 3 (init, medi, fina, rlig). liga (index 4)
// is reachable only through DFLT. The first three features share the single-substitution lookup 0,
// and rlig and liga share the ligature lookup 1.
test::Bytes arabic_gsub() {
  return test::layout_table(test::LayoutSpec{
      .scripts = {{"DFLT", test::LangSys{{4}}}, {"arab", test::LangSys{{0, 1, 2, 3}}}},
      .features = {{"init", {0}}, {"medi", {0}}, {"fina", {0}}, {"rlig", {1}}, {"liga", {1}}},
      .lookups = {{1, {test::single_subst()}}, {4, {test::ligature_subst()}}},
  });
}

// Both GPOS features sit under arab: mark runs a mark-to-base lookup and kern a pair-positioning
// lookup.
test::Bytes arabic_gpos() {
  return test::layout_table(test::LayoutSpec{
      .scripts = {{"arab", test::LangSys{{0, 1}}}},
      .features = {{"mark", {0}}, {"kern", {1}}},
      .lookups = {{4, {test::mark_to_base()}}, {2, {test::pair_pos()}}},
  });
}

// Arabic alef and beh, or Latin A only.
test::Bytes cmap_for(bool arabic) {
  if (arabic) return test::cmap12({{0x0627, 0x0628, 1}, {0x41, 0x41, 1}});
  return test::cmap12({{0x41, 0x41, 1}});
}

// Starts from minimal_tables and always replaces cmap. A layout table is set only when one is
// given, so nullopt leaves it out of the font while an empty Bytes still puts a zero-length table
// in it, as the "empty GSUB" case relies on.
test::Bytes face(bool arabic, std::optional<test::Bytes> gsub, std::optional<test::Bytes> gpos) {
  test::Tables t = test::minimal_tables();
  test::set_table(t, "cmap", cmap_for(arabic));
  if (gsub) test::set_table(t, "GSUB", *gsub);
  if (gpos) test::set_table(t, "GPOS", *gpos);
  return test::sfnt(t);
}

// Each case gives the sorted, deduplicated GSUB and GPOS feature tags the parser must record and
// the readiness expected, where nullopt means the face does not cover Arabic.
TEST(LayoutFace, RecordFieldsFromTheFaceTables) {
  struct Case {
    const char* name;
    test::Bytes font;
    Strings gsub, gpos;
    std::optional<ArabicReadiness> arabic;
  };
  const ArabicReadiness ready{true, true, true, true, ArabicVerdict::Ready};
  const ArabicReadiness nothing{false, false, false, false, ArabicVerdict::MissingFeatures};
  const std::vector<Case> cases = {
      {"Arabic face with both tables", face(true, arabic_gsub(), arabic_gpos()),
       {"fina", "init", "liga", "medi", "rlig"}, {"kern", "mark"}, ready},
      // Readiness belongs to faces that cover Arabic, whatever their tables say.
      {"Latin face with Arabic tables", face(false, arabic_gsub(), arabic_gpos()),
       {"fina", "init", "liga", "medi", "rlig"}, {"kern", "mark"}, std::nullopt},
      {"Arabic face without layout tables", face(true, std::nullopt, std::nullopt), {}, {},
       nothing},
      {"Arabic face without GPOS", face(true, arabic_gsub(), std::nullopt),
       {"fina", "init", "liga", "medi", "rlig"}, {},
       ArabicReadiness{true, true, false, true, ArabicVerdict::MissingFeatures}},
  };
  for (const auto& c : cases) {
    auto faces = parse_font(c.font, "face.ttf");
    ASSERT_TRUE(faces) << c.name << ": " << faces.error().message();
    ASSERT_EQ(faces->size(), 1u);
    const FaceRecord& f = faces->front();
    EXPECT_EQ(f.features.gsub, c.gsub) << c.name;
    EXPECT_EQ(f.features.gpos, c.gpos) << c.name;
    EXPECT_EQ(f.arabic, c.arabic) << c.name;
    // arabic_style must be present exactly when readiness is, so both follow the same
    // Arabic-coverage decision.
    EXPECT_EQ(f.arabic_style.has_value(), c.arabic.has_value()) << c.name;
  }
}

// Each fault must make parse_font fail as a whole, with its error message, rather than just
// emptying the layout fields of the record.
TEST(LayoutFace, LayoutFaultsFailTheFace) {
  test::LayoutSpec bad_tag{
      .scripts = {{"arab", test::LangSys{{0}}}},
      .features = {{"rl\x7F"
                    "g",
                    {0}}},
      .lookups = {{1, {test::single_subst()}}},
  };
  // Lookup 0 (GPOS context) calls lookup 1, and lookup 1 (GPOS chaining context) calls lookup 0.
  // The walk therefore never bottoms out and stops one level past the default limit of 16.
  test::LayoutSpec cycle{
      .scripts = {{"arab", test::LangSys{{0}}}},
      .features = {{"mark", {0}}},
      .lookups = {{7, {test::context3(1, {{0, 1}})}}, {8, {test::chain3(1, {{0, 0}})}}},
  };
  // Shares bad_tag's scripts and features but carries major version 2, so the expected message
  // shows the header check failing first.
  test::LayoutSpec version2 = bad_tag;
  version2.major = 2;
  struct Case {
    const char* name;
    test::Bytes font;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"0x7F in a GSUB feature tag", face(true, test::layout_table(bad_tag), arabic_gpos()),
       "malformed font: non-ASCII table/feature tag"},
      {"GPOS lookups calling each other", face(true, arabic_gsub(), test::layout_table(cycle)),
       "LookupNesting limit 16 exceeded (17)"},
      // GSUB is inspected first.
      {"both tables bad", face(true, test::layout_table(version2), test::layout_table(bad_tag)),
       "malformed font: layout version"},
      // A GSUB in the directory with no bytes is not an absent GSUB.
      {"empty GSUB", face(false, test::Bytes{}, std::nullopt), "malformed font: table bounds"},
  };
  for (const auto& c : cases) {
    auto faces = parse_font(c.font, "face.ttf");
    ASSERT_FALSE(faces) << c.name;
    EXPECT_EQ(faces.error().message(), c.message) << c.name;
  }
}

// Expected values were read with fontTools from the Debian packages' files.
TEST(LayoutFace, RealFontRecords) {
  // If any listed font file is missing, GTEST_SKIP returns from the whole test, so the remaining
  // entries are skipped too.
  for (const auto& c : test::real_font_layouts()) {
    SCOPED_TRACE(c.path);
    if (!std::filesystem::exists(c.path)) GTEST_SKIP() << "font package not installed";
    auto faces = parse_font_file(c.path);
    ASSERT_TRUE(faces) << faces.error().message();
    // Only the first face of each file is compared.
    const FaceRecord& f = faces->front();
    EXPECT_EQ(f.features.gsub, c.gsub);
    EXPECT_EQ(f.features.gpos, c.gpos);
    ASSERT_EQ(f.arabic.has_value(), c.covers_arabic);
    if (f.arabic) {
      EXPECT_EQ(f.arabic->verdict, c.verdict);
      // A Ready verdict must also come with the joining, rlig and mark flags all set.
      if (c.verdict == ArabicVerdict::Ready) {
        EXPECT_TRUE(f.arabic->joining && f.arabic->rlig && f.arabic->mark);
      }
    }
  }
}

}  // namespace
}  // namespace vo::fontindex
