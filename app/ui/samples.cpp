// The cards' side of the preview loader: nothing is laid out in a face before the loader has
// installed it and the text has passed its render check in that very face.
#include "ui/samples.h"

#include <imgui.h>

#include <algorithm>

#include "ui/app.h"
#include "ui/cards.h"
#include "ui/kit.h"
#include "vo/gui/bidi.h"
#include "vo/preview/loader.h"
#include "vo/preview/safety.h"
#include "vo/preview/shaped_text.h"

namespace vofont {

using vo::gui::BidiLayout;
using vo::gui::Color;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Rect;

namespace {

// The loader's family name for the face. Every path in this file treats its presence as meaning
// installed, and there is none without a loader.
std::optional<std::string> face_family(const FontApp& app, const FaceRecord& face) {
  if (!app.previews) return std::nullopt;
  return app.previews->family(face.id);
}

// Draws a status line in the UI font at 12 px, centred vertically, with 4 px side insets and
// wrapped to the inset width. The width is at least 1 px, so a collapsed card still lays out.
void placeholder(Context& ctx, std::string_view text, bool align_right, const Rect& rect) {
  // Text direction comes from the placeholder text itself; alignment comes from the sample's
  // language, through align_right.
  const auto layout = BidiLayout::with_format(ctx, text, data_rtl(text), {FontId::proportional(12.0f),
                                                                          Color::placeholder()},
                                              std::max(rect.width() - 8.0f, 1.0f));
  const float top = rect.center().y - layout.height / 2;
  layout.paint(ctx, ImGui::GetWindowDrawList(), Rect{{rect.min.x + 4, top}, {rect.max.x - 4, top + layout.height}},
               align_right ? vo::gui::Align::Right : vo::gui::Align::Left, palette::kWeak);
}

}  // namespace

bool font_ready(const FontApp& app, const FaceRecord& face) { return face_family(app, face).has_value(); }

SampleText card_sample_text(const FontApp& app, Context& ctx, const FaceRecord& face, const LanguageEntry& language) {
  SampleText s;
  const std::optional<std::string> family = face_family(app, face);
  if (!family) {
    // Before installation, the size comes from the record alone. The text stays empty and loaded
    // stays false, so the card keeps its waiting height.
    s.font_size = vo::preview::normalised_size(face, language.script, app.sample_size);
    return s;
  }
  s.loaded = true;
  // Once the font is installed, the size is measured with the face as the UI loaded it.
  s.font_size = vo::preview::normalised_size_in_ui(ctx, face, *family, language.script, app.sample_size);
  // The catalogue text has already passed the render check; missing holds the letters it had to
  // leave out.
  vo::preview::CatalogueText shown = vo::preview::catalogue(ctx, *family, language);
  s.missing = std::move(shown.missing);
  if (!shown.text.empty()) {
    const float h = vo::preview::measured_height(ctx, shown.text, FontId{s.font_size, *family}, language.rtl);
    // Only the two ink margins: the glyphs have no outlines to measure (bitmap-only faces), and
    // a line that tall would cut them off; such a line keeps the waiting height.
    if (h > 2.0f * vo::preview::kInkMargin + 0.5f) s.measured_height = h;
    // The text is kept even when its height was rejected, so it can still be drawn.
    s.text = std::move(shown.text);
  }
  return s;
}

std::string missing_label_for(Context& ctx, const std::vector<char32_t>& missing, std::size_t limit) {
  // Copies at most limit characters: 0 gives an empty label, and a limit larger than the list
  // takes every character.
  const std::vector<char32_t> first(missing.begin(), missing.begin() + std::min(limit, missing.size()));
  return vo::preview::missing_label(ctx, first);
}

void request_preview(FontApp& app, const FaceRecord& face) {
  if (app.previews) app.previews->request(face);
}

void paint_card_sample(FontApp& app, Context& ctx, const CardSample& sample, const Rect& rect) {
  if (sample.face >= app.library.faces.size() || sample.language == nullptr) return;
  const FaceRecord& face = app.library.faces[sample.face];
  // The face is requested on every paint, before any check of whether it is installed.
  request_preview(app, face);
  const bool sample_rtl = sample.language->rtl;
  const Rect inner = rect.expanded(-4.0f);
  const std::optional<std::string> family = face_family(app, face);
  // Shaping needs both an installed family and text that passed its check; anything else falls
  // through to a placeholder.
  if (family && sample.text) {
    const auto line = vo::preview::shaped_line(ctx, *sample.text, FontId{sample.font_size, *family}, sample_rtl,
                                               palette::kText);
    // The padding above and below is the line's ink extent (negative values count as zero) plus 4
    // px.
    vo::preview::paint_shaped(ctx, inner, line, sample_rtl, palette::kText, std::max(line.above, 0.0f) + 4.0f,
                              std::max(line.below, 0.0f) + 4.0f);
    return;
  }
  const Lang lang = app.lang;
  // A recorded failure takes precedence, with its reason after a colon when the loader has one.
  if (app.previews && app.previews->failed(face.id)) {
    std::string text(get(Text::CannotRender, lang));
    if (const auto reason = app.previews->failure_reason(face.id)) text += ": " + *reason;
    placeholder(ctx, text, sample_rtl, rect);
  } else if (family) {
    // Installed, but not one letter of the language can be drawn in it.
    placeholder(ctx, get(Text::CannotRender, lang), sample_rtl, rect);
  } else {
    // Neither failed nor installed: the font is still loading.
    placeholder(ctx, get(Text::LoadingPreview, lang), sample_rtl, rect);
  }
}

void paint_glyph_strip(FontApp& app, Context&, const FaceRecord& face, const Rect& rect) {
  if (!app.previews) return;
  const auto& textures = app.previews->textures();
  const auto it = textures.find(face.id);
  // Nothing is drawn until the loader holds a texture for the face.
  if (it == textures.end() || it->second.texture.id == nullptr) return;
  // The whole texture (UV 0 to 1) is stretched over the rectangle and tinted with the text colour.
  ImGui::GetWindowDrawList()->AddImage(it->second.texture.id, rect.min, rect.max, {0, 0}, {1, 1},
                                       palette::kText.to_u32());
}

}  // namespace vofont
