#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/face_list.h"
#include "library/model_fixtures.h"

namespace vofont {
namespace {

using vo::fontindex::FaceRecord;

TEST(FaceListTest, TakesTheRecordsOverOnlyFromItsLastHolder) {
  std::vector<FaceRecord> records;
  for (std::uint32_t i = 0; i < 3000; ++i)  // enough to be copied in parts
    records.push_back(fixtures::with(fixtures::face("Family " + std::to_string(i % 13), "Regular", 7, i), {{"ar"}}));
  FaceList list(records);
  FaceList other = list;
  ASSERT_TRUE(list.same_as(other));
  const FaceRecord* shared = other.view().data();

  // Still held elsewhere: a copy, and the other holder keeps its records.
  std::vector<FaceRecord> copied = std::move(list).take();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(copied, records);
  EXPECT_NE(copied.data(), shared);
  ASSERT_EQ(other.size(), records.size());
  EXPECT_TRUE(std::equal(other.begin(), other.end(), records.begin(), records.end()));

  // The last holder: the records themselves.
  const FaceList::Mark mark = other.mark();
  EXPECT_TRUE(other.is(mark));
  std::vector<FaceRecord> moved = std::move(other).take();
  EXPECT_EQ(moved.data(), shared);
  EXPECT_EQ(moved, records);
  EXPECT_FALSE(FaceList(records).is(mark)) << "equal records are another list";
}

}  // namespace
}  // namespace vofont
