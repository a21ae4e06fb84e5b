/*
 * Checks the Unicode lookups behind the glyph map: block_name at block edges, in gaps and past
 * U+10FFFF, that blocks() holds 338 ordered ranges, and which code points character_name names.
 */
#include <gtest/gtest.h>

#include "ui/glyph_map_unicode.h"

using vofont::block_name;
using vofont::character_name;

TEST(UnicodeData, BlocksAtTheirEdges) {
  struct Case {
    char32_t cp;
    const char* block;
  } cases[] = {
      {0x0000, "Basic Latin"},
      {0x007F, "Basic Latin"},
      {0x0080, "Latin-1 Supplement"},
      {0x05FF, "Hebrew"},
      {0x0600, "Arabic"},
      {0x06FF, "Arabic"},
      {0x0700, "Syriac"},
      {0x2FDF, "Kangxi Radicals"},
      {0x2FE0, "No_Block"},  // gap between two blocks
      {0x2FF0, "Ideographic Description Characters"},
      {0xE007F, "Tags"},
      {0xE0080, "No_Block"},
      {0x10FFFF, "Supplementary Private Use Area-B"},
      {0x110000, "No_Block"},
  };
  for (const auto& c : cases) {
    // The char32_t is cast to unsigned so a failure prints the code point as a hex number.
    EXPECT_EQ(block_name(c.cp), c.block) << std::hex << static_cast<unsigned>(c.cp);
  }
  const auto all = vofont::blocks();
  ASSERT_EQ(all.size(), 338u);
  // The strict less-than means each block ends below the next block's first code point, so blocks
  // neither touch nor overlap, while gaps such as 0x2FE0 stay allowed.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].last, all[i].first);
}

TEST(UnicodeData, NamesAndTheirAbsence) {
  struct Case {
    char32_t cp;
    const char* name;  // null: no name
  } cases[] = {
      {0x0020, "SPACE"},  // first named character
      {0x0041, "LATIN CAPITAL LETTER A"},
      {0x0645, "ARABIC LETTER MEEM"},
      {0x1F600, "GRINNING FACE"},
      {0xE01EF, "VARIATION SELECTOR-256"},  // last named character
      {0x0000, nullptr},                      // control
      {0x0378, nullptr},                      // unassigned
      {0x4E00, nullptr},                      // named by a range only
      {0xAC00, nullptr},
      {0xE000, nullptr},  // private use
      {0xD800, nullptr},  // surrogate
      {0x10FFFF, nullptr},
  };
  for (const auto& c : cases) {
    const auto name = character_name(c.cp);
    if (c.name) {
      // ASSERT ends the test on a missing name, so the dereference below never reads an empty
      // result.
      ASSERT_TRUE(name) << std::hex << static_cast<unsigned>(c.cp);
      EXPECT_EQ(*name, c.name);
    } else {
      EXPECT_FALSE(name) << std::hex << static_cast<unsigned>(c.cp);
    }
  }
}
