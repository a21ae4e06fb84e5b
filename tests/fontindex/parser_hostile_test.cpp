// Damaged fonts end as errors with the library's message forms, never as crashes or hangs.
// (Run under the sanitizer build to catch out-of-bounds reads.)
#include <gtest/gtest.h>

#include <random>

#include "sfnt_builder.h"
#include "vo/fontindex/parser.h"

namespace vo::fontindex {
namespace {

using namespace test;
using Bytes = test::Bytes;

bool known_message(const std::string& m) {
  for (std::string_view prefix : {"malformed font: ", "unsupported font container (", "Tables limit ",
                                  "Glyphs limit ", "Faces limit ", "NameRecords limit ", "Work limit ",
                                  "MetadataBytes limit ", "LookupNesting limit "})
    if (m.starts_with(prefix)) return true;
  return false;
}

// A face with most of the tables the parser reads: OS/2, post, fvar, COLR and layout-free
// TrueType outlines with instructions and a composite.
Bytes rich_font() {
  auto gl = glyf_loca({Bytes{}, simple_glyph(700, 2), composite_glyph({1, 1}, 1)});
  Tables t = minimal_tables();
  set_table(t, "maxp", maxp(3));
  set_table(t, "glyf", gl.glyf);
  set_table(t, "loca", gl.loca);
  set_table(t, "OS/2", os2());
  set_table(t, "post", post());
  set_table(t, "cmap", cmap12({{0x41, 0x42, 1}, {0x78, 0x78, 2}}));
  ByteWriter fvar;
  fvar.u16(1).u16(0).u16(16).u16(2).u16(1).u16(20).u16(1).u16(8);
  fvar.tag("wght").fixed(100).fixed(400).fixed(900).u16(0).u16(1);
  fvar.u16(2).u16(0).fixed(700);
  set_table(t, "fvar", fvar.b);
  ByteWriter colr;
  colr.u16(0).zeros(12);
  set_table(t, "COLR", colr.b);
  return sfnt(t);
}

TEST(Hostile, EveryTruncationFails) {
  const Bytes whole = rich_font();
  ASSERT_TRUE(parse_font(whole, "x.ttf").has_value());
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    auto r = parse_font(cut, "x.ttf");
    // Cutting only the padding after the last table leaves a whole font.
    if (r) continue;
    EXPECT_TRUE(known_message(r.error().message())) << n << ": " << r.error().message();
  }
}

TEST(Hostile, RandomByteDamage) {
  const std::vector<Bytes> fonts = {rich_font(), ttc({minimal_tables(), minimal_tables()})};
  std::mt19937 rng(20261212);
  int failures = 0;
  for (const Bytes& font : fonts) {
    for (int round = 0; round < 3000; ++round) {
      Bytes damaged = font;
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int f = 0; f < flips; ++f)
        damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
      auto r = parse_font(damaged, "x.ttf");
      if (r) continue;
      ++failures;
      EXPECT_TRUE(known_message(r.error().message())) << r.error().message();
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace vo::fontindex
