#pragma once
// Lines of text in a previewed face: bidirectional pieces, each proven drawable and laid out
// in the face's own family, painted with fading where a line is cut. Also the sizes that make
// faces of different designs look equally large, and per-line counts for the audit.
#include <cstdint>
#include <string>
#include <string_view>

#include "vo/fontindex/model.h"
#include "vo/gui/context.h"

namespace vo::preview {

inline constexpr float kMeasureSize = 32.0f;
inline constexpr float kInkMargin = 4.0f;
inline constexpr float kMinRowHeight = 8.0f;
inline constexpr float kMinSize = 6.0f;
inline constexpr float kMaxSize = 240.0f;
inline constexpr float kRefusalSize = 11.0f;
inline constexpr gui::Color kMarkerColor = gui::Color::rgb(255, 128, 128);
inline constexpr float kMarkerStroke = 1.5f;
inline constexpr const char* kRefusalText = "Cannot render this text: missing or invalid glyphs";
inline constexpr const char* kMissingHoverPrefix = "not in this font: ";

struct ShapedPiece {
  gui::GalleyPtr layout;
  float x = 0;           // from the line's start
  float baseline = 0;    // from the layout's top
  std::int32_t codepoint = -1;  // -1: the face's text; else a missing character's marker
};

struct ShapedLine {
  std::vector<ShapedPiece> pieces;  // left to right
  float width = 0;
  float above = 0;  // ink above the baseline
  float below = 0;
  bool refused = false;  // a run failed its check and was left out
};

struct LineAudit {
  std::uint32_t glyphs = 0;
  std::uint32_t notdef = 0;
  std::uint32_t fallback = 0;  // glyphs laid out with another font than the face's own
  bool failed = false;
  bool operator==(const LineAudit&) const = default;
};

// True for characters of the right-to-left scripts the previews handle.
bool is_rtl_script_char(char32_t c);

ShapedLine shaped_line(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
                       gui::Color color);
// Same, but characters the face lacks become markers (interface font, marker colour).
ShapedLine shaped_line_marking_missing(gui::Context& ctx, std::string_view text, const gui::FontId& font,
                                       bool rtl, gui::Color color);

// Paints one line into `rect` of the current ImGui window's draw list.
void paint_shaped(gui::Context& ctx, const gui::Rect& rect, const ShapedLine& line, bool rtl, gui::Color color,
                  float top_margin, float bottom_margin);
// The rows a paragraph wraps into at `width`: lines split at line feeds, words joined by one
// blank, greedily while the candidate fits, measured as its shaped words and blanks (each word
// shaped once per font, size and direction); a word wider than `width` keeps a row.
std::vector<std::string> paragraph_rows(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
                                        float width);
// Wraps to the available width of the current ImGui window, reserves the rows and paints
// the visible ones. The shaped rows are kept until the text, font, size, width, colour or the
// context's font set changes: painting the same paragraph again shapes nothing.
void paint_paragraph_impl(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl,
                          bool mark_missing, gui::Color color);
float measured_height(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl);

float normalised_size(const fontindex::FaceRecord& face, std::string_view script, float requested);
float normalised_size_in_ui(gui::Context& ctx, const fontindex::FaceRecord& face, std::string_view family,
                            std::string_view script, float requested);

LineAudit audit_line(gui::Context& ctx, std::string_view text, const gui::FontId& font, bool rtl);

}  // namespace vo::preview
