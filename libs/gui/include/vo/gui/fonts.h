#pragma once
// Named font data and font families. A family is an ordered list of font names: a character
// is drawn with the first font of the list that maps it.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vo::gui {

inline constexpr const char* kProportional = "proportional";
inline constexpr const char* kMonospace = "monospace";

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

  static FontData from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t index = 0);
  static FontData from_span(std::span<const std::uint8_t> bytes, std::uint32_t index = 0);
};

struct FontDefinitions {
  std::map<std::string, FontData> font_data;                   // font name -> data
  std::map<std::string, std::vector<std::string>> families;   // family -> font names, first wins

  // The interface fonts linked into the program: "proportional" and "monospace" families.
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
