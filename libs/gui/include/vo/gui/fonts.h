#pragma once
// Named font data and font families. A family is an ordered list of font names: a character
// is drawn with the first font of the list that maps it.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vo::gui {

inline constexpr const char* kProportional = "proportional";
inline constexpr const char* kMonospace = "monospace";
inline constexpr const char* kUiSans = "vofont-ui-sans";
inline constexpr const char* kUiMono = "vofont-ui-mono";
inline constexpr const char* kUiArabic = "vofont-ui-arabic";  // registered by the application

// Adjusts a font so that it sits well beside others in one family.
struct FontTweak {
  float scale = 1.0f;            // multiplies the requested size
  float y_offset_factor = 0.0f;  // shifts glyphs down by this fraction of the size
  float y_offset = 0.0f;         // and by this many points
  bool operator==(const FontTweak&) const = default;
};

// The bytes of one font file (shared, never copied per context) and the face to use in it.
struct FontData {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::uint32_t index = 0;
  FontTweak tweak;
  // Inclusive code point ranges this font is never chosen for in a family, so that a later
  // font draws them (the Latin interface fonts leave Arabic to the Arabic interface font).
  std::vector<std::pair<char32_t, char32_t>> excluded;

  static FontData from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t index = 0);
  static FontData from_span(std::span<const std::uint8_t> bytes, std::uint32_t index = 0);
};

struct FontDefinitions {
  std::map<std::string, FontData> font_data;                   // font name -> data
  std::map<std::string, std::vector<std::string>> families;   // family -> font names, first wins

  // The Latin interface fonts linked into the program: "proportional" holds kUiSans,
  // "monospace" kUiMono then kUiSans. Neither is chosen for Arabic characters: the
  // application appends the Arabic interface font (kUiArabic) to the proportional family.
  static FontDefinitions defaults();
};

// A font family at a size in points.
struct FontId {
  float size = 14.0f;
  std::string family = kProportional;

  static FontId proportional(float size) { return {size, kProportional}; }
  static FontId monospace(float size) { return {size, kMonospace}; }
  bool operator==(const FontId&) const = default;
};

}  // namespace vo::gui
