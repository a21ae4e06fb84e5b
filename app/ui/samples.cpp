// The cards' side of the preview loader.
#include "ui/samples.h"

#include <imgui.h>

#include <cstdio>

#include "ui/app.h"
#include "ui/cards.h"
#include "ui/ui_main.h"
#include "vo/base/utf8.h"
#include "vo/gui/bidi.h"

namespace vofont {

using vo::gui::Context;
using vo::gui::Rect;

SampleText card_sample_text(const FontApp& app, Context&, const FaceRecord&, const LanguageEntry&) {
  SampleText s;
  s.font_size = app.sample_size;
  return s;
}

std::string missing_label_for(Context& ctx, const std::vector<char32_t>& missing, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < missing.size() && i < limit; ++i) {
    if (i > 0) out += " \u00B7 ";
    const char32_t c = missing[i];
    if (ctx.family_maps(vo::gui::kProportional, c)) {
      vo::base::append_utf8(out, c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

bool font_ready(const FontApp&, const FaceRecord&) { return false; }

void request_preview(FontApp&, const FaceRecord&) {}

void paint_card_sample(FontApp& app, Context& ctx, const CardSample& sample, const Rect& rect) {
  const Lang lang = app.lang;
  const bool sample_rtl = sample.language != nullptr && sample.language->rtl;
  const auto layout = vo::gui::BidiLayout::with_format(ctx, get(Text::LoadingPreview, lang), rtl(lang),
                                                       {vo::gui::FontId::proportional(12.0f), vo::gui::Color::placeholder()});
  const float top = rect.center().y - layout.height / 2;
  layout.paint(ctx, ImGui::GetWindowDrawList(), Rect{{rect.min.x + 4, top}, {rect.max.x - 4, top + layout.height}},
               sample_rtl ? vo::gui::Align::Right : vo::gui::Align::Left, palette::kWeak);
}

void paint_glyph_strip(FontApp&, Context&, const FaceRecord&, const Rect&) {}

}  // namespace vofont
