#pragma once
// Changing the user's fonts from the window: "Add fonts…" and its in-window chooser, files
// dropped on the window, disabling and enabling for every application, moving to the trash
// with a confirmation that names the files, the duplicates view, and the outcome of each
// change. The changes themselves run on a thread of their own (library/manage_ops.h).
//
// Sections: state · texts · operations · actions · windows
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/manage_ops.h"
#include "ui/text_table.h"
#include "vo/gui/context.h"

namespace vofont {

class FontApp;

// ---- state --------------------------------------------------------------------------------

// The in-window chooser of files and folders to install.
struct Chooser {
  struct Entry {
    std::filesystem::path path;
    bool folder = false;
  };
  // A folder lists at most this many entries, out of at most kMaxVisited read (the folder is
  // read on the interface thread); the rest are left out.
  static constexpr std::size_t kMaxEntries = 2000;
  static constexpr std::size_t kMaxVisited = 20000;

  std::filesystem::path folder;
  std::vector<Entry> entries;  // folders first, then font files, each by name
  bool unreadable = false;
  bool cut = false;  // more entries than kMaxEntries
  std::set<std::filesystem::path> selected;

  // Lists `dir`: folders and files with a font's extension, no hidden ones, no links followed.
  void open(const std::filesystem::path& dir);
};

// A move to the trash waiting for the user's yes.
struct TrashAsk {
  std::string name;  // the family, or the face, the files hold
  std::vector<std::filesystem::path> files;
};

struct ManageUi {
  std::optional<vo::manage::Places> places;  // none: HOME unknown, nothing can change
  std::string places_error;
  std::vector<vo::manage::Rule> rules;  // our rule file as last read

  std::optional<vo::base::Receiver<ManageEvent>> running;
  std::optional<ManageProgress> progress;
  std::optional<ManageDone> outcome;  // shown until the user closes it

  std::optional<Chooser> chooser;
  std::optional<TrashAsk> trash_ask;
  std::optional<std::size_t> menu_family;  // the card whose context menu is open

  // The duplicates view: the groups of one family, as they were when it opened, and whether
  // fontconfig has been asked for its choice.
  bool duplicates_open = false;
  std::string duplicates_family;
  std::vector<vo::manage::Duplicate> groups;
  bool fontconfig_asked = false;
  bool fontconfig_answered = false;
};

// ---- texts --------------------------------------------------------------------------------

// One row of the outcome notice: "Amiri.ttf: installed", "x.ttf: refused: reason".
std::string outcome_line(Lang lang, const vo::manage::FileOutcome& file);
// Every row of a finished change, then its warnings.
std::vector<std::string> outcome_lines(Lang lang, const ManageDone& done);
// "Move «Amiri» to the trash?"
std::string trash_question(Lang lang, std::string_view name);
// "Selected: 3" (files and folders)
std::string selected_line(Lang lang, std::size_t n);

// ---- operations ---------------------------------------------------------------------------

// Where changes go and which rules hold, read once when the window starts.
void init_manage(FontApp& app);
// The library's face marks from the rules, the user's folders and the duplicates.
void refresh_marks(FontApp& app);
// Starts a change unless one is running; false when it did not start.
bool start_change(FontApp& app, vo::gui::Context& ctx, ManageRequest request);
// Progress and results of the running change; a change of files rescans the library.
void take_manage_events(FontApp& app, vo::gui::Context& ctx);
// Installs what was dropped on the window.
void take_dropped(FontApp& app, vo::gui::Context& ctx);
// The status bar's line while a change runs.
std::optional<std::string> manage_status(const FontApp& app);

// ---- actions ------------------------------------------------------------------------------

// The family's own files (what "Move to trash" takes) and whether it has files elsewhere.
std::vector<std::filesystem::path> own_files(const FontApp& app, std::size_t family);
void ask_trash(FontApp& app, std::size_t family);
void disable_family(FontApp& app, vo::gui::Context& ctx, std::size_t family, bool disable);
void show_duplicates(FontApp& app, std::size_t family);
// The preview panel's lines under the family name: the Disabled mark and the actions.
void family_actions(FontApp& app, vo::gui::Context& ctx, std::size_t family);
// A card's context menu, opened by a right click on the card (inside the grid's window).
inline constexpr const char* kCardMenu = "vofont-card-menu";
void open_card_menu(FontApp& app, std::size_t family);
void card_menu(FontApp& app, vo::gui::Context& ctx);

// ---- windows ------------------------------------------------------------------------------

// The chooser, the trash confirmation, the duplicates view and the outcome notice.
void draw_manage_windows(FontApp& app, vo::gui::Context& ctx);

}  // namespace vofont
