/*
 * Exercises the preview loader: the checked read that turns a path and an indexed face identity
 * into a font, a glyph page or a failure message, and the PreviewFonts object that loads faces in
 * the background frame by frame. The helpers write real font files into a temporary folder and run
 * frames in a fixed order: poll, begin_frame, one request per visible face, then apply. They
 * repeat this until the loader goes quiet or a condition holds. The tests pin when a received face
 * becomes drawable, how failures and budget refusals are told apart, the exact byte and entry
 * budgets, the trimming of offscreen faces, shared collection bytes, and how a failure ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/temp_folder.h"
#include "fixtures.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"
#include "vo/preview/loader.h"
#include "vo/preview/safety.h"

namespace vo::preview {
namespace {

using namespace testing;
namespace fs = std::filesystem;

using vo::test::TempDir;

FaceRecord record_of(const fs::path& path, std::uint32_t index = 0) {
  // The parse result is only flagged through EXPECT_TRUE, so a file that does not parse still
  // fails the test; the face is then taken by position from the records found.
  auto recs = fontindex::parse_font_file(path);
  EXPECT_TRUE(recs) << path;
  return recs->at(index);
}

// A copy of a real font that differs from every other copy (its digest differs).
fs::path distinct_copy(const fs::path& dir, const Bytes& font, int n) {
  Bytes b = font;
  // Two bytes of n go after the last table, so the font stays valid while its SHA-256 changes.
  // Values of n from 0 to 65535 give distinct files; for example, n = 70 appends 70 and then 0.
  b.push_back(static_cast<std::uint8_t>(n));
  b.push_back(static_cast<std::uint8_t>(n >> 8));
  const fs::path p = dir / ("face" + std::to_string(n) + ".ttf");
  write_file(p, b);
  return p;
}

// One frame as the application runs it.
void frame(PreviewFonts& loader, gui::Context& ctx, const std::vector<FaceRecord>& visible) {
  // Poll takes in finished results before the frame's visible set is rebuilt. Apply runs last, so
  // it sees every request made in this frame.
  loader.poll(ctx);
  loader.begin_frame();
  for (const auto& f : visible) loader.request(f);
  loader.apply(ctx);
}

// Frames until two in a row send nothing and nothing is in flight (at most 60 s).
void settle(PreviewFonts& loader, gui::Context& ctx, const std::vector<FaceRecord>& visible) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int quiet = 0;  // a refused face is asked again only in the frame after the one that clears it
  while (quiet < 2 && std::chrono::steady_clock::now() < end) {
    const std::uint64_t sent = loader.requests_sent();
    frame(loader, ctx, visible);
    // A frame counts as busy while results are still pending, while changes wait to be installed
    // (dirty), or when it sent any new request.
    const bool busy = !loader.pending().empty() || loader.dirty() || loader.requests_sent() != sent;
    quiet = busy ? 0 : quiet + 1;
    // The short sleep gives the worker thread time to finish between frames; the 60 s deadline
    // keeps a stuck loader from hanging the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Frames until `done` (at most 60 s); false when it never was.
template <class F>
bool frames_until(PreviewFonts& loader, gui::Context& ctx, const std::vector<FaceRecord>& visible, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    frame(loader, ctx, visible);
    // The predicate is checked only after a whole frame, so it sees the state that apply has just
    // produced.
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The case kind is the index of the PreviewData variant: 0 is font bytes, 1 is a glyph page and 2
// is a PreviewFailure.
TEST(CheckedRead, Outcomes) {
  TempDir dir;
  const Bytes latin = read_file(kLatinPath);
  const fs::path file = dir.path() / "latin.ttf";
  write_file(file, latin);
  const FaceRecord rec = record_of(file);

  // Padding after the last table keeps the font valid and sets the file's exact size.
  Bytes at_limit = latin;
  // Per the case name below, this is a file of exactly 32 MiB, which must still load.
  at_limit.resize(kMaxPreviewFileBytes, 0);
  const fs::path big = dir.path() / "big.ttf";
  write_file(big, at_limit);
  const FaceRecord big_rec = record_of(big);
  Bytes over = at_limit;
  over.push_back(0);
  const fs::path bigger = dir.path() / "bigger.ttf";
  write_file(bigger, over);
  FaceId bigger_id = big_rec.id;
  // The digest is recomputed for the longer bytes, so only the size limit can reject this case and
  // not a digest mismatch.
  bigger_id.sha256 = fontindex::sha256(over);

  const fs::path marlett = dir.path() / "marlett.ttf";
  write_file(marlett, read_file(kMarlettPath));
  const FaceRecord symbol = record_of(marlett);
  // The assertion ensures the symbol case really goes through the symbol character map path.
  ASSERT_EQ(symbol.cmap_kind.tag, fontindex::CmapKind::Tag::Symbol);

  const fs::path replaced = dir.path() / "replaced.ttf";
  write_file(replaced, latin);
  const FaceRecord replaced_rec = record_of(replaced);
  // The record keeps the digest of the Latin bytes, so the Naskh bytes now on disk no longer match
  // it.
  write_file(replaced, read_file(kNaskhPath));

  FaceId wrong_index = rec.id;
  wrong_index.index = 3;

  // A pipe in a font's place must not stall the worker: it reads as an empty file.
  const fs::path pipe = dir.path() / "pipe.ttf";
  // A named pipe is expected to read as empty bytes, which then fail the digest match instead of
  // blocking the read.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  struct Case {
    const char* name;
    fs::path path;
    FaceId id;
    bool glyph_page;
    std::string failure;  // empty: no failure
    int kind;             // 0 font, 1 page, 2 failure
  };
  const Case cases[] = {
      {"text face", file, rec.id, false, "", 0},
      {"asked as glyph page", file, rec.id, true, "", 1},
      {"symbol face as page though asked as text", marlett, symbol.id, false, "", 1},
      {"exactly 32 MiB", big, big_rec.id, false, "", 0},
      {"one byte more", bigger, bigger_id, false, "Font exceeds the 32 MiB preview limit", 2},
      {"replaced after indexing", replaced, replaced_rec.id, false,
       "Font file changed after indexing; rescan the library", 2},
      {"face index not in the file", file, wrong_index, false, "Selected face is missing from this file", 2},
      {"missing file", dir.path() / "gone.ttf", rec.id, false, "Cannot read font file: ", 2},
      {"folder in the file's place", dir.path(), rec.id, false, "Cannot read font bytes: Is a directory", 2},
      {"pipe in the file's place", pipe, rec.id, false, "Font file changed after indexing; rescan the library", 2},
  };
  for (const auto& c : cases) {
    const PreviewData d = read_preview_data_checked(c.path, c.id, c.glyph_page);
    ASSERT_EQ(static_cast<int>(d.index()), c.kind) << c.name;
    if (const auto* f = std::get_if<PreviewFailure>(&d)) {
      // Failures are matched by prefix because some texts end with an operating system message.
      EXPECT_TRUE(f->text.starts_with(c.failure)) << c.name << ": " << f->text;
      // A prefix ending in ": " must be followed by that message, so the full text has to be
      // longer than the prefix.
      if (c.failure.ends_with(": ")) {
        EXPECT_GT(f->text.size(), c.failure.size()) << c.name;
      }
    }
  }
  // A file that is not a font at all, with the digest it really has.
  const fs::path junk = dir.path() / "junk.ttf";
  const Bytes junk_bytes(1000, 0x41);
  write_file(junk, junk_bytes);
  FaceId junk_id;
  // Only the digest is set, and it is the real one, so the read gets past the digest check and
  // fails at font validation.
  junk_id.sha256 = fontindex::sha256(junk_bytes);
  const PreviewData d = read_preview_data_checked(junk, junk_id, false);
  ASSERT_TRUE(std::holds_alternative<PreviewFailure>(d));
  EXPECT_TRUE(std::get<PreviewFailure>(d).text.starts_with("Font validation failed: "));
}

TEST(PreviewFonts, InstallsTheInterfaceArabicFontOnce) {
  gui::Context ctx;
  PreviewFonts loader(ctx);
  const auto& prop = ctx.fonts().families.at(gui::kProportional);
  // Constructing the loader adds the interface Arabic font to the proportional family exactly
  // once, as its last fallback, so Arabic letters such as U+0633 map.
  EXPECT_EQ(std::count(prop.begin(), prop.end(), gui::kUiArabic), 1);
  EXPECT_EQ(prop.back(), gui::kUiArabic);
  EXPECT_TRUE(ctx.family_maps(gui::kProportional, U'\u0633'));
  EXPECT_EQ(loader.failures(), 0u);
}

TEST(PreviewFonts, FontBecomesDrawableAfterTheNextApply) {
  TempDir dir;
  const fs::path file = dir.path() / "latin.ttf";
  write_file(file, read_file(kLatinPath));
  const FaceRecord rec = record_of(file);
  gui::Context ctx;
  PreviewFonts loader(ctx);

  loader.begin_frame();
  loader.request(rec);
  loader.request(rec);
  // Repeated requests for the same face within one frame are merged into a single request to the
  // worker.
  EXPECT_EQ(loader.requests_sent(), 1u) << "two requests in one frame send one";
  loader.apply(ctx);
  // The face is asked for again in every frame until some poll brings the result back, as the
  // application would do.
  while (!loader.is_loaded(rec.id)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    loader.poll(ctx);  // the result arrives in some poll
    if (loader.is_loaded(rec.id)) break;
    loader.begin_frame();
    loader.request(rec);
    loader.apply(ctx);
  }
  // The generation is read here to check that the installing apply raises it by exactly one.
  const auto gen = loader.generation();
  EXPECT_FALSE(loader.family(rec.id)) << "not drawable in the frame of the poll that received it";
  loader.begin_frame();
  loader.request(rec);
  loader.apply(ctx);
  ASSERT_EQ(loader.family(rec.id), preview_name(rec.id));
  EXPECT_EQ(loader.generation(), gen + 1);
  // The face gets a family of its own that holds only its font.
  EXPECT_EQ(ctx.fonts().families.at(preview_name(rec.id)), std::vector<std::string>{preview_name(rec.id)});
  // Later frames that ask for a face that is loading or already loaded send nothing new.
  EXPECT_EQ(loader.requests_sent(), 1u);
  EXPECT_TRUE(check(ctx, *loader.family(rec.id), "Hello").passes());
}

TEST(PreviewFonts, SymbolFaceArrivesAsGlyphPageNeverAsFont) {
  TempDir dir;
  const fs::path file = dir.path() / "marlett.ttf";
  write_file(file, read_file(kMarlettPath));
  const FaceRecord rec = record_of(file);
  gui::Context ctx;
  PreviewFonts loader(ctx);
  // Settling runs the face through the whole pipeline, so the checks below see its final state.
  settle(loader, ctx, {rec});
  ASSERT_EQ(loader.textures().count(rec.id), 1u);
  EXPECT_FALSE(loader.family(rec.id));
  // A symbol face becomes a texture with cells and never a font: there is no font data under its
  // preview name, and it does not count as loaded.
  EXPECT_FALSE(loader.is_loaded(rec.id));
  EXPECT_EQ(ctx.fonts().font_data.count(preview_name(rec.id)), 0u);
  EXPECT_TRUE(ctx.texture(preview_name(rec.id)));
  EXPECT_FALSE(loader.textures().at(rec.id).cells.empty());
}

TEST(PreviewFonts, FailuresAreCountedAndKept) {
  TempDir dir;
  const fs::path file = dir.path() / "latin.ttf";
  write_file(file, read_file(kLatinPath));
  const FaceRecord rec = record_of(file);
  write_file(file, read_file(kNaskhPath));
  gui::Context ctx;
  PreviewFonts loader(ctx);
  settle(loader, ctx, {rec});
  EXPECT_TRUE(loader.failed(rec.id));
  EXPECT_EQ(loader.failure_reason(rec.id), "Font file changed after indexing; rescan the library");
  EXPECT_EQ(loader.failures(), 1u);
  // A second settle with the same face must not request it again, so the failure count stays at
  // one.
  settle(loader, ctx, {rec});
  EXPECT_EQ(loader.failures(), 1u) << "a failed face is not asked again";
}

TEST(PreviewFonts, BudgetRefusesVisibleFacesUntilTheVisibleSetChanges) {
  TempDir dir;
  const Bytes font = read_file(kLatinPath);
  std::vector<FaceRecord> faces;
  for (int i = 0; i < 70; ++i) faces.push_back(record_of(distinct_copy(dir.path(), font, i)));
  gui::Context ctx;
  PreviewFonts loader(ctx);
  // The 70 distinct faces are more than the entry limit allows.
  settle(loader, ctx, faces);

  // The context already holds some entries before any preview is loaded (base_entries); only the
  // rest of kMaxEntries is available to previews.
  const std::size_t room = kMaxEntries - loader.base_entries();
  EXPECT_EQ(loader.kept_entries(), room);
  EXPECT_LE(loader.kept_bytes(), kMaxBudgetBytes);
  std::size_t refused = 0;
  for (const auto& f : faces) {
    if (!loader.is_refused(f.id)) continue;
    ++refused;
    EXPECT_EQ(loader.failure_reason(f.id), kBudgetRefusal);
    EXPECT_TRUE(loader.failed(f.id));
  }
  EXPECT_EQ(refused, faces.size() - room);
  // Refused faces report failed() and carry kBudgetRefusal as their reason, but failures() does
  // not count them.
  EXPECT_EQ(loader.failures(), 0u) << "refusals are not load failures";
  // Still refused while the same faces stay visible.
  settle(loader, ctx, faces);
  EXPECT_EQ(loader.kept_entries(), room);
  // A smaller visible set: refusals end and the faces load again.
  std::vector<FaceRecord> fewer(faces.end() - 10, faces.end());
  settle(loader, ctx, fewer);
  for (const auto& f : fewer) {
    EXPECT_FALSE(loader.is_refused(f.id));
    EXPECT_TRUE(loader.family(f.id));
  }
  // After the change, only the visible ten plus at most kMaxInactiveEntries offscreen faces are
  // kept.
  EXPECT_LE(loader.kept_entries(), fewer.size() + kMaxInactiveEntries);
}

TEST(PreviewFonts, BudgetHoldsFontsAndPagesToTheByte) {
  // A font of the largest file size, a glyph page and a font that fills the rest.
  TempDir dir;
  const Bytes latin = read_file(kLatinPath);
  Bytes largest = latin;
  largest.resize(kMaxPreviewFileBytes, 0);
  const fs::path large = dir.path() / "large.ttf";
  write_file(large, largest);
  const fs::path marlett = dir.path() / "marlett.ttf";
  write_file(marlett, read_file(kMarlettPath));
  // A glyph page costs its pixel area times 4 bytes: columns × cell size wide and rows × cell size
  // high.
  const std::uint64_t page = std::uint64_t{kPreviewPageColumns} * kCellSize * kPreviewPageRows * kCellSize * 4;
  // The filler is sized so that the largest font, one page and the filler together come to exactly
  // kMaxBudgetBytes, which the case name gives as 48 MiB.
  const std::uint64_t rest = kMaxBudgetBytes - kMaxPreviewFileBytes - page;
  const std::vector<FaceRecord> kept = {record_of(large), record_of(marlett)};
  const struct {
    const char* name;
    std::uint64_t rest;
    std::size_t refused;
  } cases[] = {
      {"exactly 48 MiB", rest, 0},
      {"one byte more", rest + 1, 1},
  };
  for (const auto& c : cases) {
    Bytes filler = latin;
    // The filler's cost is its file size, so resizing it to rest bytes sets its share of the
    // budget exactly.
    filler.resize(c.rest, 0);
    const fs::path file = dir.path() / (std::to_string(c.rest) + ".ttf");
    write_file(file, filler);
    std::vector<FaceRecord> faces = kept;
    faces.push_back(record_of(file));
    gui::Context ctx;
    PreviewFonts loader(ctx);
    settle(loader, ctx, faces);
    std::size_t refused = 0;
    for (const auto& f : faces) refused += loader.is_refused(f.id);
    EXPECT_EQ(refused, c.refused) << c.name;
    EXPECT_EQ(loader.kept_entries(), faces.size() - c.refused) << c.name;
    EXPECT_EQ(loader.failures(), 0u) << c.name;
    if (c.refused == 0) {
      // At exactly the budget nothing is refused and the kept bytes equal the limit; one byte more
      // refuses one face and leaves the kept bytes below the limit.
      EXPECT_EQ(loader.kept_bytes(), kMaxBudgetBytes) << c.name;
    } else {
      EXPECT_LT(loader.kept_bytes(), kMaxBudgetBytes) << c.name;
    }
  }
}

TEST(PreviewFonts, KeepsAtMostFourOffscreenFaces) {
  TempDir dir;
  const Bytes font = read_file(kNaskhPath);
  std::vector<FaceRecord> faces;
  for (int i = 0; i < 10; ++i) faces.push_back(record_of(distinct_copy(dir.path(), font, i)));
  gui::Context ctx;
  PreviewFonts loader(ctx);
  settle(loader, ctx, {faces.begin(), faces.begin() + 8});
  // All eight faces in view are kept.
  EXPECT_EQ(loader.kept_entries(), 8u);
  // Only the last two faces are in view now, so the first eight become offscreen.
  settle(loader, ctx, {faces.begin() + 8, faces.end()});  // scrolled away
  EXPECT_EQ(loader.kept_entries(), 2u + kMaxInactiveEntries);
  std::uint64_t offscreen = 0;
  for (int i = 0; i < 8; ++i) offscreen += loader.is_loaded(faces[i].id);
  // Of the eight offscreen faces, exactly kMaxInactiveEntries stay loaded: the most recently used
  // ones, so face 7 is kept and face 0 is dropped.
  EXPECT_EQ(offscreen, kMaxInactiveEntries);
  EXPECT_TRUE(loader.is_loaded(faces[7].id)) << "the most recently used are kept";
  EXPECT_FALSE(loader.is_loaded(faces[0].id));
}

TEST(PreviewFonts, FacesOfOneCollectionShareOneCopyOfItsBytes) {
  // Two faces of a 30 MiB collection: two copies of it would not fit the budget, one does.
  TempDir dir;
  Bytes ttc = read_file(kCjkPath);
  // The collection is padded to 30 MiB. Two copies would need 60 MiB, which does not fit the 48
  // MiB budget.
  ASSERT_LT(ttc.size(), 30u << 20);
  ttc.resize(30u << 20, 0);
  const fs::path collection = dir.path() / "pair.ttc";
  write_file(collection, ttc);
  const std::vector<FaceRecord> faces = {record_of(collection, 0), record_of(collection, 1)};
  ASSERT_NE(faces[0].id, faces[1].id);
  gui::Context ctx;
  PreviewFonts loader(ctx);
  settle(loader, ctx, faces);
  for (const auto& f : faces) {
    EXPECT_FALSE(loader.is_refused(f.id));
    EXPECT_TRUE(loader.family(f.id)) << f.id.index;
  }
  // The kept bytes equal one copy of the collection, so the two faces are counted once.
  EXPECT_EQ(loader.kept_bytes(), ttc.size());
  const auto& data = ctx.fonts().font_data;
  EXPECT_EQ(data.at(preview_name(faces[0].id)).bytes, data.at(preview_name(faces[1].id)).bytes);
  // Both font entries hold the same bytes, and the second selects face index 1 within them.
  EXPECT_EQ(data.at(preview_name(faces[1].id)).index, 1u);

  // Beside a 20 MiB font the budget is exceeded, and says so as before.
  Bytes latin = read_file(kLatinPath);
  // The 30 MiB collection plus this 20 MiB font comes to 50 MiB, so one face must be refused while
  // the two collection faces stay loaded.
  latin.resize(20u << 20, 0);
  const fs::path big = dir.path() / "big.ttf";
  write_file(big, latin);
  std::vector<FaceRecord> three = faces;
  three.push_back(record_of(big));
  settle(loader, ctx, three);
  std::size_t refused = 0;
  for (const auto& f : three)
    if (loader.is_refused(f.id)) {
      ++refused;
      EXPECT_EQ(loader.failure_reason(f.id), kBudgetRefusal);
    }
  EXPECT_EQ(refused, 1u);
  EXPECT_LE(loader.kept_bytes(), kMaxBudgetBytes);
  EXPECT_TRUE(loader.family(faces[0].id));
  EXPECT_TRUE(loader.family(faces[1].id));
}

TEST(PreviewFonts, FailureEndsWhenItsFileChanges) {
  TempDir dir;
  const Bytes latin = read_file(kLatinPath);
  const fs::path file = dir.path() / "latin.ttf";
  write_file(file, latin);
  const FaceRecord rec = record_of(file);
  fs::remove(file);  // a disk not mounted, a file being copied
  gui::Context ctx;
  PreviewFonts loader(ctx);
  // The file is missing when the loader first asks for it, so the face fails with a read error.
  settle(loader, ctx, {rec});
  ASSERT_TRUE(loader.failed(rec.id));
  EXPECT_TRUE(loader.failure_reason(rec.id)->starts_with("Cannot read font file: "));
  EXPECT_EQ(loader.failures(), 1u);

  write_file(file, latin);
  // Restoring the same bytes is enough for a later recheck to clear the failure and load the face.
  ASSERT_TRUE(frames_until(loader, ctx, {rec}, [&] { return loader.family(rec.id).has_value(); }));
  EXPECT_FALSE(loader.failed(rec.id));
  // failures() counts faces that are failing now, so it drops back to zero once this face loads.
  EXPECT_EQ(loader.failures(), 0u);
}

TEST(PreviewFonts, FailureOfAnUnchangedFileLastsUntilForgotten) {
  // Other bytes of the same size and time in the file's place: its stamp is the indexed one.
  TempDir dir;
  const Bytes latin = read_file(kLatinPath);
  const fs::path file = dir.path() / "latin.ttf";
  write_file(file, latin);
  const FaceRecord rec = record_of(file);
  const auto when = fs::last_write_time(file);
  Bytes other = latin;
  // Flipping bits in one middle byte keeps the size; restoring the write time below then leaves
  // size and time exactly as indexed.
  other[other.size() / 2] ^= 0x5A;
  write_file(file, other);
  fs::last_write_time(file, when);
  gui::Context ctx;
  PreviewFonts loader(ctx);
  settle(loader, ctx, {rec});
  ASSERT_EQ(loader.failure_reason(rec.id), "Font file changed after indexing; rescan the library");

  // The right bytes back under the same stamp: rechecks see no change.
  write_file(file, latin);
  fs::last_write_time(file, when);
  // Waiting past two recheck periods, plus a margin, gives the loader at least two chances to
  // recheck before the failure is confirmed as kept.
  const auto past = std::chrono::steady_clock::now() + 2 * kFailureRecheck + std::chrono::milliseconds(200);
  ASSERT_TRUE(frames_until(loader, ctx, {rec}, [&] { return std::chrono::steady_clock::now() > past; }));
  EXPECT_TRUE(loader.failed(rec.id));
  EXPECT_FALSE(loader.family(rec.id));

  // Forgetting failures lets the very next frames ask for the face again and load it.
  loader.forget_failures();  // a rescan
  EXPECT_FALSE(loader.failed(rec.id));
  ASSERT_TRUE(frames_until(loader, ctx, {rec}, [&] { return loader.family(rec.id).has_value(); }));
  EXPECT_EQ(loader.failures(), 0u);
}

}  // namespace
}  // namespace vo::preview
