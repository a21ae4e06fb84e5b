// Real fonts from Debian packages, checked against values read with fontTools (ttx).
#include <gtest/gtest.h>

#include <filesystem>

#include "real_font_layouts.h"
#include "vo/fontindex/parser.h"
#include "vo/fontcache/record_wire.h"

namespace vo::fontindex {
namespace {

namespace fs = std::filesystem;

// Renders only the first 8 of the 32 digest bytes as 16 hex characters, enough to tell the
// installed files apart in assertions.
std::string hex8(const std::array<std::uint8_t, 32>& d) {
  std::string s;
  char buf[3];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", d[static_cast<std::size_t>(i)]);
    s += buf;
  }
  return s;
}

// Parses a font that a Debian package installs, or skips the test without it.
#define PARSE_OR_SKIP(var, file)                                          \
  if (!fs::exists(file)) GTEST_SKIP() << file << " is not installed";     \
  auto var##_result = parse_font_file(file);                              \
  ASSERT_TRUE(var##_result.has_value()) << var##_result.error().message(); \
  const std::vector<FaceRecord>& var = *var##_result

// Tags come out in directory record order, which the parser sorts by tag.
std::vector<std::string> tags_of(const FaceRecord& f) {
  std::vector<std::string> t;
  for (const auto& table : f.tables) t.push_back(table.tag);
  return t;
}

// Every record survives its JSON form byte for byte.
void expect_round_trip(const std::vector<FaceRecord>& faces) {
  // Each record is written, read back and compared for equality; writing the read-back record
  // again must give identical text, so nothing is lost and the writer's output is stable.
  for (const auto& f : faces) {
    auto text = vo::fontcache::write_record(f);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    auto back = vo::fontcache::read_record(*text);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, f);
    EXPECT_EQ(vo::fontcache::write_record(*back).value(), *text);
  }
}

// Each real-font test skips, rather than fails, when its package is absent.
TEST(RealFonts, LatinTrueType) {
  PARSE_OR_SKIP(faces, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_EQ(faces.size(), 1u);
  const FaceRecord& f = faces[0];
  // The expected digest prefix is a fixed constant for this installed file.
  EXPECT_EQ(hex8(f.id.sha256), "abdc775b21b1bc47");
  EXPECT_EQ(f.format, FontFormat::Ttf);
  EXPECT_EQ(f.names.family, "DejaVu Sans");
  EXPECT_EQ(f.names.subfamily, "Book");
  EXPECT_EQ(f.names.postscript_name, "DejaVuSans");
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.width, 5);
  EXPECT_EQ(f.slope, Slope::Upright);
  EXPECT_EQ(f.glyph_count, 6253u);
  // created and modified are kept exactly as read, as MinimalFaceRecord also shows with a negative
  // value.
  EXPECT_EQ(f.created, 3761282135);
  EXPECT_EQ(f.modified, 3761282135);
  // OS/2 version 1 without USE_TYPO_METRICS: hhea values, no x-height.
  EXPECT_EQ(f.metrics, (Metrics{2048, 1901, -483, 0, std::nullopt, std::nullopt}));
  ASSERT_TRUE(f.preview_metrics.has_value());
  EXPECT_EQ(f.preview_metrics->typo_ascender, 1556);
  EXPECT_EQ(f.preview_metrics->win_descent, 483);
  EXPECT_EQ(f.preview_metrics->latin_body, 1120);   // yMax of "x"
  EXPECT_EQ(f.preview_metrics->arabic_body, 750);   // median of 750, 734, 755
  EXPECT_TRUE(f.hinted);                            // fpgm of 171 bytes
  // Byte order puts uppercase-initial tags such as FFTM and GDEF ahead of lowercase ones like
  // cmap.
  EXPECT_EQ(f.tables.size(), 20u);
  const auto tags = tags_of(f);
  EXPECT_EQ(std::vector<std::string>(tags.begin(), tags.begin() + 4),
            (std::vector<std::string>{"FFTM", "GDEF", "GPOS", "GSUB"}));
  // The GSUB feature list is checked against the reference layout looked up by path, not listed
  // inline.
  EXPECT_EQ(f.features.gsub, test::real_font_layout(f.path).gsub);
  EXPECT_EQ(f.cmap_kind, CmapKind::unicode());
  // Script coverage is a list, so the Latin entry is found by its tag.
  auto latn = std::find_if(f.scripts.begin(), f.scripts.end(),
                           [](const ScriptCoverage& s) { return s.script == "Latn"; });
  ASSERT_NE(latn, f.scripts.end());
  EXPECT_EQ(latn->grade, Grade::Full);
  EXPECT_TRUE(f.arabic.has_value());  // DejaVu Sans carries Arabic letters
  expect_round_trip(faces);
}

TEST(RealFonts, ArabicTrueType) {
  PARSE_OR_SKIP(faces, "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf");
  // Only the first face is checked; this file is a single font.
  const FaceRecord& f = faces[0];
  EXPECT_EQ(hex8(f.id.sha256), "8c67eaa2f0086872");
  EXPECT_EQ(f.names.family, "Noto Naskh Arabic");
  EXPECT_EQ(f.names.full_name, "Noto Naskh Arabic Regular");
  EXPECT_EQ(f.glyph_count, 1602u);
  // fsSelection 0xC0: typographic metrics; OS/2 version 4 with zero heights.
  EXPECT_EQ(f.metrics, (Metrics{1000, 1069, -634, 0, 0, 0}));
  ASSERT_TRUE(f.preview_metrics.has_value());
  EXPECT_FALSE(f.preview_metrics->latin_body.has_value());  // no "x", x-height 0
  EXPECT_EQ(f.preview_metrics->arabic_body, 349);          // median of 340, 408, 349
  EXPECT_EQ(f.features.gsub, test::real_font_layout(f.path).gsub);
  ASSERT_TRUE(f.arabic.has_value());
  EXPECT_EQ(f.arabic->verdict, ArabicVerdict::Ready);
  // The Arabic style comes out as Naskh alongside the Ready verdict.
  EXPECT_EQ(f.arabic_style, vo::fonts::ArabicStyle::Naskh);
  EXPECT_TRUE(f.hinted);
  expect_round_trip(faces);
}

TEST(RealFonts, CffOpenType) {
  PARSE_OR_SKIP(faces, "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf");
  const FaceRecord& f = faces[0];
  EXPECT_EQ(hex8(f.id.sha256), "057bbfa1ac76133c");
  EXPECT_EQ(f.format, FontFormat::OtfCff);
  EXPECT_EQ(f.names.family, "Linux Libertine O");
  EXPECT_EQ(f.glyph_count, 2674u);
  EXPECT_TRUE(f.hinted);  // 2449 of the charstrings carry stems or masks
  EXPECT_EQ(f.metrics, (Metrics{1000, 894, -246, 0, 429, 658}));
  ASSERT_TRUE(f.preview_metrics.has_value());
  EXPECT_EQ(f.preview_metrics->latin_body, 429);  // CFF outlines: the OS/2 x-height
  EXPECT_EQ(f.created, 3239300662);
  EXPECT_EQ(f.modified, 3424025225);
  expect_round_trip(faces);
}

TEST(RealFonts, TrueTypeCollection) {
  PARSE_OR_SKIP(faces, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  // Both faces of the collection come from one file, so they share its digest and file_size and
  // differ only in id.index.
  ASSERT_EQ(faces.size(), 2u);
  const std::array<const char*, 2> families = {"WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono"};
  for (std::uint32_t i = 0; i < 2; ++i) {
    const FaceRecord& f = faces[i];
    EXPECT_EQ(f.id.index, i);
    EXPECT_EQ(hex8(f.id.sha256), "2420e8078af796b1");
    EXPECT_EQ(f.format, FontFormat::Ttc);
    EXPECT_EQ(f.names.family, families[i]);
    EXPECT_EQ(f.glyph_count, 49531u);
    // Raw fsType 8 maps to Editable embedding with both flags false; FsTypeFromOs2 shows the other
    // case.
    EXPECT_EQ(f.fs_type, (FsType{8, Embedding::Editable, false, false}));
    EXPECT_EQ(f.metrics, (Metrics{2048, 1918, -483, 0, 1098, 1462}));
    EXPECT_EQ(f.file_size, faces[0].file_size);
    EXPECT_EQ(f.tables.size(), 20u);
  }
  // Creation times differ per face, so each face's own head table is read.
  EXPECT_EQ(faces[0].created, 3326068385);
  EXPECT_EQ(faces[1].created, 3326068400);
  expect_round_trip(faces);
}

TEST(RealFonts, SymbolEncoded) {
  PARSE_OR_SKIP(faces, "/usr/share/wine/fonts/marlett.ttf");
  const FaceRecord& f = faces[0];
  EXPECT_EQ(hex8(f.id.sha256), "71a28935e9b973dd");
  // cmap (3, 0); OS/2 version 1 declaring only code page bit 31, which is not looked at.
  EXPECT_EQ(f.cmap_kind, CmapKind::symbol());
  EXPECT_EQ(f.names.family, "Marlett");
  // The weight is the OS/2 value as stored.
  EXPECT_EQ(f.weight, 500);
  EXPECT_EQ(f.glyph_count, 39u);
  // A symbol cmap yields no script, language or Arabic data, matching
  // SymbolMapFaceHasNoLanguageData.
  EXPECT_TRUE(f.scripts.empty());
  EXPECT_TRUE(f.languages.empty());
  EXPECT_FALSE(f.arabic.has_value());
  EXPECT_TRUE(f.hinted);  // one glyph carries instructions, no fpgm or prep
  expect_round_trip(faces);
}

TEST(RealFonts, ColourBitmapFont) {
  PARSE_OR_SKIP(faces, "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  const FaceRecord& f = faces[0];
  EXPECT_EQ(hex8(f.id.sha256), "e5899ed38b8ed83e");
  EXPECT_EQ(f.format, FontFormat::Ttf);
  // CBDT is the only colour technology reported, and the face counts as unhinted.
  EXPECT_EQ(f.color, std::vector<ColorTech>{ColorTech::Cbdt});
  EXPECT_FALSE(f.hinted);
  EXPECT_EQ(f.glyph_count, 3968u);
  EXPECT_EQ(f.names.family, "Noto Color Emoji");
  expect_round_trip(faces);
}

}  // namespace
}  // namespace vo::fontindex
