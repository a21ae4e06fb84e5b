/*
 * Tests the row model behind the font grid. It covers how a view width becomes a column count and
 * card width, how each filter narrows the families, and how rebuild_rows lays families out A-Z or
 * in language sections with headers and cumulative row bottoms. It also checks that focus follows
 * the focused face across rebuilds, and that grouping and search agree with a built library. Each
 * test starts from the same small sample library and compares rows printed as text by layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "library/model_fixtures.h"
#include "library/rows.h"
#include "library/search_glue.h"

using fixtures::face;
using fixtures::with;
using vo::fontindex::CmapKind;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;
using vo::fonts::ArabicStyle;
using namespace vofont;

namespace {

// Families, in name order: Amiri (ar, naskh), Arimo (en), Cairo (ar + en, kufi),
// Dings (symbol), Old Arabic (code page 1256), Plain (no language).
Library sample() {
  FaceRecord amiri = with(face("Amiri", "Regular", 1), {{"ar"}});
  amiri.arabic_style = ArabicStyle::Naskh;
  // Cairo's Regular face supports ar only partly plus en, and its Bold face supports both fully,
  // so Cairo lands in both language sections.
  FaceRecord cairo = with(face("Cairo", "Regular", 3), {{"ar", Grade::Partial, 1}, {"en"}});
  cairo.arabic_style = ArabicStyle::Kufi;
  FaceRecord dings = face("Dings", "Regular", 4);
  dings.cmap_kind = CmapKind::symbol();
  FaceRecord legacy = face("Old Arabic", "Regular", 5);
  legacy.cmap_kind = CmapKind::legacy_codepage(1256);
  Library lib;
  // The list is unordered; replace_faces groups it, so the families come out in name order, Amiri
  // 0 through Plain 5.
  lib.replace_faces({legacy, cairo, face("Plain", "Regular", 6), dings, with(face("Arimo", "Regular", 2), {{"en"}}),
                     amiri, with(face("Cairo", "Bold", 7), {{"ar"}, {"en"}})});
  return lib;
}

std::vector<std::string> names(const Library& lib, const std::vector<std::size_t>& fams) {
  std::vector<std::string> out;
  for (std::size_t f : fams) out.push_back(lib.families[f].name);
  return out;
}

// Every row as text: "#key(count)" for headers, names joined by "," for card rows.
std::vector<std::string> layout(const Library& lib, const RowModel& m) {
  std::vector<std::string> out;
  for (const Row& r : m.rows) {
    if (r.kind == Row::Kind::Header) {
      out.push_back("#" + r.section.value_or("?") + "(" + std::to_string(r.count) + ")");
      continue;
    }
    std::string line;
    for (std::size_t f : r.families) line += (line.empty() ? "" : ",") + lib.families[f].name;
    out.push_back(line);
  }
  return out;
}

// Gives each family a distinct card height, 100 plus 10 per index, so row heights show which
// families a row holds.
float height_of(std::size_t family) { return 100.0f + 10.0f * static_cast<float>(family); }

}  // namespace

// From the cases, columns are floor((width + 12) / 315), never fewer than one. The card width is
// what remains after a 14-point margin and 12 points between cards, with a floor of 60. For
// example, 640 gives 2 columns of (640 - 14 - 12) / 2 = 307.
TEST(RowsLayout, ColumnsAndCardWidth) {
  struct Case {
    float width;
    std::size_t columns;
    float card_width;
  } cases[] = {
      {640, 2, (640 - 14 - 12) / 2.0f},
      {314, 1, 300},
      {303, 1, 289},  // floor((303 + 12) / 315) = 1 exactly
      {302, 1, 288},
      {1000, 3, (1000 - 14 - 24) / 3.0f},
      {0, 1, 60},     // never below one column of 60
      {-50, 1, 60},
  };
  for (const Case& c : cases) {
    const ColumnLayout l = column_layout(c.width);
    EXPECT_EQ(l.columns, c.columns) << c.width;
    EXPECT_FLOAT_EQ(l.card_width, c.card_width) << c.width;
  }
}

TEST(RowsLayout, RebuildOnlyWhenTheLayoutMovesOrRowsAreDirty) {
  RowModel m;
  m.rows_dirty = false;
  // The first call moves the layout, so it reports that a rebuild is needed.
  EXPECT_TRUE(update_columns(m, 640));
  EXPECT_EQ(m.columns, 2u);
  EXPECT_FALSE(update_columns(m, 640));
  EXPECT_FALSE(update_columns(m, 640.9f));  // card width moves by 0.45
  // At 642 the card becomes (642 - 26) / 2 = 308, a full point wider, which is enough to rebuild.
  EXPECT_TRUE(update_columns(m, 642));
  EXPECT_FLOAT_EQ(m.card_width, 308);
  m.rows_dirty = true;
  // Dirty rows force a rebuild even when the width is unchanged.
  EXPECT_TRUE(update_columns(m, 642));
}

TEST(RowsFilter, EveryFilter) {
  const Library lib = sample();
  std::vector<std::size_t> all(lib.families.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  ASSERT_EQ(names(lib, all), (std::vector<std::string>{"Amiri", "Arimo", "Cairo", "Dings", "Old Arabic", "Plain"}));
  const std::vector<std::string> profile = {"ar", "en"};
  const std::vector<std::string> arabic_only = {"ar"};
  const std::vector<std::string> empty;
  struct Case {
    const char* label;
    Filter filter;
    const std::vector<std::string>& profile;
    std::vector<std::string> kept;
  } cases[] = {
      {"all", {}, profile, {"Amiri", "Arimo", "Cairo", "Dings", "Old Arabic", "Plain"}},
      {"by language", {Filter::Kind::ByLanguage, {}}, profile, {"Amiri", "Arimo", "Cairo", "Dings", "Old Arabic", "Plain"}},
      {"your languages", {Filter::Kind::YourLanguages, {}}, profile, {"Amiri", "Arimo", "Cairo"}},
      {"your languages, Arabic", {Filter::Kind::YourLanguages, {}}, arabic_only, {"Amiri", "Cairo"}},
      {"your languages, empty profile", {Filter::Kind::YourLanguages, {}}, empty, {}},
      {"international", {Filter::Kind::International, {}}, profile, {"Cairo"}},
      {"international, one language", {Filter::Kind::International, {}}, arabic_only, {}},
      {"symbols and legacy", {Filter::Kind::Symbols, {}}, profile, {"Dings", "Old Arabic"}},
      {"any Arabic style", Filter::arabic_style(std::nullopt), profile, {"Amiri", "Cairo"}},
      {"naskh", Filter::arabic_style(ArabicStyle::Naskh), profile, {"Amiri"}},
      {"kufi", Filter::arabic_style(ArabicStyle::Kufi), profile, {"Cairo"}},
      {"thuluth", Filter::arabic_style(ArabicStyle::Thuluth), profile, {}},
  };
  // YourLanguages keeps families supporting any profile language, and nothing for an empty
  // profile. International needs two profile languages, so only Cairo passes. Symbols keeps symbol
  // and legacy code-page families. An Arabic style filter with no style keeps any family that has
  // one. ByLanguage keeps all six here.
  for (const Case& c : cases)
    EXPECT_EQ(names(lib, apply_filter(c.filter, all, lib.families, lib.faces, c.profile)), c.kept) << c.label;
}

TEST(RowsBuild, AzViewVersusLanguageSections) {
  Library lib = sample();
  const std::vector<std::string> profile = {"en", "fa"};
  RowModel m;
  update_columns(m, 640);  // two columns
  RowView view{"", {}, true, nullptr, profile};
  // Two columns in A-Z order pair the six families into three rows, and no row has a section.
  rebuild_rows(m, lib, view, height_of);
  EXPECT_EQ(layout(lib, m), (std::vector<std::string>{"Amiri,Arimo", "Cairo,Dings", "Old Arabic,Plain"}));
  for (const Row& r : m.rows) EXPECT_FALSE(r.section.has_value());
  EXPECT_FALSE(m.rows_dirty);

  view.sort_az = false;
  rebuild_rows(m, lib, view, height_of);
  // Profile sections come first in profile order, with fa kept though empty, then the remaining ar
  // section, then a closing symbols section holding Dings, Old Arabic and Plain. Cairo is listed
  // under both en and ar.
  const std::vector<std::string> by_language = {"#en(2)", "Arimo,Cairo", "#fa(0)", "#ar(2)", "Amiri,Cairo",
                                                "#symbols(3)", "Dings,Old Arabic", "Plain"};
  EXPECT_EQ(layout(lib, m), by_language);
  // Card rows carry their section key and headers their language; the symbols header at rows[5]
  // has none.
  EXPECT_EQ(m.rows[1].section, "en");
  EXPECT_EQ(m.rows[0].language->code, "en");
  EXPECT_EQ(m.rows[5].language, nullptr);

  // "By language" stays grouped even when A-Z is chosen.
  view.sort_az = true;
  view.filter = {Filter::Kind::ByLanguage, {}};
  rebuild_rows(m, lib, view, height_of);
  EXPECT_EQ(layout(lib, m), by_language);

  // The query narrows the candidates before the filter.
  view.query = "lang:ar";
  view.filter = {};
  view.sort_az = true;
  rebuild_rows(m, lib, view, height_of);
  // lang:ar leaves Amiri and Cairo; Old Arabic is not among the hits.
  EXPECT_EQ(layout(lib, m), (std::vector<std::string>{"Amiri,Cairo"}));
}

TEST(RowsBuild, HeightsAndCollapsedSections) {
  Library lib = sample();
  const std::vector<std::string> profile = {"ar"};
  const std::set<std::string> collapsed = {"ar"};
  RowModel m;
  update_columns(m, 640);
  RowView view{"", {}, false, &collapsed, profile};
  rebuild_rows(m, lib, view, height_of);
  // The collapsed section keeps its 44-point header and loses its cards.
  EXPECT_EQ(layout(lib, m),
            (std::vector<std::string>{"#ar(2)", "#en(2)", "Arimo,Cairo", "#symbols(3)", "Dings,Old Arabic", "Plain"}));
  // Family indices: Arimo 1, Cairo 2, Dings 3, Old Arabic 4, Plain 5.
  const float rows[] = {44, 44, 120 + 12, 44, 140 + 12, 150 + 12};
  // Each card row is as tall as its tallest card plus a 12-point gap, so Arimo 110 and Cairo 120
  // give 132. row_bottoms holds the running totals.
  float bottom = 0;
  ASSERT_EQ(m.row_bottoms.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    bottom += rows[i];
    EXPECT_FLOAT_EQ(m.row_bottoms[i], bottom) << i;
  }
}

TEST(RowsBuild, EmptyGridForYourLanguagesWithoutAProfile) {
  Library lib = sample();
  RowModel m;
  RowView view{"", {Filter::Kind::YourLanguages, {}}, true, nullptr, {}};
  // YourLanguages with an empty profile keeps no family, so not even a header is built.
  rebuild_rows(m, lib, view, height_of);
  EXPECT_TRUE(m.rows.empty());
  EXPECT_TRUE(m.row_bottoms.empty());
}

TEST(RowsFocus, FollowsTheFocusedFaceAcrossRebuilds) {
  Library lib = sample();
  const std::vector<std::string> profile = {"ar", "en"};
  RowModel m;
  // 320 fits one column: floor((320 + 12) / 315) = 1.
  update_columns(m, 320);  // one column
  RowView view{"", {}, false, nullptr, profile};
  const FaceId cairo = lib.faces[lib.families[2].representative].id;
  m.focused_face = cairo;
  rebuild_rows(m, lib, view, height_of);
  // Cairo is in both the Arabic and the English section; the first listing wins.
  ASSERT_TRUE(m.focus.has_value());
  EXPECT_EQ(m.rows[m.focus->row].section, "ar");
  EXPECT_EQ(m.rows[m.focus->row].families[m.focus->position], 2u);

  // The user moved to the English listing; a rebuild with two columns keeps that section.
  for (std::size_t r = 0; r < m.rows.size(); ++r)
    if (m.rows[r].section == "en" && m.rows[r].kind == Row::Kind::Cards && m.rows[r].families[0] == 2)
      m.focus = Focus{r, 0};
  ASSERT_EQ(m.rows[m.focus->row].section, "en");
  update_columns(m, 640);
  // Cairo is found again under en, now in the second slot of the Arimo,Cairo row because the grid
  // has two columns.
  rebuild_rows(m, lib, view, height_of);
  ASSERT_TRUE(m.focus.has_value());
  EXPECT_EQ(m.rows[m.focus->row].section, "en");
  EXPECT_EQ(m.rows[m.focus->row].families[m.focus->position], 2u);
  EXPECT_EQ(layout(lib, m)[m.focus->row], "Arimo,Cairo");
  EXPECT_EQ(m.focus->position, 1u);

  // Filtered out: no focus, but the face stays focused for later rebuilds.
  view.query = "amiri";
  rebuild_rows(m, lib, view, height_of);
  // A query that hides Cairo clears focus but keeps focused_face, so clearing the query brings
  // focus back.
  EXPECT_FALSE(m.focus.has_value());
  EXPECT_EQ(m.focused_face, cairo);
  view.query = "";
  rebuild_rows(m, lib, view, height_of);
  EXPECT_TRUE(m.focus.has_value());
}

TEST(RowsFocus, NewFaceListMovesFocusToTheRepresentative) {
  Library lib = sample();
  // Cairo Bold (digest 7) is not the representative of Cairo.
  FaceId bold;
  bold.sha256[0] = 7;
  // A face that is not its family's representative maps to the representative, here Cairo Regular
  // with digest 3.
  const auto moved = refocus(lib, bold);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->sha256[0], 3);
  FaceId gone;
  gone.sha256[0] = 42;
  // An unknown face, or no face, gives no focus.
  EXPECT_FALSE(refocus(lib, gone).has_value());
  EXPECT_FALSE(refocus(lib, std::nullopt).has_value());
}

TEST(RowsBuild, StaleFamiliesAreRebuiltFirst) {
  Library lib = sample();
  lib.faces.push_back(with(face("Zed", "Regular", 9), {{"en"}}));
  lib.families_stale = true;
  RowModel m;
  const std::vector<std::string> profile = {"en"};
  RowView view{"", {}, true, nullptr, profile};
  // rebuild_rows regroups a stale library before laying it out, so Zed appears and the flag is
  // cleared.
  rebuild_rows(m, lib, view, height_of);
  EXPECT_FALSE(lib.families_stale);
  EXPECT_EQ(lib.families.back().name, "Zed");
  // With no width given, the model's columns place one family per row.
  EXPECT_EQ(m.rows.size(), 7u);  // one column, seven families
}

TEST(RowsTest, QueryHitsFollowTheLibrary) {
  Library lib = sample();
  RowModel m;
  // Ten columns fit every hit on a single row.
  m.columns = 10;
  RowView view;
  view.query = "cairo";
  view.sort_az = true;
  rebuild_rows(m, lib, view, height_of);
  EXPECT_EQ(layout(lib, m), std::vector<std::string>{"Cairo"});
  // Another filter, same query: the same hits, filtered again.
  view.filter.kind = Filter::Kind::Symbols;
  rebuild_rows(m, lib, view, height_of);
  // Cairo is not a symbol family, so the same hits filtered as Symbols leave no rows.
  EXPECT_TRUE(m.rows.empty());
  // A new face list under the same query is searched again, never answered from old hits.
  view.filter.kind = Filter::Kind::All;
  lib.replace_faces({face("Cairo Play", "Regular", 9), face("Zed", "Regular", 8)});
  rebuild_rows(m, lib, view, height_of);
  // After replace_faces the old Cairo is gone, and the query finds Cairo Play but not Zed.
  EXPECT_EQ(layout(lib, m), std::vector<std::string>{"Cairo Play"});
  Library built = build_library({face("Cairo", "Regular", 3), face("Cairo Sans", "Regular", 4)});
  lib.replace_with(std::move(built));
  rebuild_rows(m, lib, view, height_of);
  // replace_with from a built library also drops the old hits, so both new Cairo families now
  // match.
  EXPECT_EQ(layout(lib, m), std::vector<std::string>{"Cairo,Cairo Sans"});
}

TEST(GroupFaces, GivesTheFamiliesAndSearchOfTheSortedLibrary) {
  // The sample's list plus a second path of one face (same FaceId), unsorted: grouping it in
  // place must answer as the library that sorted it does.
  FaceRecord again = with(face("Cairo", "Bold", 7), {{"ar"}, {"en"}});
  again.path = "/other/Cairo-Bold.ttf";
  FaceRecord arabic = with(face("\u0623\u0645\u064A\u0631\u064A", "Regular", 8), {{"ar"}});
  std::vector<FaceRecord> list = sample().faces;
  std::reverse(list.begin(), list.end());
  list.push_back(again);
  list.push_back(arabic);
  const Library lib = build_library(list);
  const Grouping g = group_faces(list, true);
  // g.faces counts every record passed in, including the second path of Cairo Bold.
  EXPECT_EQ(g.faces, list.size());
  ASSERT_EQ(g.families.size(), lib.families.size());
  for (std::size_t i = 0; i < g.families.size(); ++i) {
    const Family& a = g.families[i];
    const Family& b = lib.families[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.faces, b.faces) << a.name;
    EXPECT_EQ(a.records, b.records) << a.name;
    EXPECT_EQ(a.paths, b.paths) << a.name;
    EXPECT_EQ(a.representative, b.representative) << a.name;
    EXPECT_EQ(a.style_count, b.style_count) << a.name;
    EXPECT_EQ(a.max_claims, b.max_claims) << a.name;
    EXPECT_EQ(a.languages, b.languages) << a.name;
    EXPECT_EQ(a.support_keys, b.support_keys) << a.name;
  }
  // Search over the grouped index must give the same hits as over the library's, for a name, a
  // language, an Arabic style, an Arabic name and a style word.
  for (const char* query : {"cairo", "lang:ar", "kufi", "\u0623\u0645\u064A\u0631\u064A", "bold"})
    EXPECT_EQ(family_search(g.search_index, query, g.faces, g.families),
              family_search(lib.search_index, query, lib.faces.size(), lib.families))
        << query;
  EXPECT_TRUE(group_faces(list, false).search_index.size() == 0) << "no index unless asked";
}
