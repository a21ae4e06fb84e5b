// Name table decoding, language tags and character-map classification.
#include <gtest/gtest.h>

#include <set>

#include "sfnt_builder.h"
#include "encoding.h"
#include "langid.h"
#include "names.h"

namespace vo::fontindex {
namespace {

using test::Bytes;
using test::NameSpec;
using test::utf16be;
using test::win_name;

// Decodes a name table through a one-table face.
struct Decoded {
  // Holds the one-table face that decode() builds, so the bytes stay with the result that was
  // decoded from them.
  Bytes file;
  // Starts as an error, so a Decoded that was never filled reads as a failure rather than as an
  // empty Names; decode() always overwrites it.
  Result<Names> result = std::unexpected(Error::malformed("unset"));
};

// Wraps the given name bytes in a face whose only table is "name", opens face 0, creates a budget
// from the limits and runs names() on them. The EXPECTs only record a failure, so a broken fixture
// still reaches the dereferences below.
Decoded decode(const Bytes& name, Limits limits = {}) {
  Decoded d;
  d.file = test::sfnt({{"name", name}});
  auto font = Font::open(d.file, 0);
  EXPECT_TRUE(font.has_value());
  auto budget = Budget::create(limits);
  EXPECT_TRUE(budget.has_value());
  // This budget is the one that the Failures and EachRecordCostsOneWorkUnit cases exhaust through
  // small Limits.
  d.result = names(*font, *font->table("name"), *budget);
  return d;
}

// Macintosh platform (1), encoding 0, language defaulting to 0, which LanguageTagsOfRecords shows
// is tagged "en".
NameSpec mac_name(std::uint16_t id, std::string_view s, std::uint16_t lang = 0) {
  return NameSpec{1, 0, lang, id, test::latin1(s)};
}
// Unicode platform (0), encoding 3, language 0; records built this way are tagged "und".
NameSpec unicode_name(std::uint16_t id, std::u16string_view s) {
  return NameSpec{0, 3, 0, id, utf16be(s)};
}

// The cases imply a ranking: Windows en-US beats Mac "en", which beats a Unicode record's "und",
// which beats other tags such as French or en-GB. Between two records of equal rank, such as the
// two Arabic LCIDs, the one earlier in record order supplies the field.
TEST(Names, FieldTakesBestRankedLanguageFirstAmongEquals) {
  struct Case {
    const char* what;
    std::vector<NameSpec> records;
    std::string family;
  };
  const std::vector<Case> cases = {
      {"windows English after Mac English", {mac_name(1, "Mac"), win_name(1, u"Win")}, "Win"},
      {"windows English before Mac English", {win_name(1, u"Win"), mac_name(1, "Mac")}, "Win"},
      {"Mac English beats a Unicode record", {unicode_name(1, u"Uni"), mac_name(1, "Mac")}, "Mac"},
      {"und beats a French record", {win_name(1, u"Fr", 0x040C), unicode_name(1, u"Uni")}, "Uni"},
      {"first of two Arabic records", {win_name(1, u"Egypt", 0x0C01), win_name(1, u"Saudi", 0x0401)},
       "Egypt"},
      {"first of two Arabic records, swapped",
       {win_name(1, u"Saudi", 0x0401), win_name(1, u"Egypt", 0x0C01)}, "Saudi"},
      {"British English ranks below und", {win_name(1, u"GB", 0x0809), unicode_name(1, u"Uni")},
       "Uni"},
  };
  // Every record, winning or not, must appear in localized, so its size equals the input record
  // count in every case.
  for (const auto& c : cases) {
    auto d = decode(test::name_table(c.records));
    ASSERT_TRUE(d.result.has_value()) << c.what << ": " << d.result.error().message();
    EXPECT_EQ(d.result->family, c.family) << c.what;
    EXPECT_EQ(d.result->localized.size(), c.records.size()) << c.what;
  }
}

// Builds one Windows record for each name ID 0 through 25, whose value is "id" followed by the
// ID's decimal digits. For example, ID 17 gives "id17", so each field shows which ID it was filled
// from.
TEST(Names, FillsEveryFieldFromItsNameId) {
  std::vector<NameSpec> recs;
  for (std::uint16_t id = 0; id <= 25; ++id) {
    std::u16string v = u"id";
    for (char c : std::to_string(id)) v.push_back(static_cast<char16_t>(c));
    recs.push_back(win_name(id, v));
  }
  auto d = decode(test::name_table(recs));
  ASSERT_TRUE(d.result.has_value());
  // Gives, for each field index, the name ID that fills it; fields() returns pointers to the
  // optional fields in the same order.
  const auto& ids = Names::field_name_ids();
  auto fields = d.result->fields();
  // Dereferencing each field also asserts that every field was set by some record.
  for (std::size_t f = 0; f < Names::kFieldCount; ++f)
    EXPECT_EQ(*fields[f], "id" + std::to_string(ids[f])) << Names::field_names()[f];
  // IDs without a field (15, 18-20, 23-25) are still listed.
  EXPECT_EQ(d.result->localized.size(), 26u);
}

// IDs 15 and 25 fill no field. The expected order puts 15 before 25 although the input order is
// reversed, because localized is sorted by tag and then by ID.
TEST(Names, RecordsWithoutFieldStayLocalizedOnly) {
  auto d = decode(test::name_table({win_name(25, u"Variations"), win_name(15, u"Compat")}));
  ASSERT_TRUE(d.result.has_value());
  for (const auto* f : d.result->fields()) EXPECT_FALSE(f->has_value());
  ASSERT_EQ(d.result->localized.size(), 2u);
  EXPECT_EQ(d.result->localized[0], (LocalizedName{"en-US", 15, "Compat"}));
  EXPECT_EQ(d.result->localized[1], (LocalizedName{"en-US", 25, "Variations"}));
}

TEST(Names, UndecodableEncodingGivesEmptyStringNotAbsent) {
  // Windows encoding 3 (PRC), Macintosh Japanese, ISO platform: no characters.
  auto d = decode(test::name_table({NameSpec{3, 3, 0x0804, 2, {0xB0, 0xA1}},
                                    NameSpec{1, 1, 11, 1, {0x82, 0xA0}},
                                    NameSpec{2, 0, 0, 4, test::latin1("Full")}}));
  // A record whose encoding yields no characters still sets its field, to an empty string, so
  // present-but-unreadable stays distinct from absent.
  ASSERT_TRUE(d.result.has_value());
  EXPECT_EQ(d.result->subfamily, std::optional<std::string>(""));
  EXPECT_EQ(d.result->family, std::optional<std::string>(""));
  EXPECT_EQ(d.result->full_name, std::optional<std::string>(""));
  // All three undecodable records are still listed.
  EXPECT_EQ(d.result->localized.size(), 3u);
}

TEST(Names, LocalizedIsSortedByTagThenIdThenValue) {
  // The inputs are deliberately out of order, and two records share tag en-US and ID 4.
  auto d = decode(test::name_table({win_name(4, u"b"), win_name(1, u"Zed", 0x0401),
                                    win_name(4, u"a"), mac_name(1, "Mac"),
                                    unicode_name(1, u"Uni"), win_name(1, u"Fam")}));
  ASSERT_TRUE(d.result.has_value());
  // Tags compare as strings, so "ar-SA" < "en" < "en-US" < "und". Within en-US, the entries go by
  // ID and then by value, which puts "a" before "b".
  const std::vector<LocalizedName> want = {
      {"ar-SA", 1, "Zed"}, {"en", 1, "Mac"},   {"en-US", 1, "Fam"},
      {"en-US", 4, "a"},   {"en-US", 4, "b"}, {"und", 1, "Uni"},
  };
  EXPECT_EQ(d.result->localized, want);
  EXPECT_EQ(d.result->full_name, "b");  // first of equal rank, not the smaller value
}

// Windows LCIDs and Mac codes map to tags. An unknown LCID, a 0x8000-range ID in a format-0 table,
// a Mac code past 94 and any Unicode-platform record all fall back to "und".
TEST(Names, LanguageTagsOfRecords) {
  struct Case {
    NameSpec rec;
    std::string tag;
  };
  const std::vector<Case> cases = {
      {win_name(1, u"x", 0x0409), "en-US"},
      {win_name(1, u"x", 0x0C01), "ar-EG"},
      {win_name(1, u"x", 0x0429), "fa-IR"},
      {win_name(1, u"x", 0x7777), "und"},   // unknown LCID
      {win_name(1, u"x", 0x8000), "und"},   // a tag reference in a format-0 table
      {mac_name(1, "x", 0), "en"},
      {mac_name(1, "x", 12), "ar"},
      {mac_name(1, "x", 95), "und"},
      {unicode_name(1, u"x"), "und"},
  };
  for (const auto& c : cases) {
    auto d = decode(test::name_table({c.rec}));
    ASSERT_TRUE(d.result.has_value());
    ASSERT_EQ(d.result->localized.size(), 1u);
    // Printing the language in hex makes a failing LCID readable.
    EXPECT_EQ(d.result->localized[0].language, c.tag) << std::hex << c.rec.language;
  }
}

TEST(Names, FormatOneLanguageTagRecords) {
  // The second argument gives format-1 language tag strings. IDs from 0x8000 index them: 0x8000 is
  // "ar-Latn", 0x8001 is "fa", and 0x8002 is past the two tags and becomes "und". The
  // Unicode-platform record with 0x8001 gets its tag too.
  auto d = decode(test::name_table({NameSpec{0, 4, 0x8001, 1, utf16be(u"Naskh")},
                                    NameSpec{3, 1, 0x8000, 2, utf16be(u"Qadim")},
                                    NameSpec{3, 1, 0x8002, 4, utf16be(u"Gone")},
                                    win_name(6, u"PS", 0x0409)},
                                   {u"ar-Latn", u"fa"}));
  ASSERT_TRUE(d.result.has_value()) << d.result.error().message();
  const std::vector<LocalizedName> want = {
      {"ar-Latn", 2, "Qadim"}, {"en-US", 6, "PS"}, {"fa", 1, "Naskh"}, {"und", 4, "Gone"}};
  EXPECT_EQ(d.result->localized, want);
  EXPECT_EQ(d.result->full_name, "Gone");  // "und" ranks above other tags
}

TEST(Names, DecodesUtf16AndMacRoman) {
  struct Case {
    const char* what;
    NameSpec rec;
    std::string value;
  };
  // Unpaired surrogates become U+FFFD one at a time, without swallowing the next unit, so a valid
  // pair or letter after them still decodes. An odd trailing byte is dropped. Windows encodings 0,
  // 1 and 10 all decode as UTF-16BE.
  const std::vector<Case> cases = {
      {"Arabic BMP", win_name(1, u"\u0646\u0633\u062e"), "\u0646\u0633\u062e"},
      {"surrogate pair", win_name(1, u"a\U0001F600b"), "a\U0001F600b"},
      {"lone high surrogate at the end", win_name(1, u"ab\xD83D"), "ab\uFFFD"},
      {"high surrogate before a letter", win_name(1, u"\xD83Dz"), "\uFFFDz"},
      {"high surrogate before another pair", win_name(1, u"\xD800\xD83D\xDE00"),
       "\uFFFD\U0001F600"},
      {"lone low surrogate", win_name(1, u"\xDC00q"), "\uFFFDq"},
      {"first supplementary character", win_name(1, u"\xD800\xDC00"), "\U00010000"},
      {"last supplementary character", win_name(1, u"\xDBFF\xDFFF"), "\U0010FFFF"},
      {"high surrogate before U+E000", win_name(1, u"\xD800\xE000"), "\uFFFD\uE000"},
      {"odd length drops the last byte", NameSpec{3, 1, 0x0409, 1, {0x00, 0x41, 0x00, 0x42, 0x00}},
       "AB"},
      {"Windows full repertoire", NameSpec{3, 10, 0x0409, 1, utf16be(u"W")}, "W"},
      {"Windows symbol encoding is UTF-16", NameSpec{3, 0, 0x0409, 1, utf16be(u"S")}, "S"},
      {"Mac Roman", NameSpec{1, 0, 0, 1, {'C', 'a', 'f', 0x8E, ' ', 0xA9, 0xDB, 0xF0, 0xFF}},
       "Caf\u00E9 \u00A9\u20AC\uF8FF\u02C7"},
  };
  for (const auto& c : cases) {
    auto d = decode(test::name_table({c.rec}));
    ASSERT_TRUE(d.result.has_value()) << c.what;
    EXPECT_EQ(d.result->family, c.value) << c.what;
  }
}

// mac_roman_char maps one Mac Roman byte to its code point; bytes below 0x80 map to themselves.
TEST(Names, MacRomanTableMatchesUnicodeMapping) {
  // Spot checks across the upper half, and ASCII passes through.
  EXPECT_EQ(mac_roman_char('A'), U'A');
  EXPECT_EQ(mac_roman_char(0x80), U'\u00C4');
  EXPECT_EQ(mac_roman_char(0xA5), U'\u2022');
  EXPECT_EQ(mac_roman_char(0xCA), U'\u00A0');
  EXPECT_EQ(mac_roman_char(0xDE), U'\uFB01');
  EXPECT_EQ(mac_roman_char(0xF5), U'\u0131');
  std::set<char32_t> seen;
  // All 128 upper-half bytes go into a set; 128 distinct results from 128 inputs means no two
  // bytes share a character.
  for (int b = 0x80; b <= 0xFF; ++b) seen.insert(mac_roman_char(static_cast<std::uint8_t>(b)));
  EXPECT_EQ(seen.size(), 128u);  // a bijection onto 128 distinct characters
}

TEST(Names, Failures) {
  // Two budgets, each tightening a single limit and leaving the rest at their defaults.
  Limits few;
  few.max_name_records = 500;
  Limits small_meta;
  small_meta.max_metadata_bytes = 10;
  Bytes bad_string = test::name_table({win_name(1, u"ab")});
  // The header is 6 bytes and a record's length field sits at offset 8 inside it, so these two
  // bytes set the first record's big-endian length to 8.
  bad_string[6 + 8] = 0x00;
  bad_string[6 + 9] = 0x08;  // length 8 > the 4 bytes of storage
  Bytes format2 = test::name_table({win_name(1, u"ab")});
  // Overwrites the low byte of the big-endian format field, turning format 0 into 2.
  format2[1] = 2;
  struct Case {
    const char* what;
    Bytes table;
    Limits limits;
    std::string message;
  };
  // The count case encodes 0x0258 = 600 records, which is over the limit of 500. "records past the
  // end" announces 2 records of 12 bytes that aren't there. The metadata case decodes "a" from 2
  // UTF-16 bytes, charged 2 × 6 = 12 against a limit of 10.
  const std::vector<Case> cases = {
      {"three bytes", {0, 0, 0}, {}, "malformed font: table bounds"},
      {"no room for the header", {0, 0, 0, 0, 0}, {}, "malformed font: name"},
      // 600 records announced, none present: the count is refused before anything is read.
      {"record count above the limit", {0, 0, 0x02, 0x58, 0, 6}, few,
       "NameRecords limit 500 exceeded (600)"},
      {"records past the end", {0, 0, 0, 2, 0, 30}, {}, "malformed font: name"},
      {"format 2", format2, {}, "malformed font: name records"},
      {"string past the storage", bad_string, {}, "malformed font: name string"},
      {"metadata charged at six per byte", test::name_table({win_name(1, u"a")}), small_meta,
       "MetadataBytes limit 10 exceeded (12)"},
  };
  for (const auto& c : cases) {
    auto d = decode(c.table, c.limits);
    ASSERT_FALSE(d.result.has_value()) << c.what;
    EXPECT_EQ(d.result.error().message(), c.message) << c.what;
  }
}

// With three records and a limit of 2, the third record brings the count to 3 and trips the limit,
// which shows the charge is one unit per record.
TEST(Names, EachRecordCostsOneWorkUnit) {
  Limits l;
  l.max_work_items = 2;
  auto d = decode(test::name_table({win_name(1, u"a"), win_name(2, u"b"), win_name(3, u"c")}), l);
  ASSERT_FALSE(d.result.has_value());
  EXPECT_EQ(d.result.error().message(), "Work limit 2 exceeded (3)");
}

// Windows language IDs listed in the OpenType name table documentation.
constexpr std::uint16_t kDocumentedWindowsIds[] = {
    0x0436, 0x041C, 0x0484, 0x045E, 0x1401, 0x3C01, 0x0C01, 0x0801, 0x2C01, 0x3401, 0x3001,
    0x1001, 0x1801, 0x2001, 0x4001, 0x0401, 0x2801, 0x1C01, 0x3801, 0x2401, 0x042B, 0x044D,
    0x082C, 0x042C, 0x046D, 0x042D, 0x0423, 0x0845, 0x0445, 0x201A, 0x141A, 0x047E, 0x0402,
    0x0403, 0x0C04, 0x1404, 0x0804, 0x1004, 0x0404, 0x0483, 0x041A, 0x101A, 0x0405, 0x0406,
    0x048C, 0x0465, 0x0813, 0x0413, 0x0C09, 0x2809, 0x1009, 0x2409, 0x4009, 0x1809, 0x2009,
    0x4409, 0x1409, 0x3409, 0x4809, 0x1C09, 0x2C09, 0x0809, 0x0409, 0x3009, 0x0425, 0x0438,
    0x0464, 0x040B, 0x080C, 0x0C0C, 0x040C, 0x140C, 0x180C, 0x100C, 0x0462, 0x0456, 0x0437,
    0x0C07, 0x0407, 0x1407, 0x1007, 0x0807, 0x0408, 0x046F, 0x0447, 0x0468, 0x040D, 0x0439,
    0x040E, 0x040F, 0x0470, 0x0421, 0x045D, 0x085D, 0x083C, 0x0434, 0x0435, 0x0410, 0x0810,
    0x0411, 0x044B, 0x043F, 0x0453, 0x0486, 0x0487, 0x0441, 0x0457, 0x0412, 0x0440, 0x0454,
    0x0426, 0x0427, 0x082E, 0x046E, 0x042F, 0x083E, 0x043E, 0x044C, 0x043A, 0x0481, 0x047A,
    0x044E, 0x047C, 0x0450, 0x0850, 0x0461, 0x0414, 0x0814, 0x0482, 0x0448, 0x0463, 0x0415,
    0x0416, 0x0816, 0x0446, 0x046B, 0x086B, 0x0C6B, 0x0418, 0x0417, 0x0419, 0x243B, 0x103B,
    0x143B, 0x0C3B, 0x043B, 0x083B, 0x203B, 0x183B, 0x1C3B, 0x044F, 0x1C1A, 0x0C1A, 0x181A,
    0x081A, 0x046C, 0x0432, 0x045B, 0x041B, 0x0424, 0x2C0A, 0x400A, 0x340A, 0x240A, 0x140A,
    0x1C0A, 0x300A, 0x440A, 0x100A, 0x480A, 0x080A, 0x4C0A, 0x180A, 0x3C0A, 0x280A, 0x500A,
    0x0C0A, 0x040A, 0x540A, 0x380A, 0x200A, 0x081D, 0x041D, 0x045A, 0x0428, 0x085F, 0x0449,
    0x0444, 0x044A, 0x041E, 0x0451, 0x041F, 0x0442, 0x0480, 0x0422, 0x042E, 0x0420, 0x0843,
    0x0443, 0x042A, 0x0452, 0x0488, 0x0485, 0x0478, 0x046A,
};

// Accepts non-empty strings of ASCII letters, digits and hyphens, with no leading, trailing or
// doubled hyphen. For example, "en-US" passes while "-en" and "en--US" fail. It checks only this
// shape, not the tags' registry validity.
bool well_formed_tag(std::string_view t) {
  if (t.empty() || t.front() == '-' || t.back() == '-') return false;
  // The cast matters because std::isalnum is undefined for negative char values other than EOF.
  for (char c : t)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
  return t.find("--") == std::string_view::npos;
}

TEST(LanguageIds, WindowsTableCoversTheDocumentedIds) {
  // Pins the list length, so an accidental edit to the list shows up here.
  EXPECT_EQ(std::size(kDocumentedWindowsIds), 205u);
  for (auto id : kDocumentedWindowsIds) {
    auto tag = windows_language_tag(id);
    ASSERT_TRUE(tag.has_value()) << std::hex << id;
    EXPECT_TRUE(well_formed_tag(*tag)) << *tag;
  }
  // GE because the table may hold more IDs than the documented list.
  EXPECT_GE(windows_language_count(), std::size(kDocumentedWindowsIds));
}

TEST(LanguageIds, MacTableCoversEveryCode) {
  // Codes 0-94 and 128-150 have tags while 95-127 do not, and 151 is past the end. The count of 95
  // + 23 matches these two ranges exactly.
  for (std::uint16_t code = 0; code <= 150; ++code) {
    auto tag = mac_language_tag(code);
    EXPECT_EQ(tag.has_value(), code <= 94 || code >= 128) << code;
    if (tag) {
      EXPECT_TRUE(well_formed_tag(*tag)) << *tag;
    }
  }
  EXPECT_FALSE(mac_language_tag(151).has_value());
  EXPECT_EQ(mac_language_count(), 95u + 23u);
}

TEST(LanguageIds, KnownTags) {
  struct Case {
    bool mac;
    std::uint16_t id;
    std::string_view tag;
  };
  const std::vector<Case> cases = {
      {false, 0x0409, "en-US"},     {false, 0x0809, "en-GB"},      {false, 0x0C01, "ar-EG"},
      {false, 0x0401, "ar-SA"},     {false, 0x3801, "ar-AE"},      {false, 0x0804, "zh-CN"},
      {false, 0x0404, "zh-TW"},     {false, 0x082C, "az-Cyrl-AZ"}, {false, 0x0850, "mn-Mong-CN"},
      {false, 0x0C0A, "es-ES"},     {false, 0x2409, "en-029"},     {false, 0x0420, "ur-PK"},
      {true, 0, "en"},              {true, 12, "ar"},              {true, 19, "zh-Hant"},
      {true, 33, "zh-Hans"},        {true, 31, "fa"},              {true, 27, "et"},
      {true, 38, "cs"},             {true, 150, "az-Latn"},        {true, 148, "el-polyton"},
  };
  for (const auto& c : cases) {
    auto tag = c.mac ? mac_language_tag(c.id) : windows_language_tag(c.id);
    EXPECT_EQ(tag, std::optional<std::string_view>(c.tag)) << c.id;
  }
  // Neither extreme LCID has a tag.
  EXPECT_FALSE(windows_language_tag(0x0000).has_value());
  EXPECT_FALSE(windows_language_tag(0xFFFF).has_value());
}

TEST(Classify, CharacterMapKinds) {
  // Builds an OS/2 table from a version, code page range 1 and a size, through test::os2.
  auto os2 = [](std::uint16_t version, std::uint32_t range, std::size_t size = 0) {
    test::Os2Spec s;
    s.version = version;
    s.code_page_range1 = range;
    s.size = size;
    return test::os2(s);
  };
  Names plain;
  plain.family = "Some Symbols";
  Names akhbar;
  akhbar.family = "Akhbar MT";
  Names akhbar_longer;
  akhbar_longer.family = "Akhbar MT Bold";
  Names akhbar_ps;
  akhbar_ps.postscript_name = "AkhbarMT";
  // A version 1 table cut to 78 bytes. With a Unicode map it is ignored, while
  // ShortOs2OfSymbolFontFails shows the same table rejected for a symbol map.
  const Bytes v1_short = os2(1, 0, 78);
  struct Case {
    const char* what;
    bool symbol;
    std::optional<Bytes> os2;
    Names names;
    CmapKind want;
  };
  // Symbol maps without a usable code page bit fall back to an exact "Akhbar MT" family or an
  // "AkhbarMT" PostScript name, giving 1256. "Akhbar MT Bold" doesn't match. When several bits are
  // set, 0x41 gives 1256, 0x21 gives 1255 and 0x3 gives 1252, so the non-Latin-1 bit wins. Bits
  // outside 0xFFC0FE00's complement are ignored.
  const std::vector<Case> cases = {
      {"unicode map ignores a short OS/2", false, v1_short, plain, CmapKind::unicode()},
      {"symbol without OS/2", true, std::nullopt, plain, CmapKind::symbol()},
      {"version 0 OS/2, Akhbar MT", true, os2(0, 0), akhbar, CmapKind::legacy_codepage(1256)},
      {"longer Akhbar name", true, os2(0, 0), akhbar_longer, CmapKind::symbol()},
      {"Akhbar PostScript name", true, std::nullopt, akhbar_ps, CmapKind::legacy_codepage(1256)},
      {"Arabic and Latin 1", true, os2(4, 0x41), plain, CmapKind::legacy_codepage(1256)},
      {"Hebrew and Latin 1", true, os2(4, 0x21), plain, CmapKind::legacy_codepage(1255)},
      {"Latin 1 and Latin 2", true, os2(4, 0x3), plain, CmapKind::legacy_codepage(1252)},
      {"Cyrillic", true, os2(1, 0x4), plain, CmapKind::legacy_codepage(1251)},
      {"Thai", true, os2(2, 1u << 16), plain, CmapKind::legacy_codepage(874)},
      {"Johab", true, os2(2, 1u << 21), plain, CmapKind::legacy_codepage(1361)},
      {"bits 9-15 and 22-31 are not looked at", true, os2(3, 0xFFC0FE00), plain,
       CmapKind::symbol()},
      {"no code page bit falls back to the name", true, os2(3, 0), akhbar,
       CmapKind::legacy_codepage(1256)},
  };
  for (const auto& c : cases) {
    // The temporary Bytes copy lasts until classify returns, so the view it converts to stays
    // valid for the call.
    auto got = c.os2 ? classify(c.symbol, Bytes(*c.os2), c.names)
                     : classify(c.symbol, std::nullopt, c.names);
    ASSERT_TRUE(got.has_value()) << c.what << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.what;
  }
}

// For a symbol map, a truncated OS/2 is an error rather than a fallback. One byte, a version 1
// table of 78 bytes and the same padded to 81 all fail, so a version 1 table needs more than 81
// bytes here.
TEST(Classify, ShortOs2OfSymbolFontFails) {
  test::Os2Spec s;
  s.version = 1;
  s.size = 78;
  const Bytes v1_78 = test::os2(s);
  Bytes v1_81 = v1_78;
  // resize appends zero bytes, so only the length differs from v1_78.
  v1_81.resize(81);
  for (const Bytes& t : {Bytes{0}, v1_78, v1_81}) {
    auto got = classify(true, std::span<const std::uint8_t>(t), Names{});
    ASSERT_FALSE(got.has_value()) << t.size();
    EXPECT_EQ(got.error().message(), "malformed font: table bounds") << t.size();
  }
}

}  // namespace
}  // namespace vo::fontindex
