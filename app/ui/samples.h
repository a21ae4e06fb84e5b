#pragma once
// The cards' side of the preview loader: which faces a card asks for, what a sample line
// can show in its face, and painting a sample, its placeholder or a glyph strip.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "library/model.h"
#include "vo/gui/context.h"
#include "vo/gui/types.h"

namespace vofont {

class FontApp;
struct CardSample;

// What a sample line of a card shows in its face.
struct SampleText {
  std::optional<std::string> text;           // drawable in the face; none while loading
  std::vector<char32_t> missing;             // letters the face lacks (render check)
  std::optional<float> measured_height;      // of the text in the face at `font_size`
  float font_size = 16.0f;
  bool loaded = false;                       // the face's font is installed
};

SampleText card_sample_text(const FontApp& app, vo::gui::Context& ctx, const FaceRecord& face,
                            const LanguageEntry& language);

// Up to `limit` of the characters, each as the interface font can show it, joined by " · ".
std::string missing_label_for(vo::gui::Context& ctx, const std::vector<char32_t>& missing, std::size_t limit);

// The face's font is installed and text can be laid out in it.
bool font_ready(const FontApp& app, const FaceRecord& face);

// Asks the loader for the face this frame.
void request_preview(FontApp& app, const FaceRecord& face);

void paint_card_sample(FontApp& app, vo::gui::Context& ctx, const CardSample& sample, const vo::gui::Rect& rect);
void paint_glyph_strip(FontApp& app, vo::gui::Context& ctx, const FaceRecord& face, const vo::gui::Rect& rect);

}  // namespace vofont
