/*
 * Checks the library model's functions on hand-made records: name fallbacks, family name
 * comparison, grouping records into ordered families, language support summed from a family's
 * Unicode faces, language sections for a profile, and face sorting. Each test builds records with
 * the fixtures, runs one function and compares names or indices. Expected index lists are
 * positions in the test's own records vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/model.h"
#include "library/model_fixtures.h"

using fixtures::face;
using fixtures::with;
using vo::fontindex::CmapKind;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;
using vo::fontindex::Slope;
using namespace vofont;

namespace {

std::vector<std::string> names_of(const std::vector<Family>& fams) {
  std::vector<std::string> out;
  for (const auto& f : fams) out.push_back(f.name);
  return out;
}

// f.faces holds indices into records, so the styles come out in the family's face order.
std::vector<std::string> styles_of(const Family& f, const std::vector<FaceRecord>& records) {
  std::vector<std::string> out;
  for (std::size_t r : f.faces) out.push_back(style(records[r]));
  return out;
}

}  // namespace

TEST(ModelNames, FamilyAndStyleFallBackThroughTheNameFields) {
  FaceRecord r;
  // An empty record has no name at all, and its style is built from the defaults: weight 400,
  // width 5, upright.
  EXPECT_EQ(family(r), "Unnamed font");
  EXPECT_EQ(style(r), "400 5 Upright");
  r.names.postscript_name = "Amiri-Regular";
  EXPECT_EQ(family(r), "Amiri-Regular");
  // A full name ranks above the postscript name.
  r.names.full_name = "Amiri Regular";
  r.names.family = "   ";  // blank fields do not count
  EXPECT_EQ(family(r), "Amiri Regular");
  r.names.family = " Amiri ";
  EXPECT_EQ(family(r), " Amiri ");  // returned as stored
  // The typographic family outranks both the wws family and the plain family.
  r.names.wws_family = "Amiri WWS";
  r.names.typographic_family = "Amiri Typo";
  EXPECT_EQ(family(r), "Amiri Typo");

  r.weight = 700;
  r.width = 3;
  r.slope = Slope::Oblique;
  // Without a subfamily the style is weight, width and slope joined by spaces, here 700, 3 and
  // Oblique.
  EXPECT_EQ(style(r), "700 3 Oblique");
  r.slope = Slope::Italic;
  EXPECT_EQ(style(r), "700 3 Italic");
  r.names.subfamily = "Bold";
  EXPECT_EQ(style(r), "Bold");
  // A blank wws subfamily is skipped, and the typographic subfamily outranks the plain subfamily.
  r.names.wws_subfamily = "\t";
  r.names.typographic_subfamily = "Bold Display";
  EXPECT_EQ(style(r), "Bold Display");
}

TEST(ModelNames, ArabicNameLooksAtTheFirstLetter) {
  struct Case {
    const char* text;
    bool arabic;
  } cases[] = {
      {"Amiri", false},
      {"\u0623\u0645\u064A\u0631\u064A", true},
      {"123 \u0646\u0633\u062E", true},          // digits and spaces are not letters
      {"\u0661\u0662 Naskh", false},            // nor are Arabic-Indic digits
      {"\uFDF2", true},                          // presentation forms
      {"\u0750x", true},                         // Arabic Supplement
      {"\u00AA \u0627", false},                  // U+00AA is a letter
      {"\u05D0\u0627", false},                   // Hebrew first
      {"", false},
      {"-- 12", false},
  };
  // Only the first character that is a letter decides. Digits of any script, spaces and
  // punctuation are passed over, and a string with no letter is not Arabic.
  for (const Case& c : cases) EXPECT_EQ(arabic_name(c.text), c.arabic) << c.text;
}

TEST(ModelNames, CompareFamilyNames) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Zapfino", "\u0623\u0645\u064A\u0631\u064A", -1},  // Latin before Arabic, letters aside
      {"\u05D0\u05D1", "\u0628", -1},                     // so are other scripts
      {"\u0628\u062F\u0631", "\u0623\u0645\u064A\u0631\u064A", 1},
      // Arabic collation puts peh right after beh; code points would put it last.
      {"\u067E\u0627\u0631\u0633", "\u062A\u0627\u062C", -1},
      {"noto sans", "Noto  Sans", 1},  // folded equal, then bytes
      {"Noto Sans", "Noto Sans", 0},
      {"Noto Sans", "Noto Serif", -1},
      {"amiri", "Bahij", -1},  // case does not decide before the folded names
  };
  // Names in any non-Arabic script sort before Arabic ones, and Arabic names follow Arabic
  // collation rather than code points. Case and repeated spaces are folded first, and raw bytes
  // break a tie, so "noto sans" sorts after "Noto  Sans" because 'n' is above 'N'.
  for (const Case& c : cases) {
    const auto r = compare_family_names(c.a, c.b);
    const int sign = r < 0 ? -1 : r > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.sign) << c.a << " / " << c.b;
  }
}

TEST(ModelFamilies, FacesInRegularOrder) {
  auto styled = [](const char* name, std::uint16_t weight, std::uint16_t width, Slope slope, std::uint8_t d) {
    FaceRecord r = face("Sans", name, d);
    r.weight = weight;
    r.width = width;
    r.slope = slope;
    return r;
  };
  const std::vector<FaceRecord> records = {
      styled("Italic", 400, 5, Slope::Italic, 1),     styled("Medium", 500, 5, Slope::Upright, 2),
      styled("Light", 300, 5, Slope::Upright, 3),     styled("Text", 400, 5, Slope::Upright, 4),
      styled("Bold", 700, 5, Slope::Upright, 5),      styled("Regular", 400, 5, Slope::Upright, 6),
      styled("Condensed", 400, 4, Slope::Upright, 7), styled("Black Italic", 900, 5, Slope::Italic, 8),
      styled("Light", 300, 5, Slope::Upright, 0),  // same style as another file: digest decides
  };
  const auto fams = families(records);
  ASSERT_EQ(fams.size(), 1u);
  // Upright faces come before italic ones. Among uprights the weight-400 faces lead, with Regular
  // and Text at width 5 ahead of Condensed at width 4, then Light 300, Medium 500 and Bold 700.
  EXPECT_EQ(styles_of(fams[0], records),
            (std::vector<std::string>{"Regular", "Text", "Condensed", "Light", "Light", "Medium", "Bold",
                                      "Italic", "Black Italic"}));
  EXPECT_EQ(fams[0].faces[3], 8u);  // digest 0 before digest 3
  // The representative is record 5, the Regular face, although it was listed sixth.
  EXPECT_EQ(fams[0].representative, 5u);
  // There are nine faces but eight styles, because both Light records name the same style.
  EXPECT_EQ(fams[0].style_count, 8u);
  EXPECT_EQ(fams[0].max_claims, 2u);  // two files claim "Light"
}

TEST(ModelFamilies, FormationCases) {
  // The same file in two folders: one face, two records, two paths.
  FaceRecord a = face("Amiri", "Regular", 1);
  // The copy keeps the FaceId, so the two records are one face found at two paths.
  FaceRecord a_copy = a;
  a.path = "/usr/share/fonts/Amiri.ttf";
  a_copy.path = "/home/u/.fonts/Amiri.ttf";
  // Two different files claiming one family and style.
  const FaceRecord x1 = face("X", "Regular", 2);
  const FaceRecord x2 = face("X", "regular", 3);
  // Symbol and Unicode faces of one name; legacy faces by code page.
  FaceRecord sym = face("Webdings", "Regular", 4);
  sym.cmap_kind = CmapKind::symbol();
  const FaceRecord uni = face("Webdings", "Regular", 5);
  FaceRecord l1256a = face("Old Arabic", "Regular", 6);
  l1256a.cmap_kind = CmapKind::legacy_codepage(1256);
  FaceRecord l1256b = face("Old Arabic", "Bold", 7);
  l1256b.cmap_kind = CmapKind::legacy_codepage(1256);
  FaceRecord l1252 = face("Old Arabic", "Regular", 8);
  l1252.cmap_kind = CmapKind::legacy_codepage(1252);
  // No usable name at all; names that fold alike.
  FaceRecord unnamed;
  unnamed.id.sha256[0] = 9;
  FaceRecord spaced = face("  Noto   Sans ", "Regular", 10);
  // Outer spaces are dropped from the shown family name while inner runs stay, so the joined
  // family is named "Noto   Sans".
  FaceRecord lower = face("noto sans", "Bold", 11);

  // Indices: sym 0, a 1, x1 2, a_copy 3, uni 4, x2 5, l1256a 6, l1252 7, unnamed 8, l1256b 9,
  // spaced 10, lower 11.
  const std::vector<FaceRecord> records = {sym, a, x1, a_copy, uni, x2, l1256a, l1252, unnamed, l1256b, spaced, lower};
  const auto fams = families(records);
  EXPECT_EQ(names_of(fams), (std::vector<std::string>{"Amiri", "Noto   Sans", "Old Arabic", "Old Arabic",
                                                      "Unnamed font", "Webdings", "Webdings", "X"}));
  const Family& amiri = fams[0];
  EXPECT_EQ(amiri.faces, (std::vector<std::size_t>{1}));
  // The family lists the face once but keeps both records, and its paths come out sorted, the home
  // folder before /usr.
  EXPECT_EQ(amiri.records, (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(amiri.paths, (std::vector<std::filesystem::path>{"/home/u/.fonts/Amiri.ttf", "/usr/share/fonts/Amiri.ttf"}));
  EXPECT_EQ(amiri.max_claims, 1u);

  EXPECT_EQ(fams[1].faces.size(), 2u);  // folded names join
  // Legacy faces join only on one code page: 1252 sorts before 1256 by key.
  EXPECT_EQ(fams[2].faces, (std::vector<std::size_t>{7}));
  // Records 6 and 9 are the two 1256 faces and share a family; record 7, on 1252, has its own
  // family ahead of them.
  EXPECT_EQ(fams[3].faces, (std::vector<std::size_t>{6, 9}));
  EXPECT_EQ(fams[4].faces, (std::vector<std::size_t>{8}));
  // Unicode first, then the symbol face of the same name.
  EXPECT_EQ(fams[5].faces, (std::vector<std::size_t>{4}));
  EXPECT_EQ(fams[6].faces, (std::vector<std::size_t>{0}));
  const Family& x = fams[7];
  EXPECT_EQ(x.faces.size(), 2u);
  // x1 and x2 differ only in the case of "Regular", so the family has one style with two claims on
  // it.
  EXPECT_EQ(x.style_count, 1u);
  EXPECT_EQ(x.max_claims, 2u);
}

TEST(ModelFamilies, LatinNamesBeforeArabicNames) {
  const std::vector<FaceRecord> records = {
      face("\u0628\u062F\u0631", "Regular", 1), face("Zain", "Regular", 2),
      face("\u0623\u0645\u064A\u0631\u064A", "Regular", 3), face("amiri", "Regular", 4)};
  // Latin names compare without regard to case, so amiri precedes Zain. Both Arabic names follow,
  // alef with hamza before beh.
  EXPECT_EQ(names_of(families(records)),
            (std::vector<std::string>{"amiri", "Zain", "\u0623\u0645\u064A\u0631\u064A", "\u0628\u062F\u0631"}));
}

TEST(ModelFamilies, LanguagesComeFromUnicodeFacesOnly) {
  // The symbol face supports he, but symbol faces form their own family and add no languages.
  FaceRecord sym = with(face("F", "Symbol", 1), {{"he"}});
  sym.cmap_kind = CmapKind::symbol();
  FaceRecord sparse = face("F", "Bold", 3);  // a list without every catalogue row
  sparse.languages = {{"xx", Grade::Full, {}}, {"fr", Grade::Partial, {U'\u0153'}}};
  const std::vector<FaceRecord> records = {
      with(face("F", "Regular", 2), {{"ar"}, {"en", Grade::Partial, 3}, {"de", Grade::None}}), sym, sparse};
  const auto fams = families(records);
  ASSERT_EQ(fams.size(), 2u);
  // Both families are named F, so the one holding the two Unicode faces is picked by size rather
  // than by position.
  const Family& f = fams[0].faces.size() == 2 ? fams[0] : fams[1];
  // he from the symbol face and de at Grade::None are left out, and so is xx despite Grade::Full.
  // fr comes from the sparse record alone.
  EXPECT_EQ(f.languages.codes(), (std::vector<std::string_view>{"ar", "en", "fr"}));
  const Family& s = fams[0].faces.size() == 2 ? fams[1] : fams[0];
  EXPECT_TRUE(s.languages.empty());
}

TEST(ModelFamilies, SupportTakesTheBestUnicodeFace) {
  FaceRecord sym = with(face("F", "Symbol", 9), {{"en"}});
  sym.cmap_kind = CmapKind::symbol();
  const std::vector<FaceRecord> records = {
      with(face("F", "Regular", 1), {{"en", Grade::Partial, 3}, {"ar", Grade::Partial, 2}}),
      with(face("F", "Bold", 2), {{"en", Grade::Partial, 1}, {"ar", Grade::Partial, 2}}),
      with(face("F", "Italic", 3), {{"ar", Grade::Partial, 2}}),
  };
  const auto fams = families(records);
  ASSERT_EQ(fams.size(), 1u);
  const Family& f = fams[0];
  ASSERT_NE(family_support(f, records, "en"), nullptr);
  // Bold's single missing character beats Regular's three, so among Partial entries the one with
  // the fewest missing wins.
  EXPECT_EQ(family_support(f, records, "en")->missing.size(), 1u);
  // At equal grade and count the first face in family order stays.
  EXPECT_EQ(family_support(f, records, "ar"), &records[0].languages[0]);
  // No face here supports fr or xx, so both give null.
  EXPECT_EQ(family_support(f, records, "fr"), nullptr);
  EXPECT_EQ(family_support(f, records, "xx"), nullptr);

  const std::vector<FaceRecord> full = {with(face("G", "Regular", 1), {{"en", Grade::Partial, 1}}),
                                        with(face("G", "Bold", 2), {{"en", Grade::Full}})};
  // A Full entry wins over a Partial one.
  EXPECT_EQ(family_support(families(full)[0], full, "en")->grade, Grade::Full);

  const std::vector<FaceRecord> symbol_only = {sym};
  // A family made only of a symbol face reports no support, even for en graded Full.
  EXPECT_EQ(family_support(families(symbol_only)[0], symbol_only, "en"), nullptr);
}

TEST(ModelFamilies, InternationalNeedsTwoOfTheGivenLanguages) {
  const std::vector<FaceRecord> records = {with(face("F", "Regular", 1), {{"ar"}, {"en", Grade::Partial, 4}})};
  const Family f = families(records)[0];
  struct Case {
    std::vector<std::string> codes;
    bool international;
  } cases[] = {
      {{"ar"}, false}, {{"ar", "ar"}, false}, {{"ar", "fr"}, false},
      {{"ar", "en"}, true}, {{"fr", "en", "de", "ar"}, true}, {{}, false},
  };
  // Two distinct supported codes from the list are needed. A repeated ar counts once, unsupported
  // fr does not count, and en counts though only Partial.
  for (const Case& c : cases) EXPECT_EQ(family_international(f, records, c.codes), c.international);
}

TEST(ModelFamilies, MainLanguage) {
  auto scripted = [](std::initializer_list<const char*> scripts, std::initializer_list<fixtures::Lang> langs) {
    FaceRecord r = with(face("F", "Regular", 1), langs);
    for (const char* s : scripts) r.scripts.push_back({s, 10, 10, Grade::Full});
    return r;
  };
  struct Case {
    const char* label;
    FaceRecord face;
    const char* code;  // null: none
  } cases[] = {
      {"first script with a supported language", scripted({"Latn", "Arab"}, {{"ar"}, {"en"}}), "en"},
      {"script order, not catalogue order", scripted({"Arab", "Latn"}, {{"en"}, {"ar"}}), "ar"},
      {"kana maps to Japanese", scripted({"Hira"}, {{"ja", Grade::Partial, 5}}), "ja"},
      {"unsupported script language falls to catalogue order", scripted({"Arab"}, {{"ur"}, {"fa"}}), "fa"},
      {"odd tags are ignored", scripted({"Zyyy", "Latin"}, {{"de"}}), "de"},
      {"nothing supported", scripted({"Latn"}, {}), nullptr},
  };
  for (const Case& c : cases) {
    // The first script, in the face's own order, that maps to a supported language decides. If
    // none does, the first supported language in catalogue order is taken, which is how fa is
    // chosen over ur.
    const LanguageEntry* e = main_language(c.face);
    if (c.code) {
      ASSERT_NE(e, nullptr) << c.label;
      EXPECT_EQ(e->code, c.code) << c.label;
    } else {
      EXPECT_EQ(e, nullptr) << c.label;
    }
  }
  FaceRecord sym = scripted({"Latn"}, {{"en"}});
  sym.cmap_kind = CmapKind::legacy_codepage(1252);
  // A legacy code-page face has no main language even with Latn and en, and an empty record has
  // none either.
  EXPECT_EQ(main_language(sym), nullptr);
  FaceRecord none;
  EXPECT_EQ(main_language(none), nullptr);
}

TEST(ModelSections, OrderByProfileThenSizeWithAClosingSection) {
  FaceRecord sym = face("Dings", "Regular", 6);
  sym.cmap_kind = CmapKind::symbol();
  const std::vector<FaceRecord> records = {
      with(face("Amiri", "Regular", 1), {{"ar"}, {"en", Grade::Partial, 2}}),
      with(face("Noto Sans", "Regular", 2), {{"en"}, {"fr"}, {"de"}}),
      with(face("DejaVu", "Regular", 3), {{"en"}, {"fr"}, {"ru"}}),
      with(face("Bahij", "Regular", 4), {{"ar", Grade::Partial, 1}}),
      with(face("Arimo", "Regular", 5), {{"en", Grade::Partial, 1}, {"de"}, {"ru"}}),
      sym,
      face("Blank", "Regular", 7),
  };
  const auto fams = families(records);
  EXPECT_EQ(names_of(fams), (std::vector<std::string>{"Amiri", "Arimo", "Bahij", "Blank", "DejaVu", "Dings",
                                                      "Noto Sans"}));
  std::vector<std::size_t> all(fams.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  all.push_back(99);  // not a family: ignored

  const std::vector<std::string> profile = {"ar", "fa", "en"};
  const auto sections = language_sections(fams, records, profile, all);
  std::vector<std::string> keys;
  // The section with no language prints as "-".
  for (const auto& s : sections) keys.push_back(s.language ? std::string(s.language->code) : "-");
  // Profile order first (fa empty but present), then larger sections, ties by code.
  EXPECT_EQ(keys, (std::vector<std::string>{"ar", "fa", "en", "de", "fr", "ru", "-"}));
  // Full before Partial, fewer missing first, then names.
  EXPECT_EQ(sections[0].families, (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(sections[1].families.empty());
  // In en, DejaVu (4) and Noto Sans (6) are Full and come by name, then Arimo (1) with one missing
  // and Amiri (0) with two.
  EXPECT_EQ(sections[2].families, (std::vector<std::size_t>{4, 6, 1, 0}));
  // The closing section holds Blank (3), which has no languages, and Dings (5), a symbol face.
  EXPECT_EQ(sections[6].families, (std::vector<std::size_t>{3, 5}));

  // Only visible families count; an unsupported profile language still gets its section.
  const std::vector<std::size_t> some = {5, 2};
  // With only Dings and Bahij visible, the profile's en section is kept though empty. ar is added
  // for Bahij, and Dings goes to the closing section.
  const auto few = language_sections(fams, records, std::vector<std::string>{"en"}, some);
  ASSERT_EQ(few.size(), 3u);
  EXPECT_EQ(few[0].language->code, "en");
  EXPECT_TRUE(few[0].families.empty());
  EXPECT_EQ(few[1].language->code, "ar");
  EXPECT_EQ(few[2].language, nullptr);
  EXPECT_EQ(few[2].families, (std::vector<std::size_t>{5}));
}

TEST(ModelFaces, SortKeepsCaseVariantsTogetherByDigest) {
  std::vector<FaceRecord> faces = {face("noto", "Regular", 9), face("Amiri", "Regular", 5),
                                   face("Noto", "Regular", 3), face("Noto", "Bold", 3, 1)};
  sort_faces(faces);
  std::vector<std::pair<std::string, int>> got;
  for (const auto& f : faces) got.emplace_back(*f.names.family, f.id.sha256[0] * 10 + static_cast<int>(f.id.index));
  // Noto and noto sit together after Amiri; within them digest decides, 3 before 9, and then
  // index, 0 before 1.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"Amiri", 50}, {"Noto", 30}, {"Noto", 31}, {"noto", 90}}));
}
