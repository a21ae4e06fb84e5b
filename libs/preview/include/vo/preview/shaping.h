#pragma once
// Shaping a text in one face with chosen OpenType features, variation coordinates and the
// text's language, as the preview shapes it: the text is split into runs of one bidi level,
// each shaped in its own direction and script. Positions are in font units (the face's
// units per em), clusters are indices of characters in the text, as HarfBuzz's own tools
// print them.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vo::preview {

struct FeatureSetting {
  std::string tag;          // four characters, padded with spaces
  std::uint32_t value = 1;  // 0 switches the feature off; alternates count from 1
  bool operator==(const FeatureSetting&) const = default;
};

struct AxisSetting {
  std::string tag;  // four characters
  float value = 0;
  bool operator==(const AxisSetting&) const = default;
};

struct ShapeSettings {
  std::vector<FeatureSetting> features;
  std::vector<AxisSetting> variations;
  std::string language;  // BCP 47 ("ur", "fa", "sd-Arab"); empty: none set
};

// "ss01,-liga,+kern,salt=2": a feature on, off, on, and set to an alternate. Tags of one to
// four printable ASCII letters. The message names the item that is wrong.
std::expected<std::vector<FeatureSetting>, std::string> parse_features(std::string_view list);
// "wght=700,wdth=87.5".
std::expected<std::vector<AxisSetting>, std::string> parse_variations(std::string_view list);

struct ShapedGlyph {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;  // index of the first character of its cluster in the whole text
  std::int32_t x_advance = 0, y_advance = 0, x_offset = 0, y_offset = 0;
  bool operator==(const ShapedGlyph&) const = default;
};

struct ShapedRun {
  std::uint32_t start = 0, end = 0;  // characters of the text
  bool rtl = false;
  std::string script;                // ISO 15924 ("Arab"), as HarfBuzz guessed it
  std::vector<ShapedGlyph> glyphs;   // in the shaper's output order (visual within the run)
};

struct ShapeResult {
  std::uint32_t units_per_em = 0;
  std::vector<ShapedRun> runs;            // in the text's order
  std::vector<char32_t> missing;          // characters the face does not map, once each, sorted
  std::vector<FeatureSetting> absent;     // features asked for that the face does not have
  std::vector<AxisSetting> clamped;       // coordinates moved into their axis's range (the value used)
};

// Shapes `text` (UTF-8; invalid bytes are refused) in face `face_index` of the font file's
// bytes. Refused with a message: bytes that are not a font, a face index past the file's
// faces, an axis the face does not have.
std::expected<ShapeResult, std::string> shape_text(std::span<const std::uint8_t> bytes, unsigned face_index,
                                                   std::string_view text, const ShapeSettings& settings);

}  // namespace vo::preview
