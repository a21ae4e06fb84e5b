// Family cards.
//
// Sections: card texts · planning · painting
#include "ui/cards.h"

#include <imgui.h>

#include <algorithm>
#include <map>
#include <cmath>
#include <tuple>

#include "library/marks.h"
#include "ui/app.h"
#include "ui/arabic_view.h"
#include "ui/samples.h"
#include "ui/kit.h"
#include "vo/gui/bidi.h"

namespace vofont {

using vo::gui::Align;
using vo::gui::BidiLayout;
using vo::gui::Color;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Rect;
using vo::gui::Vec2;

// ---- card texts ---------------------------------------------------------------------------------
// Chip captions in both languages.

std::string copies_text(Lang lang, std::size_t claims) { return count(lang, claims, Noun::Copy); }

std::string copies_tooltip(Lang lang) {
  return lang == Lang::Arabic ? "ملفات مختلفة تحمل هذه العائلة وهذا النمط. راجع مساراتها في التفاصيل."
                              : "Different files claim this family and style. See Details for all paths.";
}

// Not "التشكيل" alone: Arabic readers take it for the vowel marks.
std::string shaping_text(Lang lang) { return lang == Lang::Arabic ? "ميزات العربية ناقصة" : "Shaping"; }

// The label follows a colon and a space, e.g. "X" gives "missing in this font: X".
std::string missing_in_font_text(Lang lang, std::string_view label) {
  std::string s = lang == Lang::Arabic ? "\u063A\u064A\u0631 \u0645\u0648\u062C\u0648\u062F\u0629 \u0641\u064A "
                                         "\u0647\u0630\u0627 \u0627\u0644\u062E\u0637"
                                       : "missing in this font";
  s += ": ";
  s += label;
  return s;
}

// Legacy code page 1256 gets its own Arabic chip and every other code page gets the generic one;
// the return after the switch covers tag values outside the enumerators.
Text no_language_chip(const vo::fontindex::CmapKind& kind) {
  using Tag = vo::fontindex::CmapKind::Tag;
  switch (kind.tag) {
    case Tag::Unicode: return Text::NoCatalogueLanguage;
    case Tag::Symbol: return Text::SymbolsChip;
    case Tag::LegacyCodepage: return kind.codepage == 1256 ? Text::LegacyArabicEncoding : Text::LegacyEncoding;
  }
  return Text::NoCatalogueLanguage;
}

// ---- planning -----------------------------------------------------------------------------------
// Family chips, sample languages and faces, plan_chips, plan_card.

namespace {

// One cached measurement: the elided text and the size of its layout at chip text size.
struct ChipMeasure {
  std::string text;  // elided
  Vec2 size;         // of the laid-out text
};
// Keyed by chip text and the widest text allowed; fonts_generation records the font set the
// entries were measured with.
struct ChipMeasures {
  std::map<std::pair<std::string, float>, ChipMeasure> entries;
  std::uint64_t fonts_generation = 0;
};

// Only a to z change, so UTF-8 bytes and other characters pass through; "ar" becomes "AR".
std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The face's first support entry with this language code, or null when there is none.
const LanguageSupport* support_of(const FaceRecord& face, std::string_view code) {
  for (const LanguageSupport& s : face.languages)
    if (s.code == code) return &s;
  return nullptr;
}

}  // namespace

// Face indices outside `faces` are skipped rather than read.
bool has_text_language(const Family& family, std::span<const FaceRecord> faces) {
  return std::any_of(family.faces.begin(), family.faces.end(), [&](std::size_t r) {
    return r < faces.size() && faces[r].cmap_kind.is_unicode() && main_language(faces[r]) != nullptr;
  });
}

// The style chip's tooltip is the representative face's style; the copies chip appears only when
// more than one file claims the family and is the only one marked to open the duplicates view.
std::vector<ChipSpec> family_chips(const FontApp& app, std::size_t family) {
  const Lang lang = app.lang;
  const Family& fam = app.library.families[family];
  const FaceRecord& rep = app.library.faces[fam.representative];
  std::vector<ChipSpec> chips;
  chips.push_back({count(lang, fam.style_count, Noun::Style), style(rep), palette::kWeak});
  if (fam.max_claims > 1)
    chips.push_back({copies_text(lang, fam.max_claims), copies_tooltip(lang), palette::kAmber, true});
  if ((family_marks(fam, app.library.marks) & kMarkDisabled) != 0)
    chips.push_back({std::string(get(Text::DisabledMark, lang)), std::string(get(Text::DisabledNote, lang)),
                     palette::kAmber});
  const std::vector<std::string> codes = app.profile.codes();
  if (family_international(fam, app.library.faces, codes)) {
    const std::string t(get(Text::InternationalChip, lang));
    chips.push_back({t, t, palette::kAccent});
  }
  if (!has_text_language(fam, app.library.faces)) {
    const std::string t(get(no_language_chip(rep.cmap_kind), lang));
    chips.push_back({t, t, palette::kAmber});
  }
  if (rep.arabic && rep.arabic->verdict == vo::fontindex::ArabicVerdict::MissingFeatures)
    chips.push_back({shaping_text(lang), std::string(get(Text::ShapingIncomplete, lang)), palette::kAmber});
  return chips;
}

// Only a language equal to the one just added is skipped, so duplicates are dropped only when
// adjacent in the profile. Count cap: a maximum of 0 gives 1, 3 gives 3 and 12 gives 8.
std::vector<SampleLanguage> sample_languages(const FontApp& app, std::size_t family) {
  const Family& fam = app.library.families[family];
  std::vector<SampleLanguage> out;
  for (const auto& entry : app.profile.entries) {
    if (family_support(fam, app.library.faces, entry.code) == nullptr) continue;
    const LanguageEntry* language = vo::langs::get(entry.code);
    if (language == nullptr) continue;
    if (!out.empty() && out.back().language == language) continue;
    out.push_back({language, true});
  }
  if (out.empty()) {
    if (const LanguageEntry* main = main_language(app.library.faces[fam.representative])) out.push_back({main, false});
  }
  const std::size_t max = app.profile.max_sample_lines;
  const std::size_t n = max == 0 ? 1 : std::min<std::size_t>(max, kMaxSampleLines);
  if (out.size() > n) out.resize(n);
  return out;
}

// Faces without a Unicode map, without an entry for the code, or graded None are never chosen. The
// key compares left to right, false before true: full support first, then fewer missing letters,
// then the representative face before the others. E.g. (false, 0, true) for a full
// non-representative face beats (true, 2, false) for a partial representative. Strict less-than
// keeps the earliest face in family order among equal keys.
std::size_t sample_face(const FontApp& app, std::size_t family, std::string_view code) {
  const Family& fam = app.library.families[family];
  const auto& faces = app.library.faces;
  std::optional<std::size_t> best;
  std::tuple<bool, std::size_t, bool> best_key{};
  for (std::size_t r : fam.faces) {
    if (r >= faces.size() || !faces[r].cmap_kind.is_unicode()) continue;
    const LanguageSupport* s = support_of(faces[r], code);
    if (s == nullptr || s->grade == vo::fontindex::Grade::None) continue;
    const std::tuple key{s->grade != vo::fontindex::Grade::Full, s->missing.size(), r != fam.representative};
    if (!best || key < best_key) {
      best = r;
      best_key = key;
    }
  }
  return best.value_or(fam.representative);
}

// Chips are padded 12 wide and 6 tall, with at least kChipMinHeight in height and never wider than
// `w`. A chip moves to a new line only when its line already holds one, so the first chip of a
// line always stays on it. In right-to-left layout x mirrors from the right edge: with w 200, a 50
// wide first chip sits at 13 + 200 - 0 - 50 = 163, and a 40 wide second one at 13 + 200 - 55 - 40
// = 118.
void plan_chips(Lang lang, Context& ctx, CardPlan& plan, float& y, const std::vector<ChipSpec>& chips, float w) {
  const float max_text = std::max(w - 12.0f, 1.0f);
  float offset = 0.0f;
  float line_height = 0.0f;
  bool line_empty = true;
  // Most chips repeat across cards ("1 style", "EN"): measure each text once per width and font
  // set, so that planning every card of a large library stays cheap.
  ChipMeasures& measures = ctx.memory().get_or_default<ChipMeasures>("vofont-card-chip-measures");
  // The cache is emptied when the font set changes, since the sizes depend on the fonts, and past
  // 4096 entries to bound its growth.
  if (measures.fonts_generation != ctx.fonts_generation() || measures.entries.size() > 4096) {
    measures.entries.clear();
    measures.fonts_generation = ctx.fonts_generation();
  }
  for (const ChipSpec& spec : chips) {
    auto [it, fresh] = measures.entries.try_emplace({spec.text, max_text});
    if (fresh) {
      it->second.text = elide(ctx, spec.text, kChipTextSize, max_text);
      const auto layout = BidiLayout::with_format(ctx, it->second.text, data_rtl(it->second.text),
                                                  {FontId::proportional(kChipTextSize), Color::placeholder()});
      it->second.size = {layout.width, layout.height};
    }
    // Copied, not moved, because the cached entry must keep its text for later cards.
    std::string text = it->second.text;
    const Vec2 size{std::min(it->second.size.x + 12.0f, w), std::max(it->second.size.y + 6.0f, kChipMinHeight)};
    if (!line_empty && offset + size.x > w) {
      y += line_height + kChipGap;
      offset = 0.0f;
      line_height = 0.0f;
    }
    const float x = rtl(lang) ? kCardPadding + w - offset - size.x : kCardPadding + offset;
    plan.chips.push_back(
        {std::move(text), spec.tooltip, spec.color, Rect::from_min_size({x, y}, size), spec.opens_duplicates});
    offset += size.x + kChipGap;
    line_height = std::max(line_height, size.y);
    line_empty = false;
  }
  // With no chips, line_height stays 0 and `y` does not move.
  y += line_height;
}

// Nothing is added without a preview loader, for a representative face that does not write Arabic
// script, or while its font is missing; a language adds a chip only when the face supports it
// above None and the summary yields a missing chip.
void arabic_chips(const FontApp& app, Context& ctx, std::size_t family, std::vector<ChipSpec>& chips) {
  const FaceRecord& rep = app.library.faces[app.library.families[family].representative];
  if (!app.previews || !writes_arabic_script(rep)) return;
  // Shaped in the face's own font, so only once the card's samples have loaded it.
  const auto font = app.previews->family(rep.id);
  if (!font) return;
  for (const LanguageEntry* l : arabic_view_languages(app.profile)) {
    const LanguageSupport* s = support_of(rep, l->code);
    if (s == nullptr || s->grade == vo::fontindex::Grade::None) continue;
    if (const auto summary = arabic_language_summary(ctx, rep, *font, l->code))
      if (const auto chip = arabic_missing_chip(app.lang, *l, *summary))
        chips.push_back({*chip, arabic_summary_line(app.lang, *l, *summary), palette::kAmber});
  }
}

// Content width is the card width minus 26, at least 20; the title occupies y 12 to 36 and chips
// start at 41. Plan coordinates are relative to the card's corner.
CardPlan plan_card(const FontApp& app, Context& ctx, std::size_t family, float card_width) {
  const Lang lang = app.lang;
  const float w = std::max(card_width - 26.0f, 20.0f);
  CardPlan plan;
  plan.title = Rect{{kCardPadding, 12.0f}, {kCardPadding + w, 36.0f}};
  float y = 41.0f;
  std::vector<ChipSpec> chips = family_chips(app, family);
  arabic_chips(app, ctx, family, chips);
  plan_chips(lang, ctx, plan, y, chips, w);

  const Family& fam = app.library.families[family];
  // Without a text language the card gets a glyph strip a quarter of the width tall and no
  // samples; e.g. card width 226 gives w 200 and a 50 tall strip ending at its top + 50, then 13
  // of bottom margin.
  if (!has_text_language(fam, app.library.faces)) {
    const float top = y + 4.0f;
    plan.glyph_strip = Rect{{kCardPadding, top}, {kCardPadding + w, top + w * 0.25f}};
    plan.height = plan.glyph_strip->max.y + 13.0f;
    return plan;
  }

  for (const SampleLanguage& sl : sample_languages(app, family)) {
    const std::size_t face = sample_face(app, family, sl.language->code);
    const FaceRecord& record = app.library.faces[face];
    const SampleText sample = card_sample_text(app, ctx, record, *sl.language);

    std::vector<ChipSpec> line;
    // The code chip shows the upper-cased code, and its tooltip shows the English and native
    // names.
    line.push_back({upper_ascii(sl.language->code),
                    std::string(sl.language->english_name) + " \u00B7 " + std::string(sl.language->native_name),
                    palette::kAccent});
    if (const LanguageSupport* s = support_of(record, sl.language->code);
        s != nullptr && s->grade == vo::fontindex::Grade::Partial) {
      line.push_back({std::string(get(Text::GradePartial, lang)) + " \u00B7 " + std::to_string(s->missing.size()) +
                          " " + std::string(get(Text::MissingLetters, lang)),
                      std::string(get(Text::GradePartial, lang)), palette::kAmber});
    }
    // The chip lists at most 6 missing characters; its tooltip lists all of them.
    if (!sample.missing.empty()) {
      line.push_back({missing_in_font_text(lang, missing_label_for(ctx, sample.missing, 6)),
                      missing_in_font_text(lang, missing_label_for(ctx, sample.missing, sample.missing.size())),
                      palette::kAmber});
    }
    if (!sl.from_profile)
      line.push_back({std::string(get(Text::NotInYourLanguages, lang)), std::string(get(Text::NotInYourLanguages, lang)),
                      palette::kWeak});
    y += 4.0f;
    plan_chips(lang, ctx, plan, y, line, w);

    CardSample cs;
    cs.language = sl.language;
    cs.face = face;
    cs.font_size = sample.font_size;
    cs.text = sample.text;
    // Until the sample is measured the line is twice the sample size plus 8 tall; an unloaded
    // sample also marks the plan as waiting so the card is planned again, whereas a loaded but
    // unmeasured one keeps this height without waiting.
    float h = app.sample_size * 2.0f + 8.0f;
    if (sample.measured_height) {
      h = *sample.measured_height;
    } else if (!sample.loaded) {
      plan.waiting = true;
    }
    // Rounded up plus 2 so glyphs are not clipped; the next line starts 3 below.
    cs.rect = Rect{{kCardPadding, y}, {kCardPadding + w, y + std::ceil(h) + 2.0f}};
    y = cs.rect.max.y + 3.0f;
    plan.samples.push_back(std::move(cs));
  }
  plan.height = y + 13.0f;
  return plan;
}

// ---- painting -----------------------------------------------------------------------------------
// Frame, title, chips, samples or their placeholders, glyph strip.

void paint_chip(Context& ctx, const CardChip& chip, Vec2 origin, Lang lang) {
  // The outline is the chip's colour at alpha 128. The text is inset 5 horizontally, centred
  // vertically but never above 2 below the top, and aligned to the interface's reading side; the
  // tooltip shows only while this window is hovered and the mouse is inside the chip.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect r = chip.rect.translated(origin);
  dl->AddRect(r.min, r.max, Color::rgba(chip.color.r, chip.color.g, chip.color.b, 128).to_u32(), 3.0f, 0, 1.0f);
  const auto layout =
      BidiLayout::with_format(ctx, chip.text, data_rtl(chip.text), {FontId::proportional(kChipTextSize), Color::placeholder()});
  const float top = r.center().y - layout.height / 2;
  const Rect inner{{r.min.x + 5.0f, std::max(top, r.min.y + 2.0f)}, {r.max.x - 5.0f, r.max.y - 2.0f}};
  layout.paint(ctx, dl, inner, rtl(lang) ? Align::Right : Align::Left, chip.color);
  if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(r.min, r.max) && !chip.tooltip.empty())
    show_tooltip(ctx, chip.tooltip, data_rtl(chip.tooltip));
}

// The representative face's preview is requested every time the card is painted. The border takes
// the accent colour when the card is focused, and sample lines outside the visible clip area are
// skipped.
void paint_card(FontApp& app, Context& ctx, std::size_t family, const CardPlan& plan, const Rect& rect,
                bool focused) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Lang lang = app.lang;
  const Family& fam = app.library.families[family];
  const FaceRecord& rep = app.library.faces[fam.representative];
  request_preview(app, rep);

  dl->AddRectFilled(rect.min, rect.max, palette::kPanel.to_u32(), 7.0f);
  dl->AddRect(rect.min, rect.max, (focused ? palette::kAccent : palette::kBorder).to_u32(), 7.0f, 0, 1.0f);

  const Rect title = plan.title.translated(rect.min);
  // The family name is elided to the title's width at size 14 and centred vertically in it.
  const std::string name = elide(ctx, fam.name, 14.0f, title.width());
  const auto layout = BidiLayout::with_format(ctx, name, data_rtl(name), {FontId::proportional(14.0f), Color::placeholder()});
  layout.paint(ctx, dl, Rect{{title.min.x, title.center().y - layout.height / 2}, title.max},
               rtl(lang) ? Align::Right : Align::Left, palette::kText);

  for (const CardChip& chip : plan.chips) paint_chip(ctx, chip, rect.min, lang);

  for (const CardSample& sample : plan.samples) {
    const Rect r = sample.rect.translated(rect.min);
    if (!ImGui::IsRectVisible(r.min, r.max)) continue;
    paint_card_sample(app, ctx, sample, r);
  }

  if (plan.glyph_strip) paint_glyph_strip(app, ctx, rep, plan.glyph_strip->translated(rect.min));
}

}  // namespace vofont
