/*
 * Runs the scan command against a temporary font folder and checks the JSON summary it prints. The
 * first test scans two real Noto fonts plus a four-byte broken collection. It checks the order,
 * shape and counts of the summary keys. It then scans a second time and checks that the second run
 * reports the same result without rewriting the cache or profile files. The second test passes a
 * data folder that could not be resolved and expects an empty scan that still reports a profile
 * and a warning.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/scan_cmd.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The fonts are copied from the system font tree, so the first test is skipped when either is not
// installed.
const fs::path kLycian = "/usr/share/fonts/truetype/noto/NotoSansLycian-Regular.ttf";
const fs::path kHatran = "/usr/share/fonts/truetype/noto/NotoSansHatran-Regular.ttf";

// Holds the exit status, the raw text for format checks and the parsed summary for value checks.
struct ScanRun {
  int status;
  std::string text;
  Json json;
};

ScanRun run(const vofont::DataDir& dir, const vofont::ScanConfig& config) {
  std::ostringstream out;
  const int status = vofont::run_scan_command(out, dir, config);
  // Json::parse throws on output that is not JSON, so a malformed summary fails the test here.
  return {status, out.str(), Json::parse(out.str())};
}

// sb starts zeroed, and the result of ::stat is not looked at.
struct stat stat_of(const fs::path& p) {
  struct stat sb{};
  ::stat(p.c_str(), &sb);
  return sb;
}

}  // namespace

TEST(ScanCommand, SecondRunComesFromTheCache) {
  for (const auto& f : {kLycian, kHatran})
    if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed";
  // The process id keeps parallel test processes apart. remove_all clears anything left over under
  // the same name.
  const fs::path root = fs::temp_directory_path() / ("scan-cmd-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path fonts = root / "fonts", data = root / "data";
  fs::create_directories(fonts);
  fs::copy_file(kLycian, fonts / "lycian.ttf");
  // This file gets an .otf name, yet it still counts as one of the two faces found.
  fs::copy_file(kHatran, fonts / "hatran.otf");
  // A collection tag with nothing after it: four bytes that the scan must reject as InvalidFont.
  std::ofstream(fonts / "broken.ttc") << "ttcf";
  vofont::ScanConfig config;
  config.default_roots = {fonts};
  // This points at a folder that does not exist. Together with broken.ttc it makes the two skips
  // reported in progress.
  config.font_dirs = (root / "missing").string();

  const ScanRun first = run(data, config);
  EXPECT_EQ(first.status, 0);
  // The summary's keys in this order (other keys may stand between them).
  const std::vector<std::string> want = {"data_dir", "skipped", "warnings", "progress", "events", "elapsed_ms"};
  std::vector<std::string> keys;
  // ordered_json keeps the printed key order, so filtering to the wanted keys checks their
  // relative order.
  for (const auto& [k, v] : first.json.items())
    if (std::find(want.begin(), want.end(), k) != want.end()) keys.push_back(k);
  EXPECT_EQ(keys, want);
  for (const char* k : {"profile", "detected", "faces"}) EXPECT_TRUE(first.json.contains(k)) << k;
  {
    std::vector<std::string> all;
    for (const auto& [k, v] : first.json.items()) all.push_back(k);
    // A key that is absent gets index all.size(), so it sorts after every present key.
    const auto at = [&](const char* k) { return std::find(all.begin(), all.end(), k) - all.begin(); };
    EXPECT_LT(at("data_dir"), at("profile"));
    EXPECT_LT(at("profile"), at("detected"));
    EXPECT_LT(at("detected"), at("faces"));
    EXPECT_LT(at("faces"), at("skipped"));
  }
  EXPECT_TRUE(first.text.starts_with("{\n  \"data_dir\": ")) << "pretty-printed";
  EXPECT_EQ(first.json["data_dir"], data.string());
  EXPECT_TRUE(first.json["profile"].contains("entries"));
  EXPECT_EQ(first.json["faces"], 2);
  EXPECT_EQ(first.json["skipped"],
            Json::parse(R"([{"path": ")" + (fonts / "broken.ttc").string() +
                        R"(", "bytes": 4, "reason": "InvalidFont"}])"));
  EXPECT_EQ(first.json["warnings"], Json::array());
  EXPECT_EQ(first.json["progress"], Json::parse(R"({"done": 3, "total": 3, "skipped": 2})"))
      << "the rejected root and the broken file";
  EXPECT_EQ(first.json["events"]["ProfileReady"], 1);
  EXPECT_EQ(first.json["events"]["SkippedFiles"], 2);
  EXPECT_GE(first.json["events"]["Progress"], 2);
  EXPECT_TRUE(first.json["elapsed_ms"].is_number_unsigned());

  const auto cache_before = stat_of(data / "font-index.json");
  const auto profile_before = stat_of(data / "profile.json");
  const ScanRun second = run(data, config);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.json["faces"], 2);
  EXPECT_EQ(second.json["skipped"], first.json["skipped"]);
  EXPECT_EQ(second.json["profile"], first.json["profile"]);
  // Every face came at once from the cache (one early Faces event) and nothing was written.
  EXPECT_EQ(second.json["events"]["Faces"], 2);
  const auto cache_after = stat_of(data / "font-index.json");
  const auto profile_after = stat_of(data / "profile.json");
  // The same inode means the file was not replaced. The same nanosecond mtime means it was not
  // rewritten in place.
  EXPECT_EQ(cache_after.st_ino, cache_before.st_ino);
  EXPECT_EQ(cache_after.st_mtim.tv_nsec, cache_before.st_mtim.tv_nsec);
  EXPECT_EQ(profile_after.st_ino, profile_before.st_ino);
  // The data folder holds only the cache and the profile, with no temporary files left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 2);
  fs::remove_all(root);
}

TEST(ScanCommand, WarningsWithoutDataFolder) {
  vofont::ScanConfig config;  // no roots at all
  // The data folder argument carries an error instead of a path. The message must come back in
  // warnings and data_dir must be null.
  const ScanRun r = run(std::unexpected("VOFONT_DATA_DIR is empty"), config);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.json["data_dir"].is_null());
  EXPECT_EQ(r.json["warnings"], Json::array({"VOFONT_DATA_DIR is empty"}));
  EXPECT_EQ(r.json["faces"], 0);
  EXPECT_EQ(r.json["progress"], Json::parse(R"({"done": 0, "total": 0, "skipped": 0})"));
  // A profile with entries is reported even when nothing was scanned.
  EXPECT_GE(r.json["profile"]["entries"].size(), 1u);
}
