/*
 * Tests search scoring and ranking. `Prepared` normalises one entry and scores a query against its
 * name, alternate name, keywords, synonym aliases and detail, with a fixed deduction for each
 * weaker source. `Index` scores every entry and groups hits by category. Within a group, hits run
 * best score first, then by entry position. Groups are ordered by their best hit. When the first
 * pass finds no strong hit, it retries the query as typed on the other keyboard layout.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vo/search/index.h"
#include "vo/search/text.h"

using vo::search::Entry;
using vo::search::Group;
using vo::search::Index;
using vo::search::Prepared;

namespace {

// Every entry built here falls in category 1 unless a test changes it, so all its hits share one
// group.
Entry named(std::string id, std::string name, std::string alt = {}) {
  Entry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.alt_name = std::move(alt);
  e.category = 1;
  return e;
}

// (entry position, score) of every hit, group by group.
std::vector<std::pair<std::size_t, int>> flatten(const std::vector<Group>& groups) {
  // Groups are flattened in order, so the expected vectors also check group order.
  std::vector<std::pair<std::size_t, int>> out;
  for (const Group& g : groups)
    for (const auto& h : g.hits) out.emplace_back(h.entry, h.score);
  return out;
}

Entry keyworded(std::string id, std::string keyword) {
  // Names the entry "Noto" so a query can reach it only through the keyword.
  Entry e = named(std::move(id), "Noto");
  e.keywords = {std::move(keyword)};
  return e;
}

// The Latin keys "hgrhivm" produce this name on the Arabic layout, which the retry tests depend
// on.
const std::string kCairoArabic = "\u0627\u0644\u0642\u0627\u0647\u0631\u0629";

}  // namespace

TEST(Prepared, WeighsNamesKeywordsSynonymsAndDetails) {
  Entry e = named("0", "Layers", "\u0623\u0645\u064A\u0631\u064A");
  e.keywords = {"Naskh", "lang:ar", "naskh"};
  e.detail = "Designed by Khaled Hosny";
  const Prepared p(e);
  EXPECT_EQ(p.name(), "layers");
  EXPECT_EQ(p.alt_name(), "\u0627\u0645\u064A\u0631\u064A");
  // "Naskh" and "naskh" merge into one keyword; "lang:ar" stays as the second.
  EXPECT_EQ(p.keywords().size(), 2u);  // duplicates after normalization collapse
  struct Case {
    const char* query;
    // Detail example: "hosny" starts a word of the 24-character "designed by khaled hosny",
    // leaving 19 extra characters, so 6000 − 19 = 5981, divided by 3 gives 1993.
    std::optional<int> score;
  } cases[] = {
      {"layers", 10000},
      {"\u0627\u0645\u064A\u0631\u064A", 10000},  // the Arabic name at full score
      {"naskh", 10000 - 400},
      {"lang ar", 10000 - 400},
      {"\u0637\u0628\u0642\u0627\u062A", 10000 - 700},  // an Arabic alias of the Layers row
      {"hosny", (6000 - 19) / 3},
      {"zzz", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(p.score(c.query), c.score) << c.query;
}

TEST(Index, RanksByScoreThenPosition) {
  const Index index({named("a", "Amiri Quran"), named("b", "Amiri"), named("c", "Noto Sans"),
                     named("d", "Amiri")});
  // Entries 1 and 3 tie at 10000 and keep their input order. "amiri quran" follows as a prefix
  // hit: 8000 − 6 = 7994.
  EXPECT_EQ(flatten(index.search("AMIRI", 10)),
            (std::vector<std::pair<std::size_t, int>>{{1, 10000}, {3, 10000}, {0, 7994}}));
  EXPECT_EQ(flatten(index.search("amiri", 2)),
            (std::vector<std::pair<std::size_t, int>>{{1, 10000}, {3, 10000}}));
  EXPECT_TRUE(index.search("amiri", 0).empty());
  EXPECT_TRUE(index.search(" -- ", 10).empty());
  // A query of 513 characters is rejected outright, while 512 is still searched.
  EXPECT_TRUE(index.search(std::string(513, 'a'), 10).empty());
  EXPECT_EQ(index.search(std::string(512, 'a'), 10).size(), 0u);  // searched, but nothing that long
}

TEST(Index, GroupsByCategoryAndPenalisesDisabledEntries) {
  std::vector<Entry> entries = {named("a", "Kufi Sans"), named("b", "Kufi"), named("c", "Kufi")};
  entries[0].category = 2;
  entries[1].category = 1;
  entries[2].category = 3;
  entries[2].enabled = false;
  const auto groups = Index(entries).search("kufi", 10);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].category, 1u);
  EXPECT_EQ(groups[0].hits[0].score, 10000);
  // Groups follow their best scores, not their category numbers, so category 3 comes before
  // category 2.
  EXPECT_EQ(groups[1].category, 3u);  // 10000 - 600 beats 8000 - 5
  EXPECT_EQ(groups[1].hits[0].score, 9400);
  EXPECT_EQ(groups[2].category, 2u);
  EXPECT_EQ(groups[2].hits[0].score, 7995);
}

TEST(Index, FirstEntryWithAnIdWins) {
  const Index index({named("x", "One"), named("y", "Two"), named("x", "Three")});
  // The duplicate id "x" resolves to its first position, while `size()` still counts all three
  // entries.
  EXPECT_EQ(index.find("x"), 0u);
  EXPECT_EQ(index.find("y"), 1u);
  EXPECT_EQ(index.find("z"), std::nullopt);
  EXPECT_EQ(index.size(), 3u);
}

TEST(Index, RetriesOnTheOtherKeyboardLayoutOnlyWithoutAStrongHit) {
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    const char* query;
    std::vector<std::pair<std::size_t, int>> hits;
  } cases[] = {
      {"Latin keys spell the Arabic name",
       {named("0", "Cairo Sans", kCairoArabic), named("1", "Noto")},
       "hgrhivm",
       {{0, 10000 - 200}}},
      {"Arabic letters typed for a Latin name",
       {named("0", "Amiri"), named("1", "Noto")},
       "\u0634\u0629\u0647\u0642\u0647",  // a-m-i-r-i on the Arabic layout
       {{0, 10000 - 200}}},
      {"a weak first-pass hit is replaced by a better retry",
       {named("0", "Cairo Sans", kCairoArabic), named("1", "xhgrhivmx")},
       "hgrhivm",
       {{0, 9800}, {1, 4000 - 2}}},
      {"a first-pass score of 5000 or more stops the retry",
       {named("0", "Cairo Sans", kCairoArabic), named("1", "hgrhivm x")},
       "hgrhivm",
       {{1, 8000 - 2}}},
      // Scores between 4000 and 5400 cannot be reached: these are the nearest either side.
      {"a first-pass word prefix in a keyword (5400) stops the retry",
       {named("0", "Cairo Sans", kCairoArabic), keyworded("1", "x hgrhivm " + std::string(200, 'y'))},
       "hgrhivm",
       {{1, 6000 - 200 - 400}}},
      {"a first-pass word prefix in a name (5998) stops the retry",
       {named("0", "Cairo Sans", kCairoArabic), named("1", "x hgrhivm")},
       "hgrhivm",
       {{1, 6000 - 2}}},
      {"the best first-pass score under 5000 (3999) retries",
       {named("0", "Cairo Sans", kCairoArabic), named("1", "xhgrhivm")},
       "hgrhivm",
       {{0, 9800}, {1, 4000 - 1}}},
  };
  // A retry hit costs 200: an exact match through the other layout scores 9800. "xhgrhivmx" is a
  // substring hit of 4000 − 2, since nine characters minus seven leaves 2.
  for (const Case& c : cases)
    EXPECT_EQ(flatten(Index(c.entries).search(c.query, 10)), c.hits) << c.label;
}

TEST(Index, RetryKeepsTheFirstPassScoreWhenHigher) {
  // "qa" reaches "Quad" in order (2000 - 2 - 1) and, as the Arabic keys, its keyword
  // only weakly (2000 - 1 - 1 - 400 - 200); the better first-pass score stays.
  Entry quad = named("0", "Quad");
  quad.keywords = {"\u0636 \u0634"};
  // On the Arabic layout, "qa" spells the alternate name "ضش" exactly, so entry 1 scores 10000 −
  // 200.
  const Index index({quad, named("1", "Sans", "\u0636\u0634")});
  EXPECT_EQ(flatten(index.search("qa", 10)),
            (std::vector<std::pair<std::size_t, int>>{{1, 9800}, {0, 1997}}));
}
