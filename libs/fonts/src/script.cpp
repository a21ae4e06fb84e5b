/*
 * Maps code points to scripts through fixed ranges and counts them in a text to choose its
 * dominant script. Both overloads of dominant_script feed each code point to a Tally. The Tally
 * records, per script, a count and the position of its first character, then folds Kanji into
 * Japanese and picks the winner.
 */
#include "vo/fonts/script.h"

#include <cstddef>

#include "vo/base/utf8.h"

namespace vo::fonts {

namespace {

// Indexed by the enum value, so this order must stay that of Script.
constexpr std::array<std::string_view, kScriptCount> kKeys = {
    "Latn", "Arab", "Hebr", "Grek", "Cyrl", "Armn", "Geor",
    "Deva", "Beng", "Taml", "Thai", "Hani", "Jpan", "Kore"};

struct Range {
  char32_t first;
  char32_t last;
  Script script;
};

// Searched in order after the ASCII letters and the two Latin-1 operators.
constexpr Range kRanges[] = {
    {0x00C0, 0x024F, Script::Latn}, {0x1E00, 0x1EFF, Script::Latn},
    {0x2C60, 0x2C7F, Script::Latn}, {0xA720, 0xA7FF, Script::Latn},
    {0xFF21, 0xFF3A, Script::Latn}, {0xFF41, 0xFF5A, Script::Latn},
    {0x0600, 0x06FF, Script::Arab}, {0x0750, 0x077F, Script::Arab},
    {0x0870, 0x08FF, Script::Arab}, {0xFB50, 0xFDFF, Script::Arab},
    {0xFE70, 0xFEFF, Script::Arab},
    {0x0590, 0x05FF, Script::Hebr}, {0xFB1D, 0xFB4F, Script::Hebr},
    {0x0370, 0x03FF, Script::Grek}, {0x1F00, 0x1FFF, Script::Grek},
    {0x0400, 0x052F, Script::Cyrl}, {0x1C80, 0x1C8F, Script::Cyrl},
    {0x2DE0, 0x2DFF, Script::Cyrl}, {0xA640, 0xA69F, Script::Cyrl},
    {0x0530, 0x058F, Script::Armn},
    {0x10A0, 0x10FF, Script::Geor}, {0x1C90, 0x1CBF, Script::Geor},
    {0x2D00, 0x2D2F, Script::Geor},
    {0x0900, 0x097F, Script::Deva}, {0xA8E0, 0xA8FF, Script::Deva},
    {0x0980, 0x09FF, Script::Beng},
    {0x0B80, 0x0BFF, Script::Taml},
    {0x0E00, 0x0E7F, Script::Thai},
    {0x3400, 0x4DBF, Script::Hani}, {0x4E00, 0x9FFF, Script::Hani},
    {0xF900, 0xFAFF, Script::Hani}, {0x20000, 0x3FFFF, Script::Hani},
    {0x3040, 0x30FF, Script::Jpan}, {0x31F0, 0x31FF, Script::Jpan},
    {0xFF66, 0xFF9F, Script::Jpan},
    {0x1100, 0x11FF, Script::Kore}, {0x3130, 0x318F, Script::Kore},
    {0xAC00, 0xD7AF, Script::Kore},
};

// count and first are indexed by Script value. pos counts every code point, with or without a
// script, so first holds positions in the text.
struct Tally {
  std::array<std::size_t, kScriptCount> count{};
  std::array<std::size_t, kScriptCount> first{};
  std::size_t pos = 0;

  void add(char32_t cp) {
    if (auto s = of_char(cp)) {
      const auto i = static_cast<std::size_t>(*s);
      // first is set only when a script's count goes from 0 to 1.
      if (count[i]++ == 0) first[i] = pos;
    }
    ++pos;
  }

  Script result() {
    const auto hani = static_cast<std::size_t>(Script::Hani);
    const auto jpan = static_cast<std::size_t>(Script::Jpan);
    // When kana is present, the Kanji count is added to Japanese and Japanese takes the earlier
    // first position. "漢字かな" gives Hani 2 at 0 and Jpan 2 at 2, merged into Jpan 4 at 0. Without
    // kana, Kanji stay Hani.
    if (count[jpan] > 0) {
      if (count[hani] > 0 && first[hani] < first[jpan]) first[jpan] = first[hani];
      count[jpan] += count[hani];
      count[hani] = 0;
    }
    // A strictly higher count wins, and a tie goes to the earlier first position. In "ab אב", Latn
    // and Hebr both have 2, but Latn starts at 0 and Hebr at 3, so Latn wins.
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < kScriptCount; ++i) {
      if (count[i] == 0) continue;
      if (!best || count[i] > count[*best] ||
          (count[i] == count[*best] && first[i] < first[*best]))
        best = i;
    }
    return best ? static_cast<Script>(*best) : Script::Latn;
  }
};

}  // namespace

std::string_view key(Script s) { return kKeys[static_cast<std::size_t>(s)]; }

// Exact, case-sensitive comparison, so "latn" gives nothing.
std::optional<Script> script_from_key(std::string_view k) {
  for (std::size_t i = 0; i < kScriptCount; ++i)
    if (kKeys[i] == k) return static_cast<Script>(i);
  return std::nullopt;
}

std::optional<Script> of_char(char32_t cp) {
  if ((cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z')) return Script::Latn;
  // These two lie inside the first Latin range below, so they are excluded before the range
  // search.
  if (cp == 0x00D7 || cp == 0x00F7) return std::nullopt;  // multiplication and division signs
  for (const Range& r : kRanges)
    if (cp >= r.first && cp <= r.last) return r.script;
  return std::nullopt;
}

Script dominant_script(std::string_view utf8) {
  Tally t;
  for (base::Utf8Iter it(utf8); !it.done();) t.add(it.next());
  return t.result();
}

Script dominant_script(std::u32string_view text) {
  Tally t;
  for (char32_t cp : text) t.add(cp);
  return t.result();
}

}  // namespace vo::fonts
