// The bounded file reader, the file digest and the folder walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/temp_folder.h"
#include "sfnt_builder.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"

namespace vo::fontindex {
namespace {

namespace fs = std::filesystem;

using vo::test::TempDir;

// A limit equal to the file size still passes and one byte less fails, so the bound is inclusive;
// a zero-length file reads as an empty vector rather than an error.
TEST(ReadBounded, ReadsWholeFilesWithinTheLimit) {
  TempDir dir;
  const std::vector<std::uint8_t> data = test::sfnt(test::minimal_tables());
  const auto path = dir.write("a.ttf", data);
  auto got = read_bounded(path);
  ASSERT_TRUE(got.has_value()) << got.error().message();
  EXPECT_EQ(*got, data);
  // The digest starts zeroed, and passing it to read_bounded has it filled with the SHA-256 of
  // exactly the bytes returned, so it must match sha256 run over the same vector.
  Sha256 digest{};
  auto hashed = read_bounded(path, Limits{}, digest);
  ASSERT_TRUE(hashed.has_value());
  EXPECT_EQ(*hashed, data);
  EXPECT_EQ(digest, sha256(data));

  Limits exact;
  exact.max_file_bytes = data.size();
  EXPECT_TRUE(read_bounded(path, exact).has_value());

  Limits small;
  // With N bytes on disk the message reads "FileBytes limit N-1 exceeded (N)", the actual value
  // being the whole file size, not the count read.
  small.max_file_bytes = data.size() - 1;
  auto big = read_bounded(path, small);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error().message(), "FileBytes limit " + std::to_string(data.size() - 1) +
                                       " exceeded (" + std::to_string(data.size()) + ")");
  // parse_font_file refuses by size too, with the limit error the scan reports as too large.
  auto parsed = parse_font_file(path, small);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().limit_kind(), LimitKind::FileBytes);

  // An empty file passes the reader; the parser refuses it later as "malformed font: table
  // bounds".
  auto empty = read_bounded(dir.write("empty.ttf", {}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// I/O failures carry the system error text after the "font I/O: " prefix, and a directory is
// refused at read time instead of reading as empty.
TEST(ReadBounded, InputOutputFailures) {
  TempDir dir;
  auto missing = read_bounded(dir.path() / "none.ttf");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "font I/O: No such file or directory");
  auto folder = read_bounded(dir.path());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().message(), "font I/O: Is a directory");
}

TEST(ReadBounded, ProcFileLargerThanReported) {
  // Files under /proc report size 0 and deliver more: the read stops one byte past the limit.
  if (!fs::exists("/proc/self/maps")) GTEST_SKIP() << "no /proc";
  // The skip guard keeps this test from failing on systems that have no /proc.
  Limits tiny;
  tiny.max_file_bytes = 16;
  auto got = read_bounded("/proc/self/maps", tiny);
  ASSERT_FALSE(got.has_value());
  // The reported actual value is 17, the limit plus one, not the true length of the file.
  EXPECT_EQ(got.error().message(), "FileBytes limit 16 exceeded (17)");
}

TEST(Sha256, KnownDigests) {
  // Formats each of the 32 digest bytes as two lowercase hex digits, giving a 64-character string.
  auto hex = [](const Sha256& d) {
    std::string s;
    char buf[3];
    for (auto b : d) {
      std::snprintf(buf, sizeof buf, "%02x", b);
      s += buf;
    }
    return s;
  };
  // The zero-length input checks the digest of an empty span.
  EXPECT_EQ(hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::string abc = "abc";
  // The string's characters are viewed as an unsigned byte span without copying.
  EXPECT_EQ(hex(sha256({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()})),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Extensions match regardless of case (.TTF, .Woff, .OTC); .txt and a bare name are dropped, and
// neither symlink appears in either listing, so links to files and to directories are both
// skipped.
TEST(FontPaths, WalksSortsAndFilters) {
  TempDir dir;
  const std::vector<std::uint8_t> x = {1};
  dir.write("b.TTF", x);
  dir.write("a.otf", x);
  dir.write("c.woff2", x);
  dir.write("d.Woff", x);
  dir.write("e.ttc", x);
  dir.write("f.OTC", x);
  dir.write("notes.txt", x);
  // The name ends in "ttf" but has no extension, showing that the match is on the extension, not
  // on the name's ending.
  dir.write("ttf", x);  // no extension
  dir.write("sub/z.ttf", x);
  dir.write("sub/deeper/y.otf", x);
  dir.write("Sub2/a.ttf", x);
  fs::create_symlink(dir.path() / "a.otf", dir.path() / "link.otf");
  fs::create_directory_symlink(dir.path() / "sub", dir.path() / "linked-sub");

  // Without recursion only top-level regular font files are listed, in path order.
  auto flat = font_paths(dir.path(), false);
  ASSERT_TRUE(flat.has_value()) << flat.error().message();
  std::vector<fs::path> want_flat;
  for (const char* n : {"a.otf", "b.TTF", "c.woff2", "d.Woff", "e.ttc", "f.OTC"})
    want_flat.push_back(dir.path() / n);
  EXPECT_EQ(*flat, want_flat);

  // Path order compares character values, so "Sub2/a.ttf" sorts before "a.otf" because 'S' is
  // below 'a'.
  auto deep = font_paths(dir.path(), true);
  ASSERT_TRUE(deep.has_value());
  std::vector<fs::path> want_deep = want_flat;
  for (const char* n : {"Sub2/a.ttf", "sub/deeper/y.otf", "sub/z.ttf"}) want_deep.push_back(dir.path() / n);
  // The expected list is sorted with the same fs::path ordering, which pins font_paths to return
  // that order.
  std::sort(want_deep.begin(), want_deep.end());
  EXPECT_EQ(*deep, want_deep);
  // Path order compares component by component: "sub/deeper/y.otf" before "sub/z.ttf".
  EXPECT_LT(std::find(deep->begin(), deep->end(), dir.path() / "sub/deeper/y.otf"),
            std::find(deep->begin(), deep->end(), dir.path() / "sub/z.ttf"));
}

// A symlink to a directory and a plain file give the invalid-index error, while a missing root
// gives the system's I/O error instead.
TEST(FontPaths, RootMustBeARealDirectory) {
  TempDir dir;
  dir.write("real/a.ttf", {1});
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  const auto file = dir.write("file.ttf", {1});
  struct Case {
    fs::path root;
    std::string message;
  };
  const std::vector<Case> cases = {
      {dir.path() / "link", "invalid font index: scan root must be an ordinary directory"},
      {file, "invalid font index: scan root must be an ordinary directory"},
      {dir.path() / "missing", "font I/O: No such file or directory"},
  };
  // Each root is tried with recursion on.
  for (const auto& c : cases) {
    auto r = font_paths(c.root, true);
    ASSERT_FALSE(r.has_value()) << c.root;
    EXPECT_EQ(r.error().message(), c.message) << c.root;
  }
}

}  // namespace
}  // namespace vo::fontindex
