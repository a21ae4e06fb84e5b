#pragma once
// Which characters a face can display, as one bitset over the code points the probes can
// ask about, and the script and language lists measured from it.
#include <cstdint>
#include <span>
#include <vector>

#include "vo/fontindex/cmap.h"
#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"

namespace vo::fontindex {

// Most missing characters a Partial language entry of a record lists; longer lists are cut.
inline constexpr std::size_t kMaxMissingChars = 32;

// Bit c set when the face maps code point c to a real glyph; spans the probe registry's
// word count (U+0000 to U+D7BF with the built-in data).
class CoverageSet {
 public:
  explicit CoverageSet(std::size_t words) : words_(words, 0) {}

  std::size_t word_count() const { return words_.size(); }
  // One past the last code point the set can hold.
  char32_t limit() const { return static_cast<char32_t>(words_.size() * 64); }
  bool has(char32_t c) const {
    return c < limit() && (words_[c / 64] >> (c % 64)) & 1;
  }
  void set(char32_t c) {
    if (c < limit()) words_[c / 64] |= std::uint64_t{1} << (c % 64);
  }
  // Sets [first, end), clipped to the set, a word at a time.
  void set_range(std::uint64_t first, std::uint64_t end);
  std::span<const std::uint64_t> words() const { return words_; }
  std::span<std::uint64_t> words() { return words_; }
  // Number of code points set.
  std::size_t count() const;

  friend bool operator==(const CoverageSet&, const CoverageSet&) = default;

 private:
  std::vector<std::uint64_t> words_;
};

namespace coverage {

// The face bitset from the character map the reader selected (`selected`, opened from
// `cmap_table`). A mapping to a glyph at or beyond `glyph_count` fails with
// "cmap glyph outside maxp", except on the format-12 fast path, which clips such ranges.
Result<CoverageSet> cmap(std::span<const std::uint8_t> cmap_table, const CharMap& selected,
                         std::uint32_t glyph_count, Budget& budget);

// All script probes, in key order, every grade included.
Result<std::vector<ScriptCoverage>> scripts(const CoverageSet& set, Budget& budget);

// All catalogue languages, in catalogue order; a Partial entry lists up to 32 missing
// exemplar characters in ascending order.
Result<std::vector<LanguageSupport>> languages(const CoverageSet& set, Budget& budget);

// Gives every Partial language whose list was cut (kMaxMissingChars or more characters) its
// full list of missing exemplar characters, measured again from the file's bytes. All or
// nothing: on any failure every record keeps its cut lists.
Status complete_missing(std::span<const std::uint8_t> bytes, std::vector<FaceRecord>& faces,
                        const Limits& limits);

}  // namespace coverage
}  // namespace vo::fontindex
