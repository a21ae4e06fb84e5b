// GSUB/GPOS inspection and Arabic readiness over tables built byte by byte and real fonts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "layout_builder.h"
#include "layout.h"
#include "real_font_layouts.h"
#include "vo/fontindex/sfnt.h"

namespace vo::fontindex {
namespace {

using namespace test;
using Bytes = test::Bytes;
using Strings = std::vector<std::string>;

// Dereferences Budget::create without checking it, so the limits passed must be ones that create
// accepts.
Budget make_budget(const Limits& limits = {}) { return *Budget::create(limits); }

// The error message, or "ok" with the result in `out`.
std::string run(const Bytes& bytes, bool is_gsub, const Limits& limits = {},
                LayoutInspection* out = nullptr) {
  // Collapses inspect's result into one string so that case tables can compare a single value. out
  // is written only on success, so a failure leaves the caller's object as it was.
  Budget budget = make_budget(limits);
  auto r = inspect(bytes, is_gsub, budget);
  if (!r) return r.error().message();
  if (out) *out = *r;
  return "ok";
}

// --- Fixtures -------------------------------------------------------------------------

Bytes patched(Bytes b, std::size_t at, std::uint32_t v) {
  // b is taken by value, so the caller's buffer stays unchanged. The cases use this to null or
  // redirect header and list offsets.
  patch16(b, at, v);
  return b;
}

// GSUB: init, medi, fina, rlig under arab (rlig possibly without lookups), liga under DFLT.
LayoutSpec arabic_gsub(bool rlig_has_lookups = true) {
  // Feature indices are 0 init, 1 medi, 2 fina, 3 rlig and 4 liga, and arab's default language
  // system lists 0 to 3. With rlig_has_lookups false, rlig stays listed under arab but references
  // no lookup.
  return LayoutSpec{
      .scripts = {{"DFLT", LangSys{{4}}}, {"arab", LangSys{{0, 1, 2, 3}}}},
      .features = {{"init", {0}},
                   {"medi", {0}},
                   {"fina", {0}},
                   {"rlig", rlig_has_lookups ? std::vector<std::uint16_t>{1}
                                             : std::vector<std::uint16_t>{}},
                   {"liga", {1}}},
      .lookups = {{1, {single_subst()}}, {4, {ligature_subst()}}},
  };
}

// GPOS: mark and kern; mark attached to arab, or to latn only.
LayoutSpec arabic_gpos(bool mark_under_arab) {
  // With mark_under_arab false, arab lists only kern (index 1), and mark (index 0) is reachable
  // only through latn.
  return LayoutSpec{
      .scripts = {{"arab", LangSys{mark_under_arab ? std::vector<std::uint16_t>{0, 1}
                                                   : std::vector<std::uint16_t>{1}}},
                  {"latn", LangSys{{0}}}},
      .features = {{"mark", {0}}, {"kern", {1}}},
      .lookups = {{4, {mark_to_base()}}, {2, {pair_pos()}}},
  };
}

// A valid one-lookup GSUB that the malformed cases start from.
LayoutSpec small_gsub() {
  // One DFLT script whose default language system lists liga (feature 0), which calls lookup 0, a
  // ligature substitution. That gives a valid table of about the smallest shape.
  return LayoutSpec{
      .scripts = {{"DFLT", LangSys{{0}}}},
      .features = {{"liga", {0}}},
      .lookups = {{4, {ligature_subst()}}},
  };
}

// The script and feature are kept, so liga still calls lookup 0. An empty list therefore fails
// with the feature lookup index error, as the null LookupList case shows.
Bytes small_gsub_with(std::vector<Lookup> lookups) {
  LayoutSpec t = small_gsub();
  t.lookups = std::move(lookups);
  return layout_table(t);
}

// Lookups 0..n-1 where lookup i calls lookup next(i) through a context rule, or nothing
// when next(i) is none; each callee is a single substitution.
Bytes chain_of(std::size_t n, const std::function<std::optional<std::uint16_t>(std::size_t)>& next) {
  // Each caller is a GSUB context lookup (type 5) of one input glyph with one record at sequence
  // index 0 calling next(i). For example, n = 2 with next(i) = 1 - i gives 0 → 1 → 0.
  LayoutSpec t = small_gsub();
  t.lookups.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (auto callee = next(i))
      t.lookups.push_back({5, {context3(1, {{0, *callee}})}});
    else
      t.lookups.push_back({1, {single_subst()}});
  }
  return layout_table(t);
}

// --- Features and the arab set ------------------------------------------------------------

TEST(LayoutInspect, FeatureTagsSortedUniqueAndArabSetFromItsLanguageSystems) {
  // Trace for arab: the default language system lists feature 1 (init), and the record names
  // required feature 2 (rlig) and lists feature 4 (fina, which has no lookups). So arab is {init,
  // rlig}. latn's features 0 and 5 stay out of arab but count in the full feature list.
  LayoutSpec t{
      .scripts = {{"latn", LangSys{{0, 5}}},
                  // arab: default language system, a language system record with a
                  // required feature, and a feature without lookups that must not count.
                  {"arab", LangSys{{1}}, {LangSys{{4}, 2}}}},
      .features = {{"liga", {0}},
                   {"init", {0}},
                   {"rlig", {0}},
                   {"liga", {0}},
                   {"fina", {}},
                   {"ab  ", {0}}},
      .lookups = {{4, {ligature_subst()}}},
  };
  LayoutInspection got;
  ASSERT_EQ(run(layout_table(t), true, {}, &got), "ok");
  // liga appears once despite two records. fina is listed even though it is excluded from arab.
  // "ab  " sorts first and keeps its trailing spaces.
  EXPECT_EQ(got.features, (Strings{"ab  ", "fina", "init", "liga", "rlig"}));
  EXPECT_EQ(got.arab, (Strings{"init", "rlig"}));
}

// calt calls lookups 1 to 4 and ccmp calls lookup 5, so every walked kind is reached from a
// feature. Lookup 4 sets flag 0x0010 with mark filtering set 0, and lookup 5 extends to type 8, a
// leaf in GSUB.
TEST(LayoutInspect, AcceptsVersionOneOneAndEveryWalkedLookupKind) {
  // Context formats 1 and 3, chaining formats 2 and 3 and an extension, all calling
  // lookup 0; a minor version 1 header with its FeatureVariations offset.
  LayoutSpec t{
      .scripts = {{"arab", LangSys{{0, 1}}}},
      .features = {{"calt", {1, 2, 3, 4}}, {"ccmp", {5}}},
      .lookups = {{1, {single_subst()}},
                  {5, {context1(2, {{1, 0}}), context3(2, {{0, 0}, {1, 0}})}},
                  {6, {chain2(2, {{1, 0}})}},
                  {6, {chain3(1, {{0, 0}})}},
                  {7, {extension(6, chain3(2, {{1, 0}}))}, 0x0010, 0},
                  {7, {extension(8, leaf(1, 10))}}},
      .minor = 1,
  };
  LayoutInspection got;
  ASSERT_EQ(run(layout_table(t), true, {}, &got), "ok");
  EXPECT_EQ(got.features, (Strings{"calt", "ccmp"}));
  // Both features sit in arab's default language system, so both count for arab.
  EXPECT_EQ(got.arab, (Strings{"calt", "ccmp"}));

  // An extension to pair positioning, then chaining and context lookups and a type 6 leaf. The
  // context lookup calls lookup 3. The only script is DFLT, so arab comes out empty.
  LayoutSpec gpos{
      .scripts = {{"DFLT", LangSys{{0}}}},
      .features = {{"kern", {0, 1, 2}}, {"mkmk", {3}}},
      .lookups = {{9, {extension(2, pair_pos())}},
                  {8, {chain3(1, {{0, 0}})}},
                  {7, {context3(1, {{0, 3}})}},
                  {6, {leaf(1, 12)}}},
  };
  // got is reused from the GSUB run. inspect replaces it wholesale on success, so the empty arab
  // shows the GPOS result rather than leftovers.
  ASSERT_EQ(run(layout_table(gpos), false, {}, &got), "ok");
  EXPECT_EQ(got.features, (Strings{"kern", "mkmk"}));
  EXPECT_TRUE(got.arab.empty());
}

// Stylistic sets and character variants carry the name ID of their name in FeatureParams;
// damaged parameters lose the name only, never the face.
TEST(LayoutInspect, StylisticSetAndVariantNames) {
  // Builds the shortest FeatureParams, a version and one name ID. The cv07 case writes a longer
  // block: version 0, label name ID 300, then four zero fields.
  const auto params = [](std::uint16_t version, std::uint16_t name_id) { return ByteWriter().u16(version).u16(name_id).b; };
  const struct {
    const char* name;
    std::vector<Feature> features;
    std::vector<FeatureName> want;
  } cases[] = {
      {"a set and a variant", {{"ss01", {}, params(0, 256)}, {"cv07", {}, ByteWriter().u16(0).u16(300).u16(0).u16(0).u16(0).u16(0).b}},
       {{"cv07", 300}, {"ss01", 256}}},
      {"the first record of a tag", {{"ss02", {}, params(0, 260)}, {"ss02", {}, params(0, 261)}}, {{"ss02", 260}}},
      {"not a set or variant", {{"liga", {}, params(0, 256)}, {"ss00", {}, params(0, 256)}, {"ss21", {}, params(0, 256)}}, {}},
      {"another version", {{"ss01", {}, params(1, 256)}}, {}},
      {"a standard name ID", {{"ss01", {}, params(0, 17)}}, {}},
      {"past the table", {{"ss01", {}, {}, 0xFFF0}}, {}},
      {"no parameters", {{"ss01", {}}}, {}},
  };
  for (const auto& c : cases) {
    LayoutInspection got;
    // No scripts and no lookups: features without lookups are accepted, and only their parameters
    // matter here. Names come back sorted by tag, so cv07 precedes ss01.
    ASSERT_EQ(run(layout_table({.scripts = {}, .features = c.features, .lookups = {}}), true, {}, &got), "ok") << c.name;
    EXPECT_EQ(got.names, c.want) << c.name;
    // GPOS never names them.
    ASSERT_EQ(run(layout_table({.scripts = {}, .features = c.features, .lookups = {}}), false, {}, &got), "ok") << c.name;
    EXPECT_TRUE(got.names.empty()) << c.name;
  }
}

// The font's own name in the interface language, else English, else any.
TEST(FeatureUiName, PicksTheLanguageThenEnglish) {
  // Trace: ss01 in "ar" matches the "ar-EG" record, and in "en" it matches "en-US". ss02 has no
  // Arabic record, so it falls back to "en". ss03 has neither, so it takes the only record, "fr".
  // ss04 has no name ID and yields nullopt.
  FaceRecord face;
  face.features.names = {{"ss01", 256}, {"ss02", 257}, {"ss03", 258}};
  face.names.localized = {{"ar-EG", 256, "ألف مفتوحة"}, {"en-US", 256, "Open alef"}, {"en", 257, "Swash kaf"},
                          {"fr", 258, "Variante"}};
  EXPECT_EQ(feature_ui_name(face, "ss01", "ar"), "ألف مفتوحة");
  EXPECT_EQ(feature_ui_name(face, "ss01", "en"), "Open alef");
  EXPECT_EQ(feature_ui_name(face, "ss02", "ar"), "Swash kaf");
  EXPECT_EQ(feature_ui_name(face, "ss03", "ar"), "Variante");
  EXPECT_EQ(feature_ui_name(face, "ss04", "en"), std::nullopt);
}

TEST(LayoutInspect, NullLookupListIsAnEmptyList) {
  // The stub table of fonts without lookups: one script, no features, no LookupList.
  LayoutSpec t{.scripts = {{"DFLT", LangSys{{}}}}, .features = {}, .lookups = {}};
  Bytes b = layout_table(t);
  // got is preloaded with non-empty values, so the equality below proves that success overwrote
  // every field.
  LayoutInspection got{{"x"}, {"y"}};
  // Offset 8 is the LookupList offset in a version 1.0 header. Setting it to 0 here is accepted
  // because no feature calls a lookup.
  ASSERT_EQ(run(patched(b, 8, 0), true, {}, &got), "ok");
  EXPECT_EQ(got, LayoutInspection{});

  // Features that use no lookups are still listed.
  t.features = {{"liga", {}}};
  t.scripts = {{"arab", LangSys{{0}}}};
  // Read as GPOS with liga under arab: liga is still listed, but a feature without lookups does
  // not count toward arab.
  ASSERT_EQ(run(patched(layout_table(t), 8, 0), false, {}, &got), "ok");
  EXPECT_EQ(got.features, Strings{"liga"});
  EXPECT_TRUE(got.arab.empty());
}

// --- Malformed tables -----------------------------------------------------------------

struct BadCase {
  const char* name;
  bool is_gsub;
  // A builder rather than bytes, so each case constructs its table when it runs and cases can
  // reuse the spec helpers.
  std::function<Bytes()> bytes;
  // The detail after "malformed font: ", which MalformedTablesFailWithTheirMessage prefixes.
  const char* message;
};

const std::vector<BadCase>& bad_cases() {
  // Built once on first call and shared afterwards.
  static const std::vector<BadCase> cases = {
      {"empty table", true, [] { return Bytes{}; }, "table bounds"},
      {"one byte", true, [] { return Bytes{0}; }, "table bounds"},
      {"major version 0", true, [] { return Bytes{0, 0, 0, 0}; }, "layout version"},
      {"version 2.0", true,
       [] {
         LayoutSpec t = small_gsub();
         t.major = 2;
         return layout_table(t);
       },
       "layout version"},
      {"version 1.2", true, [] { return Bytes{0, 1, 0, 2, 0, 0, 0, 0, 0, 0}; }, "layout version"},
      {"major only", true, [] { return Bytes{0, 1, 0}; }, "table bounds"},
      {"header cut before LookupList offset", true, [] { return Bytes{0, 1, 0, 0, 0, 10, 0, 10}; },
       "table bounds"},
      {"null LookupList under a feature with a lookup", true,
       [] { return patched(layout_table(small_gsub()), 8, 0); }, "feature lookup index"},
      {"LookupList past the end", true,
       [] {
         // An offset one past the end is rejected as a bad offset. The next case, with the offset
         // exactly at the end, passes that check and fails instead on reading the list's count.
         Bytes b = layout_table(small_gsub());
         return patched(b, 8, static_cast<std::uint32_t>(b.size() + 1));
       },
       "table offset"},
      {"LookupList at the very end", true,
       [] {
         Bytes b = layout_table(small_gsub());
         return patched(b, 8, static_cast<std::uint32_t>(b.size()));
       },
       "table bounds"},
      {"null lookup offset", true,
       [] {
         Bytes b = layout_table(small_gsub());
         // The LookupList count takes 2 bytes, so +2 is lookup 0's offset.
         return patched(b, lookup_list_at(b) + 2, 0);
       },
       "null required layout offset"},
      {"lookup without subtables", true, [] { return small_gsub_with({{4, {}}}); },
       "empty layout lookup"},
      {"mark filtering set missing", true,
       [] {
         // The lookup's subtable offset array ends the table; only the flag asks for more.
         Bytes b = small_gsub_with({{4, {Bytes{}}, 0x0010}});
         return b;
       },
       "table bounds"},
      {"same lookup without the flag reaches its empty subtable", true,
       [] { return small_gsub_with({{4, {Bytes{}}}}); }, "layout leaf header"},
      {"null subtable offset", true,
       [] {
         Bytes b = layout_table(small_gsub());
         // +4 skips the list's count and its single offset to reach the lookup table, and +6 skips
         // type, flag and subtable count, landing on the first subtable offset.
         return patched(b, lookup_list_at(b) + 4 + 6, 0);
       },
       "null required layout offset"},
      {"subtable past the end", true,
       [] {
         Bytes b = layout_table(small_gsub());
         return patched(b, lookup_list_at(b) + 4 + 6, 0x7000);
       },
       "table offset"},
      {"GSUB type 0", true, [] { return small_gsub_with({{0, {single_subst()}}}); }, "lookup type"},
      {"GSUB type 9", true, [] { return small_gsub_with({{9, {single_subst()}}}); }, "lookup type"},
      {"GPOS type 10", false, [] { return small_gsub_with({{10, {pair_pos()}}}); }, "lookup type"},
      {"extension format 2", true,
       [] { return small_gsub_with({{7, {extension(1, single_subst(), 2)}}}); },
       "extension format"},
      {"GSUB extension in extension", true,
       [] { return small_gsub_with({{7, {extension(7, extension(1, single_subst()))}}}); },
       "nested extension lookup"},
      {"GPOS extension in extension", false,
       [] { return small_gsub_with({{9, {extension(9, extension(2, pair_pos()))}}}); },
       "nested extension lookup"},
      {"extension offset inside its own header", true,
       [] { return small_gsub_with({{7, {extension(1, single_subst(), 1, 4)}}}); },
       "extension offset"},
      {"extension offset past the end", true,
       [] { return small_gsub_with({{7, {extension(1, single_subst(), 1, 0x10000)}}}); },
       "table offset"},
      {"extension target of a bad type", true,
       [] { return small_gsub_with({{7, {extension(0, single_subst())}}}); }, "lookup type"},
      {"context format 4", true, [] { return small_gsub_with({{5, {Bytes{0, 4, 0, 0}}}}); },
       "context format"},
      {"GPOS chaining format 0", false, [] { return small_gsub_with({{8, {Bytes{0, 0}}}}); },
       "context format"},
      {"context format 3 without glyphs", true,
       [] { return small_gsub_with({{5, {context3(0, {})}}}); }, "empty context"},
      {"context format 1 rule without glyphs", true,
       [] { return small_gsub_with({{5, {context1(0, {})}}}); }, "empty context"},
      {"chaining format 3 without input", true,
       [] { return small_gsub_with({{6, {chain3(0, {})}}}); }, "empty chaining context"},
      {"chaining format 2 rule without input", false,
       [] { return small_gsub_with({{8, {chain2(0, {})}}}); }, "empty chaining context"},
      {"null rule offset", true,
       [] {
         // In context1's output, bytes 0 to 9 are the subtable header with its two rule-set
         // offsets. The second rule set starts at 10, with its rule count at 10 and its one rule
         // offset at 12.
         Bytes sub = context1(1, {});
         patch16(sub, 12, 0);  // the rule set's only rule
         return small_gsub_with({{5, {sub}}});
       },
       "null required layout offset"},
      {"sequence index at the input length", true,
       [] {
         // Lookup 0 exists, so the only fault is index 1 in a one-glyph input, where valid indices
         // run 0 to glyph count minus 1.
         return small_gsub_with({{1, {single_subst()}}, {5, {context3(1, {{1, 0}})}}});
       },
       "context sequence index"},
      {"sequence index past a class rule's input", false,
       [] { return small_gsub_with({{2, {pair_pos()}}, {8, {chain2(2, {{2, 0}})}}}); },
       "context sequence index"},
      {"context calls a lookup that does not exist", true,
       [] { return small_gsub_with({{5, {context3(1, {{0, 1}})}}}); }, "context lookup index"},
      {"sequence records cut by the end", true,
       [] {
         Bytes sub = context3(1, {{0, 0}});
         sub.resize(8);  // the record's lookup index is gone, and so is the coverage
         return small_gsub_with({{5, {sub}}});
       },
       "table bounds"},
      {"GSUB type 2 format 2", true, [] { return small_gsub_with({{2, {leaf(2, 6)}}}); },
       "layout leaf header"},
      {"GSUB type 1 format 3", true, [] { return small_gsub_with({{1, {leaf(3, 6)}}}); },
       "layout leaf header"},
      {"GSUB type 8 header cut", true,
       [] { return small_gsub_with({{8, {Bytes{0, 1, 0, 0, 0, 0, 0, 0}}}}); },
       "layout leaf header"},
      {"GPOS type 5 header cut", false,
       [] { return small_gsub_with({{5, {Bytes{0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0}}}}); },
       "layout leaf header"},
      {"GPOS pair format 2 header cut", false,
       [] { return small_gsub_with({{2, {Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0, 0}}}}); },
       "layout leaf header"},
      {"null coverage", true,
       [] {
         Bytes sub = single_subst();
         // Byte 2 of a leaf is its coverage offset.
         patch16(sub, 2, 0);
         return small_gsub_with({{1, {sub}}});
       },
       "null required layout offset"},
      {"coverage past the end", false,
       [] {
         Bytes sub = mark_to_base();
         // 0x6000 lies far beyond this small table.
         patch16(sub, 2, 0x6000);
         return small_gsub_with({{4, {sub}}});
       },
       "table offset"},
      {"coverage format 3", true,
       [] { return small_gsub_with({{1, {leaf(1, 6, Bytes{0, 3, 0, 0})}}}); },
       "layout coverage format"},
      {"coverage format 2 shorter than its ranges", true,
       [] { return small_gsub_with({{4, {leaf(1, 6, Bytes{0, 2, 0, 1, 0, 1, 0, 1})}}}); },
       "layout coverage format"},
      {"coverage format 1 shorter than its glyphs", false,
       [] { return small_gsub_with({{3, {leaf(1, 6, Bytes{0, 1, 0, 2, 0, 1})}}}); },
       "layout coverage format"},
      {"coverage cut before its count", true,
       [] { return small_gsub_with({{1, {leaf(1, 6, Bytes{0, 1})}}}); }, "table bounds"},
      {"null FeatureList", true, [] { return patched(layout_table(small_gsub()), 6, 0); },
       "null required layout offset"},
      {"null feature offset", true,
       [] {
         Bytes b = layout_table(small_gsub());
         // +2 skips the FeatureList count and +4 the first record's tag, reaching that record's
         // feature offset.
         return patched(b, feature_list_at(b) + 2 + 4, 0);
       },
       "null required layout offset"},
      {"feature calls a lookup that does not exist", true,
       [] {
         LayoutSpec t = small_gsub();
         t.features = {{"liga", {0, 1}}};
         return layout_table(t);
       },
       "feature lookup index"},
      {"0x7F in a feature tag", true,
       [] {
         // The literal is split because 'a' is a hex digit and would otherwise join the \x7F
         // escape. The tag stays four bytes.
         LayoutSpec t = small_gsub();
         t.features = {{"li\x7F"
                        "a",
                        {0}}};
         return layout_table(t);
       },
       "non-ASCII table/feature tag"},
      {"control byte in a script tag", false,
       [] {
         LayoutSpec t = small_gsub();
         // Split for the same reason: 'b' would extend the \x01 escape.
         t.scripts = {{"ar\x01"
                       "b",
                       LangSys{{0}}}};
         t.lookups = {{2, {pair_pos()}}};
         return layout_table(t);
       },
       "non-ASCII table/feature tag"},
      {"null ScriptList", true, [] { return patched(layout_table(small_gsub()), 4, 0); },
       "null required layout offset"},
      {"null script offset", true,
       [] {
         Bytes b = layout_table(small_gsub());
         return patched(b, script_list_at(b) + 2 + 4, 0);
       },
       "null required layout offset"},
      {"null language system record offset", true,
       [] {
         LayoutSpec t = small_gsub();
         t.scripts = {{"arab", std::nullopt, {LangSys{{0}}}}};
         Bytes b = layout_table(t);
         // ScriptList(2 + 6) -> script table: default(2) count(2) record tag(4) offset(2)
         return patched(b, script_list_at(b) + 8 + 8, 0);
       },
       "null required layout offset"},
      {"language system lists a feature that does not exist", true,
       [] {
         LayoutSpec t = small_gsub();
         t.scripts = {{"arab", LangSys{{0, 1}}}};
         return layout_table(t);
       },
       "language feature index"},
      {"required feature that does not exist", true,
       [] {
         LayoutSpec t = small_gsub();
         // Only one feature exists, so required index 3 is out of range even though the listed
         // feature 0 is valid.
         t.scripts = {{"latn", std::nullopt, {LangSys{{0}, 3}}}};
         return layout_table(t);
       },
       "language feature index"},
      {"language system shorter than its feature count", true,
       [] {
         // The ScriptList count and one record take 8 bytes. DFLT's script table is 4 bytes with
         // no records, so its default LangSys follows directly, and 4 more bytes skip lookupOrder
         // and the required index.
         Bytes b = layout_table(small_gsub());
         // DFLT's default language system: its featureIndexCount.
         return patched(b, script_list_at(b) + 8 + 4 + 4, 0x4000);
       },
       "table bounds"},
  };
  return cases;
}

TEST(LayoutInspect, MalformedTablesFailWithTheirMessage) {
  for (const auto& c : bad_cases()) {
    EXPECT_EQ(run(c.bytes(), c.is_gsub), std::string("malformed font: ") + c.message) << c.name;
  }
}

// The failure must be classed as malformed with this detail, not merely carry the matching text.
TEST(LayoutInspect, FailureIsAMalformedError) {
  Budget budget = make_budget();
  LayoutSpec t = small_gsub();
  t.major = 2;
  auto r = inspect(layout_table(t), true, budget);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_malformed("layout version"));
}

// --- Nesting ----------------------------------------------------------------------------

TEST(LayoutInspect, LookupNesting) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint16_t limit;
    const char* result;
  };
  // Sentinel for "calls nothing"; opt maps it to nullopt and any other value to that callee index.
  constexpr std::size_t none = SIZE_MAX;
  auto opt = [](std::size_t v) {
    return v == none ? std::nullopt : std::optional<std::uint16_t>(static_cast<std::uint16_t>(v));
  };
  // Each lookup on the call path adds one level, and an extension adds a level of its own. A
  // 16-lookup chain fits a limit of 16, while a single lookup already exceeds a limit of 0.
  const std::vector<Case> cases = {
      {"0 calls 1, 1 calls 0", chain_of(2, [&](std::size_t i) { return opt(1 - i); }), 16,
       "LookupNesting limit 16 exceeded (17)"},
      {"a lookup calling itself", chain_of(1, [&](std::size_t) { return opt(0); }), 16,
       "LookupNesting limit 16 exceeded (17)"},
      // Two levels per hop: only the cycle itself, not the depth, explains this value.
      {"extension lookup calling itself",
       small_gsub_with({{7, {extension(5, context3(1, {{0, 0}}))}}}), 16,
       "LookupNesting limit 16 exceeded (17)"},
      {"three-lookup cycle behind a caller",
       chain_of(4, [&](std::size_t i) { return opt(i == 3 ? 1 : i + 1); }), 16,
       "LookupNesting limit 16 exceeded (17)"},
      {"16 deep, calling forwards",
       chain_of(16, [&](std::size_t i) { return opt(i + 1 < 16 ? i + 1 : none); }), 16, "ok"},
      {"17 deep, calling forwards",
       chain_of(17, [&](std::size_t i) { return opt(i + 1 < 17 ? i + 1 : none); }), 16,
       "LookupNesting limit 16 exceeded (17)"},
      // Callees come first in index order here, so their depths are memoised before the
      // deepest caller is reached; the limit must hold all the same.
      {"17 deep, calling backwards",
       chain_of(17, [&](std::size_t i) { return opt(i == 0 ? none : i - 1); }), 16,
       "LookupNesting limit 16 exceeded (17)"},
      {"3 deep under a limit of 2",
       chain_of(3, [&](std::size_t i) { return opt(i == 0 ? none : i - 1); }), 2,
       "LookupNesting limit 2 exceeded (3)"},
      {"extension counts one level", small_gsub_with({{7, {extension(4, ligature_subst())}}}),
       1, "LookupNesting limit 1 exceeded (2)"},
      {"extension within the limit", small_gsub_with({{7, {extension(4, ligature_subst())}}}),
       2, "ok"},
      {"extension lookup called by a context lookup",
       small_gsub_with({{7, {extension(1, single_subst())}}, {5, {context3(1, {{0, 0}})}}}), 2,
       "LookupNesting limit 2 exceeded (3)"},
      {"no subtable under a limit of 0", layout_table(small_gsub()), 0,
       "LookupNesting limit 0 exceeded (1)"},
  };
  for (const auto& c : cases) {
    Limits limits;
    // Only the nesting limit changes, and every other limit keeps its default.
    limits.max_lookup_nesting = c.limit;
    EXPECT_EQ(run(c.bytes, true, limits), c.result) << c.name;
  }
}

TEST(LayoutInspect, NestingFailureCarriesKindLimitAndDepth) {
  Budget budget = make_budget();
  // 0 calls 1 and 1 calls 0. The reported actual value is 17, one past the default limit of 16, so
  // the walk stops at the first level beyond the limit.
  Bytes cycle = chain_of(2, [](std::size_t i) { return std::optional<std::uint16_t>(1 - i); });
  auto r = inspect(cycle, true, budget);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), Error::Kind::LimitExceeded);
  EXPECT_EQ(r.error().limit_kind(), LimitKind::LookupNesting);
  EXPECT_EQ(r.error().limit_value(), 16u);
  EXPECT_EQ(r.error().actual_value(), 17u);
}

// --- Budget -----------------------------------------------------------------------------

TEST(LayoutInspect, LookupsChargeTheWorkBudget) {
  LayoutSpec t = small_gsub();
  // 20 identical lookups of one subtable each, so every lookup costs two units.
  t.lookups.assign(20, Lookup{4, {ligature_subst()}});
  Limits limits;
  limits.max_work_items = 10;
  // One unit per lookup and one per subtable: the sixth lookup is the eleventh unit.
  EXPECT_EQ(run(layout_table(t), true, limits), "Work limit 10 exceeded (11)");

  limits.max_work_items = 1'000;
  Budget budget = make_budget(limits);
  ASSERT_TRUE(inspect(layout_table(t), true, budget));
  // The 20 lookups and 20 subtables account for exactly 40 units, so this requires at least one
  // unit charged elsewhere in the walk.
  EXPECT_GT(budget.work_used(), 40u);
}

TEST(LayoutInspect, HugeRuleCountsStillMeetTheWallClock) {
  // 30,000 rule offsets all pointing at one rule without lookup records: no work unit is
  // charged per rule, yet the clock must still be read while walking them.
  ByteWriter sub;
  // Rule offsets are relative to the rule set at 8. Its 2-byte count plus 30,000 two-byte offsets
  // put the shared rule at 60,002, which still fits a 16-bit offset.
  const std::uint16_t rules = 30'000;
  sub.u16(1);
  sub.u16(0);  // coverage, unchecked for contexts
  sub.u16(1);
  sub.u16(8);  // the rule set
  sub.u16(rules);
  const std::size_t rule_at = 2 + 2 * std::size_t{rules};
  for (std::uint16_t i = 0; i < rules; ++i) sub.u16(static_cast<std::uint32_t>(rule_at));
  sub.u16(1);  // one input glyph, no records
  sub.u16(0);
  Bytes bytes = small_gsub_with({{5, {sub.b}}});

  Limits limits;
  // Backdating the start by ten seconds leaves the default wall-clock allowance already spent, as
  // long as that allowance is under ten seconds.
  auto started = Budget::Clock::now() - std::chrono::seconds(10);
  Budget budget = *Budget::create(limits, started);
  auto r = inspect(bytes, true, budget);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), Error::Kind::LimitExceeded);
  EXPECT_EQ(r.error().limit_kind(), LimitKind::WallClock);
  EXPECT_LT(budget.work_used(), 64u);  // the stop came from the walk, not from tick

  // The same bytes pass with a fresh clock, so the failure above came from time alone.
  Budget fresh = make_budget();
  EXPECT_TRUE(inspect(bytes, true, fresh));
}

// --- Arabic readiness ---------------------------------------------------------------------

TEST(ArabicReadinessVerdict, FromTheTwoArabSets) {
  // joining needs init, medi and fina all in the GSUB arab set, rlig needs rlig in GSUB, and mark
  // needs mark in GPOS. Every flag must be set for Ready.
  struct Case {
    Strings gsub, gpos;
    bool joining, rlig, mark;
    ArabicVerdict verdict;
  };
  using enum ArabicVerdict;
  const std::vector<Case> cases = {
      {{"fina", "init", "medi", "rlig"}, {"mark"}, true, true, true, Ready},
      {{"calt", "fina", "init", "isol", "medi", "rlig"}, {"curs", "mark", "mkmk"}, true, true,
       true, Ready},
      {{"fina", "init", "medi", "rlig"}, {"mkmk"}, true, true, false, MissingFeatures},
      {{"fina", "init", "medi"}, {"mark"}, true, false, true, MissingFeatures},
      {{"fina", "init", "rlig"}, {"mark"}, false, true, true, MissingFeatures},
      {{"init", "medi", "rlig"}, {"mark"}, false, true, true, MissingFeatures},
      {{"fina", "medi", "rlig"}, {"mark"}, false, true, true, MissingFeatures},
      // The sets are per table: GPOS cannot lend GSUB its features or the reverse.
      {{"mark"}, {"fina", "init", "medi", "rlig"}, false, false, false, MissingFeatures},
      {{}, {}, false, false, false, MissingFeatures},
  };
  for (const auto& c : cases) {
    ArabicReadiness r = arabic_readiness(c.gsub, c.gpos);
    SCOPED_TRACE(::testing::PrintToString(c.gsub) + " / " + ::testing::PrintToString(c.gpos));
    EXPECT_EQ(r.joining, c.joining);
    // In every case init_medi_fina is expected to equal joining.
    EXPECT_EQ(r.init_medi_fina, c.joining);
    EXPECT_EQ(r.rlig, c.rlig);
    EXPECT_EQ(r.mark, c.mark);
    EXPECT_EQ(r.verdict, c.verdict);
  }
}

// Arab graded Full. The OnlyForFacesThatCoverArabic cases show that no Arab entry, or Arab graded
// None, gives no readiness.
const std::vector<ScriptCoverage> kArabicCovered = {{"Arab", 58, 58, Grade::Full},
                                                    {"Latn", 0, 145, Grade::None}};

TEST(ArabicReadinessVerdict, FaceTablesToVerdict) {
  struct Case {
    const char* name;
    LayoutSpec gsub, gpos;
    std::optional<ArabicReadiness> expected;
  };
  const ArabicReadiness ready{true, true, true, true, ArabicVerdict::Ready};
  // mark listed only under latn does not count. rlig listed under arab without lookups does not
  // count either.
  const std::vector<Case> cases = {
      {"everything under arab", arabic_gsub(), arabic_gpos(true), ready},
      {"mark only under latn", arabic_gsub(), arabic_gpos(false),
       ArabicReadiness{true, true, false, true, ArabicVerdict::MissingFeatures}},
      {"rlig without lookups", arabic_gsub(false), arabic_gpos(true),
       ArabicReadiness{true, false, true, true, ArabicVerdict::MissingFeatures}},
  };
  for (const auto& c : cases) {
    Budget budget = make_budget();
    Bytes gsub = layout_table(c.gsub), gpos = layout_table(c.gpos);
    auto layout = inspect_layout(gsub, gpos, budget);
    ASSERT_TRUE(layout) << c.name << ": " << layout.error().message();
    EXPECT_EQ(arabic_for_face(*layout, kArabicCovered), c.expected) << c.name;
  }
}

TEST(ArabicReadinessVerdict, OnlyForFacesThatCoverArabic) {
  Budget budget = make_budget();
  Bytes gsub = layout_table(arabic_gsub()), gpos = layout_table(arabic_gpos(true));
  auto layout = inspect_layout(gsub, gpos, budget);
  ASSERT_TRUE(layout);
  const std::vector<std::vector<ScriptCoverage>> uncovered = {
      {},
      {{"Latn", 145, 145, Grade::Full}},
      {{"Arab", 0, 58, Grade::None}, {"Latn", 145, 145, Grade::Full}},
  };
  for (const auto& scripts : uncovered) EXPECT_EQ(arabic_for_face(*layout, scripts), std::nullopt);
  EXPECT_TRUE(arabic_for_face(*layout, kArabicCovered));
}

TEST(InspectLayout, AbsentTablesAreEmptyButAnEmptyTableIsMalformed) {
  Budget budget = make_budget();
  // Absent tables are not an error: the layout is empty, and a face covering Arabic still gets a
  // readiness with all flags false.
  auto none = inspect_layout(std::nullopt, std::nullopt, budget);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, FaceLayout{});
  EXPECT_EQ(arabic_for_face(*none, kArabicCovered),
            (ArabicReadiness{false, false, false, false, ArabicVerdict::MissingFeatures}));

  Bytes gpos = layout_table(arabic_gpos(true));
  auto gpos_only = inspect_layout(std::nullopt, gpos, budget);
  ASSERT_TRUE(gpos_only);
  EXPECT_TRUE(gpos_only->features.gsub.empty());
  EXPECT_EQ(gpos_only->features.gpos, (Strings{"kern", "mark"}));
  // kern and mark are both under arab in this GPOS, so both appear in gpos_arab.
  EXPECT_EQ(gpos_only->gpos_arab, (Strings{"kern", "mark"}));

  const Bytes empty;
  // An explicit empty span means a GSUB that is present with no bytes, unlike nullopt, so bounds
  // checking rejects it.
  auto r = inspect_layout(std::span<const std::uint8_t>(empty), gpos, budget);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "malformed font: table bounds");
}

TEST(InspectLayout, GposIsReadWithGposLookupTypes) {
  // Type 8 is a leaf in GSUB but chaining context in GPOS, and 9 an extension only in GPOS.
  Budget budget = make_budget();
  LayoutSpec t = small_gsub();
  // The type 9 extension wraps a type 8 chaining lookup that calls lookup 1, a pair positioning
  // lookup. Read as GSUB, type 9 is not a valid lookup type.
  t.lookups = {{9, {extension(8, chain3(1, {{0, 1}}))}}, {2, {pair_pos()}}};
  Bytes b = layout_table(t);
  auto layout = inspect_layout(std::nullopt, b, budget);
  ASSERT_TRUE(layout) << layout.error().message();
  EXPECT_EQ(layout->features.gpos, (Strings{"liga"}));
  auto as_gsub = inspect_layout(b, std::nullopt, budget);
  ASSERT_FALSE(as_gsub);
  EXPECT_EQ(as_gsub.error().message(), "malformed font: lookup type");
}

// --- Real fonts ---------------------------------------------------------------------------

std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A missing or unreadable file yields an empty vector. Here it is only called after the
  // existence check.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Expected values were read with fontTools from the Debian packages' files.
TEST(InspectLayout, RealFontsMatchAnIndependentReading) {
  for (const auto& f : real_font_layouts()) {
    SCOPED_TRACE(f.path);
    if (!std::filesystem::exists(f.path)) GTEST_SKIP() << "font package not installed";
    auto data = read_file(f.path);
    // Face index 0, matching the first face that parse_font_file reports in layout_face_test.
    auto font = Font::open(data, 0);
    ASSERT_TRUE(font);
    Budget budget = make_budget();
    auto layout = inspect_layout(font->table("GSUB"), font->table("GPOS"), budget);
    ASSERT_TRUE(layout) << layout.error().message();
    EXPECT_EQ(layout->features.gsub, f.gsub);
    EXPECT_EQ(layout->gsub_arab, f.gsub_arab);
    EXPECT_EQ(layout->features.gpos, f.gpos);
    EXPECT_EQ(layout->gpos_arab, f.gpos_arab);
    auto arabic = arabic_for_face(*layout, kArabicCovered);
    ASSERT_TRUE(arabic);
    EXPECT_EQ(arabic->verdict, f.verdict);
  }
}

}  // namespace
}  // namespace vo::fontindex
