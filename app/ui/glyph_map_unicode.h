#pragma once
// Unicode character names and blocks for the character map, from the compiled-in data.
// Parsed once per process on first use; look-ups are binary searches.
#include <optional>
#include <span>
#include <string_view>

namespace vofont {

struct UnicodeBlock {
  char32_t first = 0;
  char32_t last = 0;
  std::string_view name;
};

inline constexpr std::string_view kNoBlock = "No_Block";

// Every block, ascending.
std::span<const UnicodeBlock> blocks();
// The block holding `cp`, or "No_Block".
std::string_view block_name(char32_t cp);
// The character's name; none for controls, private use, unassigned code points and characters
// named only by ranges (CJK ideographs, Hangul syllables, ...).
std::optional<std::string_view> character_name(char32_t cp);

}  // namespace vofont
