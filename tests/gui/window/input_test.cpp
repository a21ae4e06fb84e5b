// Input that arrives faster than frames are drawn, sent through the X server to a real window:
// a press and its release between two frames still click, a drag within one frame still moves
// what it holds, keys and typed characters keep their order, and the window settles and sleeps
// afterwards. Each step waits for the window to settle (to have drawn nothing for a while), not
// for a time, so a slow build sees the same input.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../test_fonts.h"
#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"
#include "vo/gui/window.h"
#include "x_input.h"

namespace vo::gui {
namespace {

constexpr const char* kTitle = "vo-gui-input-test";

struct Outcome {
  std::string name;
  int clicks = 0;
  std::string text;
  float scroll = 0;  // of the list, dragged by its scroll bar
  int frames_after = 0;  // frames drawn between sending the input and the check
};

// Where the widgets are on the screen.
struct Targets {
  XInput::Point button, field;
  XInput::Point grab;  // the top of the list's scroll bar, where its grab sits when unscrolled
};

struct Case {
  std::string name;
  // Sends input from inside a frame, so that all of it reaches the window before the next one.
  std::function<void(XInput&, const Targets&)> send;
  // A second part sent once the window has settled after the first (slow input), or nothing.
  std::function<void(XInput&, const Targets&)> later;
};

class InputApp : public App {
 public:
  InputApp(Context& ctx, std::vector<Case> cases, std::vector<Outcome>& out) : cases_(std::move(cases)), out_(out) {
    ctx.set_fonts(testing::test_fonts());
    ctx.style().body = FontId{14.0f, "mixed"};
    ctx.style().button = FontId{14.0f, "mixed"};
  }

  void update(Context& ctx) override {
    ++frames_;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ctx.input().screen_size);
    Rect button_rect, field_rect, list_rect;
    {
      const ScopedWindow window("input-test", nullptr, ImGuiWindowFlags_NoDecoration);
      const Response b = button(ctx, "count", false, ButtonKind::normal(), {120, 40});
      if (b.clicked) ++clicks_;
      button_rect = b.rect;
      field_rect = text_field(ctx, "field", text_, "", false, 300).rect;
      ImGui::SetCursorPos({400, 20});
      ImGui::BeginChild("list", {200, 300}, true);
      if (phase_ == Phase::Start) ImGui::SetScrollY(0);
      for (int i = 0; i < 300; ++i) ImGui::Text("line %d", i);
      scroll_ = ImGui::GetScrollY();
      ImGui::EndChild();
      list_rect = Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
    }
    if (!x_.ok() || case_ >= cases_.size() || frames_ > 5000) {
      ctx.send_close_command();
      return;
    }
    const auto origin = x_.window_origin(kTitle);
    if (!origin) {
      ctx.request_repaint_after(std::chrono::milliseconds(20));
      return;
    }
    auto centre = [&](const Rect& r) {
      return XInput::Point{origin->x + static_cast<int>(r.center().x), origin->y + static_cast<int>(r.center().y)};
    };
    const Case& c = cases_[case_];
    targets_ = Targets{centre(button_rect), centre(field_rect),
                       {origin->x + static_cast<int>(list_rect.max.x - ImGui::GetStyle().ScrollbarSize / 2),
                        origin->y + static_cast<int>(list_rect.min.y) + 6}};
    origin_ = *origin;
    const auto now = std::chrono::steady_clock::now();
    if (phase_ == Phase::Start) {
      clicks_ = 0;
      text_.clear();
      c.send(x_, targets_);
      x_.sync();
      sent_frames_ = frames_;
      phase_ = c.later ? Phase::Later : Phase::Wait;
      since_ = now;
    } else if (now - since_ > kStepDeadline) {
      out_.push_back({c.name + ": the window did not settle", -1, "", -1.0f, frames_ - sent_frames_});
      ctx.send_close_command();
      return;
    }
    // Wakes the loop should the window never settle; settling comes long before.
    ctx.request_repaint_after(kStepDeadline + std::chrono::seconds(1));
  }

  // The window has handled the input and drawn nothing since: the next step.
  void settled(Context& ctx) override {
    if (case_ >= cases_.size()) return;
    const Case& c = cases_[case_];
    switch (phase_) {
      case Phase::Start:
        return;
      case Phase::Later:
        c.later(x_, targets_);
        x_.sync();
        phase_ = Phase::Wait;
        break;
      case Phase::Wait:
        out_.push_back({c.name, clicks_, text_, scroll_, frames_ - sent_frames_});
        // Away from the widgets and out of the field before the next case.
        x_.move(origin_.x + 600, origin_.y + 300);
        x_.button(1, true);
        x_.button(1, false);
        x_.sync();
        phase_ = Phase::Settle;
        break;
      case Phase::Settle:
        ++case_;
        phase_ = Phase::Start;
        ctx.request_repaint();
        break;
    }
    since_ = std::chrono::steady_clock::now();
  }

 private:
  enum class Phase { Start, Later, Wait, Settle };
  static constexpr auto kStepDeadline = std::chrono::seconds(60);

  std::vector<Case> cases_;
  std::vector<Outcome>& out_;
  XInput x_;
  std::size_t case_ = 0;
  Phase phase_ = Phase::Start;
  std::chrono::steady_clock::time_point since_;
  Targets targets_;
  XInput::Point origin_;
  int frames_ = 0;
  int sent_frames_ = 0;
  int clicks_ = 0;
  std::string text_;
  float scroll_ = 0;
};

TEST(WindowInput, EveryPressAndReleaseCountsInOrder) {
  auto click_at = [](XInput& x, XInput::Point p) { x.click(p.x, p.y); };
  // Pressed on the scroll bar's grab, moved down by `dy` in `steps`, released.
  auto drag_grab = [](XInput& x, XInput::Point g, int dy, int steps) {
    x.move(g.x, g.y);
    x.button(1, true);
    for (int i = 1; i <= steps; ++i) x.move(g.x, g.y + dy * i / steps);
    x.button(1, false);
  };
  const std::vector<Case> cases = {
      {"slow click", [](XInput& x, const Targets& t) { x.move(t.button.x, t.button.y); x.button(1, true); },
       [](XInput& x, const Targets&) { x.button(1, false); }},
      {"click within one frame", [&](XInput& x, const Targets& t) { click_at(x, t.button); }, nullptr},
      {"two clicks within one frame",
       [&](XInput& x, const Targets& t) {
         click_at(x, t.button);
         click_at(x, t.button);
       },
       nullptr},
      // Pressed on the button, released away from it: no click.
      {"press on, release off",
       [](XInput& x, const Targets& t) {
         x.move(t.button.x, t.button.y);
         x.button(1, true);
         x.move(t.button.x + 400, t.button.y + 200);
         x.button(1, false);
       },
       nullptr},
      // Pressed away from the button, released on it: no click either, however fast.
      {"press off, release on",
       [](XInput& x, const Targets& t) {
         x.move(t.button.x + 400, t.button.y + 200);
         x.button(1, true);
         x.move(t.button.x, t.button.y);
         x.button(1, false);
       },
       nullptr},
      {"keys and characters in order",
       [&](XInput& x, const Targets& t) {
         click_at(x, t.field);
         for (const char* k : {"a", "b", "BackSpace", "c", "Left", "d"}) x.tap(k);
       },
       nullptr},
      // Control held, then A pressed and Control let go before the A within one frame, as X
      // often delivers a shortcut: still Control+A. (No letter twice: GLFW drops a second
      // press of a key within the same millisecond.)
      {"shortcut let go within one frame",
       [&](XInput& x, const Targets& t) {
         click_at(x, t.field);
         for (const char* k : {"x", "y"}) x.tap(k);
         x.key("Control_L", true);
       },
       [](XInput& x, const Targets&) {
         x.key("a", true);
         x.key("Control_L", false);
         x.key("a", false);
         for (const char* k : {"BackSpace", "z"}) x.tap(k);
       }},
      {"drag within one frame", [&](XInput& x, const Targets& t) { drag_grab(x, t.grab, 120, 1); }, nullptr},
      {"drag in steps within one frame", [&](XInput& x, const Targets& t) { drag_grab(x, t.grab, 120, 6); }, nullptr},
      // The grab follows the pointer down even when it leaves the bar sideways.
      {"drag off the bar within one frame",
       [](XInput& x, const Targets& t) {
         x.move(t.grab.x, t.grab.y);
         x.button(1, true);
         x.move(t.grab.x, t.grab.y + 120);
         x.move(t.grab.x - 150, t.grab.y + 120);
         x.button(1, false);
       },
       nullptr},
      {"slow drag",
       [](XInput& x, const Targets& t) {
         x.move(t.grab.x, t.grab.y);
         x.button(1, true);
       },
       [](XInput& x, const Targets& t) {
         x.move(t.grab.x, t.grab.y + 120);
         x.button(1, false);
       }},
      // Moved with no button held: nothing scrolls, nothing clicks.
      {"pointer over the scroll bar",
       [](XInput& x, const Targets& t) {
         for (int i = 0; i <= 4; ++i) x.move(t.grab.x, t.grab.y + 30 * i);
       },
       nullptr},
  };
  std::vector<Outcome> out;
  WindowOptions opts;
  opts.title = kTitle;
  opts.inner_size = {700, 400};
  opts.min_inner_size = {200, 100};
  auto run = run_window(opts, [&](Context& ctx) { return std::make_unique<InputApp>(ctx, cases, out); });
  ASSERT_TRUE(run.has_value()) << run.error().message;
  ASSERT_EQ(out.size(), cases.size());
  const struct {
    int clicks;
    const char* text;
    bool scrolled;
  } expected[] = {{1, "", false}, {1, "", false}, {2, "", false}, {0, "", false}, {0, "", false}, {0, "adc", false},
                  {0, "z", false}, {0, "", true},  {0, "", true},  {0, "", true},  {0, "", true},  {0, "", false}};
  ASSERT_EQ(std::size(expected), cases.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(out[i].name);
    EXPECT_EQ(out[i].name, cases[i].name);
    EXPECT_EQ(out[i].clicks, expected[i].clicks);
    EXPECT_EQ(out[i].text, expected[i].text);
    // 120 pixels of a 300-pixel bar over 300 lines: hundreds of pixels of the list.
    if (expected[i].scrolled)
      EXPECT_GT(out[i].scroll, 300.0f);
    else
      EXPECT_EQ(out[i].scroll, 0.0f);
    // The window settles after the input and sleeps: a handful of frames, then the timed wake.
    EXPECT_LT(out[i].frames_after, 40);
  }
}

}  // namespace
}  // namespace vo::gui
