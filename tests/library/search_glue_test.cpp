#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/model.h"
#include "library/model_fixtures.h"
#include "library/search_glue.h"

using fixtures::face;
using fixtures::with;
using vo::fontindex::CmapKind;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;
using namespace vofont;

namespace {

const char* kAmiriArabic = "\u0623\u0645\u064A\u0631\u064A";
const char* kCairoArabic = "\u0627\u0644\u0642\u0627\u0647\u0631\u0629";

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// A small library: records in sort order, with their families.
struct Shelf {
  std::vector<FaceRecord> records;
  std::vector<Family> fams;
  vo::search::Index index;
  explicit Shelf(std::vector<FaceRecord> r) : records(std::move(r)) {
    sort_faces(records);
    fams = families(records);
    index = build_search(records);
  }
  std::vector<std::string> find(const std::string& query) const {
    std::vector<std::string> out;
    for (std::size_t f : family_search(index, query, records.size(), fams)) out.push_back(fams[f].name);
    return out;
  }
};

Shelf sample_library() {
  FaceRecord amiri = with(face("Amiri", "Regular", 1), {{"ar"}, {"en"}, {"fa", Grade::Partial, 2}});
  amiri.names.localized = {{"ar", 1, kAmiriArabic}, {"en", 1, "Amiri"}};
  amiri.arabic_style = vo::fonts::ArabicStyle::Naskh;
  FaceRecord amiri_bold = with(face("Amiri", "Bold", 2), {{"ar"}, {"en"}});
  amiri_bold.arabic_style = vo::fonts::ArabicStyle::Naskh;
  FaceRecord cairo = with(face("Cairo", "Regular", 3), {{"ar"}, {"en"}});
  cairo.names.localized = {{"ar-EG", 16, kCairoArabic}};
  cairo.arabic_style = vo::fonts::ArabicStyle::Kufi;
  FaceRecord naskh_latin = with(face("Naskh Latin", "Regular", 4), {{"en"}});  // the name says naskh
  FaceRecord dings = with(face("Naskh Dings", "Regular", 5), {{"ar"}});
  dings.cmap_kind = CmapKind::symbol();
  FaceRecord noto = with(face("Noto Sans", "Regular", 6), {{"en"}, {"ru"}});
  // A name in another language is searched; the licence's prose, whose letters spell "kufi"
  // and "naskh" in order, is not.
  noto.names.localized = {{"en", 13, "Keep usage free: see inclusion terms. Not a sketch."}, {"ru", 4, "Ното Санс"}};
  return Shelf({amiri, amiri_bold, cairo, naskh_latin, dings, noto});
}

}  // namespace

TEST(SearchEntry, CarriesNamesLanguagesStylesAndFeatures) {
  FaceRecord r = with(face("Amiri", "Regular", 1), {{"ar"}, {"de", Grade::None}});
  r.names.designer = "Khaled Hosny";
  r.names.version = "Version 1.000";  // not a keyword field
  r.names.localized = {{"ar", 4, "full"}, {"ar-SA", 21, "wws"}, {"ar", 16, "typo"}, {"en", 9, "designer"},
                       {"en", 0, "Copyright 2015"}, {"en", 13, "licence text"}, {"ar", 10, "description"},
                       {"en", 5, "Version 2.000"}, {"en", 14, "https://licence.example"}};
  r.arabic_style = vo::fonts::ArabicStyle::Naskh;
  r.features.gsub = {"init", "rlig"};
  r.features.gpos = {"mark", "kern"};
  const auto e = search_entry(r, 7);
  EXPECT_EQ(e.id, "7");
  EXPECT_EQ(e.name, "Amiri");
  EXPECT_EQ(e.alt_name, "wws");  // first Arabic record of ID 1, 16 or 21 in stored order
  EXPECT_TRUE(std::is_sorted(e.keywords.begin(), e.keywords.end()));
  for (const char* k : {"Amiri", "Regular", "Khaled Hosny", "full", "typo", "ar", "Arabic", "العربية", "Arab",
                        "lang:ar", "init", "kern"})
    EXPECT_TRUE(has(e.keywords, k)) << k;
  EXPECT_TRUE(has(e.keywords, std::string(vo::fonts::english_name(vo::fonts::ArabicStyle::Naskh))));
  EXPECT_TRUE(has(e.keywords, std::string(vo::fonts::arabic_name(vo::fonts::ArabicStyle::Naskh))));
  EXPECT_TRUE(has(e.keywords, "designer"));
  for (const char* k : {"Version 1.000", "Copyright 2015", "licence text", "description", "Version 2.000",
                        "https://licence.example"})
    EXPECT_FALSE(has(e.keywords, k)) << k;
  EXPECT_FALSE(has(e.keywords, "lang:de"));
  EXPECT_FALSE(has(e.keywords, "German"));

  r.cmap_kind = CmapKind::symbol();  // languages of a non-Unicode face are not searchable
  EXPECT_FALSE(has(search_entry(r, 0).keywords, "lang:ar"));
}

TEST(SearchFamilies, QueriesAndLanguageFilters) {
  const Shelf lib = sample_library();
  struct Case {
    const char* query;
    std::vector<std::string> families;
  } cases[] = {
      {"", {"Amiri", "Cairo", "Naskh Dings", "Naskh Latin", "Noto Sans"}},
      {"   ", {"Amiri", "Cairo", "Naskh Dings", "Naskh Latin", "Noto Sans"}},
      {"amiri", {"Amiri"}},                       // two faces, one family
      {kAmiriArabic, {"Amiri"}},                   // the Arabic name, through alt_name
      {"\u0627\u0645\u064A\u0631\u064A", {"Amiri"}},  // typed without hamza
      {"naskh", {"Amiri", "Naskh Dings", "Naskh Latin"}},  // style keyword 9600, names 7994
      {"lang:ar naskh", {"Amiri"}},               // only Unicode families that support Arabic
      {"naskh LANG:ar", {"Amiri"}},
      {"Lang:Arabic naskh", {"Amiri"}},
      {"lang:\u0627\u0644\u0639\u0631\u0628\u064A\u0629", {"Amiri", "Cairo"}},
      {"lang:ar lang:ru", {}},
      {"lang:en lang:ru", {"Noto Sans"}},
      {"lang:xx", {}},
      {"lang:xx amiri", {}},
      {"lang: amiri", {}},                        // an empty language resolves to nothing
      {"language:ar", {}},                        // not a filter: searched as text
      {"hgrhivm", {"Cairo"}},                     // the Arabic name typed on a Latin layout
      {"kufi", {"Cairo"}},
      {"Ното", {"Noto Sans"}},  // the Russian full name
      {"inclusion", {}},                           // words of the licence
  };
  for (const Case& c : cases) EXPECT_EQ(lib.find(c.query), c.families) << c.query;
}

TEST(SearchFamilies, SearchFacesHonoursTheCount) {
  const Shelf lib = sample_library();
  EXPECT_EQ(search_faces(lib.index, "", 3), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(search_faces(lib.index, "", 100).size(), lib.records.size());
  const auto hits = search_faces(lib.index, "amiri", lib.records.size());
  EXPECT_EQ(hits.size(), 2u);
  // Noto Sans is the last record; positions at or beyond the count are dropped.
  EXPECT_EQ(search_faces(lib.index, "noto", 6), (std::vector<std::size_t>{5}));
  EXPECT_TRUE(search_faces(lib.index, "noto", 5).empty());
}

TEST(SearchFamilies, ArabicNameScoresInFull) {
  const Shelf lib = sample_library();
  const auto groups = lib.index.search(kCairoArabic, 10);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups[0].hits[0].score, 10000);
  const auto retyped = lib.index.search("hgrhivm", 10);
  ASSERT_FALSE(retyped.empty());
  EXPECT_EQ(retyped[0].hits[0].score, 9800);
}
