// Sections: the table · texts · cells · the view
#include "ui/arabic_view.h"

#include <algorithm>
#include <deque>
#include <map>

#include "ui/details.h"
#include "ui/kit.h"
#include "vo/base/utf8.h"
#include "vo/gui/bidi.h"
#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/loader.h"
#include "vo/preview/safety.h"

namespace vofont {

namespace ar = vo::arabic;
using vo::gui::Align;
using vo::gui::Color;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Rect;
using vo::gui::Tone;
using vo::gui::Vec2;

// ---- the table ----------------------------------------------------------------------------------

const ArabicTable& arabic_table(Context& ctx, const FaceRecord& face, std::string_view family) {
  // One ArabicTable lives in the context memory under a fixed key, so only the most recently asked
  // face's table is held and asking for another face rebuilds it.
  ArabicTable& held = ctx.memory().get_or_default<ArabicTable>("vofont-arabic-table");
  const std::string key = vo::preview::preview_name(face.id);
  // A cached error counts as a result too, so a face whose font fails to load or parse is not
  // retried on every frame; only a different face key starts a new build.
  if (held.face == key && (held.table || held.error)) return held;
  // The slot is reset before loading, so a table or error left over from the previous face can
  // never be returned for this one.
  held = ArabicTable{key, nullptr, std::nullopt};
  auto data = vo::preview::source(ctx, family);
  // Two failures are told apart here: the source call succeeding without bytes gives "no font
  // data", while a failed source call passes on its own error text.
  if (!data || !data->bytes) {
    held.error = data ? std::string("no font data") : data.error();
    return held;
  }
  auto table = ar::build_table(*data->bytes, data->index);
  // The built table is moved into a shared pointer to const, so callers share one read-only copy.
  if (table) held.table = std::make_shared<const ar::FaceTable>(std::move(*table));
  else held.error = table.error().message();
  return held;
}

namespace {

using SummaryList = std::vector<std::pair<std::string, ar::Summary>>;
// `faces` maps a preview name to its language summaries, and `order` keeps the keys in insertion
// order for eviction; lookups never move a key, so the oldest inserted face is dropped first, not
// the least recently used.
struct SummaryCache {
  std::map<std::string, SummaryList> faces;
  std::deque<std::string> order;  // oldest first
};

}  // namespace

// The whole face table is built, but only each language's code and summary are kept, which keeps
// hundreds of faces cheap to hold.
std::optional<ar::Summary> arabic_language_summary(Context& ctx, const FaceRecord& face, std::string_view family,
                                                   std::string_view code) {
  SummaryCache& cache = ctx.memory().get_or_default<SummaryCache>("vofont-arabic-summaries");
  const std::string key = vo::preview::preview_name(face.id);
  auto it = cache.faces.find(key);
  // A face whose data or table cannot be had still gets an empty list stored, so later calls for
  // it return nullopt without loading the font again.
  if (it == cache.faces.end()) {
    SummaryList list;
    if (auto data = vo::preview::source(ctx, family); data && data->bytes)
      if (auto table = ar::build_table(*data->bytes, data->index))
        for (const ar::LanguageTable& t : table->languages) list.emplace_back(t.code, t.summary);
    // Eviction happens before inserting, so at most kSummaryFaces (256) faces are held: with 256
    // held, the 257th face removes the first one inserted.
    if (cache.order.size() >= kSummaryFaces) {
      cache.faces.erase(cache.order.front());
      cache.order.pop_front();
    }
    cache.order.push_back(key);
    it = cache.faces.emplace(key, std::move(list)).first;
  }
  // Linear search through the face's languages; if a code appeared twice, the first entry would
  // win.
  for (const auto& [c, s] : it->second)
    if (c == code) return s;
  return std::nullopt;
}

bool writes_arabic_script(const FaceRecord& face) {
  // A face without a Unicode cmap is never offered the view, whatever languages it lists.
  if (!face.cmap_kind.is_unicode()) return false;
  return std::ranges::any_of(face.languages, [](const LanguageSupport& l) {
    const LanguageEntry* e = vo::langs::get(l.code);
    // A listed language counts only if the catalogue knows its code, its script is "Arab" and its
    // grade is not None.
    return e && e->script == "Arab" && l.grade != vo::fontindex::Grade::None;
  });
}

std::vector<const LanguageEntry*> arabic_view_languages(const vo::langs::Profile& profile) {
  std::vector<const LanguageEntry*> out;
  // Deduplicates by entry pointer and drops unknown codes (null) and non-Arabic-script entries, so
  // profile order is kept and catalogue languages already in the profile are not repeated.
  const auto add = [&](const LanguageEntry* e) {
    if (e && e->script == "Arab" && std::ranges::find(out, e) == out.end()) out.push_back(e);
  };
  for (const auto& e : profile.entries) add(vo::langs::get(e.code));
  // Beyond the user's own, the languages every font is listed under: a face that writes Arabic
  // writes a score of other Arabic-script languages, and a line and a button for each would bury
  // the table (the report command covers them all).
  for (std::size_t i = 0; i < vo::langs::kCatalogue.size(); ++i)
    if (vo::langs::listed_for_every_font(i)) add(&vo::langs::kCatalogue[i]);
  return out;
}

// ---- texts --------------------------------------------------------------------------------------

namespace {

std::string_view tr(Text key, Lang lang) { return get(key, lang); }
std::string_view name_of(const LanguageEntry& l, Lang lang) {
  // Only the Arabic interface uses the Arabic name; every other interface language gets the
  // English one.
  return lang == Lang::Arabic ? l.arabic_name : l.english_name;
}

}  // namespace

std::string arabic_summary_line(Lang lang, const LanguageEntry& l, const ar::Summary& s) {
  const std::string name(name_of(l, lang));
  // The digits answer is worked out once and shared by both layouts.
  const std::string_view digits = tr(s.digits ? Text::YesWord : Text::NoWord, lang);
  if (lang == Lang::Arabic) {
    // Arabic counts as "label: N", so that no noun has to agree with a number.
    std::string out = details::cat(name, " — ", tr(Text::SummaryAllForms, lang), ": ", s.complete_letters, " ",
                                   tr(Text::SummaryOf, lang), " ", s.letters);
    const auto part = [&](Text label, std::uint32_t n) {
      // Zero counts are left out entirely, so a complete face reads as just the letter count and
      // the digits answer; "؛" is the Arabic semicolon.
      if (n != 0) out += details::cat("؛ ", tr(label, lang), ": ", n);
    };
    part(Text::SummaryFormsReused, s.reused_forms);
    part(Text::SummaryFormsMissing, s.missing_forms);
    part(Text::SummaryMarksNotPositioned, s.unpositioned_marks);
    part(Text::SummaryMarksMissing, s.missing_marks);
    out += details::cat("؛ ", tr(Text::SummaryDigits, lang), ": ", digits);
    return out;
  }
  // English puts the count first, e.g. 30 complete of 32 letters gives "Persian: 30 of 32 … all
  // forms".
  std::string out = details::cat(name, ": ", s.complete_letters, " ", tr(Text::SummaryOf, lang), " ", s.letters, " ",
                                 tr(Text::SummaryAllForms, lang));
  const auto part = [&](Noun noun, Text what, std::uint32_t n) {
    // The noun kind goes to count together with n, so the number and its noun are built in one
    // call rather than joined here.
    if (n != 0) out += details::cat("; ", count(lang, n, noun), " ", tr(what, lang));
  };
  part(Noun::Form, Text::SummaryFormsReused, s.reused_forms);
  part(Noun::Form, Text::SummaryFormsMissing, s.missing_forms);
  part(Noun::Mark, Text::SummaryMarksNotPositioned, s.unpositioned_marks);
  part(Noun::Mark, Text::SummaryMarksMissing, s.missing_marks);
  // The digits part repeats the language name, giving "Persian digits: yes" as in the header's
  // example.
  out += details::cat("; ", name, " ", tr(Text::SummaryDigits, lang), ": ", digits);
  return out;
}

std::optional<std::string> arabic_missing_chip(Lang lang, const LanguageEntry& l, const ar::Summary& s) {
  const std::string name(name_of(l, lang));
  // Builds one chip in the interface's layout: "name — label: n" for Arabic, "name: <count> label"
  // otherwise.
  const auto chip = [&](Noun noun, Text label, std::uint32_t n) {
    if (lang == Lang::Arabic) return details::cat(name, " — ", tr(label, lang), ": ", n);
    return details::cat(name, ": ", count(lang, n, noun), " ", tr(label, lang));
  };
  // Only one chip is returned, in this priority: missing forms, then missing marks, then missing
  // digits; reused forms and unpositioned marks never produce a chip.
  if (s.missing_forms != 0) return chip(Noun::Form, Text::SummaryFormsMissing, s.missing_forms);
  // For example, with no missing forms but 2 missing marks, the chip reports the 2 marks even if
  // the digits are also absent.
  if (s.missing_marks != 0) return chip(Noun::Mark, Text::SummaryMarksMissing, s.missing_marks);
  if (!s.digits)
    return lang == Lang::Arabic ? details::cat(name, " — ", tr(Text::SummaryDigits, lang), ": ", tr(Text::NoWord, lang))
                                : details::cat(name, " ", tr(Text::SummaryDigits, lang), ": ", tr(Text::NoWord, lang));
  return std::nullopt;
}

// ---- cells --------------------------------------------------------------------------------------

namespace {

// The fills are translucent (alpha 46 to 80) so they tint the cell behind the glyph; green means
// present, amber reused or not positioned, red missing.
constexpr Color kPresentFill = Color::rgba(96, 176, 120, 46);
constexpr Color kReusedFill = Color::rgba(255, 208, 128, 70);
constexpr Color kMissingFill = Color::rgba(255, 96, 96, 80);
constexpr Color kMissingText = Color::rgb(255, 128, 128);
constexpr float kCellHeight = 64.0f;
constexpr float kGlyphSize = 26.0f;

// Labels, headings and counts use the proportional interface font at the given size; only samples
// are drawn in the face itself.
FontId ui(float size) { return FontId::proportional(size); }

// Column `i` of `n` across `row`, from the right under a right-to-left interface.
Rect column(const Rect& row, std::size_t i, std::size_t n, bool mirrored) {
  const float w = row.width() / static_cast<float>(n);
  // Mirroring reverses the column index: with n = 5, column 0 becomes k = 4, the rightmost slot.
  const std::size_t k = mirrored ? n - 1 - i : i;
  const float x = row.min.x + w * static_cast<float>(k);
  // A 2-pixel inset on every side leaves a 4-pixel gap between neighbouring columns.
  return {{x + 2, row.min.y + 2}, {x + w - 2, row.max.y - 2}};
}

// Text in the face, centred, only when every character of it is the face's own and shapes
// without .notdef; otherwise nothing is drawn (the cell says why).
bool paint_in_face(Context& ctx, std::string_view family, std::string_view text, float size, Vec2 centre) {
  if (!vo::preview::check(ctx, family, text).passes()) return false;
  vo::gui::paint_centered(ctx, ImGui::GetWindowDrawList(), text, true, FontId{size, std::string(family)},
                          ctx.style().text, centre);
  // The result tells the caller whether anything was drawn; digits_rows uses a false result to
  // draw its "missing" label instead.
  return true;
}

// Filled with 4-pixel rounded corners on the current window's draw list.
void fill(const Rect& r, Color c) { ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, c.to_u32(), 4.0f); }

void small(Context& ctx, std::string_view text, bool text_rtl, Vec2 centre, Color color) {
  // Cell captions use a 10-point interface font; text_rtl sets the caption's direction
  // independently of the interface.
  vo::gui::paint_centered(ctx, ImGui::GetWindowDrawList(), text, text_rtl, ui(10), color, centre);
}

std::string text_of(std::u32string_view s) { return vo::base::to_utf8(s); }

// The text that shows `form` of `c` in context.
std::string in_context(char32_t c, ar::Form form, bool tatweel) {
  // The joiner is the tatweel (U+0640) when the face joins with it, otherwise the zero-width
  // joiner (U+200D), which forces the joining forms invisibly.
  const char32_t j = tatweel ? 0x0640 : 0x200D;
  switch (form) {
    case ar::Form::Isolated: return text_of(std::u32string{c});
    // Final form: a joiner before the letter in logical order, so the letter joins on its leading
    // side only; initial puts the joiner after, medial on both sides.
    case ar::Form::Final: return text_of(std::u32string{j, c});
    case ar::Form::Medial: return text_of(std::u32string{j, c, j});
    case ar::Form::Initial: return text_of(std::u32string{c, j});
  }
  // Any value outside the four forms gives an empty string.
  return {};
}

// Maps each form to its column heading text; an unknown value falls back to the isolated heading.
Text form_heading(ar::Form f) {
  switch (f) {
    case ar::Form::Isolated: return Text::FormIsolated;
    case ar::Form::Final: return Text::FormFinal;
    case ar::Form::Medial: return Text::FormMedial;
    case ar::Form::Initial: return Text::FormInitial;
  }
  return Text::FormIsolated;
}

void heading(Context& ctx, std::string_view text, Lang lang) {
  // 10 pixels above and 4 below set each section apart; the title uses a 15-point strong label
  // aligned to the interface's side.
  kit::space(10);
  vo::gui::label(ctx, text, rtl(lang), ui(15), Tone::Strong, kit::side(lang));
  kit::space(4);
}

void fact_line(Context& ctx, std::string_view text, Lang lang, Tone tone = Tone::Normal) {
  // Plain 12-point statement lines, with an optional tone such as Weak or Strong.
  vo::gui::label(ctx, text, rtl(lang), ui(12), tone, kit::side(lang));
}

void hover(Context& ctx, const Rect& r, std::string_view text, bool text_rtl) {
  // The window must also be hovered, so a cell covered by another window shows no tooltip.
  if (ImGui::IsMouseHoveringRect(r.min, r.max) && ImGui::IsWindowHovered()) show_tooltip(ctx, text, text_rtl);
}

// ---- the view -----------------------------------------------------------------------------------

void forms_table(Context& ctx, const ar::LanguageTable& t, const std::string& family, bool tatweel, Lang lang) {
  // Column order after the letter column; the cells below rely on the Form enum's values running 0
  // to 3 in this same order.
  static constexpr ar::Form kForms[] = {ar::Form::Isolated, ar::Form::Final, ar::Form::Medial, ar::Form::Initial};
  const float width = vo::gui::available_width(ctx);
  const bool mirrored = rtl(lang);
  // Headings: letter, then the four forms.
  const auto head = vo::gui::allocate(ctx, {width, 22.0f});
  // Five columns: 0 holds the letter, 1 to 4 the forms in kForms order.
  small(ctx, tr(Text::ArabicLetterColumn, lang), rtl(lang), column(head.rect, 0, 5, mirrored).center(),
        ctx.style().text);
  for (std::size_t i = 0; i < 4; ++i)
    small(ctx, tr(form_heading(kForms[i]), lang), rtl(lang), column(head.rect, i + 1, 5, mirrored).center(),
          ctx.style().text);
  for (const ar::Letter& l : t.letters) {
    const auto row = vo::gui::allocate(ctx, {width, kCellHeight});
    // The row's space is allocated before the visibility check, so skipping the painting of
    // off-screen rows keeps the table's full scroll height.
    if (!row.visible) continue;
    const Rect letter = column(row.rect, 0, 5, mirrored);
    fill(letter, Color::rgba(255, 255, 255, 12));
    // The bare letter is drawn in the interface font, not the face, so it shows even when the face
    // lacks it; its code point sits below it.
    vo::gui::paint_centered(ctx, ImGui::GetWindowDrawList(), text_of(std::u32string{l.code_point}), true, ui(18),
                            ctx.style().text, {letter.center().x, letter.min.y + 22});
    small(ctx, vo::preview::code_point_text(l.code_point), false, {letter.center().x, letter.max.y - 14},
          palette::kWeak);
    for (const ar::FormCell& f : l.forms) {
      // The form's enum value plus one picks its column, so it lands under the heading drawn from
      // kForms.
      const std::size_t i = static_cast<std::size_t>(f.form) + 1;
      const Rect cell = column(row.rect, i, 5, mirrored);
      const Color color = f.state == ar::FormState::Present  ? kPresentFill
                          : f.state == ar::FormState::Reused ? kReusedFill
                                                             : kMissingFill;
      fill(cell, color);
      const Vec2 glyph_at{cell.center().x, cell.min.y + 26};
      // Missing forms are not painted; present and reused forms are shaped in context with the
      // joiner chosen by `tatweel`.
      if (f.state != ar::FormState::Missing)
        paint_in_face(ctx, family, in_context(l.code_point, f.form, tatweel), kGlyphSize, glyph_at);
      const Text state = f.state == ar::FormState::Present  ? Text::FormPresent
                         : f.state == ar::FormState::Reused ? Text::FormReused
                                                            : Text::FormMissing;
      small(ctx, tr(state, lang), rtl(lang), {cell.center().x, cell.max.y - 12},
            f.state == ar::FormState::Missing ? kMissingText : ctx.style().text);
      // The tooltip identifies the cell by code point, form and the glyph number the table
      // recorded for it.
      hover(ctx, cell, details::cat(vo::preview::code_point_text(l.code_point), " · ", tr(form_heading(f.form), lang),
                                    " · ", tr(Text::GlyphNumber, lang), " ", f.glyph),
            rtl(lang));
    }
  }
}

// Three columns per mark: a sample, its code point and its state; the state cell carries the
// colour.
void marks_list(Context& ctx, const ar::LanguageTable& t, const std::string& family, Lang lang) {
  const float width = vo::gui::available_width(ctx);
  const bool mirrored = rtl(lang);
  for (const ar::Mark& m : t.marks) {
    const auto row = vo::gui::allocate(ctx, {width, 44.0f});
    if (!row.visible) continue;
    const Rect sample = column(row.rect, 0, 3, mirrored);
    const Rect code = column(row.rect, 1, 3, mirrored);
    const Rect state = column(row.rect, 2, 3, mirrored);
    const Color c = m.state == ar::MarkState::Attached        ? kPresentFill
                    : m.state == ar::MarkState::NotPositioned ? kReusedFill
                                                              : kMissingFill;
    fill(state, c);
    if (m.state != ar::MarkState::Missing)
      paint_in_face(ctx, family, text_of(std::u32string{0x0628, m.code_point}), kGlyphSize, sample.center());
    small(ctx, vo::preview::code_point_text(m.code_point), false, code.center(), palette::kWeak);
    const Text s = m.state == ar::MarkState::Attached        ? Text::MarkPositioned
                   : m.state == ar::MarkState::NotPositioned ? Text::MarkNotPositioned
                                                             : Text::MarkMissing;
    small(ctx, tr(s, lang), rtl(lang), state.center(),
          m.state == ar::MarkState::Missing ? kMissingText : ctx.style().text);
  }
}

void ligatures_list(Context& ctx, const ar::FaceTable& t, const std::string& family, Lang lang) {
  const float width = vo::gui::available_width(ctx);
  const bool mirrored = rtl(lang);
  // Same joiner choice as in_context: tatweel when the face joins with it, otherwise ZWJ.
  const char32_t joiner = t.joins_with_tatweel ? 0x0640 : 0x200D;
  std::vector<const ar::Ligature*> all;
  for (const ar::Ligature& l : t.lam_alef) all.push_back(&l);
  // The Allah ligature always comes after the lam-alef entries, in one loop with them.
  all.push_back(&t.allah);
  for (const ar::Ligature* l : all) {
    const auto row = vo::gui::allocate(ctx, {width, 44.0f});
    if (!row.visible) continue;
    const Rect sample = column(row.rect, 0, 3, mirrored);
    const Rect name = column(row.rect, 1, 3, mirrored);
    const Rect state = column(row.rect, 2, 3, mirrored);
    std::u32string text = l->text;
    // A ligature whose context is Final gets a joiner before it, so the sample shows its joined
    // form.
    if (l->context == ar::Form::Final) text.insert(text.begin(), joiner);
    const bool formed = l->ligates || l->contextual;
    // Red when not formed; amber when it ligates by a feature other than rlig; green when formed
    // by rlig or only by contextual pair forms.
    fill(state, formed ? (l->ligates && !l->by_rlig ? kReusedFill : kPresentFill) : kMissingFill);
    // Unlike letters and marks, the sample is attempted whatever the state, so an unformed
    // ligature shows how it actually renders.
    paint_in_face(ctx, family, text_of(text), kGlyphSize, sample.center());
    small(ctx, tr(l == &t.allah ? Text::AllahLigature : Text::LamAlefLigature, lang), rtl(lang), name.center(),
          palette::kWeak);
    // The label follows a priority: rlig first, then another ligating feature, then pair forms,
    // else not formed.
    const Text s = l->by_rlig      ? Text::LigatureByRlig
                   : l->ligates    ? Text::LigatureOtherFeature
                   : l->contextual ? Text::LigaturePairForms
                                   : Text::LigatureNotFormed;
    small(ctx, tr(s, lang), rtl(lang), state.center(), formed ? ctx.style().text : kMissingText);
  }
  // Each mark-order row paints both marks on beh in the given order; green when the two orders
  // render alike, red when they differ.
  for (const ar::MarkOrder& o : t.mark_orders) {
    const auto row = vo::gui::allocate(ctx, {width, 44.0f});
    if (!row.visible) continue;
    const Rect sample = column(row.rect, 0, 3, mirrored);
    const Rect name = column(row.rect, 1, 3, mirrored);
    const Rect state = column(row.rect, 2, 3, mirrored);
    fill(state, o.alike ? kPresentFill : kMissingFill);
    paint_in_face(ctx, family, text_of(std::u32string{0x0628, o.first, o.second}), kGlyphSize, sample.center());
    small(ctx, details::cat(vo::preview::code_point_text(o.first), " + ", vo::preview::code_point_text(o.second)),
          false, name.center(), palette::kWeak);
    small(ctx, tr(o.alike ? Text::OrdersAlike : Text::OrdersDiffer, lang), rtl(lang), state.center(),
          o.alike ? ctx.style().text : kMissingText);
  }
}

void digits_rows(Context& ctx, const ar::LanguageTable& t, const std::string& family, Lang lang) {
  const float width = vo::gui::available_width(ctx);
  const bool mirrored = rtl(lang);
  // Two columns per digit set: its name and a sample of all its digits in one string.
  const auto row_of = [&](Text label, const std::vector<ar::Digit>& digits) {
    const auto row = vo::gui::allocate(ctx, {width, 44.0f});
    const Rect name = column(row.rect, 0, 2, mirrored);
    const Rect sample = column(row.rect, 1, 2, mirrored);
    // A set counts only if every digit has a local glyph; an empty set passes, as all_of is true
    // on an empty range.
    const bool all = std::ranges::all_of(digits, [](const ar::Digit& d) { return d.local_glyph != 0; });
    fill(sample, all ? kPresentFill : kMissingFill);
    small(ctx, tr(label, lang), rtl(lang), name.center(), palette::kWeak);
    std::u32string text;
    for (const ar::Digit& d : digits) text += d.code_point;
    // The "missing" label appears when a digit lacks a glyph or when the face check refuses the
    // sample text.
    if (!all || !paint_in_face(ctx, family, text_of(text), 22.0f, sample.center()))
      small(ctx, tr(Text::FormMissing, lang), rtl(lang), sample.center(), kMissingText);
  };
  row_of(Text::ArabicIndicDigits, t.arabic_indic);
  row_of(Text::ExtendedDigits, t.extended);
  // A weak closing line states whether the face has local digit forms, read from the language's
  // summary.
  fact_line(ctx, details::cat(tr(Text::LocalDigitForms, lang), ": ",
                              tr(t.summary.local_digits ? Text::YesWord : Text::NoWord, lang)),
            lang, Tone::Weak);
}

}  // namespace

void arabic_view(Context& ctx, const FaceRecord& face, const std::string& family, Lang lang,
                 const vo::langs::Profile& profile) {
  // The table is cached per face, so calling this every frame only builds it when the face
  // changes.
  const ArabicTable& held = arabic_table(ctx, face, family);
  if (!held.table) {
    fact_line(ctx, tr(Text::CannotInspectArabic, lang), lang, Tone::Strong);
    // The error text is drawn left-to-right in a weak tone beneath the Strong notice.
    if (held.error) vo::gui::label(ctx, *held.error, false, ui(12), Tone::Weak, kit::side(lang));
    return;
  }
  const ar::FaceTable& table = *held.table;
  const auto languages = arabic_view_languages(profile);
  const auto table_of = [&](const LanguageEntry* l) -> const ar::LanguageTable* {
    auto it = std::ranges::find(table.languages, l->code, &ar::LanguageTable::code);
    return it == table.languages.end() ? nullptr : &*it;
  };
  // The chosen language code persists in context memory across frames and across faces.
  std::string& chosen = ctx.memory().get_or_default<std::string>("vofont-arabic-view-language");
  // With no Arabic-script languages at all, nothing further is drawn.
  if (languages.empty()) return;
  // A stale choice, such as one left by a profile change, falls back to the first language in view
  // order.
  if (std::ranges::none_of(languages, [&](const LanguageEntry* l) { return l->code == chosen; }))
    chosen = std::string(languages.front()->code);

  // The summary of every language, the chosen one strong, each a button that chooses it.
  const vo::gui::ScopedColumnRtl column_dir(ctx, rtl(lang));
  for (const LanguageEntry* l : languages) {
    const ar::LanguageTable* t = table_of(l);
    // Languages the face's table does not cover get no summary line.
    if (!t) continue;
    const vo::gui::ScopedId id(l->code);
    const auto r = vo::gui::label(ctx, arabic_summary_line(lang, *l, t->summary), rtl(lang), ui(12),
                                  l->code == chosen ? Tone::Strong : Tone::Weak, kit::side(lang));
    // Clicking a summary line chooses that language; `shown` is worked out afterwards, so the
    // change takes effect in this same frame.
    if (ImGui::IsMouseHoveringRect(r.rect.min, r.rect.max) && ImGui::IsMouseClicked(0)) chosen = std::string(l->code);
  }
  // The search always finds a match: `chosen` was reset above to a listed code, and clicks only
  // ever set listed codes.
  const LanguageEntry* shown = *std::ranges::find_if(languages, [&](const LanguageEntry* l) { return l->code == chosen; });
  const ar::LanguageTable* t = table_of(shown);
  // If the chosen language is missing from the face's table, only the summaries are shown.
  if (!t) return;
  // The letters of the chosen language that lack a form, where the eye lands first.
  std::u32string lacking;
  // A letter is listed when any one of its forms is missing, even if the others are present.
  for (const ar::Letter& l : t->letters)
    if (std::ranges::any_of(l.forms, [](const ar::FormCell& f) { return f.state == ar::FormState::Missing; }))
      lacking += l.code_point;
  if (!lacking.empty()) {
    std::string line = details::cat(tr(Text::LettersMissingForms, lang), " (", name_of(*shown, lang), "): ");
    for (std::size_t i = 0; i < lacking.size(); ++i) {
      if (i) line += " · ";
      line += vo::preview::ui_character(ctx, lacking[i]);
    }
    // The line is laid out bidirectionally and wrapped to the available width first, so its height
    // can size the row it is painted into.
    const auto layout = vo::gui::BidiLayout::with_format(ctx, line, rtl(lang), {ui(13)}, vo::gui::available_width(ctx));
    const auto r = vo::gui::allocate(ctx, {vo::gui::available_width(ctx), layout.height});
    layout.paint(ctx, ImGui::GetWindowDrawList(), r.rect, kit::side(lang), kMissingText);
  }
  kit::space(4);
  // Language chooser.
  vo::gui::begin_row(ctx, rtl(lang));
  for (const LanguageEntry* l : languages) {
    const vo::gui::ScopedId id(l->code);
    // The toggle is on for the shown language; a click stores the new choice and asks for a
    // repaint so the next frame draws it.
    if (vo::gui::button(ctx, name_of(*l, lang), rtl(lang), vo::gui::ButtonKind::toggle(l == shown)).clicked) {
      chosen = std::string(l->code);
      ctx.request_repaint();
    }
  }
  vo::gui::end_row(ctx);
  ImGui::Separator();

  // The child's id includes the face's preview name, so each face gets its own scroll region.
  const std::string id = details::cat("preview-arabic-", vo::preview::preview_name(face.id));
  if (const vo::gui::ScopedChild child(id.c_str()); child) {
    const vo::gui::ScopedColumnRtl column(ctx, rtl(lang));
    // When the face does not join with tatweel, a note explains that the joining forms below are
    // forced with ZWJ.
    if (!table.joins_with_tatweel) fact_line(ctx, tr(Text::FormsForcedWithZwj, lang), lang, Tone::Weak);
    heading(ctx, details::cat(tr(Text::JoiningFormsHeading, lang), " · ", name_of(*shown, lang)), lang);
    forms_table(ctx, *t, family, table.joins_with_tatweel, lang);
    heading(ctx, tr(Text::MarksHeading, lang), lang);
    marks_list(ctx, *t, family, lang);
    heading(ctx, tr(Text::LigaturesHeading, lang), lang);
    ligatures_list(ctx, table, family, lang);
    heading(ctx, tr(Text::TatweelHeading, lang), lang);
    // Three cases: no tatweel, tatweel with a positive advance, or tatweel present with no width.
    const Text tatweel = !table.tatweel.present        ? Text::TatweelAbsent
                         : table.tatweel.advance > 0 ? Text::TatweelStretches
                                                     : Text::TatweelNoWidth;
    fact_line(ctx, tr(tatweel, lang), lang);
    fact_line(ctx, tr(table.tatweel.jalt ? Text::JaltPresent : Text::JaltAbsent, lang), lang);
    fact_line(ctx, tr(table.tatweel.curs ? Text::CursPresent : Text::CursAbsent, lang), lang);
    if (table.tatweel.present) {
      const auto row = vo::gui::allocate(ctx, {vo::gui::available_width(ctx), 48.0f});
      // The stretching sample is drawn only when the face has a tatweel, and still only if the
      // face check passes.
      paint_in_face(ctx, family, "بـــب بب", kGlyphSize, row.rect.center());
    }
    heading(ctx, tr(Text::DigitsHeading, lang), lang);
    digits_rows(ctx, *t, family, lang);
    kit::space(12);
  }
}

}  // namespace vofont
