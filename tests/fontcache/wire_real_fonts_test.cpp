// Records of installed Debian fonts survive write → read → write byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vo/fontindex/parser.h"
#include "vo/fontcache/record_wire.h"
#include "vo/langs/catalogue.h"

namespace vo::fontcache {
using namespace vo::fontindex;
namespace {

TEST(RecordJsonRealFonts, RoundTripToTheSameBytes) {
  const std::vector<std::string> paths = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf",
      "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf",
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    auto faces = parse_font_file(path);
    ASSERT_TRUE(faces.has_value()) << faces.error().message();
    ASSERT_FALSE(faces->empty());
    for (const FaceRecord& face : *faces) {
      auto text = write_record(face);
      ASSERT_TRUE(text.has_value()) << text.error().message();
      auto back = read_record(*text);
      ASSERT_TRUE(back.has_value()) << back.error().message();
      EXPECT_EQ(*back, face);
      auto again = write_record(*back);
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(*again, *text);
      // Every compact form is exercised: all scripts and languages of a Unicode face.
      EXPECT_EQ(face.scripts.size(), 40u);
      EXPECT_FALSE(face.languages.empty());
      EXPECT_LE(face.languages.size(), vo::langs::kLanguageCount);
      // The compact names keep every localized record.
      EXPECT_EQ(back->names.localized.size(), face.names.localized.size());
      EXPECT_FALSE(face.names.localized.empty());
    }
  }
  // Arabic readiness, style and a partial language row with its missing letters.
  auto naskh = parse_font_file("/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf");
  ASSERT_TRUE(naskh.has_value());
  EXPECT_TRUE(naskh->at(0).arabic.has_value());
  EXPECT_TRUE(naskh->at(0).arabic_style.has_value());
  auto dejavu = parse_font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(dejavu.has_value());
  auto back = read_record(write_record(dejavu->at(0)).value());
  ASSERT_TRUE(back.has_value());
  auto ur = std::find_if(back->languages.begin(), back->languages.end(),
                         [](const LanguageSupport& l) { return l.code == "ur"; });
  ASSERT_NE(ur, back->languages.end());
  EXPECT_EQ(ur->grade, Grade::Partial);
  EXPECT_EQ(ur->missing, (std::vector<char32_t>{0x06C1, 0x06D2}));
}

}  // namespace
}  // namespace vo::fontcache
