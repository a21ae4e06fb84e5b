/*
 * Tests the coverage step end to end. Each test builds a cmap with the test builders and lets
 * preferred_cmap choose a map, then coverage::cmap turns it into a CoverageSet under a Budget.
 * coverage::scripts and coverage::languages then grade that set against the shared probe registry.
 * The tests cover registry totals and order, probe deduplication, Full/Partial/None grades and
 * missing lists, the format-12 fast path against the format-4 walk, glyph-count limits, symbol
 * maps, work limits, set_range and use from several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "cmap_builder.h"
#include "vo/fontindex/coverage.h"
#include "probes.h"
#include "vo/langs/catalogue.h"

namespace vo::fontindex {
namespace {

using namespace test;

// Default Limits unless a test passes smaller ones; each call creates a separate budget, so work
// charged in one step is not counted by another.
Budget fresh_budget(Limits limits = {}) { return Budget::create(limits).value(); }

// Coverage of a cmap table as the parser computes it: the reader's preferred map, then the set.
Result<CoverageSet> coverage_of(const Bytes& table, std::uint32_t glyph_count, Budget budget = fresh_budget()) {
  auto selected = preferred_cmap(table);
  EXPECT_TRUE(selected.has_value());
  // The whole table goes in with the chosen map, so coverage::cmap can look at the table's other
  // records for a fast-path subtable, as the later tests show.
  return coverage::cmap(table, *selected, glyph_count, budget);
}

// A format 4 subtable mapping each code point to its own glyph (glyph ids 1, 2, ...).
Bytes format4_for(std::vector<char32_t> chars) {
  // Sorting makes consecutive code points adjacent so they merge into one segment, and keeps the
  // segments ascending; out-of-order segments would map nothing.
  std::sort(chars.begin(), chars.end());
  std::vector<Seg> segs;
  std::uint16_t glyph = 1;
  for (char32_t c : chars) {
    auto cp = static_cast<std::uint16_t>(c);
    // A code point joins the last segment only if it directly follows that segment's end and its
    // glyph continues the same delta. Example: A, B, D gives A→1, B→2 in one segment with delta
    // 1-0x41, then D→3 in a new segment with delta 3-0x44.
    if (!segs.empty() && segs.back().end + 1 == cp &&
        static_cast<std::uint16_t>(segs.back().end + segs.back().delta) + 1 == glyph) {
      segs.back().end = cp;
    } else {
      // glyph - cp is narrowed to int16; the reader adds the delta modulo 65536, so wrapped values
      // still land on the right glyph.
      segs.push_back({cp, cp, static_cast<std::int16_t>(glyph - cp)});
    }
    ++glyph;
  }
  // The terminator's delta 1 makes U+FFFF map to 0xFFFF+1, which wraps to glyph 0, so it adds
  // nothing.
  segs.push_back({0xFFFF, 0xFFFF, 1});
  return format4(segs);
}

// A face lists the languages it writes at least in part; any other is None.
LanguageSupport lang(const std::vector<LanguageSupport>& list, std::string_view code) {
  auto it = std::find_if(list.begin(), list.end(), [&](auto& l) { return l.code == code; });
  if (it == list.end()) return {std::string(code), Grade::None, {}};
  EXPECT_NE(it->grade, Grade::None) << code;
  return *it;
}
const ScriptCoverage& script(const std::vector<ScriptCoverage>& list, std::string_view key) {
  auto it = std::find_if(list.begin(), list.end(), [&](auto& s) { return s.script == key; });
  EXPECT_NE(it, list.end()) << key;
  return *it;
}

// Copies the catalogue exemplar characters of a language, in catalogue order.
std::vector<char32_t> exemplar_chars(std::string_view code) {
  const auto* e = vo::langs::get_exemplar(code);
  EXPECT_NE(e, nullptr) << code;
  return {e->chars.begin(), e->chars.end()};
}

TEST(ProbeRegistry, ScriptTotalsAndOrder) {
  const ProbeRegistry& reg = probe_registry();
  const std::vector<std::pair<std::string, std::uint32_t>> want = {
      {"Arab", 58},   {"Armn", 76},   {"Beng", 68},  {"Cyrl", 70}, {"Deva", 72},   {"Ethi", 282},
      {"Geor", 33},   {"Grek", 60},   {"Hani", 16},  {"Hans", 2210}, {"Hant", 2179}, {"Hebr", 27},
      {"Jpan", 2311}, {"Kore", 11172}, {"Latn", 145}, {"Taml", 47}, {"Thai", 73}};
  // The scripts of the original languages keep their sets; the later languages bring their own
  // scripts and add nothing to those.
  std::vector<std::pair<std::string, std::uint32_t>> got;
  std::vector<std::string> added;
  // Scripts are split by key, keeping registry order: known keys must match `want` exactly, and
  // every other key must appear in `added`.
  for (const auto& s : reg.scripts) {
    if (std::any_of(want.begin(), want.end(), [&](auto& w) { return w.first == s.key; }))
      got.emplace_back(s.key, s.probe.total);
    else
      added.push_back(s.key);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(added, (std::vector<std::string>{"Cans", "Cher", "Copt", "Gujr", "Guru", "Khmr", "Knda", "Laoo",
                                             "Mlym", "Mong", "Mtei", "Mymr", "Nkoo", "Olck", "Orya", "Sinh",
                                             "Syrc", "Telu", "Tfng", "Thaa", "Tibt", "Vaii", "Yiii"}));
  EXPECT_TRUE(std::is_sorted(reg.scripts.begin(), reg.scripts.end(),
                             [](auto& a, auto& b) { return a.key < b.key; }));
  // Every set still lies below U+D7C0: the coverage of a face is no larger than before.
  EXPECT_EQ(reg.word_count, 863u);
  ASSERT_EQ(reg.languages.size(), vo::langs::kLanguageCount);
  // Languages follow catalogue order one for one, and each probe counts as many characters as its
  // exemplar list.
  for (std::size_t i = 0; i < reg.languages.size(); ++i) {
    EXPECT_EQ(reg.languages[i].exemplar->code, vo::langs::kCatalogue[i].code);
    EXPECT_EQ(reg.languages[i].probe.total, vo::langs::kExemplars[i].chars.size());
  }
  // The same object for every caller.
  EXPECT_EQ(&probe_registry(), &reg);
}

TEST(ProbeRegistry, ProbesDeduplicateAndKeepWordsSorted) {
  std::u32string chars = U"zaa\u00E9\u4E00a\u00E9\u0041";
  // Five distinct characters. With 64 code points per word, A, a and z share word 1, é falls in
  // word 3 and U+4E00 in word 312, which gives three words.
  Probe p = Probe::from_chars(chars);
  EXPECT_EQ(p.total, 5u);
  ASSERT_EQ(p.words.size(), 3u);
  EXPECT_TRUE(std::is_sorted(p.words.begin(), p.words.end(),
                             [](auto& a, auto& b) { return a.index < b.index; }));
  for (char32_t c : chars) EXPECT_TRUE(p.contains(c));
  EXPECT_FALSE(p.contains(U'b'));
  EXPECT_FALSE(p.contains(0x4E01));
}

TEST(Coverage, LatinLettersOnly) {
  std::vector<char32_t> chars;
  for (char32_t c = U'A'; c <= U'Z'; ++c) chars.push_back(c);
  for (char32_t c = U'a'; c <= U'z'; ++c) chars.push_back(c);
  // 52 letters get glyphs 1..52, which fits the glyph count of 100.
  auto set = coverage_of(cmap_table({{3, 1, format4_for(chars)}}), 100);
  ASSERT_TRUE(set.has_value()) << set.error().message();
  EXPECT_EQ(set->count(), 52u);
  Budget b = fresh_budget();
  auto scripts = coverage::scripts(*set, b).value();
  auto langs = coverage::languages(*set, b).value();
  ASSERT_EQ(scripts.size(), 40u);
  // Languages come back in catalogue order, not grouped by grade.
  for (std::size_t i = 1; i < langs.size(); ++i)
    EXPECT_LT(vo::langs::index_of(langs[i - 1].code), vo::langs::index_of(langs[i].code)) << "catalogue order";
  const auto& latn = script(scripts, "Latn");
  EXPECT_EQ(latn.covered, 52u);
  EXPECT_EQ(latn.total, 145u);
  EXPECT_EQ(latn.grade, Grade::Partial);
  for (const auto& s : scripts) {
    if (s.script == "Latn") continue;
    EXPECT_EQ(s.grade, Grade::None) << s.script;
  }
  for (auto code : {"en", "ms", "id", "sw"}) {
    EXPECT_EQ(lang(langs, code).grade, Grade::Full) << code;
    EXPECT_TRUE(lang(langs, code).missing.empty());
  }
  const auto& fr = lang(langs, "fr");
  EXPECT_EQ(fr.grade, Grade::Partial);
  // Missing characters are listed in code point order. All 16 fit under the cap of 32, so none are
  // cut.
  EXPECT_EQ(fr.missing, (std::vector<char32_t>{U'à', U'â', U'æ', U'ç', U'è', U'é', U'ê', U'ë', U'î',
                                               U'ï', U'ô', U'ù', U'û', U'ü', U'ÿ', U'œ'}));
  EXPECT_EQ(lang(langs, "tr").grade, Grade::Partial);
  EXPECT_EQ(lang(langs, "ar").grade, Grade::None);
  EXPECT_TRUE(lang(langs, "ar").missing.empty());
  EXPECT_EQ(lang(langs, "ko").grade, Grade::None);
}

TEST(Coverage, ArabicWithoutSuperscriptAlef) {
  std::vector<char32_t> chars = exemplar_chars("fa");
  for (char32_t c : exemplar_chars("ar"))
    if (c != 0x0670 && std::find(chars.begin(), chars.end(), c) == chars.end()) chars.push_back(c);
  auto set = coverage_of(cmap_table({{3, 1, format4_for(chars)}}), 1000);
  ASSERT_TRUE(set.has_value()) << set.error().message();
  Budget b = fresh_budget();
  auto langs = coverage::languages(*set, b).value();
  EXPECT_EQ(lang(langs, "ar").grade, Grade::Partial);
  EXPECT_EQ(lang(langs, "ar").missing, std::vector<char32_t>{0x0670});
  EXPECT_EQ(lang(langs, "fa").grade, Grade::Full);
  EXPECT_EQ(lang(langs, "ur").grade, Grade::Partial);
  auto scripts = coverage::scripts(*set, b).value();
  EXPECT_EQ(script(scripts, "Arab").grade, Grade::Partial);
  EXPECT_GT(script(scripts, "Arab").covered, 0u);
}

TEST(Coverage, MissingListStopsAt32) {
  // All Korean syllables but the first 40: format 12 groups.
  auto table = cmap_table({{3, 10, format12({{0xAC00 + 40, 0xD7A3, 1}})}});
  auto set = coverage_of(table, 20000);
  ASSERT_TRUE(set.has_value()) << set.error().message();
  Budget b = fresh_budget();
  auto langs = coverage::languages(*set, b).value();
  const auto& ko = lang(langs, "ko");
  EXPECT_EQ(ko.grade, Grade::Partial);
  ASSERT_EQ(ko.missing.size(), 32u);
  // The 40 missing syllables are reported in ascending order but capped at 32.
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(ko.missing[i], 0xAC00 + i);
  auto kore = script(coverage::scripts(*set, b).value(), "Kore");
  EXPECT_EQ(kore.covered, 11172u - 40);  // the required syllables are among the exemplars
}

// The fast path adds whole format-12 ranges; the walk of an equivalent format-4 map must give
// the same set.
TEST(Coverage, FastPathMatchesMappingWalk) {
  std::vector<CmapGroup> groups = {{0x20, 0x7E, 3},       {0x391, 0x3A9, 200},  {0x600, 0x6FF, 300},
                                   {0x4E00, 0x4FFF, 600}, {0x9000, 0x9003, 1200}, {0xAC00, 0xAC3F, 1300},
                                   {0xD7A0, 0xD7FF, 1400}};
  std::vector<Seg> segs;
  for (auto& g : groups)
    segs.push_back({static_cast<std::uint16_t>(g.first), static_cast<std::uint16_t>(g.last),
                    static_cast<std::int16_t>(g.glyph - g.first)});
  segs.push_back({0xFFFF, 0xFFFF, 1});
  Bytes f12 = format12(groups);
  Bytes f4 = format4(segs);
  // With a (3, 10) record present, the format-12 fast path is used; `slow` has only the format-4
  // map and must walk it.
  auto fast = coverage_of(cmap_table({{3, 1, f4}, {3, 10, f12}}), 2000);
  auto slow = coverage_of(cmap_table({{3, 1, f4}}), 2000);
  ASSERT_TRUE(fast.has_value()) << fast.error().message();
  ASSERT_TRUE(slow.has_value()) << slow.error().message();
  EXPECT_EQ(*fast, *slow);
  EXPECT_TRUE(fast->has(0x4E00));
  EXPECT_TRUE(fast->has(0xD7BF));
  EXPECT_FALSE(fast->has(0x7F));
  // Bits beyond U+D7BF are outside the set.
  EXPECT_EQ(fast->count(), 0x5Fu + 0x19 + 0x100 + 0x200 + 4 + 0x40 + 0x20);
}

TEST(Coverage, FastPathEdgesGlyphZeroAndGlyphCount) {
  // Group 1 starts at glyph 0; group 2 runs past the glyph count (10): only 0x100..0x104 fit.
  auto table = cmap_table({{3, 10, format12({{0x41, 0x43, 0}, {0x100, 0x1FF, 5}})}});
  auto set = coverage_of(table, 10);
  ASSERT_TRUE(set.has_value()) << set.error().message();
  EXPECT_FALSE(set->has(0x41));
  EXPECT_TRUE(set->has(0x42));
  EXPECT_TRUE(set->has(0x104));
  EXPECT_FALSE(set->has(0x105));
  EXPECT_EQ(set->count(), 2u + 5u);
  // The same mapping walked through format 4 is refused.
  auto walked = coverage_of(cmap_table({{3, 1, format4({{0x100, 0x1FF, 5 - 0x100}, {0xFFFF, 0xFFFF, 1}})}}), 10);
  ASSERT_FALSE(walked.has_value());
  EXPECT_EQ(walked.error().message(), "malformed font: cmap glyph outside maxp");
  // Overlapping groups are counted once, and a later group below the reach adds nothing new.
  auto overlap = coverage_of(
      cmap_table({{0, 4, format12({{0x100, 0x1FF, 1}, {0x180, 0x27F, 1}, {0x50, 0x5F, 1}})}}), 1000);
  ASSERT_TRUE(overlap.has_value());
  EXPECT_EQ(overlap->count(), 0x180u);
  EXPECT_FALSE(overlap->has(0x50));
}

TEST(Coverage, EqualPrioritiesTakeTheLaterRecordAndWalkTheSelectedMap) {
  Bytes maps_a = format4({{0x41, 0x41, 1 - 0x41}, {0xFFFF, 0xFFFF, 1}});
  Bytes maps_b = format4({{0x42, 0x42, 1 - 0x42}, {0xFFFF, 0xFFFF, 1}});
  // (0, 3) and (3, 1) rank equally, so the later record, maps_b, is chosen and only U+0042 is
  // covered.
  auto set = coverage_of(cmap_table({{0, 3, maps_a}, {3, 1, maps_b}}), 10);
  ASSERT_TRUE(set.has_value());
  EXPECT_FALSE(set->has(0x41));
  EXPECT_TRUE(set->has(0x42));
  // An unreadable subtable met in the fast-path search leads to the walk of the selected map.
  Bytes f12 = format12({{0x43, 0x43, 1}});
  Bytes table = cmap_table({{3, 1, maps_a}, {3, 10, f12}});
  // Byte 16 skips the 4-byte header, the first 8-byte record and the second record's platform and
  // encoding, so it is the high byte of that record's offset.
  table[4 + 8 + 4] = 0x7F;  // the (3, 10) record now points far past the table
  set = coverage_of(table, 10);
  ASSERT_TRUE(set.has_value());
  EXPECT_TRUE(set->has(0x41));
  EXPECT_FALSE(set->has(0x43));
}

TEST(Coverage, SymbolMapsCoverTheirPrivateUseBytes) {
  // Glyphs at U+F020..U+F0FF, as symbol fonts map them.
  Bytes sym = format4({{0xF020, 0xF0FF, static_cast<std::int16_t>(1 - 0xF020)}, {0xFFFF, 0xFFFF, 1}});
  // The (3, 0) map at U+F020..U+F0FF is folded down to U+0020..U+00FF: 0xE0 code points on glyphs
  // 1..224, under 300.
  auto set = coverage_of(cmap_table({{3, 0, sym}}), 300);
  ASSERT_TRUE(set.has_value()) << set.error().message();
  EXPECT_TRUE(set->has(0x41));
  EXPECT_TRUE(set->has(0x20));
  EXPECT_TRUE(set->has(0xFF));
  EXPECT_FALSE(set->has(0x1F));
  EXPECT_FALSE(set->has(0x100));
  EXPECT_FALSE(set->has(0xF041));  // beyond the set: only probe characters are measured
  EXPECT_EQ(set->count(), 0xE0u);
  // A symbol glyph beyond the glyph count fails the face.
  auto bad = coverage_of(cmap_table({{3, 0, sym}}), 100);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "malformed font: cmap glyph outside maxp");
  // A Unicode map next to the symbol one is preferred: no U+F000 fallback then.
  Bytes uni = format4({{0x61, 0x61, 1 - 0x61}, {0xFFFF, 0xFFFF, 1}});
  set = coverage_of(cmap_table({{3, 0, sym}, {3, 1, uni}}), 300);
  ASSERT_TRUE(set.has_value());
  // The (3, 1) map wins, so only 'a' is counted and no symbol folding happens.
  EXPECT_EQ(set->count(), 1u);
}

TEST(Coverage, BudgetsStopEveryStep) {
  Limits small;
  small.max_work_items = 100;
  std::vector<char32_t> chars;
  for (char32_t c = 0x100; c < 0x200; ++c) chars.push_back(c);
  // 256 mappings are walked at one unit each, so the 101st charge crosses the limit of 100 and the
  // error reports 101.
  auto r = coverage_of(cmap_table({{3, 1, format4_for(chars)}}), 1000, fresh_budget(small));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Work limit 100 exceeded (101)");
  // The fast path charges whole ranges.
  r = coverage_of(cmap_table({{3, 10, format12({{0x100, 0x1FF, 1}})}}), 1000, fresh_budget(small));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().limit_kind(), LimitKind::Work);
  // Measuring charges one unit per probe word.
  CoverageSet empty(probe_registry().word_count);
  Budget b = fresh_budget(small);
  auto s = coverage::scripts(empty, b);
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().limit_kind(), LimitKind::Work);
  Budget ok = fresh_budget();
  // With default limits, an empty set grades every language None.
  auto all_none = coverage::languages(empty, ok).value();
  for (const auto& l : all_none) EXPECT_EQ(l.grade, Grade::None);
}

TEST(Coverage, SetRangeFillsWordsExactly) {
  struct Case {
    std::uint64_t first, end;
  };
  // The ranges are half-open. The cases cross the 64-bit word edges, and {7, 7} is empty. {55000,
  // 60000} runs past the 55232 bits of 863 words, so set_range and set must handle the part beyond
  // the end the same way.
  for (const Case& c : std::vector<Case>{{0, 1}, {63, 65}, {64, 128}, {5, 700}, {55000, 60000}, {7, 7}}) {
    CoverageSet a(863), b(863);
    a.set_range(c.first, c.end);
    for (std::uint64_t x = c.first; x < c.end; ++x) b.set(static_cast<char32_t>(x));
    EXPECT_EQ(a, b) << c.first << ".." << c.end;
  }
}

TEST(Coverage, SameResultsFromManyThreads) {
  std::vector<char32_t> chars = exemplar_chars("ru");
  Bytes table = cmap_table({{3, 1, format4_for(chars)}});
  std::vector<std::vector<LanguageSupport>> results(4);
  std::vector<std::thread> threads;
  for (auto& out : results)
    threads.emplace_back([&table, &out] {
      auto set = coverage_of(table, 100).value();
      Budget b = fresh_budget();
      out = coverage::languages(set, b).value();
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, results[0]);
  EXPECT_EQ(lang(results[0], "ru").grade, Grade::Full);
  EXPECT_EQ(lang(results[0], "uk").grade, Grade::Partial);
}

}  // namespace
}  // namespace vo::fontindex
