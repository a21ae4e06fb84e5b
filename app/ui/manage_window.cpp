// Sections: chooser · texts · operations · actions · windows
#include "ui/manage_window.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "library/marks.h"
#include "ui/app.h"
#include "ui/kit.h"
#include "vo/base/path.h"
#include "vo/dialogs/row.h"
#include "vo/fontindex/index.h"
#include "vo/gui/scoped.h"

namespace vofont {

namespace fs = std::filesystem;
using vo::dialogs::Cross;
using vo::gui::ButtonKind;
using vo::gui::Context;
using vo::gui::ScopedChild;
using vo::gui::ScopedColumnRtl;
using vo::gui::ScopedDisabled;
using vo::gui::ScopedId;
using vo::gui::Tone;
using kit::font;
using kit::side;
using kit::space;
using kit::tr;

// ---- chooser ------------------------------------------------------------------------------------

void Chooser::open(const fs::path& dir) {
  // Every field is reset before reading, so a folder that cannot be opened shows an empty,
  // unreadable list instead of the previous folder's entries. The selection is cleared as well, so
  // it only ever holds paths from the folder on screen.
  folder = dir;
  entries.clear();
  selected.clear();
  unreadable = false;
  cut = false;
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing. Folders the process
  // may not enter are skipped rather than counted as errors.
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) {
    unreadable = true;
    return;
  }
  // This counts every entry read, hidden and non-font ones included, so kMaxVisited bounds the
  // work even when few entries match. A folder of 25000 text files stops at the 20001st entry with
  // cut set and possibly no entries at all.
  std::size_t visited = 0;
  // increment(ec) is used instead of ++ so that a read error cannot throw. The error ends the loop
  // and keeps whatever was gathered so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (++visited > kMaxVisited) {
      cut = true;
      break;
    }
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    // Names starting with '.' are hidden entries and are never listed.
    if (name.empty() || name.front() == '.') continue;
    std::error_code e;
    // Links are shown by what they are, not followed: install does not follow them either.
    const auto status = it->symlink_status(e);
    // An entry whose own status cannot be read is skipped rather than ending the listing.
    if (e) continue;
    const bool folder_entry = fs::is_directory(status);
    // symlink_status reports a link as a link, so a link is neither a directory nor a regular file
    // here and is left out. Only real folders and regular files with a font extension remain.
    if (!folder_entry && !(fs::is_regular_file(status) && vo::fontindex::has_font_extension(p))) continue;
    // The limit is checked before the push, so the list holds at most kMaxEntries. The next match
    // sets cut and stops the loop.
    if (entries.size() == kMaxEntries) {
      cut = true;
      break;
    }
    entries.push_back({p, folder_entry});
  }
  // A read error counts as unreadable only when nothing was gathered; a partial list is still
  // shown.
  if (ec && entries.empty()) unreadable = true;
  // When exactly one of the two is a folder, the comparison returns a.folder, which puts folders
  // ahead of files. Entries of the same kind are ordered by filename path comparison.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    return a.path.filename() < b.path.filename();
  });
}

// ---- texts --------------------------------------------------------------------------------------

namespace {

// Latin names and numbers inside an Arabic line keep their own order.
std::string isolated(std::string_view s) { return "\u2068" + std::string(s) + "\u2069"; }

// At 1 MiB and above the size is shown with one decimal in MiB, for example 1572864 bytes gives
// "1.5 MiB". Below that it is whole KiB, so 10240 bytes gives "10 KiB".
std::string size_text(std::uint64_t bytes) {
  char buf[48];
  if (bytes >= 1024 * 1024)
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  else
    std::snprintf(buf, sizeof buf, "%.0f KiB", static_cast<double>(bytes) / 1024.0);
  return buf;
}

// Outcome::Removed is worded as trashed, because removal here means a move to the trash.
Text outcome_text(vo::manage::Outcome o) {
  using vo::manage::Outcome;
  switch (o) {
    case Outcome::Installed: return Text::OutcomeInstalled;
    case Outcome::AlreadyInstalled: return Text::OutcomeAlreadyInstalled;
    case Outcome::Removed: return Text::OutcomeTrashed;
    case Outcome::Refused: return Text::OutcomeRefused;
    case Outcome::Failed: return Text::OutcomeFailed;
  }
  // This is reached only by a value outside the listed enumerators, which is then shown as a
  // failure.
  return Text::OutcomeFailed;
}

}  // namespace

// The file name is wrapped in isolates so that a Latin name keeps its order inside an Arabic
// sentence.
std::string outcome_line(Lang lang, const vo::manage::FileOutcome& file) {
  std::string s = isolated(vo::base::display(file.source.filename()));
  s += ": ";
  s += tr(outcome_text(file.outcome), lang);
  // The parser's reason is technical and English: it follows the reader's own words.
  if (file.not_a_font) s += ": " + std::string(tr(Text::NotAValidFont, lang)) + " (" + isolated(file.reason) + ")";
  else if (!file.reason.empty()) s += ": " + isolated(file.reason);
  // An already installed file names the folder where its copy lives, taken from the destination's
  // parent path.
  if (file.outcome == vo::manage::Outcome::AlreadyInstalled && !file.destination.empty())
    s += " (" + isolated(vo::base::display(file.destination.parent_path())) + ")";
  return s;
}

// Rows come in a fixed order: file outcomes, file warnings, refused rule changes, rule warnings,
// the rule change's error, and finally a rule file that could not be read. Rule changes that did
// not come back as "refused" produce no row.
std::vector<std::string> outcome_lines(Lang lang, const ManageDone& done) {
  std::vector<std::string> out;
  if (done.files) {
    for (const auto& f : done.files->files) out.push_back(outcome_line(lang, f));
    for (const auto& w : done.files->warnings) out.push_back(isolated(w));
  }
  if (done.rules) {
    for (const auto& c : done.rules->changes)
      if (c.outcome == "refused") out.push_back(isolated(c.name) + ": " + std::string(tr(Text::OutcomeRefused, lang)) + ": " + isolated(c.reason));
    for (const auto& w : done.rules->warnings) out.push_back(isolated(w));
    if (done.rules->error) out.push_back(std::string(tr(Text::OutcomeFailed, lang)) + ": " + isolated(*done.rules->error));
  }
  if (done.rules_error) out.push_back(std::string(tr(Text::RulesNotRead, lang)) + ": " + isolated(*done.rules_error));
  return out;
}

// The Arabic question isolates the name with U+2068/U+2069. The English one wraps the name in
// curly quotes with no isolates.
std::string trash_question(Lang lang, std::string_view name) {
  if (lang == Lang::Arabic) return "هل تريد نقل «" + isolated(name) + "» إلى سلة المهملات؟";
  return "Move \u201C" + std::string(name) + "\u201D to the trash?";
}

std::string selected_line(Lang lang, std::size_t n) {
  // Files and folders alike: "label: N" rather than a counted noun.
  return std::string(tr(Text::SelectedLabel, lang)) + ": " + std::to_string(n);
}

// ---- operations ---------------------------------------------------------------------------------

void init_manage(FontApp& app) {
  // On failure only the error text is kept and places stays empty. Because of this, start_change
  // refuses every change, and a refused drop reports this error as its reason.
  auto places = vo::manage::places_from_environment();
  if (!places) {
    app.manage.places_error = places.error();
    return;
  }
  app.manage.places = std::move(*places);
  // A file of ours that is not ours any more is left as it is here; the next change sets it
  // aside and says so.
  if (auto state = vo::manage::load_rules(*app.manage.places, false)) app.manage.rules = std::move(state->rules);
}

// When there are no places, the static empty Places lets face_marks still run. Changed marks
// invalidate the cached grid rows and card plans, so both are rebuilt.
void refresh_marks(FontApp& app) {
  static const vo::manage::Places kNoPlaces;
  const vo::manage::Places& places = app.manage.places ? *app.manage.places : kNoPlaces;
  app.library.marks = face_marks(app.library.faces, app.manage.rules, places, app.library.duplicates);
  app.rows.rows_dirty = true;
  app.card_plans.clear();
}

// This returns false without any side effect while a change runs or when there are no places. The
// repainter is copied into the callback so the worker can wake the interface when it sends. Stale
// progress from the previous change is cleared.
bool start_change(FontApp& app, Context& ctx, ManageRequest request) {
  if (app.manage.running || !app.manage.places) return false;
  vo::gui::Repainter repainter = ctx.repainter();
  app.manage.running = start_manage(std::move(request), *app.manage.places, [repainter] { repainter.request_repaint(); });
  app.manage.progress.reset();
  return true;
}

// This drains every queued event in one frame. An empty queue returns and leaves the receiver in
// place; a closed channel drops it.
void take_manage_events(FontApp& app, Context& ctx) {
  ManageUi& m = app.manage;
  if (!m.running) return;
  for (;;) {
    auto ev = m.running->try_recv();
    if (!ev) {
      if (ev.error() == vo::base::TryRecvError::Closed) m.running.reset();
      return;
    }
    // A progress event only replaces the last one, and the loop goes on to the next event.
    if (auto* p = std::get_if<ManageProgress>(&*ev)) {
      m.progress = *p;
      continue;
    }
    // Any event that is not progress is the change's ManageDone. After handling it the function
    // returns, so nothing past it is read.
    ManageDone done = std::move(std::get<ManageDone>(*ev));
    m.running.reset();
    m.progress.reset();
    // The worker's view of the rule file replaces the cached rules, which refresh_marks below
    // reads.
    if (done.rules_now) m.rules = *done.rules_now;
    // A fontconfig answer does not touch the outcome, the marks or the library. It only copies the
    // chosen flags onto the groups shown, matched by path and face index.
    if (std::holds_alternative<AskFontconfig>(done.request)) {
      // The view may have moved on to another family meanwhile: only its own files are marked.
      for (auto& g : m.groups)
        for (auto& f : g.files) {
          f.chosen = false;
          for (const auto& answered : done.groups)
            for (const auto& a : answered.files)
              if (a.chosen && a.path == f.path && a.index == f.index) f.chosen = true;
        }
      m.fontconfig_answered = true;
      return;
    }
    // Only an install or a move to the trash changes files on disk, and only that needs a rescan.
    const bool files_changed =
        done.files && (done.files->any(vo::manage::Outcome::Installed) || done.files->any(vo::manage::Outcome::Removed));
    // A rule change that fully succeeded with no warnings and no read error shows no notice. Every
    // other result, any file change included because done.rules is then empty, is kept for the
    // outcome window.
    const bool rules_quiet = done.rules && done.rules->all_done() && done.rules->warnings.empty() && !done.rules_error;
    if (!rules_quiet) m.outcome = std::move(done);
    // Marks are recomputed after every finished change, even when nothing changed on disk, since
    // the rules may have.
    refresh_marks(app);
    if (files_changed) {
      // What fontconfig chose before may be gone.
      m.fontconfig_asked = false;
      m.fontconfig_answered = false;
      app.rescan(ctx);
    }
    return;
  }
}

// Paths dropped in one frame become a single install request.
void take_dropped(FontApp& app, Context& ctx) {
  std::vector<std::string> dropped = ctx.take_dropped_paths();
  if (dropped.empty()) return;
  InstallFiles request;
  for (auto& p : dropped) request.inputs.emplace_back(std::move(p));
  // A drop while a change runs is not lost silently: the notice says why nothing happened.
  if (!start_change(app, ctx, std::move(request))) {
    ManageDone refused;
    refused.files = vo::manage::Report{};
    for (const auto& p : dropped) {
      vo::manage::FileOutcome f;
      f.source = p;
      f.outcome = vo::manage::Outcome::Refused;
      // When places exist the refusal can only come from a running change; otherwise the stored
      // places error explains it.
      f.reason = app.manage.places ? "another change is still running" : app.manage.places_error;
      refused.files->files.push_back(std::move(f));
    }
    app.manage.outcome = std::move(refused);
  }
}

// This gives no line while nothing runs. With a known total it shows counts such as "3/10",
// wrapped in LRI and PDI so the numbers stay left to right in Arabic text. Otherwise it shows a
// generic message.
std::optional<std::string> manage_status(const FontApp& app) {
  const ManageUi& m = app.manage;
  if (!m.running) return std::nullopt;
  if (m.progress && m.progress->total > 0) {
    std::string s(tr(Text::InstallingFonts, app.lang));
    s += " \u2066" + std::to_string(m.progress->done) + "/" + std::to_string(m.progress->total) + "\u2069";
    return s;
  }
  return std::string(tr(Text::ApplyingChange, app.lang));
}

// ---- actions ------------------------------------------------------------------------------------

std::vector<fs::path> own_files(const FontApp& app, std::size_t family) {
  // An out-of-range family or missing places gives an empty list. Only paths inside the user's own
  // folder are kept, since these are the only ones a trash request takes.
  std::vector<fs::path> out;
  if (family >= app.library.families.size() || !app.manage.places) return out;
  for (const auto& p : app.library.families[family].paths)
    if (vo::manage::in_own_folder(p, *app.manage.places)) out.push_back(p);
  return out;
}

// A family with no own files opens no confirmation. The name and files are copied now, so a later
// rescan does not change what the dialog lists.
void ask_trash(FontApp& app, std::size_t family) {
  auto files = own_files(app, family);
  if (files.empty()) return;
  app.manage.trash_ask = TrashAsk{app.library.families[family].name, std::move(files)};
}

// Disabling writes rules for the family's names. Enabling collects the text of every current rule
// that rejects one of its faces, and face indices past the end are ignored. If no name results, no
// change is started.
void disable_family(FontApp& app, Context& ctx, std::size_t family, bool disable) {
  if (family >= app.library.families.size()) return;
  const Family& fam = app.library.families[family];
  ChangeRules change;
  change.disable = disable;
  if (disable) {
    change.names = rule_names(fam, app.library.faces);
  } else {
    // Exactly the rules that hold one of its faces back.
    for (const auto& rule : app.manage.rules) {
      const bool holds = std::any_of(fam.records.begin(), fam.records.end(), [&](std::size_t r) {
        return r < app.library.faces.size() && vo::manage::rejects(rule, app.library.faces[r]);
      });
      if (holds) change.names.push_back(vo::manage::rule_text(rule));
    }
  }
  if (!change.names.empty()) start_change(app, ctx, std::move(change));
}

// The groups are copied as they are now. Both fontconfig flags are reset so duplicates_window asks
// again for this family.
void show_duplicates(FontApp& app, std::size_t family) {
  if (family >= app.library.families.size()) return;
  ManageUi& m = app.manage;
  m.duplicates_open = true;
  m.duplicates_family = app.library.families[family].name;
  m.groups.clear();
  for (std::size_t g : family_duplicates(app.library.families[family], app.library.faces, app.library.duplicates))
    m.groups.push_back(app.library.duplicates[g]);
  m.fontconfig_asked = false;
  m.fontconfig_answered = false;
}

namespace {

// The family's disable, enable, trash and duplicates actions, as buttons (panel) or menu items.
template <class Item>
void actions(FontApp& app, Context& ctx, std::size_t family, Item&& item) {
  // Each item is drawn only when its condition holds, because && calls item() only then. The !busy
  // check repeats the disabled state, so a click cannot act while busy. A partly disabled family
  // shows both Disable and Enable.
  const Lang lang = app.lang;
  const Family& fam = app.library.families[family];
  const std::uint8_t marks = family_marks(fam, app.library.marks);
  const bool busy = app.manage.running.has_value() || !app.manage.places;
  {
    const ScopedDisabled disabled(busy);
    if (!every_face(fam, app.library.marks, kMarkDisabled) && item(tr(Text::DisableForAll, lang)) && !busy)
      disable_family(app, ctx, family, true);
    if ((marks & kMarkDisabled) != 0 && item(tr(Text::EnableForAll, lang)) && !busy)
      disable_family(app, ctx, family, false);
    if (!own_files(app, family).empty() && item(tr(Text::MoveToTrash, lang)) && !busy) ask_trash(app, family);
  }
  // This sits outside the disabled scope, so duplicates can be viewed while a change runs or when
  // places are missing.
  if ((marks & kMarkDuplicate) != 0 && item(tr(Text::ShowDuplicates, lang))) show_duplicates(app, family);
}

}  // namespace

// The Disabled chip appears when at least one face carries the disabled mark.
void family_actions(FontApp& app, Context& ctx, std::size_t family) {
  if (family >= app.library.families.size()) return;
  const Lang lang = app.lang;
  const Family& fam = app.library.families[family];
  if ((family_marks(fam, app.library.marks) & kMarkDisabled) != 0) {
    vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
      chip(ctx, tr(Text::DisabledMark, lang), palette::kAmber);
      vo::gui::label(ctx, tr(Text::DisabledNote, lang), rtl(lang), font(12.0f), Tone::Weak);
    });
  }
  vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
    actions(app, ctx, family, [&](std::string_view text) {
      return vo::gui::button(ctx, text, rtl(lang), ButtonKind::normal()).clicked;
    });
  });
  if (own_files(app, family).empty())
    vo::gui::label(ctx, tr(Text::SystemFontsOnlyDisabled, lang), rtl(lang), font(11.0f), Tone::Weak, side(lang));
}

// The family is stored before the popup opens because card_menu reads it when the popup is drawn.
void open_card_menu(FontApp& app, std::size_t family) {
  app.manage.menu_family = family;
  ImGui::OpenPopup(kCardMenu);
}

void card_menu(FontApp& app, Context& ctx) {
  if (const vo::gui::ScopedPopup popup(kCardMenu); popup) {
    // With no stored family, value_or yields an index past the end. Such an index, or one left
    // stale by a rescan that shrank the list, closes the menu.
    const std::size_t family = app.manage.menu_family.value_or(app.library.families.size());
    if (family >= app.library.families.size()) {
      ImGui::CloseCurrentPopup();
      return;
    }
    const Lang lang = app.lang;
    const ScopedColumnRtl column(ctx, rtl(lang));
    bool chosen = false;
    actions(app, ctx, family, [&](std::string_view text) {
      const bool clicked = vo::gui::button(ctx, text, rtl(lang), ButtonKind::toggle(false), {240.0f, 0.0f}).clicked;
      chosen |= clicked;
      return clicked;
    });
    if (own_files(app, family).empty())
      vo::gui::label(ctx, tr(Text::SystemFontsOnlyDisabled, lang), rtl(lang), font(11.0f), Tone::Weak, side(lang));
    // Any chosen item closes the menu. A trash or duplicates click then continues in its own
    // window.
    if (chosen) ImGui::CloseCurrentPopup();
  } else {
    // While the popup is closed, the stored family is cleared so a stale index is not reused.
    app.manage.menu_family.reset();
  }
}

// ---- windows ------------------------------------------------------------------------------------

namespace {

// Navigation is recorded in go and applied after the list is drawn, because open() clears the
// entries being iterated.
void chooser_window(FontApp& app, Context& ctx) {
  ManageUi& m = app.manage;
  if (!m.chooser) return;
  const Lang lang = app.lang;
  bool open = true;
  if (const AppWindow w(ctx, "vofont-add-fonts", tr(Text::InstallFonts, lang), lang, {640.0f, 560.0f}, &open); w) {
    const ScopedColumnRtl column(ctx, rtl(lang));
    Chooser& c = *m.chooser;
    vo::gui::label(ctx, tr(Text::ChooserHint, lang), rtl(lang), font(12.0f), Tone::Weak, side(lang));
    space(4.0f);
    std::optional<fs::path> go;
    vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
      // The parent button is disabled at the filesystem root, where the folder equals its own root
      // path.
      const ScopedDisabled top(c.folder == c.folder.root_path());
      if (vo::gui::button(ctx, tr(Text::ParentFolder, lang), rtl(lang), ButtonKind::normal()).clicked)
        go = c.folder.parent_path();
      vo::gui::label(ctx, vo::base::display(c.folder), false, font(12.0f), Tone::Normal);
    });
    // The list leaves 80 pixels for the bottom row but is never shorter than 80.
    const float list_h = std::max(ImGui::GetContentRegionAvail().y - 80.0f, 80.0f);
    if (const ScopedChild list("vofont-chooser-list", {0.0f, list_h}, true); list) {
      const ScopedColumnRtl inner(ctx, rtl(lang));
      if (c.unreadable) vo::gui::label(ctx, tr(Text::ChooserUnreadable, lang), rtl(lang), font(12.0f), Tone::Weak, side(lang));
      else if (c.entries.empty()) vo::gui::label(ctx, tr(Text::ChooserEmpty, lang), rtl(lang), font(12.0f), Tone::Weak, side(lang));
      // Only the visible rows are built, each assumed to be one frame height with spacing tall, so
      // thousands of entries stay cheap.
      ImGuiListClipper clipper;
      clipper.Begin(static_cast<int>(c.entries.size()), ImGui::GetFrameHeightWithSpacing());
      while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
          const Chooser::Entry& e = c.entries[static_cast<std::size_t>(i)];
          // Every folder row has an identical Open button, and the index ID keeps their IDs apart.
          const ScopedId id(i);
          vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
            const std::string name = vo::base::display(e.path.filename()) + (e.folder ? "/" : "");
            // Selection is keyed by full path; clicking a selected name removes it, clicking any
            // other adds it.
            const bool on = c.selected.contains(e.path);
            if (vo::gui::button(ctx, name, data_rtl(name), ButtonKind::toggle(on)).clicked) {
              if (on) c.selected.erase(e.path);
              else c.selected.insert(e.path);
            }
            if (e.folder && vo::gui::button(ctx, tr(Text::OpenButton, lang), rtl(lang), ButtonKind::normal()).clicked)
              go = e.path;
          });
        }
      }
      if (c.cut) vo::gui::label(ctx, "\u2026", false, font(12.0f), Tone::Weak, side(lang));
    }
    space(6.0f);
    vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
      vo::gui::label(ctx, selected_line(lang, c.selected.size()), rtl(lang), font(12.0f), Tone::Normal);
      // The spacer pushes the two buttons toward the far edge, leaving them 200 pixels.
      vo::gui::allocate(ctx, {std::max(vo::gui::available_width(ctx) - 200.0f, 0.0f), 1.0f});
      if (vo::gui::button(ctx, tr(Text::CancelButton, lang), rtl(lang), ButtonKind::normal()).clicked) open = false;
      const bool none = c.selected.empty() || app.manage.running.has_value();
      const ScopedDisabled disabled(none);
      if (vo::gui::button(ctx, tr(Text::InstallButton, lang), rtl(lang), ButtonKind::primary()).clicked && !none) {
        // The set's ordering means the request lists paths sorted.
        InstallFiles request{std::vector<fs::path>(c.selected.begin(), c.selected.end())};
        // The window closes only if the change actually started.
        if (start_change(app, ctx, std::move(request))) open = false;
      }
    });
    if (go) {
      c.open(*go);
      // A repaint is requested so the new listing appears without waiting for input.
      ctx.request_repaint();
    }
  }
  if (!open) m.chooser.reset();
}

// The list height is 40 pixels per file plus 8, capped at 300. Three files give 128; eight or more
// give 300 and scroll.
void trash_window(FontApp& app, Context& ctx) {
  ManageUi& m = app.manage;
  if (!m.trash_ask) return;
  const Lang lang = app.lang;
  bool open = true;
  // Sized for its files when it appears, in either language; many files scroll.
  const float list_h = std::min(300.0f, 40.0f * static_cast<float>(m.trash_ask->files.size()) + 8.0f);
  if (const AppWindow w(ctx, "vofont-trash-ask", tr(Text::MoveToTrash, lang), lang, {640.0f, list_h + 190.0f}, &open);
      w) {
    const ScopedColumnRtl column(ctx, rtl(lang));
    vo::gui::label(ctx, trash_question(lang, m.trash_ask->name), rtl(lang), font(15.0f), Tone::Strong, side(lang));
    space(4.0f);
    vo::gui::label(ctx, tr(Text::TrashFilesNote, lang), rtl(lang), font(12.0f), Tone::Normal, side(lang));
    if (const ScopedChild list("vofont-trash-files", {0.0f, list_h}); list) {
      const ScopedColumnRtl inner(ctx, rtl(lang));
      for (const auto& f : m.trash_ask->files)
        vo::gui::label(ctx, vo::base::display(f), false, font(12.0f), Tone::Weak, side(lang));
    }
    space(8.0f);
    vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
      vo::gui::allocate(ctx, {std::max(vo::gui::available_width(ctx) - 150.0f, 0.0f), 1.0f});
      if (vo::gui::button(ctx, tr(Text::CancelButton, lang), rtl(lang), ButtonKind::normal()).clicked) open = false;
      const bool busy = m.running.has_value();
      const ScopedDisabled disabled(busy);
      if (vo::gui::button(ctx, tr(Text::MoveButton, lang), rtl(lang), ButtonKind::primary()).clicked && !busy) {
        // The window stays open if the change did not start.
        if (start_change(app, ctx, TrashFiles{m.trash_ask->files})) open = false;
      }
    });
  }
  if (!open) m.trash_ask.reset();
}

// Fontconfig is asked once per opening, and only when there are groups and nothing runs. If
// start_change refuses, fontconfig_asked stays false and the next frame tries again.
void duplicates_window(FontApp& app, Context& ctx) {
  ManageUi& m = app.manage;
  if (!m.duplicates_open) return;
  const Lang lang = app.lang;
  if (!m.fontconfig_asked && !m.groups.empty() && !m.running) {
    m.fontconfig_asked = start_change(app, ctx, AskFontconfig{m.groups});
  }
  const std::string title = std::string(tr(Text::Duplicates, lang)) + " \u2014 " + isolated(m.duplicates_family);
  // The title bar's close writes straight into duplicates_open.
  if (const AppWindow w(ctx, "vofont-duplicates", title, lang, {760.0f, 520.0f}, &m.duplicates_open); w) {
    const ScopedColumnRtl column(ctx, rtl(lang));
    if (m.groups.empty()) vo::gui::label(ctx, tr(Text::NoDuplicates, lang), rtl(lang), font(13.0f), Tone::Weak, side(lang));
    if (m.fontconfig_asked && !m.fontconfig_answered)
      vo::gui::label(ctx, tr(Text::AskingFontconfig, lang), rtl(lang), font(11.0f), Tone::Weak, side(lang));
    vo::gui::label(ctx, tr(Text::KeepCopyNote, lang), rtl(lang), font(11.0f), Tone::Weak, side(lang));
    if (const ScopedChild list("vofont-duplicates-list"); list) {
      const ScopedColumnRtl inner(ctx, rtl(lang));
      for (std::size_t g = 0; g < m.groups.size(); ++g) {
        const vo::manage::Duplicate& group = m.groups[g];
        const ScopedId gid(static_cast<int>(g));
        space(6.0f);
        vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
          // A group without a PostScript name shows an em dash.
          vo::gui::label(ctx, group.postscript_name.empty() ? "\u2014" : group.postscript_name, false, font(14.0f),
                         Tone::Strong);
          chip(ctx, tr(group.same_bytes ? Text::IdenticalFiles : Text::DifferentFiles, lang),
               group.same_bytes ? palette::kWeak : palette::kAmber);
          chip(ctx, count(lang, group.files.size(), Noun::File), palette::kWeak);
        });
        for (std::size_t i = 0; i < group.files.size(); ++i) {
          const vo::manage::DuplicateFile& f = group.files[i];
          const ScopedId fid(static_cast<int>(i));
          vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
            vo::gui::label(ctx, vo::base::display(f.path.filename()), false, font(13.0f), Tone::Normal);
            if (f.chosen) chip(ctx, tr(Text::FontconfigChoice, lang), palette::kAccent);
          });
          std::string facts = std::string(tr(Text::FactFolder, lang)) + ": " + isolated(vo::base::display(f.path.parent_path()));
          facts += " \u00B7 " + std::string(tr(Text::FactVersion, lang)) + ": " + isolated(f.version.empty() ? "\u2014" : f.version);
          facts += " \u00B7 " + std::string(tr(Text::FactFileSize, lang)) + ": " + isolated(size_text(f.bytes));
          vo::gui::label(ctx, facts, rtl(lang), font(11.0f), Tone::Weak, side(lang));
          // Keeping this copy moves the user's other copies to the trash.
          std::vector<fs::path> others;
          for (std::size_t j = 0; j < group.files.size(); ++j)
            if (j != i && m.places && vo::manage::in_own_folder(group.files[j].path, *m.places))
              others.push_back(group.files[j].path);
          std::sort(others.begin(), others.end());
          others.erase(std::unique(others.begin(), others.end()), others.end());
          others.erase(std::remove(others.begin(), others.end(), f.path), others.end());
          vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
            const bool off = others.empty() || m.running.has_value();
            const ScopedDisabled disabled(off);
            if (vo::gui::button(ctx, tr(Text::KeepThisCopy, lang), rtl(lang), ButtonKind::normal()).clicked && !off)
              m.trash_ask = TrashAsk{group.postscript_name, others};
          });
        }
        ImGui::Separator();
      }
    }
  }
}

// The title follows the request's kind, and anything that is neither trash nor rules keeps the
// install title.
void outcome_window(FontApp& app, Context& ctx) {
  ManageUi& m = app.manage;
  if (!m.outcome) return;
  const Lang lang = app.lang;
  bool open = true;
  const ManageDone& done = *m.outcome;
  Text title = Text::InstallFonts;
  if (std::holds_alternative<TrashFiles>(done.request)) title = Text::MoveToTrash;
  if (const auto* c = std::get_if<ChangeRules>(&done.request)) title = c->disable ? Text::DisableForAll : Text::EnableForAll;
  const std::vector<std::string> lines = outcome_lines(lang, done);
  // Each trashed file adds a second row for its destination. Two trashed files and no warnings
  // give 4 rows, so a list 128 pixels high, capped at 360.
  std::size_t rows = lines.size();
  if (done.files)
    for (const auto& f : done.files->files) rows += f.outcome == vo::manage::Outcome::Removed;
  // Tall enough for every row up to a point; longer lists scroll.
  const float list_h = std::min(360.0f, 30.0f * static_cast<float>(std::max<std::size_t>(rows, 1)) + 8.0f);
  if (const AppWindow w(ctx, "vofont-outcome", tr(title, lang), lang, {620.0f, list_h + 150.0f}, &open); w) {
    const ScopedColumnRtl column(ctx, rtl(lang));
    if (const ScopedChild list("vofont-outcome-list", {0.0f, list_h}); list) {
      const ScopedColumnRtl inner(ctx, rtl(lang));
      for (const auto& line : lines) vo::gui::label(ctx, line, rtl(lang), font(12.0f), Tone::Normal, side(lang));
      // Where each file went, so that it can be restored from the trash.
      if (done.files)
        for (const auto& f : done.files->files)
          if (f.outcome == vo::manage::Outcome::Removed)
            vo::gui::label(ctx, vo::base::display(f.destination), false, font(11.0f), Tone::Weak, side(lang));
    }
    // The restart note appears only when files were installed or moved to the trash.
    const bool changed = done.files && (done.files->any(vo::manage::Outcome::Installed) ||
                                        done.files->any(vo::manage::Outcome::Removed));
    if (changed) vo::gui::label(ctx, tr(Text::RestartNote, lang), rtl(lang), font(11.0f), Tone::Weak, side(lang));
    space(6.0f);
    vo::dialogs::row(ctx, rtl(lang), Cross::Center, [&] {
      vo::gui::allocate(ctx, {std::max(vo::gui::available_width(ctx) - 70.0f, 0.0f), 1.0f});
      if (vo::gui::button(ctx, tr(Text::OkButton, lang), rtl(lang), ButtonKind::primary()).clicked) open = false;
    });
  }
  if (!open) m.outcome.reset();
}

}  // namespace

// The order matters: the trash window is drawn after the duplicates view, so a "Keep this copy"
// click shows its confirmation in the same frame.
void draw_manage_windows(FontApp& app, Context& ctx) {
  chooser_window(app, ctx);
  duplicates_window(app, ctx);
  trash_window(app, ctx);
  outcome_window(app, ctx);
}

}  // namespace vofont
