// Runs the application object in a real window (under Xvfb in the test run) over a small font
// folder: the scan fills the library, the start-up lines are written, and each scene (main
// window in English and Arabic, a notice, the about box, the licences) is captured through the
// screenshot command and checked to show its scene: a window of its own size in the middle, a
// dimmed frame under a notice, the rescan's progress in the status bar. The captures are kept
// as PNG files in VOFONT_TEST_SHOTS (default: the build folder) for a look by eye.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "ui/app.h"
#include "ui/kit.h"
#include "ui/main_window.h"
#include "vo/dialogs/notice.h"
#include "vo/gui/window.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;

bool write_png(const std::string& path, const vo::gui::Image& img) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(img.width) * 3);
  for (int y = 0; y < img.height; ++y) {
    const std::uint8_t* src = img.rgba.data() + static_cast<std::size_t>(y) * img.width * 4;
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(x) * 3 + c] = src[x * 4 + c];
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// Distinct colours in the frame: a blank or single-fill frame has one or two.
std::size_t distinct_colours(const vo::gui::Image& img) {
  std::set<std::uint32_t> seen;
  for (std::size_t i = 0; i + 3 < img.rgba.size() && seen.size() < 10000; i += 4 * 7)
    seen.insert(img.rgba[i] | img.rgba[i + 1] << 8 | img.rgba[i + 2] << 16);
  return seen.size();
}

vo::gui::Color pixel(const vo::gui::Image& img, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
  return vo::gui::Color::rgb(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]);
}

// The bounds of what differs between two frames of one size, within [x0, x1) x [y0, y1).
struct Bounds {
  int left = -1, top = -1, right = -1, bottom = -1;  // inclusive; all -1 when nothing differs
  int width() const { return left < 0 ? 0 : right - left + 1; }
  int height() const { return top < 0 ? 0 : bottom - top + 1; }
  int centre_x() const { return (left + right) / 2; }
  int centre_y() const { return (top + bottom) / 2; }
};
Bounds differing(const vo::gui::Image& a, const vo::gui::Image& b, int x0, int y0, int x1, int y1) {
  Bounds r;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (pixel(a, x, y) == pixel(b, x, y)) continue;
      if (r.left < 0 || x < r.left) r.left = x;
      if (r.top < 0) r.top = y;
      r.right = std::max(r.right, x);
      r.bottom = y;
    }
  return r;
}

// The run of the panel colour on a row within [x0, x1): a window's fill over a dimmed frame.
Bounds panel_run(const vo::gui::Image& img, int y, int x0, int x1) {
  Bounds r;
  for (int x = x0; x < x1; ++x) {
    if (pixel(img, x, y) != palette::kPanel) continue;
    if (r.left < 0) r.left = x;
    r.right = x;
    r.top = r.bottom = y;
  }
  return r;
}

struct Scene {
  std::string name;
  std::function<void(FontApp&, vo::gui::Context&)> set;
};

struct Capture {
  std::vector<std::pair<std::string, vo::gui::Image>> shots;
  std::ostringstream trace;
  std::uint64_t families = 0;
  std::uint64_t faces = 0;
  std::string status_en;
  bool saw_progress_while_scanning = false;
  int frames = 0;
};

// Drives the application and the scenes: waits for the scan, then for each scene sets the
// state, lets two frames settle and takes a screenshot.
class Harness : public vo::gui::App {
 public:
  Harness(vo::gui::Context& ctx, Capture& run, std::vector<Scene> scenes, fs::path fonts)
      : run_(run), scenes_(std::move(scenes)) {
    FontApp::ScanStarter starter = [this, fonts](vo::gui::Context& c, FontApp::DataDir dir) {
      if (++starts_ > 1) {
        // A rescan: a worker the harness plays, stopped half way.
        auto [tx, rx] = vo::base::channel<ScanEvent>(8);
        tx.send(Progress{12, 40, 1});
        held_ = std::move(tx);
        return std::move(rx);
      }
      ScanConfig config;
      config.font_dirs = fonts.string();  // no system folders: the scan sees only this one
      vo::gui::Repainter r = c.repainter();
      return start_scan([r] { r.request_repaint(); }, std::move(dir), config);
    };
    app_ = std::make_unique<FontApp>(ctx, FontApp::Clock::now(), starter);
    app_->trace = true;
    app_->trace_out = &run_.trace;
  }

  void update(vo::gui::Context& ctx) override {
    ++run_.frames;
    for (const auto& img : ctx.input().screenshots) {
      if (waiting_) {
        run_.shots.emplace_back(scenes_[scene_].name, img);
        waiting_ = false;
        ++scene_;
        settle_ = 0;
      }
    }
    if (app_->rescanning && app_->progress && *app_->progress == Progress{12, 40, 1})
      run_.saw_progress_while_scanning = true;
    if (scene_ > 0 || (!app_->rescanning && app_->profile_ready && !app_->splash)) ready_ = true;
    if (ready_ && scene_ < scenes_.size() && !waiting_) {
      if (settle_ == 0) scenes_[scene_].set(*app_, ctx);
      if (++settle_ >= 3) {
        ctx.send_screenshot_command();
        waiting_ = true;
      }
    }
    app_->draw(ctx);
    if (!app_->rescanning && run_.families == 0) {
      run_.families = app_->library.families.size();
      run_.faces = app_->library.faces.size();
      run_.status_en = status_counts(Lang::English, run_.families, app_->skipped_count, app_->preview_failures);
    }
    if (scene_ >= scenes_.size() || run_.frames > 3000) ctx.send_close_command();
    ctx.request_repaint();
  }

 private:
  Capture& run_;
  std::vector<Scene> scenes_;
  std::unique_ptr<FontApp> app_;
  std::size_t scene_ = 0;
  int settle_ = 0;
  bool waiting_ = false;
  bool ready_ = false;
  int starts_ = 0;
  std::optional<vo::base::Sender<ScanEvent>> held_;
};

void reset_windows(FontApp& a) {
  a.notice.reset();
  a.about_open = false;
  a.licences_open = false;
}

TEST(AppWindowTest, ScansDrawsAndCapturesEveryScene) {
  const fs::path root = fs::temp_directory_path() / ("vofont-window-test-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data");
  fs::create_directories(root / "fonts");
  for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
                        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"})
    fs::copy_file(f, root / "fonts" / fs::path(f).filename());
  std::ofstream(root / "fonts" / "broken.ttf") << "not a font";
  ::setenv("VOFONT_DATA_DIR", (root / "data").c_str(), 1);

  const char* mixed = "\u062E\u0637 Amiri 2024 \u0639\u0631\u0628\u064A";  // Arabic, Latin, digits
  std::vector<Scene> scenes = {
      {"main-en", [](FontApp& a, vo::gui::Context&) { reset_windows(a); }},
      {"main-ar",
       [mixed](FontApp& a, vo::gui::Context&) {
         reset_windows(a);
         a.lang = Lang::Arabic;
         a.filter = Filter::arabic_style(std::nullopt);
         a.search_text = mixed;
       }},
      {"notice-en",
       [](FontApp& a, vo::gui::Context&) {
         reset_windows(a);
         a.lang = Lang::English;
         a.search_text.clear();
         a.filter = Filter{};
         a.notice = "Cannot save profile: Permission denied (os error 13)";
       }},
      {"about-en", [](FontApp& a, vo::gui::Context&) { reset_windows(a); a.about_open = true; }},
      {"licences-en", [](FontApp& a, vo::gui::Context&) { reset_windows(a); a.licences_open = true; }},
      {"notice-ar",
       [](FontApp& a, vo::gui::Context&) {
         reset_windows(a);
         a.lang = Lang::Arabic;
         a.notice = "Keep at least one language.";
       }},
      {"about-ar", [](FontApp& a, vo::gui::Context&) { reset_windows(a); a.about_open = true; }},
      {"licences-ar", [](FontApp& a, vo::gui::Context&) { reset_windows(a); a.licences_open = true; }},
      // A rescan half way: the status bar shows the progress, the rescan button is disabled.
      {"scanning-ar",
       [](FontApp& a, vo::gui::Context& ctx) {
         reset_windows(a);
         a.rescan(ctx);
       }},
      {"scanning-en", [](FontApp& a, vo::gui::Context&) { a.lang = Lang::English; }},
  };
  const std::size_t scene_count = scenes.size();

  Capture run;
  auto result = vo::gui::run_window(window_options_from_env(), [&](vo::gui::Context& ctx) -> std::unique_ptr<vo::gui::App> {
    return std::unique_ptr<vo::gui::App>(std::make_unique<Harness>(ctx, run, std::move(scenes), root / "fonts"));
  });
  ASSERT_TRUE(result.has_value()) << result.error().message;

  // The scan found the three fonts and reported the broken file.
  EXPECT_EQ(run.faces, 3u);
  EXPECT_EQ(run.families, 3u);
  EXPECT_EQ(run.status_en, "3 families \u00B7 1 skipped");
  const std::string trace = run.trace.str();
  EXPECT_NE(trace.find("VOFONT_STARTUP first_frame_ms="), std::string::npos) << trace;
  EXPECT_NE(trace.find("VOFONT_STARTUP interactive_ms="), std::string::npos) << trace;
  EXPECT_NE(trace.find("VOFONT_LIBRARY faces=3 families=3 "), std::string::npos) << trace;
  EXPECT_NE(trace.find(" scan_skipped=1 "), std::string::npos) << trace;
  EXPECT_NE(trace.find("VOFONT_SKIPPED file=" + (root / "fonts" / "broken.ttf").string() + " bytes=10 reason=InvalidFont"),
            std::string::npos)
      << trace;

  const char* dir_env = std::getenv("VOFONT_TEST_SHOTS");
  const fs::path out = dir_env ? fs::path(dir_env) : fs::path(VO_BINARY_DIR) / "window-shots";
  fs::create_directories(out);
  ASSERT_EQ(run.shots.size(), scene_count);
  for (const auto& [name, img] : run.shots) {
    ASSERT_GT(img.width, 700) << name;
    ASSERT_GT(img.height, 500) << name;
    EXPECT_GT(distinct_colours(img), 50u) << name << " looks blank";
    EXPECT_TRUE(write_png((out / (name + ".png")).string(), img)) << name;
  }
  // The sidebar (panel fill) is on the left in English and on the right in Arabic; the
  // central panel (darkest fill) takes the other side.
  EXPECT_EQ(run.shots.back().first, "scanning-en");
  const auto& en = run.shots[0].second;
  const auto& ar = run.shots[1].second;
  const int y = en.height - 60;  // below the sidebar's buttons, above the status bar
  EXPECT_EQ(pixel(en, 5, y), palette::kPanel);
  EXPECT_EQ(pixel(en, en.width - 5, y), palette::kDarkest);
  EXPECT_EQ(pixel(ar, 5, y), palette::kDarkest);
  EXPECT_EQ(pixel(ar, ar.width - 5, y), palette::kPanel);

  // Each scene against the frame of its language without a window (the scanning scene, whose
  // filter and search are the same): the about box and the licences are windows of their own
  // sizes in the middle, and nothing else changed outside the sidebar and the status bar; a
  // notice dims the whole frame but its own box.
  const auto shot = [&](const std::string& name) -> const vo::gui::Image& {
    for (const auto& [n, img] : run.shots)
      if (n == name) return img;
    ADD_FAILURE() << "no " << name;
    return run.shots.front().second;
  };
  const float s = static_cast<float>(en.width) / 1280.0f;  // pixels per point
  const auto near = [s](int measured, float points) { return std::abs(measured - points * s) <= 4.0f * s; };
  const int cx = en.width / 2, cy = en.height / 2;
  const int side_w = static_cast<int>(kSidebarWidth * s) + 1;
  const int status_top = en.height - static_cast<int>(kStatusHeight * s) - 1;
  for (const char* lang : {"en", "ar"}) {
    SCOPED_TRACE(lang);
    const bool is_ar = std::string_view(lang) == "ar";
    const auto& plain = shot(std::string("scanning-") + lang);
    const int x0 = is_ar ? 0 : side_w, x1 = is_ar ? en.width - side_w : en.width;
    const struct {
      const char* scene;
      float width, height;  // points; 0: the height follows the contents
    } windows[] = {{"about-", 420.0f, 0.0f}, {"licences-", 680.0f, 540.0f}};
    for (const auto& w : windows) {
      const Bounds b = differing(shot(w.scene + std::string(lang)), plain, x0, 0, x1, status_top);
      EXPECT_TRUE(near(b.width(), w.width)) << w.scene << lang << ": " << b.width() << " wide";
      EXPECT_LE(std::abs(b.centre_x() - cx), 3) << w.scene << lang;
      if (w.height > 0) {
        EXPECT_TRUE(near(b.height(), w.height)) << w.scene << lang << ": " << b.height() << " high";
        EXPECT_LE(std::abs(b.centre_y() - cy), 3) << w.scene << lang;
      } else {
        // Placed by its middle when it first appeared; it may have grown downwards since.
        EXPECT_GT(b.height(), 200) << w.scene << lang;
        EXPECT_LT(b.top, cy);
        EXPECT_GT(b.bottom, cy);
      }
    }
    const auto& notice = shot(std::string("notice-") + lang);
    const vo::gui::Color dimmed = pixel(notice, is_ar ? en.width - 5 : 5, y);
    EXPECT_LT(dimmed.r, palette::kPanel.r) << "the sidebar under a notice is dimmed";
    EXPECT_LT(dimmed.b, palette::kPanel.b);
    const Bounds box = panel_run(notice, en.height / 2, 0, en.width);
    EXPECT_TRUE(near(box.width(), vo::dialogs::kNoticeWidth)) << "notice: " << box.width() << " wide";
    EXPECT_LE(std::abs(box.centre_x() - cx), 3);
    // A rescan half way shows its progress in the status bar instead of "Ready".
    const auto& ready = shot(std::string("main-") + lang);
    EXPECT_GT(differing(plain, ready, 0, status_top + 1, en.width, en.height).width(), 40) << "the status bar";
  }
  EXPECT_TRUE(run.saw_progress_while_scanning);
  fs::remove_all(root);
}

}  // namespace
}  // namespace vofont
