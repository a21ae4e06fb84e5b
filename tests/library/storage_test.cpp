/*
 * Tests save_profile and load_profile, which keep the language profile as profile.json in a data
 * folder. load_profile reads that file, or on a first run builds a profile from the detected
 * languages and writes it. A damaged file is reported and left as it is; the next save moves it to
 * the first free profile.corrupt-N.json name before writing. Every failure comes back as a
 * user-facing message and leaves the old file and no temporaries behind. Each test works in its
 * own temporary folder from TempFolderTest, using its root_, read, write and names helpers.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "base/temp_folder.h"
#include "library/storage.h"

namespace fs = std::filesystem;
namespace st = vofont::storage;
using vo::langs::DetectSource;
using vo::langs::EntrySource;
using vo::langs::Profile;

namespace {

class Storage : public vo::test::TempFolderTest {
 protected:
  // Has one detected and one added language plus a sample-line limit of 3. Tests compare loaded
  // profiles with this value, so it has to survive to_json and from_json unchanged.
  static Profile sample() {
    Profile p;
    p.entries = {{"ar", EntrySource::detected(DetectSource::Os)}, {"en", EntrySource::added()}};
    p.max_sample_lines = 3;
    return p;
  }
};

}  // namespace

// A real write failure, made by the kernel's file-size limit, must leave the saved profile byte
// for byte as it was.
TEST_F(Storage, FailedWriteHalfWayKeepsOldFile) {
  const fs::path dir = root_ / "data";
  ASSERT_TRUE(st::save_profile(dir, sample()));
  const std::string before = read(dir / "profile.json");

  Profile big = sample();
  // Eleven more added languages make the new JSON more than 64 bytes longer than the saved file,
  // so a limit of the old size plus 32 stops the write inside the new content.
  for (const char* code : {"fr", "de", "es", "it", "pt", "tr", "ru", "uk", "el", "hi", "bn"})
    big.entries.push_back({code, EntrySource::added()});
  ASSERT_GT(big.to_json()->size(), before.size() + 64);

  // The file-size limit makes the write stop part-way with EFBIG.
  struct rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
  // makes the write fail with EFBIG instead, which is the error the message below reports.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // For example, if the saved file is 100 bytes, writes stop at 132 bytes, while the new profile
  // needs more than 164.
  small.rlim_cur = before.size() + 32;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto saved = st::save_profile(dir, big);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Cannot save your languages: File too large");
  EXPECT_EQ(read(dir / "profile.json"), before);
  EXPECT_EQ(names(dir), std::vector<std::string>{"profile.json"}) << "no temporary left behind";
}

// A folder that does not exist yet, several levels deep, is created with the profile on first
// load.
TEST_F(Storage, FirstRunCreatesFolderAndProfile) {
  const fs::path dir = root_ / "a" / "b" / "Volmek" / "VoFont";
  auto p = st::load_profile(dir, {{"fr_FR", DetectSource::Locale}, {"ar", DetectSource::Input}});
  ASSERT_TRUE(p) << p.error();
  // The locale code fr_FR comes out as fr, and detected languages keep the order they were given
  // in.
  EXPECT_EQ(p->codes(), (std::vector<std::string>{"fr", "ar"}));
  EXPECT_EQ(Profile::from_json(read(dir / "profile.json")).value(), *p);

  const fs::path dir2 = root_ / "empty";
  auto q = st::load_profile(dir2, {});
  ASSERT_TRUE(q);
  // With nothing detected, the profile falls back to English alone.
  EXPECT_EQ(q->codes(), std::vector<std::string>{"en"});
  EXPECT_EQ(read(dir2 / "profile.json"), q->to_json().value());
  // The second start reads what the first wrote.
  EXPECT_EQ(st::load_profile(dir2, {{"de", DetectSource::Os}}).value(), *q);
}

TEST_F(Storage, DamagedProfileIsPreservedNotOverwritten) {
  const fs::path dir = root_;
  const fs::path file = dir / "profile.json";
  struct Case {
    std::string bytes;
    std::string message;
  };
  // Four ways a stored file can be unreadable: broken JSON, an unknown language code, 262,145
  // spaces (over the size limit), and bytes that are not valid UTF-8.
  const Case cases[] = {
      {"{not json", "Your saved language profile could not be read and has been preserved: profile JSON error: "},
      {R"({"entries": [{"code": "xx", "source": "added"}]})",
       "Your saved language profile could not be read and has been preserved: unknown catalogue language: xx"},
      {std::string(262'145, ' '),
       "Your saved language profile could not be read and has been preserved: File exceeds its storage limit"},
      {"{\"entries\": [], \"x\": \"\xc3\"}",
       "Your saved language profile could not be read and has been preserved: stream did not contain valid UTF-8"},
  };
  int copy = 0;
  for (const auto& c : cases) {
    write(file, c.bytes);
    auto loaded = st::load_profile(dir, {});
    ASSERT_FALSE(loaded);
    // Only the prefix is compared because the parser's own detail follows it.
    EXPECT_TRUE(loaded.error().starts_with(c.message)) << loaded.error();
    EXPECT_EQ(read(file), c.bytes) << "load leaves the file untouched";

    // The save after a failed load copies the damaged bytes to profile.corrupt-N.json. copy counts
    // the cases, so N runs from 0 to 3.
    ASSERT_TRUE(st::save_profile(dir, sample()));
    const fs::path kept = dir / ("profile.corrupt-" + std::to_string(copy++) + ".json");
    EXPECT_EQ(read(kept), c.bytes);
    EXPECT_EQ(Profile::from_json(read(file)).value(), sample());
  }
  // A readable stored profile is replaced without a copy.
  ASSERT_TRUE(st::save_profile(dir, Profile{}));
  // Four recovery copies plus profile.json make 5. A readable file is overwritten directly, so no
  // fifth copy appears.
  EXPECT_EQ(names(dir).size(), 5u);
  EXPECT_FALSE(fs::exists(dir / "profile.corrupt-4.json"));
}

// Every recovery name from 0 to 99 except 37 is taken. The first save takes 37; after that no name
// is free and the save refuses to run.
TEST_F(Storage, RecoveryNamesRunOut) {
  const fs::path file = root_ / "profile.json";
  for (int n = 0; n < 100; ++n) {
    if (n == 37) continue;
    write(root_ / ("profile.corrupt-" + std::to_string(n) + ".json"), "old");
  }
  write(file, "damaged 1");
  ASSERT_TRUE(st::save_profile(root_, sample()));
  EXPECT_EQ(read(root_ / "profile.corrupt-37.json"), "damaged 1") << "first free name";

  write(file, "damaged 2");
  auto r = st::save_profile(root_, sample());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The language-profile recovery copies need to be reviewed before saving");
  EXPECT_EQ(read(file), "damaged 2");
  EXPECT_EQ(read(root_ / "profile.corrupt-0.json"), "old") << "copies are never reused";
}

// Each save here fails before anything reaches the disk: a profile of 10,000 entries is over the
// size limit, xx is not in the catalogue, and the data path runs through a regular file.
TEST_F(Storage, SaveFailuresWriteNothing) {
  write(root_ / "profile.json", sample().to_json().value());
  const std::string before = read(root_ / "profile.json");

  Profile huge;
  huge.entries.assign(10'000, {"en", EntrySource::added()});
  EXPECT_EQ(st::save_profile(root_, huge).error(), "The language profile exceeds its storage limit");

  Profile unknown;
  unknown.entries = {{"xx", EntrySource::added()}};
  EXPECT_EQ(st::save_profile(root_, unknown).error(), "unknown catalogue language: xx");
  EXPECT_EQ(read(root_ / "profile.json"), before);
  EXPECT_EQ(names(root_), std::vector<std::string>{"profile.json"});

  write(root_ / "plain-file", "x");
  EXPECT_EQ(st::save_profile(root_ / "plain-file" / "data", sample()).error(),
            "Cannot create your data directory: Not a directory");
  // Loading does not get as far as the save: the failed read is reported as it is.
  EXPECT_EQ(st::load_profile(root_ / "plain-file" / "data", {}).error(),
            "Your saved language profile could not be read and has been preserved: Not a directory");
}

// A folder where profile.json should be cannot be read as a profile, so the save tries to preserve
// it. Moving it onto the reserved copy name fails, and the reservation is removed again.
TEST_F(Storage, PreserveFailureRemovesItsReservation) {
  // A folder in profile.json's place cannot be read, and cannot be renamed onto a file.
  fs::create_directories(root_ / "profile.json" / "x");
  auto r = st::save_profile(root_, sample());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Cannot preserve your previous language profile: Not a directory");
  EXPECT_EQ(names(root_), std::vector<std::string>{"profile.json"});
  EXPECT_TRUE(fs::is_directory(root_ / "profile.json" / "x"));
}
