#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vo/base/file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kLimit = 262'144;

class File : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("file-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every file name in the folder, sorted.
  std::vector<std::string> names(const fs::path& dir) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path root_;
};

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

