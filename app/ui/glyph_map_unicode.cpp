/*
 * Parses the compiled-in Unicode block list and character-name list into two tables sorted by code
 * point, and answers look-ups on them by binary search. Each table is built once, inside a
 * function-local static, on its first use. Both parsers go through each_line, which drops
 * comments, trailing blanks and empty lines, and through hex, which turns a field into a code
 * point. Block and character names are string_views into the text the data functions return;
 * nothing is copied.
 */
#include "ui/glyph_map_unicode.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "vo/data/embedded.h"

namespace vofont {

namespace {

struct Name {
  char32_t cp;
  std::string_view name;
};

// Only a field that is hexadecimal from its first character to its last is accepted. Empty fields,
// a trailing non-digit, an overflow of std::uint32_t, and values above 0x10FFFF all give none.
std::optional<char32_t> hex(std::string_view s) {
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || v > 0x10FFFF) return std::nullopt;
  return static_cast<char32_t>(v);
}

// Calls `line` for each non-empty line that is not a comment, with the text after any "#" cut.
template <class F>
void each_line(std::string_view text, F line) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view l = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // Only trailing blanks and carriage returns are trimmed. Leading spaces stay, and hex then
    // rejects the line.
    if (const auto hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
    if (!l.empty()) line(l);
  }
}

// Blocks.txt lines: "FIRST..LAST; Name" as published, or "FIRST..LAST<tab>Name".
const std::vector<UnicodeBlock>& block_table() {
  static const std::vector<UnicodeBlock> table = [] {
    std::vector<UnicodeBlock> out;
    each_line(vo::data::unicode_blocks(), [&](std::string_view l) {
      const auto dots = l.find("..");
      const auto sep = l.find_first_of(";\t");
      // The separator must come after the "..". A line whose first ';' or tab comes before the
      // range is skipped.
      if (dots == std::string_view::npos || sep == std::string_view::npos || sep < dots) return;
      const auto first = hex(l.substr(0, dots));
      const auto last = hex(l.substr(dots + 2, sep - dots - 2));
      std::string_view name = l.substr(sep + 1);
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
      if (first && last && *first <= *last && !name.empty()) out.push_back({*first, *last, name});
    });
    // block_name's upper_bound depends on this ascending order of first code points.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
  }();
  return table;
}

const std::vector<Name>& name_table() {
  static const std::vector<Name> table = [] {
    std::vector<Name> out;
    out.reserve(40'000);
    each_line(vo::data::unicode_names(), [&](std::string_view l) {
      const auto tab = l.find('\t');
      if (tab == std::string_view::npos) return;
      const auto cp = hex(l.substr(0, tab));
      // A line with nothing after the tab is dropped. This keeps every stored name non-empty.
      if (cp && tab + 1 < l.size()) out.push_back({*cp, l.substr(tab + 1)});
    });
    // Sorted by code point for the lower_bound in character_name.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.cp < b.cp; });
    return out;
  }();
  return table;
}

}  // namespace

std::span<const UnicodeBlock> blocks() { return block_table(); }

std::string_view block_name(char32_t cp) {
  const auto& t = block_table();
  // The last block starting at or before cp, if it reaches cp.
  auto it = std::upper_bound(t.begin(), t.end(), cp, [](char32_t c, const UnicodeBlock& b) { return c < b.first; });
  // cp lies below the first block's start.
  if (it == t.begin()) return kNoBlock;
  --it;
  // cp falls in a gap after the block that starts before it.
  return cp <= it->last ? it->name : kNoBlock;
}

std::optional<std::string_view> character_name(char32_t cp) {
  const auto& t = name_table();
  auto it = std::lower_bound(t.begin(), t.end(), cp, [](const Name& n, char32_t c) { return n.cp < c; });
  if (it == t.end() || it->cp != cp) return std::nullopt;
  return it->name;
}

}  // namespace vofont
