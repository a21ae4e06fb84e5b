#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "vo/base/file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLimit = 262'144;

class File : public vo::test::TempFolderTest {};

}  // namespace

TEST_F(File, ReadBoundedLimitsAndErrors) {
  write(root_ / "exact", std::string(262'144, 'a'));
  write(root_ / "over", std::string(262'145, 'a'));
  write(root_ / "latin1", "caf\xe9");
  EXPECT_EQ(vo::base::read_bounded(root_ / "exact", kLimit).value().size(), 262'144u);
  EXPECT_EQ(vo::base::read_bounded(root_ / "over", kLimit).error(),
            (vo::base::IoError{vo::base::IoError::Kind::InvalidData, 0, "File exceeds its storage limit"}));
  EXPECT_EQ(vo::base::read_bounded(root_ / "latin1", 100).error().message,
            "stream did not contain valid UTF-8");
  EXPECT_EQ(vo::base::read_bounded(root_ / "missing", 100).error().kind, vo::base::IoError::Kind::NotFound);
  auto dir = vo::base::read_bounded(root_, kLimit);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().kind, vo::base::IoError::Kind::Other);
  EXPECT_FALSE(dir.error().message.empty());
  // A device that never ends is cut at the limit instead of read forever.
  EXPECT_EQ(vo::base::read_bounded("/dev/zero", 4096).error().message, "File exceeds its storage limit");
  // A pipe without a writer must not block the reader.
  ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(vo::base::read_bounded(root_ / "fifo", 100).value(), "");
}

TEST_F(File, WriteAtomicReplacesWholeAndCleansUp) {
  const fs::path target = root_ / "font-index.json";
  write(target, "old");
  ASSERT_TRUE(vo::base::write_atomic(target, "new content"));
  EXPECT_EQ(read(target), "new content");
  EXPECT_EQ(names(root_), std::vector<std::string>{"font-index.json"});
  struct stat sb{};
  ASSERT_EQ(::stat(target.c_str(), &sb), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(sb.st_mode & 0777, 0666 & ~mask);

  EXPECT_EQ(vo::base::write_atomic(root_ / "", "x").error().message, "Invalid data filename");
  EXPECT_EQ(vo::base::write_atomic(root_ / "..", "x").error().message, "Invalid data filename");
  EXPECT_EQ(vo::base::write_atomic(root_ / "bad\xff", "x").error(),
            (vo::base::IoError{vo::base::IoError::Kind::InvalidInput, 0, "Invalid data filename"}));
  EXPECT_EQ(vo::base::write_atomic(root_ / "no" / "such" / "dir", "x").error().kind,
            vo::base::IoError::Kind::NotFound);

  // A folder in the target's place: the rename fails and the temporary goes away.
  fs::create_directories(root_ / "taken" / "inner");
  auto r = vo::base::write_atomic(root_ / "taken", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(names(root_), (std::vector<std::string>{"font-index.json", "taken"}));
}

TEST_F(File, WriteAtomicTakesANewSequenceEachTime) {
  // Names that already exist are never reused or removed: block a run of sequence numbers
  // and count how many writes it takes to get past them.
  const std::string name = "seq.json";
  constexpr std::uint64_t kBlocked = 1000;
  for (std::uint64_t s = 0; s < kBlocked; ++s) write(root_ / vo::base::pending_name(name, s), "");
  std::uint64_t failures = 0;
  while (!vo::base::write_atomic(root_ / name, "payload")) {
    ++failures;
    ASSERT_LE(failures, kBlocked) << "a sequence number was reused";
  }
  EXPECT_EQ(read(root_ / name), "payload");
  EXPECT_EQ(names(root_).size(), kBlocked + 1) << "blocking files were left alone";
  // The next write takes the next number, which is free.
  EXPECT_TRUE(vo::base::write_atomic(root_ / name, "again"));
  EXPECT_EQ(vo::base::pending_name(name, 7), "." + name + "-" + std::to_string(getpid()) + "-7.pending");
}


TEST_F(File, ReadUpToHandsOverEveryChunkAndTheSizeMet) {
  std::string bytes(600'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write(root_ / "big", bytes);
  std::vector<std::uint8_t> out{1, 2, 3};  // replaced, not appended to
  std::string seen;
  std::size_t chunks = 0;
  auto read = vo::base::read_up_to(root_ / "big", bytes.size(), out, [&](std::span<const std::uint8_t> c) {
    seen.append(reinterpret_cast<const char*>(c.data()), c.size());
    ++chunks;
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
  EXPECT_EQ(seen, bytes);
  EXPECT_GT(chunks, 1u) << "a large file arrives in several chunks";

  // Refused by its reported size before any byte is read: the size is handed back.
  auto over = vo::base::read_up_to(root_ / "big", bytes.size() - 1, out);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().reported, bytes.size());
  EXPECT_EQ(over.error().io.message, "File exceeds its storage limit");
  EXPECT_TRUE(out.empty());
  // A file reporting size 0 that delivers more stops one byte past the limit.
  std::string endless;
  ASSERT_TRUE(vo::base::read_up_to("/dev/zero", 100, endless));
  EXPECT_EQ(endless.size(), 101u);
  // The step that failed: the open of a missing file, the read of a folder.
  using Step = vo::base::ReadError::Step;
  auto missing = vo::base::read_up_to(root_ / "missing", 100, endless);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().step, Step::Open);
  EXPECT_EQ(missing.error().io.kind, vo::base::IoError::Kind::NotFound);
  EXPECT_FALSE(missing.error().reported);
  EXPECT_EQ(over.error().step, Step::Metadata);
  auto folder = vo::base::read_up_to(root_, 1 << 20, endless);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().step, Step::Read);
  EXPECT_EQ(folder.error().io.message, "Is a directory");
}

TEST_F(File, CreateNewReservesAName) {
  const fs::path p = root_ / "reserved";
  ASSERT_TRUE(vo::base::create_new(p));
  EXPECT_EQ(names(root_), std::vector<std::string>{"reserved"});
  EXPECT_EQ(read(p), "");
  write(p, "kept");
  EXPECT_EQ(vo::base::create_new(p).error().kind, vo::base::IoError::Kind::AlreadyExists);
  EXPECT_EQ(read(p), "kept") << "an existing file is never truncated";
  EXPECT_EQ(vo::base::create_new(root_ / "no" / "folder").error().kind, vo::base::IoError::Kind::NotFound);
}

TEST(DataDir, EnvironmentRules) {
  vo::test::EnvGuard data("VOFONT_DATA_DIR"), xdg("XDG_DATA_HOME"), home("HOME");
  home.set("/home/someone");
  data.set("rel/data");
  EXPECT_EQ(vo::base::data_dir().value(), fs::path("rel/data")) << "used unchanged, not made absolute";
  data.set("");
  EXPECT_EQ(vo::base::data_dir().error(), "VOFONT_DATA_DIR is empty");
  data.unset();
  xdg.set("/xdg/data");
  EXPECT_EQ(vo::base::data_dir().value(), fs::path("/xdg/data/Volmek/VoFont"));
  xdg.set("relative/xdg");  // not absolute: ignored
  EXPECT_EQ(vo::base::data_dir().value(), fs::path("/home/someone/.local/share/Volmek/VoFont"));
  xdg.unset();
  EXPECT_EQ(vo::base::data_dir().value(), fs::path("/home/someone/.local/share/Volmek/VoFont"));
  // Without HOME the password database names the home folder; without either there is none.
  home.unset();
  if (const auto from_passwd = vo::base::home_dir()) {
    EXPECT_EQ(vo::base::local_data_dir().value(), *from_passwd / ".local" / "share");
  } else {
    EXPECT_FALSE(vo::base::local_data_dir());
    EXPECT_EQ(vo::base::data_dir().error(), "Your operating system did not provide a user data directory");
  }
}
