// Records of installed Debian fonts survive write → read → write byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vo/fontindex/parser.h"
#include "vo/fontindex/record_wire.h"

namespace vo::fontindex {
namespace {

// Each font must parse into at least one face. Every face is written, read back and compared with
// the original, then written a second time. The second text must match the first exactly, so both
// the value and its text form are stable.
TEST(RecordJsonRealFonts, RoundTripToTheSameBytes) {
  const std::vector<std::string> paths = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf",
      "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
      "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf",
  };
  for (const auto& path : paths) {
    // SCOPED_TRACE adds the path to every failure raised in this iteration, so a failing font can
    // be told apart from the others.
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
      // The compact names keep every localized record.
      EXPECT_EQ(back->names.localized.size(), face.names.localized.size());
      // This is checked on the source face, so the size comparison above cannot pass just because
      // both lists are empty.
      EXPECT_FALSE(face.names.localized.empty());
    }
  }
}

}  // namespace
}  // namespace vo::fontindex
