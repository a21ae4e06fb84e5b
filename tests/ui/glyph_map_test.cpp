#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/temp_folder.h"
#include "fontindex/sfnt_builder.h"
#include "ui/glyph_map.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"

using namespace vofont;
namespace fs = std::filesystem;
namespace t = vo::fontindex::test;
using vo::fontindex::FaceId;

namespace {

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using vo::test::TempDir;

FaceId id_of(const std::vector<std::uint8_t>& bytes, std::uint32_t index = 0) {
  return {vo::fontindex::sha256(bytes), index};
}

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The minimal face maps U+0041 to a glyph of one point: nothing drawable.
std::vector<std::uint8_t> minimal_font() { return t::sfnt(t::minimal_tables()); }

}  // namespace

TEST(GlyphMapSource, FailureCodes) {
  TempDir dir;
  const auto good = minimal_font();
  const fs::path good_path = dir.write("good.ttf", good);

  // Replaced after indexing: other bytes under the same name.
  auto other = good;
  other.back() ^= 0x55;
  const fs::path replaced = dir.write("replaced.ttf", other);

  // Bytes the parser refuses, under their own digest.
  const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
  const fs::path junk_path = dir.write("junk.ttf", junk);

  // One byte over 32 MiB (sparse, so cheap to make).
  const fs::path big = dir.path() / "big.ttf";
  fs::copy_file(good_path, big);
  fs::resize_file(big, vo::preview::kMaxPreviewFileBytes + 1);

  // A pipe in a font file's place: read as the nothing it holds now, never waited on.
  const fs::path pipe = dir.path() / "pipe.ttf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  struct Case {
    const char* what;
    fs::path path;
    FaceId id;
    MapStatus expected;
  } cases[] = {
      {"missing file", dir.path() / "absent.ttf", id_of(good), MapStatus::Unreadable},
      {"folder", dir.path(), id_of(good), MapStatus::Unreadable},
      {"over 32 MiB", big, id_of(good), MapStatus::TooLarge},
      {"file replaced", replaced, id_of(good), MapStatus::Changed},
      {"pipe", pipe, id_of(good), MapStatus::Changed},
      {"refused by the parser", junk_path, id_of(junk), MapStatus::Invalid},
      {"face missing", good_path, id_of(good, 1), MapStatus::FaceMissing},
      {"nothing drawable", good_path, id_of(good), MapStatus::NothingDrawable},
  };
  for (const auto& c : cases) {
    const auto r = read_source(c.path, c.id, 2);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.expected) << c.what;
  }
}

TEST(GlyphMapSource, ExactlyTheLimitIsReadNotRefusedForSize) {
  TempDir dir;
  const fs::path p = dir.path() / "edge.ttf";
  { std::ofstream(p, std::ios::binary).put('x'); }
  fs::resize_file(p, vo::preview::kMaxPreviewFileBytes);
  // Read whole: it is its content that does not match, not its size.
  const auto r = read_source(p, FaceId{}, 2);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), MapStatus::Changed);
}

TEST(GlyphMapSource, RealFaceListsCellsAndRendersPages) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const auto bytes = read_all(kDejaVu);
  const auto faces = vo::fontindex::parse_font(bytes, kDejaVu);
  ASSERT_TRUE(faces);
  const auto& face = faces->front();
  const auto src = read_source(kDejaVu, face.id, face.glyph_count);
  ASSERT_TRUE(src);
  const auto& cells = *src->cells;
  ASSERT_GT(cells.size(), 130u);
  // Space and other blank glyphs are left out; letters are in.
  EXPECT_TRUE(std::none_of(cells.begin(), cells.end(), [](const auto& c) { return c.first == 0x20; }));
  EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](const auto& c) { return c.first == 0x41; }));
  for (const auto& [cp, glyph] : cells) EXPECT_NE(glyph, 0u);

  const auto page0 = render_source_page(*src, {0, face.id});
  ASSERT_TRUE(page0);
  EXPECT_EQ(page0->width, 512);
  EXPECT_EQ(page0->height, 512);
  EXPECT_EQ(page0->cells.size(), 64u);
  EXPECT_EQ(page0->cells[0], cells[0]);

  const std::uint64_t last = (cells.size() - 1) / kPageCells;
  const auto tail = render_source_page(*src, {last, face.id});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->cells.size(), cells.size() - last * kPageCells);

  EXPECT_FALSE(render_source_page(*src, {last + 1, face.id}));  // past the end
  EXPECT_FALSE(render_source_page(*src, {kMaxPage + 1, face.id}));
  FaceId other = face.id;
  other.index = 1;
  EXPECT_FALSE(render_source_page(*src, {0, other}));  // another face
}

TEST(GlyphMapLayout, GeometryFromSizeAndWidth) {
  struct Case {
    float size, width;
    float height, min_width;
    std::size_t columns;
  } cases[] = {
      {32, 600, 68, 60, 10},
      {200, 600, 180, 168, 3},  // sizes above 144 count as 144
      {32, 40, 68, 60, 1},      // narrower than one cell: still one column
      {8, 5000, 68, 60, 12},    // at most 12 columns
  };
  for (const auto& c : cases) {
    const auto g = map_geometry(c.size, c.width);
    EXPECT_EQ(g.cell_height, c.height);
    EXPECT_EQ(g.min_cell_width, c.min_width);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.cell_width, std::floor(c.width / static_cast<float>(c.columns)));
  }
}

TEST(GlyphMapLayout, RowsGroupByBlock) {
  Cells cells;
  for (std::uint32_t cp = 0x41; cp < 0x41 + 5; ++cp) cells.push_back({cp, cp});
  cells.push_back({0x0627, 9});    // Arabic
  cells.push_back({0x2FE0, 10});   // in no block
  cells.push_back({0x2FE1, 11});
  const auto rows = map_rows(cells, 2);
  const std::vector<MapRow> expected = {
      {true, "Basic Latin", 5, 0, 0}, {false, {}, 0, 0, 2}, {false, {}, 0, 2, 4}, {false, {}, 0, 4, 5},
      {true, "Arabic", 1, 0, 0},      {false, {}, 0, 5, 6},
      {true, "No_Block", 2, 0, 0},    {false, {}, 0, 6, 8},
  };
  EXPECT_EQ(rows, expected);
}

TEST(GlyphMapLayout, JumpBlocksAndHoverText) {
  EXPECT_EQ(jump_block("Arab"), "Arabic");
  EXPECT_EQ(jump_block("Aran"), "Arabic");
  EXPECT_EQ(jump_block("Hant"), "CJK Unified Ideographs");
  EXPECT_EQ(jump_block("Kore"), "Hangul Syllables");
  EXPECT_EQ(jump_block("Latn"), "");
  EXPECT_EQ(cell_hover_text(0x41, 36, Lang::English), "U+0041 · glyph 36\nLATIN CAPITAL LETTER A");
  EXPECT_EQ(cell_hover_text(0x4E00, 5, Lang::English), "U+4E00 · glyph 5");  // no name of its own
  // Under Arabic the interface word is Arabic; the Unicode name stays as Unicode gives it.
  EXPECT_EQ(cell_hover_text(0x627, 36, Lang::Arabic),
            "\u2066U+0627\u2069 · الشكل 36\nARABIC LETTER ALEF");
  // The label before the number: no single noun form is right for 3, 11 and 250.
  EXPECT_EQ(mapped_count_text(250, Lang::Arabic), "المحارف المرمَّزة: 250 · انقر على محرف لنسخه");
  EXPECT_EQ(mapped_count_text(3, Lang::English), "3 mapped characters · click to copy");
  EXPECT_EQ(hex_code(0x1F600), "1F600");
  EXPECT_EQ(hex_code(0x7), "0007");
}

TEST(GlyphMapLayout, StatusTextsInBothLanguages) {
  for (int code = 0; code <= 7; ++code) {
    const auto s = static_cast<MapStatus>(code);
    EXPECT_FALSE(map_status_text(s, Lang::English).empty()) << code;
    EXPECT_FALSE(map_status_text(s, Lang::Arabic).empty()) << code;
    EXPECT_NE(map_status_text(s, Lang::English), map_status_text(s, Lang::Arabic)) << code;
  }
  EXPECT_EQ(map_status_text(MapStatus::TooLarge, Lang::English), "The font exceeds the 32 MiB preview limit.");
  EXPECT_NE(map_status_text(MapStatus::NothingDrawable, Lang::Arabic).find("\u200E.notdef"), std::string_view::npos);
}

namespace {

// Drains until `done` or five seconds pass.
template <class F>
bool wait_for(GlyphMap& map, const vo::fontindex::FaceRecord& face, F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    map.drain(face);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace

TEST(GlyphMapWorker, PagesAreBoundedAndStaleResultsDropped) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  auto faces = vo::fontindex::parse_font(read_all(kDejaVu), kDejaVu);
  ASSERT_TRUE(faces);
  const auto face = faces->front();
  vo::gui::Context ctx;
  GlyphMap map(ctx);
  ASSERT_TRUE(wait_for(map, face, [&] { return !map.loading; }));
  ASSERT_EQ(map.status, MapStatus::Usable);
  ASSERT_TRUE(map.cells);
  const std::size_t page_count = (map.cells->size() + kPageCells - 1) / kPageCells;
  ASSERT_GT(page_count, kMaxPageTextures + 2);

  // Ask for every page; never more than 8 in flight, never more than 8 textures kept.
  std::uint64_t next = 0;
  ASSERT_TRUE(wait_for(map, face, [&] {
    while (next < page_count && map.pending.size() < kMaxPendingPages) {
      map.request(next);
      if (!map.pending.contains(next)) break;
      ++next;
    }
    EXPECT_LE(map.pending.size(), kMaxPendingPages);
    EXPECT_LE(map.pages.size(), kMaxPageTextures);
    return next == page_count && map.pending.empty();
  }));
  EXPECT_EQ(map.pages.size(), kMaxPageTextures);
  EXPECT_EQ(map.order.size(), kMaxPageTextures);
  EXPECT_TRUE(map.pages.contains(page_count - 1));
  EXPECT_FALSE(map.pages.contains(0));  // the oldest went first
  EXPECT_TRUE(map.failed_pages.empty());

  // Asking for a kept page only moves it to the back.
  const auto front = map.order.front();
  map.request(front);
  EXPECT_EQ(map.order.back(), front);
  EXPECT_TRUE(map.pending.empty());

  // Pages in flight when the face changes are dropped when they arrive.
  map.request(0);
  map.request(1);
  ASSERT_FALSE(map.pending.empty());
  auto other = face;
  other.id.index = 7;  // a face the file does not have
  ASSERT_TRUE(wait_for(map, other, [&] { return !map.loading; }));
  EXPECT_EQ(map.status, MapStatus::FaceMissing);
  EXPECT_TRUE(map.pages.empty());
  EXPECT_TRUE(map.pending.empty());
  EXPECT_FALSE(map.cells);
}

namespace {

// How many threads of this process are called `name` now (Linux: /proc/self/task/*/comm).
int threads_named(std::string_view name) {
  int n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    n += comm == name;
  }
  return n;
}

}  // namespace

TEST(GlyphMapWorker, ThreadIsNamedWithinTheLinuxLimit) {
  TempDir dir;
  const auto bytes = minimal_font();
  vo::fontindex::FaceRecord face;
  face.path = dir.write("face.ttf", bytes);
  face.id = id_of(bytes);
  face.glyph_count = 2;
  const std::string expected = std::string(kMapThreadName).substr(0, 15);
  ASSERT_EQ(expected, "vofont-characte");
  vo::gui::Context ctx;
  GlyphMap map(ctx);
  // Its first answer comes after the worker named itself.
  ASSERT_TRUE(wait_for(map, face, [&] { return !map.loading; }));
  EXPECT_EQ(map.status, MapStatus::NothingDrawable);
  EXPECT_GE(threads_named(expected), 1);
}
