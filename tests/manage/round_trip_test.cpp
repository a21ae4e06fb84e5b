// Install, disable, enable and remove against the real fontconfig: fc-list and fc-match are
// asked after each step, and our own scan keeps listing what fontconfig no longer gives.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/manage_cmd.h"
#include "commands/scan_cmd.h"
#include "desktop.h"
#include "vo/manage/rules.h"

namespace vo::manage::test {
namespace {

using Json = nlohmann::ordered_json;

// The family's entry in the scan report of the user's font folder.
std::optional<Json> scanned_family(const fs::path& root, const Places& places, const std::string& family) {
  // Runs the scan command with the user font folder as its only default root and parses the
  // printed report as JSON. It returns the first family whose "name" equals the given one. A
  // non-zero scan status fails the test but does not stop the lookup. When no family matches, the
  // whole report is attached to a failure and nullopt comes back, so callers must assert before
  // dereferencing.
  vofont::ScanConfig config;
  config.default_roots = {places.fonts};
  std::ostringstream out;
  EXPECT_EQ(vofont::run_scan_command(out, root / "vo", config), 0);
  const Json report = Json::parse(out.str());
  for (const auto& f : report["families"])
    if (f["name"] == family) return f;
  ADD_FAILURE() << out.str();
  return std::nullopt;
}

// Calls an install- or remove-style command with one argument and checks its status, kManageDone
// unless told otherwise, printing the output on a mismatch. The output must still be JSON whatever
// the status, because nlohmann's parse throws on anything else.
Json run(int (*command)(const std::vector<std::string>&, const Places&, std::ostream&), const std::string& arg,
         const Places& places, int expected_status = vofont::kManageDone) {
  std::ostringstream out;
  EXPECT_EQ(command({arg}, places, out), expected_status) << out.str();
  return Json::parse(out.str());
}
// Runs the rules command for one name: true disables it, false enables it. Any status other than
// kManageDone fails the test.
Json rules(const std::string& name, bool disable, const Places& places) {
  std::ostringstream out;
  EXPECT_EQ(vofont::run_rules_command({name}, disable, places, out), vofont::kManageDone) << out.str();
  return Json::parse(out.str());
}

// Each parameter is the family name written into the fixture font, so one body is run once for
// every name.
class RoundTrip : public DesktopTest, public testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, InstallDisableEnableRemoveRestore) {
  const std::string family = GetParam();
  const fs::path font = fixture("fixture.ttf", family);
  // The family must be unknown to fontconfig before install, or every later listed/not-listed
  // check would prove nothing.
  ASSERT_FALSE(fc_lists(family));

  const Json installed = run(vofont::run_install_command, font.string(), places_);
  ASSERT_EQ(installed["files"][0]["outcome"], "installed") << installed.dump(2);
  const fs::path copy = installed["files"][0]["destination"].get<std::string>();
  // The copy sits one folder below the user font folder: its grandparent is places_.fonts. It is
  // byte-identical to the source.
  EXPECT_EQ(copy.parent_path().parent_path(), places_.fonts);
  EXPECT_EQ(read_file(copy), read_file(font));
  EXPECT_TRUE(fc_lists(family));
  EXPECT_EQ(fc_match_family(family), family);
  // The same bytes again are found, not copied.
  const Json again = run(vofont::run_install_command, font.string(), places_);
  EXPECT_EQ(again["files"][0]["outcome"], "already_installed");
  EXPECT_EQ(again["files"][0]["destination"], copy.string());

  // Disabling hides the family from fontconfig only: fc-list drops it and fc-match answers with
  // some other family. Our scan still reports the family, with "disabled" at 1.
  EXPECT_EQ(rules(family, true, places_)["changes"][0]["outcome"], "disabled");
  EXPECT_FALSE(fc_lists(family));
  EXPECT_NE(fc_match_family(family), family);
  const auto scanned = scanned_family(root_, places_, family);
  ASSERT_TRUE(scanned) << "our scan lost the disabled family";
  EXPECT_EQ((*scanned)["disabled"], 1);

  EXPECT_EQ(rules(family, false, places_)["changes"][0]["outcome"], "enabled");
  EXPECT_TRUE(fc_lists(family));
  EXPECT_EQ(fc_match_family(family), family);
  const auto enabled = scanned_family(root_, places_, family);
  ASSERT_TRUE(enabled);
  // Once enabled, the scan entry has no "disabled" key at all rather than a 0.
  EXPECT_FALSE(enabled->contains("disabled"));

  const Json removed = run(vofont::run_remove_command, copy.string(), places_);
  ASSERT_EQ(removed["files"][0]["outcome"], "removed") << removed.dump(2);
  const fs::path trashed = removed["files"][0]["destination"].get<std::string>();
  const fs::path info = removed["files"][0]["trash_info"].get<std::string>();
  // Removal moves the copy into the trash folder's "files" under its own file name. It writes
  // "<name>.trashinfo" beside it under "info".
  EXPECT_EQ(trashed, places_.trash / "files" / copy.filename());
  EXPECT_EQ(info, places_.trash / "info" / (copy.filename().string() + ".trashinfo"));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(read_file(trashed), read_file(font));
  const std::string text = read_text(info);
  // The info file must be exactly three newline-ended lines: the header, Path, and a DeletionDate
  // to the second with no time zone. The next check pins Path to the URL-escaped original path.
  EXPECT_TRUE(std::regex_match(text, std::regex("\\[Trash Info\\]\nPath=([^\n]+)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
      << text;
  EXPECT_NE(text.find("Path=" + url_escape(copy.string()) + "\n"), std::string::npos) << text;
  EXPECT_FALSE(fc_lists(family));

  // Restoring by hand, as a file manager would: the font is back for everyone.
  fs::rename(trashed, copy);
  fs::remove(info);
  // The file is back at its old path, but fc-list sees it only after fontconfig is refreshed. The
  // test expects the refresh call to return a false value.
  EXPECT_FALSE(refresh_fontconfig(places_.fonts));
  EXPECT_TRUE(fc_lists(family));
}

// The names test escaping end to end: a plain ASCII name, one with an apostrophe, ampersand, angle
// brackets and double quotes, and an Arabic one. Tests are named by index because these strings
// are not valid gtest names.
INSTANTIATE_TEST_SUITE_P(Names, RoundTrip,
                         testing::Values("Vofont Plain Fixture", "Vofont Tom's & <Quoted> \"Sans\"",
                                         "خط فولمك التجريبي"),
                         [](const auto& info) { return std::to_string(info.index); });

// One style of a family is rejected by family and style; the family's other faces stay.
TEST_F(DesktopTest, DisablingOneStyleKeepsTheOthers) {
  const std::string family = "Vofont Two Styles";
  const fs::path regular = fixture("regular.ttf", family, "Regular", "VofontTwo-Regular");
  const fs::path bold = fixture("bold.ttf", family, "Bold", "VofontTwo-Bold");
  std::ostringstream out;
  ASSERT_EQ(vofont::run_install_command({regular.string(), bold.string()}, places_, out), vofont::kManageDone);
  // Lists each installed style of the family, one per line. When both styles are present, only
  // lengths are compared, so the order fc-list prints them in does not matter.
  auto styles = [&] { return tool({"fc-list", "-f", "%{style}\n", family}); };
  EXPECT_EQ(styles().size(), std::string("Regular\nBold\n").size());

  // The "family:Bold" rule hides only the bold face. Enabling the same rule brings the full list
  // back.
  EXPECT_EQ(rules(family + ":Bold", true, places_)["changes"][0]["outcome"], "disabled");
  EXPECT_EQ(styles(), "Regular\n");
  EXPECT_EQ(rules(family + ":Bold", false, places_)["changes"][0]["outcome"], "enabled");
  EXPECT_EQ(styles().size(), std::string("Regular\nBold\n").size());
}

}  // namespace
}  // namespace vo::manage::test
