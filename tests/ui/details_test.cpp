/*
 * Checks the texts the details panel builds from a FaceRecord: the encoding line for each
 * character-map kind, and the embedding summary decoded from raw fsType flags. It also checks the
 * ordered list of facts, the technical facts on format, tables, axes and named instances, and the
 * test for right-to-left letters. Whole strings are compared in English and, for some cases, in
 * Arabic, so any change to wording or row order in details shows up here. Faces are built by hand
 * with only the fields each case needs.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/details.h"

using vofont::Lang;
using vofont::Text;
using vo::fontindex::CmapKind;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;
namespace details = vofont::details;

namespace {

// A face with every field at its default except the character map, which is enough for the
// encoding text.
FaceRecord with_cmap(CmapKind kind) {
  FaceRecord f;
  f.cmap_kind = kind;
  return f;
}

// Looks a row up by its label and returns null when no row has it.
const details::Fact* find(const std::vector<details::Fact>& rows, Text key) {
  for (const auto& r : rows)
    if (r.label == key) return &r;
  return nullptr;
}

}  // namespace

TEST(Details, EncodingPerCharacterMapKind) {
  struct Case {
    CmapKind kind;
    Lang lang;
    const char* expected;
  } cases[] = {
      {CmapKind::unicode(), Lang::English, "Unicode"},
      {CmapKind::unicode(), Lang::Arabic, "يونيكود"},
      {CmapKind::symbol(), Lang::English, "Symbols"},
      {CmapKind::symbol(), Lang::Arabic, "رموز"},
      {CmapKind::legacy_codepage(1256), Lang::English, "Legacy Arabic encoding — not usable for Unicode text (1256)"},
      {CmapKind::legacy_codepage(1256), Lang::Arabic, "ترميز عربي قديم — لا يصلح للنص الموحّد (1256)"},
      {CmapKind::legacy_codepage(1252), Lang::English, "Legacy encoding — not usable for Unicode text (1252)"},
      {CmapKind::legacy_codepage(932), Lang::Arabic, "ترميز قديم — لا يصلح للنص الموحّد (932)"},
  };
  // The code page number is always shown in parentheses. 1256 gets the Arabic-specific wording,
  // and other pages get the generic one, in both languages.
  for (const auto& c : cases) {
    EXPECT_EQ(details::encoding(with_cmap(c.kind), c.lang), c.expected) << c.expected;
  }
}

TEST(Details, EmbeddingSummaryFromFlags) {
  // Appended to every summary, as each expected string below shows.
  const std::string note = " · Embedding permission only; this does not grant redistribution rights.";
  struct Case {
    std::uint16_t raw;
    std::string expected;
  } cases[] = {
      {0x0000, "Installable embedding (0x0000)" + note},
      // Two levels at once: the most restrictive one, and the conflict is said.
      {0x0006, "Restricted licence embedding (0x0006) · Conflicting embedding levels — most restrictive applied" + note},
      {0x0004, "Preview & print (documents open read-only) (0x0004)" + note},
      {0x0308, "Editable embedding (0x0308) · No subsetting · Bitmap embedding only" + note},
      {0xFFFF,
       "Restricted licence embedding (0xFFFF) · Conflicting embedding levels — most restrictive applied · No "
       "subsetting · Bitmap embedding only" +
           note},
  };
  // 0x0006 holds both the 0x0002 and 0x0004 level bits, so the most restrictive level, restricted
  // licence, is named along with the conflict. 0x0308 adds the 0x0100 and 0x0200 bits to editable
  // 0x0008, giving no subsetting and bitmap only. The raw value is printed as four hex digits.
  for (const auto& c : cases) {
    EXPECT_EQ(details::embedding(c.raw, Lang::English), c.expected);
  }
  EXPECT_EQ(details::embedding(0x0002, Lang::Arabic).rfind("تضمين بترخيص مقيّد (0x0002) · ", 0), 0u);
}

TEST(Details, FactsOfAnArabicFace) {
  FaceRecord f;
  f.path = "/fonts/Amiri-Regular.ttf";
  f.names.family = "Amiri";
  // Whitespace only, including a no-break space, counts as not recorded.
  f.names.subfamily = " \t\u00A0";  // blank, with a no-break space
  f.names.version = "Version 1.000";
  f.weight = 700;
  f.glyph_count = 6512;
  f.fs_type.raw = 0x0008;
  f.scripts = {{"Arab", 120, 120, Grade::Full}, {"Latn", 20, 52, Grade::Partial}};
  // fa lists two missing letters, which the coverage line reports as a count; the unknown code xx
  // has no name and shows its code twice.
  f.languages = {{"ar", Grade::Full, {}}, {"fa", Grade::Partial, {U'\u06A9', U'\u06AF'}}, {"xx", Grade::None, {}}};
  f.arabic = vo::fontindex::ArabicReadiness{true, false, true, true, vo::fontindex::ArabicVerdict::MissingFeatures};

  const auto rows = details::facts(f, Lang::English);
  // With Arabic readiness present, the list has 20 rows in this fixed order.
  ASSERT_EQ(rows.size(), 20u);
  const Text order[] = {Text::FactFamily,       Text::FactSubfamily,        Text::FactVersion,
                        Text::FactDesigner,     Text::FactManufacturer,     Text::FactCopyright,
                        Text::FactLicence,      Text::FactLicenceUrl,       Text::FactEmbedding,
                        Text::FactEncoding,     Text::FactWeight,           Text::FactGlyphs,
                        Text::FactFilePath,     Text::FactScripts,          Text::FactLanguageCoverage,
                        Text::FactArabicReadiness, Text::FactJoining,       Text::FactRequiredLigatures,
                        Text::FactMarkPositioning, Text::FactPositionalForms};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].label, order[i]) << i;

  EXPECT_EQ(rows[0].value, "Amiri");
  EXPECT_EQ(rows[1].value, "Not recorded");
  EXPECT_EQ(rows[2].value, "Version 1.000");
  EXPECT_EQ(rows[3].value, "Not recorded");
  EXPECT_EQ(rows[10].value, "700");
  EXPECT_EQ(rows[11].value, "6512");
  EXPECT_EQ(rows[12].value, "/fonts/Amiri-Regular.ttf");
  // Each script line reads tag: grade (covered/total), one line per script in the order given.
  EXPECT_EQ(rows[13].value, "Arab: Full (120/120)\nLatn: Partial (20/52)");
  EXPECT_EQ(rows[14].value, "Arabic (ar): Full\nPersian (fa): Partial · 2 missing letters\nxx (xx): None");
  EXPECT_EQ(rows[15].value, "Arabic shaping features incomplete");
  EXPECT_EQ(rows[16].value, "Present");
  EXPECT_EQ(rows[17].value, "Absent");

  const auto ar = details::facts(f, Lang::Arabic);
  // The Arabic list keeps the language code in Latin parentheses but translates the language name
  // and the grade.
  EXPECT_EQ(ar[14].value.substr(0, ar[14].value.find('\n')), "العربية (ar): كامل");
}

TEST(Details, FactsWithoutNamesCoverageOrArabic) {
  FaceRecord f;
  f.path = "/fonts/x.ttf";
  f.names.full_name = "Plain Sans Bold";
  const auto rows = details::facts(f, Lang::English);
  // No readiness: the four feature rows are left out.
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0].value, "Plain Sans Bold");  // the grouping name when none is recorded
  // Empty scripts, languages and readiness each read Not applicable rather than an empty value.
  EXPECT_EQ(find(rows, Text::FactScripts)->value, "Not applicable");
  EXPECT_EQ(find(rows, Text::FactLanguageCoverage)->value, "Not applicable");
  EXPECT_EQ(find(rows, Text::FactArabicReadiness)->value, "Not applicable");
}

TEST(Details, TechnicalFactsListAxesAndInstances) {
  FaceRecord f;
  f.format = vo::fontindex::FontFormat::Ttf;
  f.tables = {{"GSUB", 0, 0, 0}, {"fvar", 0, 0, 0}, {"glyf", 0, 0, 0}};
  f.axes = {{"wght", 100, 400, 900, "Weight"}, {"wdth", 62.5f, 100, 100, std::nullopt}};
  f.instances = {{"Thin", std::nullopt, {100, 100}}, {std::nullopt, std::nullopt, {700, 62.5f}}};
  // Four rows: the format, the table count with the tags in the order given, the axes, and the
  // named instances.
  const auto rows = details::technical(f, Lang::English);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].value, "TrueType (glyf)");
  EXPECT_EQ(rows[1].value, "3 — GSUB fvar glyf");
  // An axis without a name shows only its tag; 62.5 keeps its decimal, while whole values print
  // without one.
  EXPECT_EQ(rows[2].value, "wght · Weight: 100 … 900 (default 400)\nwdth: 62.5 … 100 (default 100)");
  // An unnamed instance is shown as Not recorded, with its coordinates listed by axis tag in axis
  // order.
  EXPECT_EQ(rows[3].value, "Thin (wght 100, wdth 100)\nNot recorded (wght 700, wdth 62.5)");

  // A default face has no axes or instances, so rows 2 and 3 read Not applicable.
  const auto plain = details::technical(FaceRecord{}, Lang::English);
  EXPECT_EQ(plain[2].value, "Not applicable");
  EXPECT_EQ(plain[3].value, "Not applicable");
}

// Under Arabic no English word is left among the values; the format names themselves stay Latin.
TEST(Details, TechnicalFactsInArabic) {
  using vo::fontindex::FontFormat;
  const struct {
    FontFormat format;
    const char* arabic;
  } cases[] = {
      {FontFormat::Ttf, "TrueType بمخططات glyf"},
      {FontFormat::OtfCff, "OpenType بمخططات CFF"},
      {FontFormat::Ttc, "مجموعة خطوط TrueType"},
  };
  for (const auto& c : cases) {
    FaceRecord f;
    f.format = c.format;
    f.axes = {{"wght", 100, 400, 900, "Weight"}};
    // Only words are translated: format names, axis tags and the stored axis name stay as they
    // are, while the format description, the default note and the labels change.
    const auto rows = details::technical(f, Lang::Arabic);
    EXPECT_EQ(rows[0].value, c.arabic);
    EXPECT_EQ(rows[2].label, "محاور الخط المتغيّر");
    EXPECT_EQ(rows[2].value, "wght · Weight: 100 … 900 (الافتراضي 400)");
    EXPECT_EQ(rows[3].label, "الأنماط المسمّاة");
  }
}

TEST(Details, RightToLeftLetters) {
  // Arabic letters after Latin text count, and so do a presentation-form ligature (U+FEFB) and
  // Hebrew (U+05D0). Digits, Latin and Devanagari U+0900 do not.
  EXPECT_TRUE(details::has_rtl_letter("Noto \u0646\u0633\u062E"));
  EXPECT_TRUE(details::has_rtl_letter("\uFEFB"));
  EXPECT_TRUE(details::has_rtl_letter("\u05D0"));
  EXPECT_FALSE(details::has_rtl_letter("Noto Sans 123"));
  EXPECT_FALSE(details::has_rtl_letter("\u0900"));
}
