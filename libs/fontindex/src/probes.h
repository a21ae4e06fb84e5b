#pragma once
// Fixed character sets that a face's coverage is measured against: one per script key and
// one per catalogue language. Built once per process on first use, read-only afterwards.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vo/langs/catalogue.h"

namespace vo::fontindex {

// A character set as sorted (word index, mask) pairs: word = code point / 64,
// bit = code point % 64.
struct Probe {
  struct Word {
    std::uint32_t index;
    std::uint64_t mask;
  };
  std::vector<Word> words;
  std::uint32_t total = 0;  // characters in the set

  // Duplicates are counted once; order does not matter.
  static Probe from_chars(std::span<const char32_t> chars);
  bool contains(char32_t c) const;
};

struct ScriptProbe {
  std::string key;  // "Arab", "Latn", ...
  Probe probe;
};

struct LanguageProbe {
  const vo::langs::Exemplar* exemplar;  // the row it was built from
  Probe probe;
  // The alphabetic characters of the set: a face that has none of them does not write the
  // language at all, whatever marks or joiners it shares with it.
  Probe letters;
};

struct ProbeRegistry {
  std::vector<ScriptProbe> scripts;      // ascending byte order of the key
  std::vector<LanguageProbe> languages;  // catalogue order
  std::size_t word_count = 0;            // one more than the largest word index of any probe
};

// The process-wide registry (built on first call; safe from any thread).
const ProbeRegistry& probe_registry();

// Built from explicit inputs (the registry uses the catalogue's exemplar table).
ProbeRegistry build_probe_registry(std::span<const vo::langs::Exemplar> exemplars);

}  // namespace vo::fontindex
