// The splash in a real window (under Xvfb in the test run): while the scan has not reported the
// profile it covers the window with its badge, name and stage pill, and the detected languages
// show below in the interface language. The frames are kept as PNG files in VOFONT_TEST_SHOTS
// (default: the build folder) for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ui/app.h"
#include "ui/capture.h"
#include "vo/gui/window.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;

struct Shots {
  std::vector<std::pair<Lang, vo::gui::Image>> images;
  bool splash_left = false;  // before the screenshots
  bool splash_ended = false;  // once its display and fade times had passed
};

// Holds the scan open so that no profile ends the splash, and the splash's clock still, so
// that however slow the frames (a sanitizer build) it shows while one screenshot per interface
// language is taken; then moves the clock past the display and fade times.
class Harness : public vo::gui::App {
 public:
  Harness(vo::gui::Context& ctx, Shots& shots) : shots_(shots) {
    app_ = std::make_unique<FontApp>(ctx, FontApp::Clock::now(), [this](vo::gui::Context&, FontApp::DataDir) {
      auto [tx, rx] = vo::base::channel<ScanEvent>(8);
      held_ = std::move(tx);
      return std::move(rx);
    });
    app_->detected = {{"ar", vo::langs::DetectSource::Os}, {"fr", vo::langs::DetectSource::Input}};
    app_->splash_clock = [this] { return now_; };
  }
  void update(vo::gui::Context& ctx) override {
    for (const auto& img : ctx.input().screenshots) {
      shots_.images.emplace_back(app_->lang, img);
      app_->lang = Lang::Arabic;
      waiting_ = false;
    }
    if (shots_.images.size() >= 2) now_ = start_ + vo::splash::kDisplayTime + vo::splash::kFadeTime;
    app_->draw(ctx);
    if (!app_->splash) (shots_.images.size() >= 2 ? shots_.splash_ended : shots_.splash_left) = true;
    ++frames_;
    // A screenshot is asked for in the first frame and again as soon as it arrives.
    if (shots_.splash_ended || shots_.splash_left || frames_ > 200) {
      ctx.send_close_command();
    } else if (!waiting_ && shots_.images.size() < 2) {
      ctx.send_screenshot_command();
      waiting_ = true;
    }
    ctx.request_repaint();
  }

 private:
  Shots& shots_;
  std::unique_ptr<FontApp> app_;
  std::optional<vo::base::Sender<ScanEvent>> held_;
  const FontApp::Clock::time_point start_ = FontApp::Clock::now();
  FontApp::Clock::time_point now_ = start_;
  int frames_ = 0;
  bool waiting_ = false;
};

vo::gui::Color pixel(const vo::gui::Image& img, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
  return vo::gui::Color::rgb(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]);
}

TEST(SplashWindowTest, CoversTheWindowUntilTheProfileArrives) {
  ::unsetenv("VO_NO_SPLASH");
  ::unsetenv("VOFONT_SCREENSHOT_DIR");
  Shots shots;
  auto r = vo::gui::run_window(window_options_from_env(), [&](vo::gui::Context& ctx) {
    return std::unique_ptr<vo::gui::App>(std::make_unique<Harness>(ctx, shots));
  });
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_FALSE(shots.splash_left) << "the splash ended before its display time";
  ASSERT_EQ(shots.images.size(), 2u);
  EXPECT_TRUE(shots.splash_ended) << "the splash outlasted its display and fade times";

  const char* dir_env = std::getenv("VOFONT_TEST_SHOTS");
  const fs::path out = dir_env ? fs::path(dir_env) : fs::path(VO_BINARY_DIR) / "window-shots";
  fs::create_directories(out);
  for (const auto& [lang, img] : shots.images) {
    SCOPED_TRACE(lang == Lang::Arabic ? "Arabic" : "English");
    ASSERT_TRUE(write_png(out / (lang == Lang::Arabic ? "splash-ar.png" : "splash-en.png"), img).has_value());
    const float s = static_cast<float>(img.width) / 1280.0f;  // pixels per point
    const int cx = img.width / 2, cy = img.height / 2;
    // The background everywhere but the art, the badge inside its rounded square.
    EXPECT_EQ(pixel(img, 3, 3), vo::gui::Color::rgb(16, 20, 24));
    EXPECT_EQ(pixel(img, img.width - 3, img.height / 3), vo::gui::Color::rgb(16, 20, 24));
    EXPECT_EQ(pixel(img, cx - static_cast<int>(30 * s), cy - static_cast<int>(112 * s)),
              vo::gui::Color::rgb(162, 28, 175));
    // The detected languages' column below the centre is drawn from the first frame on.
    int ink = 0;
    for (int y = cy + static_cast<int>(95 * s); y < cy + static_cast<int>(150 * s); ++y)
      for (int x = cx - static_cast<int>(280 * s); x < cx + static_cast<int>(280 * s); ++x)
        ink += pixel(img, x, y) != vo::gui::Color::rgb(16, 20, 24);
    EXPECT_GT(ink, 500);
  }
}

}  // namespace
}  // namespace vofont
