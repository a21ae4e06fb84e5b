// Sections: shared drawing helpers · languages view · waterfall · details view · the panel
#include "ui/preview_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ui/arabic_view.h"
#include "ui/details.h"
#include "ui/glyph_map.h"
#include "ui/kit.h"
#include "vo/base/path.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/dialogs/row.h"
#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/loader.h"
#include "vo/preview/safety.h"
#include "vo/preview/shaped_text.h"

namespace vofont {

using vo::fontindex::Grade;
using vo::gui::Align;
using vo::gui::ButtonKind;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Tone;
using vo::gui::Vec2;

// ---- shared drawing helpers ---------------------------------------------------------------------

namespace {

FontId ui(float size) { return FontId::proportional(size); }
Align side(Lang lang) { return rtl(lang) ? Align::Right : Align::Left; }
std::string_view tr(Text key, Lang lang) { return get(key, lang); }
// Only Lang::Arabic gets the Arabic text; every other interface language gets the English one.
std::string_view pick(Lang lang, std::string_view ar, std::string_view en) { return lang == Lang::Arabic ? ar : en; }

// This returns the first matching entry whose grade is not None. A None-graded entry counts the
// same as no entry, giving nullptr.
const LanguageSupport* support_of(const FaceRecord& face, std::string_view code) {
  for (const auto& l : face.languages)
    if (l.code == code && l.grade != Grade::None) return &l;
  return nullptr;
}

// A label in its own direction: right to left when the text holds a right-to-left letter.
void data_label(Context& ctx, std::string_view text, const FontId& font, Tone tone, Lang lang) {
  // The direction follows the text's content, while the alignment follows the interface. An Arabic
  // family name in an English interface is laid out right to left but left-aligned.
  const bool r = details::has_rtl_letter(text);
  vo::gui::label(ctx, text, r, font, tone, rtl(lang) ? Align::Right : Align::Left);
}

void space(float h) { ImGui::Dummy({0.0f, h}); }

void hover_text(Context& ctx, const vo::gui::Response& r, std::string_view text, bool text_rtl) {
  // Nothing is drawn unless the response was visible and the mouse is over its rect.
  if (!r.visible || !ImGui::IsMouseHoveringRect(r.rect.min, r.rect.max)) return;
  // A new tooltip window is sized in its first frame and shown in the next.
  auto& last = ctx.memory().get_or_default<std::pair<std::uint64_t, std::string>>("preview-panel-tooltip");
  // A repaint is asked for when the text changed or the tooltip was not shown in the previous
  // frame. If it was last shown at frame 10, then frame 11 gives 11 < 11, false, so no repaint,
  // while frame 15 gives 11 < 15, true, so one repaint. Steady hover on the same text costs no
  // extra frames.
  if (last.second != text || last.first + 1 < ctx.frame_number()) ctx.request_repaint();
  last = {ctx.frame_number(), std::string(text)};
  const vo::gui::ScopedTooltip tip;
  // The layout is measured first, so the tooltip is allocated exactly its text's width and height.
  const auto layout = vo::gui::BidiLayout::with_format(ctx, text, text_rtl, {ctx.style().body});
  const auto a = vo::gui::allocate(ctx, {layout.width, layout.height});
  layout.paint(ctx, ImGui::GetWindowDrawList(), a.rect, text_rtl ? Align::Right : Align::Left, ctx.style().text);
}

// "Covered exemplar letters" and the line of letters the face lacks.
void missing_lines(Context& ctx, const vo::preview::CatalogueText& t, float size, Lang lang) {
  vo::gui::label(ctx, pick(lang, "حروف اللغة المتاحة", "Covered exemplar letters"), rtl(lang), ui(size), Tone::Weak,
                 side(lang));
  // The missing letters come from the catalogue result's missing set, formatted by missing_label.
  const std::string line = details::cat(pick(lang, "غير موجودة في هذا الخط", "missing in this font"), ": ",
                                        vo::preview::missing_label(ctx, t.missing));
  vo::gui::label(ctx, line, rtl(lang), ui(size), Tone::Weak, side(lang));
}

// Title of a language: English name · native name (the Arabic name when both are the same).
std::string language_title(const LanguageEntry& l, bool arabic_for_same) {
  // With English "X", native "X" and Arabic "Y", this gives "X · Y" when arabic_for_same is set
  // and "X · X" when it is not.
  const std::string_view second = arabic_for_same && l.native_name == l.english_name ? l.arabic_name : l.native_name;
  return details::cat(l.english_name, " · ", second);
}

std::string scroll_id(std::string_view what, const FaceRecord& face) {
  // The id includes the face's preview name, so each face keeps a separate child window and scroll
  // position.
  return details::cat(what, "-", vo::preview::preview_name(face.id));
}

// ---- languages view -----------------------------------------------------------------------------

void languages_view(Preview& p, Context& ctx, const FaceRecord& face, const vo::langs::Profile& profile, Lang lang,
                    const std::string& family) {
  vo::gui::label(ctx, pick(lang, "اكتب نصك", "Type your text"), rtl(lang), ui(13), Tone::Strong, side(lang));
  // An empty field follows the interface direction. Otherwise the field is right to left as soon
  // as the typed text contains any right-to-left letter.
  const bool typed_rtl = p.custom_text.empty() ? rtl(lang) : details::has_rtl_letter(p.custom_text);
  vo::gui::TextFieldOptions field;
  field.rtl = typed_rtl;
  field.align = side(lang);
  field.max_lines = kCustomTextLines;
  vo::gui::text_field(ctx, "preview-custom-text", p.custom_text,
                      pick(lang, "امسح النص لاستعادة عينات الدليل", "Clear to restore catalogue samples"), field,
                      vo::gui::available_width(ctx));
  space(6);

  // Letters of the typed text that the face lacks are listed; they are marked in the samples
  // below and never drawn with another font.
  if (const auto notice = typed_text_notice(ctx, family, p.custom_text, lang)) {
    const auto layout = vo::gui::BidiLayout::with_format(ctx, *notice, rtl(lang), {ui(12)}, vo::gui::available_width(ctx));
    const auto r = vo::gui::allocate(ctx, {vo::gui::available_width(ctx), layout.height});
    layout.paint(ctx, ImGui::GetWindowDrawList(), r.rect, side(lang), vo::preview::kMarkerColor);
    space(4);
  }

  const auto langs = supported_languages(face, profile);
  // The shown codes are appended before the child window check, so p.languages is filled even when
  // the scroll area is not drawn. show_preview clears it at the start of each frame.
  for (const auto* l : langs) p.languages.emplace_back(l->code);

  const std::string id = scroll_id("preview-languages", face);
  if (const vo::gui::ScopedChild child(id.c_str()); child) {
    const vo::gui::ScopedColumnRtl column(ctx, rtl(lang));
    const FontId face_font{p.size, family};
    for (const auto* l : langs) {
      const LanguageSupport* s = support_of(face, l->code);
      // A language the face grades None has no card.
      if (!s) continue;
      const vo::gui::ScopedId lang_id(l->code);
      // The padding is pushed before BeginTable so that it applies to this card. EndTable is
      // called only inside the if, because a table that failed to begin must not be ended.
      const vo::gui::ScopedStyleVar padding(ImGuiStyleVar_CellPadding, Vec2{12.0f, 12.0f});
      if (ImGui::BeginTable("language-card", 1, ImGuiTableFlags_BordersOuter | ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextRow();
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ImGui::GetColorU32(ImGuiCol_FrameBg));
        ImGui::TableNextColumn();
        vo::gui::label(ctx, language_title(*l, true), l->rtl, ui(20), Tone::Strong, side(lang));
        vo::dialogs::row(ctx, rtl(lang), vo::dialogs::Cross::Center, [&] {
          // Any grade other than Partial is captioned as full support.
          vo::gui::label(ctx, tr(s->grade == Grade::Partial ? Text::GradePartial : Text::GradeFull, lang), rtl(lang),
                         ui(11), Tone::Weak);
          std::string code(l->code);
          // The cast to unsigned char keeps std::toupper defined for bytes above 127. For example,
          // "ar" is shown as "AR".
          for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          const auto r = vo::gui::label(ctx, code, false, FontId::monospace(11), Tone::Weak);
          hover_text(ctx, r, details::cat(l->english_name, " · ", l->arabic_name), false);
        });
        const auto t = vo::preview::catalogue(ctx, family, *l);
        // When the catalogue gives no full sample, the covered-letters caption and the missing
        // letters appear above the text.
        if (!t.sample) missing_lines(ctx, t, 11, lang);
        space(6);
        const vo::gui::Color color = ctx.style().text;
        // Typed text takes the place of every card's sample and is drawn in each card's language
        // direction.
        if (!p.custom_text.empty()) {
          vo::preview::paint_paragraph_impl(ctx, p.custom_text, face_font, l->rtl, true, color);
        } else if (!t.text.empty()) {
          // The caption says whether the text below is the catalogue sample or the covered
          // letters, and hovering it shows the entry's sample note.
          const auto cap = vo::gui::label(
              ctx, t.sample ? pick(lang, "عينة الدليل", "Catalogue sample") : pick(lang, "حروف اللغة المتاحة", "Covered exemplar letters"),
              rtl(lang), ui(11), Tone::Weak, side(lang));
          hover_text(ctx, cap, l->sample_note, false);
          vo::preview::paint_paragraph_impl(ctx, t.text, face_font, l->rtl, false, color);
        } else {
          // This is reached only when there is neither typed text nor any drawable catalogue text.
          vo::gui::label(ctx,
                         pick(lang, "تعذّر عرض هذه اللغة: لا توجد حروف قابلة للرسم بأمان",
                              "Cannot render this language: no safe drawable letters"),
                         rtl(lang), ui(12), Tone::Weak, side(lang));
        }
        ImGui::EndTable();
      }
      space(10);
    }
  }
}

// ---- waterfall ----------------------------------------------------------------------------------

void waterfall_view(Context& ctx, const FaceRecord& face, const vo::langs::Profile& profile, Lang lang,
                    const std::string& family) {
  const auto langs = supported_languages(face, profile);
  // With no supported language there is nothing to show, so only the notice is drawn.
  if (langs.empty()) {
    vo::gui::label(ctx, tr(Text::NoCatalogueLanguage, lang), rtl(lang), ui(13), Tone::Weak, side(lang));
    return;
  }
  // Only the first supported language is used for the waterfall.
  const LanguageEntry& l = *langs.front();
  const auto t = vo::preview::catalogue(ctx, family, l);
  if (!t.sample) missing_lines(ctx, t, 12, lang);
  vo::gui::label(ctx, language_title(l, false), l.rtl, ui(20), Tone::Strong, side(lang));

  const std::string id = scroll_id("preview-waterfall", face);
  if (const vo::gui::ScopedChild child(id.c_str()); child) {
    const vo::gui::ScopedColumnRtl column(ctx, rtl(lang));
    // The six sizes are fixed and do not follow p.size. Each is labelled as a whole number of
    // points, such as "36 pt".
    for (float size : {12.0f, 16.0f, 24.0f, 36.0f, 48.0f, 72.0f}) {
      space(8);
      vo::gui::label(ctx, details::cat(static_cast<int>(size), " pt"), false, ui(11), Tone::Weak, side(lang));
      // With empty text, only the size labels and separators are drawn.
      if (!t.text.empty())
        vo::preview::paint_paragraph_impl(ctx, t.text, FontId{size, family}, l.rtl, false, ctx.style().text);
      ImGui::Separator();
    }
  }
}

// ---- details view -------------------------------------------------------------------------------

void details_view(Context& ctx, const FaceRecord& face, const Family& fam, Lang lang,
                  const std::vector<std::string>& arabic_summaries) {
  const std::string id = scroll_id("preview-details", face);
  if (const vo::gui::ScopedChild child(id.c_str()); child) {
    const vo::gui::ScopedColumnRtl column(ctx, rtl(lang));
    const auto row = [&](std::string_view label, const std::string& value) {
      vo::gui::label(ctx, label, rtl(lang), ui(11), Tone::Weak, side(lang));
      data_label(ctx, value, ui(13), Tone::Normal, lang);
      space(8);
    };
    // Fact labels are Text keys translated here, while technical labels are already strings and
    // are shown as given.
    for (const auto& f : details::facts(face, lang)) row(tr(f.label, lang), f.value);
    for (const auto& f : details::technical(face, lang)) row(f.label, f.value);
    // The Arabic summary block appears only when show_preview collected lines for it.
    if (!arabic_summaries.empty()) {
      vo::gui::label(ctx, tr(Text::ArabicScriptTab, lang), rtl(lang), ui(11), Tone::Weak, side(lang));
      for (const auto& line : arabic_summaries) vo::gui::label(ctx, line, rtl(lang), ui(13), Tone::Normal, side(lang));
      space(8);
    }
    ImGui::Separator();
    vo::gui::label(ctx, pick(lang, "مسارات ملفات العائلة", "Family file paths"), rtl(lang), ui(12), Tone::Strong,
                   side(lang));
    for (const auto& path : fam.paths)
      vo::gui::label(ctx, vo::base::display(path), false, ui(11), Tone::Normal, side(lang));
  }
}

// ---- the panel ----------------------------------------------------------------------------------

std::string_view tab_caption(std::uint8_t tab, Lang lang) {
  switch (tab) {
    case kTabLanguages: return tr(Text::LanguagesMenu, lang);
    case kTabWaterfall: return pick(lang, "تدرّج الأحجام", "Waterfall");
    case kTabGlyphs: return tr(Text::FactGlyphs, lang);
    case kTabArabic: return tr(Text::ArabicScriptTab, lang);
    // Any tab value outside the four named ones is captioned as Details.
    default: return pick(lang, "التفاصيل", "Details");
  }
}

// The style chooser: a button with the current style that opens the list of the family's faces.
void style_chooser(Preview& p, Context& ctx, const Family& fam, std::span<const FaceRecord> records) {
  // The button is at most 220 wide, and narrower when less room is available.
  const float width = std::min(220.0f, vo::gui::available_width(ctx));
  const std::string current = style_display(p.face, fam, records);
  const auto b = vo::gui::button(ctx, current, details::has_rtl_letter(current), ButtonKind::normal(), {width, 0});
  if (b.clicked) {
    ImGui::OpenPopup("preview-style");
    ctx.request_repaint();  // the list window is sized in its first frame
  }
  // This is set before the popup begins so the list opens at the button's bottom-left corner.
  ImGui::SetNextWindowPos({b.rect.min.x, b.rect.max.y});
  if (const vo::gui::ScopedPopup popup("preview-style"); popup) {
    for (std::size_t i : fam.faces) {
      // Face indices beyond the records are skipped rather than read.
      if (i >= records.size()) continue;
      // Buttons are scoped by face index, so two faces with the same display name still get
      // distinct ids.
      const vo::gui::ScopedId face_id(static_cast<int>(i));
      const std::string name = style_display(i, fam, records);
      // List buttons are at least 200 wide; the current face shows as a toggled-on button.
      const auto r = vo::gui::button(ctx, name, details::has_rtl_letter(name), ButtonKind::toggle(i == p.face),
                                     {std::max(width, 200.0f), 0});
      if (r.clicked) {
        // Changing p.face here is noticed by show_preview's face_before comparison, which asks for
        // a repaint.
        p.face = i;
        ImGui::CloseCurrentPopup();
      }
      hover_text(ctx, r, vo::base::display(records[i].path), false);
    }
  }
}

}  // namespace

std::optional<std::string> typed_text_notice(Context& ctx, std::string_view family, std::string_view text, Lang lang) {
  // Empty text yields no notice, and so does text whose letters the family covers completely.
  if (text.empty()) return std::nullopt;
  const auto check = vo::preview::check(ctx, family, text);
  if (check.missing.empty()) return std::nullopt;
  return details::cat(pick(lang, "غير موجودة في هذا الخط", "Not in this font"), ": ",
                      vo::preview::missing_label(ctx, check.missing));
}

bool show_preview(Preview& p, Context& ctx, std::span<const Family> families, std::span<const FaceRecord> records,
                  const vo::langs::Profile& profile, Lang lang, vo::preview::PreviewFonts& fonts,
                  const std::function<void()>& under_name) {
  // These per-frame outputs are reset before any early return, so a frame that draws nothing
  // leaves them empty and false.
  p.languages.clear();
  p.waiting = false;
  // A family index out of range draws nothing and returns true, so the panel stays open.
  if (p.family >= families.size()) return true;
  const Family& fam = families[p.family];
  // A face outside the chosen family, for example left over from the previous family, falls back
  // to the family's representative.
  if (std::find(fam.faces.begin(), fam.faces.end(), p.face) == fam.faces.end()) p.face = fam.representative;
  if (p.face >= records.size()) return true;
  const bool r = rtl(lang);
  // A click that changes the view is seen after this frame's drawing: draw once more.
  const std::size_t face_before = p.face;
  const std::uint8_t tab_before = p.tab;

  bool keep_open = true;
  // Family name, with the close button at the far end.
  vo::dialogs::row(ctx, r, vo::dialogs::Cross::Center, [&] {
    // About 40 pixels are kept free for the close button, and the name never gets less than 20.
    const float room = std::max(vo::gui::available_width(ctx) - 40.0f, 20.0f);
    const std::string name = elide(ctx, fam.name, 20.0f, room);
    vo::gui::label(ctx, name, details::has_rtl_letter(name), ui(20), Tone::Strong);
    // This spacer leaves 30 pixels at the far end for the 26-wide close button, which pushes the
    // button there.
    vo::gui::allocate(ctx, {std::max(vo::gui::available_width(ctx) - 30.0f, 0.0f), 1.0f});
    if (vo::gui::button(ctx, "\u00D7", false, ButtonKind::toggle(false), {26.0f, 0.0f}).clicked) keep_open = false;
  });
  if (under_name) {
    space(3);
    under_name();
  }
  space(5);
  vo::dialogs::row(ctx, r, vo::dialogs::Cross::Center, [&] {
    vo::gui::label(ctx, pick(lang, "النمط", "Style"), r, ui(13), Tone::Normal);
    style_chooser(p, ctx, fam, records);
  });
  space(3);
  vo::dialogs::row(ctx, r, vo::dialogs::Cross::Center, [&] {
    vo::gui::label(ctx, pick(lang, "الحجم", "Size"), r, ui(13), Tone::Normal);
    const float w = std::min(vo::gui::available_width(ctx), 320.0f);
    vo::gui::place_next_item(ctx, {w, ImGui::GetFrameHeight()});
    ImGui::SetNextItemWidth(w);
    // Slider values are rounded to whole points.
    if (ImGui::SliderFloat("##preview-size", &p.size, kPreviewMinSize, kPreviewMaxSize, "%.0f pt"))
      p.size = std::round(p.size);
  });
  // Non-finite sizes are replaced with 32 before clamping, because std::clamp would pass NaN
  // through, since every comparison with NaN is false.
  p.size = std::clamp(std::isfinite(p.size) ? p.size : 32.0f, kPreviewMinSize, kPreviewMaxSize);

  const FaceRecord& shown = records[p.face];
  // Faces without a Unicode cmap get an explanation of their encoding above the tabs.
  if (!shown.cmap_kind.is_unicode()) {
    vo::gui::label(ctx, details::encoding(shown, lang), r, ui(13), Tone::Strong, side(lang));
    vo::gui::label(ctx,
                   pick(lang,
                        "يستخدم هذا الخط ترميز رموز أو ترميزاً قديماً. تعرض الخلايا معرّفات المحارف المربوطة فعلياً؛ "
                        "ولا تنطبق عليه عينات الجمل اللغوية.",
                        "This font uses symbol or legacy encoding. Cells show actual mapped glyph IDs; language "
                        "sentences are not applicable."),
                   r, ui(12), Tone::Weak, side(lang));
  }
  space(6);
  // The tab is resolved against this face before the buttons draw, so the highlighted button and
  // the view below use the same value.
  p.tab = shown_tab(p.tab, shown);
  vo::dialogs::row(ctx, r, vo::dialogs::Cross::Center, [&] {
    for (std::uint8_t t : offered_tabs(shown))
      if (vo::gui::button(ctx, tab_caption(t, lang), r, ButtonKind::toggle(t == p.tab)).clicked) p.tab = t;
  });
  ImGui::Separator();
  // The character map lives as long as the panel, so that its tab shows again at once, where
  // it was left, without the file read again; out of sight it lets go of its page textures.
  if (p.tab != kTabGlyphs && p.glyph_map) p.glyph_map->hide();

  switch (p.tab) {
    case kTabArabic:
    case kTabLanguages:
    case kTabWaterfall: {
      // Without a main language, the three sample tabs show a notice and request no font.
      if (!main_language(shown)) {
        vo::gui::label(ctx, tr(Text::NoCatalogueLanguage, lang), r, ui(13), Tone::Weak, side(lang));
        break;
      }
      fonts.request(shown);
      // No family is available while the font is loading or after it failed, and p.waiting is true
      // only in the loading case.
      const auto family = fonts.family(shown.id);
      if (!family) {
        const bool failed = fonts.failed(shown.id);
        p.waiting = !failed;
        vo::gui::label(ctx, tr(failed ? Text::CannotRender : Text::LoadingPreview, lang), r, ui(13), Tone::Weak,
                       side(lang));
        // A stored failure reason is shown under the notice, left to right.
        if (const auto reason = fonts.failure_reason(shown.id))
          vo::gui::label(ctx, *reason, false, ui(12), Tone::Weak, side(lang));
        break;
      }
      if (p.tab == kTabArabic)
        arabic_view(ctx, shown, *family, lang, profile);
      else if (p.tab == kTabWaterfall)
        waterfall_view(ctx, shown, profile, lang, *family);
      else
        languages_view(p, ctx, shown, profile, lang, *family);
      break;
    }
    case kTabGlyphs: {
      // The glyph map is created on first use and then kept in the Preview.
      if (!p.glyph_map) p.glyph_map = std::make_shared<GlyphMap>(ctx);
      const auto langs = supported_languages(shown, profile);
      std::optional<std::string_view> script;
      // The map gets the script of the first supported language, or none when the face supports no
      // profile language.
      if (!langs.empty()) script = langs.front()->script;
      p.glyph_map->show(shown, lang, script, p.size);
      break;
    }
    default: {
      // The Arabic script summary joins the facts once the face's font is loaded.
      std::vector<std::string> arabic;
      // Arabic summaries are gathered only for faces that write Arabic script and only once their
      // font has loaded. Until then, p.waiting stays true unless loading failed.
      if (writes_arabic_script(shown)) {
        fonts.request(shown);
        if (const auto family = fonts.family(shown.id)) {
          const ArabicTable& t = arabic_table(ctx, shown, *family);
          if (t.table)
            for (const LanguageEntry* l : arabic_view_languages(profile))
              for (const auto& lt : t.table->languages)
                if (lt.code == l->code) arabic.push_back(arabic_summary_line(lang, *l, lt.summary));
        } else {
          p.waiting = !fonts.failed(shown.id);
        }
      }
      details_view(ctx, shown, fam, lang, arabic);
      break;
    }
  }
  // A changed face or tab, or a click on close, asks for one more frame so that the change is
  // drawn.
  if (p.face != face_before || p.tab != tab_before || !keep_open) ctx.request_repaint();
  // The result is false only when the close button was clicked this frame.
  return keep_open;
}

}  // namespace vofont
