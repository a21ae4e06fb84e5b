/*
 * Converts between the index model's enums and their string names, and derives face attributes
 * from raw OpenType fields: slope from fsSelection and macStyle, weight without OS/2, embedding
 * permission and flags from fsType, the list of colour technologies, and a feature's localized UI
 * name. Each enum's name array is in enum order, so to_string indexes it by the enum's value and
 * each *_from_string function inverts it with a linear search. Names ties together three parallel
 * arrays of the same length (field pointers, name IDs and field names), so index f of each
 * describes the same field.
 */
#include "vo/fontindex/model.h"

#include <algorithm>

namespace vo::fontindex {

namespace {

// Returns the enum whose value is the position of `s` in `names`, which holds only while the array
// lists names in the enum's declaration order. Matching is exact and case-sensitive, so "ttf"
// gives nothing.
template <typename E, std::size_t N>
std::optional<E> lookup(const std::array<std::string_view, N>& names, std::string_view s) {
  auto it = std::find(names.begin(), names.end(), s);
  if (it == names.end()) return std::nullopt;
  return static_cast<E>(it - names.begin());
}

constexpr std::array<std::string_view, 5> kFormats = {"Ttf", "OtfCff", "OtfCff2", "Ttc", "Otc"};
constexpr std::array<std::string_view, 3> kSlopes = {"Upright", "Italic", "Oblique"};
constexpr std::array<std::string_view, 5> kEmbeddings = {"Installable", "Restricted",
                                                         "PreviewPrint", "Editable", "Unknown"};
constexpr std::array<std::string_view, 5> kColors = {"ColrV0", "ColrV1", "Svg", "Cbdt", "Sbix"};
constexpr std::array<std::string_view, 3> kGrades = {"Full", "Partial", "None"};
constexpr std::array<std::string_view, 2> kVerdicts = {"Ready", "MissingFeatures"};
constexpr std::array<std::string_view, 3> kCmapTags = {"Unicode", "Symbol", "LegacyCodepage"};

}  // namespace

// The order here must match field_name_ids() and field_names(): names() writes the value chosen
// for ids[f] through fields()[f].
std::array<std::optional<std::string>*, Names::kFieldCount> Names::fields() {
  return {&family,       &subfamily,  &typographic_family, &typographic_subfamily,
          &wws_family,   &wws_subfamily, &full_name,       &postscript_name,
          &unique_id,    &version,    &designer,           &manufacturer,
          &vendor_url,   &designer_url, &license,          &license_url,
          &copyright,    &trademark,  &description};
}

// Reuses the non-const list through a const_cast; the pointers are handed back only as const, so
// nothing is written through them.
std::array<const std::optional<std::string>*, Names::kFieldCount> Names::fields() const {
  auto f = const_cast<Names*>(this)->fields();
  std::array<const std::optional<std::string>*, kFieldCount> out{};
  std::copy(f.begin(), f.end(), out.begin());
  return out;
}

const std::array<std::uint16_t, Names::kFieldCount>& Names::field_name_ids() {
  static constexpr std::array<std::uint16_t, kFieldCount> ids = {
      1, 2, 16, 17, 21, 22, 4, 6, 3, 5, 9, 8, 11, 12, 13, 14, 0, 7, 10};
  return ids;
}

const std::array<std::string_view, Names::kFieldCount>& Names::field_names() {
  static constexpr std::array<std::string_view, kFieldCount> names = {
      "family",       "subfamily",     "typographic_family", "typographic_subfamily",
      "wws_family",   "wws_subfamily", "full_name",          "postscript_name",
      "unique_id",    "version",       "designer",           "manufacturer",
      "vendor_url",   "designer_url",  "license",            "license_url",
      "copyright",    "trademark",     "description"};
  return names;
}

std::string_view to_string(FontFormat v) { return kFormats[static_cast<std::size_t>(v)]; }
std::string_view to_string(Slope v) { return kSlopes[static_cast<std::size_t>(v)]; }
std::string_view to_string(Embedding v) { return kEmbeddings[static_cast<std::size_t>(v)]; }
std::string_view to_string(ColorTech v) { return kColors[static_cast<std::size_t>(v)]; }
std::string_view to_string(Grade v) { return kGrades[static_cast<std::size_t>(v)]; }
std::string_view to_string(ArabicVerdict v) { return kVerdicts[static_cast<std::size_t>(v)]; }
std::string_view to_string(CmapKind::Tag v) { return kCmapTags[static_cast<std::size_t>(v)]; }

std::optional<FontFormat> font_format_from_string(std::string_view s) {
  return lookup<FontFormat>(kFormats, s);
}
std::optional<Slope> slope_from_string(std::string_view s) { return lookup<Slope>(kSlopes, s); }
std::optional<Embedding> embedding_from_string(std::string_view s) {
  return lookup<Embedding>(kEmbeddings, s);
}
std::optional<ColorTech> color_tech_from_string(std::string_view s) {
  return lookup<ColorTech>(kColors, s);
}
std::optional<Grade> grade_from_string(std::string_view s) { return lookup<Grade>(kGrades, s); }
std::optional<ArabicVerdict> arabic_verdict_from_string(std::string_view s) {
  return lookup<ArabicVerdict>(kVerdicts, s);
}

Slope slope_from(std::uint16_t fs_selection, std::uint16_t mac_style) {
  // fsSelection bit 9 (oblique) is tested first, so a face that sets both the oblique and italic
  // bits is Oblique; italic comes from fsSelection bit 0 or macStyle bit 1.
  if (fs_selection & (1u << 9)) return Slope::Oblique;
  if ((fs_selection & 1u) || (mac_style & (1u << 1))) return Slope::Italic;
  return Slope::Upright;
}

// macStyle bit 0 is bold: 700 when set, 400 otherwise.
std::uint16_t weight_without_os2(std::uint16_t mac_style) { return (mac_style & 1u) ? 700 : 400; }

Embedding embedding_from(std::uint16_t fs_type) {
  // Only fsType bits 1-3 choose the permission, and one of them or none must be set. For example
  // 0x0104 masks to 4 and gives PreviewPrint, while 0x0006 sets two bits and gives Unknown.
  switch (fs_type & 0x000E) {
    case 0: return Embedding::Installable;
    case 2: return Embedding::Restricted;
    case 4: return Embedding::PreviewPrint;
    case 8: return Embedding::Editable;
    default: return Embedding::Unknown;
  }
}

FsType fs_type_from(std::uint16_t raw) {
  // Alongside the raw value and its permission, the last two fields carry fsType bits 8 and 9 as
  // flags.
  return {raw, embedding_from(raw), (raw & 0x0100) != 0, (raw & 0x0200) != 0};
}

std::vector<ColorTech> color_techs(std::optional<std::uint16_t> colr_version, bool has_svg,
                                   bool has_cbdt, bool has_sbix) {
  std::vector<ColorTech> out;
  // COLR version 0 maps to ColrV0 and any other present version to ColrV1; the output keeps the
  // fixed order COLR, SVG, CBDT, sbix.
  if (colr_version) out.push_back(*colr_version == 0 ? ColorTech::ColrV0 : ColorTech::ColrV1);
  if (has_svg) out.push_back(ColorTech::Svg);
  if (has_cbdt) out.push_back(ColorTech::Cbdt);
  if (has_sbix) out.push_back(ColorTech::Sbix);
  return out;
}

std::optional<std::string> feature_ui_name(const FaceRecord& face, std::string_view tag, std::string_view language) {
  std::uint16_t id = 0;
  // There is no break, so when a tag appears more than once, the last entry's name ID wins.
  for (const FeatureName& n : face.features.names)
    if (n.tag == tag) id = n.name_id;
  // Name ID 0 doubles as "not found", so a feature whose name ID is 0 has no UI name.
  if (id == 0) return std::nullopt;
  // Compares primary language subtags only: "fr-CA" and "fr" both give "fr", and a tag without a
  // hyphen is its own primary subtag.
  const auto primary = [](std::string_view t) { return t.substr(0, t.find('-')); };
  const LocalizedName* english = nullptr;
  const LocalizedName* any = nullptr;
  // Empty strings are skipped. A match on the requested primary language returns at once;
  // otherwise the first English record is used, then the first record of any language.
  for (const LocalizedName& n : face.names.localized) {
    if (n.name_id != id || n.value.empty()) continue;
    if (primary(n.language) == primary(language)) return n.value;
    if (english == nullptr && primary(n.language) == "en") english = &n;
    if (any == nullptr) any = &n;
  }
  if (english != nullptr) return english->value;
  if (any != nullptr) return any->value;
  return std::nullopt;
}

}  // namespace vo::fontindex
