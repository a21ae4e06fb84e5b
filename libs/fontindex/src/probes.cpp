/*
 * Builds the character probes used to grade script and language coverage; a Probe is a sparse
 * bitset of 64-bit words sorted by word index. build_probe_registry gathers each script's
 * characters from a fixed starting set plus the catalogue's exemplars, and builds a full probe and
 * a letters-only probe for each language. probe_registry builds this once from the built-in
 * exemplars. word_count is one more than the highest word index any probe uses.
 */
#include "probes.h"

#include <algorithm>
#include <bit>
#include <map>

#include "vo/base/unicode.h"

namespace vo::fontindex {

namespace {

struct Required {
  std::string_view key;
  std::u32string chars;
};

// Both ends are inclusive, and the code points in `without` are left out.
std::u32string range(char32_t first, char32_t last, std::initializer_list<char32_t> without = {}) {
  std::u32string s;
  for (char32_t c = first; c <= last; ++c)
    if (std::find(without.begin(), without.end(), c) == without.end()) s.push_back(c);
  return s;
}

// The characters each script key starts from, before the catalogue's exemplars are added.
std::vector<Required> required_characters() {
  return {
      {"Latn", range(U'A', U'Z') + range(U'a', U'z')},
      {"Arab", range(0x0621, 0x063A) + range(0x0641, 0x064A)},
      {"Hebr", range(0x05D0, 0x05EA)},
      {"Grek", range(0x0391, 0x03A9, {0x03A2}) + range(0x03B1, 0x03C9)},
      {"Cyrl", range(0x0410, 0x044F)},
      {"Armn", range(0x0531, 0x0556)},
      {"Geor", range(0x10D0, 0x10F0)},
      {"Deva", range(0x0905, 0x0939)},
      {"Beng", range(0x0995, 0x09B9, {0x09A9, 0x09B1, 0x09B3, 0x09B4, 0x09B5})},
      {"Taml", U"அஆஇஈஉஊஎஏஐஒஓஔகஙசஞடணதநபமயரலவழளறன"},
      {"Thai", range(0x0E01, 0x0E2E)},
      {"Hani", U"一二三人大中日月山水木火土上下天"},
      {"Jpan", U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんアイウエオカキクケコ"},
      {"Kore", U"가나다라마바사아자차카타파하한국어"},
  };
}

}  // namespace

// Sorting and removing duplicates keeps the words in ascending index order, which contains() needs
// for its binary search, and makes total the count of distinct characters. For example, U'A' (65)
// lands in word 1, bit 1.
Probe Probe::from_chars(std::span<const char32_t> chars) {
  std::vector<char32_t> sorted(chars.begin(), chars.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  Probe p;
  for (char32_t c : sorted) {
    std::uint32_t word = static_cast<std::uint32_t>(c / 64);
    if (p.words.empty() || p.words.back().index != word) p.words.push_back({word, 0});
    p.words.back().mask |= std::uint64_t{1} << (c % 64);
  }
  p.total = static_cast<std::uint32_t>(sorted.size());
  return p;
}

bool Probe::contains(char32_t c) const {
  std::uint32_t word = static_cast<std::uint32_t>(c / 64);
  auto it = std::lower_bound(words.begin(), words.end(), word,
                             [](const Word& w, std::uint32_t i) { return w.index < i; });
  // A character in a word that has no entry, including one above every stored word, is reported
  // absent.
  return it != words.end() && it->index == word && (it->mask >> (c % 64)) & 1;
}

ProbeRegistry build_probe_registry(std::span<const vo::langs::Exemplar> exemplars) {
  // The map is ordered, so reg.scripts ends up sorted by key bytes.
  std::map<std::string, std::u32string, std::less<>> by_key;  // ordered by key bytes
  for (auto& r : required_characters()) by_key[std::string(r.key)] = std::move(r.chars);
  // The original languages make their scripts' sets; a later language adds to a script only
  // when none of those writes it, so that a script's grade means what it meant before.
  const std::size_t core = std::min(exemplars.size(), vo::langs::kCoreLanguageCount);
  // Core languages' exemplars are appended to their scripts' sets; from_chars removes any
  // duplicates later.
  for (const auto& e : exemplars.first(core)) by_key[std::string(e.script)] += e.chars;
  std::map<std::string, std::u32string, std::less<>> later;
  for (const auto& e : exemplars.subspan(core)) {
    // A later language is skipped when its script already has a set, whether from the starting
    // characters or from a core language; later languages of a new script pool their letters.
    if (by_key.contains(e.script)) continue;
    // Letters only: the joiners and marks a set lists are shared with other scripts.
    for (char32_t c : e.chars)
      if (vo::base::is_alphabetic(c)) later[std::string(e.script)].push_back(c);
  }
  for (auto& [key, chars] : later) by_key[key] = std::move(chars);

  ProbeRegistry reg;
  std::uint32_t max_word = 0;
  auto note = [&](const Probe& p) {
    if (!p.words.empty()) max_word = std::max(max_word, p.words.back().index);
  };
  for (auto& [key, chars] : by_key) {
    reg.scripts.push_back({key, Probe::from_chars(chars)});
    note(reg.scripts.back().probe);
  }
  for (const auto& e : exemplars) {
    std::u32string letters;
    for (char32_t c : e.chars)
      if (vo::base::is_alphabetic(c)) letters.push_back(c);
    // Each entry points into `exemplars`, which must outlive the registry. The letters probe is a
    // subset of the full one, so only the full probe is passed to note.
    reg.languages.push_back({&e, Probe::from_chars(e.chars), Probe::from_chars(letters)});
    note(reg.languages.back().probe);
  }
  // Sized by the highest word index over all script probes and full language probes.
  reg.word_count = std::size_t{max_word} + 1;
  return reg;
}

const ProbeRegistry& probe_registry() {
  // A function-local static: built once, thread-safe, read-only afterwards.
  static const ProbeRegistry reg = build_probe_registry(vo::langs::kExemplars);
  return reg;
}

}  // namespace vo::fontindex
