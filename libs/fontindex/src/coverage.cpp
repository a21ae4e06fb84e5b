/*
 * Builds a face's code point coverage bitset from its cmap, then grades scripts and languages
 * against the registry probes. coverage::cmap fills the set from whole format-12 ranges when
 * fast_path_record finds a usable record, and otherwise walks the selected CharMap. For a symbol
 * map, it then replaces that fill with direct lookups and lookups shifted to U+F000. scripts and
 * languages measure each probe's masked words against the set, charging the caller's Budget.
 * complete_missing later reopens faces whose missing lists hit the cap and rebuilds those lists
 * from the exemplar characters.
 */
#include "vo/fontindex/coverage.h"

#include <algorithm>
#include <bit>

#include "probes.h"
#include "vo/fontindex/sfnt.h"
#include "vo/langs/catalogue.h"
#include "vo/base/try.h"

namespace vo::fontindex {

namespace {

constexpr std::uint64_t kCodePointEnd = 0x110000;  // exclusive
constexpr const char* kGlyphOutsideMaxp = "cmap glyph outside maxp";

// Priority of a record when looking for the fast path; 0 skips it.
int fast_priority(const EncodingRecord& r) {
  // The symbol map ranks highest here, so when it is present it wins and turns the fast path off.
  // Platform 0 encoding 5 is never considered.
  if (r.platform_id == 3 && r.encoding_id == 0) return 3;
  if ((r.platform_id == 0 && (r.encoding_id == 4 || r.encoding_id == 6)) ||
      (r.platform_id == 3 && r.encoding_id == 10))
    return 2;
  if ((r.platform_id == 0 && r.encoding_id != 5) || r.platform_id == 2 ||
      (r.platform_id == 3 && r.encoding_id == 1))
    return 1;
  return 0;
}

// The format-12 subtable to add whole ranges from, or none when the mapping walk is to be
// used instead.
std::optional<EncodingRecord> fast_path_record(std::span<const std::uint8_t> cmap_table) {
  auto records = encoding_records(cmap_table);
  if (!records) return std::nullopt;
  std::optional<EncodingRecord> best;
  std::uint16_t best_format = 0;
  int best_priority = 0;
  // Scanning from the end keeps the last record of the highest priority. If any candidate's
  // subtable cannot be read, the fast path is dropped altogether.
  for (auto it = records->rbegin(); it != records->rend(); ++it) {
    int p = fast_priority(*it);
    if (p == 0 || p <= best_priority) continue;
    auto format = subtable_format(cmap_table, *it);
    if (!format) return std::nullopt;  // unreadable: walk the selected map instead
    if (*format == 0) continue;
    best = *it;
    best_format = *format;
    best_priority = p;
  }
  // Only a non-symbol format 12 winner is used; a format 4 or 13 winner falls back to the walk.
  if (!best || best_format != 12 || best_priority == 3) return std::nullopt;
  return best;
}

Status add_format12_ranges(CoverageSet& set, std::span<const std::uint8_t> cmap_table,
                           const EncodingRecord& rec, std::uint32_t glyph_count, Budget& budget) {
  // subtable_format has checked that the groups fit.
  Reader sub = *Reader(cmap_table).sub_from(rec.offset);
  std::uint32_t groups = *sub.u32_at(12);
  std::uint64_t reached = 0;  // largest exclusive end so far
  for (std::uint32_t i = 0; i < groups; ++i) {
    // Budget::check runs once per 64 groups. Work is charged separately, one unit per code point
    // added.
    if (i % 64 == 0) {
      VO_TRY(budget.check());
    }
    std::size_t at = 16 + std::size_t{i} * 12;
    std::uint64_t start = *sub.u32_at(at);
    std::uint64_t end = *sub.u32_at(at + 4);
    std::uint64_t start_glyph = *sub.u32_at(at + 8);
    // A group whose start glyph is 0 maps its first code point to glyph 0, so that point is
    // skipped. The rest of the group maps to glyph 1 and up.
    std::uint64_t first = start_glyph == 0 ? start + 1 : start;
    // by_glyphs is the exclusive end that keeps glyphs below glyph_count. Example: start 0x41, end
    // 0x5A, start glyph 10 and glyph_count 20 give by_glyphs 0x4B, so only U+0041 to U+004A are
    // set. Glyphs past maxp are cut off here, whereas the walk fails on them.
    std::uint64_t by_glyphs = start_glyph >= glyph_count ? start : start + (glyph_count - start_glyph);
    std::uint64_t stop = std::min(by_glyphs, std::min(end, kCodePointEnd - 1) + 1);
    // Starting at reached skips code points that an earlier group already covered, so overlapping
    // groups are charged to the budget only once.
    std::uint64_t begin = std::max(first, reached);
    if (begin < stop) {
      VO_TRY(budget.tick(stop - begin));
      set.set_range(begin, stop);
    }
    reached = std::max(reached, stop);
  }
  return {};
}

Status walk_selected(CoverageSet& set, const CharMap& selected, std::uint32_t glyph_count,
                     Budget& budget) {
  return selected.walk([&](char32_t c, std::uint32_t g) -> Status {
    VO_TRY(budget.tick());
    // Code points past the set's limit are dropped but still cost a work unit. A glyph at or past
    // the maxp count fails the whole face.
    if (c >= set.limit()) return {};
    if (g >= glyph_count) return malformed(kGlyphOutsideMaxp);
    set.set(c);
    return {};
  });
}

// A symbol font's glyphs usually sit at U+F000 + the byte; each code point is looked up
// directly and, below U+0100, there too.
Status rebuild_from_symbol_map(CoverageSet& set, const CharMap& selected,
                               std::uint32_t glyph_count, Budget& budget) {
  // The earlier fill is discarded, so for a symbol map only these lookups count. Each code point
  // below the limit costs one work unit.
  for (auto& w : set.words()) w = 0;
  for (char32_t c = 0; c < set.limit(); ++c) {
    VO_TRY(budget.tick());
    std::uint32_t g = selected.glyph(c);
    if (g == 0 && c < 0x100) g = selected.glyph(0xF000 + c);
    if (g == 0) continue;
    if (g >= glyph_count) return malformed(kGlyphOutsideMaxp);
    set.set(c);
  }
  return {};
}

// Characters of the probe present in the set; one work unit per probe word.
Result<std::uint32_t> measure(const Probe& probe, const CoverageSet& set, Budget& budget) {
  std::uint32_t covered = 0;
  auto words = set.words();
  for (const auto& w : probe.words) {
    VO_TRY(budget.tick());
    // Probe words past the end of the set count as uncovered.
    if (w.index >= words.size()) continue;
    covered += static_cast<std::uint32_t>(std::popcount(w.mask & words[w.index]));
  }
  return covered;
}

Grade grade_of(std::uint32_t covered, std::uint32_t total) {
  // Covered 0 grades None, even when total is also 0.
  if (covered == 0) return Grade::None;
  return covered == total ? Grade::Full : Grade::Partial;
}

}  // namespace

void CoverageSet::set_range(std::uint64_t first, std::uint64_t end) {
  // end is exclusive and clipped to limit(), and an empty or inverted range does nothing.
  end = std::min<std::uint64_t>(end, limit());
  if (first >= end) return;
  // Example: first 3 and end 70 give fw 0 and lw 1. head keeps bits 3 to 63 of word 0 and tail
  // keeps bits 0 to 5 of word 1, which covers code points 3 to 69.
  std::size_t fw = first / 64, lw = (end - 1) / 64;
  std::uint64_t head = ~std::uint64_t{0} << (first % 64);
  std::uint64_t tail = ~std::uint64_t{0} >> (63 - (end - 1) % 64);
  if (fw == lw) {
    words_[fw] |= head & tail;
    return;
  }
  words_[fw] |= head;
  for (std::size_t w = fw + 1; w < lw; ++w) words_[w] = ~std::uint64_t{0};
  words_[lw] |= tail;
}

std::size_t CoverageSet::count() const {
  std::size_t n = 0;
  for (auto w : words_) n += static_cast<std::size_t>(std::popcount(w));
  return n;
}

namespace coverage {

Result<CoverageSet> cmap(std::span<const std::uint8_t> cmap_table, const CharMap& selected,
                         std::uint32_t glyph_count, Budget& budget) {
  const ProbeRegistry& reg = probe_registry();
  // The set holds only as many 64-bit words as the probe registry uses.
  CoverageSet set(reg.word_count);
  if (auto fast = fast_path_record(cmap_table))
    VO_TRY(add_format12_ranges(set, cmap_table, *fast, glyph_count, budget));
  else
    VO_TRY(walk_selected(set, selected, glyph_count, budget));
  // The symbol pass runs after either fill and replaces it.
  if (selected.is_symbol()) VO_TRY(rebuild_from_symbol_map(set, selected, glyph_count, budget));
  return set;
}

Result<std::vector<ScriptCoverage>> scripts(const CoverageSet& set, Budget& budget) {
  const ProbeRegistry& reg = probe_registry();
  std::vector<ScriptCoverage> out;
  out.reserve(reg.scripts.size());
  // Produces one entry per registry script, in registry order, including scripts graded None.
  for (const auto& sp : reg.scripts) {
    VO_TRY_LET(covered, measure(sp.probe, set, budget));
    out.push_back({sp.key, *covered, sp.probe.total, grade_of(*covered, sp.probe.total)});
  }
  return out;
}

Result<std::vector<LanguageSupport>> languages(const CoverageSet& set, Budget& budget) {
  const ProbeRegistry& reg = probe_registry();
  std::vector<LanguageSupport> out;
  out.reserve(reg.languages.size());
  auto words = set.words();
  for (const auto& lp : reg.languages) {
    VO_TRY_LET(covered, measure(lp.probe, set, budget));
    LanguageSupport l{std::string(lp.exemplar->code), grade_of(*covered, lp.probe.total), {}};
    // A Partial language whose letters probe matches nothing is downgraded to None, so matches
    // outside its letters alone do not count.
    if (l.grade == Grade::Partial && lp.letters.total != 0) {
      VO_TRY_LET(letters, measure(lp.letters, set, budget));
      if (*letters == 0) l.grade = Grade::None;
    }
    // A face lists the languages it writes at least in part: with hundreds of catalogue
    // languages, rows of None would be most of every record and of the cache.
    if (l.grade == Grade::None) continue;
    if (l.grade == Grade::Partial) {
      for (const auto& w : lp.probe.words) {
        std::uint64_t have = w.index < words.size() ? words[w.index] : 0;
        // m &= m - 1 clears the lowest set bit, so missing characters come out in ascending order
        // within each word. Bit b of word i is code point i * 64 + b, and a word past the set
        // counts as empty.
        for (std::uint64_t m = w.mask & ~have; m != 0 && l.missing.size() < kMaxMissingChars; m &= m - 1)
          l.missing.push_back(static_cast<char32_t>(w.index * 64 + std::countr_zero(m)));
        if (l.missing.size() == kMaxMissingChars) break;
      }
    }
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace coverage
Status coverage::complete_missing(std::span<const std::uint8_t> bytes, std::vector<FaceRecord>& faces,
                                 const Limits& limits) {
  // A list that reached kMaxMissingChars may have been cut short by languages().
  auto cut = [](const LanguageSupport& l) {
    return l.grade == Grade::Partial && l.missing.size() >= kMaxMissingChars;
  };
  std::vector<std::vector<std::pair<std::size_t, std::vector<char32_t>>>> full_lists(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FaceRecord& face = faces[i];
    if (std::none_of(face.languages.begin(), face.languages.end(), cut)) continue;
    // Faces with no cut list are not reopened.
    VO_TRY_LET(font, Font::open(bytes, face.id.index));
    auto cmap_table = font->table("cmap");
    if (!cmap_table) return malformed("missing required table");
    auto selected = preferred_cmap(*cmap_table);
    if (!selected) return malformed("no supported cmap");
    // Each reopened face gets a fresh Budget from limits.
    VO_TRY_LET(budget, Budget::create(limits));
    VO_TRY_LET(set, cmap(*cmap_table, *selected, face.glyph_count, *budget));
    for (std::size_t l = 0; l < face.languages.size(); ++l) {
      const auto& lang = face.languages[l];
      if (!cut(lang)) continue;
      const auto* exemplar = vo::langs::get_exemplar(lang.code);
      if (exemplar == nullptr) return malformed("language without exemplars");
      std::vector<char32_t> full;
      // The full list is every exemplar character missing from the rebuilt set, in exemplar order,
      // with no cap.
      for (char32_t c : exemplar->chars)
        if (!set->has(c)) full.push_back(c);
      full_lists[i].emplace_back(l, std::move(full));
    }
  }
  // Lists are stored only after every face has succeeded, so an error leaves every face's record
  // unchanged.
  for (std::size_t i = 0; i < faces.size(); ++i)
    for (auto& [l, full] : full_lists[i]) faces[i].languages[l].missing = std::move(full);
  return {};
}

}  // namespace vo::fontindex
