#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "cmap_builder.h"
#include "vo/fontindex/cmap.h"

namespace vo::fontindex {
namespace {

using namespace test;
using Mapping = std::vector<std::pair<char32_t, std::uint32_t>>;

CharMap open_only(const Bytes& table) {
  auto m = preferred_cmap(table);
  EXPECT_TRUE(m.has_value());
  return *m;
}

Mapping walk_all(const CharMap& m) {
  Mapping out;
  auto s = m.walk([&](char32_t c, std::uint32_t g) -> Status {
    out.emplace_back(c, g);
    return {};
  });
  EXPECT_TRUE(s.has_value());
  return out;
}

// Walk and look-up must tell the same story for every code point up to `hi`.
void expect_walk_matches_lookup(const CharMap& m, char32_t hi) {
  std::map<char32_t, std::uint32_t> walked;
  char32_t prev = 0;
  bool first = true;
  for (auto [c, g] : walk_all(m)) {
    EXPECT_TRUE(first || c > prev) << "walk not ascending at U+" << std::hex << std::uint32_t{c};
    first = false;
    prev = c;
    walked[c] = g;
  }
  for (char32_t c = 0; c <= hi; ++c) {
    auto it = walked.find(c);
    EXPECT_EQ(m.glyph(c), it == walked.end() ? 0u : it->second) << "U+" << std::hex << std::uint32_t{c};
  }
}

TEST(CmapFormat4, DeltaAndGlyphArraySegments) {
  auto table = cmap_table({{3, 1,
                            format4({{0x41, 0x43, 100 - 0x41},
                                     {0x61, 0x63, 1, {7, 0, 9}},
                                     {0xFFFF, 0xFFFF, 1}})}});
  CharMap m = open_only(table);
  EXPECT_EQ(m.format(), 4);
  EXPECT_FALSE(m.is_symbol());
  // A 0 in the glyph array stays unmapped (the delta is not added); 0xFFFF + 1 wraps to 0.
  Mapping want = {{0x41, 100}, {0x42, 101}, {0x43, 102}, {0x61, 8}, {0x63, 10}};
  EXPECT_EQ(walk_all(m), want);
  expect_walk_matches_lookup(m, 0xFFFF);
}

TEST(CmapFormat4, NegativeDeltaWrapsModulo65536) {
  auto table = cmap_table({{3, 1, format4({{0x2000, 0x2001, -0x2000 + 3}, {0xFFFF, 0xFFFF, 1}})}});
  CharMap m = open_only(table);
  EXPECT_EQ(m.glyph(0x2000), 3u);
  EXPECT_EQ(m.glyph(0x2001), 4u);
}

TEST(CmapFormat4, UnreadableSubtablesAreNotOffered) {
  Bytes good = format4({{0x41, 0x41, 1}, {0xFFFF, 0xFFFF, 1}});
  Bytes odd = good;
  odd[7] = 3;  // segCountX2 odd
  Bytes zero = good;
  zero[7] = 0;  // no segments
  Bytes truncated(good.begin(), good.end() - 3);  // idRangeOffset array cut short
  Bytes wrong_format = good;
  wrong_format[1] = 6;
  for (const Bytes* sub : {&odd, &zero, &truncated, &wrong_format}) {
    auto table = cmap_table({{3, 1, *sub}});
    EXPECT_FALSE(preferred_cmap(table).has_value());
  }
  // A record pointing past the table, and tables too short for their own record list.
  Bytes past = cmap_table({{3, 1, good}});
  past[8] = 0x7F;
  EXPECT_FALSE(preferred_cmap(past).has_value());
  Bytes header_only = {0, 0, 0, 2, 0, 3, 0, 1};
  EXPECT_FALSE(preferred_cmap(header_only).has_value());
  EXPECT_FALSE(preferred_cmap(Bytes{0, 0}).has_value());
  EXPECT_TRUE(preferred_cmap(cmap_table({{3, 1, good}})).has_value());
}

TEST(CmapFormat4, BadSegmentsMapNothingAndNeverReadOutside) {
  // Segment 0 runs backwards; segment 1 overlaps segment 2, which is out of order;
  // segment 3's glyph array offset points far past the table.
  std::vector<Seg> segs = {{0x50, 0x45, 1}, {0x60, 0x70, 1}, {0x65, 0x80, 2}, {0x30, 0x31, 0},
                           {0x90, 0x91, 0}, {0xFFFF, 0xFFFF, 1}};
  Bytes sub = format4(segs);
  // idRangeOffset of segment 4 (0x90-0x91): far beyond the end.
  std::size_t n = segs.size();
  std::size_t ro = 16 + 6 * n + 2 * 4;
  sub[ro] = 0x7F;
  sub[ro + 1] = 0xFE;
  Bytes table = cmap_table({{3, 1, sub}});
  CharMap m = open_only(table);
  EXPECT_EQ(m.glyph(0x48), 0u);         // backwards segment claims nothing
  EXPECT_EQ(m.glyph(0x65), 0x66u);      // first claim wins: segment 1's delta
  EXPECT_EQ(m.glyph(0x71), 0x73u);      // segment 2 keeps what lies above segment 1
  EXPECT_EQ(m.glyph(0x30), 0u);         // below everything already claimed
  EXPECT_EQ(m.glyph(0x90), 0u);         // glyph array outside the table
  expect_walk_matches_lookup(m, 0x200);
}

TEST(CmapFormat12, SequentialGroupsOverlapsAndOrder) {
  auto table = cmap_table({{3, 10,
                            format12({{0x100, 0x1FF, 10},
                                      {0x180, 0x280, 500},  // overlaps the first group
                                      {0x50, 0x60, 900},    // out of order: below what is claimed
                                      {0x300, 0x2FF, 7},    // backwards
                                      {0x110000, 0x110010, 7}})}});  // beyond Unicode
  CharMap m = open_only(table);
  EXPECT_EQ(m.format(), 12);
  EXPECT_EQ(m.glyph(0x100), 10u);
  EXPECT_EQ(m.glyph(0x180), 10u + 0x80);
  EXPECT_EQ(m.glyph(0x200), 500u + 0x80);
  EXPECT_EQ(m.glyph(0x280), 500u + 0x100);
  EXPECT_EQ(m.glyph(0x55), 0u);
  EXPECT_EQ(m.glyph(0x110005), 0u);
  EXPECT_EQ(walk_all(m).size(), 0x181u);
  expect_walk_matches_lookup(m, 0x400);
}

TEST(CmapFormat12, GlyphZeroStartAndHugeGlyphIds) {
  auto table = cmap_table({{0, 4, format12({{0x10, 0x30, 0xFFFFFFF0}, {0x41, 0x43, 0}})}});
  CharMap m = open_only(table);
  // The first code point of a group starting at glyph 0 maps nothing.
  EXPECT_EQ(m.glyph(0x41), 0u);
  EXPECT_EQ(m.glyph(0x42), 1u);
  // 32-bit glyph ids saturate instead of wrapping back into range.
  EXPECT_EQ(m.glyph(0x10), 0xFFFFFFF0u);
  EXPECT_EQ(m.glyph(0x30), 0xFFFFFFFFu);
  Mapping w = walk_all(m);
  EXPECT_EQ(w.front().first, 0x10u);
  EXPECT_EQ(w.back(), (std::pair<char32_t, std::uint32_t>{0x43, 2}));
}

TEST(CmapFormat12, GroupCountBeyondTableIsRefused) {
  Bytes sub = format12({{0x41, 0x42, 1}});
  sub[12] = sub[13] = sub[14] = sub[15] = 0xFF;  // 4 billion groups
  EXPECT_FALSE(preferred_cmap(cmap_table({{3, 10, sub}})).has_value());
  Bytes short_by_one = format12({{0x41, 0x42, 1}});
  short_by_one.pop_back();
  EXPECT_FALSE(preferred_cmap(cmap_table({{3, 10, short_by_one}})).has_value());
}

TEST(CmapFormat13, EveryCodePointOfAGroupSharesOneGlyph) {
  auto table = cmap_table({{0, 6, format12({{0x20, 0x7E, 3}, {0x400, 0x401, 0}}, 13)}});
  CharMap m = open_only(table);
  EXPECT_EQ(m.format(), 13);
  for (char32_t c : {0x20, 0x41, 0x7E}) EXPECT_EQ(m.glyph(c), 3u);
  EXPECT_EQ(m.glyph(0x400), 0u);
  EXPECT_EQ(walk_all(m).size(), 0x5Fu);
  expect_walk_matches_lookup(m, 0x500);
}

TEST(CmapFormat12, WalkStopsAtTheFirstError) {
  Bytes table = cmap_table({{3, 10, format12({{0x41, 0x5A, 1}})}});
  CharMap m = open_only(table);
  int calls = 0;
  auto s = m.walk([&](char32_t c, std::uint32_t) -> Status {
    ++calls;
    if (c == 0x43) return malformed("stop");
    return {};
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "malformed font: stop");
  EXPECT_EQ(calls, 3);
}

TEST(CmapPreference, UnicodeFullBeforeBmpBeforeSymbol) {
  Bytes f4 = format4({{0x41, 0x41, 1 - 0x41}, {0xFFFF, 0xFFFF, 1}});
  Bytes f12 = format12({{0x41, 0x41, 1}});
  Bytes broken = f4;
  broken[7] = 3;
  Bytes f6 = f4;
  f6[1] = 6;
  struct Case {
    std::vector<Sub> subs;
    std::optional<std::pair<int, int>> chosen;
  };
  const std::vector<Case> cases = {
      {{{3, 0, f4}, {3, 1, f4}}, std::pair{3, 1}},
      {{{3, 1, f4}, {3, 0, f4}}, std::pair{3, 1}},
      {{{3, 1, f4}, {3, 10, f12}}, std::pair{3, 10}},
      {{{0, 4, f12}, {3, 1, f4}}, std::pair{0, 4}},
      {{{0, 6, f12}, {0, 3, f4}}, std::pair{0, 6}},
      {{{3, 10, broken}, {3, 1, f4}}, std::pair{3, 1}},
      {{{3, 1, broken}, {3, 0, f4}}, std::pair{3, 0}},
      {{{0, 3, f4}, {3, 1, f4}}, std::pair{3, 1}},  // equal class: the last record
      {{{3, 1, f4}, {0, 3, f4}}, std::pair{0, 3}},
      {{{0, 0, f4}}, std::pair{0, 0}},
      {{{3, 0, f4}}, std::pair{3, 0}},
      {{{1, 0, f4}}, std::nullopt},  // Macintosh Roman is not a Unicode map
      {{{0, 5, f12}}, std::nullopt},  // variation sequences
      {{{3, 1, f6}}, std::nullopt},
      {{{3, 2, f4}, {3, 3, f4}, {2, 1, f4}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Bytes table = cmap_table(cases[i].subs);
    auto m = preferred_cmap(table);
    ASSERT_EQ(m.has_value(), cases[i].chosen.has_value()) << "case " << i;
    if (!m) continue;
    EXPECT_EQ(m->platform_id(), cases[i].chosen->first) << "case " << i;
    EXPECT_EQ(m->encoding_id(), cases[i].chosen->second) << "case " << i;
    EXPECT_EQ(m->is_symbol(), m->platform_id() == 3 && m->encoding_id() == 0);
    EXPECT_EQ(m->glyph(0x41), 1u) << "case " << i;
  }
}

}  // namespace
}  // namespace vo::fontindex

namespace vo::fontindex {
namespace {

using namespace test;

// Damaged tables: whatever a flipped byte does, the reader either refuses the subtable or
// gives a map whose walk and look-up agree.
TEST(CmapDamage, MutatedTablesStayConsistent) {
  const Bytes original = cmap_table(
      {{0, 3, format4({{0x20, 0x7E, 5}, {0x400, 0x40F, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
                       {0xFFFF, 0xFFFF, 1}})},
       {3, 10, format12({{0x20, 0x7E, 5}, {0x1F600, 0x1F64F, 100}})},
       {0, 6, format12({{0x3000, 0x30FF, 7}}, 13)},
       {3, 0, format4({{0xF020, 0xF0FF, 10}, {0xFFFF, 0xFFFF, 1}})}});
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int opened = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes t = original;
    int flips = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < flips; ++i) t[next() % t.size()] = static_cast<std::uint8_t>(next());
    if (next() % 8 == 0) t.resize(next() % t.size());
    auto m = preferred_cmap(t);
    if (!m) continue;
    ++opened;
    std::size_t seen = 0;
    char32_t prev = 0;
    auto s = m->walk([&](char32_t c, std::uint32_t g) -> Status {
      if (seen > 0 && c <= prev) return malformed("walk out of order");
      if (m->glyph(c) != g) return malformed("look-up disagrees with walk");
      prev = c;
      if (++seen > 200000) return malformed("enough");
      return {};
    });
    if (!s) {
      EXPECT_EQ(s.error().message(), "malformed font: enough") << "round " << round;
    }
  }
  EXPECT_GT(opened, 1000);
}

}  // namespace
}  // namespace vo::fontindex
