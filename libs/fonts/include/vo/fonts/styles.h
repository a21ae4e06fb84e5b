#pragma once
// Arabic calligraphic style of a face, decided from its names alone by a classification
// document compiled into the program (family keys first, then keyword rules).
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vo::fonts {

enum class ArabicStyle : std::uint8_t {
  Naskh, Kufi, Thuluth, Diwani, Ruqah, Nastaliq, Maghribi, Modern, Other
};
inline constexpr std::array<ArabicStyle, 9> kAllArabicStyles = {
    ArabicStyle::Naskh,    ArabicStyle::Kufi,     ArabicStyle::Thuluth,
    ArabicStyle::Diwani,   ArabicStyle::Ruqah,    ArabicStyle::Nastaliq,
    ArabicStyle::Maghribi, ArabicStyle::Modern,   ArabicStyle::Other};

// JSON spelling: "naskh", "kufi", ..., "other".
std::string_view to_string(ArabicStyle s);
std::optional<ArabicStyle> arabic_style_from_string(std::string_view s);
// Display names: "Ruqʿah" / "رقعة", "Modern / Display" / "حديث / عرض", ...
std::string_view english_name(ArabicStyle s);
std::string_view arabic_name(ArabicStyle s);

enum class LatinClass : std::uint8_t { Serif, Sans, Mono, Script, Display };
inline constexpr std::array<LatinClass, 5> kAllLatinClasses = {
    LatinClass::Serif, LatinClass::Sans, LatinClass::Mono, LatinClass::Script,
    LatinClass::Display};

// JSON spelling: "serif", "sans", "mono", "script", "display".
std::string_view to_string(LatinClass c);
std::optional<LatinClass> latin_class_from_string(std::string_view s);

template <class Style>
struct KeywordRule {
  std::string keyword;
  Style style;
  friend bool operator==(const KeywordRule&, const KeywordRule&) = default;
};

// The classification document as written, names unnormalized, in document order.
struct StyleFile {
  std::vector<std::pair<std::string, ArabicStyle>> arabic_families;
  std::vector<KeywordRule<ArabicStyle>> arabic_keywords;
  std::vector<std::pair<std::string, LatinClass>> latin_families;
  std::vector<KeywordRule<LatinClass>> latin_keywords;
};

// The document with every name and keyword normalized (normalize_name). Family maps are
// ordered by normalized key; keyword lists keep document order. Names that normalize to
// nothing are dropped; of two family names that normalize alike the later one wins.
struct StyleTable {
  std::map<std::string, ArabicStyle, std::less<>> arabic_families;
  std::vector<KeywordRule<ArabicStyle>> arabic_keywords;
  std::map<std::string, LatinClass, std::less<>> latin_families;
  std::vector<KeywordRule<LatinClass>> latin_keywords;

  static StyleTable from_file(const StyleFile& file);
};

enum class ErrorKind : std::uint8_t {
  TooLarge,  // text above kMaxStyleDataBytes, or nested or sized past the budgets
  Json,      // not well-formed JSON
  Shape,     // a required member missing or of the wrong type
  UnknownValue,  // a style or class string outside its list
};

struct Error {
  ErrorKind kind;
  std::string message;
};

// Budgets for reading a style document.
inline constexpr std::size_t kMaxStyleDataBytes = 1 << 20;
inline constexpr int kMaxStyleDataDepth = 16;
inline constexpr std::size_t kMaxStyleDataValues = 1 << 16;

// The built-in classification document, as compiled in (UTF-8 JSON).
std::string_view builtin_document();

// Reads a document of the StyleFile shape. The four members arabic_families,
// arabic_keywords, latin_families and latin_keywords are required; others are ignored.
std::expected<StyleFile, Error> parse_style_file(std::string_view json);
std::expected<StyleTable, Error> from_json(std::string_view json);
// Parses the built-in document afresh.
std::expected<StyleTable, Error> try_builtin();
// The built-in table, parsed once per process on first use and shared read-only; a failed
// parse is remembered and returned to every later caller.
const std::expected<StyleTable, Error>& builtin_table();

// Keeps the characters that are letters or digits (Alphabetic or Numeric) and lower-cases
// them with full Unicode lower-casing: "Amiri Quran" -> "amiriquran".
std::string normalize_name(std::string_view utf8);

// Style of a face from its candidate names, in order (typographic family, family, full
// name; an absent name passed as ""). First the longest family key that begins any
// candidate, candidates in order; else the first keyword rule found in a candidate,
// candidates in order; else Other.
ArabicStyle classify_arabic(const StyleTable& table, std::span<const std::string_view> candidates);
ArabicStyle classify_arabic(const StyleTable& table, std::initializer_list<std::string_view> candidates);

}  // namespace vo::fonts
