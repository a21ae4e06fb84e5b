// The program's window under real input, sent through the X server as a user's clicks arrive
// (press and release before the next frame): the language button switches the whole window and
// the picture left on the screen afterwards is the switched one; "Rescan fonts" runs a scan to
// its end and the program carries on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../../gui/window/x_input.h"
#include "ui/app.h"
#include "ui/text_table.h"
#include "ui/kit.h"
#include "vo/gui/window.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "vofont-input-test";

struct Report {
  bool switched = false;          // the language changed to Arabic
  int brand_left = 0, brand_right = 0;  // badge pixels in the header's ends, as left on screen
  bool sidebar_right = false;     // the sidebar's fill at the right edge, as left on screen
  int scans_started = 0;
  bool saw_rescan_running = false;
  bool rescan_finished = false;
  std::size_t families_after = 0;
  int frames_while_idle = 0;      // frames drawn from the click until the window settled
  std::string failure;
};

class Harness : public vo::gui::App {
 public:
  Harness(vo::gui::Context& ctx, Report& out, fs::path fonts) : out_(out) {
    FontApp::ScanStarter starter = [this, fonts](vo::gui::Context& c, FontApp::DataDir dir) {
      ++out_.scans_started;
      ScanConfig config;
      config.font_dirs = fonts.string();  // no system folders
      vo::gui::Repainter r = c.repainter();
      return start_scan([r] { r.request_repaint(); }, std::move(dir), config);
    };
    app_ = std::make_unique<FontApp>(ctx, FontApp::Clock::now(), starter);
  }

  void update(vo::gui::Context& ctx) override {
    ++frames_;
    const auto now = Clock::now();
    if (step_ == Step::WaitForRescan && app_->rescanning && out_.scans_started >= 2) out_.saw_rescan_running = true;
    app_->draw(ctx);
    if (now - started_ > std::chrono::seconds(60)) return finish(ctx, "timed out");
    if (!x_.ok()) return finish(ctx, "no XTEST");
    switch (step_) {
      case Step::WaitForLibrary:
        if (!app_->rescanning && app_->profile_ready && !app_->splash) {  // the splash screen has gone
          // The window may not be on the screen yet in the first frames.
          if (!click(ctx, "\u0627\u0644\u0639\u0631\u0628\u064A\u0629")) {
            if (++attempts_ > 100) return finish(ctx, "no language button");
            ctx.request_repaint_after(std::chrono::milliseconds(50));
            break;
          }
          // The screen is read once the window has settled after the click.
          step_ = Step::Settling;
          frames_at_click_ = frames_;
        } else {
          ctx.request_repaint_after(std::chrono::milliseconds(50));
        }
        break;
      case Step::Settling:
        // Wakes the loop should the window never settle, to fail it.
        ctx.request_repaint_after(std::chrono::seconds(61));
        break;
      case Step::Rescan:
        if (!click(ctx, std::string(get(Text::RescanFonts, app_->lang)))) return finish(ctx, "no Rescan button");
        step_ = Step::WaitForRescan;
        ctx.request_repaint_after(std::chrono::milliseconds(20));
        break;
      case Step::WaitForRescan:
        if (app_->rescanning && out_.scans_started >= 2) out_.saw_rescan_running = true;
        if (out_.saw_rescan_running && !app_->rescanning) {
          out_.rescan_finished = true;
          out_.families_after = app_->library.families.size();
          return finish(ctx, "");
        }
        ctx.request_repaint_after(std::chrono::milliseconds(20));
        break;
      case Step::Done:
        break;
    }
  }

 private:
  enum class Step { WaitForLibrary, Settling, Rescan, WaitForRescan, Done };

  // Clicks the centre of the widget with this id text, as it was in the last frame.
  bool click(vo::gui::Context& ctx, const std::string& id) {
    const auto origin = x_.window_origin(kTitle);
    if (!origin) return false;
    for (const auto& c : ctx.clickables()) {
      if (c.id != id) continue;
      x_.click(origin->x + static_cast<int>(c.rect.center().x), origin->y + static_cast<int>(c.rect.center().y));
      x_.sync();
      return true;
    }
    return false;
  }

  // The window drew nothing for a while: what is on the screen is what stays there.
  void settled(vo::gui::Context& ctx) override {
    app_->settled(ctx);
    if (step_ != Step::Settling) return;
    read_screen(ctx);
    ctx.request_repaint();
  }

  void read_screen(vo::gui::Context& ctx) {
    out_.frames_while_idle = frames_ - frames_at_click_;
    out_.switched = app_->lang == Lang::Arabic;
    const auto origin = x_.window_origin(kTitle);
    const int w = static_cast<int>(ctx.input().screen_size.x), h = static_cast<int>(ctx.input().screen_size.y);
    if (origin) {
      const auto brand = (palette::kBrand.r << 16) | (palette::kBrand.g << 8) | palette::kBrand.b;
      const auto header = x_.capture(origin->x, origin->y, w, static_cast<int>(kHeaderHeight) - 2);
      for (int y = 0; y < static_cast<int>(kHeaderHeight) - 2; ++y)
        for (int x = 0; x < w; ++x) {
          if (header[static_cast<std::size_t>(y) * w + x] != static_cast<std::uint32_t>(brand)) continue;
          if (x < w / 4) ++out_.brand_left;
          if (x > w * 3 / 4) ++out_.brand_right;
        }
      const auto edge = x_.capture(origin->x + w - 5, origin->y + h - 60, 1, 1);
      const auto panel = (palette::kPanel.r << 16) | (palette::kPanel.g << 8) | palette::kPanel.b;
      out_.sidebar_right = !edge.empty() && edge[0] == static_cast<std::uint32_t>(panel);
    }
    step_ = Step::Rescan;
  }

  void finish(vo::gui::Context& ctx, std::string failure) {
    out_.failure = std::move(failure);
    step_ = Step::Done;
    ctx.send_close_command();
  }

  Report& out_;
  std::unique_ptr<FontApp> app_;
  XInput x_;
  Step step_ = Step::WaitForLibrary;
  Clock::time_point started_ = Clock::now();
  int frames_ = 0;
  int frames_at_click_ = 0;
  int attempts_ = 0;
};

TEST(AppInputTest, LanguageClickSettlesAndRescanRunsToItsEnd) {
  const fs::path root = fs::temp_directory_path() / ("vofont-input-test-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "data");
  fs::create_directories(root / "fonts");
  for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"})
    fs::copy_file(f, root / "fonts" / fs::path(f).filename());
  ::setenv("VOFONT_DATA_DIR", (root / "data").c_str(), 1);

  Report report;
  vo::gui::WindowOptions options;
  options.title = kTitle;
  auto result = vo::gui::run_window(options, [&](vo::gui::Context& ctx) {
    return std::unique_ptr<vo::gui::App>(std::make_unique<Harness>(ctx, report, root / "fonts"));
  });
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(report.failure, "");
  // One quick click switched the language, and what stayed on the screen is wholly Arabic:
  // the badge at the header's right end, the sidebar on the right.
  EXPECT_TRUE(report.switched);
  EXPECT_GT(report.brand_right, 50);
  EXPECT_EQ(report.brand_left, 0);
  EXPECT_TRUE(report.sidebar_right);
  // The window settled after a few frames, not one per millisecond.
  EXPECT_LT(report.frames_while_idle, 40);
  // "Rescan fonts" started a second scan, which ran and finished; the program carried on.
  EXPECT_EQ(report.scans_started, 2);
  EXPECT_TRUE(report.saw_rescan_running);
  EXPECT_TRUE(report.rescan_finished);
  EXPECT_EQ(report.families_after, 2u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace vofont
