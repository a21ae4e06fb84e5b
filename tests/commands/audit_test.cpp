// `--audit-fonts DIR`: every face of the folder shown through the preview code, counted, and
// turned into a report and an exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../fontindex/cmap_builder.h"
#include "base/temp_folder.h"
#include "../fontindex/sfnt_builder.h"
#include "cli.h"
#include "commands/audit.h"
#include "vo/arabic/inspector.h"
#include "vo/gui/context.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/font_file.h"
#include "vo/preview/safety.h"

namespace vofont::audit {
namespace {

namespace fs = std::filesystem;
namespace t = vo::fontindex::test;
using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Fixed install paths of real fonts; tests that use them skip when they are missing.
const fs::path kNoto = "/usr/share/fonts/truetype/noto";
const fs::path kNaskh = kNoto / "NotoNaskhArabic-Regular.ttf";
const fs::path kMarlett = "/usr/share/wine/fonts/marlett.ttf";

using vo::test::TempDir;

// --- Built fonts --------------------------------------------------------------------------

// A closed triangle, drawable at any size.
Bytes triangle_glyph() {
  t::ByteWriter w;
  w.i16(1).i16(50).i16(0).i16(450).i16(700);  // one contour, bounding box
  w.u16(2).u16(0);                            // last point, no instructions
  w.u8(0x01).u8(0x01).u8(0x01);               // on-curve points, 16-bit deltas
  // x deltas 50, +200, +200 place points at x 50, 250, 450 and y deltas 0, +700, -700 at y 0, 700,
  // 0: a triangle with area.
  w.i16(50).i16(200).i16(200);
  w.i16(0).i16(700).i16(-700);
  return w.b;
}

// Out along a line and back: an outline with extent that encloses nothing.
Bytes flat_glyph() {
  t::ByteWriter w;
  w.i16(1).i16(50).i16(0).i16(450).i16(700);
  w.u16(2).u16(0);
  w.u8(0x01).u8(0x01).u8(0x01);
  // Points (50,0), (450,700), (50,0): the outline returns to where it began, so it spans the box
  // but fills nothing.
  w.i16(50).i16(400).i16(-400);
  w.i16(0).i16(700).i16(-700);
  return w.b;
}

// One synthetic face; glyph 0 is an empty .notdef, so `chars[i]` maps to glyph i + 1 in either
// cmap.
struct FaceSpec {
  std::vector<char32_t> chars;   // mapped to glyphs 1, 2, ... in this order
  bool drawable = true;          // triangles, or single points (never drawable)
  bool symbol = false;           // a (3,0) map instead of a Unicode one
  std::u16string family = u"Audit Test";
  std::vector<char32_t> flat = {};  // of `chars`, those whose glyph is flat_glyph()
};

t::Tables face_tables(const FaceSpec& s) {
  std::vector<Bytes> glyphs{Bytes{}};
  for (char32_t c : s.chars) {
    const bool flat = std::find(s.flat.begin(), s.flat.end(), c) != s.flat.end();
    // A glyph listed in `flat` gets the flat outline whatever `drawable` says.
    glyphs.push_back(flat ? flat_glyph() : s.drawable ? triangle_glyph() : t::simple_glyph(700));
  }
  const auto gl = t::glyf_loca(glyphs);
  // Glyph count including .notdef, passed to maxp and used to size hmtx.
  const auto n = static_cast<std::uint16_t>(glyphs.size());
  t::ByteWriter hmtx;
  hmtx.u16(500).i16(0);  // one long metric
  // Every later glyph carries only a left side bearing, taking the advance of 500 from the one
  // long metric.
  for (std::uint16_t i = 1; i < n; ++i) hmtx.i16(0);
  Bytes cmap;
  if (s.symbol) {
    std::vector<t::Seg> segs;
    for (std::size_t i = 0; i < s.chars.size(); ++i) {
      const auto cp = static_cast<std::uint16_t>(s.chars[i]);
      // Format 4 maps cp to (cp + delta) mod 65536, so delta is (i + 1 - cp) masked to 16 bits:
      // for U+F020 at i 0 that is 0x0FE1, and 0xF020 + 0x0FE1 wraps to glyph 1.
      segs.push_back({cp, cp, static_cast<std::int16_t>((i + 1 - cp) & 0xFFFF)});
    }
    // The terminating segment every format 4 subtable must end with.
    segs.push_back({0xFFFF, 0xFFFF, 1});
    cmap = t::cmap_table({{3, 0, t::format4(segs)}});
  } else {
    std::vector<t::CmapGroup> groups;
    // One group per character, each mapped to its own glyph i + 1.
    for (std::size_t i = 0; i < s.chars.size(); ++i)
      groups.push_back({s.chars[i], s.chars[i], static_cast<std::uint32_t>(i + 1)});
    cmap = t::cmap12(groups);
  }
  // The tables each face needs: outlines with their offsets, header, horizontal metrics, maximum
  // profile and a name table with family and Regular style.
  return {
      {"cmap", cmap},
      {"glyf", gl.glyf},
      {"head", t::head()},
      {"hhea", t::hhea()},
      {"hmtx", hmtx.b},
      {"loca", gl.loca},
      {"maxp", t::maxp(n)},
      {"name", t::name_table({t::win_name(1, s.family), t::win_name(2, u"Regular")})},
  };
}

// Inclusive of both ends: range('a', 'c') gives a, b, c.
std::vector<char32_t> range(char32_t first, char32_t last) {
  std::vector<char32_t> out;
  for (char32_t c = first; c <= last; ++c) out.push_back(c);
  return out;
}

// --- Running ------------------------------------------------------------------------------

struct Outcome {
  int status;
  std::string out, err;
  Json json;  // parsed `out`, null when there is none
};

// Runs the command into string streams; stdout is parsed only when something was printed, so a
// failed run leaves `json` null.
Outcome run_command(const fs::path& dir) {
  std::ostringstream out, err;
  const int status = run_audit_command(dir, out, err);
  Outcome o{status, out.str(), err.str(), nullptr};
  if (!o.out.empty()) o.json = Json::parse(o.out);
  return o;
}

// Calls run directly; a failure is recorded as a test failure with its message, and an empty
// report comes back so the test can go on.
AuditReport audit(const fs::path& dir) {
  auto r = run(dir);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  return r ? *r : AuditReport{};
}

// The report's keys in the order the JSON must print them.
const std::vector<std::string> kReportKeys = {
    "method", "root", "files", "parsed_files", "read_failures", "parse_failures", "faces",
    "unicode_faces", "symbol_legacy_faces", "catalogue_attempts", "complete_samples",
    "partial_samples", "empty_samples", "refused_samples", "laid_out_lines", "galley_glyphs",
    "notdef_glyphs", "fallback_glyphs", "mapped_glyphs", "glyph_cells", "glyph_pages",
    "empty_glyph_cells", "unavailable_faces", "unsafe_preview_faces", "elapsed_ms", "issues",
    "arabic_faces"};

std::vector<std::string> keys(const Json& j) {
  std::vector<std::string> k;
  for (const auto& [key, value] : j.items()) k.push_back(key);
  return k;
}

// The audit needs no display: it must never reach for one.
class Audit : public ::testing::Test {
 protected:
  // Saves and unsets both display variables; TearDown restores only those that were set, leaving
  // the rest unset.
  void SetUp() override {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      if (const char* s = std::getenv(v)) saved_.emplace_back(v, s);
      ::unsetenv(v);
    }
  }
  void TearDown() override {
    for (const auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

// --- Folder, files and the report ---------------------------------------------------------

TEST_F(Audit, EmptyFolderPrintsAZeroReportAndIsNotClean) {
  TempDir dir;
  fs::create_directories(dir.path() / "sub");
  dir.write("sub/hidden.ttf", t::sfnt(face_tables({range('a', 'z')})));  // not audited
  dir.write("notes.txt", {'x'});

  const Outcome o = run_command(dir.path());
  // A completed audit with no faces: status 1, the report on stdout and nothing on stderr, unlike
  // the status 2 of a failed run.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, o.json.dump(2) + "\n") << "two-blank pretty JSON and a newline";
  EXPECT_EQ(keys(o.json), kReportKeys);
  EXPECT_EQ(o.json["method"], kMethod);
  EXPECT_EQ(o.json["root"], dir.path().string());
  // Every counter is zero; the skipped keys hold text, a time or arrays.
  for (const auto& key : kReportKeys) {
    if (key == "method" || key == "root" || key == "issues" || key == "elapsed_ms" || key == "arabic_faces")
      continue;
    EXPECT_EQ(o.json[key], 0) << key;
  }
  EXPECT_TRUE(o.json["elapsed_ms"].is_number_unsigned());
  EXPECT_EQ(o.json["issues"], Json::array());
  EXPECT_EQ(o.json["arabic_faces"], Json::array());
}

TEST_F(Audit, FolderThatCannotBeListedFailsWithoutAReport) {
  TempDir dir;
  // Three bad roots: a regular file, a symlink to a directory, and a path that does not exist;
  // each ends with status 2 and no report.
  const fs::path file = dir.write("font.ttf", t::sfnt(face_tables({range('a', 'c')})));
  fs::create_directories(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  struct Case {
    fs::path root;
    std::string err;
  };
  const Case cases[] = {
      {file, "Font audit failed: Cannot discover audit fonts: invalid font index: scan root must be an ordinary directory\n"},
      {dir.path() / "link", "Font audit failed: Cannot discover audit fonts: invalid font index: scan root must be an ordinary directory\n"},
      {dir.path() / "missing", "Font audit failed: Cannot discover audit fonts: font I/O: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = run_command(c.root);
    EXPECT_EQ(o.status, 2) << c.root;
    EXPECT_EQ(o.out, "") << c.root;
    EXPECT_EQ(o.err, c.err);
  }
}

TEST_F(Audit, FilesThatCannotBeShownBecomeFileIssues) {
  TempDir dir;
  const fs::path woff = dir.write("a.woff", {'w', 'O', 'F', 'F', 0, 1, 0, 0, 0, 0, 0, 0});
  // One byte over the preview limit: refused without being parsed, and counted as a read failure.
  const fs::path big = dir.sized("b.ttf", vo::preview::kMaxPreviewFileBytes + 1);
  // Read whole, then refused by the parser.
  const fs::path exact = dir.sized("c.ttf", vo::preview::kMaxPreviewFileBytes);
  const fs::path unreadable = dir.write("d.otf", {0, 1, 0, 0});
  fs::permissions(unreadable, fs::perms::none);
  const bool can_refuse_read = !std::ifstream(unreadable).is_open();  // root reads anything

  const Outcome o = run_command(dir.path());
  EXPECT_EQ(o.status, 1) << "no faces";
  EXPECT_EQ(o.json["files"], 4);
  EXPECT_EQ(o.json["parsed_files"], 0);
  EXPECT_EQ(o.json["faces"], 0);
  const std::string unsupported = "Parser refused file: unsupported font container (M0 accepts SFNT/TTC only)";
  Json want = Json::array();
  want.push_back({{"path", woff.string()}, {"face_index", nullptr}, {"reason", unsupported}});
  want.push_back({{"path", big.string()}, {"face_index", nullptr}, {"reason", "Font exceeds the renderer's byte limit"}});
  want.push_back({{"path", exact.string()}, {"face_index", nullptr}, {"reason", unsupported}});
  // When the read is refused the unreadable file is the second read failure; a process allowed to
  // read it reads its four bytes, which fail the parser's bounds check, so parse failures become
  // three.
  if (can_refuse_read) {
    want.push_back({{"path", unreadable.string()}, {"face_index", nullptr}, {"reason", "Cannot read font: Permission denied"}});
    EXPECT_EQ(o.json["read_failures"], 2);
    EXPECT_EQ(o.json["parse_failures"], 2);
  } else {
    want.push_back({{"path", unreadable.string()}, {"face_index", nullptr}, {"reason", "Parser refused file: malformed font: table bounds"}});
    EXPECT_EQ(o.json["read_failures"], 1);
    EXPECT_EQ(o.json["parse_failures"], 3);
  }
  // Issues come in file name order, a to d, each with a null face index.
  EXPECT_EQ(o.json["issues"], want);
  // A null index is written out, never left away.
  EXPECT_NE(o.out.find("\"face_index\": null"), std::string::npos);
}

TEST_F(Audit, IssuesStopAtSixtyFourButCountersDoNot) {
  TempDir dir;
  // Seventy four-byte files that the parser refuses; zero-padded names make name order match the
  // loop order.
  for (int i = 0; i < 70; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.ttf", i);
    dir.write(name, {'b', 'a', 'd', '!'});
  }
  const AuditReport r = audit(dir.path());
  EXPECT_EQ(r.files, 70u);
  EXPECT_EQ(r.parse_failures, 70u);
  // The issue list stops at kIssueLimit while files and parse_failures still count all 70.
  ASSERT_EQ(r.issues.size(), kIssueLimit);
  EXPECT_EQ(r.issues.front().path, (dir.path() / "f00.ttf").string());
  EXPECT_EQ(r.issues.back().path, (dir.path() / "f63.ttf").string()) << "the first 64, in order";
}

TEST_F(Audit, IssuePathsAreDisplayTextAndTheRootMustBeText) {
  TempDir dir;
  const fs::path odd = dir.path() / "caf\xE9";  // Latin-1, not UTF-8
  fs::create_directories(odd);
  // A file in a UTF-8 folder with a non-UTF-8 name: the issue path is its display form.
  dir.write("x\xFF.ttf", {'b', 'a', 'd', '!'});
  const AuditReport r = audit(dir.path());
  ASSERT_EQ(r.issues.size(), 1u);
  // The invalid 0xFF byte shows as U+FFFD, written in UTF-8 as EF BF BD, so this report can still
  // be serialized.
  EXPECT_EQ(r.issues[0].path, dir.path().string() + "/x\xEF\xBF\xBD.ttf");
  EXPECT_TRUE(to_pretty_json(r).has_value());

  // With the Latin-1 folder as root the root field itself is not UTF-8, so serializing fails:
  // status 2, empty stdout and a message naming UTF-8.
  const Outcome o = run_command(odd);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // rfind at position 0 tests that stderr starts with the prefix.
  EXPECT_EQ(o.err.rfind("Cannot serialize font audit: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find("UTF-8"), std::string::npos) << o.err;
}

TEST(AuditVerdict, CleanNeedsFacesAndNoUnsafeNotdefOrFallback) {
  struct Case {
    const char* what;
    void (*change)(AuditReport&);
    bool clean;
  };
  const Case cases[] = {
      {"one good face", [](AuditReport&) {}, true},
      {"no faces", [](AuditReport& r) { r.faces = 0; }, false},
      {"an unsafe face", [](AuditReport& r) { r.unsafe_preview_faces = 1; }, false},
      {"a .notdef glyph", [](AuditReport& r) { r.notdef_glyphs = 1; }, false},
      {"a fallback glyph", [](AuditReport& r) { r.fallback_glyphs = 1; }, false},
      {"unavailable faces and issues do not count",
       [](AuditReport& r) {
         r.unavailable_faces = 1;
         r.refused_samples = 3;
         r.empty_glyph_cells = 2;
         r.parse_failures = 1;
         issue(r, "/x.ttf", 0, "No drawable mapped glyphs");
       },
       true},
  };
  // Each case starts from a report with one face and changes only what it names.
  for (const Case& c : cases) {
    AuditReport r;
    r.faces = 1;
    c.change(r);
    EXPECT_EQ(is_clean(r), c.clean) << c.what;
  }
}

// --- The glyph pass's pages ---------------------------------------------------------------

TEST(AuditPages, UnicodeFacesDrawSixteenOthersEveryGlyphSixtyFourToAPage) {
  struct Case {
    std::size_t pairs;
    bool unicode;
    std::vector<PagePlan> pages;
  };
  // Plans read as start, cell count, columns and rows: Unicode faces draw at most 16 cells, two
  // rows of 8, whatever the count; other faces draw every glyph, 64 to a page, so 130 glyphs give
  // pages at 0, 64 and 128, the last with 2 cells in one row.
  const Case cases[] = {
      {0, true, {}},
      {10, true, {{0, 10, 8, 2}}},
      {16, true, {{0, 16, 8, 2}}},
      {500, true, {{0, 16, 8, 2}}},
      {1, false, {{0, 1, 8, 1}}},
      {64, false, {{0, 64, 8, 8}}},
      {130, false, {{0, 64, 8, 8}, {64, 64, 8, 8}, {128, 2, 8, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_pages(c.pairs, c.unicode), c.pages) << c.pairs << " " << c.unicode;
}

TEST(AuditPages, ACellIsEmptyWhenNoPixelInItHasAlpha) {
  // A 3 x 2 page; ink in cell 0 (its last pixel), cell 2 (a pixel with alpha only) and
  // cell 4. Colour without alpha is no ink.
  const std::size_t columns = 3, w = columns * kCellPixels;
  // An RGBA page of 3 x 2 square cells; px gives the byte offset of pixel (x, y), and the pixel
  // positions below take cells 64 pixels wide.
  Bytes page(w * 2 * kCellPixels * 4, 0);
  auto px = [&](std::size_t x, std::size_t y) { return (y * w + x) * 4; };
  page[px(63, 63) + 3] = 255;
  page[px(128 + 10, 5) + 3] = 1;
  page[px(64 + 10, 64 + 10) + 3] = 9;
  page[px(64 + 5, 5) + 0] = 255;  // cell 1: colour, no alpha
  EXPECT_EQ(count_empty_cells(page, columns, 6), 3u);  // cells 1, 3, 5
  EXPECT_EQ(count_empty_cells(page, columns, 3), 1u);  // only the first row's cells asked
}

// --- What the passes count -----------------------------------------------------------------

const FaceRef kFace{"/fonts/face.ttc", 2};

TEST(AuditCounting, SpecimenLinesCountAndMarkTheFace) {
  struct Case {
    vo::preview::LineAudit line;
    FaceMarks marks;
    std::optional<std::string> issue;
  };
  // Each case gives a 40-glyph line with its .notdef and fallback counts and whether it was
  // refused: any .notdef or fallback marks the face unsafe and adds one issue; a refused line
  // marks it unavailable and counts a refused sample.
  const Case cases[] = {
      {{40, 0, 0, false}, {false, false}, std::nullopt},
      {{40, 0, 0, true}, {false, true}, std::nullopt},  // refused: no issue
      {{40, 3, 0, false}, {true, false}, "Unsafe ar specimen at 72 pt: 3 .notdef, 0 fallback glyphs"},
      {{40, 0, 5, true}, {true, true}, "Unsafe ar specimen at 72 pt: 0 .notdef, 5 fallback glyphs"},
  };
  for (const Case& c : cases) {
    AuditReport r;
    FaceMarks marks;
    count_line(r, marks, kFace, "ar", 72, c.line);
    EXPECT_EQ(r.laid_out_lines, 1u);
    EXPECT_EQ(r.galley_glyphs, 40u);
    EXPECT_EQ(r.notdef_glyphs, c.line.notdef);
    EXPECT_EQ(r.fallback_glyphs, c.line.fallback);
    EXPECT_EQ(r.refused_samples, c.line.failed ? 1u : 0u);
    EXPECT_EQ(marks.unsafe, c.marks.unsafe);
    EXPECT_EQ(marks.unavailable, c.marks.unavailable);
    if (c.issue) {
      // The issue carries kFace's path and index 2.
      EXPECT_EQ(r.issues, (std::vector<AuditIssue>{{"/fonts/face.ttc", 2, *c.issue}}));
    } else {
      EXPECT_TRUE(r.issues.empty());
    }
  }
  // Sizes are written as plain numbers.
  AuditReport r;
  FaceMarks marks;
  count_line(r, marks, kFace, "zh-Hant", 12, {1, 1, 1, false});
  EXPECT_EQ(r.issues.at(0).reason, "Unsafe zh-Hant specimen at 12 pt: 1 .notdef, 1 fallback glyphs");
}

TEST(AuditCounting, EnumeratedPairsDecideWhetherPagesAreDrawn) {
  using Pairs = std::optional<vo::preview::CodeGlyphs>;
  struct Case {
    Pairs pairs;
    bool draw;
    std::uint64_t mapped, notdef;
    FaceMarks marks;
    std::optional<std::string> issue;
  };
  // No enumeration or an empty one marks the face unavailable; pairs that reach glyph 0 count as
  // .notdef (two of three here), mark it unsafe and draw nothing; only pairs all on real glyphs
  // are drawn.
  const Case cases[] = {
      {std::nullopt, false, 0, 0, {false, true}, "Cannot enumerate drawable glyphs"},
      {Pairs{vo::preview::CodeGlyphs{}}, false, 0, 0, {false, true}, "No drawable mapped glyphs"},
      {Pairs{{{0x41, 3}, {0x42, 0}, {0x43, 0}}}, false, 3, 2, {true, false}, "Glyph enumeration admitted .notdef"},
      {Pairs{{{0x41, 3}, {0x42, 4}}}, true, 2, 0, {false, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    AuditReport r;
    FaceMarks marks;
    // admit_pairs returns whether the glyph pages should be drawn.
    EXPECT_EQ(admit_pairs(r, marks, kFace, c.pairs), c.draw);
    EXPECT_EQ(r.mapped_glyphs, c.mapped);
    EXPECT_EQ(r.notdef_glyphs, c.notdef);
    EXPECT_EQ(marks.unsafe, c.marks.unsafe);
    EXPECT_EQ(marks.unavailable, c.marks.unavailable);
    if (c.issue) {
      EXPECT_EQ(r.issues, (std::vector<AuditIssue>{{"/fonts/face.ttc", 2, *c.issue}}));
    } else {
      EXPECT_TRUE(r.issues.empty());
    }
  }
}

TEST(AuditCounting, PagesCountCellsAndEmptyCellsMarkTheFaceQuietly) {
  vo::preview::GlyphGrid grid;
  // One row of 8 cells with ink only in cells 0 and 1; counting 3 cells leaves cell 2 empty, which
  // marks the face unavailable without an issue.
  grid.width = 8 * kCellPixels;
  grid.height = kCellPixels;
  grid.image.assign(static_cast<std::size_t>(grid.width) * grid.height * 4, 0);
  // Sets the alpha byte of pixel x = cell * kCellPixels + 20 in the top row.
  for (int cell : {0, 1}) grid.image[static_cast<std::size_t>(cell * kCellPixels + 20) * 4 + 3] = 255;

  AuditReport r;
  FaceMarks marks;
  count_page(r, marks, kFace, 8, 3, grid);  // cell 2 is empty
  EXPECT_EQ(r.glyph_pages, 1u);
  EXPECT_EQ(r.glyph_cells, 3u);
  EXPECT_EQ(r.empty_glyph_cells, 1u);
  EXPECT_TRUE(marks.unavailable);
  EXPECT_TRUE(r.issues.empty());

  // A missing grid is a refused page: it adds an issue, and no page or cells are counted.
  count_page(r, marks, kFace, 8, 5, std::nullopt);
  EXPECT_EQ(r.glyph_pages, 1u) << "a refused page is not counted";
  EXPECT_EQ(r.glyph_cells, 3u);
  // The refused page is the face's only issue; the earlier empty cell made none.
  EXPECT_EQ(r.issues, (std::vector<AuditIssue>{{"/fonts/face.ttc", 2, "Glyph raster page refused"}}));
}

TEST(AuditCounting, LinesLaidOutWithoutTheFacesOwnFontAreAllFallback) {
  vo::gui::Context ctx;
  vo::gui::FontDefinitions defs = vo::gui::FontDefinitions::defaults();
  defs.font_data[kAuditFamily] = vo::gui::FontData::from_bytes(t::sfnt(face_tables({range('a', 'z')})));
  defs.families[kAuditFamily] = {kAuditFamily};
  ctx.set_fonts(defs);
  const vo::gui::FontId font{24.0f, kAuditFamily};
  // Laid out with the face's own font, "abc" gives three glyphs and no fallback; these figures
  // check the setup before the font is taken away.
  const vo::preview::LineAudit own = vo::preview::audit_line(ctx, "abc", font, false);
  ASSERT_EQ(own.glyphs, 3u);
  ASSERT_EQ(own.fallback, 0u);
  ASSERT_FALSE(own.failed);

  // The face's own font leaves the definitions; the runs proven above stay proven in this
  // context and are now laid out by the interface font alone.
  defs.font_data.erase(kAuditFamily);
  defs.families[kAuditFamily] = {kAuditFamily, vo::gui::kUiSans};
  ctx.set_fonts(defs);
  const vo::preview::LineAudit other = vo::preview::audit_line(ctx, "abc", font, false);
  EXPECT_EQ(other.glyphs, 3u);
  EXPECT_EQ(other.fallback, 3u);
  EXPECT_EQ(other.notdef, 0u);
  EXPECT_FALSE(other.failed);

  AuditReport r;
  r.faces = 1;
  FaceMarks marks;
  // Three fallback glyphs mark the face unsafe and keep the report from being clean.
  count_line(r, marks, kFace, "en", 24, other);
  EXPECT_TRUE(marks.unsafe);
  EXPECT_EQ(r.fallback_glyphs, 3u);
  EXPECT_FALSE(is_clean(r));
}

// --- Faces through the preview ------------------------------------------------------------

TEST_F(Audit, CollectionFacesEachGetTheirIndex) {
  TempDir dir;
  // Three faces mapping a to c; the middle one has only undrawable glyphs, so it is the one
  // unavailable face and the only issue, at index 1, while the other two draw one page each: 2
  // pages and 6 mapped glyphs.
  const fs::path ttc = dir.write("three.ttc", t::ttc({face_tables({range('a', 'c')}),
                                                      face_tables({range('a', 'c'), false}),
                                                      face_tables({range('a', 'c')})}));
  const AuditReport r = audit(dir.path());
  EXPECT_EQ(r.parsed_files, 1u);
  EXPECT_EQ(r.faces, 3u);
  EXPECT_EQ(r.unicode_faces, 3u);
  // Each Unicode face tries every catalogue language once.
  EXPECT_EQ(r.catalogue_attempts, 3 * vo::langs::kLanguageCount);
  EXPECT_EQ(r.unavailable_faces, 1u);
  EXPECT_EQ(r.unsafe_preview_faces, 0u);
  EXPECT_EQ(r.glyph_pages, 2u);
  EXPECT_EQ(r.mapped_glyphs, 6u);
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0], (AuditIssue{ttc.string(), 1, "No drawable mapped glyphs"}));

  auto text = to_pretty_json(r);
  ASSERT_TRUE(text.has_value());
  const Json j = Json::parse(*text);
  // In JSON each issue lists path, face index and reason in that order, and the index is the
  // number 1.
  EXPECT_EQ(keys(j["issues"][0]), (std::vector<std::string>{"path", "face_index", "reason"}));
  EXPECT_EQ(j["issues"][0]["face_index"], 1);
}

TEST_F(Audit, EachFaceIsCheckedOnItsOwn) {
  // Both faces are installed under the same family name; what the first proved drawable
  // must not carry over to the second, which lacks most of those letters.
  TempDir both, first, second;
  // Both faces share the family name "Audit Test"; one maps a to z, the other a to c.
  const Bytes wide = t::sfnt(face_tables({range('a', 'z')}));
  const Bytes narrow = t::sfnt(face_tables({range('a', 'c')}));
  both.write("a.ttf", wide);
  both.write("b.ttf", narrow);
  first.write("a.ttf", wide);
  second.write("b.ttf", narrow);
  // The two-file folder must total exactly what each file gives alone; anything kept from the
  // first face would change the second's counts.
  const AuditReport r = audit(both.path()), a = audit(first.path()), b = audit(second.path());
  // The two single audits differ, so the sums below can only match if each face is laid out alone.
  EXPECT_NE(a.galley_glyphs, b.galley_glyphs);
  EXPECT_EQ(r.partial_samples, a.partial_samples + b.partial_samples);
  EXPECT_EQ(r.empty_samples, a.empty_samples + b.empty_samples);
  EXPECT_EQ(r.laid_out_lines, a.laid_out_lines + b.laid_out_lines);
  EXPECT_EQ(r.galley_glyphs, a.galley_glyphs + b.galley_glyphs);
  // Neither face needs a .notdef or a fallback glyph for what it shows.
  EXPECT_EQ(r.notdef_glyphs + r.fallback_glyphs, 0u);
}

TEST_F(Audit, TenDrawableGlyphsMakeOnePageOfTenCells) {
  TempDir dir;
  dir.write("ten.ttf", t::sfnt(face_tables({range('a', 'j')})));
  const AuditReport r = audit(dir.path());
  EXPECT_EQ(r.faces, 1u);
  EXPECT_EQ(r.mapped_glyphs, 10u);
  EXPECT_EQ(r.glyph_pages, 1u);
  EXPECT_EQ(r.glyph_cells, 10u);
  // Ten glyphs fit within the 16 a Unicode face draws: one page, ten inked cells.
  EXPECT_EQ(r.empty_glyph_cells, 0u);
  EXPECT_EQ(r.unavailable_faces, 0u);
  EXPECT_TRUE(r.issues.empty());
}

TEST_F(Audit, AnEmptyGlyphIsAnIssueButItsPageIsDrawn) {
  TempDir dir;
  // a to j with 'c' flat; 'c' is the third character, so glyph 3, as the issue below says.
  const fs::path file = dir.write("ten.ttf", t::sfnt(face_tables({range('a', 'j'), true, false, u"Audit Test", {'c'}})));
  const AuditReport r = audit(dir.path());
  EXPECT_EQ(r.glyph_pages, 1u);
  EXPECT_EQ(r.glyph_cells, 10u);
  EXPECT_EQ(r.empty_glyph_cells, 1u);
  EXPECT_EQ(r.unavailable_faces, 0u);
  EXPECT_EQ(r.issues, (std::vector<AuditIssue>{
                          {file.string(), 0, "Empty glyph: U+0063 (glyph 3) has an outline that draws nothing"}}));
}

TEST_F(Audit, SymbolFacesLayOutNoTextAndDrawEveryGlyph) {
  TempDir dir;
  // 70 code points from U+F020 through a (3,0) symbol map.
  dir.write("symbols.ttf", t::sfnt(face_tables({range(0xF020, 0xF020 + 69), true, true})));
  const AuditReport r = audit(dir.path());
  EXPECT_EQ(r.faces, 1u);
  EXPECT_EQ(r.symbol_legacy_faces, 1u);
  EXPECT_EQ(r.unicode_faces, 0u);
  // Symbol faces try no catalogue language and lay out no line; all 70 glyphs are drawn, 64 then
  // 6.
  EXPECT_EQ(r.catalogue_attempts, 0u);
  EXPECT_EQ(r.laid_out_lines, 0u);
  EXPECT_EQ(r.mapped_glyphs, 70u);
  EXPECT_EQ(r.glyph_pages, 2u);  // 64 + 6
  EXPECT_EQ(r.glyph_cells, 70u);
  EXPECT_EQ(r.empty_glyph_cells, 0u);
  EXPECT_TRUE(r.issues.empty());
}

TEST_F(Audit, LatinOnlyFaceHasNoArabicSpecimen) {
  TempDir dir;
  const t::Tables tables = face_tables({range('a', 'z')});
  const Bytes bytes = t::sfnt(tables);
  dir.write("latin.ttf", bytes);
  const AuditReport r = audit(dir.path());

  // What the preview shows of each language in this face, asked the way the window asks.
  vo::gui::Context ctx;
  vo::gui::FontDefinitions defs = vo::gui::FontDefinitions::defaults();
  defs.font_data[kAuditFamily] = vo::gui::FontData::from_bytes(bytes);
  defs.families[kAuditFamily] = {kAuditFamily};
  ctx.set_fonts(defs);
  std::uint64_t empty = 0, shown = 0;
  bool arabic_empty = false;
  ctx.run_frame([&](vo::gui::Context& c) {
    for (const auto& row : vo::langs::kCatalogue) {
      const bool is_empty = vo::preview::catalogue(c, kAuditFamily, row).text.empty();
      ++(is_empty ? empty : shown);
      if (row.code == "ar") arabic_empty = is_empty;
    }
  });
  ASSERT_TRUE(arabic_empty);
  ASSERT_GT(shown, 0u) << "Latin languages show their covered letters";
  EXPECT_EQ(r.catalogue_attempts, vo::langs::kLanguageCount);
  EXPECT_EQ(r.empty_samples, empty);
  EXPECT_EQ(r.partial_samples + r.complete_samples, shown);
  // Each shown sample is laid out once per specimen size.
  EXPECT_EQ(r.laid_out_lines, shown * std::size(kSpecimenSizes)) << "no line for an empty sample";
  EXPECT_GT(r.galley_glyphs, 0u);
  EXPECT_EQ(r.notdef_glyphs, 0u);
  EXPECT_EQ(r.fallback_glyphs, 0u);
  EXPECT_EQ(r.refused_samples, 0u);
  // Empty samples do not keep the report from being clean.
  EXPECT_TRUE(is_clean(r));
}

// --- Real fonts ---------------------------------------------------------------------------

TEST_F(Audit, RealArabicAndSymbolFontsAreCleanAndTouchNoUserData) {
  for (const auto& f : {kNaskh, kMarlett})
    if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed";
  TempDir dir, home;
  dir.copy(kNaskh);
  dir.copy(kMarlett);
  // Points the user-data variables at an empty folder for the run and restores each afterwards,
  // unsetting those that were unset; the folder must still be empty.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  for (const char* v : {"HOME", "XDG_DATA_HOME", "VOFONT_DATA_DIR"}) {
    const char* s = std::getenv(v);
    env.emplace_back(v, s ? std::optional<std::string>(s) : std::nullopt);
    ::setenv(v, home.path().c_str(), 1);
  }

  const Outcome o = run_command(dir.path());

  for (const auto& [k, v] : env) {
    if (v) ::setenv(k.c_str(), v->c_str(), 1);
    else ::unsetenv(k.c_str());
  }
  EXPECT_TRUE(fs::is_empty(home.path())) << "no user data written";
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  const Json& j = o.json;
  EXPECT_EQ(j["files"], 2);
  EXPECT_EQ(j["faces"], 2);
  EXPECT_EQ(j["unicode_faces"], 1);
  EXPECT_EQ(j["symbol_legacy_faces"], 1);
  EXPECT_EQ(j["catalogue_attempts"], vo::langs::kLanguageCount);
  EXPECT_GE(j["complete_samples"], 1) << "the Arabic sample sentence";
  EXPECT_GT(j["laid_out_lines"], 0);
  // Lines come in whole sets, one per specimen size.
  EXPECT_EQ(j["laid_out_lines"].get<std::uint64_t>() % std::size(kSpecimenSizes), 0u);
  EXPECT_GT(j["galley_glyphs"], j["laid_out_lines"]);
  // Marlett: every drawable glyph on pages of 64; Naskh: the loader's 16.
  const std::uint64_t mapped = j["mapped_glyphs"], cells = j["glyph_cells"];
  EXPECT_GT(mapped, 16u);
  // Naskh, a Unicode face, fills 16 cells and Marlett the rest, 64 to a page: with 100 Marlett
  // cells, 1 + (100 + 63) / 64 = 3 pages.
  const std::uint64_t marlett = cells - 16;
  EXPECT_EQ(j["glyph_pages"], 1 + (marlett + 63) / 64);
  EXPECT_EQ(j["unsafe_preview_faces"], 0);
  EXPECT_EQ(j["issues"], Json::array());
  // Naskh writes Arabic, Marlett does not: one Arabic summary, per Arabic-script language.
  ASSERT_EQ(j["arabic_faces"].size(), 1u);
  const Json& naskh = j["arabic_faces"][0];
  EXPECT_EQ(naskh["path"], (dir.path() / kNaskh.filename()).string());
  EXPECT_EQ(naskh["face_index"], 0);
  std::vector<std::string> codes;
  for (std::string_view c : vo::arabic::arabic_script_languages()) codes.emplace_back(c);
  // Keys follow arabic_script_languages in order.
  EXPECT_EQ(keys(naskh["languages"]), codes);
  const Json& ar = naskh["languages"]["ar"];
  EXPECT_GT(ar["letters"], 20);
  // Each form is counted once, as present, reused or missing.
  EXPECT_EQ(ar["present_forms"].get<int>() + ar["reused_forms"].get<int>() + ar["missing_forms"].get<int>(),
            ar["forms"].get<int>());
  EXPECT_TRUE(ar["text"].get<std::string>().starts_with("Arabic: "));
}

TEST_F(Audit, RealCollectionAuditsEveryFace) {
  const fs::path wqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  if (!fs::exists(wqy)) GTEST_SKIP() << wqy << " is not installed";
  TempDir dir;
  dir.copy(wqy);
  const AuditReport r = audit(dir.path());
  EXPECT_EQ(r.parsed_files, 1u);
  EXPECT_EQ(r.faces, 2u);
  EXPECT_EQ(r.unicode_faces, 2u);
  EXPECT_EQ(r.catalogue_attempts, 2 * vo::langs::kLanguageCount);
  // Two Unicode faces, 16 cells each.
  EXPECT_EQ(r.glyph_cells, 32u);
  EXPECT_EQ(r.unsafe_preview_faces, 0u);
}

// --- The command line ---------------------------------------------------------------------

TEST_F(Audit, CommandLineFindsTheAuditFirst) {
  TempDir dir;
  const std::string empty = dir.path().string();
  struct Case {
    std::vector<std::string> args;
    int status;
    bool report;
    std::string err;
  };
  // The error when the default audit folder is missing.
  const std::string no_default =
      "Font audit failed: Cannot discover audit fonts: font I/O: No such file or directory\n";
  const Case cases[] = {
      {{"vofont", "--audit-fonts", empty}, 1, true, ""},
      {{"vofont", "--version", "--audit-fonts", empty}, 1, true, ""},
      {{"vofont", "x", "--audit-fonts", empty, "--version", "--help"}, 1, true, ""},
      // The default folder when the flag is last; it does not exist here.
      {{"vofont", "--version", "--audit-fonts"}, 2, false, no_default},
      // The next argument is the folder, whatever it looks like.
      {{"vofont", "--audit-fonts", "--version"}, 2, false, no_default},
  };
  // Skipped when the default folder exists, or when a path named --version exists in the working
  // directory, since either would change the expected outcomes.
  if (fs::exists(std::string(kDefaultAuditDir)) || fs::exists("--version")) GTEST_SKIP();
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run_main(c.args);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string what;
    // Joins the arguments into a label for failure messages.
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(status, c.status) << what;
    EXPECT_EQ(err, c.err) << what;
    if (c.report) {
      // Where a report prints, its root is the folder given after the flag.
      EXPECT_EQ(Json::parse(out)["root"], empty) << what;
    } else {
      EXPECT_EQ(out, "") << what << "(no banner)";
    }
  }
}

}  // namespace
}  // namespace vofont::audit
