/*
 * Tests the script classifier: the fixed table of script keys and their declaration order, the
 * mapping from code point to script at the edges of each range, the choice of a dominant script in
 * UTF-8 or UTF-32 text, and which scripts run right to left. Each test keeps a table of cases and
 * checks every row, so a new range or rule becomes one more row.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vo/fonts/script.h"

namespace vo::fonts {
// PrintTo in the enum's namespace is found by argument-dependent lookup, so gtest prints a failing
// Script as its four-letter key instead of as raw bytes.
void PrintTo(Script s, std::ostream* os) { *os << key(s); }
}  // namespace vo::fonts

using vo::fonts::dominant_script;
using vo::fonts::of_char;
using vo::fonts::Script;

// Position i in kAllScripts must hold the enumerator whose value is i, and key and script_from_key
// must undo each other for all fourteen keys. The size assertion fails as soon as the number of
// scripts and the number of keys differ.
TEST(Script, KeysInDeclarationOrder) {
  const char* keys[] = {"Latn", "Arab", "Hebr", "Grek", "Cyrl", "Armn", "Geor",
                        "Deva", "Beng", "Taml", "Thai", "Hani", "Jpan", "Kore"};
  ASSERT_EQ(std::size(keys), vo::fonts::kScriptCount);
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    const Script s = vo::fonts::kAllScripts[i];
    EXPECT_EQ(static_cast<std::size_t>(s), i);
    EXPECT_EQ(vo::fonts::key(s), keys[i]);
    EXPECT_EQ(vo::fonts::script_from_key(keys[i]), s);
  }
  // Key lookup is case-sensitive, so a lower-cased key finds nothing.
  EXPECT_EQ(vo::fonts::script_from_key("latn"), std::nullopt);
}

// Each case sits on a range edge or just past one. A null want means the code point counts for no
// script. This holds for digits, spaces, punctuation, the multiplication and division signs inside
// Latin-1, and neighbouring scripts such as Syriac, Gurmukhi and Lao.
TEST(Script, OfCharRangesAndBoundaries) {
  struct Case {
    char32_t cp;
    std::optional<Script> want;
  };
  const Case cases[] = {
      {U'A', Script::Latn}, {U'z', Script::Latn}, {U'@', std::nullopt}, {U'[', std::nullopt},
      {U'0', std::nullopt}, {U'9', std::nullopt}, {U' ', std::nullopt}, {U'-', std::nullopt},
      {0x00BF, std::nullopt}, {0x00C0, Script::Latn}, {0x00D7, std::nullopt},
      {0x00F7, std::nullopt}, {0x00D8, Script::Latn}, {0x024F, Script::Latn},
      {0x0250, std::nullopt},  // IPA extensions are not Latin here
      {0x1E9E, Script::Latn}, {0xA7FF, Script::Latn}, {0xFF21, Script::Latn},
      {0xFF5A, Script::Latn}, {0xFF10, std::nullopt},  // fullwidth digit
      {0x0600, Script::Arab}, {0x0639, Script::Arab}, {0x0660, Script::Arab},
      {0x06FF, Script::Arab}, {0x0700, std::nullopt},  // Syriac
      {0x0750, Script::Arab}, {0x077F, Script::Arab}, {0x0780, std::nullopt},
      {0x086F, std::nullopt}, {0x0870, Script::Arab}, {0x08FF, Script::Arab},
      {0xFB4F, Script::Hebr}, {0xFB50, Script::Arab}, {0xFDFF, Script::Arab},
      {0xFE6F, std::nullopt}, {0xFE70, Script::Arab}, {0xFEFF, Script::Arab},
      {0x05D0, Script::Hebr}, {0xFB1D, Script::Hebr}, {0xFB1C, std::nullopt},
      {0x03A9, Script::Grek}, {0x1F00, Script::Grek}, {0x1FFF, Script::Grek},
      {0x0416, Script::Cyrl}, {0x052F, Script::Cyrl}, {0x0530, Script::Armn},
      {0x058F, Script::Armn}, {0x1C80, Script::Cyrl}, {0x2DE0, Script::Cyrl},
      {0xA640, Script::Cyrl}, {0xA69F, Script::Cyrl},
      {0x10D0, Script::Geor}, {0x1C90, Script::Geor}, {0x2D00, Script::Geor},
      {0x2D30, std::nullopt},  // Tifinagh
      {0x0915, Script::Deva}, {0xA8E0, Script::Deva}, {0x0995, Script::Beng},
      {0x0A05, std::nullopt},  // Gurmukhi
      {0x0B95, Script::Taml}, {0x0E01, Script::Thai}, {0x0E80, std::nullopt},  // Lao
      {0x3400, Script::Hani}, {0x4E00, Script::Hani}, {0x9FFF, Script::Hani},
      {0xF900, Script::Hani}, {0x20000, Script::Hani}, {0x3FFFF, Script::Hani},
      {0x40000, std::nullopt}, {0x3000, std::nullopt},  // ideographic space
      {0x3041, Script::Jpan}, {0x30FF, Script::Jpan}, {0x31F0, Script::Jpan},
      {0xFF66, Script::Jpan}, {0xFF9F, Script::Jpan}, {0xFFA0, std::nullopt},
      {0x1100, Script::Kore}, {0x3131, Script::Kore}, {0xAC00, Script::Kore},
      {0xD7AF, Script::Kore}, {0xD7B0, std::nullopt},
      {0x1F600, std::nullopt}, {0xFFFD, std::nullopt},
  };
  // The code point is printed in hex on failure, so the failing row can be found in the table.
  for (const auto& c : cases)
    EXPECT_EQ(of_char(c.cp), c.want) << std::hex << "U+" << static_cast<unsigned>(c.cp);
}

TEST(Script, DominantScript) {
  struct Case {
    const char* text;
    Script want;
  };
  // Letters are counted per script and the highest count wins. A tie goes to the script whose
  // first counted letter comes earlier. For example, "ab" followed by two Arabic letters is 2 : 2,
  // and Latin starts at index 0, so Latin wins. Kana make kanji count as Japanese, and a leading
  // kanji moves where Japanese starts. Without kana, kanji count as Chinese. Text with no counted
  // letter gives Latin.
  const Case cases[] = {
      {"abc\u0639\u0631\u0628\u064A", Script::Arab},          // 3 Latin, 4 Arabic
      {"ab\u0639\u0631", Script::Latn},                       // tie, Latin first
      {"\u0639\u0631ab", Script::Arab},                       // tie, Arabic first
      {"\u65E5\u672C\u3072\u3089", Script::Jpan},             // 2 kanji + 2 hiragana
      {"\u65E5\u672C", Script::Hani},                         // kanji alone
      {"\u65E5\u672C\u8A9E\u3092abcd", Script::Jpan},         // 3 kanji + 1 kana beat 4 Latin
      {"abcd\u65E5\u672C\u8A9E\u3092", Script::Latn},         // 4 : 4, Latin earlier
      {"abc\u3092\u65E5\u672C", Script::Latn},                // 3 : 3, Latin first
      {"\u3092abc\u65E5\u672C", Script::Jpan},                // 3 : 3, kana first
      {"\u65E5abc\u3092\u672C", Script::Jpan},                // kanji moves Japanese's start
      {"\u65E5\u672Cab\uD55C", Script::Hani},                 // no kana: kanji stay Chinese
      {"", Script::Latn},
      {"123 - 456!", Script::Latn},                           // nothing counted
      {"\u00D7\u00D7\u00D7\u05D0", Script::Hebr},             // signs are not Latin
      {"12 \u05E9\u05DC\u05D5\u05DD ab", Script::Hebr},
      {"\xFF\xFE\xD8\xB9", Script::Arab},                     // invalid bytes are skipped
      {"\u0391\u0392\u0416", Script::Grek},
      {"\uD55C\uAD6D\uC5B4 ab", Script::Kore},
  };
  // The input text is printed with each failure.
  for (const auto& c : cases) EXPECT_EQ(dominant_script(c.text), c.want) << c.text;
}

// The UTF-32 overload must agree with the UTF-8 one. The loop checks every script, so only Arabic
// and Hebrew may report right-to-left.
TEST(Script, Utf32InputAndDirection) {
  EXPECT_EQ(dominant_script(std::u32string_view(U"\u0628\u0628\u0628xy")), Script::Arab);
  EXPECT_EQ(dominant_script(std::u32string_view(U"\u65E5\u3092")), Script::Jpan);
  for (Script s : vo::fonts::kAllScripts)
    EXPECT_EQ(vo::fonts::is_rtl(s), s == Script::Arab || s == Script::Hebr) << vo::fonts::key(s);
}
