// Character maps and coverage of installed Debian fonts, checked against values read with
// fontTools (getcmap / getGlyphID) when these tests were written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "vo/fontindex/coverage.h"
#include "vo/fontindex/sfnt.h"
#include "vo/langs/catalogue.h"

namespace vo::fontindex {
namespace {

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path << " is missing (scripts/setup installs it)";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Expected {
  std::string path;
  std::uint32_t glyph_count;
  std::uint16_t platform, encoding, format;
  std::size_t mappings;  // code points mapped to a glyph other than 0
  std::map<char32_t, std::uint32_t> glyphs;
  std::size_t set_count;  // mapped code points below U+D7C0
  std::map<std::string, std::uint32_t> covered;  // scripts not listed cover nothing
  std::map<std::string, std::vector<char32_t>> partial;  // languages not listed: see `full`
  std::vector<std::string> full;  // all other languages of the original 31 are None
  std::vector<std::string> later_full;  // languages after the original 31 written in full
  std::string only_script;        // when set, every language listed is written in it
};

const std::vector<Expected>& expected() {
  static const std::vector<Expected> e = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 6253, 3, 10, 12, 5918,
       {{0x41, 36}, {0x627, 1365}, {0x644, 1389}, {0xFEFB, 5365}, {0x20AC, 2948}, {0x10FFFF, 0}},
       4942,
       {{"Arab", 56}, {"Armn", 76}, {"Cans", 138}, {"Copt", 7}, {"Cyrl", 70}, {"Geor", 33}, {"Grek", 60},
        {"Hebr", 27}, {"Laoo", 50}, {"Latn", 145}, {"Nkoo", 32}, {"Tfng", 32}},
       {{"ur", {0x06C1, 0x06D2}}},
       {"ar", "en", "fr", "fa", "he", "de", "es", "it", "pt", "tr", "ru", "uk", "el", "hy", "ka",
        "ms", "id", "sw", "vi", "pl", "nl"},
       {"ckb", "ug", "yi", "af", "sr", "sr-Latn", "be"},
       ""},
      {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 1602, 3, 1, 4, 1122,
       {{0x41, 0}, {0x627, 3}, {0x644, 445}, {0xFEFB, 734}, {0x20AC, 0}},
       370,
       {{"Arab", 58}},
       {},
       {"ar", "fa", "ur"},
       // Every Arabic-script language of the catalogue, and no other (sharing only the joiners
       // or marks of a language is not writing it).
       {"ps", "ckb", "ug", "sd-Arab", "ks-Arab", "pa-Arab", "ms-Arab", "uz-Arab", "az-Arab", "bal", "skr"},
       "Arab"},
  };
  return e;
}

TEST(CoverageRealFonts, MapsScriptsAndLanguagesMatchFontTools) {
  for (const Expected& x : expected()) {
    SCOPED_TRACE(x.path);
    auto data = read_file(x.path);
    auto font = Font::open(data, 0);
    ASSERT_TRUE(font.has_value());
    auto cmap = font->table("cmap");
    ASSERT_TRUE(cmap.has_value());
    auto selected = preferred_cmap(*cmap);
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->platform_id(), x.platform);
    EXPECT_EQ(selected->encoding_id(), x.encoding);
    EXPECT_EQ(selected->format(), x.format);
    std::size_t mappings = 0;
    ASSERT_TRUE(selected->walk([&](char32_t, std::uint32_t) -> Status {
      ++mappings;
      return {};
    }));
    EXPECT_EQ(mappings, x.mappings);
    for (auto [c, g] : x.glyphs) EXPECT_EQ(selected->glyph(c), g) << std::hex << std::uint32_t{c};

    Budget budget = Budget::create(Limits{}).value();
    auto set = coverage::cmap(*cmap, *selected, x.glyph_count, budget);
    ASSERT_TRUE(set.has_value()) << set.error().message();
    EXPECT_EQ(set->count(), x.set_count);

    auto scripts = coverage::scripts(*set, budget).value();
    ASSERT_EQ(scripts.size(), 40u);
    for (const auto& s : scripts) {
      auto it = x.covered.find(s.script);
      std::uint32_t want = it == x.covered.end() ? 0 : it->second;
      EXPECT_EQ(s.covered, want) << s.script;
      EXPECT_EQ(s.grade, want == 0 ? Grade::None : want == s.total ? Grade::Full : Grade::Partial)
          << s.script;
    }
    auto langs = coverage::languages(*set, budget).value();
    auto grade_of = [&](std::string_view code) {
      for (const auto& l : langs)
        if (l.code == code) return l.grade;
      return Grade::None;
    };
    for (std::size_t i = 0; i < vo::langs::kCoreLanguageCount; ++i) {
      const std::string code(vo::langs::kCatalogue[i].code);
      if (auto p = x.partial.find(code); p != x.partial.end()) {
        EXPECT_EQ(grade_of(code), Grade::Partial) << code;
        for (const auto& l : langs)
          if (l.code == code) EXPECT_EQ(l.missing, p->second) << code;
      } else if (std::find(x.full.begin(), x.full.end(), code) != x.full.end()) {
        EXPECT_EQ(grade_of(code), Grade::Full) << code;
      } else {
        EXPECT_EQ(grade_of(code), Grade::None) << code;
      }
    }
    for (const auto& code : x.later_full) EXPECT_EQ(grade_of(code), Grade::Full) << code;
    for (const auto& l : langs) {
      EXPECT_NE(l.grade, Grade::None) << l.code;
      if (!x.only_script.empty()) EXPECT_EQ(vo::langs::get(l.code)->script, x.only_script) << l.code;
    }
  }
}

// DejaVu Sans has the same BMP mappings in its (3, 10) format-12 and (3, 1) format-4
// subtables: the fast path over the first and the walk of the second must agree.
TEST(CoverageRealFonts, FastPathAndWalkAgreeOnDejaVuSans) {
  auto data = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto font = Font::open(data, 0);
  ASSERT_TRUE(font.has_value());
  auto cmap = font->table("cmap");
  ASSERT_TRUE(cmap.has_value());
  auto records = encoding_records(*cmap).value();
  std::vector<std::uint8_t> bmp_only(cmap->begin(), cmap->end());
  const EncodingRecord* bmp = nullptr;
  for (const auto& r : records)
    if (r.platform_id == 3 && r.encoding_id == 1) bmp = &r;
  ASSERT_NE(bmp, nullptr);
  // One encoding record left: (3, 1) at its own offset; the bytes after it are ignored.
  std::uint8_t header[12] = {0, 0, 0, 1, 0, 3, 0, 1,
                             static_cast<std::uint8_t>(bmp->offset >> 24),
                             static_cast<std::uint8_t>(bmp->offset >> 16),
                             static_cast<std::uint8_t>(bmp->offset >> 8),
                             static_cast<std::uint8_t>(bmp->offset)};
  std::copy(std::begin(header), std::end(header), bmp_only.begin());

  Budget b1 = Budget::create(Limits{}).value();
  Budget b2 = Budget::create(Limits{}).value();
  auto fast = coverage::cmap(*cmap, *preferred_cmap(*cmap), 6253, b1);
  auto walked_map = preferred_cmap(bmp_only);
  ASSERT_TRUE(walked_map.has_value());
  EXPECT_EQ(walked_map->format(), 4);
  auto slow = coverage::cmap(bmp_only, *walked_map, 6253, b2);
  ASSERT_TRUE(fast.has_value());
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(*fast, *slow);
  EXPECT_EQ(fast->count(), 4942u);
}

}  // namespace
}  // namespace vo::fontindex
