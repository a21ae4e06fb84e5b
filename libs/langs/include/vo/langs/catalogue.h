#pragma once
// The catalogue of the languages the program knows, and the letters a font needs to write each
// of them (CLDR main exemplar characters). Both tables are compiled in; row i of one and row i of
// the other are the same language, and callers iterate them in order. The first
// kCoreLanguageCount rows are the program's original languages, in their original order; the
// rest are every other CLDR language with a main exemplar set, in code order.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vo::langs {

struct LanguageEntry {
  std::string_view code;          // "ar", "en", ..., "zh-Hans", "zh-Hant"
  std::string_view english_name;
  std::string_view arabic_name;
  std::string_view native_name;
  std::string_view script;        // ISO 15924 ("Arab", "Latn", "Hans", ...)
  std::string_view sample;        // a sample sentence in the language
  std::string_view sample_note;   // where the sample comes from (English)
  bool rtl;
};

struct Exemplar {
  std::string_view code;          // same as the catalogue row at the same position
  std::string_view script;
  std::u32string_view chars;      // each code point once, ascending
};

inline constexpr std::size_t kCoreLanguageCount = 31;
// Checked against the generated table; regenerating the data with another CLDR changes it.
inline constexpr std::size_t kLanguageCount = 336;

// CLDR release the exemplar sets come from; part of cache keys so that new data
// invalidates coverage computed from the old.
inline constexpr std::string_view kExemplarDataVersion = "48.2";

extern const std::array<LanguageEntry, kLanguageCount> kCatalogue;
extern const std::array<Exemplar, kLanguageCount> kExemplars;

// Whether the row at `index` is listed for every font that writes it: one of the original
// languages, or a language in a script none of them is written in (Burmese, Khmer, Tibetan…).
// A font that writes Latin or Arabic writes scores of the other languages too; those are listed
// where the user's languages name them, and found through "lang:".
bool listed_for_every_font(std::size_t index);

// The row whose code equals `code` byte for byte ("zh-hans" is not "zh-Hans"); nullptr if none.
const LanguageEntry* get(std::string_view code);

// Position of the row with exactly this code (same position in both tables).
std::optional<std::size_t> index_of(std::string_view code);

// The exemplar row with exactly this code; nullptr if none.
const Exemplar* get_exemplar(std::string_view code);

// Maps an operating-system locale identifier ("de_DE.UTF-8@euro") or a BCP 47 tag
// ("zh-Hant-CN") to a catalogue code. A script part, a glibc script modifier ("@latin",
// "@devanagari") or a region that implies a script ("pa_PK": Shahmukhi) picks the row of that
// script when the catalogue has one; a language written in several scripts with no row of its
// own ("zh", "ks", "sd") takes its first. "C", "POSIX", malformed tags and languages outside
// the catalogue give nullopt.
std::optional<std::string_view> normalize(std::string_view locale);

// Resolves what a user typed: a code or tag (through normalize), else the first row whose
// code, English name or native name equals the text ignoring case, or whose Arabic name
// equals it exactly. White space around the text is ignored. nullptr if nothing matches.
const LanguageEntry* find(std::string_view text);

}  // namespace vo::langs
