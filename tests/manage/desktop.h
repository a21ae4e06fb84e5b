#pragma once
// A desktop of its own for each test: HOME and the XDG folders in a temporary folder, so that
// the real fontconfig tools see only its fonts and its rules beside the system's; fixture fonts
// made by renaming a real font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/temp_folder.h"
#include "fontindex/sfnt_builder.h"
#include "vo/base/utf8.h"
#include "vo/manage/manage.h"

namespace vo::manage::test {

namespace fs = std::filesystem;
using vo::fontindex::test::Bytes;

inline const fs::path kRealFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

inline Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real font with its name table replaced: family, style, full and PostScript names.
inline Bytes renamed_font(const std::string& family, const std::string& style, const std::string& postscript) {
  namespace ft = vo::fontindex::test;
  const Bytes src = read_file(kRealFont);
  auto u16 = [](const std::string& s) {
    std::u16string out;
    for (char32_t c : vo::base::to_u32(s)) out += static_cast<char16_t>(c);  // the names used are in the BMP
    return out;
  };
  auto at32 = [&](std::size_t at) {
    return std::uint32_t{src[at]} << 24 | std::uint32_t{src[at + 1]} << 16 | std::uint32_t{src[at + 2]} << 8 | src[at + 3];
  };
  ft::Tables tables;
  const std::uint16_t count = ft::read16(src, 4);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + 16 * std::size_t{i};
    const std::string tag(src.begin() + static_cast<std::ptrdiff_t>(rec), src.begin() + static_cast<std::ptrdiff_t>(rec + 4));
    const std::uint32_t offset = at32(rec + 8), length = at32(rec + 12);
    tables.push_back({tag, Bytes(src.begin() + offset, src.begin() + offset + length)});
  }
  ft::set_table(tables, "name",
                ft::name_table({ft::win_name(1, u16(family)), ft::win_name(2, u16(style)),
                                ft::win_name(4, u16(family + " " + style)), ft::win_name(6, u16(postscript))}));
  return ft::sfnt(tables);
}

// Runs a fontconfig tool; its standard output.
inline std::string tool(const std::vector<std::string>& argv) {
  auto run = vo::manage::run_tool(argv);
  EXPECT_TRUE(run) << argv[0] << ": " << (run ? "" : run.error());
  if (!run) return {};
  EXPECT_EQ(run->status, 0) << argv[0];
  return run->out;
}

// The families fc-list gives, one per line.
inline std::vector<std::string> fc_families() {
  std::vector<std::string> out;
  std::string text = tool({"fc-list", "-f", "%{family}\n"});
  std::size_t i = 0;
  while (i < text.size()) {
    const auto nl = text.find('\n', i);
    out.push_back(text.substr(i, nl - i));
    if (nl == std::string::npos) break;
    i = nl + 1;
  }
  return out;
}
inline bool fc_lists(const std::string& family) {
  const auto all = fc_families();
  return std::find(all.begin(), all.end(), family) != all.end();
}
inline std::string fc_match_family(const std::string& family) {
  return tool({"fc-match", "-f", "%{family}", family});
}

// Every path under `root`, relative, sorted: what a test compares before and after.
inline std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    out.push_back(fs::relative(it->path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

class DesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kRealFont)) GTEST_SKIP() << kRealFont << " is not installed";
    dir_.emplace("vo-manage");
    root_ = dir_->path();
    for (const char* d : {"home", "data", "config", "cache", "vo", "in"}) fs::create_directories(root_ / d);
    home_.set((root_ / "home").c_str());
    data_.set((root_ / "data").c_str());
    config_.set((root_ / "config").c_str());
    cache_.set((root_ / "cache").c_str());
    vo_data_.set((root_ / "vo").c_str());
    auto p = places_from_environment();
    ASSERT_TRUE(p);
    places_ = *p;
    places_.library = places_.own;  // the system's fonts are not compared byte by byte here
  }
  void TearDown() override { dir_.reset(); }

  fs::path fixture(const std::string& name, const std::string& family, const std::string& style = "Regular",
                   const std::string& postscript = "") {
    return dir_->write(fs::path("in") / name, renamed_font(family, style, postscript.empty() ? "VofontFixture-" + style : postscript));
  }

  // A small file at an absolute path inside the test's folder.
  fs::path dir_write(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "font";
    return path;
  }

  fs::path root_;
  Places places_;

 private:
  std::optional<vo::test::TempDir> dir_;
  vo::test::EnvGuard home_{"HOME"}, data_{"XDG_DATA_HOME"}, config_{"XDG_CONFIG_HOME"}, cache_{"XDG_CACHE_HOME"},
      vo_data_{"VOFONT_DATA_DIR"};
};

}  // namespace vo::manage::test
