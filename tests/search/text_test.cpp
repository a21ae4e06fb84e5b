#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vo/search/text.h"

using vo::search::arabic_to_qwerty;
using vo::search::folded_name;
using vo::search::normalize;
using vo::search::qwerty_to_arabic;
using vo::search::text_score;

TEST(Normalize, FoldsAndBreaksWords) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  Al-Q\u0101hira  ", "al q\u0101hira"},
      {"\u0623\u062D\u0645\u062F", "\u0627\u062D\u0645\u062F"},              // hamza above
      {"\u0625\u0633\u0644\u0627\u0645", "\u0627\u0633\u0644\u0627\u0645"},  // hamza below
      {"\u0622\u0645\u0646\u0629", "\u0627\u0645\u0646\u0647"},              // madda, teh marbuta
      {"\u0671\u0644\u0644\u0647", "\u0627\u0644\u0644\u0647"},              // wasla
      {"\u0645\u062F\u0631\u0633\u0629", "\u0645\u062F\u0631\u0633\u0647"},  // teh marbuta
      {"\u0645\u0635\u0637\u0641\u0649", "\u0645\u0635\u0637\u0641\u064A"},  // alef maksura
      {"\u0645\u0633\u0624\u0648\u0644 \u0631\u0626\u064A\u0633",            // waw and yeh hamza stay
       "\u0645\u0633\u0624\u0648\u0644 \u0631\u0626\u064A\u0633"},
      {"\u0661\u0662\u0663", "123"},
      {"\u06F4\u06F5\u06F6", "456"},
      {"\u0660\u0669", "09"},  // both ends of each digit range
      {"\u06F0\u06F9", "09"},
      {"Stra\u00DFe", "strasse"},
      {"STRA\u1E9EE", "strasse"},
      {"\u0130stanbul", "i\u0307stanbul"},
      // Harakat, tatweel and joiners vanish without splitting the word.
      {"\u0643\u0650\u062A\u064E\u0627\u0628\u064C", "\u0643\u062A\u0627\u0628"},
      {"\u0643\u0640\u062A\u0640\u0627\u0628", "\u0643\u062A\u0627\u0628"},
      {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", "\u0645\u06CC\u062E\u0648\u0627\u0647\u0645"},
      {"\u2067\u0646\u0635\u2069", "\u0646\u0635"},
      {"Noto_Sans--Arabic!!  UI", "noto sans arabic ui"},
      {"Font\xFFName", "font name"},  // an invalid byte is a word break
      {" -- ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize(c.in), c.out) << c.in;
}

TEST(TextScore, RulesInOrder) {
  const std::string long_tail = "a" + std::string(300, 'x') + "b";
  struct Case {
    std::string query;
    std::string candidate;
    std::optional<int> score;
  } cases[] = {
      {"amiri quran", "amiri quran", 10000},
      {"amiri", "amiri quran", 7994},          // prefix: 8000 - 6
      {"quran", "amiri quran", 5994},          // word prefix: 6000 - 6
      {"quran ami", "amiri quran", 6000 - 2},  // words in any order
      {"mir", "amiri quran", 3992},            // substring: 4000 - 8
      {"aq", "amiri quran", 2000 - 9 - 5},     // in order; "miri " passed over
      {"qa", "amiri quran", 2000 - 9 - 8},     // "amiri " and "ur" passed over
      {"a q", "amiri quran", 6000 - 8},        // each word starts a word
      {"xyz", "amiri quran", std::nullopt},
      {"nq", "amiri quran", std::nullopt},     // letters present, order wrong
      {"amiri", "", std::nullopt},
      {"a", "a" + std::string(300, 'b'), 8000 - 200},  // extra capped
      {"ab", long_tail, 2000 - 200 - 200},              // extra and gaps capped
      // Lengths are counted in characters, not bytes.
      {"\u0642\u0627\u0647\u0631", "\u0627\u0644\u0642\u0627\u0647\u0631\u0647", 4000 - 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_score(c.query, c.candidate), c.score) << c.query << " / " << c.candidate;
}

TEST(Keyboard, LatinKeysToArabicLetters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"hgrhivm", "\u0627\u0644\u0642\u0627\u0647\u0631\u0629"},
      {"HGRHIVM", "\u0627\u0644\u0642\u0627\u0647\u0631\u0629"},  // shift state is ignored
      {"b", "\u0644\u0627"},
      {"`[];',./", "\u0630\u062C\u062F\u0643\u0637\u0648\u0632\u0638"},
      {"x1 2!", "\u0621" "1 2!"},
  };
  for (const Case& c : cases) EXPECT_EQ(qwerty_to_arabic(c.in), c.out) << c.in;
}

TEST(Keyboard, ArabicLettersToLatinKeys) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\u0627\u0644\u0642\u0627\u0647\u0631\u0629", "hgrhivm"},
      {"\u0633\u0644\u0627\u0645", "sbl"},  // lam-alef is one key
      {"\u0644\u0623", "b"},
      {"\u0644\u0625", "b"},
      {"\u0644\u0622", "b"},
      {"\u0644", "g"},
      {"\u0623", "\u0623"},  // no key of its own
      {"abc 1", "abc 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(arabic_to_qwerty(c.in), c.out) << c.in;
}

TEST(Keyboard, EverySingleLetterKeyRoundTrips) {
  for (const char k : std::string("`qwertyuiop[]asdfghjkl;'zxcvnm,./")) {
    const std::string key(1, k);
    const std::string arabic = qwerty_to_arabic(key);
    EXPECT_NE(arabic, key);
    EXPECT_EQ(arabic_to_qwerty(arabic), key) << key;
  }
}

TEST(SearchFolding, FoldedNameCollapsesSpaceAndCase) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  Noto\t Sans \n Arabic ", "noto sans arabic"},
      {"\u00C9COLE\u00A0Sans", "\u00E9cole sans"},  // no-break space is white space
      {"Noto-Sans", "noto-sans"},                     // punctuation is kept
      {"\u0623\u0645\u064A\u0631\u064A", "\u0623\u0645\u064A\u0631\u064A"},  // Arabic is kept as it is
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(folded_name(c.in), c.out) << c.in;
}
