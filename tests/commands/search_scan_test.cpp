/*
 * Runs the scan command with and without a search query over a temporary folder holding three Noto
 * fonts. It checks how faces are grouped into families, which languages a family lists, and which
 * families each query keeps. Queries use a lang: prefix, language names in other scripts, or bare
 * words.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/scan_cmd.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

TEST(SearchScanCommand, FamiliesAndQueries) {
  const fs::path noto = "/usr/share/fonts/truetype/noto";
  const fs::path naskh = noto / "NotoNaskhArabic-Regular.ttf", naskh_bold = noto / "NotoNaskhArabic-Bold.ttf",
                 sans = noto / "NotoSans-Regular.ttf";
  for (const auto& f : {naskh, naskh_bold, sans})
    if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed";
  const fs::path root = fs::temp_directory_path() / ("search-scan-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "fonts" / "a");
  fs::copy_file(naskh, root / "fonts" / "a" / "naskh.ttf");
  fs::copy_file(naskh_bold, root / "fonts" / "a" / "naskh-bold.ttf");
  fs::copy_file(sans, root / "fonts" / "a" / "sans.ttf");
  vofont::ScanConfig config;
  config.default_roots = {root / "fonts"};

  // Each call runs a whole scan command against the same data folder and returns only the families
  // array. A nullopt query lists every family.
  auto families = [&](const std::optional<std::string>& query) {
    std::ostringstream out;
    EXPECT_EQ(vofont::run_scan_command(out, root / "data", config, query), 0);
    return Json::parse(out.str()).at("families");
  };
  const Json all = families(std::nullopt);
  // The regular and bold Naskh faces form one family, and Noto Sans forms the other, giving two.
  ASSERT_EQ(all.size(), 2u);
  const Json& arabic = all[0];
  EXPECT_EQ(arabic.at("name"), "Noto Naskh Arabic");
  EXPECT_EQ(arabic.at("faces"), 2);
  EXPECT_EQ(arabic.at("styles"), 2);
  EXPECT_EQ(arabic.at("max_claims"), 1);
  EXPECT_EQ(arabic.at("paths").size(), 2u);
  const auto& langs = arabic.at("languages");
  ASSERT_FALSE(langs.empty());
  EXPECT_EQ(langs[0], "ar");  // catalogue order
  EXPECT_EQ(all[1].at("name"), "Noto Sans");

  const std::vector<std::string> ar_naskh = {"Noto Naskh Arabic"};
  std::vector<std::string> got;
  // Both terms must match, so only the Arabic family remains.
  for (const auto& f : families("lang:ar naskh")) got.push_back(f.at("name"));
  EXPECT_EQ(got, ar_naskh);
  // An unknown language code yields an empty list rather than an error.
  EXPECT_TRUE(families("lang:xx").empty());
  // Languages beyond the first 31, by code, by name in either language and by the letters
  // the Arabic face covers: Sorani, Pashto, Uyghur.
  for (const char* query : {"lang:ckb", "lang:ps", "lang:ug", "البشتوية",
                            "پښتو", "lang:Pashto", "lang:pa-Arab", "lang:pnb"}) {
    got.clear();
    for (const auto& f : families(query)) got.push_back(f.at("name"));
    EXPECT_EQ(got, ar_naskh) << query;
  }
  // The full language list, not just its head, includes Sorani but not Burmese.
  EXPECT_NE(std::find(langs.begin(), langs.end(), "ckb"), langs.end());
  EXPECT_EQ(std::find(langs.begin(), langs.end(), "my"), langs.end());
  // The Arabic face's licence text spells "sans" in order; only names are searched.
  ASSERT_EQ(families("sans").size(), 1u);
  EXPECT_EQ(families("sans")[0].at("name"), "Noto Sans");
  // Both families come back, even though neither family name contains this word.
  EXPECT_EQ(families("monotype").size(), 2u);  // both by their manufacturer
  fs::remove_all(root);
}
