// Opening one face of a file: its directory is read with the parser's own checks.
#include <gtest/gtest.h>

#include "sfnt_builder.h"
#include "vo/fontindex/parser.h"
#include "vo/fontindex/sfnt.h"

namespace vo::fontindex {
namespace {

using test::minimal_tables;
using test::Tables;

// A face the parser refuses for its directory does not open either, though opening reads
// only that face.
TEST(Font, OpenRefusesDirectoriesTheParserRefuses) {
  Tables dup = minimal_tables();
  dup.push_back({"head", test::head()});
  test::Bytes past_end = test::sfnt(minimal_tables());
  past_end[12 + 12 + 2] = 0x7F;  // first record's length becomes huge
  test::Bytes bad_tag = test::sfnt(minimal_tables());
  bad_tag[12 + 3] = 0x7F;
  Tables second_bad = minimal_tables();
  second_bad.push_back({"name", test::name_table({test::win_name(1, u"Dup")})});
  const test::Bytes with_bad_second = test::ttc({minimal_tables(), second_bad});

  struct Case {
    const char* what;
    test::Bytes bytes;
    std::uint32_t index;
    std::string parser_message;
  };
  const std::vector<Case> cases = {
      {"duplicate tag", test::sfnt(dup), 0, "malformed font: duplicate table tag"},
      {"0x7F in a tag", bad_tag, 0, "malformed font: non-ASCII table/feature tag"},
      {"table past the end", past_end, 0, "malformed font: table bounds"},
      {"collection version 3", test::ttc({minimal_tables()}, 0x00030000), 0,
       "malformed font: TTC version"},
      {"duplicate tag in the face opened", with_bad_second, 1, "malformed font: duplicate table tag"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_font(c.bytes, "test.ttf");
    ASSERT_FALSE(parsed.has_value()) << c.what;
    EXPECT_EQ(parsed.error().message(), c.parser_message) << c.what;
    auto font = Font::open(c.bytes, c.index);
    EXPECT_FALSE(font.has_value()) << c.what;
    if (!font) {
      EXPECT_EQ(font.error().message(), "malformed font: SFNT directory") << c.what;
    }
  }

  // The sound face of that collection still opens, with every table.
  auto first = Font::open(with_bad_second, 0);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->records().size(), minimal_tables().size());
  EXPECT_TRUE(first->table("glyf").has_value());
}

}  // namespace
}  // namespace vo::fontindex
