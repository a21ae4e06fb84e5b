#pragma once
// Family cards: what one card shows (chips, sample lines, a glyph strip) and where, planned
// once per rebuild of the rows and painted every frame from the plan.
//
// Sections: plan types · planning (plan_card, plan_chips) · card texts · painting.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/model.h"
#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/gui/types.h"

namespace vofont {

class FontApp;

// ---- plan types ---------------------------------------------------------------------------

struct CardChip {
  std::string text;  // already elided to the card
  std::string tooltip;
  vo::gui::Color color;
  vo::gui::Rect rect;  // relative to the card's top-left corner
  bool opens_duplicates = false;  // a click on it opens the duplicates view
};

struct CardSample {
  std::optional<std::string> text;  // the text the face can draw; none while its font is loading
  const LanguageEntry* language = nullptr;
  std::size_t face = 0;  // record index of the face that shows it
  vo::gui::Rect rect;
  float font_size = 16.0f;
};

struct CardPlan {
  vo::gui::Rect title;
  std::vector<CardChip> chips;
  std::vector<CardSample> samples;
  std::optional<vo::gui::Rect> glyph_strip;  // families without a text language
  float height = 0.0f;
  // Some sample was planned before its face's font arrived: plan again once it has.
  bool waiting = false;
};

// Card geometry.
inline constexpr float kCardPadding = 13.0f;
inline constexpr float kChipGap = 5.0f;
inline constexpr float kChipTextSize = 10.0f;
inline constexpr float kChipMinHeight = 22.0f;
inline constexpr std::size_t kMaxSampleLines = 8;

// A chip before it is placed.
struct ChipSpec {
  std::string text;
  std::string tooltip;
  vo::gui::Color color;
  bool opens_duplicates = false;
};

// ---- planning ----------------------------------------------------------------------------

// The card of one family at the given card width, from the application's library, profile,
// language and sample size, and the preview fonts that have arrived.
CardPlan plan_card(const FontApp& app, vo::gui::Context& ctx, std::size_t family, float card_width);

// Places the chips in lines that fill from the reading side, 5 apart, and moves `y` below
// the last line. `w` is the card's content width.
void plan_chips(Lang lang, vo::gui::Context& ctx, CardPlan& plan, float& y, const std::vector<ChipSpec>& chips,
                float w);

// After them, for each Arabic-script language the representative face supports and lacks a
// form, a mark or its digits in, by shaping: "Urdu: 3 forms missing" (once its font is loaded).
void arabic_chips(const FontApp& app, vo::gui::Context& ctx, std::size_t family, std::vector<ChipSpec>& chips);

// The chips above the samples (style count, copies, disabled, international, no text
// language, shaping), in that order.
std::vector<ChipSpec> family_chips(const FontApp& app, std::size_t family);

// The languages a card samples: the profile's languages the family supports, in profile
// order, else the representative face's main language; at most the profile's maximum
// (1 when it is 0, never more than 8). `from_profile` is false for the fallback.
struct SampleLanguage {
  const LanguageEntry* language = nullptr;
  bool from_profile = true;
};
std::vector<SampleLanguage> sample_languages(const FontApp& app, std::size_t family);

// The face of the family that shows a language best (Unicode map, graded, fewest missing
// letters, the representative face last among equals); the representative when none does.
std::size_t sample_face(const FontApp& app, std::size_t family, std::string_view code);

// Whether some face of the family has a Unicode map and a main language.
bool has_text_language(const Family& family, std::span<const FaceRecord> faces);

// ---- card texts --------------------------------------------------------------------------

std::string copies_text(Lang lang, std::size_t claims);
std::string copies_tooltip(Lang lang);
std::string shaping_text(Lang lang);
std::string missing_in_font_text(Lang lang, std::string_view label);
// The chip of a family without a text language, by the representative face's map.
Text no_language_chip(const vo::fontindex::CmapKind& kind);

// ---- painting ----------------------------------------------------------------------------

// The card of `family` at `rect` (screen coordinates) from its plan, on the current window.
void paint_card(FontApp& app, vo::gui::Context& ctx, std::size_t family, const CardPlan& plan,
                const vo::gui::Rect& rect, bool focused);

// A chip on a card: outlined in its colour at half opacity, text at size 10.
void paint_chip(vo::gui::Context& ctx, const CardChip& chip, vo::gui::Vec2 origin, Lang lang);

}  // namespace vofont
