#pragma once
// Unicode character properties and case mapping, backed by ICU.
#include <string>
#include <string_view>

namespace vo::base {

bool is_alphabetic(char32_t cp);
bool is_white_space(char32_t cp);
bool is_numeric(char32_t cp);  // any Numeric_Type other than None
// Alphabetic or numeric.
bool is_alphanumeric(char32_t cp);

// The Arabic blocks and presentation forms: U+0600–06FF, 0750–077F, 08A0–08FF, FB50–FDFF and
// FE70–FEFF. Text of these letters is shaped and ordered as Arabic by the bidirectional layouts.
constexpr bool is_arabic_range(char32_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Full lower-casing (may give several characters, e.g. U+0130 -> "i̇").
std::u32string to_lower(char32_t cp);
std::string to_lower(std::string_view utf8);
// ASCII-only lower-casing.
std::string ascii_lower(std::string_view s);

// Trims Unicode White_Space at both ends.
std::string_view trim(std::string_view utf8);

// Bidirectional class of a character (values as ICU's UCharDirection).
enum class BidiClass {
  L = 0, R = 1, EN = 2, ES = 3, ET = 4, AN = 5, CS = 6, B = 7, S = 8, WS = 9, ON = 10,
  LRE = 11, LRO = 12, AL = 13, RLE = 14, RLO = 15, PDF = 16, NSM = 17, BN = 18,
  FSI = 19, LRI = 20, RLI = 21, PDI = 22
};
BidiClass bidi_class(char32_t cp);

}  // namespace vo::base
