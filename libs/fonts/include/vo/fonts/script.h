#pragma once
// The writing system a text is mostly written in, from fixed code-point ranges (not the
// Unicode Script property), used to pick the direction of data texts.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vo::fonts {

enum class Script : std::uint8_t {
  Latn, Arab, Hebr, Grek, Cyrl, Armn, Geor, Deva, Beng, Taml, Thai, Hani, Jpan, Kore
};

inline constexpr std::size_t kScriptCount = 14;
inline constexpr std::array<Script, kScriptCount> kAllScripts = {
    Script::Latn, Script::Arab, Script::Hebr, Script::Grek, Script::Cyrl,
    Script::Armn, Script::Geor, Script::Deva, Script::Beng, Script::Taml,
    Script::Thai, Script::Hani, Script::Jpan, Script::Kore};

// The 4-letter key ("Latn", "Arab", ...).
std::string_view key(Script s);
std::optional<Script> script_from_key(std::string_view key);

// The script of one character, or none for digits, punctuation, spaces, symbols and
// anything outside the known ranges.
std::optional<Script> of_char(char32_t cp);

// The script with the most characters; ties go to the script met first. Kanji count as
// Japanese once any kana is present. A text without any scripted character gives Latn.
// UTF-8 input; invalid bytes count as U+FFFD (no script).
Script dominant_script(std::string_view utf8);
Script dominant_script(std::u32string_view text);

// Right-to-left scripts among these: Arab and Hebr.
constexpr bool is_rtl(Script s) { return s == Script::Arab || s == Script::Hebr; }

}  // namespace vo::fonts
