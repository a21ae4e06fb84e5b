/*
 * Pins the language catalogue and its exemplar character sets: each row's code, script, direction,
 * names and samples, the exact code points of each core language's set, and the lookups get,
 * get_exemplar, index_of, normalize, find and listed_for_every_font. kExemplars is read at the
 * same index as kCatalogue. The first kCoreLanguageCount rows of both follow a fixed order, and
 * the rows after them are sorted by code. Exemplar sets are written here as compact range listings
 * that expand_ranges unfolds, and range_count checks how many runs each set has.
 */
#include "vo/langs/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/base/utf8.h"

namespace {

using vo::langs::kCatalogue;
using vo::langs::kExemplars;

// "U+0061–U+007A, U+00DF" -> the code points it lists.
std::u32string expand_ranges(std::string_view list) {
  std::u32string out;
  std::string_view rest = list;
  while (!rest.empty()) {
    std::size_t comma = rest.find(", ");
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 2);
    const std::string_view dash = "\u2013";
    // Items are split on ", ". Each item is one code point, or two joined by an en dash; the dash
    // is three bytes in UTF-8, hence dash.size() rather than 1. "U+00E6–U+00EB" gives 0xE6 to
    // 0xEB, six code points, and an empty list gives an empty string.
    std::size_t d = item.find(dash);
    auto hex = [](std::string_view u) {
      // substr(2) drops the "U+" before the rest is read as hexadecimal.
      return static_cast<char32_t>(std::strtoul(std::string(u.substr(2)).c_str(), nullptr, 16));
    };
    char32_t first = hex(item.substr(0, d));
    char32_t last = d == std::string_view::npos ? first : hex(item.substr(d + dash.size()));
    // Both ends are included; a lone code point has last equal to first and adds one entry.
    for (char32_t c = first; c <= last; ++c) out.push_back(c);
  }
  return out;
}

// Counts runs of consecutive code points: each break in the +1 step starts a new run, so
// {0x61..0x7A, 0xDF} gives 2 and an empty string gives 0.
std::size_t range_count(std::u32string_view s) {
  std::size_t n = s.empty() ? 0 : 1;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] != s[i - 1] + 1) ++n;
  }
  return n;
}

// One expected exemplar row, in which count, ranges and listing must agree. For ar, 26 + 18 + 1
// code points in three runs make 45.
struct ExemplarCase {
  const char* code;
  const char* script;
  std::size_t count;
  char32_t first;
  char32_t last;
  std::size_t ranges;
  const char* listing;  // code-point ranges, "" when only the figures above are known
};

// Counts, bounds and contents of the CLDR 48.2 main exemplar sets, in catalogue order.
const ExemplarCase kExemplarCases[] = {
    {"ar", "Arab", 45, 0x0621, 0x0670, 3, "U+0621–U+063A, U+0641–U+0652, U+0670"},
    {"en", "Latn", 26, 0x0061, 0x007A, 1, "U+0061–U+007A"},
    {"fr", "Latn", 42, 0x0061, 0x0153, 10, "U+0061–U+007A, U+00E0, U+00E2, U+00E6–U+00EB, U+00EE–U+00EF, U+00F4, U+00F9, U+00FB–U+00FC, U+00FF, U+0153"},
    {"fa", "Arab", 43, 0x0621, 0x06CC, 13, "U+0621–U+0624, U+0626–U+063A, U+0641–U+0642, U+0644–U+0648, U+064B–U+064D, U+0651, U+0654, U+067E, U+0686, U+0698, U+06A9, U+06AF, U+06CC"},
    {"ur", "Arab", 38, 0x0621, 0x06D2, 18, "U+0621, U+0627–U+0628, U+062A–U+063A, U+0641–U+0642, U+0644–U+0646, U+0648, U+0679, U+067E, U+0686, U+0688, U+0691, U+0698, U+06A9, U+06AF, U+06BE, U+06C1, U+06CC, U+06D2"},
    {"he", "Hebr", 27, 0x05D0, 0x05EA, 1, "U+05D0–U+05EA"},
    {"de", "Latn", 30, 0x0061, 0x00FC, 5, "U+0061–U+007A, U+00DF, U+00E4, U+00F6, U+00FC"},
    {"es", "Latn", 33, 0x0061, 0x00FC, 8, "U+0061–U+007A, U+00E1, U+00E9, U+00ED, U+00F1, U+00F3, U+00FA, U+00FC"},
    {"it", "Latn", 32, 0x0061, 0x00F9, 6, "U+0061–U+007A, U+00E0, U+00E8–U+00E9, U+00EC, U+00F2, U+00F9"},
    {"pt", "Latn", 39, 0x0061, 0x00FA, 7, "U+0061–U+007A, U+00E0–U+00E3, U+00E7, U+00E9–U+00EA, U+00ED, U+00F2–U+00F5, U+00FA"},
    {"tr", "Latn", 30, 0x0061, 0x015F, 9, "U+0061–U+0070, U+0072–U+0076, U+0079–U+007A, U+00E7, U+00F6, U+00FC, U+011F, U+0130–U+0131, U+015F"},
    {"ru", "Cyrl", 33, 0x0430, 0x0451, 2, "U+0430–U+044F, U+0451"},
    {"uk", "Cyrl", 34, 0x02BC, 0x0491, 7, "U+02BC, U+0430–U+0449, U+044C, U+044E–U+044F, U+0454, U+0456–U+0457, U+0491"},
    {"el", "Grek", 36, 0x0390, 0x03CE, 2, "U+0390, U+03AC–U+03CE"},
    {"hi", "Deva", 67, 0x0901, 0x0950, 12, "U+0901–U+0903, U+0905–U+090D, U+090F–U+0911, U+0913–U+0928, U+092A–U+0930, U+0932–U+0933, U+0935–U+0939, U+093C–U+0943, U+0945, U+0947–U+0949, U+094B–U+094D, U+0950"},
    {"bn", "Beng", 68, 0x0981, 0x09FA, 13, "U+0981–U+0983, U+0985–U+098C, U+098F–U+0990, U+0993–U+09A8, U+09AA–U+09B0, U+09B2, U+09B6–U+09B9, U+09BC–U+09C4, U+09C7–U+09C8, U+09CB–U+09CE, U+09D7, U+09E0–U+09E3, U+09FA"},
    {"ta", "Taml", 47, 0x0B83, 0x0BCD, 14, "U+0B83, U+0B85–U+0B8A, U+0B8E–U+0B90, U+0B92–U+0B95, U+0B99–U+0B9A, U+0B9C, U+0B9E–U+0B9F, U+0BA3–U+0BA4, U+0BA8–U+0BAA, U+0BAE–U+0BB5, U+0BB7–U+0BB9, U+0BBE–U+0BC2, U+0BC6–U+0BC8, U+0BCA–U+0BCD"},
    {"th", "Thai", 73, 0x0E01, 0x0E4E, 2, "U+0E01–U+0E3A, U+0E40–U+0E4E"},
    {"zh-Hans", "Hans", 2210, 0x4E00, 0x9F9F, 1715, ""},
    {"zh-Hant", "Hant", 2179, 0x4E00, 0x9F9C, 1801, ""},
    {"ja", "Jpan", 2311, 0x3005, 0x9F62, 1744, ""},
    {"ko", "Kore", 11172, 0xAC00, 0xD7A3, 1, "U+AC00–U+D7A3"},
    {"am", "Ethi", 282, 0x1200, 0x1357, 20, "U+1200–U+1206, U+1208–U+1246, U+1248, U+124A–U+124D, U+1260–U+1286, U+1288, U+128A–U+128D, U+1290–U+12AE, U+12B0, U+12B2–U+12B5, U+12B8–U+12BE, U+12C8–U+12CE, U+12D0–U+12D6, U+12D8–U+12EE, U+12F0–U+12F7, U+1300–U+130E, U+1310, U+1312–U+1315, U+1320–U+1346, U+1348–U+1357"},
    {"hy", "Armn", 38, 0x0561, 0x0586, 1, "U+0561–U+0586"},
    {"ka", "Geor", 33, 0x10D0, 0x10F0, 1, "U+10D0–U+10F0"},
    {"ms", "Latn", 26, 0x0061, 0x007A, 1, "U+0061–U+007A"},
    {"id", "Latn", 26, 0x0061, 0x007A, 1, "U+0061–U+007A"},
    {"sw", "Latn", 24, 0x0061, 0x007A, 3, "U+0061–U+0070, U+0072–U+0077, U+0079–U+007A"},
    {"vi", "Latn", 89, 0x0061, 0x1EF9, 61, ""},
    {"pl", "Latn", 32, 0x0061, 0x017C, 13, "U+0061–U+0070, U+0072–U+0075, U+0077, U+0079–U+007A, U+00F3, U+0105, U+0107, U+0119, U+0142, U+0144, U+015B, U+017A, U+017C"},
    {"nl", "Latn", 37, 0x0061, 0x0301, 12, "U+0061–U+007A, U+00E1, U+00E4, U+00E9, U+00EB, U+00ED, U+00EF, U+00F3, U+00F6, U+00FA, U+00FC, U+0301"},
};

TEST(Exemplars, CountsBoundsAndContents) {
  // The table must cover exactly the core rows, because it is compared with kExemplars by index.
  ASSERT_EQ(std::size(kExemplarCases), vo::langs::kCoreLanguageCount);
  for (std::size_t i = 0; i < vo::langs::kCoreLanguageCount; ++i) {
    const ExemplarCase& want = kExemplarCases[i];
    const vo::langs::Exemplar& row = kExemplars[i];
    SCOPED_TRACE(want.code);
    EXPECT_EQ(row.code, want.code);
    EXPECT_EQ(row.script, want.script);
    // ASSERT rather than EXPECT here, because front() and back() below need a set of the expected
    // size.
    ASSERT_EQ(row.chars.size(), want.count);
    EXPECT_EQ(row.chars.front(), want.first);
    EXPECT_EQ(row.chars.back(), want.last);
    EXPECT_EQ(range_count(row.chars), want.ranges);
    // Rows with an empty listing, the large CJK sets and vi, are checked only by count, bounds and
    // runs.
    if (*want.listing != '\0') {
      EXPECT_EQ(row.chars, expand_ranges(want.listing));
    }
  }
}

TEST(Exemplars, EachCodePointOnceAscending) {
  for (const auto& row : kExemplars) {
    SCOPED_TRACE(row.code);
    for (std::size_t i = 1; i < row.chars.size(); ++i) {
      // Strictly ascending means sorted with no duplicates, which the range counts and listings
      // take for granted. ASSERT ends the whole test at the first pair out of order.
      ASSERT_LT(row.chars[i - 1], row.chars[i]) << "at " << i;
    }
  }
}

TEST(Exemplars, VietnameseLettersAsListed) {
  const auto* vi = vo::langs::get_exemplar("vi");
  ASSERT_NE(vi, nullptr);
  // The whole set is spelled out here, standing in for the listing that kExemplarCases leaves
  // empty for vi.
  EXPECT_EQ(vo::base::to_utf8(vi->chars),
            "abcdeghiklmnopqrstuvxyàáâãèéêìíòóôõùúýăđĩũơưạảấầẩẫậắằẳẵặẹẻẽếềểễệỉịọỏốồổỗộớờởỡợụủứừửữựỳỵỷỹ");
}

// Keeps the data version in step with the figures in kExemplarCases.
TEST(Exemplars, DataVersion) { EXPECT_EQ(vo::langs::kExemplarDataVersion, "48.2"); }

TEST(Catalogue, OrderCodesAndDirection) {
  const char* codes[] = {"ar", "en", "fr", "fa", "ur", "he", "de", "es", "it", "pt", "tr",
                         "ru", "uk", "el", "hi", "bn", "ta", "th", "zh-Hans", "zh-Hant", "ja",
                         "ko", "am", "hy", "ka", "ms", "id", "sw", "vi", "pl", "nl"};
  // The core rows are checked against this list by position; the rows after them are checked only
  // for sorting.
  ASSERT_EQ(std::size(codes), vo::langs::kCoreLanguageCount);
  // Scripts written from right to left; every row in one of them is marked so, and no other.
  const std::string_view rtl_scripts[] = {"Arab", "Hebr", "Thaa", "Syrc", "Nkoo", "Adlm", "Rohg"};
  for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
    const auto& row = kCatalogue[i];
    SCOPED_TRACE(row.code);
    if (i < std::size(codes)) EXPECT_EQ(row.code, codes[i]);
    // From the second row past the core on, each code must sort after the one before. The first of
    // those rows is not compared with the last core row, whose place is fixed by the list instead.
    if (i > std::size(codes)) EXPECT_LT(kCatalogue[i - 1].code, row.code);
    // kExemplars is indexed alongside kCatalogue, so the two must share code and script row by
    // row.
    EXPECT_EQ(row.code, kExemplars[i].code);
    EXPECT_EQ(row.script, kExemplars[i].script);
    EXPECT_FALSE(kExemplars[i].chars.empty());
    EXPECT_EQ(row.rtl, std::find(std::begin(rtl_scripts), std::end(rtl_scripts), row.script) != std::end(rtl_scripts));
    // Only the later rows may lack a sample: their letters stand in for it.
    if (i < std::size(codes)) EXPECT_FALSE(row.sample.empty());
    for (std::string_view text : {row.english_name, row.arabic_name, row.native_name, row.script,
                                  row.sample_note}) {
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(vo::base::is_valid_utf8(text));
    }
    EXPECT_TRUE(vo::base::is_valid_utf8(row.sample));
    // index_of must return this row's own position, which also fails if two rows share a code.
    EXPECT_EQ(vo::langs::index_of(row.code), std::optional<std::size_t>(i));
  }
}

TEST(Catalogue, LanguagesBeyondTheCore) {
  struct Case {
    const char* code;
    const char* english;
    const char* arabic;
    const char* script;
    bool rtl;
    const char* note_start;  // where the sample comes from
    std::size_t letters;
  };
  const std::string_view udhr = "Universal Declaration of Human Rights, article 1";
  const std::string_view letters = "No sample edition";
  // A letters value of 0 skips the exemplar-size check, and note_start is compared as a prefix of
  // sample_note.
  const Case cases[] = {
      {"ps", "Pashto", "البشتوية", "Arab", true, udhr.data(), 60},
      {"ckb", "Sorani Kurdish", "الكردية السورانية", "Arab", true, letters.data(), 33},
      {"ug", "Uyghur", "الأويغورية", "Arab", true, udhr.data(), 34},
      {"pa-Arab", "Punjabi (Shahmukhi)", "البنجابية (بخط الشاهمُكهي)", "Arab", true, udhr.data(), 0},
      {"ms-Arab", "Malay (Jawi)", "الملايوية (بخط الجاوي)", "Arab", true, udhr.data(), 0},
      {"ks-Deva", "Kashmiri (Devanagari)", "الكشميرية (الديفاناجاري)", "Deva", false, letters.data(), 0},
      {"my", "Burmese", "البورمية", "Mymr", false, udhr.data(), 0},
      {"mn-Mong", "Mongolian (Mongolian)", "المنغولية (المغولية)", "Mong", false, udhr.data(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto i = vo::langs::index_of(c.code);
    ASSERT_TRUE(i.has_value());
    // Each of these rows must lie past the core rows.
    EXPECT_GE(*i, vo::langs::kCoreLanguageCount);
    const auto& row = kCatalogue[*i];
    EXPECT_EQ(row.english_name, c.english);
    EXPECT_EQ(row.arabic_name, c.arabic);
    EXPECT_EQ(row.script, c.script);
    EXPECT_EQ(row.rtl, c.rtl);
    EXPECT_TRUE(row.sample_note.starts_with(c.note_start)) << row.sample_note;
    // A sample is empty exactly when the note starts with the no-sample wording: rows quoting udhr
    // must carry a sample, and rows using letters must not.
    EXPECT_EQ(row.sample.empty(), std::string_view(c.note_start) == letters);
    if (c.letters != 0) EXPECT_EQ(kExemplars[*i].chars.size(), c.letters);
  }
  // Pashto's own letters are what its rows are judged by.
  const auto* ps = vo::langs::get_exemplar("ps");
  ASSERT_NE(ps, nullptr);
  // Each listed code point must be in Pashto's exemplar set; a failure prints it in hexadecimal.
  for (char32_t c : {U'\u067C', U'\u0681', U'\u0685', U'\u0689', U'\u0693', U'\u0696', U'\u069A', U'\u06BC'})
    EXPECT_NE(ps->chars.find(c), std::u32string_view::npos) << std::hex << static_cast<unsigned>(c);
}

TEST(Catalogue, RowsWithMixedScripts) {
  const auto* ar = vo::langs::get("ar");
  ASSERT_NE(ar, nullptr);
  EXPECT_EQ(ar->english_name, "Arabic");
  EXPECT_EQ(ar->arabic_name, "العربية");
  EXPECT_EQ(ar->native_name, "العربية");
  // These strings are compared byte for byte, so any change of punctuation or letter form in these
  // fields fails.
  EXPECT_EQ(ar->sample, "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق");

  const auto* hant = vo::langs::get("zh-Hant");
  ASSERT_NE(hant, nullptr);
  EXPECT_EQ(hant->english_name, "Chinese (Traditional)");
  EXPECT_EQ(hant->arabic_name, "الصينية (التقليدية)");
  EXPECT_EQ(hant->native_name, "繁體中文");
  EXPECT_EQ(hant->script, "Hant");
  EXPECT_EQ(hant->sample, "我能吞下玻璃而不傷身體。");
  EXPECT_EQ(hant->sample_note, "“I can eat glass” sentence (multilingual test collection)");

  const auto* nl = vo::langs::get("nl");
  ASSERT_NE(nl, nullptr);
  EXPECT_EQ(nl->sample, "Pa’s wijze lynx bezag vroom het fikse aquaduct");
}

TEST(Catalogue, GetIsExact) {
  ASSERT_NE(vo::langs::get("zh-Hans"), nullptr);
  EXPECT_EQ(vo::langs::get("zh-Hans")->english_name, "Chinese (Simplified)");
  // get and get_exemplar match codes exactly, with no case folding, no trimming and no fallback
  // from a bare zh, unlike normalize and find below.
  for (std::string_view code : {"zh-hans", "ZH-HANS", "zh", "FR", " fr", "", "xx"}) {
    EXPECT_EQ(vo::langs::get(code), nullptr) << code;
    EXPECT_EQ(vo::langs::get_exemplar(code), nullptr) << code;
  }
  ASSERT_NE(vo::langs::get_exemplar("ko"), nullptr);
  // 0xD7A3 - 0xAC00 + 1 = 11172, the single run listed for ko.
  EXPECT_EQ(vo::langs::get_exemplar("ko")->chars.size(), 11172u);
}

TEST(Catalogue, Normalize) {
  struct Case {
    std::string_view in;
    std::optional<std::string_view> out;
  };
  // The cases cover these rules: "_" and "-" both separate parts, and text after "." or "@" is
  // dropped unless the "@" modifier names a script (latin, devanagari, cyrillic). The region can
  // choose a script (zh_TW, pa_PK, uz-AF), and older codes map to current ones (iw, in, tl). C,
  // POSIX, empty or blank input, non-ASCII text, empty parts and a 12-character part give nothing.
  const Case cases[] = {
      {"zh_TW", "zh-Hant"},
      {"zh-Hant-CN", "zh-Hant"},
      {"zh_HK.UTF-8", "zh-Hant"},
      {"zh-MO", "zh-Hant"},
      {"zh", "zh-Hans"},
      {"zh-SG", "zh-Hans"},
      {"zh_CN.GB2312", "zh-Hans"},
      {"iw_IL", "he"},
      {"in_ID", "id"},
      {"zsm", "ms"},
      {"pes_IR", "fa"},
      {"prs", "fa"},
      {"de_DE@euro", "de"},
      {"de_DE.UTF-8@euro", "de"},
      {"en_GB.UTF-8", "en"},
      {"pt-BR", "pt"},
      {"  FR_ca  ", "fr"},
      {"ja_JP.eucJP", "ja"},
      {"C.UTF-8", std::nullopt},
      {"C", std::nullopt},
      {"POSIX", std::nullopt},
      {"sr-Latn-RS", "sr-Latn"},
      {"sr_RS@latin", "sr-Latn"},
      {"sr_RS.UTF-8", "sr"},
      {"nb_NO", "nb"},
      {"fil", "fil"},
      {"tl_PH", "fil"},
      {"ps", "ps"},
      {"ps_AF.UTF-8", "ps"},
      {"ckb_IQ.UTF-8", "ckb"},
      {"ug_CN", "ug"},
      {"pa_IN", "pa"},
      {"pa_PK.UTF-8", "pa-Arab"},
      {"pa-Arab", "pa-Arab"},
      {"pnb", "pa-Arab"},
      {"ks_IN", "ks-Arab"},
      {"ks_IN@devanagari", "ks-Deva"},
      {"sd_IN@devanagari", "sd-Deva"},
      {"sd-Deva-IN", "sd-Deva"},
      {"sd", "sd-Arab"},
      {"uz_UZ@cyrillic", "uz-Cyrl"},
      {"uz-AF", "uz-Arab"},
      {"ms-Arab-BN", "ms-Arab"},
      {"my_MM", "my"},
      {"mn_MN", "mn"},
      {"en-abcdefghijkl", std::nullopt},   // a 12-character part
      {"en-abcdefgh", "en"},               // 8 characters are still allowed
      {"en-", std::nullopt},
      {"en--US", std::nullopt},
      {"-en", std::nullopt},
      {"en_US!", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".UTF-8", std::nullopt},
      {"@euro", std::nullopt},
      {"français", std::nullopt},
      {"xx_XX", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vo::langs::normalize(c.in), c.out) << "'" << c.in << "'";
  }
  // The code returned is the catalogue's own string.
  auto hant = vo::langs::normalize("ZH_tw");
  ASSERT_TRUE(hant.has_value());
  // The check is on the same pointer, not just the same text: the returned view points into the
  // catalogue row, not into the argument, so it outlives the input.
  EXPECT_EQ(hant->data(), vo::langs::get("zh-Hant")->code.data());
}

TEST(Catalogue, Find) {
  struct Case {
    std::string_view in;
    const char* code;  // nullptr: no row
  };
  // English and native names match after trimming and a case folding that reaches non-Latin
  // capitals (TÜRKÇE, ΕΛΛΗΝΙΚΆ, РУССКИЙ). Arabic names match after trimming, and codes or locale
  // strings such as fr_CA, zh_TW and iw resolve too. A bare "Chinese" matches no row.
  const Case cases[] = {
      {"  Français  ", "fr"},
      {"français", "fr"},
      {"FRENCH", "fr"},
      {"الفرنسية", "fr"},
      {" الفرنسية\t", "fr"},
      {"fr_CA", "fr"},
      {"Chinese", nullptr},
      {"chinese (simplified)", "zh-Hans"},
      {"CHINESE (TRADITIONAL)", "zh-Hant"},
      {"zh-hans", "zh-Hans"},
      {"zh_TW", "zh-Hant"},
      {"繁體中文", "zh-Hant"},
      {"iw", "he"},
      {"TÜRKÇE", "tr"},
      {"ΕΛΛΗΝΙΚΆ", "el"},
      {"РУССКИЙ", "ru"},
      {"bahasa indonesia", "id"},
      {"日本語", "ja"},
      {"Norwegian", "no"},
      {"nb", "nb"},
      {"Pashto", "ps"},
      {"البشتوية", "ps"},
      {"پښتو", "ps"},
      {"sorani kurdish", "ckb"},
      {"Klingon", nullptr},
      {"", nullptr},
      {" \t ", nullptr},
  };
  for (const Case& c : cases) {
    const auto* row = vo::langs::find(c.in);
    if (c.code == nullptr) {
      // row->code is read only when the expectation fails, that is, when row is not null.
      EXPECT_EQ(row, nullptr) << "'" << c.in << "' gave " << row->code;
    } else {
      ASSERT_NE(row, nullptr) << "'" << c.in << "'";
      EXPECT_EQ(row->code, c.code) << "'" << c.in << "'";
    }
  }
}

TEST(Catalogue, FindArabicNameIsExact) {
  // The Arabic name is compared without any folding: a different hamza form is another word.
  EXPECT_EQ(vo::langs::find("الاردية"), nullptr);
  ASSERT_NE(vo::langs::find("الأردية"), nullptr);
  EXPECT_EQ(vo::langs::find("الأردية")->code, "ur");
}

}  // namespace

namespace {

TEST(Catalogue, ListedForEveryFont) {
  // The original languages, and later ones in a script none of them uses; a later language in
  // Latin, Arabic or Devanagari letters is listed where the user's languages name it.
  const std::pair<const char*, bool> cases[] = {
      {"ar", true},  {"nl", true},   {"my", true},  {"bo", true},   {"sat", true}, {"mn-Mong", true},
      {"ps", false}, {"ckb", false}, {"af", false}, {"sat-Deva", false}, {"mn", false},
  };
  // index_of is dereferenced directly, so every code here must be in the catalogue.
  for (const auto& [code, listed] : cases)
    EXPECT_EQ(vo::langs::listed_for_every_font(*vo::langs::index_of(code)), listed) << code;
  // An index equal to kLanguageCount must report false.
  EXPECT_FALSE(vo::langs::listed_for_every_font(vo::langs::kLanguageCount));
}

}  // namespace
