// The screenshot capture without a window: straight alpha, PNG files, the environment, the
// script's timing and lines, and the scenes' effect on the application state.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

#include "library/model_fixtures.h"
#include "ui/app.h"
#include "ui/capture.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Px = std::array<std::uint8_t, 4>;

// The process id keeps parallel test processes apart. Any folder left under the same name is
// removed, and the folder is not created here, so tests that need it make it themselves.
fs::path temp_dir(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("vofont-capture-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  return p;
}

// The PNG read back: its header, chunk names and straight pixels.
struct Png {
  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0, interlace = 0;
  std::vector<std::string> chunks;
  std::vector<std::uint8_t> rgba;
};

// Reads the file three times: as raw bytes to list the chunk names, through libpng's simplified
// API for RGBA pixels, and through the low-level API for the IHDR fields as stored. If the
// simplified read cannot open the file, the result holds only chunk names and zeroed header
// fields.
Png read_png(const fs::path& path) {
  Png out;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Starts after the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a 4-byte
  // name, the data and a 4-byte CRC, hence the step of 12 plus the length. The bound stops at a
  // chunk whose header and CRC would not fit.
  for (std::size_t i = 8; i + 12 <= bytes.size();) {
    const auto u = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::size_t len = std::size_t(u(i)) << 24 | std::size_t(u(i + 1)) << 16 | std::size_t(u(i + 2)) << 8 | u(i + 3);
    out.chunks.emplace_back(bytes.data() + i + 4, 4);
    i += 12 + len;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // Asking for PNG_FORMAT_RGBA makes libpng convert whatever is stored to 8-bit RGBA, so the
  // buffer holds width * height * 4 bytes.
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out.width, &out.height, &out.depth, &out.color_type, &out.interlace, nullptr, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

// Repeats one pixel w * h times, so a 3 by 2 image gives 24 bytes.
vo::gui::Image image(int w, int h, Px px) {
  vo::gui::Image img{w, h, {}};
  for (int i = 0; i < w * h; ++i) img.rgba.insert(img.rgba.end(), px.begin(), px.end());
  return img;
}

TEST(CaptureTest, PremultipliedPixelsAreWrittenWithStraightAlpha) {
  struct Case {
    Px in, out;
  };
  // Each colour channel becomes channel * 255 / alpha, rounded to nearest and capped at 255, with
  // alpha kept; alpha 0 or 255 leaves the pixel as it is. For {64, 32, 0, 128}: 64 * 255 / 128 =
  // 127.5, plus 0.5 gives 128, and 32 gives 63.75 + 0.5 = 64. For 200 over 128 the result of 398
  // is capped to 255, while 100 gives 199.2 + 0.5, which rounds down to 199.
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},                // transparent: unchanged
      {{9, 8, 7, 0}, {9, 8, 7, 0}},                // even with colour left in it
      {{200, 100, 3, 255}, {200, 100, 3, 255}},    // opaque: unchanged
      {{64, 32, 0, 128}, {128, 64, 0, 128}},
      {{200, 100, 0, 128}, {255, 199, 0, 128}},    // a channel above its alpha is clamped
      {{1, 0, 1, 1}, {255, 0, 255, 1}},
      {{127, 63, 1, 254}, {128, 63, 1, 254}},      // 127 * 255 / 254 + 0.5 = 128.0
  };
  for (const Case& c : cases) {
    Px px = c.in;
    straighten_pixel(px.data());
    EXPECT_EQ(px, c.out) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);
  }
  // A whole row, pixel by pixel.
  std::vector<std::uint8_t> row = {64, 32, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255};
  // The row holds three pixels of four bytes each, and each is straightened on its own.
  straighten_row(row);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{128, 64, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255}));
}

TEST(CaptureTest, PngIsEightBitRgbaWithoutAncillaryChunksAndReplacesTheFile) {
  const fs::path dir = temp_dir("png");
  fs::create_directories(dir);
  const fs::path file = dir / "shot.png";
  vo::gui::Image img = image(3, 2, {64, 32, 0, 128});
  img.rgba[0] = 10;  // first pixel (10, 32, 0, 128)
  ASSERT_TRUE(write_png(file, img).has_value());
  Png png = read_png(file);
  EXPECT_EQ(png.width, 3u);
  EXPECT_EQ(png.height, 2u);
  EXPECT_EQ(png.depth, 8);
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
  // Only IHDR, one or more IDAT and IEND may appear; any ancillary chunk between them fails the
  // loop below.
  ASSERT_GE(png.chunks.size(), 3u);
  EXPECT_EQ(png.chunks.front(), "IHDR");
  EXPECT_EQ(png.chunks.back(), "IEND");
  for (std::size_t i = 1; i + 1 < png.chunks.size(); ++i) EXPECT_EQ(png.chunks[i], "IDAT");
  ASSERT_EQ(png.rgba.size(), 24u);
  // The first pixel (10, 32, 0, 128) straightens to 10 * 255 / 128 = 19.9, plus 0.5 giving 20, and
  // 32 becomes 64. Bytes 20 to 23 are the sixth pixel, which keeps the fill value.
  EXPECT_EQ(Px({png.rgba[0], png.rgba[1], png.rgba[2], png.rgba[3]}), Px({20, 64, 0, 128}));
  EXPECT_EQ(Px({png.rgba[20], png.rgba[21], png.rgba[22], png.rgba[23]}), Px({128, 64, 0, 128}));

  // A smaller image over it leaves nothing of the first.
  ASSERT_TRUE(write_png(file, image(1, 1, {1, 2, 3, 255})).has_value());
  png = read_png(file);
  EXPECT_EQ(png.width, 1u);
  EXPECT_EQ(png.rgba, (std::vector<std::uint8_t>{1, 2, 3, 255}));
  fs::remove_all(dir);
}

TEST(CaptureTest, PngFailuresAreMessages) {
  const fs::path dir = temp_dir("png-fail");
  // The parent folder does not exist, so opening fails and the message carries the system's error
  // text.
  auto r = write_png(dir / "missing" / "shot.png", image(2, 2, {0, 0, 0, 255}));
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("No such file or directory"), std::string::npos) << r.error();
  // Bytes that do not match the size are refused before a file is made.
  vo::gui::Image bad = image(2, 2, {0, 0, 0, 255});
  // Dropping one byte leaves 15 where 2 * 2 * 4 = 16 are due.
  bad.rgba.pop_back();
  fs::create_directories(dir);
  EXPECT_FALSE(write_png(dir / "bad.png", bad).has_value());
  EXPECT_FALSE(fs::exists(dir / "bad.png"));
  fs::remove_all(dir);
}

// A full disk in the middle of an image (the file size limit stands in for it): libpng's own
// error path. The image already under the name stays whole and no partial file is left.
TEST(CaptureTest, AWriteThatFailsHalfwayLeavesTheOldImageAndNoPartialFile) {
  const fs::path dir = temp_dir("png-full");
  fs::create_directories(dir);
  const fs::path file = dir / "shot.png";
  ASSERT_TRUE(write_png(file, image(1, 1, {1, 2, 3, 255})).has_value());
  const auto old_size = fs::file_size(file);

  // 256 * 256 * 4 = 262144 bytes of pseudo-random data, far above the 4096-byte limit even after
  // compression.
  vo::gui::Image noise = image(256, 256, {0, 0, 0, 255});
  std::uint32_t x = 2463534242u;
  for (auto& b : noise.rgba) {  // xorshift noise: it does not compress below the limit
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  // Every alpha byte is set to 255 so the pixels are opaque and straightening leaves them as they
  // are.
  for (std::size_t i = 3; i < noise.rgba.size(); i += 4) noise.rgba[i] = 255;

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the file size limit sends SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with EFBIG instead, whose message the check below looks for as "too
  // large".
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto full = write_png(file, noise);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  ASSERT_FALSE(full.has_value());
  EXPECT_NE(full.error().find("too large"), std::string::npos) << full.error();
  EXPECT_EQ(fs::file_size(file), old_size);
  EXPECT_EQ(read_png(file).rgba, (std::vector<std::uint8_t>{1, 2, 3, 255}));
  // Only shot.png remains in the folder, so the half-written data left no other file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST(CaptureTest, WindowOptionsFollowTheScreenshotFolderVariable) {
  // The variable is removed first, so a value in the test's environment cannot pick the capture
  // size.
  unsetenv("VOFONT_SCREENSHOT_DIR");
  auto plain = window_options_from_env();
  EXPECT_EQ(plain.inner_size.x, 1280.0f);
  EXPECT_EQ(plain.inner_size.y, 840.0f);
  // Being set at all switches to the capture size; its content does not matter.
  setenv("VOFONT_SCREENSHOT_DIR", "", 1);  // present though empty
  auto capture = window_options_from_env();
  EXPECT_EQ(capture.inner_size.x, 1646.0f);
  EXPECT_EQ(capture.inner_size.y, 1067.0f);
  // Cleared again before the remaining checks so later tests start without it.
  unsetenv("VOFONT_SCREENSHOT_DIR");
  EXPECT_EQ(plain.min_inner_size.x, 760.0f);
  EXPECT_EQ(plain.min_inner_size.y, 520.0f);
  EXPECT_EQ(plain.app_id, "com.volmek.vofont");
  EXPECT_EQ(plain.title, "Volmek Font");
  // The values alone, as the toolkit takes them: any folder text gives the capture's size.
  EXPECT_EQ(window_options("/tmp/shots").inner_size.x, 1646.0f);
  EXPECT_EQ(window_options(nullptr).inner_size.y, 840.0f);
}

TEST(CaptureTest, EnvironmentChoosesTheFolderAndWhetherToWriteImages) {
  std::ostringstream out;
  const auto now = Capture::Clock::now();
  // Without a folder there is no capture, whatever the images value.
  EXPECT_FALSE(Capture::from_values(nullptr, "1", out, now));
  struct Case {
    const char* value;
    bool images;
  };
  const fs::path dir = temp_dir("env") / "a" / "b";  // missing parents are made
  // Only the exact value "0" turns images off; unset, empty, "false" and "00" all keep them on.
  for (const Case& c : {Case{nullptr, true}, Case{"0", false}, Case{"false", true}, Case{"00", true},
                        Case{"", true}, Case{"1", true}}) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    auto cap = Capture::from_values(dir.c_str(), c.value, out, now);
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->images, c.images);
    EXPECT_EQ(cap->directory, dir);
    EXPECT_EQ(cap->index, 0u);
    EXPECT_EQ(cap->stage_started, now);
    // A fresh capture starts at scene 0, with the stage clock at the creation time and nothing
    // applied, requested or ready.
    EXPECT_FALSE(cap->applied || cap->requested || cap->ready_since);
  }
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(out.str(), "");

  // A file where the folder should be: one error line and no capture.
  const fs::path blocked = temp_dir("blocked");
  // A plain file takes the parent's name, so the folder under it cannot be made.
  std::ofstream(blocked) << "x";
  EXPECT_FALSE(Capture::from_values((blocked / "shots").c_str(), nullptr, out, now));
  const std::string lines = out.str();
  // The error prefix must start the output, and exactly one newline must follow in all.
  EXPECT_EQ(lines.rfind("VOFONT_CAPTURE error=", 0), 0u) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
  fs::remove(blocked);
  fs::remove_all(dir.parent_path().parent_path());
}

// Runs the script over the ten scenes as the frame does, with a clock the test moves.
struct ScriptRun {
  // Members are built in declaration order, so out and t exist before cap's initializer passes
  // them to from_values; moving cap above them would hand it an unbuilt stream and clock. The
  // optional is dereferenced, so callers must give a folder that can be made.
  vo::gui::Context ctx;
  std::ostringstream out;
  Capture::Clock::time_point t = Capture::Clock::now();
  Capture cap;

  ScriptRun(const fs::path& dir, const char* images) : cap(*Capture::from_values(dir.c_str(), images, out, t)) {}
  // Moves the test clock first, then runs one frame in which the capture sees the given readiness
  // at that time.
  void tick(bool ready, std::chrono::milliseconds step) {
    t += step;
    ctx.run_frame([&](vo::gui::Context& c) { cap.tick(c, ready, t); });
  }
  // Every scene: applied, ready and settled; with images a screenshot of `shot` arrives.
  void run_all(const vo::gui::Image& shot) {
    // For each scene, marking it applied and running a ready frame at 0 ms starts the wait. 651 ms
    // later the wait exceeds the 650 ms settle time, so the scene is requested or, without images,
    // visited. With images, the one screenshot handed back moves the run to the next scene.
    while (!cap.done()) {
      cap.mark_applied(t);
      tick(true, 0ms);
      tick(true, 651ms);
      if (cap.images) {
        ASSERT_TRUE(cap.requested);
        const vo::gui::Image shots[] = {shot};
        cap.consume_images(shots, t);
      }
    }
    // One more frame runs after the last scene, and the tests then expect the completion line and
    // the close request.
    tick(true, 16ms);
  }
};

TEST(CaptureTest, WithoutImagesEverySceneIsVisitedInOrderAndTheWindowCloses) {
  const fs::path dir = temp_dir("visit");
  ScriptRun run(dir, "0");
  run.run_all({});
  std::string want;
  // Expected output: one visited line per scene in kScenes order, then the completion line with
  // the count 10 and the folder.
  for (const Scene& s : kScenes) want += "VOFONT_CAPTURE visited=" + std::string(s.name) + "\n";
  want += "VOFONT_CAPTURE complete=10 directory=" + dir.string() + "\n";
  EXPECT_EQ(run.out.str(), want);
  EXPECT_TRUE(run.ctx.close_requested());
  EXPECT_FALSE(run.cap.failed);
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(CaptureTest, CapturingTwiceIntoOneFolderReplacesTheTenFiles) {
  const fs::path dir = temp_dir("twice");
  // The second run uses a narrower blue image, so the checks on width and first pixel prove each
  // file was rewritten rather than kept.
  for (const auto& [w, px] : {std::pair{4, Px{255, 0, 0, 255}}, std::pair{2, Px{0, 0, 255, 255}}}) {
    ScriptRun run(dir, nullptr);
    run.run_all(image(w, 3, px));
    const std::string lines = run.out.str();
    for (const Scene& s : kScenes) {
      const fs::path file = dir / (std::string(s.name) + ".png");
      EXPECT_NE(lines.find("VOFONT_CAPTURE saved=" + file.string() + " width=" + std::to_string(w) + " height=3\n"),
                std::string::npos)
          << lines;
      const Png png = read_png(file);
      EXPECT_EQ(png.width, static_cast<png_uint_32>(w)) << s.name;
      ASSERT_FALSE(png.rgba.empty());
      EXPECT_EQ(Px({png.rgba[0], png.rgba[1], png.rgba[2], png.rgba[3]}), px);
    }
    EXPECT_NE(lines.find("VOFONT_CAPTURE complete=10 directory="), std::string::npos);
  }
  // Exactly ten entries remain after two runs: the second wrote over the same names and left no
  // extra file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 10);
  fs::remove_all(dir);
}

TEST(CaptureTest, ASceneIsTakenOnlyAfterBeingReadyForMoreThanTheSettleTime) {
  const fs::path dir = temp_dir("settle");
  ScriptRun run(dir, nullptr);
  // Readiness before mark_applied does not count, even for 1000 ms.
  run.tick(true, 0ms);
  run.tick(true, 1000ms);
  EXPECT_FALSE(run.cap.requested) << "not applied yet";
  run.cap.mark_applied(run.t);
  run.tick(true, 0ms);
  // Readiness began at the 0 ms frame, so 650 ms have passed; this equals the settle time and so
  // is not enough.
  run.tick(true, 650ms);
  EXPECT_FALSE(run.cap.requested) << "exactly 650 ms is not more";
  run.tick(false, 400ms);  // not ready again: the wait starts over
  EXPECT_FALSE(run.cap.ready_since);
  // Readiness starts again here. After 600 ms more it is still not enough, and 51 ms later 651 ms
  // have passed and the screenshot is requested.
  run.tick(true, 10ms);
  run.tick(true, 600ms);
  EXPECT_FALSE(run.cap.requested);
  run.tick(true, 51ms);
  EXPECT_TRUE(run.cap.requested);
  // Requested once: later frames wait for the image.
  run.tick(true, 500ms);
  EXPECT_TRUE(run.cap.requested);
  EXPECT_EQ(run.cap.index, 0u);
  EXPECT_EQ(run.out.str(), "");
  fs::remove_all(dir);
}

TEST(CaptureTest, ASceneTakingLongerThanTheTimeoutEndsTheRun) {
  const fs::path dir = temp_dir("timeout");
  ScriptRun run(dir, "0");
  // The first scene's clock runs from the capture's creation: a long scan counts against it.
  run.tick(false, 45000ms);
  EXPECT_EQ(run.out.str(), "");
  EXPECT_FALSE(run.ctx.close_requested());
  run.tick(false, 1ms);
  EXPECT_EQ(run.out.str(), "VOFONT_CAPTURE timed_out_stage=0\n");
  EXPECT_TRUE(run.ctx.close_requested());
  EXPECT_TRUE(run.cap.failed);  // the program exits non-zero

  // A later scene times out under its own index, ready or not.
  ScriptRun later(dir, "0");
  later.cap.mark_applied(later.t);
  later.tick(true, 0ms);
  // 651 ms of readiness completes scene 0 without images, moving the run to index 1.
  later.tick(true, 651ms);
  ASSERT_EQ(later.cap.index, 1u);
  later.cap.mark_applied(later.t);
  // The new stage clock starts at the second mark_applied, so 45001 ms is over the limit and the
  // line names stage 1.
  later.tick(false, 45001ms);
  EXPECT_NE(later.out.str().find("VOFONT_CAPTURE timed_out_stage=1\n"), std::string::npos) << later.out.str();
  fs::remove_all(dir);
}

TEST(CaptureTest, ScreenshotsAfterTheLastSceneAreDropped) {
  const fs::path dir = temp_dir("late");
  ScriptRun run(dir, nullptr);
  // With the index past the last scene, the image has no scene to be saved under, so nothing is
  // written or printed.
  run.cap.index = kScenes.size();
  const vo::gui::Image shots[] = {image(1, 1, {0, 0, 0, 255})};
  run.cap.consume_images(shots, run.t);
  EXPECT_EQ(run.out.str(), "");
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(CaptureTest, AnImageThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  const fs::path dir = temp_dir("unwritable");
  ScriptRun run(dir, nullptr);
  // en-grid-language is the first scene's name, and a folder under the file's name makes the write
  // fail.
  fs::create_directory(dir / "en-grid-language.png");  // a folder in the file's place
  const vo::gui::Image shots[] = {image(1, 1, {0, 0, 0, 255})};
  // Set by hand so the image is taken as the answer to a request.
  run.cap.requested = true;
  run.cap.consume_images(shots, run.t);
  EXPECT_EQ(run.out.str().rfind("VOFONT_CAPTURE error=" + (dir / "en-grid-language.png").string() + ": ", 0), 0u)
      << run.out.str();
  EXPECT_EQ(run.cap.index, 1u);
  EXPECT_FALSE(run.cap.requested);
  EXPECT_TRUE(run.cap.failed);  // the run goes on, and the program exits non-zero at its end
  fs::remove_all(dir);
}

TEST(CaptureTest, ReadinessWaitsForFontsThePreviewAndTheCharacterMap) {
  struct Case {
    SceneState s;
    bool ready;
  };
  // Rescanning or a busy font list blocks readiness. An open preview blocks it only while it
  // waits. The character map blocks it only when the glyphs tab is open, a map exists, and the map
  // is loading or pending.
  const Case cases[] = {
      {{}, true},
      {{.rescanning = true}, false},
      {{.fonts_busy = true}, false},
      {{.preview_open = true}, true},
      {{.preview_open = true, .preview_waiting = true}, false},
      {{.preview_open = true, .glyphs_tab = true}, true},  // no character map yet
      {{.preview_open = true, .has_glyph_map = true, .map_loading = true}, true},  // not on its tab
      {{.preview_open = true, .glyphs_tab = true, .has_glyph_map = true, .map_loading = true}, false},
      {{.preview_open = true, .glyphs_tab = true, .has_glyph_map = true, .map_pending = true}, false},
      {{.preview_open = true, .glyphs_tab = true, .has_glyph_map = true}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(scene_ready(cases[i].s), cases[i].ready) << i;
}

// ---- scene choices ------------------------------------------------------------------------

FaceRecord symbol_face(const std::string& family, std::uint8_t digest) {
  // The same fixture face with a symbol character map, so only the map separates it from a plain
  // face.
  FaceRecord r = fixtures::face(family, "Regular", digest);
  r.cmap_kind = vo::fontindex::CmapKind::symbol();
  return r;
}

FaceRecord legacy_face(const std::string& family, std::uint8_t digest) {
  FaceRecord r = fixtures::face(family, "Regular", digest);
  // A legacy code page map, used below to show that such a face is not chosen as a symbol family.
  r.cmap_kind = vo::fontindex::CmapKind{vo::fontindex::CmapKind::Tag::LegacyCodepage, 1256};
  return r;
}

FaceRecord arabic_face(const std::string& family, std::uint8_t digest) {
  return fixtures::with(fixtures::face(family, "Regular", digest), {{"ar"}});
}

Library library_of(std::vector<FaceRecord> faces) {
  Library lib;
  lib.replace_faces(std::move(faces));
  return lib;
}

// Turns a chosen index into its family name so the tables can give expected names; no choice stays
// nullopt.
std::optional<std::string> chosen(const Library& lib, std::optional<std::size_t> i) {
  if (!i) return std::nullopt;
  return lib.families[*i].name;
}

TEST(CaptureTest, ArabicScenesPreferNamedFamiliesThenAnyArabicFamily) {
  struct Case {
    std::vector<FaceRecord> faces;
    std::optional<std::string> family;
  };
  // Named families are matched whole and without regard to case, and they win over library order.
  // AMIRI beats an earlier Noto Naskh Arabic, and Arabic Typesetting is chosen by name even though
  // its face lists no Arabic. Only when no named family is present does the first family with
  // Arabic win, and "Amiri Quran" does not match "Amiri".
  const Case cases[] = {
      {{arabic_face("Noto Naskh Arabic", 1), arabic_face("AMIRI", 2), arabic_face("Arabic Typesetting", 3)}, "AMIRI"},
      {{arabic_face("Arabic Typesetting", 3), arabic_face("noto naskh ARABIC", 1)}, "noto naskh ARABIC"},
      {{fixtures::face("Arabic Typesetting", "Regular", 3), arabic_face("Scheherazade", 4)}, "Arabic Typesetting"},
      // None of the named fonts: the first family with Arabic.
      {{fixtures::face("Alpha", "Regular", 1), arabic_face("Kufam", 2), arabic_face("Lateef", 3)}, "Kufam"},
      // "Amiri Quran" is not "Amiri"; no Arabic at all: no family.
      {{fixtures::face("Amiri Quran", "Regular", 1), fixtures::face("DejaVu Sans", "Book", 2)}, std::nullopt},
      {{}, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Library lib = library_of(cases[i].faces);
    EXPECT_EQ(chosen(lib, arabic_scene_family(lib)), cases[i].family) << i;
  }
}

TEST(CaptureTest, SymbolScenesPreferWebdingsThenAnySymbolFontButNoLegacyOnes) {
  struct Case {
    std::vector<FaceRecord> faces;
    std::optional<std::string> family;
  };
  // Webdings wins by name in any case and with any map; otherwise the first family with a symbol
  // map is chosen. A legacy code page map is not a symbol map, and "Webdings 2" is not "Webdings".
  const Case cases[] = {
      {{symbol_face("Symbol", 1), symbol_face("WEBDINGS", 2)}, "WEBDINGS"},
      {{fixtures::face("Webdings", "Regular", 2)}, "Webdings"},  // by name, whatever its map
      {{fixtures::face("Alpha", "Regular", 1), symbol_face("Wingdings", 2), symbol_face("Zapf", 3)}, "Wingdings"},
      {{legacy_face("Arabic Transparent", 1), fixtures::face("Alpha", "Regular", 2)}, std::nullopt},
      {{fixtures::face("Webdings 2", "Regular", 1)}, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Library lib = library_of(cases[i].faces);
    EXPECT_EQ(chosen(lib, symbol_scene_family(lib)), cases[i].family) << i;
  }
}

// ---- scenes on the application -------------------------------------------------------------

struct AppHarness {
  vo::gui::Context ctx;
  std::unique_ptr<FontApp> app;
  explicit AppHarness(std::vector<FaceRecord> faces) {
    // The scan factory returns only the receiving end; the sender is destroyed when the lambda
    // returns, so no scan event is sent on it.
    app = std::make_unique<FontApp>(ctx, FontApp::Clock::now(), [](vo::gui::Context&, FontApp::DataDir) {
      auto [tx, rx] = vo::base::channel<ScanEvent>(8);
      return std::move(rx);
    });
    // Drops the splash and the rescan flag so the app behaves as though its scan had finished,
    // then installs the faces directly.
    app->splash.reset();
    app->rescanning = false;
    app->library.replace_faces(std::move(faces));
  }
};

TEST(CaptureTest, ScenesSetLanguageOrderAndPreview) {
  AppHarness h({fixtures::face("Alpha", "Regular", 1), arabic_face("Amiri", 2), symbol_face("Webdings", 3)});
  FontApp& a = *h.app;
  const std::size_t amiri = *arabic_scene_family(a.library);
  const std::size_t webdings = *symbol_scene_family(a.library);
  struct Want {
    std::optional<std::size_t> family;
    bool glyphs;
    float size;
  };
  // One entry per scene position, used for both languages through i % 5: two grid scenes without a
  // preview, Amiri at size 32, Amiri on the glyphs tab at 48, and Webdings on the glyphs tab at
  // 48.
  const Want wants[] = {
      {std::nullopt, false, 0}, {std::nullopt, false, 0}, {amiri, false, 32}, {amiri, true, 48}, {webdings, true, 48},
  };
  // State left behind by the user or the scene before is reset.
  a.search_text = "kufi";
  a.filter = Filter{Filter::Kind::Symbols, {}};
  for (std::size_t i = 0; i < kScenes.size(); ++i) {
    const Scene& s = kScenes[i];
    SCOPED_TRACE(s.name);
    // Cleared before each scene so the check below proves that this scene marked the rows dirty.
    a.rows.rows_dirty = false;
    apply_scene(a, s);
    const Want& w = wants[i % 5];
    // The first five scenes run in English and the last five in Arabic.
    EXPECT_EQ(a.lang, i < 5 ? Lang::English : Lang::Arabic);
    EXPECT_EQ(a.filter, Filter{});
    EXPECT_EQ(a.search_text, "");
    EXPECT_TRUE(a.rows.rows_dirty);
    if (s.kind == SceneKind::GridByLanguage || s.kind == SceneKind::GridAz) {
      EXPECT_EQ(a.sort_az, s.kind == SceneKind::GridAz);
      EXPECT_TRUE(a.scroll_to_top);
      EXPECT_FALSE(a.scroll_to_focus || a.rows.focused_face || a.rows.focus);
    }
    ASSERT_EQ(a.preview.has_value(), w.family.has_value());
    if (!a.preview) continue;
    EXPECT_EQ(a.preview->family, *w.family);
    EXPECT_EQ(a.preview->tab == kTabGlyphs, w.glyphs);
    EXPECT_EQ(a.preview->size, w.size);
    EXPECT_TRUE(a.scroll_to_focus);
    // Focus goes to the id of the family's representative face.
    EXPECT_EQ(a.rows.focused_face, a.library.faces[a.library.families[*w.family].representative].id);
  }
}

TEST(CaptureTest, WithoutArabicOrSymbolFamiliesThePreviewScenesShowTheGrid) {
  AppHarness h({fixtures::face("Alpha", "Regular", 1), legacy_face("Arabic Transparent", 2)});
  FontApp& a = *h.app;
  for (const Scene& s : kScenes) {
    SCOPED_TRACE(s.name);
    // A preview is opened before each scene so that apply_scene is seen to close it when no family
    // fits.
    a.open_preview(0);  // whatever was open before is closed
    apply_scene(a, s);
    EXPECT_FALSE(a.preview);
  }
}

TEST(CaptureTest, TheFrameStepWaitsForTheScanThenAppliesTheFirstScene) {
  AppHarness h({fixtures::face("Alpha", "Regular", 1), arabic_face("Amiri", 2)});
  FontApp& a = *h.app;
  std::ostringstream out;
  const fs::path dir = temp_dir("frame");
  auto now = Capture::Clock::now();
  Capture cap = *Capture::from_values(dir.c_str(), "0", out, now);
  a.rescanning = true;
  a.lang = Lang::Arabic;
  // While rescanning, the step applies nothing, keeps the language, and leaves the stage clock at
  // the creation time.
  h.ctx.run_frame([&](vo::gui::Context& c) { capture_step(a, cap, c, now + 10ms); });
  EXPECT_FALSE(cap.applied);
  EXPECT_EQ(a.lang, Lang::Arabic);
  EXPECT_EQ(cap.stage_started, now) << "the scan counts against the first scene";

  a.rescanning = false;
  h.ctx.run_frame([&](vo::gui::Context& c) { capture_step(a, cap, c, now + 20ms); });
  EXPECT_TRUE(cap.applied);
  EXPECT_EQ(a.lang, Lang::English);
  EXPECT_EQ(cap.stage_started, now + 20ms);
  // The scene became ready in the 20 ms frame, so 680 ms later it is past the 650 ms settle time;
  // without images it is visited and the index moves to 1.
  h.ctx.run_frame([&](vo::gui::Context& c) { capture_step(a, cap, c, now + 700ms); });
  EXPECT_EQ(out.str(), "VOFONT_CAPTURE visited=en-grid-language\n");
  EXPECT_EQ(cap.index, 1u);
  // The next scene is applied in the following frame.
  h.ctx.run_frame([&](vo::gui::Context& c) { capture_step(a, cap, c, now + 710ms); });
  EXPECT_TRUE(cap.applied);
  EXPECT_TRUE(a.sort_az);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vofont
