// The splash inside the application's frame: dismissed by the profile event, dropped once it
// has faded, holding back the interactive line until then; the detected-languages line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "ui/app.h"
#include "ui/splash_screen.h"
#include "vo/dialogs/notice.h"

namespace vofont {
namespace {

using namespace std::chrono_literals;

TEST(SplashFrameTest, ProfileEventEndsTheSplashAndTheInteractiveLineWaitsForIt) {
  ::unsetenv("VO_NO_SPLASH");
  vo::gui::Context ctx;
  vo::base::Sender<ScanEvent> tx;
  std::ostringstream trace;
  FontApp app(ctx, FontApp::Clock::now(), [&](vo::gui::Context&, FontApp::DataDir) {
    auto [s, r] = vo::base::channel<ScanEvent>(8);
    tx = std::move(s);
    return std::move(r);
  });
  // The splash's time moves only when the test moves it.
  FontApp::Clock::time_point now = FontApp::Clock::now();
  app.splash_clock = [&now] { return now; };
  app.trace = true;
  app.trace_out = &trace;
  auto frame = [&] { ctx.run_frame([&](vo::gui::Context& c) { app.draw(c); }); };
  ASSERT_TRUE(app.splash);

  // The profile arrives before the first paint: the fade counts from that moment.
  ProfileReady p;
  p.profile.entries.push_back({"en", {}});
  ASSERT_FALSE(tx.send(std::move(p)).has_value());
  tx = {};  // the scan ends with the profile
  frame();
  ASSERT_TRUE(app.splash) << "fading";
  EXPECT_EQ(app.splash->dismiss_at(), now);
  // The interactive line waits for the splash to be gone.
  EXPECT_FALSE(app.interactive_ms);

  now += vo::splash::kFadeTime - 1ms;
  frame();
  EXPECT_TRUE(app.splash) << "still fading";
  EXPECT_FALSE(app.interactive_ms);
  now += 2ms;
  frame();
  EXPECT_FALSE(app.splash);
  EXPECT_TRUE(app.interactive_ms);
  EXPECT_NE(trace.str().find("VOFONT_STARTUP interactive_ms="), std::string::npos) << trace.str();
}

TEST(SplashFrameTest, NoSplashVariableSkipsItFromTheFirstFrame) {
  ::setenv("VO_NO_SPLASH", "1", 1);
  vo::gui::Context ctx;
  FontApp app(ctx, FontApp::Clock::now(), [](vo::gui::Context&, FontApp::DataDir) {
    auto [s, r] = vo::base::channel<ScanEvent>(8);
    return std::move(r);  // the sender is gone: the scan has ended
  });
  ctx.run_frame([&](vo::gui::Context& c) { app.draw(c); });
  ::unsetenv("VO_NO_SPLASH");
  EXPECT_FALSE(app.splash);
}

TEST(SplashFrameTest, TextsAreEnglishAndTheCopyrightIsTheAboutBoxLine) {
  const vo::splash::Texts t = splash_texts();
  EXPECT_EQ(t.product, "Volmek Font");
  EXPECT_EQ(t.version, "0.1.0 r3");
  EXPECT_EQ(t.stage, "Alpha");
  EXPECT_EQ(t.subtitle, get(Text::FontLibrary, Lang::English));
  EXPECT_EQ(t.copyright, vo::dialogs::kCopyrightLine);
}

TEST(SplashFrameTest, DetectedNamesFollowTheInterfaceLanguageAndSkipUnknownCodes) {
  using vo::langs::Detected;
  using vo::langs::DetectSource;
  const std::vector<Detected> detected = {
      {"fr", DetectSource::Os}, {"xx", DetectSource::Os}, {"ar", DetectSource::Input}};
  EXPECT_EQ(detected_names(detected, Lang::English), "French \u00B7 Arabic");
  const std::string arabic = std::string(vo::langs::get("fr")->arabic_name) + " \u00B7 " +
                             std::string(vo::langs::get("ar")->arabic_name);
  EXPECT_EQ(detected_names(detected, Lang::Arabic), arabic);
  EXPECT_EQ(detected_names({}, Lang::English), "");
}

}  // namespace
}  // namespace vofont
