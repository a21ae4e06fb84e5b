// Opens a real window (under Xvfb in the test run), draws a shaped Arabic and Latin line,
// takes a screenshot through the screenshot command and checks what came back.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <set>

#include "../test_fonts.h"
#include "vo/gui/widgets.h"
#include "x_resources.h"
#include "vo/gui/window.h"

namespace vo::gui {
namespace {

bool write_png(const std::string& path, const Image& img) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, img.rgba.data(), 0, nullptr) != 0;
}

struct Result {
  std::optional<Image> shot;
  int frames = 0;
  Vec2 screen;
  float ppp = 0;
};

class SmokeApp : public App {
 public:
  explicit SmokeApp(Context& ctx, Result& out) : out_(out) {
    FontDefinitions defs = testing::test_fonts();
    const char* emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    if (std::ifstream(emoji)) {
      defs.font_data["emoji"] = testing::font_file(emoji);
      defs.families["emoji"] = {"emoji"};
    }
    ctx.set_fonts(defs);
  }
  void update(Context& ctx) override {
    ++out_.frames;
    ctx.style().body = FontId{16.0f, "mixed"};
    ctx.style().button = FontId{16.0f, "mixed"};
    ctx.style().heading = FontId{14.0f, "mixed"};
    out_.screen = ctx.input().screen_size;
    out_.ppp = ctx.pixels_per_point();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    list->AddRectFilled({0, 0}, ctx.input().screen_size, IM_COL32(24, 21, 31, 255));
    auto line = ctx.layout("Volmek \u0627\u0644\u0639\u0631\u0628\u064A\u0629 123", FontId{40.0f, "mixed"});
    ctx.paint_galley(list, {40, 40}, *line, Color::rgb(239, 234, 244));
    auto fading = ctx.layout("Fading line of text", FontId{28.0f, "latin"}, Color::rgb(228, 143, 242));
    auto r = ctx.paint_galley(list, {40, 120}, *fading, Color::white());
    const float right = 40 + fading->width();
    Context::scale_vertex_colors(r, [right](float x, float) { return (right - x) / 120.0f; });
    ctx.paint_galley(list, {560, 40}, *ctx.layout("\U0001F600\U0001F3A8", FontId{40.0f, "emoji"}), Color::white());
    ImGui::SetNextWindowPos({40, 200});
    ImGui::Begin("ImGui window");
    ImGui::Text("ImGui's own text");
    ImGui::End();
    ImGui::SetNextWindowPos({40, 270});
    bool open = true;
    begin_window(ctx, "about", "\u062D\u0648\u0644 Volmek", true, &open, {220, 110});
    label(ctx, "\u0645\u0643\u062A\u0628\u0629", true, FontId{14.0f, "mixed"});
    end_window();
    // Interface text through the bidirectional layout: a right-to-left row, a mixed line.
    ImGui::SetNextWindowPos({300, 190});
    ImGui::SetNextWindowSize({560, 200});
    ImGui::Begin("bidi", nullptr, ImGuiWindowFlags_NoDecoration);
    begin_row(ctx, true, 1);
    label(ctx, "مكتبة الخطوط", true, FontId{18.0f, "mixed"},
          Tone::Strong);
    button(ctx, "العربية", true, ButtonKind::normal());
    button(ctx, "English", false, ButtonKind::primary());
    end_row(ctx);
    set_column_rtl(ctx, true);
    label(ctx, "الخط (Naskh) رقم 123 … «نص»", true,
          FontId{18.0f, "mixed"});
    set_column_rtl(ctx, false);
    label(ctx, "Family «⁧أميري⁩» has 4 faces, wrapped at the available "
          "width of this window.", false, FontId{16.0f, "mixed"}, Tone::Weak);
    begin_row(ctx, true, 1);
    text_field(ctx, "typed", typed_, "", true, 250);
    text_field(ctx, "empty", empty_, "\u0627\u0628\u062D\u062B \u0639\u0646 \u062E\u0637", true, 250);
    end_row(ctx);
    ImGui::End();
    if (!ctx.input().screenshots.empty()) {
      out_.shot = ctx.input().screenshots.front();
      ctx.send_close_command();
    } else if (out_.frames == 3) {
      ctx.send_screenshot_command();
    } else if (out_.frames > 600) {
      ctx.send_close_command();  // never hang the test run
    } else {
      ctx.request_repaint_after(std::chrono::milliseconds(10));
    }
  }

 private:
  Result& out_;
  std::string typed_ = "\u062E\u0637 Naskh 12";
  std::string empty_;
};

// Runs the smoke app, checks its screenshot and writes it as `png_name`.
void check_screenshot(const std::string& png_name, float expected_ppp) {
  Result result;
  WindowOptions opts;
  opts.inner_size = {900, 420};
  opts.min_inner_size = {200, 100};
  auto run = run_window(opts, [&](Context& ctx) { return std::make_unique<SmokeApp>(ctx, result); });
  ASSERT_TRUE(run.has_value()) << run.error().message;
  ASSERT_TRUE(result.shot.has_value()) << "frames: " << result.frames;
  EXPECT_FLOAT_EQ(result.ppp, expected_ppp);
  EXPECT_FLOAT_EQ(result.screen.x, 900.0f);  // the size is in points whatever the density
  const Image& img = *result.shot;
  EXPECT_EQ(img.width, static_cast<int>(result.screen.x * result.ppp + 0.5f));
  EXPECT_EQ(img.height, static_cast<int>(result.screen.y * result.ppp + 0.5f));
  ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(img.width) * img.height * 4);
  // The text line's band holds light text pixels on the dark fill; it is not one flat colour.
  const float k = result.ppp;
  int light = 0;
  std::set<std::uint32_t> colours;
  for (int y = static_cast<int>(40 * k); y < static_cast<int>(110 * k) && y < img.height; ++y)
    for (int x = static_cast<int>(40 * k); x < static_cast<int>(700 * k) && x < img.width; ++x) {
      const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
      if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++light;
      colours.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
  EXPECT_GT(light, static_cast<int>(300 * k * k));
  EXPECT_GT(colours.size(), 10u);
  // The background fill is where nothing else was drawn (bottom-right corner).
  const std::uint8_t* corner = &img.rgba[(static_cast<std::size_t>(img.height - 5) * img.width + img.width - 5) * 4];
  EXPECT_EQ(corner[0], 24);
  EXPECT_EQ(corner[1], 21);
  EXPECT_EQ(corner[2], 31);
  const char* dir = std::getenv("VO_TEST_OUTPUT_DIR");
  const std::string out = std::string(dir ? dir : VO_BINARY_DIR) + "/" + png_name;
  EXPECT_TRUE(write_png(out, img)) << out;
}

TEST(Window, ScreenshotOfShapedTextIsNotBlank) { check_screenshot("gui-window-smoke.png", 1.0f); }

TEST(Window, HighDensityScreenDrawsTwiceThePixels) {
  // The X server announces 192 dpi, a content scale of 2. The connection stays open while the
  // window runs so that the server keeps the setting.
  XResources dpi("Xft.dpi:\t192\n");
  ASSERT_TRUE(dpi.ok());
  check_screenshot("gui-window-smoke-2x.png", 2.0f);
}

struct IdleResult {
  int frames = 0;
  int idle_frames = 0;  // drawn after settling and before the worker's request
  std::chrono::steady_clock::duration woke_after{};
};

// Sits idle until a worker thread asks for a repaint.
class IdleApp : public App {
 public:
  explicit IdleApp(IdleResult& out) : out_(out) {}
  ~IdleApp() override {
    if (worker_.joinable()) worker_.join();
  }
  void update(Context& ctx) override {
    ++out_.frames;
    if (out_.frames == 3) {
      // Settled. A fallback wake-up, long after the worker's, keeps a broken wake from hanging.
      ctx.request_repaint_after(std::chrono::seconds(20));
      worker_ = std::thread([r = ctx.repainter(), this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        requested_at_ = std::chrono::steady_clock::now();
        requested_ = true;
        r.request_repaint();
      });
    } else if (out_.frames < 3) {
      ctx.request_repaint();
    } else if (!requested_) {
      ++out_.idle_frames;
    } else {
      out_.woke_after = std::chrono::steady_clock::now() - requested_at_;
      ctx.send_close_command();
    }
  }

 private:
  IdleResult& out_;
  std::atomic<bool> requested_{false};
  std::chrono::steady_clock::time_point requested_at_;  // written before requested_ is set
  std::thread worker_;
};

TEST(Window, IdleLoopSleepsUntilAWorkerAsksForARepaint) {
  IdleResult result;
  WindowOptions opts;
  opts.inner_size = {300, 200};
  opts.min_inner_size = {100, 100};
  auto run = run_window(opts, [&](Context&) { return std::make_unique<IdleApp>(result); });
  ASSERT_TRUE(run.has_value()) << run.error().message;
  EXPECT_EQ(result.idle_frames, 0);  // nothing drawn while nothing happened
  EXPECT_GT(result.frames, 3);
  EXPECT_LT(result.woke_after, std::chrono::seconds(10));  // the worker's request, not the fallback
}

// Looks itself up on the X server once it is running.
class FactsApp : public App {
 public:
  explicit FactsApp(std::optional<XWindowFacts>& out) : out_(out) {}
  void update(Context& ctx) override {
    if (++frames_ < 3) {
      ctx.request_repaint();
      return;
    }
    out_ = find_x_window("Volmek Font");
    ctx.send_close_command();
  }

 private:
  std::optional<XWindowFacts>& out_;
  int frames_ = 0;
};

TEST(Window, TellsTheWindowManagerItsClassAndMinimumSize) {
  std::optional<XWindowFacts> facts;
  auto run = run_window(WindowOptions{}, [&](Context&) { return std::make_unique<FactsApp>(facts); });
  ASSERT_TRUE(run.has_value()) << run.error().message;
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->res_class, "com.volmek.vofont");
  EXPECT_EQ(facts->res_name, "com.volmek.vofont");
  EXPECT_EQ(facts->min_width, 760);
  EXPECT_EQ(facts->min_height, 520);
}

TEST(Window, ShellFailureIsReportedWithItsDescription) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  setenv("DISPLAY", ":9999", 1);  // no server there
  bool created = false;
  auto run = run_window(WindowOptions{}, [&](Context&) -> std::unique_ptr<App> {
    created = true;
    return nullptr;
  });
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_FALSE(run.has_value());
  EXPECT_FALSE(run.error().message.empty());
  EXPECT_FALSE(created);
}

}  // namespace
}  // namespace vo::gui
