// What a user does most in the program's window, under real input sent through the X server:
// types into the search field, picks a filter in the sidebar and the A-Z order, opens a font's
// preview and its waterfall. Each test checks what the grid or the panel then shows, in the
// program's rows and on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../gui/window/x_input.h"
#include "ui/app.h"
#include "ui/kit.h"
#include "ui/text_table.h"
#include "vo/gui/window.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "vofont-views-test";

// The screen as left after a step: the window's pixels, 0xRRGGBB.
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// Pixels that differ between two screens inside [x0, x1) x [y0, y1).
int differing(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty() || b.pixels.empty()) return -1;
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, a.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, a.width); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
      n += a.pixels[i] != b.pixels[i];
    }
  return n;
}

class Driver;
// One step of a scenario: returns true when it is done and the next may run. Steps that wait
// are called again on later frames.
using Step = std::function<bool(Driver&, vo::gui::Context&)>;

// Runs the program over a small font folder and a list of steps, with a generous deadline
// that fails the run loudly.
class Driver : public vo::gui::App {
 public:
  Driver(vo::gui::Context& ctx, fs::path fonts, std::vector<Step> steps, std::string& failure)
      : steps_(std::move(steps)), failure_(failure) {
    FontApp::ScanStarter starter = [fonts](vo::gui::Context& c, FontApp::DataDir dir) {
      ScanConfig config;
      config.font_dirs = fonts.string();  // no system folders
      vo::gui::Repainter r = c.repainter();
      return start_scan([r] { r.request_repaint(); }, std::move(dir), config);
    };
    app_ = std::make_unique<FontApp>(ctx, FontApp::Clock::now(), starter);
  }

  void update(vo::gui::Context& ctx) override {
    ++frames_;
    // Steps see the screen as the last frame left it, before this one draws.
    if (step_ < steps_.size() && steps_[step_](*this, ctx)) {
      ++step_;
      step_frame_ = frames_;
    }
    app_->draw(ctx);
    if (step_ >= steps_.size()) return finish(ctx, "");
    if (!x_.ok()) return finish(ctx, "no XTEST");
    if (Clock::now() - started_ > std::chrono::seconds(120))
      return finish(ctx, "timed out in step " + std::to_string(step_));
    ctx.request_repaint_after(std::chrono::milliseconds(20));
  }

  FontApp& app() { return *app_; }
  XInput& x() { return x_; }
  void fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
    step_ = steps_.size();
  }
  // Frames drawn since the current step began.
  int frames_in_step() const { return frames_ - step_frame_; }

  // Clicks the centre of the widget with this id text, as it was in the last frame.
  bool click(vo::gui::Context& ctx, std::string_view id) {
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

  Screen screen(vo::gui::Context& ctx) {
    Screen s;
    const auto origin = x_.window_origin(kTitle);
    if (!origin) return s;
    s.width = static_cast<int>(ctx.input().screen_size.x);
    s.height = static_cast<int>(ctx.input().screen_size.y);
    s.pixels = x_.capture(origin->x, origin->y, s.width, s.height);
    return s;
  }

 private:
  void finish(vo::gui::Context& ctx, std::string failure) {
    if (failure_.empty()) failure_ = std::move(failure);
    step_ = steps_.size();
    ctx.send_close_command();
  }

  std::unique_ptr<FontApp> app_;
  XInput x_;
  std::vector<Step> steps_;
  std::string& failure_;
  std::size_t step_ = 0;
  int frames_ = 0;
  int step_frame_ = 0;
  Clock::time_point started_ = Clock::now();
};

// ---- steps -------------------------------------------------------------------------------------

// The library is in, the splash gone, and the rows are laid out.
Step library_shown() {
  return [](Driver& d, vo::gui::Context&) {
    const FontApp& a = d.app();
    return !a.rescanning && a.profile_ready && !a.splash && !a.library.families.empty() && !a.rows.rows_dirty &&
           !a.rows.rows.empty();
  };
}

// Clicks a widget by its text, retried until the window and the widget are on the screen.
Step click(std::string id) {
  return [id = std::move(id)](Driver& d, vo::gui::Context& ctx) { return d.click(ctx, id); };
}

// Lets a few frames pass with nothing changing, so the screen shows the state.
Step settle() {
  return [](Driver& d, vo::gui::Context&) { return d.frames_in_step() >= 6; };
}

// Waits for a condition on the program's state.
Step until(std::function<bool(const FontApp&)> done) {
  return [done = std::move(done)](Driver& d, vo::gui::Context&) { return done(d.app()); };
}

Step do_once(std::function<void(Driver&, vo::gui::Context&)> f) {
  return [f = std::move(f)](Driver& d, vo::gui::Context& ctx) {
    f(d, ctx);
    return true;
  };
}

void type(Driver& d, const char* keysym) {
  d.x().tap(keysym);
  d.x().sync();
}

Step take_screen(Screen& out) {
  return do_once([&out](Driver& d, vo::gui::Context& ctx) { out = d.screen(ctx); });
}

// The family names on the grid's cards, in order (a family shows in each of its languages'
// sections), and the number of section headers.
struct Shown {
  std::vector<std::string> families;
  int headers = 0;
  // Each family once, by name.
  std::vector<std::string> names() const {
    std::vector<std::string> out = families;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
};

Shown shown(const FontApp& a) {
  Shown s;
  for (const auto& row : a.rows.rows) {
    if (row.kind == Row::Kind::Header) ++s.headers;
    for (const std::size_t f : row.families) s.families.push_back(a.library.families.at(f).name);
  }
  return s;
}

Step record(Shown& out) {
  return do_once([&out](Driver& d, vo::gui::Context&) { out = shown(d.app()); });
}

// ---- the run -----------------------------------------------------------------------------------

class AppViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vofont-views-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "fonts");
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
                          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"})
      fs::copy_file(f, root_ / "fonts" / fs::path(f).filename());
    ::setenv("VOFONT_DATA_DIR", (root_ / "data").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the steps; an empty string when all of them ran.
  std::string run(std::vector<Step> steps) {
    std::string failure;
    vo::gui::WindowOptions options;
    options.title = kTitle;
    auto result = vo::gui::run_window(options, [&](vo::gui::Context& ctx) {
      return std::unique_ptr<vo::gui::App>(std::make_unique<Driver>(ctx, root_ / "fonts", std::move(steps), failure));
    });
    if (!result) return result.error().message;
    return failure;
  }

  fs::path root_;
};

TEST_F(AppViewsTest, TypingIntoTheSearchFieldLeavesTheMatchingFamily) {
  Shown before, after;
  Screen screen_before, screen_after;
  std::string typed;
  const std::string failure = run({
      library_shown(),
      // The pointer over the window gives it the keyboard; the click lands on the filter
      // already chosen.
      click(std::string(get(Text::AllFonts, Lang::English))),
      settle(),
      record(before),
      take_screen(screen_before),
      do_once([](Driver& d, vo::gui::Context&) {
        d.x().key("Control_L", true);
        d.x().tap("f");
        d.x().key("Control_L", false);
        d.x().sync();
      }),
      until([](const FontApp& a) { return a.search_has_focus; }),
      // One letter a frame, as a user types.
      do_once([](Driver& d, vo::gui::Context&) { type(d, "n"); }),
      do_once([](Driver& d, vo::gui::Context&) { type(d, "a"); }),
      do_once([](Driver& d, vo::gui::Context&) { type(d, "s"); }),
      do_once([](Driver& d, vo::gui::Context&) { type(d, "k"); }),
      do_once([](Driver& d, vo::gui::Context&) { type(d, "h"); }),
      until([](const FontApp& a) { return a.search_text == "naskh" && !a.rows.rows_dirty; }),
      settle(),
      record(after),
      take_screen(screen_after),
      do_once([&typed](Driver& d, vo::gui::Context&) { typed = d.app().search_text; }),
  });
  ASSERT_EQ(failure, "");
  EXPECT_EQ(typed, "naskh");
  EXPECT_EQ(before.names(), (std::vector<std::string>{"DejaVu Sans", "Noto Naskh Arabic", "Noto Sans"}));
  EXPECT_EQ(after.names(), std::vector<std::string>{"Noto Naskh Arabic"});
  // The grid below the search field was drawn again with the one card.
  const int w = screen_before.width, h = screen_before.height;
  EXPECT_GT(differing(screen_before, screen_after, static_cast<int>(kSidebarWidth), h / 3, w, h - 40), 2000);
}

TEST_F(AppViewsTest, SidebarFilterAndSortButtonsChangeTheGrid) {
  Shown all, filtered, by_language, a_to_z;
  Screen screen_all, screen_filtered, screen_by_language, screen_a_to_z;
  Filter chosen;
  bool sorted_az = false;
  const std::string failure = run({
      library_shown(),
      click(std::string(get(Text::AllFonts, Lang::English))),
      settle(),
      record(all),
      take_screen(screen_all),
      click(std::string(get(Text::ArabicStyles, Lang::English))),
      until([](const FontApp& a) { return a.filter.kind == Filter::Kind::ArabicStyle && !a.rows.rows_dirty; }),
      settle(),
      record(filtered),
      take_screen(screen_filtered),
      do_once([&chosen](Driver& d, vo::gui::Context&) { chosen = d.app().filter; }),
      click(std::string(get(Text::AllFonts, Lang::English))),
      until([](const FontApp& a) { return a.filter.kind == Filter::Kind::All && !a.rows.rows_dirty; }),
      settle(),
      record(by_language),
      take_screen(screen_by_language),
      click(std::string(get(Text::AToZ, Lang::English))),
      until([](const FontApp& a) { return a.sort_az && !a.rows.rows_dirty; }),
      settle(),
      record(a_to_z),
      take_screen(screen_a_to_z),
      do_once([&sorted_az](Driver& d, vo::gui::Context&) { sorted_az = d.app().sort_az; }),
  });
  ASSERT_EQ(failure, "");
  const int w = screen_all.width, h = screen_all.height;

  // The Arabic styles filter keeps the families that write Arabic (DejaVu Sans has Arabic
  // letters too) and drops the Latin-only one.
  EXPECT_EQ(chosen.kind, Filter::Kind::ArabicStyle);
  EXPECT_EQ(all.names(), (std::vector<std::string>{"DejaVu Sans", "Noto Naskh Arabic", "Noto Sans"}));
  EXPECT_EQ(filtered.names(), (std::vector<std::string>{"DejaVu Sans", "Noto Naskh Arabic"}));
  EXPECT_GT(differing(screen_all, screen_filtered, static_cast<int>(kSidebarWidth), h / 3, w, h - 40), 2000);

  // By language the cards come in sections under headers; A-Z in one run, by name.
  EXPECT_TRUE(sorted_az);
  EXPECT_GT(by_language.headers, 0);
  EXPECT_EQ(a_to_z.headers, 0);
  EXPECT_EQ(a_to_z.families, by_language.names());
  EXPECT_NE(a_to_z.families, by_language.families);
  EXPECT_GT(differing(screen_by_language, screen_a_to_z, static_cast<int>(kSidebarWidth), h / 3, w, h - 40), 2000);
}

TEST_F(AppViewsTest, PreviewPanelDrawsTheFaceInItsWaterfall) {
  Screen languages, waterfall;
  std::uint8_t first_tab = 0, last_tab = 0;
  std::string family;
  bool failed = true;
  const std::string failure = run({
      library_shown(),
      click(std::string(get(Text::AToZ, Lang::English))),
      until([](const FontApp& a) { return a.sort_az && !a.rows.rows_dirty; }),
      // Enter opens the first card's preview: DejaVu Sans, A-Z.
      do_once([](Driver& d, vo::gui::Context&) {
        d.x().tap("Return");
        d.x().sync();
      }),
      until([](const FontApp& a) { return a.preview && !a.preview->waiting; }),
      settle(),
      do_once([&](Driver& d, vo::gui::Context&) {
        first_tab = d.app().preview->tab;
        family = d.app().library.families.at(d.app().preview->family).name;
      }),
      take_screen(languages),
      click("Waterfall"),
      until([](const FontApp& a) { return a.preview && a.preview->tab == kTabWaterfall && !a.preview->waiting; }),
      settle(),
      take_screen(waterfall),
      do_once([&](Driver& d, vo::gui::Context&) {
        last_tab = d.app().preview->tab;
        failed = d.app().preview_failures > 0;
      }),
  });
  ASSERT_EQ(failure, "");
  EXPECT_EQ(family, "DejaVu Sans");
  EXPECT_EQ(first_tab, kTabLanguages);
  EXPECT_EQ(last_tab, kTabWaterfall);
  EXPECT_FALSE(failed) << "the face could not be rendered";
  // The panel (the right part of the window in English) changed below its tabs: the lines of
  // the face at growing sizes replaced the language samples; the grid beside it did not.
  const int w = languages.width, h = languages.height;
  const int panel_x = w - static_cast<int>(preview_panel_width(static_cast<float>(w) - kSidebarWidth)) + 20;
  EXPECT_GT(differing(languages, waterfall, panel_x, h / 3, w, h - 40), 5000);
  EXPECT_EQ(differing(languages, waterfall, static_cast<int>(kSidebarWidth), h / 3, panel_x - 60, h - 40), 0);
}

// Pixels of the missing cells' red (fill and text), told from the amber of reused forms and
// from the brand's purple, inside [x0, x1) x [y0, y1).
int reddish(const Screen& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, s.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, s.width); ++x) {
      const std::uint32_t p = s.pixels[static_cast<std::size_t>(y) * s.width + x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += r > g + 35 && r > b + 35;
    }
  return n;
}

Step open_family(std::string name) {
  return do_once([name = std::move(name)](Driver& d, vo::gui::Context&) {
    const auto& families = d.app().library.families;
    for (std::size_t i = 0; i < families.size(); ++i)
      if (families[i].name == name) return d.app().open_preview(i);
    d.fail("no family " + name);
  });
}

Step arabic_view_shown() {
  return until([](const FontApp& a) { return a.preview && a.preview->tab == kTabArabic && !a.preview->waiting; });
}

TEST_F(AppViewsTest, ArabicScriptViewMarksMissingFormsAndMirrorsUnderArabic) {
  const fs::path amiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
  const fs::path kacst = "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf";
  for (const auto& f : {amiri, kacst}) {
    if (!fs::exists(f)) GTEST_SKIP() << f << " is not installed";
    fs::copy_file(f, root_ / "fonts" / f.filename());
  }
  Screen amiri_en, amiri_ar, kacst_urdu;
  std::uint8_t tab_after_arabic = 0;
  const std::string failure = run({
      library_shown(),
      open_family("Amiri"),
      until([](const FontApp& a) { return a.preview && !a.preview->waiting; }),
      settle(),
      click(std::string(get(Text::ArabicScriptTab, Lang::English))),
      arabic_view_shown(),
      settle(),
      take_screen(amiri_en),
      do_once([](Driver& d, vo::gui::Context&) { d.app().lang = Lang::Arabic; }),
      settle(),
      take_screen(amiri_ar),
      do_once([&](Driver& d, vo::gui::Context&) {
        tab_after_arabic = d.app().preview->tab;
        d.app().lang = Lang::English;
      }),
      open_family("KacstOne"),
      until([](const FontApp& a) { return a.preview && !a.preview->waiting; }),
      settle(),
      click(std::string(get(Text::ArabicScriptTab, Lang::English))),
      arabic_view_shown(),
      settle(),
      // KacstOne lacks forms of Urdu letters (heh goal, yeh barree and others).
      click("Urdu"),
      settle(),
      take_screen(kacst_urdu),
  });
  ASSERT_EQ(failure, "");
  EXPECT_EQ(tab_after_arabic, kTabArabic) << "the interface language leaves the view open";
  const int w = amiri_en.width, h = amiri_en.height;
  const int panel_w = static_cast<int>(preview_panel_width(static_cast<float>(w) - kSidebarWidth));
  // English: the panel at the right. Amiri draws every form: nothing red; KacstOne's Urdu lacks some.
  EXPECT_LT(reddish(amiri_en, w - panel_w, 0, w, h - 40), 200);
  // The line that names the letters lacking forms, in red above the table.
  EXPECT_GT(reddish(kacst_urdu, w - panel_w, 0, w, h - 40), 300);
  // Arabic mirrors the window: the panel moves to the left, where the English grid was.
  EXPECT_GT(differing(amiri_en, amiri_ar, 0, h / 3, panel_w, h - 40), 20000);
  EXPECT_LT(reddish(amiri_ar, 0, 0, panel_w, h - 40), 200);
}

}  // namespace
}  // namespace vofont
