#pragma once
// Search forms of texts, their scores, and re-typing a text on the other keyboard layout.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vo::search {

// The search form of a text: Arabic marks, tatweel and invisible format characters dropped,
// Arabic-Indic digits as ASCII, alef/teh marbuta/alef maksura folded, letters and digits
// lower-cased, every other run of characters turned into one space between words.
std::string normalize(std::string_view text);

// A name as the library sorts and groups it: runs of white space as one space, no space at
// either end, lower-cased; punctuation kept.
std::string folded_name(std::string_view text);

// Score of a normalized query against a normalized candidate, or none when it does not match.
std::optional<std::int32_t> text_score(std::string_view query, std::string_view candidate);

// The text as if its keys had been typed with the Arabic PC layout active.
std::string qwerty_to_arabic(std::string_view text);
// The text as if its keys had been typed with the US layout active.
std::string arabic_to_qwerty(std::string_view text);

}  // namespace vo::search
