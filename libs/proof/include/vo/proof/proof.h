#pragma once
// A printable proof sheet of font faces: a PDF of A4 pages, each face starting a page with its
// family and style names, then the custom text or the catalogue's samples of the languages
// the face writes, then a waterfall of sizes. Text is shaped as the preview shapes it and
// drawn through the face itself, embedded, with its characters kept so that readers can
// select and search it. A face that cannot draw a text is refused with its missing letters
// named, never drawn in another face.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vo::proof {

struct FaceSource {
  std::filesystem::path path;
  unsigned index = 0;  // face of a collection
};

struct Options {
  std::string text;      // empty: the catalogue's samples
  float size = 24;       // of the text or the samples, in points
  std::string language;  // catalogue code; shapes the text with it and picks that sample only
};

// One line drawn (or refused) in a face.
struct Line {
  std::string text;
  std::string language;              // catalogue code, or empty for the custom text
  float size = 0;
  std::vector<std::uint32_t> glyphs;  // in drawing order, as shaped; empty when refused
  std::vector<char32_t> missing;      // the characters the face does not map
};

struct FaceResult {
  FaceSource source;
  std::string family, style;
  unsigned first_page = 0;  // from 1
  std::vector<Line> lines;  // the text or samples, then the waterfall's lines
  std::string error;        // the file could not be read or parsed: nothing drawn but the message
};

struct Report {
  unsigned pages = 0;
  std::vector<FaceResult> faces;
};

inline constexpr double kA4Width = 595.276, kA4Height = 841.890;  // points
inline constexpr float kWaterfall[] = {9, 12, 16, 24, 36, 48, 72};

// The PDF's bytes and what went into them. Faces that cannot be read are named in the PDF and
// the report; an error only when cairo itself fails.
std::expected<std::string, std::string> render_proof(std::span<const FaceSource> faces, const Options& options,
                                                        Report& report);

}  // namespace vo::proof
