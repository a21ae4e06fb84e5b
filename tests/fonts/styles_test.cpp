/*
 * Tests the font style data: the Arabic style and Latin class enums with their spellings, the
 * built-in JSON document and the table built from it, name normalization, the Arabic classifier,
 * and loading tables from other documents, including each rejected shape and size limit. from_json
 * and builtin_table both produce a StyleTable whose family and keyword keys are stored normalized,
 * as the lookups of "arialunicodems" and "slabserif" show. classify_arabic reads such a table
 * together with a list of candidate names.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vo/fonts/styles.h"

namespace vo::fonts {
// These overloads make gtest print failing enum values by their JSON spelling.
void PrintTo(ArabicStyle s, std::ostream* os) { *os << to_string(s); }
void PrintTo(LatinClass c, std::ostream* os) { *os << to_string(c); }
}  // namespace vo::fonts

using namespace vo::fonts;

namespace {

// builtin_table returns a result object by reference. On error this helper records a non-fatal
// failure and returns a static empty table, so callers keep running and fail on their own checks
// instead of dereferencing an error. The empty table is static, so the returned reference stays
// valid.
const StyleTable& builtin() {
  const auto& t = builtin_table();
  if (!t) ADD_FAILURE() << t.error().message;
  static const StyleTable empty;
  return t ? *t : empty;
}

}  // namespace

// Rows follow declaration order. Each row checks the enumerator's position, its JSON spelling, its
// English and Arabic display names, and that parsing the JSON spelling gives the enumerator back.
TEST(Styles, ArabicStyleSpellingsAndDisplayNames) {
  struct Row {
    ArabicStyle style;
    const char *json, *english, *arabic;
  };
  const Row rows[] = {
      {ArabicStyle::Naskh, "naskh", "Naskh", "نسخ"},
      {ArabicStyle::Kufi, "kufi", "Kufi", "كوفي"},
      {ArabicStyle::Thuluth, "thuluth", "Thuluth", "ثلث"},
      {ArabicStyle::Diwani, "diwani", "Diwani", "ديواني"},
      {ArabicStyle::Ruqah, "ruqah", "Ruq\u02BFah", "رقعة"},
      {ArabicStyle::Nastaliq, "nastaliq", "Nasta\u02BFliq", "نستعليق"},
      {ArabicStyle::Maghribi, "maghribi", "Maghribi", "مغربي"},
      {ArabicStyle::Modern, "modern", "Modern / Display", "حديث / عرض"},
      {ArabicStyle::Other, "other", "Other", "أخرى"},
  };
  // Fails before the loop if an enumerator is added without a row.
  ASSERT_EQ(std::size(rows), kAllArabicStyles.size());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(kAllArabicStyles[i], r.style);
    EXPECT_EQ(static_cast<std::size_t>(r.style), i) << "declaration order";
    EXPECT_EQ(to_string(r.style), r.json);
    EXPECT_EQ(english_name(r.style), r.english);
    EXPECT_EQ(arabic_name(r.style), r.arabic);
    EXPECT_EQ(arabic_style_from_string(r.json), r.style);
  }
  // Parsing accepts only the exact lower-case spelling. Capitalized forms, keyword variants such
  // as "ruqaa", the empty string, Latin class names and trailing spaces all fail.
  for (const char* bad : {"Naskh", "ruqaa", "", "serif", "naskh "})
    EXPECT_EQ(arabic_style_from_string(bad), std::nullopt) << bad;

  // Latin classes follow the same pattern in declaration order, and an Arabic style name is not
  // accepted as a Latin class.
  const char* classes[] = {"serif", "sans", "mono", "script", "display"};
  for (std::size_t i = 0; i < std::size(classes); ++i) {
    EXPECT_EQ(to_string(kAllLatinClasses[i]), classes[i]);
    EXPECT_EQ(latin_class_from_string(classes[i]), kAllLatinClasses[i]);
  }
  EXPECT_EQ(latin_class_from_string("naskh"), std::nullopt);
}

// This checks the document as parsed, before any table is built, so order and grouping are still
// visible.
TEST(Styles, BuiltinDocumentContents) {
  const auto file = parse_style_file(builtin_document());
  ASSERT_TRUE(file) << file.error().message;

  // Family keys per style, in document order.
  std::vector<std::pair<ArabicStyle, std::size_t>> runs;
  // Consecutive families with the same style collapse into (style, count) runs, so one comparison
  // fixes both the grouping and the size of each group. The expected runs add up to
  // 21+8+3+6+3+7+2+25 = 75, the size asserted below. No family is listed as Other.
  for (const auto& [name, style] : file->arabic_families)
    if (runs.empty() || runs.back().first != style) runs.push_back({style, 1});
    else ++runs.back().second;
  const std::vector<std::pair<ArabicStyle, std::size_t>> want_runs = {
      {ArabicStyle::Naskh, 21}, {ArabicStyle::Kufi, 8},     {ArabicStyle::Thuluth, 3},
      {ArabicStyle::Diwani, 6}, {ArabicStyle::Ruqah, 3},    {ArabicStyle::Nastaliq, 7},
      {ArabicStyle::Maghribi, 2}, {ArabicStyle::Modern, 25}};
  EXPECT_EQ(runs, want_runs);
  ASSERT_EQ(file->arabic_families.size(), 75u);
  EXPECT_EQ(file->arabic_families.front().first, "Amiri");
  // Indices 17 to 20 are the last Naskh entries and index 21 opens the Kufi run. This pins the
  // boundary between the first two runs.
  EXPECT_EQ(file->arabic_families[17].first, "Arial");
  EXPECT_EQ(file->arabic_families[20].first, "Microsoft Uighur");
  EXPECT_EQ(file->arabic_families[21].first, "Noto Kufi Arabic");
  EXPECT_EQ(file->arabic_families.back().first, "Arial Unicode MS");

  // Keyword rules keep document order, and classify_arabic uses that order as priority. The
  // Nastaliq spellings come first and "display" and "sans" come late, so a name containing both
  // "Nastaliq" and "Display" is Nastaliq.
  const std::vector<KeywordRule<ArabicStyle>> want_arabic = {
      {"nastaliq", ArabicStyle::Nastaliq}, {"nastaleeq", ArabicStyle::Nastaliq},
      {"nastalik", ArabicStyle::Nastaliq}, {"nastaaliq", ArabicStyle::Nastaliq},
      {"kufi", ArabicStyle::Kufi},         {"kufic", ArabicStyle::Kufi},
      {"kufam", ArabicStyle::Kufi},        {"naskh", ArabicStyle::Naskh},
      {"naskhi", ArabicStyle::Naskh},      {"ruqaa", ArabicStyle::Ruqah},
      {"ruqah", ArabicStyle::Ruqah},       {"riqaa", ArabicStyle::Ruqah},
      {"riqa", ArabicStyle::Ruqah},        {"rokaa", ArabicStyle::Ruqah},
      {"diwani", ArabicStyle::Diwani},     {"diwany", ArabicStyle::Diwani},
      {"thuluth", ArabicStyle::Thuluth},   {"thulth", ArabicStyle::Thuluth},
      {"tholoth", ArabicStyle::Thuluth},   {"maghribi", ArabicStyle::Maghribi},
      {"maghrebi", ArabicStyle::Maghribi}, {"magribi", ArabicStyle::Maghribi},
      {"typesetting", ArabicStyle::Naskh}, {"display", ArabicStyle::Modern},
      {"sans", ArabicStyle::Modern},       {"grotesk", ArabicStyle::Modern},
      {"نسخ", ArabicStyle::Naskh},         {"كوفي", ArabicStyle::Kufi},
      {"ثلث", ArabicStyle::Thuluth},       {"ديواني", ArabicStyle::Diwani},
      {"رقعة", ArabicStyle::Ruqah},        {"نستعليق", ArabicStyle::Nastaliq},
      {"مغربي", ArabicStyle::Maghribi}};
  EXPECT_EQ(file->arabic_keywords, want_arabic);

  // The same run check applies to Latin families: 6+6+4+8+5 = 29.
  std::vector<std::pair<LatinClass, std::size_t>> latin_runs;
  for (const auto& [name, cls] : file->latin_families)
    if (latin_runs.empty() || latin_runs.back().first != cls) latin_runs.push_back({cls, 1});
    else ++latin_runs.back().second;
  const std::vector<std::pair<LatinClass, std::size_t>> want_latin_runs = {
      {LatinClass::Sans, 6}, {LatinClass::Serif, 6}, {LatinClass::Mono, 4},
      {LatinClass::Script, 8}, {LatinClass::Display, 5}};
  EXPECT_EQ(latin_runs, want_latin_runs);
  ASSERT_EQ(file->latin_families.size(), 29u);
  EXPECT_EQ(file->latin_families.front().first, "Arial");
  EXPECT_EQ(file->latin_families.back().first, "Stencil");

  // The class checks below sample the ends of each group in this list. Index 3 is the last Mono
  // keyword, 4 to 10 are Script, 11 to 15 are Display, 16 to 19 are Sans, and 20 to 26 are Serif.
  const char* latin_keywords[] = {
      "mono", "code", "console", "typewriter", "script", "handwriting", "hand", "brush", "cursive",
      "calligraph", "signature", "display", "poster", "decorative", "headline", "stencil", "sans",
      "grotesk", "grotesque", "gothic", "serif", "roman", "antiqua", "garamond", "mincho", "song",
      "slab"};
  ASSERT_EQ(file->latin_keywords.size(), std::size(latin_keywords));
  for (std::size_t i = 0; i < std::size(latin_keywords); ++i)
    EXPECT_EQ(file->latin_keywords[i].keyword, latin_keywords[i]) << i;
  const auto class_of = [&](std::size_t i) { return file->latin_keywords[i].style; };
  EXPECT_EQ(class_of(3), LatinClass::Mono);
  EXPECT_EQ(class_of(4), LatinClass::Script);
  EXPECT_EQ(class_of(10), LatinClass::Script);
  EXPECT_EQ(class_of(11), LatinClass::Display);
  EXPECT_EQ(class_of(15), LatinClass::Display);
  EXPECT_EQ(class_of(16), LatinClass::Sans);
  EXPECT_EQ(class_of(19), LatinClass::Sans);
  EXPECT_EQ(class_of(20), LatinClass::Serif);
  EXPECT_EQ(class_of(26), LatinClass::Serif);

  // The version number and the _comment string are read with the JSON library directly from the
  // raw document.
  const auto doc = nlohmann::json::parse(builtin_document());
  EXPECT_EQ(doc.at("version"), 1);
  EXPECT_TRUE(doc.at("_comment").is_string());

  // No two keys collide once normalized, so the built table keeps every entry.
  const StyleTable& t = builtin();
  EXPECT_EQ(t.arabic_families.size(), 75u);
  EXPECT_EQ(t.arabic_keywords.size(), 33u);
  EXPECT_EQ(t.latin_families.size(), 29u);
  EXPECT_EQ(t.latin_keywords.size(), 27u);
  // Lookups use the normalized key, with spaces removed and letters lower-cased.
  EXPECT_EQ(t.arabic_families.at("arialunicodems"), ArabicStyle::Modern);
  EXPECT_EQ(t.arabic_families.at("kufistandardgk"), ArabicStyle::Kufi);
  EXPECT_EQ(t.latin_families.at("comicsansms"), LatinClass::Script);
}

// Letters and digits of any script are kept and lower-cased with full Unicode case mapping.
// Everything else, invalid UTF-8 bytes included, is dropped. For example, "Scheherazade-New_Bold
// (v2.1)!" loses its hyphen, underscore, spaces, parentheses, dot and "!", giving
// "scheherazadenewboldv21".
TEST(Styles, NormalizeName) {
  struct Case {
    const char *in, *out;
  };
  const Case cases[] = {
      {"Amiri Quran", "amiriquran"},
      {"Noto Naskh Arabic UI", "notonaskharabicui"},
      {"Scheherazade-New_Bold (v2.1)!", "scheherazadenewboldv21"},
      {"DecoType Thuluth II", "decotypethuluthii"},
      {"خط الديواني", "خطالديواني"},
      {"\u0661\u0662 Font", "\u0661\u0662font"},            // Arabic-Indic digits kept
      {"\u216B Roman", "\u217Broman"},                      // numeral letter, lower-cased
      {"\uFF21\uFF22C", "\uFF41\uFF42c"},                   // fullwidth letters
      {"\u0130stanbul", "i\u0307stanbul"},                  // full lower-casing, not simple
      {"Stra\u00DFe \u00C9\u00C9", "stra\u00DFe\u00E9\u00E9"},
      {"a\xFF\xC3z", "az"},                                 // invalid bytes dropped
      {"\u2605 \u00A9 \u2014 \u00B7", ""},                  // symbols and punctuation only
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_name(c.in), c.out) << c.in;
}

TEST(Styles, ClassifyArabic) {
  struct Case {
    std::vector<std::string_view> names;  // typographic family, family, full name
    ArabicStyle want;
  };
  // The cases show three stages. First every candidate is checked against family keys, where the
  // longest key that is a prefix of the normalized name wins and the first candidate with any hit
  // decides. Only then are keywords tried, candidate by candidate, each taking the earliest rule
  // in table order found anywhere in the name. Otherwise the result is Other. For example,
  // "arialunicodems" has both "arial" (Naskh) and "arialunicodems" (Modern) as prefixes, and the
  // longer key gives Modern.
  const Case cases[] = {
      {{"", "Scheherazade New", "Scheherazade New Regular"}, ArabicStyle::Naskh},
      {{"Scheherazade New Bold"}, ArabicStyle::Naskh},
      {{"", "Reem Kufi Fun", "Reem Kufi Fun Regular"}, ArabicStyle::Kufi},
      {{"", "Sultan Nastaliq Display", ""}, ArabicStyle::Nastaliq},  // rule 1 before rule 24
      {{"", "Grotesk Naskh", ""}, ArabicStyle::Naskh},                // rule 8 before rule 26
      {{"", "خط الديواني", ""}, ArabicStyle::Diwani},
      // The family pass runs over every candidate before any keyword.
      {{"Foundry Sans Text", "Amiri", "Foundry Sans Text Regular"}, ArabicStyle::Naskh},
      // Longest key wins; keys match as prefixes only.
      {{"Amiri Quran"}, ArabicStyle::Naskh},
      {{"Arial Unicode MS"}, ArabicStyle::Modern},
      {{"Arial"}, ArabicStyle::Naskh},
      {{"Arial Black"}, ArabicStyle::Naskh},
      {{"Noto Sans Arabic UI"}, ArabicStyle::Modern},
      {{"Noto Naskh Arabic UI"}, ArabicStyle::Naskh},
      {{"DecoType Thuluth II"}, ArabicStyle::Thuluth},
      {{"Aref Ruqaa Ink"}, ArabicStyle::Ruqah},
      {{"AMIRI"}, ArabicStyle::Naskh},
      {{"My Amiri"}, ArabicStyle::Other},
      // The first candidate with a family key decides, however short its key.
      {{"Mada Pro", "Scheherazade New"}, ArabicStyle::Modern},
      // Keywords: rule order decides within a name, candidate order across names.
      {{"Kufi Nastaliq"}, ArabicStyle::Nastaliq},
      {{"Naskh Kufi"}, ArabicStyle::Kufi},
      {{"Some Kufi", "Some Naskh"}, ArabicStyle::Kufi},
      {{"Plain", "Other Naskh"}, ArabicStyle::Naskh},
      {{"Hello Riqa"}, ArabicStyle::Ruqah},
      {{"Foo Typesetting"}, ArabicStyle::Naskh},
      {{"خط نسخ جميل"}, ArabicStyle::Naskh},
      {{"Mehr-Nastaleeq"}, ArabicStyle::Nastaliq},
      // Nothing matches.
      {{"Foo", "Bar", "Baz Regular"}, ArabicStyle::Other},
      {{"", "", ""}, ArabicStyle::Other},
      {{"!!!", "  "}, ArabicStyle::Other},
      {{}, ArabicStyle::Other},
  };
  // The label joins the candidates with " | ", so a failing row shows each name.
  const StyleTable& t = builtin();
  for (const auto& c : cases) {
    std::string label;
    for (auto n : c.names) label += std::string(n) + " | ";
    EXPECT_EQ(classify_arabic(t, c.names), c.want) << label;
  }
  // A braced list of literals also serves as the candidate list. The empty names match nothing, so
  // "Lateef" decides.
  EXPECT_EQ(classify_arabic(t, {"", "Lateef", ""}), ArabicStyle::Naskh);
}

// Keys are normalized, so "Foo Bar" and "foo-bar" both become "foobar" and the later value,
// thuluth, is kept. "!!!" normalizes to empty and is dropped. Unknown members such as "extra" and
// "note" are ignored.
TEST(Styles, TableFromDocument) {
  const auto table = from_json(R"({
    "arabic_families": {"Foo Bar": "kufi", "!!!": "naskh", "foo-bar": "thuluth", "Zed": "modern"},
    "arabic_keywords": [{"keyword": "  ", "style": "naskh"}, {"keyword": "Zz", "style": "diwani"},
                        {"keyword": "Aa", "style": "ruqah", "note": "ignored"}],
    "latin_families": {"Mono Thing": "mono"},
    "latin_keywords": [{"keyword": "Slab-Serif", "style": "serif"}],
    "extra": [1, {"x": null}]
  })");
  ASSERT_TRUE(table) << table.error().message;
  const std::map<std::string, ArabicStyle, std::less<>> families = {
      {"foobar", ArabicStyle::Thuluth}, {"zed", ArabicStyle::Modern}};
  EXPECT_EQ(table->arabic_families, families) << "later duplicate wins, empty key dropped";
  const std::vector<KeywordRule<ArabicStyle>> keywords = {{"zz", ArabicStyle::Diwani},
                                                          {"aa", ArabicStyle::Ruqah}};
  EXPECT_EQ(table->arabic_keywords, keywords) << "document order, empty keyword dropped";
  EXPECT_EQ(table->latin_families.at("monothing"), LatinClass::Mono);
  EXPECT_EQ(table->latin_keywords.at(0).keyword, "slabserif");

  // A dropped empty keyword must not match every name.
  EXPECT_EQ(classify_arabic(*table, {"Plain"}), ArabicStyle::Other);
  // "AaZz" becomes "aazz", which contains both "aa" (ruqah) and "zz" (diwani). Diwani wins because
  // its rule comes first in document order, even though "aa" comes first in the name.
  EXPECT_EQ(classify_arabic(*table, {"AaZz"}), ArabicStyle::Diwani);
  // "foobarbaz" starts with the family key "foobar", so the family map decides before any keyword
  // is tried.
  EXPECT_EQ(classify_arabic(*table, {"Foo Bar Baz"}), ArabicStyle::Thuluth);
}

// Each bad document must fail with the expected kind and with a message containing the given
// phrase. ok_rest fills in the sections a case leaves valid, so only the section under test is
// wrong.
TEST(Styles, BadDocumentsFail) {
  const std::string ok_rest =
      R"("arabic_keywords": [], "latin_families": {}, "latin_keywords": [])";
  struct Case {
    std::string json;
    ErrorKind kind;
    const char* mentions;
  };
  // Missing members are named in the message. Wrong JSON types, unknown or mis-cased style names,
  // Arabic and Latin names used in each other's place, 40 levels of nesting, and input one byte
  // over kMaxStyleDataBytes are each rejected with their own kind.
  const Case cases[] = {
      {"{", ErrorKind::Json, "not valid JSON"},
      {"", ErrorKind::Json, "not valid JSON"},
      {"[]", ErrorKind::Shape, "not a JSON object"},
      {"{" + ok_rest + "}", ErrorKind::Shape, "missing member \"arabic_families\""},
      {R"({"arabic_families": {}, "arabic_keywords": [], "latin_families": {}})", ErrorKind::Shape,
       "missing member \"latin_keywords\""},
      {R"({"arabic_families": [], )" + ok_rest + "}", ErrorKind::Shape, "\"arabic_families\" is not an object"},
      {R"({"arabic_families": {}, "arabic_keywords": {}, "latin_families": {}, "latin_keywords": []})",
       ErrorKind::Shape, "\"arabic_keywords\" is not an array"},
      {R"({"arabic_families": {"Amiri": "Naskh"}, )" + ok_rest + "}", ErrorKind::UnknownValue,
       "unknown Arabic style \"Naskh\""},
      {R"({"arabic_families": {"Amiri": 3}, )" + ok_rest + "}", ErrorKind::Shape, "is not a string"},
      {R"({"arabic_families": {}, "arabic_keywords": [{"keyword": "x", "style": "serif"}],
          "latin_families": {}, "latin_keywords": []})",
       ErrorKind::UnknownValue, "unknown Arabic style \"serif\""},
      {R"({"arabic_families": {}, "arabic_keywords": [{"keyword": "x"}],
          "latin_families": {}, "latin_keywords": []})",
       ErrorKind::Shape, "arabic_keywords[0]"},
      {R"({"arabic_families": {}, "arabic_keywords": [{"keyword": 1, "style": "kufi"}],
          "latin_families": {}, "latin_keywords": []})",
       ErrorKind::Shape, "keyword is not a string"},
      {R"({"arabic_families": {}, "arabic_keywords": ["kufi"],
          "latin_families": {}, "latin_keywords": []})",
       ErrorKind::Shape, "arabic_keywords[0] is not an object"},
      {R"({"arabic_families": {}, "arabic_keywords": [], "latin_families": {"Arial": "naskh"},
          "latin_keywords": []})",
       ErrorKind::UnknownValue, "unknown Latin class \"naskh\""},
      {R"({"arabic_families": {}, "arabic_keywords": [], "latin_families": {},
          "latin_keywords": [{"keyword": "x", "style": "kufi"}]})",
       ErrorKind::UnknownValue, "unknown Latin class \"kufi\""},
      {R"({"arabic_families": {}, )" + ok_rest + ", \"deep\": " + std::string(40, '[') +
           std::string(40, ']') + "}",
       ErrorKind::TooLarge, "nested too deeply"},
      {std::string(kMaxStyleDataBytes + 1, ' '), ErrorKind::TooLarge, "too large"},
  };
  for (const auto& c : cases) {
    const auto r = from_json(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().kind, c.kind) << c.json << "\n" << r.error().message;
    // substr(0, 200) keeps the message short for the oversized input made of spaces.
    EXPECT_NE(r.error().message.find(c.mentions), std::string::npos)
        << c.json.substr(0, 200) << "\n" << r.error().message;
  }

  // Many small values within the byte limit still stop at the value budget.
  std::string many = R"({"arabic_families": {}, )" + ok_rest + R"(, "x": [)";
  // The loop adds kMaxStyleDataValues + 1 zeros and the closing text adds one more. The array
  // alone then holds kMaxStyleDataValues + 2 values, beyond the value budget.
  for (std::size_t i = 0; i <= kMaxStyleDataValues; ++i) many += "0,";
  many += "0]}";
  // This keeps the document under the byte limit, so the TooLarge error must come from counting
  // values rather than from the size check.
  ASSERT_LE(many.size(), kMaxStyleDataBytes);
  const auto r = from_json(many);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::TooLarge) << r.error().message;
}

// builtin_table is called from eight threads at once. Every call must return the same address,
// which shows the table is built once and then shared.
TEST(Styles, BuiltinTableIsBuiltOnceAndShared) {
  std::vector<const void*> seen(8);
  {
    // The jthreads join when the vector leaves this block, so every write to seen finishes before
    // the checks read it.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] { seen[i] = &builtin_table(); });
  }
  for (const void* p : seen) EXPECT_EQ(p, seen.front());
  ASSERT_TRUE(builtin_table());
  EXPECT_EQ(classify_arabic(*builtin_table(), {"Cairo"}), ArabicStyle::Modern);
  // A fresh parse gives the same table.
  const auto fresh = try_builtin();
  ASSERT_TRUE(fresh);
  // Only the two Arabic sections are compared with the shared table.
  EXPECT_EQ(fresh->arabic_families, builtin_table()->arabic_families);
  EXPECT_EQ(fresh->arabic_keywords, builtin_table()->arabic_keywords);
}
