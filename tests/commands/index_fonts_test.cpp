// `--index-fonts DIR`: every file ends in faces or skipped, in path order, and the output
// does not depend on the number of threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "../fontindex/sfnt_builder.h"
#include "base/temp_folder.h"
#include "cli.h"
#include "commands/index_fonts.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;
namespace t = vo::fontindex::test;
using Json = nlohmann::ordered_json;

using vo::test::TempDir;

struct Outcome {
  int status;
  std::string out, err;
};
// Sends both streams to memory so tests can compare the exact text; threads is passed through
// unchanged.
Outcome run(const fs::path& dir, unsigned threads) {
  std::ostringstream out, err;
  const int status = run_index_fonts(dir.string(), out, err, threads);
  return {status, out.str(), err.str()};
}

TEST(IndexFonts, ReportsFacesAndSkippedFilesInPathOrder) {
  TempDir dir;
  t::Tables second = t::minimal_tables();
  t::set_table(second, "name", t::name_table({t::win_name(1, u"Second")}));
  dir.write("b/collection.ttc", t::ttc({t::minimal_tables(), second}));
  dir.write("a.ttf", t::sfnt(t::minimal_tables()));
  dir.write("c.woff", {'w', 'O', 'F', 'F', 0, 1, 0, 0});
  dir.write("d.otf", {0, 1});
  dir.write("readme.txt", {'h', 'i'});
  // Neither the symlink nor readme.txt is counted, so files is 4 (a.ttf, the collection, c.woff
  // and d.otf), giving three faces and two skipped.
  fs::create_symlink(dir.path() / "a.ttf", dir.path() / "link.ttf");

  const Outcome one = run(dir.path(), 1);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(one.err.empty());
  // ordered_json keeps keys in the order read, so comparing with dump(2) also checks the key order
  // and the layout.
  const Json j = Json::parse(one.out);
  // The text is the document's own two-blank pretty form.
  EXPECT_EQ(one.out, j.dump(2) + "\n");
  EXPECT_EQ(j["root"], dir.path().string());
  EXPECT_EQ(j["files"], 4);
  ASSERT_EQ(j["faces"].size(), 3u);
  EXPECT_EQ(j["faces"][0]["path"], (dir.path() / "a.ttf").string());
  EXPECT_EQ(j["faces"][1]["path"], (dir.path() / "b/collection.ttc").string());
  // Both faces of the collection share one path and are told apart by id.index, 0 then 1.
  EXPECT_EQ(j["faces"][1]["id"]["index"], 0);
  EXPECT_EQ(j["faces"][2]["id"]["index"], 1);
  EXPECT_EQ(j["faces"][2]["format"], "Ttc");
  ASSERT_EQ(j["skipped"].size(), 2u);
  EXPECT_EQ(j["skipped"][0], (Json{{"path", (dir.path() / "c.woff").string()},
                                   {"reason", "unsupported font container (M0 accepts SFNT/TTC only)"}}));
  EXPECT_EQ(j["skipped"][1], (Json{{"path", (dir.path() / "d.otf").string()},
                                   {"reason", "malformed font: table bounds"}}));

  // More than one thread, including 16, which exceeds the four files, must give byte-identical
  // output.
  for (unsigned threads : {2u, 3u, 16u}) {
    const Outcome many = run(dir.path(), threads);
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(many.out, one.out) << threads << " threads";
  }
}

TEST(IndexFonts, LargeFilesTakenFirstAreStillReportedInPathOrder) {
  // Files of a mebibyte or more are parsed before the others; with more small files than a
  // worker may run ahead of the writer, the report must still follow the paths.
  TempDir dir;
  t::Tables large = t::minimal_tables();
  // 3 << 19 is 1,572,864 bytes, or 1.5 MiB, which puts both large files over the mebibyte mark.
  t::set_table(large, "zpad", t::Bytes(std::size_t{3} << 19, 0));
  dir.write("m-large.ttf", t::sfnt(large));
  // The names s100 to s139 sort between m-large.ttf and z-large.ttf.
  for (int i = 0; i < 40; ++i) dir.write("s" + std::to_string(100 + i) + ".ttf", t::sfnt(t::minimal_tables()));
  dir.write("z-large.ttf", t::sfnt(large));
  // This two-byte file is skipped, so faces holds the 40 small files plus the two large ones, 42
  // in all.
  dir.write("z-small.ttf", {0, 1});

  const Outcome one = run(dir.path(), 1);
  ASSERT_EQ(one.status, 0) << one.err;
  const Json j = Json::parse(one.out);
  ASSERT_EQ(j["faces"].size(), 42u);
  EXPECT_EQ(j["faces"][0]["path"], (dir.path() / "m-large.ttf").string());
  EXPECT_EQ(j["faces"][41]["path"], (dir.path() / "z-large.ttf").string());
  for (unsigned threads : {2u, 3u})
    EXPECT_EQ(run(dir.path(), threads).out, one.out) << threads << " threads";
}

TEST(IndexFonts, EmptyFolder) {
  TempDir dir;
  const Outcome r = run(dir.path(), 0);
  ASSERT_EQ(r.status, 0);
  // The root is run through Json so that its escaping matches the writer's; the rest pins the
  // exact layout of an empty report.
  EXPECT_EQ(r.out, "{\n  \"root\": " + Json(dir.path().string()).dump() +
                       ",\n  \"files\": 0,\n  \"faces\": [],\n  \"skipped\": []\n}\n");
}

TEST(IndexFonts, UnwalkableFolderFailsWithStatus2) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  // A symlink to a directory is refused as a root, while a missing path fails with the system's
  // error text; both give status 2 and nothing on standard output.
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  struct Case {
    fs::path root;
    std::string err;
  };
  const std::vector<Case> cases = {
      {dir.path() / "missing", "Cannot index fonts: font I/O: No such file or directory\n"},
      {dir.path() / "link",
       "Cannot index fonts: invalid font index: scan root must be an ordinary directory\n"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.root, 0);
    EXPECT_EQ(r.status, 2) << c.root;
    EXPECT_EQ(r.err, c.err) << c.root;
    EXPECT_TRUE(r.out.empty()) << c.root;
  }
}

TEST(IndexFonts, RealFontsEveryFileAccountedForWhateverTheThreads) {
  const fs::path root = "/usr/share/fonts/truetype/dejavu";
  if (!fs::is_directory(root)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const Outcome one = run(root, 1);
  ASSERT_EQ(one.status, 0);
  // Thread count 0 must give the same text as one thread.
  const Outcome all = run(root, 0);
  EXPECT_EQ(all.out, one.out);
  const Json j = Json::parse(one.out);
  std::set<std::string> seen;
  for (const auto& f : j["faces"]) seen.insert(f["path"].get<std::string>());
  for (const auto& s : j["skipped"]) seen.insert(s["path"].get<std::string>());
  std::set<std::string> files;
  // Only regular, non-symlinked .ttf files are expected, and the set merges faces that share a
  // path, so each file must appear exactly once across faces and skipped.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && !e.is_symlink() && e.path().extension() == ".ttf")
      files.insert(e.path().string());
  EXPECT_EQ(seen, files);
  EXPECT_EQ(j["files"], files.size());
}

TEST(IndexFonts, CommandLineNeedsAFolder) {
  testing::internal::CaptureStderr();
  // With no folder after the flag, the run fails with status 2 and a message on standard error.
  const int status = run_main({"vofont", "--index-fonts"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot index fonts: no folder given\n");
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace vofont
