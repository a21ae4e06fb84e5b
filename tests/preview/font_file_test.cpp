#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "vo/fontindex/parser.h"
#include "vo/preview/font_file.h"

namespace vo::preview {
namespace {

using namespace testing;

// Each face of a collection is found by its own id: the record handed back is that face's,
// and the bytes are the whole file.
TEST(FontFile, RereadGivesTheRecordOfTheIndexedFaceOfACollection) {
  auto faces = fontindex::parse_font_file(kCjkPath);
  ASSERT_TRUE(faces) << kCjkPath;
  ASSERT_GE(faces->size(), 2u);
  for (const fontindex::FaceRecord& face : *faces) {
    SCOPED_TRACE(face.id.index);
    auto again = reread_face(kCjkPath, face.id);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->record.id, face.id);
    EXPECT_EQ(again->record.names.full_name, face.names.full_name);
    EXPECT_EQ(again->bytes.size(), std::filesystem::file_size(kCjkPath));
  }
  // An index past the collection's faces, with the file's own digest.
  fontindex::FaceId past = faces->back().id;
  past.index = static_cast<std::uint32_t>(faces->size());
  auto missing = reread_face(kCjkPath, past);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().step, RereadError::Step::FaceMissing);
}

}  // namespace
}  // namespace vo::preview
