/*
 * Drives a Splash through explicit clock times inside a real gui::Context. It checks when paint_at
 * reports it showing, its opacity, dismissal by call, key or click, the disable variable, its
 * painted colours and the art callback. Each frame runs one paint through SplashTest::frame, and
 * the colours drawn into the "vo-splash" window are read back from the ImGui draw list afterwards.
 * The expected values fix a display time of 1400 ms followed by a 350 ms fade. Tests clear the
 * disable variable before constructing a Splash, because the constructor reads it.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "vo/splash/splash.h"

namespace vo::splash {
namespace {

using namespace std::chrono_literals;

constexpr Texts kTexts{"Volmek Font", "0.1.0 r3", "Alpha", "Font Library", "(c) Maker"};

// A splash with VO_NO_SPLASH unset, whatever the environment running the tests holds.
Splash fresh() {
  // Cleared before construction because the constructor reads the variable: with any value other
  // than empty or "0" the splash starts finished.
  unsetenv(kDisableVariable);
  return Splash(kTexts);
}

// The vertex colours the splash put into its window in the last frame.
std::vector<gui::Color> painted_colors() {
  std::vector<gui::Color> out;
  // Looked up by window name; if the splash drew no window this frame the list stays empty, which
  // callers assert against.
  ImGuiWindow* w = ImGui::FindWindowByName("vo-splash");
  if (w == nullptr) return out;
  // Vertices keep draw order, so the first entry belongs to the first shape painted.
  for (const ImDrawVert& v : w->DrawList->VtxBuffer) out.push_back(gui::Color::from_u32(v.col));
  return out;
}

class SplashTest : public ::testing::Test {
 protected:
  // Paints one frame at `now`; what paint_at returned.
  bool frame(Splash& s, Clock::time_point now, gui::RawInput input = {}) {
    bool showing = false;
    // paint_at runs inside the frame, so it sees that frame's input and ImGui state.
    ctx.run_frame([&](gui::Context& c) { showing = s.paint_at(c, now); }, std::move(input));
    return showing;
  }
  gui::Context ctx;
  // Captured once per test; every frame passes an explicit offset from it, so the real clock never
  // moves the results.
  const Clock::time_point t0 = Clock::now();
};

TEST_F(SplashTest, ShowsOpaqueForItsDisplayTimeThenFadesOut) {
  Splash s = fresh();
  struct Case {
    Clock::duration at;
    bool showing;
    float opacity;
  };
  // Opaque until 1400 ms, then linear to zero over 350 ms: at 1575 ms (1575 - 1400) / 350 = 0.5 of
  // the fade is gone, at 1749 ms 1/350 remains, and at 1750 ms paint_at returns false.
  const Case cases[] = {
      {0ms, true, 1.0f},    {700ms, true, 1.0f},  {1400ms, true, 1.0f},
      {1575ms, true, 0.5f}, {1749ms, true, 1.0f / 350.0f}, {1750ms, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::chrono::duration<double>(c.at).count());
    EXPECT_EQ(frame(s, t0 + c.at), c.showing);
    if (c.showing) {
      EXPECT_NEAR(s.opacity(), c.opacity, 1e-4f);
    }
  }
  EXPECT_TRUE(s.finished());
  // Once finished it stays finished, even if the clock ran backwards.
  EXPECT_FALSE(frame(s, t0));
}

TEST_F(SplashTest, DismissalStartsTheFadeAtOnceButNotAfterTheDisplayTime) {
  {
    Splash s = fresh();
    ASSERT_TRUE(frame(s, t0));
    // A dismissal at 300 ms starts the 350 ms fade there: 475 ms is halfway (opacity 0.5) and 650
    // ms is the end.
    s.dismiss(t0 + 300ms);
    EXPECT_TRUE(frame(s, t0 + 475ms));
    EXPECT_NEAR(s.opacity(), 0.5f, 1e-4f);
    EXPECT_FALSE(frame(s, t0 + 650ms));
  }
  {
    // A second request does not move the end.
    Splash s = fresh();
    ASSERT_TRUE(frame(s, t0));
    s.dismiss(t0 + 300ms);
    s.dismiss(t0 + 600ms);
    EXPECT_EQ(s.dismiss_at(), t0 + 300ms);
  }
  {
    Splash s = fresh();
    ASSERT_TRUE(frame(s, t0));
    // A request at the display time itself is ignored: dismiss_at stays empty and the splash still
    // ends at 1750 ms.
    s.dismiss(t0 + 1400ms);
    EXPECT_FALSE(s.dismiss_at().has_value());
    EXPECT_TRUE(frame(s, t0 + 1500ms));
    EXPECT_FALSE(frame(s, t0 + 1750ms));
  }
}

TEST_F(SplashTest, DismissalBeforeTheFirstPaintCountsFromThatMoment) {
  Splash s = fresh();
  // No frame has run yet, so the fade counts from the dismissal time: 175 ms is half of 350.
  s.dismiss(t0);
  EXPECT_TRUE(frame(s, t0 + 175ms));
  EXPECT_NEAR(s.opacity(), 0.5f, 1e-4f);
  EXPECT_FALSE(frame(s, t0 + 350ms));
}

TEST_F(SplashTest, AKeyOrAClickRequestsTheEnd) {
  {
    Splash s = fresh();
    // Frames without input leave the splash undismissed.
    EXPECT_TRUE(frame(s, t0));
    EXPECT_TRUE(frame(s, t0 + 100ms));
    EXPECT_FALSE(s.dismiss_at().has_value());
  }
  {
    Splash s = fresh();
    gui::RawInput keys;
    keys.keys.push_back({gui::Key::Space, {}});
    ASSERT_TRUE(frame(s, t0, keys));
    // The dismissal time is the time of the frame that saw the key.
    EXPECT_EQ(s.dismiss_at(), t0);
  }
  {
    Splash s = fresh();
    gui::RawInput other;
    other.any_key = true;  // a key the program does not map
    ASSERT_TRUE(frame(s, t0 + 100ms, other));
    EXPECT_EQ(s.dismiss_at(), t0 + 100ms);
  }
  {
    Splash s = fresh();
    ASSERT_TRUE(frame(s, t0));
    ImGuiIO& io = ImGui::GetIO();
    // The press is written straight into ImGui's IO before the frame that should see it.
    io.MousePos = {300, 200};
    io.MouseDown[0] = true;
    EXPECT_TRUE(frame(s, t0 + 200ms));
    EXPECT_EQ(s.dismiss_at(), t0 + 200ms);
    io.MouseDown[0] = false;  // the release is the last thing this context sees
  }
}

TEST(SplashEnvironment, OnlyNonEmptyValuesOtherThanZeroDisable) {
  struct Case {
    const char* value;  // null: unset
    bool disabled;
  };
  // Unset, empty and exactly "0" keep the splash; any other text disables it, even "00".
  const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"true", true}, {"00", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(disabled_by(c.value), c.disabled);
    if (c.value)
      setenv(kDisableVariable, c.value, 1);
    else
      unsetenv(kDisableVariable);
    // Constructed after setenv so it reads the case's value; a disabled splash is finished at once
    // and paint returns false.
    Splash s(kTexts);
    EXPECT_EQ(s.finished(), c.disabled);
    gui::Context ctx;
    bool showing = true;
    ctx.run_frame([&](gui::Context& c2) { showing = s.paint(c2); });
    EXPECT_EQ(showing, !c.disabled);
  }
  unsetenv(kDisableVariable);
}

TEST_F(SplashTest, ColoursFollowTheThemeAndFadeTogether) {
  struct Case {
    bool dark;
    gui::Color background;
    gui::Color text;
    gui::Color secondary;
  };
  const Case cases[] = {
      {true, gui::Color::rgb(16, 20, 24), gui::Color::rgb(235, 235, 235), gui::Color::rgb(150, 150, 150)},
      {false, gui::Color::rgb(244, 247, 249), gui::Color::rgb(25, 25, 25), gui::Color::rgb(95, 95, 95)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dark ? "dark" : "light");
    if (c.dark)
      ImGui::StyleColorsDark();
    else
      ImGui::StyleColorsLight();
    Splash s = fresh();
    ASSERT_TRUE(frame(s, t0));
    std::vector<gui::Color> colors = painted_colors();
    ASSERT_FALSE(colors.empty());
    EXPECT_EQ(colors.front(), c.background);  // the fill comes first
    auto has = [&](gui::Color want) { return std::find(colors.begin(), colors.end(), want) != colors.end(); };
    EXPECT_TRUE(has(c.text));       // the product name and "Volmek Desktop"
    EXPECT_TRUE(has(c.secondary));  // subtitle, version, copyright

    // Halfway through the fade every channel, alpha included, is halved.
    ASSERT_TRUE(frame(s, t0 + 1575ms));
    colors = painted_colors();
    ASSERT_FALSE(colors.empty());
    EXPECT_EQ(colors.front(), faded(c.background, 0.5f));
    // faded scales every channel by the opacity; alpha 255 × 0.5 = 127.5 is expected as 128.
    EXPECT_EQ(colors.front().a, 128);
  }
  // Put back so later tests run under the dark style.
  ImGui::StyleColorsDark();
}

TEST_F(SplashTest, ArtFunctionGetsTheFrameAndPlacesTheStagePill) {
  std::optional<ArtPaint> seen;
  const gui::Rect name{{600, 380}, {700, 410}};
  auto art = std::make_shared<const ArtFn>([&](gui::Context&, ImDrawList*, const ArtPaint& p) {
    seen = p;
    return name;
  });
  unsetenv(kDisableVariable);
  // The 1 is handed unchanged to the art function as ArtPaint::kind.
  Splash s = Splash(kTexts).with_art(art, 1);
  gui::RawInput input;
  input.screen_size = {1280, 840};
  // The first paint at t0 starts the elapsed count, so the 500 ms frame reports 0.5 s out of the
  // 1.4 s display time.
  ASSERT_TRUE(frame(s, t0 + 0ms, input));
  ASSERT_TRUE(frame(s, t0 + 500ms, input));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, 1);
  EXPECT_EQ(seen->rect.min.x, 0.0f);
  EXPECT_EQ(seen->rect.min.y, 0.0f);
  EXPECT_EQ(seen->rect.max.x, 1280.0f);
  EXPECT_EQ(seen->rect.max.y, 840.0f);
  EXPECT_NEAR(seen->elapsed, 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(seen->duration, 1.4);
  EXPECT_FLOAT_EQ(seen->opacity, 1.0f);
  EXPECT_EQ(seen->texts.copyright, "(c) Maker");

  // The pill starts 10 right of the name and 11 above its middle.
  ImGuiWindow* w = ImGui::FindWindowByName("vo-splash");
  ASSERT_NE(w, nullptr);
  float left = 1e9f, top = 1e9f;
  for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
    // Only vertices in the pill colour are kept; their smallest x and y give the pill's top-left
    // corner.
    if (gui::Color::from_u32(v.col) != gui::Color::rgb(8, 145, 178)) continue;
    left = std::min(left, v.pos.x);
    top = std::min(top, v.pos.y);
  }
  // The name rect returned by the art function ends at x 700 and spans y 380 to 410, so the pill
  // starts at 700 + 10 = 710 and at 395 - 11 = 384.
  EXPECT_NEAR(left, 710.0f, 0.5f);
  EXPECT_NEAR(top, 395.0f - 11.0f, 0.5f);
}

}  // namespace
}  // namespace vo::splash
