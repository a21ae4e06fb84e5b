// Duplicates: the same bytes in two files, or the same PostScript name in any letter case, with
// the file the real fontconfig chooses for the face now.
#include <gtest/gtest.h>

#include "desktop.h"
#include "vo/fontindex/parser.h"
#include "vo/manage/duplicates.h"

namespace vo::manage::test {
namespace {

TEST_F(DesktopTest, DuplicatesGroupByBytesAndPostScriptNameWithFontconfigsChoice) {
  fs::create_directories(places_.fonts / "a");
  fs::create_directories(places_.fonts / "b");
  const Bytes same = renamed_font("Vofont Dup", "Regular", "VofontDup-Regular");
  const Bytes cased = renamed_font("Vofont Dup", "Regular", "VOFONTDUP-REGULAR");
  const Bytes other = renamed_font("Vofont Single", "Regular", "VofontSingle-Regular");
  auto put = [&](const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  };
  const fs::path a = put(places_.fonts / "a" / "dup.ttf", same);
  const fs::path b = put(places_.fonts / "b" / "dup.ttf", same);
  const fs::path c = put(places_.fonts / "b" / "cased.ttf", cased);
  const fs::path d = put(places_.fonts / "b" / "single.ttf", other);
  ASSERT_FALSE(refresh_fontconfig(places_.fonts));

  std::vector<vo::fontindex::FaceRecord> faces;
  for (const auto& p : {d, c, b, a}) {
    auto parsed = vo::fontindex::parse_font_file(p);
    ASSERT_TRUE(parsed) << parsed.error().message();
    faces.insert(faces.end(), parsed->begin(), parsed->end());
  }
  faces.push_back(faces.back());  // the same file listed twice is one file

  auto groups = find_duplicates(faces);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_FALSE(groups[0].same_bytes);
  std::vector<fs::path> paths;
  for (const auto& f : groups[0].files) paths.push_back(f.path);
  EXPECT_EQ(paths, (std::vector<fs::path>{a, c, b}));
  EXPECT_EQ(groups[0].files[0].bytes, same.size());

  mark_fontconfig_choice(groups);
  const std::string chosen = tool({"fc-match", "-f", "%{file}", ":postscriptname=VofontDup-Regular"});
  std::size_t marked = 0;
  for (const auto& f : groups[0].files) {
    marked += f.chosen;
    EXPECT_EQ(f.chosen, f.path == fs::path(chosen)) << f.path;
  }
  EXPECT_EQ(marked, 1u) << chosen;

  // Two files of equal bytes and nothing else.
  const std::vector<vo::fontindex::FaceRecord> two = {faces[2], faces[3]};
  const auto pair = find_duplicates(two);
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_TRUE(pair[0].same_bytes);
}

}  // namespace
}  // namespace vo::manage::test
