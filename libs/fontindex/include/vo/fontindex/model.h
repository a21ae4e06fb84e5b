#pragma once
// One indexed font face: the record every other part of the program reads.
// Plain values only; a record is copied whole.
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/fonts/styles.h"

namespace vo::fontindex {

// SHA-256 of the whole file plus the face's position in it.
struct FaceId {
  std::array<std::uint8_t, 32> sha256{};
  std::uint32_t index = 0;

  friend auto operator<=>(const FaceId&, const FaceId&) = default;
  friend bool operator==(const FaceId&, const FaceId&) = default;
};

enum class FontFormat : std::uint8_t { Ttf, OtfCff, OtfCff2, Ttc, Otc };

// How the character map is to be understood.
struct CmapKind {
  enum class Tag : std::uint8_t { Unicode, Symbol, LegacyCodepage };
  Tag tag = Tag::Unicode;
  std::uint16_t codepage = 0;  // Windows code page; 0 unless LegacyCodepage

  static constexpr CmapKind unicode() { return {}; }
  static constexpr CmapKind symbol() { return {Tag::Symbol, 0}; }
  static constexpr CmapKind legacy_codepage(std::uint16_t cp) { return {Tag::LegacyCodepage, cp}; }
  constexpr bool is_unicode() const { return tag == Tag::Unicode; }
  friend bool operator==(const CmapKind&, const CmapKind&) = default;
};

// One decoded name record: (language tag, name ID, value).
struct LocalizedName {
  std::string language;
  std::uint16_t name_id = 0;
  std::string value;
  friend bool operator==(const LocalizedName&, const LocalizedName&) = default;
};

struct Names {
  std::optional<std::string> family;                 // name ID 1
  std::optional<std::string> subfamily;              // 2
  std::optional<std::string> typographic_family;     // 16
  std::optional<std::string> typographic_subfamily;  // 17
  std::optional<std::string> wws_family;             // 21
  std::optional<std::string> wws_subfamily;          // 22
  std::optional<std::string> full_name;              // 4
  std::optional<std::string> postscript_name;        // 6
  std::optional<std::string> unique_id;              // 3
  std::optional<std::string> version;                // 5
  std::optional<std::string> designer;               // 9
  std::optional<std::string> manufacturer;           // 8
  std::optional<std::string> vendor_url;             // 11
  std::optional<std::string> designer_url;           // 12
  std::optional<std::string> license;                // 13
  std::optional<std::string> license_url;            // 14
  std::optional<std::string> copyright;              // 0
  std::optional<std::string> trademark;              // 7
  std::optional<std::string> description;            // 10
  // Every accepted name record, sorted by language tag, name ID, value.
  std::vector<LocalizedName> localized;

  static constexpr std::size_t kFieldCount = 19;
  // The 19 fields in declaration order, and the name ID each one holds.
  std::array<std::optional<std::string>*, kFieldCount> fields();
  std::array<const std::optional<std::string>*, kFieldCount> fields() const;
  static const std::array<std::uint16_t, kFieldCount>& field_name_ids();
  static const std::array<std::string_view, kFieldCount>& field_names();

  friend bool operator==(const Names&, const Names&) = default;
};

enum class Slope : std::uint8_t { Upright, Italic, Oblique };

struct Axis {
  std::string tag;
  float min = 0;
  float default_ = 0;  // "default" in JSON
  float max = 0;
  std::optional<std::string> name;
  friend bool operator==(const Axis&, const Axis&) = default;
};

struct Instance {
  std::optional<std::string> name;
  std::optional<std::string> postscript;
  std::vector<float> coordinates;  // one per axis, in axis order
  friend bool operator==(const Instance&, const Instance&) = default;
};

struct Metrics {
  std::uint16_t upm = 1000;
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t line_gap = 0;
  std::optional<std::int16_t> x_height;
  std::optional<std::int16_t> cap_height;
  friend bool operator==(const Metrics&, const Metrics&) = default;
};

struct PreviewMetrics {
  std::int16_t hhea_ascender = 0;
  std::int16_t hhea_descender = 0;
  std::optional<std::int16_t> typo_ascender;
  std::optional<std::int16_t> typo_descender;
  std::optional<std::uint16_t> win_ascent;
  std::optional<std::uint16_t> win_descent;
  std::optional<std::uint16_t> latin_body;
  std::optional<std::uint16_t> arabic_body;
  friend bool operator==(const PreviewMetrics&, const PreviewMetrics&) = default;
};

enum class Embedding : std::uint8_t { Installable, Restricted, PreviewPrint, Editable, Unknown };

struct FsType {
  std::uint16_t raw = 0;
  Embedding embedding = Embedding::Installable;
  bool no_subsetting = false;
  bool bitmap_only = false;
  friend bool operator==(const FsType&, const FsType&) = default;
};

// One table-directory entry; offset counts from the start of the file.
struct Table {
  std::string tag;
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  friend bool operator==(const Table&, const Table&) = default;
};

// The name a font gives one of its stylistic sets or character variants: the name ID its
// GSUB FeatureParams point to, whose records are among the face's localized names.
struct FeatureName {
  std::string tag;  // "ss01"…"ss20", "cv01"…"cv99"
  std::uint16_t name_id = 0;
  friend bool operator==(const FeatureName&, const FeatureName&) = default;
};

struct Features {
  std::vector<std::string> gsub;
  std::vector<std::string> gpos;
  std::vector<FeatureName> names;  // sorted by tag, one per tag
  friend bool operator==(const Features&, const Features&) = default;
};

enum class ColorTech : std::uint8_t { ColrV0, ColrV1, Svg, Cbdt, Sbix };

enum class Grade : std::uint8_t { Full, Partial, None };

struct ScriptCoverage {
  std::string script;
  std::uint32_t covered = 0;
  std::uint32_t total = 0;
  Grade grade = Grade::None;
  friend bool operator==(const ScriptCoverage&, const ScriptCoverage&) = default;
};

struct LanguageSupport {
  std::string code;
  Grade grade = Grade::None;
  std::vector<char32_t> missing;  // at most 32, ascending; empty unless Partial
  friend bool operator==(const LanguageSupport&, const LanguageSupport&) = default;
};

enum class ArabicVerdict : std::uint8_t { Ready, MissingFeatures };

struct ArabicReadiness {
  bool joining = false;
  bool rlig = false;
  bool mark = false;
  bool init_medi_fina = false;
  ArabicVerdict verdict = ArabicVerdict::MissingFeatures;
  friend bool operator==(const ArabicReadiness&, const ArabicReadiness&) = default;
};

using ArabicStyle = vo::fonts::ArabicStyle;

struct FaceRecord {
  FaceId id;
  std::filesystem::path path;
  FontFormat format = FontFormat::Ttf;
  CmapKind cmap_kind;
  Names names;
  std::uint16_t weight = 400;
  std::uint16_t width = 5;
  Slope slope = Slope::Upright;
  std::vector<Axis> axes;
  std::vector<Instance> instances;
  Metrics metrics;
  std::optional<PreviewMetrics> preview_metrics;
  FsType fs_type;
  std::uint32_t glyph_count = 0;
  std::vector<Table> tables;  // sorted by tag
  Features features;
  std::vector<ColorTech> color;  // in the order COLR, SVG, CBDT, sbix
  bool hinted = false;
  std::vector<ScriptCoverage> scripts;
  std::vector<LanguageSupport> languages;
  std::optional<ArabicReadiness> arabic;
  std::optional<ArabicStyle> arabic_style;
  std::uint64_t file_size = 0;
  std::int64_t created = 0;   // seconds since 1904-01-01 00:00 UTC
  std::int64_t modified = 0;  // same unit

  friend bool operator==(const FaceRecord&, const FaceRecord&) = default;
};

// The font's own name for a stylistic set or character variant in `language` ("ar", "en"…, by
// its primary subtag), else in English, else in any language; none when the font names none.
std::optional<std::string> feature_ui_name(const FaceRecord& face, std::string_view tag, std::string_view language);

// Enumeration spellings as written in JSON; from_string gives nothing for an unknown spelling.
std::string_view to_string(FontFormat v);
std::string_view to_string(Slope v);
std::string_view to_string(Embedding v);
std::string_view to_string(ColorTech v);
std::string_view to_string(Grade v);
std::string_view to_string(ArabicVerdict v);
std::string_view to_string(CmapKind::Tag v);
std::optional<FontFormat> font_format_from_string(std::string_view s);
std::optional<Slope> slope_from_string(std::string_view s);
std::optional<Embedding> embedding_from_string(std::string_view s);
std::optional<ColorTech> color_tech_from_string(std::string_view s);
std::optional<Grade> grade_from_string(std::string_view s);
std::optional<ArabicVerdict> arabic_verdict_from_string(std::string_view s);

// Derivations that belong to the record itself.
// fsSelection bit 9 → Oblique; else bit 0 or macStyle bit 1 → Italic; else Upright.
Slope slope_from(std::uint16_t fs_selection, std::uint16_t mac_style);
// Weight of a face without OS/2: 700 when macStyle bit 0 is set, else 400.
std::uint16_t weight_without_os2(std::uint16_t mac_style);
inline constexpr std::uint16_t kWidthWithoutOs2 = 5;
Embedding embedding_from(std::uint16_t fs_type);
FsType fs_type_from(std::uint16_t raw);
// Colour technologies in record order; colr_version is the COLR version when the table exists
// (only 0 and 1 are meaningful; the parser rejects others before calling).
std::vector<ColorTech> color_techs(std::optional<std::uint16_t> colr_version, bool has_svg,
                                   bool has_cbdt, bool has_sbix);

}  // namespace vo::fontindex
