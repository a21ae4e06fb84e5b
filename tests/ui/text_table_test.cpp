/*
 * Checks the two-language text table against fixed expectations. It covers the Lang enum's layout
 * and direction helpers, spot-checks keys against their enum numbers and exact texts in both
 * languages, and walks every key to check that both columns are filled and not swapped. It also
 * checks the phrases count() builds from a number and a noun. The strings are compared exactly, so
 * any change to wording, punctuation or key order must be made here too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "ui/text_table.h"
#include "vo/base/utf8.h"

using vofont::count;
using vofont::Lang;
using vofont::Noun;
using vofont::Text;

TEST(Strings, LanguageConventions) {
  // Lang must stay one byte and keep Arabic at 0 and English at 1, so code that stores or indexes
  // by these values keeps working.
  static_assert(sizeof(Lang) == 1);
  EXPECT_EQ(static_cast<int>(Lang::Arabic), 0);
  EXPECT_EQ(static_cast<int>(Lang::English), 1);
  EXPECT_TRUE(vofont::rtl(Lang::Arabic));
  EXPECT_FALSE(vofont::rtl(Lang::English));
  // Arabic takes alignment code 2 and English code 0, with the centre constant at 1 between them.
  EXPECT_EQ(vofont::alignment(Lang::Arabic), 2);
  EXPECT_EQ(vofont::alignment(Lang::English), 0);
  EXPECT_EQ(vofont::kAlignCentre, 1);
}

TEST(Strings, SpotCheckedTexts) {
  // Each row pairs a key with the number it must have in the Text enum and its exact Arabic and
  // English texts.
  struct Row {
    Text key;
    int number;
    const char *arabic, *english;
  };
  const Row rows[] = {
      {Text::FontLibrary, 0, "مكتبة الخطوط", "Font library"},
      {Text::FontsHeading, 1, "الخطوط", "FONTS"},
      {Text::LegacyArabicEncoding, 10, "ترميز عربي قديم \u2014 لا يصلح للنص الموحّد",
       "Legacy Arabic encoding \u2014 not usable for Unicode text"},
      {Text::PreferencesMenu, 12, "التفضيلات\u2026", "Preferences\u2026"},
      {Text::AboutMenu, 14, "حول Volmek Font", "About Volmek Font"},
      {Text::SearchLanguages, 17, "ابحث باسم اللغة أو رمزها\u2026",
       "Search by language name or code\u2026"},
      {Text::AToZ, 22, "أ\u2013ي", "A\u2013Z"},
      {Text::SamplesFollowOrder, 33, "تتبع العينات ترتيب لغاتك. تُحفظ التغييرات تلقائياً.",
       "Samples follow your language order. Changes are saved automatically."},
      {Text::NotInYourLanguages, 35, "ليست من لغاتك", "not in your languages"},
      {Text::FontsIndexed, 45, "خطاً مفهرساً", "fonts indexed"},
      {Text::LocalLibrary, 47, "مكتبة محلية \u00B7 الشبكة متوقفة", "Local library \u00B7 network off"},
      {Text::OkButton, 50, "حسنًا", "OK"},
      {Text::FactEmbedding, 64, "التضمين (fsType)", "Embedding (fsType)"},
      {Text::ConflictingEmbedding, 69, "تعارض في مستويات التضمين \u2014 يُطبّق الأكثر تقييداً",
       "Conflicting embedding levels \u2014 most restrictive applied"},
      {Text::EmbeddingNote, 72, "إذن للتضمين فقط؛ لا يمنح حق إعادة التوزيع.",
       "Embedding permission only; this does not grant redistribution rights."},
      {Text::FactPositionalForms, 79, "أشكال البداية والوسط والنهاية",
       "Initial / medial / final forms"},
      {Text::UnnamedFont, 91, "خط بلا اسم", "Unnamed font"},
      {Text::Tagline, 93, "إدارة الخطوط وفهمها", "Font manager + font intelligence"},
      {Text::SplashHint, 94, "لغات نظام التشغيل ولوحة المفاتيح \u00B7 انقر للتخطي",
       "Your operating-system and keyboard languages \u00B7 click to skip"},
      {Text::RescanFonts, 95, "إعادة فحص الخطوط", "Rescan fonts"},
  };
  for (const auto& r : rows) {
    // Pinning the enum number catches keys inserted or reordered in the enum. The streamed number
    // labels the failing row.
    EXPECT_EQ(static_cast<int>(r.key), r.number);
    EXPECT_EQ(vofont::get(r.key, Lang::Arabic), r.arabic) << r.number;
    EXPECT_EQ(vofont::get(r.key, Lang::English), r.english) << r.number;
  }
  // The notice body is long, so only its first and last sentences are pinned.
  const std::string notice(vofont::get(Text::NoticeBody, Lang::English));
  EXPECT_TRUE(notice.starts_with("Some fonts or settings could not be read or saved. "));
  EXPECT_TRUE(notice.ends_with("Check the data folder permissions before trying again."));
}

TEST(Strings, EveryKeyHasBothTexts) {
  // Adding or removing a key means updating this count; the loop below only reaches keys below it.
  EXPECT_EQ(vofont::kTextCount, 186u);
  for (std::size_t i = 0; i < vofont::kTextCount; ++i) {
    // Casting each index straight to Text only works while the keys run contiguously from 0.
    const auto key = static_cast<Text>(i);
    const std::string_view ar = vofont::get(key, Lang::Arabic);
    const std::string_view en = vofont::get(key, Lang::English);
    // ASSERT stops at the first key with an empty text, so one gap does not flood the output.
    ASSERT_FALSE(ar.empty()) << i;
    ASSERT_FALSE(en.empty()) << i;
    EXPECT_TRUE(vo::base::is_valid_utf8(ar)) << i;
    // Columns not swapped: Arabic letters in the Arabic text, none in the English one.
    bool ar_has_arabic = false, en_has_arabic = false;
    // U+0600 to U+06FF is the Arabic Unicode block. An Arabic entry made only of Latin text, such
    // as the bare product name, would fail here.
    for (char32_t c : vo::base::to_u32(ar)) ar_has_arabic |= (c >= 0x0600 && c <= 0x06FF);
    for (char32_t c : vo::base::to_u32(en)) en_has_arabic |= (c >= 0x0600 && c <= 0x06FF);
    EXPECT_TRUE(ar_has_arabic) << i << " " << ar;
    EXPECT_FALSE(en_has_arabic) << i << " " << en;
  }
  // The trademark line names the product in both languages.
  EXPECT_NE(vofont::get(Text::TrademarkNotice, Lang::English).find("Volmek Font"), std::string::npos);
  EXPECT_NE(vofont::get(Text::TrademarkNotice, Lang::Arabic).find("Volmek Font"), std::string::npos);
}

TEST(Strings, CountedNouns) {
  struct Case {
    Lang lang;
    // n is 64-bit so the largest unsigned value can be passed, printed in full and given a word
    // form.
    std::uint64_t n;
    Noun noun;
    const char* want;
  };
  // The Arabic rows show that 1 and 2 drop the digit, while other numbers keep it. The noun's form
  // follows the last two digits once past 100: 103 takes the same form as 3, and 111 and 1011 take
  // the same form as 11. The largest value, 18446744073709551615, ends in 15 and so takes the form
  // of 11 as well. 100, 101 and 102 share one form.
  const Case cases[] = {
      {Lang::English, 0, Noun::Family, "0 families"},
      {Lang::English, 1, Noun::Family, "1 family"},
      {Lang::English, 2, Noun::Family, "2 families"},
      {Lang::English, 10, Noun::Family, "10 families"},
      {Lang::English, 11, Noun::Family, "11 families"},
      {Lang::English, 100, Noun::Family, "100 families"},
      {Lang::English, 103, Noun::Family, "103 families"},
      {Lang::English, 111, Noun::Family, "111 families"},
      {Lang::English, 0, Noun::Style, "0 styles"},
      {Lang::English, 1, Noun::Style, "1 style"},
      {Lang::English, 2, Noun::Style, "2 styles"},
      {Lang::English, 101, Noun::Style, "101 styles"},
      {Lang::Arabic, 0, Noun::Family, "0 عائلات"},
      {Lang::Arabic, 1, Noun::Family, "عائلة واحدة"},
      {Lang::Arabic, 2, Noun::Family, "عائلتان"},
      {Lang::Arabic, 3, Noun::Family, "3 عائلات"},
      {Lang::Arabic, 10, Noun::Family, "10 عائلات"},
      {Lang::Arabic, 11, Noun::Family, "11 عائلة"},
      {Lang::Arabic, 99, Noun::Family, "99 عائلة"},
      {Lang::Arabic, 100, Noun::Family, "100 عائلة"},
      {Lang::Arabic, 103, Noun::Family, "103 عائلات"},
      {Lang::Arabic, 111, Noun::Family, "111 عائلة"},
      {Lang::English, 1, Noun::File, "1 file"},
      {Lang::English, 2, Noun::File, "2 files"},
      {Lang::Arabic, 1, Noun::File, "ملف واحد"},
      {Lang::Arabic, 2, Noun::File, "ملفان"},
      {Lang::Arabic, 3, Noun::File, "3 ملفات"},
      {Lang::Arabic, 11, Noun::File, "11 ملفًا"},
      {Lang::Arabic, 100, Noun::File, "100 ملف"},
      {Lang::Arabic, 0, Noun::Style, "0 أنماط"},
      {Lang::Arabic, 1, Noun::Style, "نمط واحد"},
      {Lang::Arabic, 2, Noun::Style, "نمطان"},
      {Lang::Arabic, 10, Noun::Style, "10 أنماط"},
      {Lang::Arabic, 11, Noun::Style, "11 نمطًا"},
      {Lang::Arabic, 100, Noun::Style, "100 نمط"},
      {Lang::Arabic, 101, Noun::Style, "101 نمط"},
      {Lang::Arabic, 102, Noun::Style, "102 نمط"},
      {Lang::Arabic, 103, Noun::Style, "103 أنماط"},
      {Lang::Arabic, 110, Noun::Style, "110 أنماط"},
      {Lang::Arabic, 111, Noun::Style, "111 نمطًا"},
      {Lang::Arabic, 1000, Noun::Style, "1000 نمط"},
      {Lang::Arabic, 1011, Noun::Style, "1011 نمطًا"},
      {Lang::Arabic, std::numeric_limits<std::uint64_t>::max(), Noun::Style,
       "18446744073709551615 نمطًا"},
      {Lang::English, 1, Noun::Form, "1 form"},
      {Lang::English, 14, Noun::Form, "14 forms"},
      {Lang::English, 1, Noun::Mark, "1 mark"},
      {Lang::English, 2, Noun::Mark, "2 marks"},
      {Lang::Arabic, 1, Noun::Form, "شكل واحد"},
      {Lang::Arabic, 2, Noun::Form, "شكلان"},
      {Lang::Arabic, 3, Noun::Form, "3 أشكال"},
      {Lang::Arabic, 14, Noun::Form, "14 شكلًا"},
      {Lang::Arabic, 100, Noun::Form, "100 شكل"},
      {Lang::Arabic, 1, Noun::Mark, "حركة واحدة"},
      {Lang::Arabic, 2, Noun::Mark, "حركتان"},
      {Lang::Arabic, 9, Noun::Mark, "9 حركات"},
      {Lang::Arabic, 12, Noun::Mark, "12 حركةً"},
  };
  // The message names the language and the number, since the expected text alone does not show
  // which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(count(c.lang, c.n, c.noun), c.want)
        << (c.lang == Lang::Arabic ? "ar " : "en ") << c.n;
}
