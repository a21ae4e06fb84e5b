// Sections: helpers · status texts · search field · panels · frame
#include "ui/main_window.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "ui/app.h"
#include "ui/grid.h"
#include "version.h"
#include "vo/base/path.h"
#include "vo/base/utf8.h"
#include "vo/dialogs/icons.h"
#include "vo/dialogs/row.h"
#include "vo/fonts/styles.h"
#include "vo/gui/scoped.h"

namespace vofont {

using vo::dialogs::Cross;
using vo::gui::Align;
using vo::gui::ButtonKind;
using vo::gui::Color;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Rect;
using vo::gui::ScopedChild;
using vo::gui::ScopedColumnRtl;
using vo::gui::ScopedDisabled;
using vo::gui::ScopedDrawClip;
using vo::gui::ScopedId;
using vo::gui::ScopedStyleColor;
using vo::gui::ScopedStyleVar;
using vo::gui::ScopedTooltip;
using vo::gui::ScopedWindow;
using vo::gui::Tone;
using vo::gui::Vec2;
using kit::font;
using kit::side;
using kit::space;
using kit::tr;
using kit::unwrapped_label;
using kit::vec;

// ---- helpers ------------------------------------------------------------------------------------

namespace {

constexpr const char* kSearchId = "font-search";

void vertical_separator(Context& ctx) {
  // A 1-pixel-wide item, 70% of the frame height, with a line drawn down its left edge to separate
  // groups in the status bar.
  const auto r = vo::gui::allocate(ctx, {1.0f, ImGui::GetFrameHeight() * 0.7f});
  ImGui::GetWindowDrawList()->AddLine({r.rect.min.x, r.rect.min.y}, {r.rect.min.x, r.rect.max.y},
                                      palette::kBorder.to_u32(), 1.0f);
}

// A fixed panel: an undecorated ImGui window at `rect`. Its colour and padding apply to the
// window itself, so they are popped once it has begun.
ScopedWindow panel(const char* id, const Rect& rect, Color fill, Vec2 padding) {
  // Position and size are set every frame with no condition, so each panel follows the display
  // size.
  ImGui::SetNextWindowPos(rect.min);
  ImGui::SetNextWindowSize(rect.size());
  const ScopedStyleColor bg(ImGuiCol_WindowBg, vec(fill));
  ScopedStyleVar vars(ImGuiStyleVar_WindowPadding, padding);
  vars.push(ImGuiStyleVar_WindowRounding, 0.0f);
  // The ScopedWindow is returned by value, so the window ends when the caller's variable leaves
  // scope. The colour and padding guards pop earlier, when this function returns.
  return ScopedWindow(id, nullptr,
                      ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                          ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
}

std::string decimal(std::uint64_t n) { return std::to_string(n); }

std::string mib(std::uint64_t bytes) {
  char buf[32];
  // Example: 3,670,016 bytes gives "3.5".
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buf;
}

std::string mib_limit(std::uint64_t bytes) {
  // Whole MiB limits read as whole numbers ("32"), others with one decimal.
  if (bytes % (1024 * 1024) == 0) return decimal(bytes / (1024 * 1024));
  return mib(bytes);
}

}  // namespace

// ---- status texts -------------------------------------------------------------------------------

std::string status_counts(Lang lang, std::uint64_t families, std::uint64_t skipped, std::uint64_t failures) {
  // Skipped files and preview failures are shown as one sum here; status_tooltip reports them
  // separately. Example: 3 skipped and 2 failures gives "5" before the suffix.
  std::string s = count(lang, families, Noun::Family);
  s += " \u00B7 ";
  s += decimal(skipped + failures);
  s += ' ';
  s += tr(Text::SkippedSuffix, lang);
  return s;
}

std::string status_tooltip(Lang lang, std::uint64_t skipped, std::uint64_t failures) {
  const bool ar = lang == Lang::Arabic;
  // Only Arabic has its own wording here. Every other language gets the English text, written
  // inline rather than taken from the Text table.
  std::string s = ar ? "ملفات مستبعدة من الفحص" : "Scan omissions";
  s += ": " + decimal(skipped) + " \u00B7 ";
  s += ar ? "تعذّر المعاينة" : "Preview failures";
  s += ": " + decimal(failures);
  return s;
}

std::string skipped_line(Lang lang, const SkippedFile& file) {
  const bool ar = lang == Lang::Arabic;
  std::string s = vo::base::display(file.path.filename());
  s += ": ";
  if (file.reason.kind == SkipReason::Kind::TooLarge) {
    s += ar ? "أكبر من حد المعاينة" : "too large to preview";
    // U+2066 and U+2069 (left-to-right isolate and its pop) keep "x MiB > y MiB" in left-to-right
    // order inside Arabic text.
    s += " (\u2066";
    s += mib(file.bytes) + " MiB > " + mib_limit(file.reason.limit_bytes) + " MiB";
    s += "\u2069 ";
    s += ar ? "الحد" : "limit";
    s += ")";
  } else {
    // Any reason other than TooLarge ends up here.
    s += ar ? "تعذّرت المعاينة: الخط غير مدعوم أو غير صالح" : "cannot preview: unsupported or invalid font";
  }
  return s;
}

// ---- search field -------------------------------------------------------------------------------

// The search field: what it shows, its caret and its selection go through the bidirectional
// layout so that typed Arabic is shaped and runs right to left. Its text grows as long as typed
// or pasted.
namespace {

bool search_field(FontApp& app, Context& ctx, float width) {
  vo::gui::TextFieldOptions options;
  // The direction follows the typed text. While the field is empty it follows the interface
  // language, so the placeholder reads in the interface's direction.
  options.rtl = app.search_text.empty() ? rtl(app.lang) : data_rtl(app.search_text);
  options.align = side(app.lang);
  // The focus request lasts one frame: it is cleared right after being read, so a Ctrl+F from
  // shortcuts focuses the field only once.
  options.request_focus = app.focus_search;
  app.focus_search = false;
  const auto r = vo::gui::text_field(ctx, kSearchId, app.search_text, tr(Text::SearchFonts, app.lang), options, width);
  // Recorded so that keyboard() leaves the arrow keys, Enter and Space to the field while it is
  // being edited.
  app.search_has_focus = r.active;
  // A true result makes central mark the rows dirty.
  return r.changed;
}

// ---- panels -------------------------------------------------------------------------------------

void header(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    vo::dialogs::badge(ctx, 25.0f);
    vo::gui::label(ctx, kAppName, false, font(18.0f), Tone::Strong);
    vo::gui::label(ctx, " / ", false, font(14.0f), Tone::Weak);
    vo::gui::label(ctx, tr(Text::FontLibrary, lang), rtl(lang), font(13.0f), Tone::Normal);
    // 450 is held back for the buttons that follow. The gap is rounded down to a multiple of 1/32;
    // for example, 100.05 becomes 100.03125.
    const float gap = std::max(vo::gui::available_width(ctx) - 450.0f, 0.0f);
    vo::gui::allocate(ctx, {std::floor(gap * 32.0f) / 32.0f, 1.0f});
    // A click is ignored while a chooser already exists, so only one chooser is open at a time.
    if (vo::gui::button(ctx, tr(Text::AddFonts, lang), rtl(lang), ButtonKind::normal()).clicked && !app.manage.chooser) {
      app.manage.chooser.emplace();
      const char* home = std::getenv("HOME");
      // The chooser starts in $HOME, or in the filesystem root when HOME is unset or empty.
      app.manage.chooser->open(home != nullptr && *home != '\0' ? home : "/");
    }
    if (vo::gui::button(ctx, tr(Text::PreferencesMenu, lang), rtl(lang), ButtonKind::toggle(false)).clicked)
      app.prefs_open = true;
    if (vo::gui::button(ctx, tr(Text::AboutMenu, lang), rtl(lang), ButtonKind::toggle(false)).clicked)
      app.about_open = true;
    // The caption names the other language and takes its direction.
    const bool to_arabic = lang == Lang::English;
    if (vo::gui::button(ctx, to_arabic ? "\u0627\u0644\u0639\u0631\u0628\u064A\u0629" : "English", to_arabic,
                        ButtonKind::normal())
            .clicked) {
      app.lang = to_arabic ? Lang::Arabic : Lang::English;
      // Changing the language marks the rows dirty, so they are rebuilt on the next layout_rows.
      app.rows.rows_dirty = true;
    }
  });
}

void status_bar(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    chip(ctx, tr(Text::AlphaTag, lang), palette::kAccent);
    vo::gui::label(ctx, tr(Text::LocalLibrary, lang), rtl(lang), font(13.0f), Tone::Normal);
    vertical_separator(ctx);
    const auto counts = vo::gui::label(
        ctx, status_counts(lang, app.library.families.size(), app.skipped_count, app.preview_failures), rtl(lang),
        font(11.0f), Tone::Weak);
    // Hover is tested against the label's rectangle. The tooltip then splits the combined count
    // into its two parts.
    if (counts.visible && ImGui::IsMouseHoveringRect(counts.rect.min, counts.rect.max)) {
      const ScopedTooltip tip;
      unwrapped_label(ctx, status_tooltip(lang, app.skipped_count, app.preview_failures), rtl(lang),
                      ctx.style().body, Tone::Normal);
    }
    // manage_status gives an optional line; when there is one, it gets its own separator after it.
    if (const auto line = manage_status(app)) {
      vo::gui::label(ctx, *line, rtl(lang), font(11.0f), Tone::Weak);
      vertical_separator(ctx);
    }
    if (app.rescanning) {
      std::string line(tr(Text::IndexingFonts, lang));
      // Progress can be absent during a rescan; the line then reads 0/0.
      const std::uint64_t done = app.progress ? app.progress->done : 0;
      const std::uint64_t total = app.progress ? app.progress->total : 0;
      line += " \u2066" + decimal(done) + "/" + decimal(total) + "\u2069";
      vo::gui::label(ctx, line, rtl(lang), font(11.0f), Tone::Weak);
    } else {
      vo::gui::label(ctx, tr(Text::ReadyLabel, lang), rtl(lang), font(13.0f), Tone::Normal);
    }
  });
}

void sidebar(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  const Align align = side(lang);
  space(12.0f);
  vo::gui::label(ctx, tr(Text::FontsHeading, lang), rtl(lang), font(13.0f), Tone::Normal, align);
  space(10.0f);
  // Each entry pairs a caption with the filter it selects. An entry is drawn as selected when
  // app.filter equals its filter.
  const std::pair<Text, Filter> entries[] = {
      {Text::AllFonts, Filter{Filter::Kind::All, {}}},
      {Text::YourLanguages, Filter{Filter::Kind::YourLanguages, {}}},
      {Text::ByLanguage, Filter{Filter::Kind::ByLanguage, {}}},
      {Text::InternationalOnly, Filter{Filter::Kind::International, {}}},
      {Text::ArabicStyles, Filter::arabic_style(std::nullopt)},
      {Text::SymbolsLegacy, Filter{Filter::Kind::Symbols, {}}},
      {Text::InstalledByYou, Filter{Filter::Kind::Installed, {}}},
      {Text::DisabledFonts, Filter{Filter::Kind::Disabled, {}}},
      {Text::Duplicates, Filter{Filter::Kind::Duplicates, {}}},
  };
  for (const auto& [key, f] : entries) {
    if (navigation_button(ctx, tr(key, lang), lang, app.filter == f, {196.0f, 31.0f}).clicked) {
      app.filter = f;
      app.rows.rows_dirty = true;
    }
  }
  // The per-style entries appear only while an Arabic style filter is active, and they are
  // narrower and shorter than the main entries. ScopedId gives each one an id per style.
  if (app.filter.kind == Filter::Kind::ArabicStyle) {
    for (const vo::fonts::ArabicStyle s : vo::fonts::kAllArabicStyles) {
      const std::string_view name = lang == Lang::Arabic ? vo::fonts::arabic_name(s) : vo::fonts::english_name(s);
      const bool selected = app.filter.style == s;
      const ScopedId id(static_cast<int>(s));
      if (navigation_button(ctx, name, lang, selected, {185.0f, 25.0f}).clicked) {
        app.filter = Filter::arabic_style(s);
        app.rows.rows_dirty = true;
      }
    }
  }
  space(18.0f);
  ImGui::Separator();
  if (vo::gui::button(ctx, tr(Text::LanguagesMenu, lang), rtl(lang), ButtonKind::toggle(false)).clicked)
    app.prefs_open = true;
  // Disabled while a scan runs: no clicks, and its text in the weak colour. The click below
  // starts a scan; the guards undo what they did, whatever the click changed.
  const bool busy = app.rescanning;
  const ScopedDisabled disabled(busy);
  const ScopedStyleColor weak(busy, ImGuiCol_Text, vec(palette::kWeak, 140));
  // The !busy check repeats the disabled state, so this click cannot start a second scan while one
  // is running.
  if (vo::gui::button(ctx, tr(Text::RescanFonts, lang), rtl(lang), ButtonKind::normal()).clicked && !busy)
    app.rescan(ctx);
}

void skipped_notices(FontApp& app, Context& ctx) {
  if (app.skipped_files.empty()) return;
  const Lang lang = app.lang;
  // Each row is 32 plus the item spacing, and the list shows at most 76 pixels before it scrolls.
  // Example: with spacing 6, rows are 38 high, so one file gives 38, and two or more give 76.
  const float row_h = ImGui::GetStyle().ItemSpacing.y + 32.0f;
  const ScopedStyleVar padding(ImGuiStyleVar_WindowPadding, {8.0f, 8.0f});
  const ScopedStyleColor bg(ImGuiCol_ChildBg, vec(palette::kPanel));
  const float inner = std::min(76.0f, row_h * static_cast<float>(app.skipped_files.size()));
  // The outer frame is 16 taller than the list to hold 8 of padding above and below, and it never
  // scrolls; the inner list does the scrolling.
  if (const ScopedChild frame("skipped-font-files-frame", {0.0f, inner + 16.0f}, true, ImGuiWindowFlags_NoScrollbar);
      frame) {
    if (const ScopedChild list("skipped-font-files", {0.0f, inner}, false); list) {
      const ScopedColumnRtl column(ctx, rtl(lang));
      ImGuiListClipper clipper;
      // The clipper only submits rows in view, which depends on every row being exactly row_h. The
      // SetCursorPosY below enforces that whatever height the label takes.
      clipper.Begin(static_cast<int>(app.skipped_files.size()), row_h);
      while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const SkippedFile& f = app.skipped_files[static_cast<std::size_t>(i)];
          const float top = ImGui::GetCursorPosY();
          const auto r = vo::gui::label(ctx, skipped_line(lang, f), rtl(lang), font(11.0f), Tone::Weak, side(lang));
          // Both tests are needed: a label's rectangle can extend past the clipped list, so the
          // list window itself must also be hovered.
          if (ImGui::IsMouseHoveringRect(r.rect.min, r.rect.max) && ImGui::IsWindowHovered()) {
            const ScopedTooltip tip;
            // The row shows only the file name; the tooltip shows the full path, laid out left to
            // right.
            unwrapped_label(ctx, vo::base::display(f.path), false, ctx.style().body, Tone::Normal);
          }
          ImGui::SetCursorPosY(top + row_h);
        }
      }
    }
  }
  space(8.0f);
}

Text filter_caption(const Filter& f) {
  switch (f.kind) {
    case Filter::Kind::All: return Text::AllFonts;
    case Filter::Kind::YourLanguages: return Text::YourLanguages;
    case Filter::Kind::ByLanguage: return Text::ByLanguage;
    case Filter::Kind::International: return Text::InternationalOnly;
    case Filter::Kind::Symbols: return Text::SymbolsLegacy;
    case Filter::Kind::ArabicStyle: return Text::ArabicStyles;
    case Filter::Kind::Installed: return Text::InstalledByYou;
    case Filter::Kind::Disabled: return Text::DisabledFonts;
    case Filter::Kind::Duplicates: return Text::Duplicates;
  }
  // Reached only for a kind value outside the listed enumerators.
  return Text::AllFonts;
}

void central(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    vo::gui::label(ctx, tr(filter_caption(app.filter), lang), rtl(lang), font(24.0f), Tone::Strong);
  });
  // The title is taller than the strip; keep what follows below it.
  space(8.0f + 12.0f);
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    // The field is at least 80 wide, even when the row has less room.
    if (search_field(app, ctx, std::max(vo::gui::available_width(ctx), 80.0f))) app.rows.rows_dirty = true;
  });
  space(4.0f);
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    vo::gui::label(ctx, tr(Text::SortLabel, lang), rtl(lang), font(13.0f));
    // The two sort buttons work as a pair. Clicking the one already active still marks the rows
    // dirty.
    if (vo::gui::button(ctx, tr(Text::ByLanguage, lang), rtl(lang), ButtonKind::toggle(!app.sort_az)).clicked) {
      app.sort_az = false;
      app.rows.rows_dirty = true;
    }
    if (vo::gui::button(ctx, tr(Text::AToZ, lang), rtl(lang), ButtonKind::toggle(app.sort_az)).clicked) {
      app.sort_az = true;
      app.rows.rows_dirty = true;
    }
  });
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    vo::gui::label(ctx, tr(Text::SampleSize, lang), rtl(lang), font(13.0f));
    const float w = std::min(220.0f, vo::gui::available_width(ctx));
    vo::gui::place_next_item(ctx, {w, ImGui::GetFrameHeight()});
    ImGui::SetNextItemWidth(w);
    // The sample size runs from 10 to 26 and is shown as a whole number. Any change marks the rows
    // dirty.
    if (ImGui::SliderFloat("##sample-size", &app.sample_size, 10.0f, 26.0f, "%.0f")) app.rows.rows_dirty = true;
  });
  space(8.0f);
  skipped_notices(app, ctx);
  // Rows are laid out for this frame's content width before keyboard and grid use them, so focus
  // moves and drawing both see the current rows.
  app.layout_rows(ctx, std::max(ImGui::GetContentRegionAvail().x, 0.0f));
  keyboard(app, ctx);
  grid(app, ctx);
}

}  // namespace

// ---- frame --------------------------------------------------------------------------------------

bool* top_window(FontApp& app) {
  // Returns the open flag of whichever of these three dialogs is frontmost, or null when none of
  // them is open.
  const std::pair<const char*, bool*> windows[] = {
      {"vofont-preferences", &app.prefs_open}, {"vofont-about", &app.about_open}, {"vofont-licences", &app.licences_open}};
  // The windows are listed back to front, so a larger index is nearer the front.
  const ImVector<ImGuiWindow*>& order = GImGui->Windows;  // back to front
  bool* top = nullptr;
  int top_rank = -1;
  for (const auto& [name, open] : windows) {
    if (!*open) continue;
    // A window not drawn in the last frame has just been opened: it comes up in front.
    int rank = std::numeric_limits<int>::max();
    if (ImGuiWindow* w = ImGui::FindWindowByName(name); w && w->WasActive) rank = order.index_from_ptr(order.find(w));
    // Using >= means that when two windows have both just opened (both at the maximum rank), the
    // one listed later wins.
    if (rank >= top_rank) {
      top = open;
      top_rank = rank;
    }
  }
  return top;
}

void shortcuts(FontApp& app, Context& ctx) {
  // Ctrl+F only sets app.focus_search; search_field picks it up the next time it draws.
  if (ctx.consume_key(vo::gui::Key::F, vo::gui::Modifiers{.ctrl = true})) app.focus_search = true;
  // Escape belongs to the notice while it shows, then to the window on top: Preferences, About
  // or the licences over the main window, else the preview.
  if (app.notice || !ctx.key_pressed(vo::gui::Key::Escape)) return;
  if (bool* open = top_window(app)) {
    // Dialogs are closed before the preview, so one Escape closes only the topmost thing.
    ctx.consume_key(vo::gui::Key::Escape);
    *open = false;
  } else if (app.preview) {
    ctx.consume_key(vo::gui::Key::Escape);
    // Closing the preview hands the keyboard back to the card it was opened from.
    app.preview.reset();
    app.scroll_to_focus = true;
  }
}

void keyboard(FontApp& app, Context& ctx) {
  // While any overlay or dialog is open, or the search field is active, this returns before any
  // key is consumed.
  if (app.preview || app.prefs_open || app.about_open || app.licences_open || app.search_has_focus ||
      app.manage.chooser || app.manage.trash_ask || app.manage.outcome || app.manage.duplicates_open)
    return;
  std::vector<std::size_t> card_rows;
  // Navigation only visits rows of kind Cards that hold at least one family; other rows and empty
  // card rows are skipped.
  for (std::size_t i = 0; i < app.rows.rows.size(); ++i)
    if (app.rows.rows[i].kind == Row::Kind::Cards && !app.rows.rows[i].families.empty()) card_rows.push_back(i);
  if (card_rows.empty()) return;

  using vo::gui::Key;
  std::optional<Key> key;
  // Only the first key in this list that was pressed this frame is handled; the rest are left
  // unconsumed.
  for (const Key k : {Key::Left, Key::Right, Key::Up, Key::Down, Key::Enter, Key::Space}) {
    if (ctx.consume_key(k)) {
      key = k;
      break;
    }
  }
  if (!key) return;

  std::size_t idx = 0;  // position in card_rows
  std::size_t pos = 0;
  // With no focus, or when the focused row is no longer a card row, navigation starts at the first
  // card of the first card row.
  if (app.rows.focus) {
    const auto it = std::find(card_rows.begin(), card_rows.end(), app.rows.focus->row);
    if (it != card_rows.end()) {
      idx = static_cast<std::size_t>(it - card_rows.begin());
      pos = app.rows.focus->position;
    }
  }
  auto row_len = [&](std::size_t i) { return app.rows.rows[card_rows[i]].families.size(); };
  // A saved position can be past the end once rows are rebuilt narrower. row_len is never 0 here,
  // so the subtraction cannot wrap.
  pos = std::min(pos, row_len(idx) - 1);

  // Enter or Space opens the preview of the focused family without moving the focus.
  if (*key == Key::Enter || *key == Key::Space) {
    app.open_preview(app.rows.rows[card_rows[idx]].families[pos]);
    app.scroll_to_focus = true;
    return;
  }
  // In right-to-left layouts, Left means next. Example: Arabic with Key::Left gives false != true,
  // so next is true.
  const bool next = (*key == Key::Right) != rtl(app.lang);
  switch (*key) {
    case Key::Down:
      if (idx + 1 < card_rows.size()) ++idx;
      break;
    case Key::Up:
      if (idx > 0) --idx;
      break;
    default:
      // Horizontal moves wrap across rows: going past the last card moves to the next row's first
      // card, and going before the first card moves to the previous row's last card. At either end
      // of the list the focus stays put.
      if (next) {
        if (pos + 1 < row_len(idx)) {
          ++pos;
        } else if (idx + 1 < card_rows.size()) {
          ++idx;
          pos = 0;
        }
      } else {
        if (pos > 0) {
          --pos;
        } else if (idx > 0) {
          --idx;
          pos = row_len(idx) - 1;
        }
      }
      break;
  }
  // Up and Down keep the position, clamped when the new row is shorter. Example: position 5 moving
  // into a row of 3 cards lands on position 2.
  pos = std::min(pos, row_len(idx) - 1);
  const std::size_t family = app.rows.rows[card_rows[idx]].families[pos];
  // The index checks guard against stale rows. focused_face changes only when the family and its
  // representative face exist, but the focus moves either way.
  if (family < app.library.families.size()) {
    const std::size_t rep = app.library.families[family].representative;
    if (rep < app.library.faces.size()) app.rows.focused_face = app.library.faces[rep].id;
  }
  app.rows.focus = Focus{card_rows[idx], pos};
  app.scroll_to_focus = true;
}

// The splitter between the grid and the preview panel: dragged, it sets the panel's width
// (kept in the profile once let go); double-clicked, it restores the default. It is drawn in
// a window of its own over the edge so that neither panel takes its clicks.
void splitter(FontApp& app, Context& ctx, float edge, float outer_edge, float body_h, float available) {
  // The strip is kSplitterWidth wide, centred on the edge, and spans the body below the header.
  const Rect strip = Rect::from_min_size({edge - kSplitterWidth * 0.5f, kHeaderHeight}, {kSplitterWidth, body_h});
  ImGui::SetNextWindowPos(strip.min);
  ImGui::SetNextWindowSize(strip.size());
  ScopedStyleVar vars(ImGuiStyleVar_WindowPadding, Vec2{0.0f, 0.0f});
  vars.push(ImGuiStyleVar_WindowMinSize, Vec2{1.0f, 1.0f});
  vars.push(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ScopedWindow w("vofont-preview-splitter", nullptr,
                       ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav);
  if (!w) return;
  const auto r = vo::gui::allocate(ctx, strip.size(), vo::gui::Sense::Click, "preview-splitter");
  const bool active = ImGui::IsItemActive();
  if (r.hovered || active) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  if (r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    // Clearing the stored width makes preview_panel_width fall back to its default, and the change
    // is saved at once.
    app.profile.preview_panel_width.reset();
    app.profile_edited();
  } else if (active && ImGui::GetIO().MouseDelta.x != 0.0f) {
    // The edge follows the pointer, within the panel's bounds.
    const float wanted = std::fabs(outer_edge - ImGui::GetIO().MousePos.x);
    app.profile.preview_panel_width = preview_panel_width(available, wanted);
  }
  // During a drag the profile changes every frame, but it is saved only on release.
  if (ImGui::IsItemDeactivated() && app.profile.preview_panel_width) app.profile_edited();
  const Color line = active ? palette::kAccent : r.hovered ? palette::kWeak : palette::kBorder;
  const float x = std::round(strip.center().x);
  ImGui::GetWindowDrawList()->AddLine({x, strip.min.y}, {x, strip.max.y}, line.to_u32(), active || r.hovered ? 2.0f : 1.0f);
}

void draw_main_window(FontApp& app, Context& ctx) {
  const Vec2 screen = ImGui::GetIO().DisplaySize;
  const bool ar = rtl(app.lang);
  // The body is the height between header and status bar, never negative on a tiny display.
  const float body_h = std::max(screen.y - kHeaderHeight - kStatusHeight, 0.0f);
  // The sidebar sits at the right edge under Arabic and at the left under English; the central
  // area takes the rest of the width.
  const float side_x = ar ? screen.x - kSidebarWidth : 0.0f;
  float centre_x = ar ? 0.0f : kSidebarWidth;
  float centre_w = std::max(screen.x - kSidebarWidth, 0.0f);

  if (const auto p = panel("vofont-header", Rect{{0, 0}, {screen.x, kHeaderHeight}}, palette::kPanel, {12.0f, 9.0f});
      p) {
    const ScopedColumnRtl column(ctx, ar);
    header(app, ctx);
  }
  if (const auto p = panel("vofont-status", Rect{{0, screen.y - kStatusHeight}, {screen.x, screen.y}},
                           palette::kPanel, {12.0f, 2.0f});
      p) {
    const ScopedColumnRtl column(ctx, ar);
    status_bar(app, ctx);
  }
  if (const auto p = panel("vofont-sidebar", Rect::from_min_size({side_x, kHeaderHeight}, {kSidebarWidth, body_h}),
                           palette::kPanel, {12.0f, 0.0f});
      p) {
    const ScopedColumnRtl column(ctx, ar);
    sidebar(app, ctx);
  }
  // The preview takes the side away from the sidebar: right under English, left under Arabic.
  if (app.preview && app.previews) {
    const float width = preview_panel_width(centre_w, app.profile.preview_panel_width);
    // Example: English on a 1280-wide screen gives a centre from 220 with width 1060. If the panel
    // width comes out as 360, the panel starts at 920, its inner edge is 920, its outer edge is
    // 1280, and the grid keeps 700.
    const float x = ar ? centre_x : centre_x + centre_w - width;
    const float inner_edge = ar ? x + width : x;  // where panel and grid meet
    const float outer_edge = ar ? x : x + width;
    // available is the whole centre width before the panel is taken out, so the drag bounds are
    // computed against the full space.
    const float available = centre_w;
    if (ar) centre_x += width;
    centre_w -= width;
    bool open = true;
    if (const auto p = panel("vofont-preview", Rect::from_min_size({x, kHeaderHeight}, {width, body_h}),
                             palette::kPanel, {14.0f, 12.0f});
        p) {
      const ScopedColumnRtl column(ctx, ar);
      const std::size_t family = app.preview->family;
      open = show_preview(*app.preview, ctx, app.library.families, app.library.faces, app.profile, app.lang,
                          *app.previews, [&] { family_actions(app, ctx, family); });
    }
    splitter(app, ctx, inner_edge, outer_edge, body_h, available);
    // show_preview returning false closes the preview, and scrolling returns to the focused card.
    if (!open) {
      app.preview.reset();
      app.scroll_to_focus = true;
    }
  }
  // Drawn last, in the darkest colour, using the width left after the preview.
  if (const auto p = panel("vofont-central", Rect::from_min_size({centre_x, kHeaderHeight}, {centre_w, body_h}),
                           palette::kDarkest, {kCentralMargin, kCentralMargin});
      p) {
    const ScopedColumnRtl column(ctx, ar);
    central(app, ctx);
  }
}

}  // namespace vofont
