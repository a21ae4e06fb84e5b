// Bad input and faults: each gets a message naming the reason, nothing half-written is left and
// nothing the user had is lost.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "desktop.h"
#include "vo/manage/rules.h"

namespace vo::manage::test {
namespace {

// Nothing pending from an atomic write anywhere under the folder.
void expect_no_pending(const fs::path& root) {
  for (const auto& p : tree(root)) EXPECT_EQ(p.find(".pending"), std::string::npos) << p;
}

struct InstallFault {
  const char* name;
  // Prepares the input (and the desktop) and returns the path to install.
  std::function<fs::path(DesktopTest&, const fs::path& root, Places&)> prepare;
  Outcome outcome;
  const char* reason;  // a part of the reason
};

class InstallFaults : public DesktopTest, public testing::WithParamInterface<InstallFault> {
 public:
  fs::path make(const fs::path& rel, const Bytes& bytes) {
    const fs::path p = root_ / "in" / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  using DesktopTest::fixture;
};

TEST_P(InstallFaults, RefusedWithReasonAndNothingWritten) {
  const InstallFault& c = GetParam();
  auto* self = this;
  const fs::path input = c.prepare(*self, root_, places_);
  places_.refresh = false;
  const auto data_before = tree(root_ / "data");
  const auto in_before = tree(root_ / "in");
  const fs::path inputs[] = {input};
  const Report r = install(inputs, places_);
  ASSERT_EQ(r.files.size(), 1u) << c.name;
  EXPECT_EQ(r.files[0].outcome, c.outcome) << c.name << ": " << r.files[0].reason;
  EXPECT_NE(r.files[0].reason.find(c.reason), std::string::npos) << c.name << ": " << r.files[0].reason;
  // The window words a parser's refusal as "not a valid font"; other reasons stand as they are.
  EXPECT_EQ(r.files[0].not_a_font, std::string_view(c.reason).starts_with("malformed font")) << c.name;
  EXPECT_EQ(tree(root_ / "in"), in_before) << c.name;
  // The fonts folder holds at most the family folder made for the refused copy, never a file.
  for (const auto& p : tree(root_ / "data")) {
    if (std::find(data_before.begin(), data_before.end(), p) != data_before.end()) continue;
    EXPECT_TRUE(fs::is_directory(root_ / "data" / p)) << c.name << ": " << p;
  }
  expect_no_pending(root_);
}

const InstallFault kInstallFaults[] = {
    {"damaged font",
     [](DesktopTest&, const fs::path& root, Places&) {
       Bytes b = renamed_font("Vofont Damaged", "Regular", "VofontDamaged");
       b.resize(200);  // the table directory points past the end
       std::ofstream(root / "in" / "damaged.ttf", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), 200);
       return root / "in" / "damaged.ttf";
     },
     Outcome::Refused, "malformed font"},
    {"zero-length file",
     [](DesktopTest&, const fs::path& root, Places&) {
       std::ofstream(root / "in" / "empty.ttf");
       return root / "in" / "empty.ttf";
     },
     Outcome::Refused, "malformed font: table bounds"},
    {"missing file",
     [](DesktopTest&, const fs::path& root, Places&) { return root / "in" / "gone.ttf"; },
     Outcome::Refused, "No such file or directory"},
    {"fonts folder unwritable (a file in its place)",
     [](DesktopTest& t, const fs::path& root, Places& places) {
       std::ofstream(places.fonts);  // creating the family folder inside it fails
       static_cast<InstallFaults&>(t).make("ok.ttf", renamed_font("Vofont Blocked", "Regular", "VofontBlocked"));
       return root / "in" / "ok.ttf";
     },
     Outcome::Failed, "Not a directory"},
    {"disk full (file size limit)",
     [](DesktopTest& t, const fs::path& root, Places&) {
       static_cast<InstallFaults&>(t).make("big.ttf", renamed_font("Vofont Big", "Regular", "VofontBig"));
       std::signal(SIGXFSZ, SIG_IGN);
       rlimit lim{};
       getrlimit(RLIMIT_FSIZE, &lim);
       lim.rlim_cur = 4096;  // set back by the test below once the install is done
       setrlimit(RLIMIT_FSIZE, &lim);
       return root / "in" / "big.ttf";
     },
     Outcome::Failed, "File too large"},
};

INSTANTIATE_TEST_SUITE_P(Table, InstallFaults, testing::ValuesIn(kInstallFaults), [](const auto& info) {
  std::string n;
  for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
});

// Every test of the table runs without the file size limit the disk-full case sets.
class Unlimited : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
};
const bool kUnlimited = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new Unlimited);
  return true;
}();

// A dropped folder that links to itself and to a system folder: links are not followed, the
// one real font inside is installed once, and the system's fonts are not copied.
TEST_F(DesktopTest, FolderWithLoopAndSystemLinkInstallsOnlyItsOwnFont) {
  places_.refresh = false;
  const fs::path folder = root_ / "in" / "drop";
  fs::create_directories(folder / "inner");
  fixture("drop/inner/own.ttf", "Vofont Dropped");
  fs::create_directory_symlink(folder, folder / "inner" / "loop");
  fs::create_directory_symlink("/usr/share/fonts", folder / "system");
  const fs::path inputs[] = {folder};
  const Report r = install(inputs, places_);
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files[0].outcome, Outcome::Installed);
  EXPECT_EQ(tree(places_.fonts), (std::vector<std::string>{"Vofont Dropped", "Vofont Dropped/own.ttf"}));
}

// A file of a dropped folder that disappears while the files before it are installed: it is
// refused with the reason, the others are installed, and progress counts every file found.
TEST_F(DesktopTest, FileDisappearingMidInstallIsRefusedAndTheRestInstalled) {
  places_.refresh = false;
  fixture("drop/a.ttf", "Vofont Before");
  const fs::path gone = fixture("drop/b.ttf", "Vofont Gone");
  fixture("drop/c.ttf", "Vofont After");
  const fs::path inputs[] = {root_ / "in" / "drop"};
  std::vector<std::pair<std::size_t, std::size_t>> seen;
  const Report r = install(inputs, places_, [&](std::size_t done, std::size_t total) {
    seen.emplace_back(done, total);
    if (done == 1) fs::remove(gone);  // after the first file, before the second is read
  });
  EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
  ASSERT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.files[0].outcome, Outcome::Installed) << r.files[0].reason;
  EXPECT_EQ(r.files[1].source, gone);
  EXPECT_NE(r.files[1].outcome, Outcome::Installed);
  EXPECT_NE(r.files[1].reason.find("No such file"), std::string::npos) << r.files[1].reason;
  EXPECT_EQ(r.files[2].outcome, Outcome::Installed) << r.files[2].reason;
  EXPECT_EQ(tree(places_.fonts), (std::vector<std::string>{"Vofont After", "Vofont After/c.ttf", "Vofont Before",
                                                           "Vofont Before/a.ttf"}));
  expect_no_pending(root_);
}

TEST(InOwnFolder, OnlyUnderTheUsersFolders) {
  Places places;
  places.own = {"/home/u/.local/share/fonts", "/home/u/.fonts/"};
  const struct {
    const char* path;
    bool own;
  } cases[] = {
      {"/home/u/.local/share/fonts/A/a.ttf", true},
      {"/home/u/.fonts/a.ttf", true},
      {"/home/u/.local/share/fonts-beside/a.ttf", false},
      {"/home/u/.local/share/fonts/../../../../../usr/share/fonts/a.ttf", false},
      {"/usr/share/fonts/a.ttf", false},
  };
  for (const auto& c : cases) EXPECT_EQ(in_own_folder(c.path, places), c.own) << c.path;
}

// A second, different file of the same name gets a free name; a family name of 10,000
// characters becomes a folder name cut at a character boundary.
TEST_F(DesktopTest, NameCollisionsAndLongFamilies) {
  places_.refresh = false;
  const fs::path a = fixture("a/font.ttf", "Vofont Same", "Regular", "VofontSameA");
  const fs::path b = fixture("b/font.ttf", "Vofont Same", "Regular", "VofontSameB");
  const std::string long_family(10'000, 'L');
  const fs::path c = fixture("c/font.ttf", long_family);
  const fs::path inputs[] = {a, b, c};
  const Report r = install(inputs, places_);
  ASSERT_EQ(r.files.size(), 3u);
  for (const auto& f : r.files) EXPECT_EQ(f.outcome, Outcome::Installed) << f.reason;
  EXPECT_EQ(r.files[0].destination, places_.fonts / "Vofont Same" / "font.ttf");
  EXPECT_EQ(r.files[1].destination, places_.fonts / "Vofont Same" / "font-2.ttf");
  EXPECT_EQ(r.files[2].destination.parent_path().filename().string(), std::string(kMaxFolderBytes, 'L'));
  EXPECT_EQ(read_file(r.files[1].destination), read_file(b));
}

TEST(FolderName, KeepsWholeCharactersAndDropsWhatAFolderCannotHold) {
  const struct {
    std::string family, folder;
  } cases[] = {
      {"Plain", "Plain"},
      {"a/b", "a-b"},
      {"..hidden", "hidden"},
      {"tab\there", "tabhere"},
      {"", "Unnamed"},
      {"\x80\xff", "Unnamed"},
      {std::string(kMaxFolderBytes - 1, 'x') + "خ", std::string(kMaxFolderBytes - 1, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_name(c.family), c.folder) << c.family;
}

// Removing: only the user's own files; a link is moved as a link and what it points to stays.
// The folder standing for the system's lies in the test's own folder, so that a fault of the
// code under test can never move a real system font.
TEST_F(DesktopTest, RemoveRefusesFontsOutsideTheUsersFoldersAndKeepsWhatALinkPointsTo) {
  places_.refresh = false;
  fs::create_directories(places_.fonts);
  const fs::path system = fixture("system/fonts/system.ttf", "Vofont System");
  const fs::path link = places_.fonts / "system-link.ttf";
  fs::create_symlink(system, link);
  // A folder whose name starts with the fonts folder's is not inside it.
  const fs::path beside = dir_write(places_.fonts.string() + "-beside/font.ttf");
  const fs::path files[] = {system, beside, link};
  const Report r = remove(files, places_);
  ASSERT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.files[0].outcome, Outcome::Refused);
  EXPECT_NE(r.files[0].reason.find("can only be disabled"), std::string::npos) << r.files[0].reason;
  EXPECT_EQ(r.files[1].outcome, Outcome::Refused);
  EXPECT_EQ(r.files[2].outcome, Outcome::Removed) << r.files[2].reason;
  EXPECT_TRUE(fs::exists(system));
  EXPECT_TRUE(fs::exists(beside));
  EXPECT_TRUE(fs::is_symlink(r.files[2].destination));
  EXPECT_EQ(fs::read_symlink(r.files[2].destination), system);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(DesktopTest, TrashNamesCollideIntoFreeNames) {
  places_.refresh = false;
  fs::create_directories(places_.fonts / "one");
  fs::create_directories(places_.fonts / "two");
  const Bytes font = renamed_font("Vofont Trash", "Regular", "VofontTrash");
  for (const char* d : {"one", "two"})
    std::ofstream(places_.fonts / d / "same.ttf", std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
  const fs::path files[] = {places_.fonts / "one" / "same.ttf", places_.fonts / "two" / "same.ttf"};
  const Report r = remove(files, places_);
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0].destination, places_.trash / "files" / "same.ttf");
  EXPECT_EQ(r.files[1].destination, places_.trash / "files" / "same.2.ttf");
  EXPECT_NE(read_text(r.files[1].info).find("Path=" + url_escape(files[1].string()) + "\n"), std::string::npos);
  EXPECT_EQ(tree(places_.trash / "info"), (std::vector<std::string>{"same.2.ttf.trashinfo", "same.ttf.trashinfo"}));
}

TEST(UrlEscape, EscapesAllButUnreservedAndSlashes) {
  EXPECT_EQ(url_escape("/home/u/a b/خ%.ttf"), "/home/u/a%20b/%D8%AE%25.ttf");
  EXPECT_EQ(url_escape("/x/Tom's-font_1~.ttf"), "/x/Tom%27s-font_1~.ttf");
}

}  // namespace
}  // namespace vo::manage::test
