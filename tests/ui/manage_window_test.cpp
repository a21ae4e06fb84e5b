/*
 * Tests the manage window's parts: the folder chooser's listing, each file's outcome line and
 * related messages in English and Arabic, and how the application handles a change's events. The
 * event test first scans a profile and two faces into a Harness. It then installs its own channel
 * as the running change, so each message sent is handled on the next frame. The final result must
 * clear the running state and the status, keep the report, start exactly one more scan and apply
 * the rules in force to the library's marks and card chips.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/temp_folder.h"
#include "library/marks.h"
#include "ui/harness.h"
#include "ui/manage_window.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;

TEST(Chooser, ListsFoldersThenFontFilesWithoutHiddenEntriesOrLinks) {
  vo::test::TempDir dir("vo-chooser");
  const fs::path root = dir.path();
  for (const char* d : {"b-folder", "a-folder", ".hidden-folder"}) fs::create_directories(root / d);
  // "m.OTF" is expected in the listing, so the extension check ignores case; "notes.txt" and
  // ".hidden.ttf" are expected to be left out.
  for (const char* f : {"z.ttf", "m.OTF", "c.ttc", "notes.txt", ".hidden.ttf"}) std::ofstream(root / f) << "x";
  // One link to a file and one to a folder; neither may appear among the entries.
  fs::create_symlink(root / "z.ttf", root / "link.ttf");
  fs::create_directory_symlink(root / "a-folder", root / "link-folder");
  Chooser c;
  c.selected.insert(root / "z.ttf");
  c.open(root);
  std::vector<std::string> names;
  for (const auto& e : c.entries) names.push_back(e.path.filename().string() + (e.folder ? "/" : ""));
  // Folders come first, then files, each group sorted by name: "b-folder" is made before
  // "a-folder" but listed after it.
  EXPECT_EQ(names, (std::vector<std::string>{"a-folder/", "b-folder/", "c.ttc", "m.OTF", "z.ttf"}));
  EXPECT_FALSE(c.unreadable);
  EXPECT_TRUE(c.selected.empty());  // a choice belongs to the folder it was made in

  // A folder that cannot be read sets the flag and leaves no entries from the previous folder.
  c.open(root / "missing");
  EXPECT_TRUE(c.unreadable);
  EXPECT_TRUE(c.entries.empty());
}

TEST(OutcomeText, EachFileWithItsOutcomeInBothLanguages) {
  using vo::manage::Outcome;
  // Builds one file's outcome; not_a_font turns a refusal into the "not a valid font" wording.
  auto file = [](const char* source, Outcome o, const char* destination = "", const char* reason = "",
                 bool not_a_font = false) {
    vo::manage::FileOutcome f;
    f.not_a_font = not_a_font;
    f.source = source;
    f.outcome = o;
    f.destination = destination;
    f.reason = reason;
    return f;
  };
  const struct {
    vo::manage::FileOutcome file;
    const char *english, *arabic;
  } cases[] = {
      {file("/in/Amiri.ttf", Outcome::Installed, "/u/fonts/Amiri/Amiri.ttf"), "\u2068Amiri.ttf\u2069: installed",
       "\u2068Amiri.ttf\u2069: مثبّت"},
      {file("/in/Amiri.ttf", Outcome::AlreadyInstalled, "/usr/share/fonts/Amiri.ttf"),
       "\u2068Amiri.ttf\u2069: already installed (\u2068/usr/share/fonts\u2069)",
       "\u2068Amiri.ttf\u2069: مثبّت مسبقًا (\u2068/usr/share/fonts\u2069)"},
      {file("/in/bad.ttf", Outcome::Refused, "", "malformed font", true),
       "\u2068bad.ttf\u2069: refused: not a valid font (\u2068malformed font\u2069)",
       "\u2068bad.ttf\u2069: مرفوض: ليس ملف خط صالحًا (\u2068malformed font\u2069)"},
      {file("/in/gone.ttf", Outcome::Refused, "", "No such file or directory"),
       "\u2068gone.ttf\u2069: refused: \u2068No such file or directory\u2069",
       "\u2068gone.ttf\u2069: مرفوض: \u2068No such file or directory\u2069"},
      {file("/u/fonts/a.ttf", Outcome::Removed, "/u/Trash/files/a.ttf"), "\u2068a.ttf\u2069: moved to the trash",
       "\u2068a.ttf\u2069: نُقل إلى سلة المهملات"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome_line(Lang::English, c.file), c.english);
    EXPECT_EQ(outcome_line(Lang::Arabic, c.file), c.arabic);
  }
  EXPECT_EQ(trash_question(Lang::English, "Amiri"), "Move \u201CAmiri\u201D to the trash?");
  EXPECT_EQ(trash_question(Lang::Arabic, "Amiri"), "هل تريد نقل «\u2068Amiri\u2069» إلى سلة المهملات؟");
  EXPECT_EQ(selected_line(Lang::Arabic, 2), "المحدّد: 2");
  EXPECT_EQ(selected_line(Lang::English, 1), "Selected: 1");
}

// A change's progress shows in the status bar; its end updates the rules and the marks, shows
// the notice and, when files changed, rescans.
TEST(ManageEvents, ProgressThenResultMarksTheLibraryAndRescans) {
  Harness h;
  h.send(profile_event({"en"}));
  h.send(faces_event({fixtures::face("Mine", "Regular", 1), fixtures::face("Other", "Regular", 2)}));
  h.frame();
  ASSERT_EQ(h.app->library.families.size(), 2u);
  ASSERT_TRUE(h.app->manage.places);
  // The scan count before the change, so the rescan its result triggers shows as exactly one more.
  const std::size_t scans = h.started_with.size();

  // The test sends the change's events itself through this channel, which the application reads as
  // its running change.
  auto [tx, rx] = vo::base::channel<ManageEvent>(8);
  h.app->manage.running = std::move(rx);
  ASSERT_FALSE(tx.send(ManageEvent(ManageProgress{1, 3})).has_value());
  h.frame();
  // The count 1 of 3 is wrapped in left-to-right isolate marks in both languages.
  EXPECT_EQ(manage_status(*h.app), "Installing fonts… ⁦1/3⁩");
  h.app->lang = Lang::Arabic;
  EXPECT_EQ(manage_status(*h.app), "تثبيت الخطوط… ⁦1/3⁩");
  h.app->lang = Lang::English;

  ManageDone done;
  done.request = InstallFiles{{"/in/x.ttf"}};
  done.files = vo::manage::Report{};
  vo::manage::FileOutcome f;
  f.source = "/in/x.ttf";
  f.outcome = vo::manage::Outcome::Installed;
  done.files->files.push_back(f);
  // After the change, the only rule in force names "Mine"; the loop below expects that family
  // alone to be marked disabled.
  done.rules_now = std::vector<vo::manage::Rule>{{"Mine", std::nullopt}};
  ASSERT_FALSE(tx.send(ManageEvent(std::move(done))).has_value());
  h.frame();
  EXPECT_FALSE(h.app->manage.running);
  EXPECT_FALSE(manage_status(*h.app));
  ASSERT_TRUE(h.app->manage.outcome);
  EXPECT_EQ(outcome_lines(Lang::English, *h.app->manage.outcome), std::vector<std::string>{"\u2068x.ttf\u2069: installed"});
  EXPECT_EQ(h.started_with.size(), scans + 1);  // the new font is scanned
  // The rules in force mark the family on its card.
  for (std::size_t i = 0; i < h.app->library.families.size(); ++i) {
    const bool mine = h.app->library.families[i].name == "Mine";
    EXPECT_EQ((family_marks(h.app->library.families[i], h.app->library.marks) & kMarkDisabled) != 0, mine);
    const auto chips = family_chips(*h.app, i);
    EXPECT_EQ(std::any_of(chips.begin(), chips.end(), [](const ChipSpec& c) { return c.text == "Disabled"; }), mine);
  }
}

}  // namespace
}  // namespace vofont
