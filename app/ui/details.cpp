/*
 * Turns a face record into the rows of a details sheet. facts() builds rows keyed by text-table
 * labels for names, embedding, encoding, weight, glyph count, path, coverage and Arabic readiness.
 * technical() builds rows with literal labels for format, tables, variation axes and named
 * instances. Both use the small formatters here: recorded() and grade_text() replace missing names
 * and grades with table text, embedding() and encoding() summarise the fsType flags and cmap kind,
 * and number() prints axis values. Every text follows the language passed in, and nothing is kept
 * between calls.
 */
#include "ui/details.h"

#include <cstdio>

#include "library/model.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/langs/catalogue.h"

namespace vofont::details {

namespace {

using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;

// Unicode white space (no-break and ideographic spaces too) does not count as a name.
bool has_visible(std::string_view s) {
  // Returns true at the first character that is not white space, so an empty string gives false.
  for (char32_t c : vo::base::to_u32(s))
    if (!vo::base::is_white_space(c)) return true;
  return false;
}

// A name that is absent, empty or only white space shows the table's not-recorded text instead.
std::string recorded(const std::optional<std::string>& name, Lang lang) {
  if (name && has_visible(*name)) return *name;
  return std::string(get(Text::NotRecorded, lang));
}

// Grade::None, and any value the switch does not list, falls through to the none-found text.
std::string_view grade_text(Grade g, Lang lang) {
  switch (g) {
    case Grade::Full: return get(Text::GradeFull, lang);
    case Grade::Partial: return get(Text::GradePartial, lang);
    case Grade::None: break;
  }
  return get(Text::NoneFound, lang);
}

std::string present(bool yes, Lang lang) {
  return std::string(get(yes ? Text::FeaturePresent : Text::FeatureAbsent, lang));
}

// %g keeps six significant digits and drops trailing zeros: 400 prints as "400", 0.5 as "0.5" and
// 1234567 as "1.23457e+06".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

std::string hex4(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// Tests decoded code points, not bytes: U+0590–U+08FF, U+FB1D–U+FDFF and U+FE70–U+FEFF count. The
// first hit returns true, and empty text gives false.
bool has_rtl_letter(std::string_view text) {
  for (char32_t c : vo::base::to_u32(text))
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return true;
  return false;
}

std::string encoding(const FaceRecord& face, Lang lang) {
  using Tag = vo::fontindex::CmapKind::Tag;
  switch (face.cmap_kind.tag) {
    case Tag::Unicode: return std::string(get(Text::UnicodeEncoding, lang));
    case Tag::Symbol: return std::string(get(Text::SymbolsChip, lang));
    case Tag::LegacyCodepage: break;
  }
  // Only a legacy code-page cmap reaches here. Code page 1256 picks the Arabic legacy label and
  // every other page picks the generic one, with the number after it, e.g. "… (1252)".
  const std::uint16_t cp = face.cmap_kind.codepage;
  return cat(get(cp == 1256 ? Text::LegacyArabicEncoding : Text::LegacyEncoding, lang), " (", cp, ")");
}

std::string embedding(std::uint16_t raw, Lang lang) {
  // The bits follow the OpenType fsType field: 0x0002 restricted, 0x0004 preview and print, 0x0008
  // editable, 0x0100 no subsetting, 0x0200 bitmap only.
  const bool restricted = raw & 0x0002, preview = raw & 0x0004, editable = raw & 0x0008;
  // The first set bit in the order restricted, preview, editable decides the level, and none set
  // means installable. E.g. 0x0006 gives the restricted level, then "(0x0006)", then the
  // conflicting note.
  const Text level = restricted ? Text::RestrictedEmbedding
                     : preview  ? Text::PreviewPrintEmbedding
                     : editable ? Text::EditableEmbedding
                                : Text::InstallableEmbedding;
  std::string out = cat(get(level, lang), " (0x", hex4(raw), ")");
  const auto add = [&](Text t) { out += " · "; out += get(t, lang); };
  if (int(restricted) + int(preview) + int(editable) > 1) add(Text::ConflictingEmbedding);
  if (raw & 0x0100) add(Text::NoSubsetting);
  if (raw & 0x0200) add(Text::BitmapEmbeddingOnly);
  add(Text::EmbeddingNote);
  return out;
}

std::vector<Fact> facts(const FaceRecord& face, Lang lang) {
  const auto& n = face.names;
  std::vector<Fact> rows;
  // Twenty is the row count when Arabic data is present: thirteen fixed rows, scripts, languages,
  // readiness and four shaping rows.
  rows.reserve(20);
  // Only the family falls back to a value computed from the face when the recorded name is missing
  // or blank. The other names show not-recorded text.
  rows.push_back({Text::FactFamily, n.family && has_visible(*n.family) ? *n.family : family(face)});
  rows.push_back({Text::FactSubfamily, recorded(n.subfamily, lang)});
  rows.push_back({Text::FactVersion, recorded(n.version, lang)});
  rows.push_back({Text::FactDesigner, recorded(n.designer, lang)});
  rows.push_back({Text::FactManufacturer, recorded(n.manufacturer, lang)});
  rows.push_back({Text::FactCopyright, recorded(n.copyright, lang)});
  rows.push_back({Text::FactLicence, recorded(n.license, lang)});
  rows.push_back({Text::FactLicenceUrl, recorded(n.license_url, lang)});
  rows.push_back({Text::FactEmbedding, embedding(face.fs_type.raw, lang)});
  rows.push_back({Text::FactEncoding, encoding(face, lang)});
  rows.push_back({Text::FactWeight, std::to_string(face.weight)});
  rows.push_back({Text::FactGlyphs, std::to_string(face.glyph_count)});
  rows.push_back({Text::FactFilePath, face.path.string()});

  std::string scripts;
  for (const auto& s : face.scripts) {
    if (!scripts.empty()) scripts += '\n';
    // Each script gets one line, e.g. "Arab: <grade> (120/140)". An empty list becomes the
    // not-applicable text below.
    scripts += cat(s.script, ": ", grade_text(s.grade, lang), " (", s.covered, "/", s.total, ")");
  }
  rows.push_back({Text::FactScripts, scripts.empty() ? std::string(get(Text::NotApplicable, lang)) : scripts});

  std::string languages;
  for (const auto& l : face.languages) {
    if (!languages.empty()) languages += '\n';
    const auto* entry = vo::langs::get(l.code);
    // A code missing from the catalogue is shown as the code itself. Otherwise the name follows
    // the interface language, Arabic or English.
    const std::string_view name = !entry ? std::string_view(l.code)
                                  : lang == Lang::Arabic ? entry->arabic_name
                                                         : entry->english_name;
    languages += cat(name, " (", l.code, "): ", grade_text(l.grade, lang));
    if (l.grade == Grade::Partial)
      languages += cat(" · ", l.missing.size(), " ", get(Text::MissingLetters, lang));
  }
  rows.push_back(
      {Text::FactLanguageCoverage, languages.empty() ? std::string(get(Text::NotApplicable, lang)) : languages});

  // Without Arabic data the readiness row says not applicable and the four shaping rows are left
  // out, giving sixteen rows.
  if (!face.arabic) {
    rows.push_back({Text::FactArabicReadiness, std::string(get(Text::NotApplicable, lang))});
    return rows;
  }
  const auto& a = *face.arabic;
  rows.push_back({Text::FactArabicReadiness,
                  std::string(get(a.verdict == vo::fontindex::ArabicVerdict::Ready ? Text::ReadyLabel
                                                                                  : Text::ShapingIncomplete,
                                  lang))});
  rows.push_back({Text::FactJoining, present(a.joining, lang)});
  rows.push_back({Text::FactRequiredLigatures, present(a.rlig, lang)});
  rows.push_back({Text::FactMarkPositioning, present(a.mark, lang)});
  rows.push_back({Text::FactPositionalForms, present(a.init_medi_fina, lang)});
  return rows;
}

std::vector<TechnicalFact> technical(const FaceRecord& face, Lang lang) {
  const bool ar = lang == Lang::Arabic;
  std::vector<TechnicalFact> rows;
  // The format names stay Latin; the words around them follow the interface.
  static constexpr std::string_view kFormats[] = {"TrueType (glyf)", "OpenType (CFF)", "OpenType (CFF2)",
                                                  "TrueType Collection", "OpenType Collection"};
  static constexpr std::string_view kFormatsAr[] = {"TrueType بمخططات glyf", "OpenType بمخططات CFF",
                                                    "OpenType بمخططات CFF2", "مجموعة خطوط TrueType",
                                                    "مجموعة خطوط OpenType"};
  static_assert(std::size(kFormats) == std::size(kFormatsAr));
  // The format enum indexes both name tables, and a value past their end prints "?".
  const auto f = static_cast<std::size_t>(face.format);
  rows.push_back({ar ? "صيغة الملف" : "Format",
                  std::string(f < std::size(kFormats) ? (ar ? kFormatsAr : kFormats)[f] : "?")});

  std::string tables;
  for (const auto& t : face.tables) {
    if (!tables.empty()) tables += ' ';
    tables += t.tag;
  }
  rows.push_back({ar ? "الجداول" : "Tables", cat(face.tables.size(), " — ", tables)});

  std::string axes;
  for (const auto& a : face.axes) {
    if (!axes.empty()) axes += '\n';
    // E.g. an axis wght named Weight with range 100–900 and default 400 prints "wght · Weight: 100
    // … 900 (default 400)".
    axes += cat(a.tag, a.name ? " · " + *a.name : std::string(), ": ", number(a.min), " … ", number(a.max), " (",
                ar ? "الافتراضي" : "default", " ", number(a.default_), ")");
  }
  rows.push_back({ar ? "محاور الخط المتغيّر" : "Variation axes",
                  axes.empty() ? std::string(get(Text::NotApplicable, lang)) : axes});

  std::string instances;
  for (const auto& in : face.instances) {
    if (!instances.empty()) instances += '\n';
    instances += in.name && has_visible(*in.name) ? *in.name : std::string(get(Text::NotRecorded, lang));
    instances += " (";
    for (std::size_t i = 0; i < in.coordinates.size(); ++i) {
      if (i) instances += ", ";
      // Coordinates are paired with axes by position, and a coordinate beyond the axis list prints
      // without a tag.
      if (i < face.axes.size()) instances += face.axes[i].tag + " ";
      instances += number(in.coordinates[i]);
    }
    instances += ")";
  }
  rows.push_back({ar ? "الأنماط المسمّاة" : "Named instances",
                  instances.empty() ? std::string(get(Text::NotApplicable, lang)) : instances});
  return rows;
}

}  // namespace vofont::details
