// What a user does most in the program's window, under real input sent through the X server:
// types into the search field, picks a filter in the sidebar and the A-Z order, opens a font's
// preview and its waterfall; types two lines of Arabic into the custom text, drags the splitter
// beside the panel, closes Preferences with Escape and presses keys while the splash fades. Each
// test checks what the grid or the panel then shows, in the program's state and on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "../../gui/window/x_input.h"
#include "base/temp_folder.h"
#include "library/marks.h"
#include "manage/desktop.h"
#include "ui/app.h"
#include "ui/kit.h"
#include "ui/text_table.h"
#include "vo/gui/window.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/loader.h"
#include "vo/preview/shaped_text.h"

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

// Taps keys by their X keysym names, one a frame, as a user types.
std::vector<Step> type_keys(std::vector<std::string> keysyms) {
  std::vector<Step> steps;
  for (std::string k : keysyms)
    steps.push_back(do_once([k = std::move(k)](Driver& d, vo::gui::Context&) { type(d, k.c_str()); }));
  return steps;
}

// Where the widget with this id text was in the last frame.
std::optional<vo::gui::Rect> clickable(vo::gui::Context& ctx, std::string_view id) {
  for (const auto& c : ctx.clickables())
    if (c.id == id) return c.rect;
  return std::nullopt;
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

// Steps that open the preview of "Noto Naskh Arabic" from the search field.
std::vector<Step> open_naskh_preview() {
  std::vector<Step> steps = {
      do_once([](Driver& d, vo::gui::Context&) {
        d.x().key("Control_L", true);
        d.x().tap("f");
        d.x().key("Control_L", false);
        d.x().sync();
      }),
      until([](const FontApp& a) { return a.search_has_focus; }),
  };
  for (Step& s : type_keys({"n", "a", "s", "k", "h"})) steps.push_back(std::move(s));
  steps.push_back(until([](const FontApp& a) { return a.search_text == "naskh" && !a.rows.rows_dirty; }));
  // Enter leaves the field and opens the one card's preview.
  steps.push_back(do_once([](Driver& d, vo::gui::Context&) { type(d, "Return"); }));
  steps.push_back(until([](const FontApp& a) { return a.preview && !a.preview->waiting; }));
  return steps;
}

std::vector<Step> join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (auto& p : parts) std::move(p.begin(), p.end(), std::back_inserter(all));
  return all;
}

TEST_F(AppViewsTest, ArabicTypedOnTwoLinesShowsTwoRowsInEachLanguageCard) {
  const std::string line = "\u0633\u0644\u0627\u0645";  // سلام: no dots, one band of ink a row
  const std::vector<std::string> letters = {"Arabic_seen", "Arabic_lam", "Arabic_alef", "Arabic_meem"};
  Screen one, two;
  std::string typed;
  std::vector<std::size_t> rows_per_card;
  const std::string failure = run(join({
      {library_shown(), click("\u0627\u0644\u0639\u0631\u0628\u064A\u0629"),
       until([](const FontApp& a) { return a.lang == Lang::Arabic && !a.rows.rows_dirty; })},
      open_naskh_preview(),
      {click("preview-custom-text"), settle()},
      type_keys(letters),
      {until([line](const FontApp& a) { return a.preview && a.preview->custom_text == line; }), settle(),
       take_screen(one)},
      type_keys({"Return"}),
      type_keys(letters),
      {until([line](const FontApp& a) { return a.preview && a.preview->custom_text == line + "\n" + line; }),
       settle(), take_screen(two),
       do_once([&](Driver& d, vo::gui::Context& ctx) {
         const FontApp& a = d.app();
         typed = a.preview->custom_text;
         // Each language card shown lays the text out at the panel's width as the painter does.
         const auto fam = a.previews->family(a.library.faces.at(a.preview->face).id);
         if (!fam) return d.fail("the face's font is not installed");
         for (const std::string& code : a.preview->languages) {
           const auto* l = vo::langs::get(code);
           rows_per_card.push_back(
               vo::preview::paragraph_rows(ctx, typed, {a.preview->size, *fam}, l && l->rtl, 400.0f).size());
         }
       })},
  }));
  ASSERT_EQ(failure, "");
  EXPECT_EQ(typed, line + "\n" + line);
  ASSERT_FALSE(rows_per_card.empty());
  for (const std::size_t rows : rows_per_card) EXPECT_EQ(rows, 2u);
  // On the screen: the panel (at the left under Arabic) counts more bands of ink, one more row
  // in every card in view, and the grid beside it did not change.
  const int w = one.width, h = one.height;
  const int panel_w = static_cast<int>(preview_panel_width(static_cast<float>(w) - kSidebarWidth));
  auto bands = [&](const Screen& s) {
    int n = 0;
    bool inside = false;
    for (int y = 240; y < h - 40; ++y) {
      bool ink = false;
      for (int x = 20; x < panel_w - 40 && !ink; ++x) {
        const std::uint32_t p = s.pixels[static_cast<std::size_t>(y) * w + x];
        ink = ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
      }
      if (ink && !inside) ++n;
      inside = ink;
    }
    return n;
  };
  EXPECT_GE(bands(two), bands(one) + 2) << bands(one);
  EXPECT_EQ(differing(one, two, panel_w + 20, h / 3, w - static_cast<int>(kSidebarWidth) - 20, h - 40), 0);
}

TEST_F(AppViewsTest, SplitterDragResizesThePanelAndDoubleClickRestoresIt) {
  float dragged = 0, to_the_end = 0;
  bool reset = false;
  std::string saved;
  const auto drag_by = [](float dx) {
    return [dx](Driver& d, vo::gui::Context& ctx) {
      const auto r = clickable(ctx, "preview-splitter");
      const auto origin = d.x().window_origin(kTitle);
      if (!r || !origin) return false;
      const int x = origin->x + static_cast<int>(r->center().x), y = origin->y + static_cast<int>(r->center().y);
      d.x().move(x, y);
      d.x().button(1, true);
      d.x().sync();
      // In steps, as a hand moves.
      for (int i = 1; i <= 4; ++i) {
        d.x().move(x + static_cast<int>(dx * static_cast<float>(i) / 4.0f), y);
        d.x().sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
      d.x().button(1, false);
      d.x().sync();
      return true;
    };
  };
  const std::string failure = run(join({
      {library_shown(), click(std::string(get(Text::AToZ, Lang::English))),
       until([](const FontApp& a) { return a.sort_az && !a.rows.rows_dirty; }),
       do_once([](Driver& d, vo::gui::Context&) { type(d, "Return"); }),
       until([](const FontApp& a) { return a.preview.has_value(); }), settle(),
       // Under English the panel is at the right: leftwards widens it.
       drag_by(-150.0f),
       until([](const FontApp& a) { return a.profile.preview_panel_width.has_value(); }), settle(),
       do_once([&](Driver& d, vo::gui::Context&) { dragged = *d.app().profile.preview_panel_width; }),
       drag_by(-2000.0f), settle(),
       do_once([&](Driver& d, vo::gui::Context&) {
         to_the_end = d.app().profile.preview_panel_width.value_or(0.0f);
         std::ifstream in(d.app().data_dir.value_or("") + "/profile.json");
         saved.assign(std::istreambuf_iterator<char>(in), {});
       }),
       // A double click on it: the default width again.
       [](Driver& d, vo::gui::Context& ctx) {
         const auto r = clickable(ctx, "preview-splitter");
         const auto origin = d.x().window_origin(kTitle);
         if (!r || !origin) return false;
         d.x().click(origin->x + static_cast<int>(r->center().x), origin->y + static_cast<int>(r->center().y));
         d.x().click(origin->x + static_cast<int>(r->center().x), origin->y + static_cast<int>(r->center().y));
         d.x().sync();
         return true;
       },
       until([](const FontApp& a) { return !a.profile.preview_panel_width; }),
       do_once([&](Driver&, vo::gui::Context&) { reset = true; })},
  }));
  ASSERT_EQ(failure, "");
  const float available = 1280.0f - kSidebarWidth;  // the test window's width
  const float start = preview_panel_width(available);
  EXPECT_NEAR(dragged, start + 150.0f, 12.0f);
  // Dragged far past the grid: the grid keeps one column of cards.
  EXPECT_FLOAT_EQ(to_the_end, available - kMinGridWidth);
  EXPECT_NE(saved.find("\"preview_panel_width\""), std::string::npos) << saved;
  EXPECT_TRUE(reset);
}

TEST_F(AppViewsTest, EscapeClosesPreferencesAndLeavesThePreviewOpen) {
  bool prefs_after = true, preview_after = false;
  const std::string failure = run(join({
      {library_shown(), click(std::string(get(Text::AToZ, Lang::English))),
       until([](const FontApp& a) { return a.sort_az && !a.rows.rows_dirty; }),
       do_once([](Driver& d, vo::gui::Context&) { type(d, "Return"); }),
       until([](const FontApp& a) { return a.preview.has_value(); }),
       click(std::string(get(Text::PreferencesMenu, Lang::English))),
       until([](const FontApp& a) { return a.prefs_open; }), settle(),
       do_once([](Driver& d, vo::gui::Context&) { type(d, "Escape"); }),
       until([](const FontApp& a) { return !a.prefs_open; }), settle(),
       do_once([&](Driver& d, vo::gui::Context&) {
         prefs_after = d.app().prefs_open;
         preview_after = d.app().preview.has_value();
       })},
  }));
  ASSERT_EQ(failure, "");
  EXPECT_FALSE(prefs_after);
  EXPECT_TRUE(preview_after);
}

TEST_F(AppViewsTest, KeysThatEndTheSplashOpenNothingBehindIt) {
  // The splash's clock is held, so that it stays over the grid (fading) while the keys come.
  auto held = std::make_shared<FontApp::Clock::time_point>(FontApp::Clock::now());
  bool opened_under_splash = true, opened_after = false;
  const std::string failure = run(join({
      {do_once([held](Driver& d, vo::gui::Context&) { d.app().splash_clock = [held] { return *held; }; }),
       until([](const FontApp& a) {
         return a.splash && !a.rescanning && a.profile_ready && !a.rows.rows_dirty && !a.rows.rows.empty();
       }),
       // The pointer over the window gives it the keyboard.
       [](Driver& d, vo::gui::Context& ctx) {
         const auto origin = d.x().window_origin(kTitle);
         if (!origin) return false;
         d.x().move(origin->x + static_cast<int>(ctx.input().screen_size.x / 2),
                    origin->y + static_cast<int>(ctx.input().screen_size.y / 2));
         d.x().sync();
         return true;
       },
       do_once([](Driver& d, vo::gui::Context&) { type(d, "Return"); }), settle(),
       do_once([](Driver& d, vo::gui::Context&) { type(d, "space"); }), settle(),
       do_once([&](Driver& d, vo::gui::Context&) { opened_under_splash = d.app().preview.has_value(); }),
       do_once([held](Driver&, vo::gui::Context&) { *held += std::chrono::seconds(3); }),
       until([](const FontApp& a) { return !a.splash; }),
       do_once([](Driver& d, vo::gui::Context&) { type(d, "Return"); }),
       until([](const FontApp& a) { return a.preview.has_value(); }),
       do_once([&](Driver& d, vo::gui::Context&) { opened_after = d.app().preview.has_value(); })},
  }));
  ASSERT_EQ(failure, "");
  EXPECT_FALSE(opened_under_splash);
  EXPECT_TRUE(opened_after);  // the same key reaches the grid once the splash has gone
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

// ---- changing the user's fonts ----------------------------------------------------------------

// Right-clicks the widget with this id text, as it was in the last frame.
Step right_click(std::string id) {
  return [id = std::move(id)](Driver& d, vo::gui::Context& ctx) {
    const auto origin = d.x().window_origin(kTitle);
    if (!origin) return false;
    for (const auto& c : ctx.clickables()) {
      if (c.id != id) continue;
      d.x().move(origin->x + static_cast<int>(c.rect.center().x), origin->y + static_cast<int>(c.rect.center().y));
      d.x().button(3, true);
      d.x().button(3, false);
      d.x().sync();
      return true;
    }
    return false;
  };
}

// Keeps the screen as a PNG in VOFONT_TEST_SHOTS, when set, for a look by eye.
void keep_screen(const Screen& s, const std::string& name) {
  const char* dir = std::getenv("VOFONT_TEST_SHOTS");
  if (dir == nullptr || s.pixels.empty()) return;
  const std::string path = (fs::path(dir) / name).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(s.width) * 3);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t p = s.pixels[static_cast<std::size_t>(y) * s.width + x];
      row[x * 3] = p >> 16 & 0xFF;
      row[x * 3 + 1] = p >> 8 & 0xFF;
      row[x * 3 + 2] = p & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

Step keep(const std::string& name) {
  return do_once([name](Driver& d, vo::gui::Context& ctx) { keep_screen(d.screen(ctx), name); });
}

std::optional<std::size_t> family_named(const FontApp& a, const std::string& name) {
  for (std::size_t i = 0; i < a.library.families.size(); ++i)
    if (a.library.families[i].name == name) return i;
  return std::nullopt;
}

bool idle(const FontApp& a) { return !a.manage.running && !a.rescanning && !a.rows.rows_dirty; }

// The user's desktop in the test's folder: HOME and the XDG folders, so that installs, our
// rule file and fontconfig's view are the test's own; the fonts folder the window scans is
// $XDG_DATA_HOME/fonts.
class AppManageTest : public AppViewsTest {
 protected:
  void SetUp() override {
    AppViewsTest::SetUp();
    for (const char* d : {"home/newfonts", "config", "cache"}) fs::create_directories(root_ / d);
    home_.set((root_ / "home").c_str());
    data_.set(root_.c_str());
    config_.set((root_ / "config").c_str());
    cache_.set((root_ / "cache").c_str());
    write(root_ / "home" / "newfonts" / "window.ttf",
          vo::manage::test::renamed_font("Vofont Window", "Regular", "VofontWindow-Regular"));
    // Beside it, a font already in the library and a file that is no font.
    fs::copy_file(root_ / "fonts" / "DejaVuSans.ttf", root_ / "home" / "newfonts" / "DejaVuSans.ttf");
    write(root_ / "home" / "newfonts" / "broken.ttf", {0, 1, 0, 0, 0, 9});
    // One face in two files of the user's: the same PostScript name, different bytes.
    write(root_ / "fonts" / "twin" / "a.ttf", vo::manage::test::renamed_font("Vofont Twin", "Regular", "VofontTwin"));
    write(root_ / "fonts" / "twin" / "b.ttf", vo::manage::test::renamed_font("Vofont Twin", "Book", "VofontTwin"));
  }
  static void write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  vo::test::EnvGuard home_{"HOME"}, data_{"XDG_DATA_HOME"}, config_{"XDG_CONFIG_HOME"}, cache_{"XDG_CACHE_HOME"};
};

TEST_F(AppManageTest, InstallThroughTheChooserThenDisableAndShowDuplicates) {
  if (!fs::exists(vo::manage::test::kRealFont)) GTEST_SKIP() << vo::manage::test::kRealFont << " is not installed";
  std::vector<std::string> outcome_en, outcome_ar, chips;
  bool listed_after_install = false, listed_after_disable = true, disabled_mark = false, listed_after_enable = false;
  Shown disabled_view, disabled_view_after_enable;
  std::vector<vo::manage::Duplicate> groups;
  Screen before_disable, after_disable;
  const std::string failure = run({
      library_shown(),
      click(std::string(get(Text::AToZ, Lang::English))),
      click(std::string(get(Text::AddFonts, Lang::English))),
      until([](const FontApp& a) { return a.manage.chooser.has_value(); }),
      click("newfonts/"),
      until([](const FontApp& a) { return a.manage.chooser && !a.manage.chooser->selected.empty(); }),
      click(std::string(get(Text::InstallButton, Lang::English))),
      until([](const FontApp& a) {
        return a.manage.outcome && idle(a) && family_named(a, "Vofont Window").has_value();
      }),
      settle(),
      keep("install-outcome-en.png"),
      do_once([&](Driver& d, vo::gui::Context&) {
        outcome_en = outcome_lines(Lang::English, *d.app().manage.outcome);
        outcome_ar = outcome_lines(Lang::Arabic, *d.app().manage.outcome);
        listed_after_install = vo::manage::test::fc_lists("Vofont Window");
      }),
      click("\u0627\u0644\u0639\u0631\u0628\u064A\u0629"),
      until([](const FontApp& a) { return a.lang == Lang::Arabic && !a.rows.rows_dirty; }),
      settle(),
      keep("install-outcome-ar.png"),
      click(std::string(get(Text::OkButton, Lang::Arabic))),
      until([](const FontApp& a) { return !a.manage.outcome; }),
      click("English"),
      until([](const FontApp& a) { return a.lang == Lang::English && !a.rows.rows_dirty; }),
      settle(),
      take_screen(before_disable),
      right_click("card:Vofont Window"),
      until([](const FontApp& a) { return a.manage.menu_family.has_value(); }),
      settle(),
      keep("card-menu-en.png"),
      click(std::string(get(Text::DisableForAll, Lang::English))),
      until([](const FontApp& a) {
        const auto f = family_named(a, "Vofont Window");
        return idle(a) && f && (family_marks(a.library.families[*f], a.library.marks) & kMarkDisabled) != 0;
      }),
      settle(),
      take_screen(after_disable),
      keep("disabled-en.png"),
      do_once([&](Driver& d, vo::gui::Context&) {
        const FontApp& a = d.app();
        for (const auto& c : family_chips(a, *family_named(a, "Vofont Window"))) chips.push_back(c.text);
        disabled_mark = every_face(a.library.families[*family_named(a, "Vofont Window")], a.library.marks, kMarkDisabled);
        listed_after_disable = vo::manage::test::fc_lists("Vofont Window");
      }),
      // The sidebar's Disabled view holds it alone.
      click(std::string(get(Text::DisabledFonts, Lang::English))),
      until([](const FontApp& a) { return a.filter.kind == Filter::Kind::Disabled && !a.rows.rows_dirty; }),
      record(disabled_view),
      // Enabled again from the same menu: fontconfig lists it again.
      right_click("card:Vofont Window"),
      until([](const FontApp& a) { return a.manage.menu_family.has_value(); }),
      click(std::string(get(Text::EnableForAll, Lang::English))),
      until([](const FontApp& a) {
        const auto f = family_named(a, "Vofont Window");
        return idle(a) && f && (family_marks(a.library.families[*f], a.library.marks) & kMarkDisabled) == 0;
      }),
      do_once([&](Driver& d, vo::gui::Context&) {
        listed_after_enable = vo::manage::test::fc_lists("Vofont Window");
        disabled_view_after_enable = shown(d.app());
      }),
      click(std::string(get(Text::AllFonts, Lang::English))),
      until([](const FontApp& a) { return a.filter.kind == Filter::Kind::All && !a.rows.rows_dirty; }),
      right_click("card:Vofont Twin"),
      until([](const FontApp& a) { return a.manage.menu_family.has_value(); }),
      click(std::string(get(Text::ShowDuplicates, Lang::English))),
      until([](const FontApp& a) { return a.manage.duplicates_open && a.manage.fontconfig_answered && idle(a); }),
      settle(),
      keep("duplicates-en.png"),
      do_once([&](Driver& d, vo::gui::Context&) { groups = d.app().manage.groups; }),
      click("\u0627\u0644\u0639\u0631\u0628\u064A\u0629"),
      until([](const FontApp& a) { return a.lang == Lang::Arabic && !a.rows.rows_dirty; }),
      settle(),
      keep("duplicates-ar.png"),
  });
  ASSERT_EQ(failure, "");
  // The chooser's folder was installed: the notice names each file with its outcome, in both
  // languages.
  std::sort(outcome_en.begin(), outcome_en.end());
  std::sort(outcome_ar.begin(), outcome_ar.end());
  ASSERT_EQ(outcome_en.size(), 3u);
  ASSERT_EQ(outcome_ar.size(), 3u);
  EXPECT_TRUE(outcome_en[0].starts_with("\u2068DejaVuSans.ttf\u2069: already installed (")) << outcome_en[0];
  EXPECT_TRUE(outcome_en[1].starts_with("\u2068broken.ttf\u2069: refused: not a valid font (\u2068")) << outcome_en[1];
  EXPECT_EQ(outcome_en[2], "\u2068window.ttf\u2069: installed");
  EXPECT_TRUE(outcome_ar[0].starts_with("\u2068DejaVuSans.ttf\u2069: \u0645\u062B\u0628\u0651\u062A \u0645\u0633\u0628\u0642\u064B\u0627 ("))
      << outcome_ar[0];
  EXPECT_TRUE(outcome_ar[1].starts_with("\u2068broken.ttf\u2069: \u0645\u0631\u0641\u0648\u0636: "
                                        "\u0644\u064A\u0633 \u0645\u0644\u0641 \u062E\u0637 \u0635\u0627\u0644\u062D\u064B\u0627 ("))
      << outcome_ar[1];
  EXPECT_EQ(outcome_ar[2], "\u2068window.ttf\u2069: \u0645\u062B\u0628\u0651\u062A");
  EXPECT_FALSE(fs::exists(root_ / "fonts" / "DejaVu Sans"));
  EXPECT_TRUE(fs::exists(root_ / "fonts" / "Vofont Window" / "window.ttf"));
  EXPECT_TRUE(listed_after_install);
  // Disabled for every application through fontconfig, still in the grid with its mark.
  EXPECT_FALSE(listed_after_disable);
  EXPECT_TRUE(disabled_mark);
  EXPECT_NE(std::find(chips.begin(), chips.end(), "Disabled"), chips.end());
  EXPECT_EQ(disabled_view.names(), std::vector<std::string>{"Vofont Window"});
  EXPECT_TRUE(listed_after_enable);
  EXPECT_TRUE(disabled_view_after_enable.families.empty());
  const int w = before_disable.width, h = before_disable.height;
  EXPECT_GT(differing(before_disable, after_disable, static_cast<int>(kSidebarWidth), h / 4, w, h - 40), 100);
  // The twin's two files, one of them fontconfig's choice.
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].files.size(), 2u);
  EXPECT_EQ(groups[0].postscript_name, "VofontTwin");
  EXPECT_EQ(std::count_if(groups[0].files.begin(), groups[0].files.end(), [](const auto& f) { return f.chosen; }), 1);
}

// A font dropped on the window is installed; from the preview panel it goes to the trash once
// the user confirms the files named.
TEST_F(AppManageTest, DropInstallsThenThePreviewPanelMovesTheFamilyToTheTrash) {
  if (!fs::exists(vo::manage::test::kRealFont)) GTEST_SKIP() << vo::manage::test::kRealFont << " is not installed";
  const fs::path dropped = root_ / "home" / "newfonts" / "window.ttf";
  const fs::path installed = root_ / "fonts" / "Vofont Window" / "window.ttf";
  std::vector<std::string> dropped_outcome, trash_outcome;
  std::vector<fs::path> asked;
  bool gone_from_library = false;
  const std::string failure = run({
      library_shown(),
      // What the window's drop callback hands over.
      do_once([&](Driver&, vo::gui::Context& ctx) { ctx.drop_paths({dropped.string()}); }),
      until([](const FontApp& a) { return a.manage.outcome && idle(a) && family_named(a, "Vofont Window"); }),
      do_once([&](Driver& d, vo::gui::Context&) {
        dropped_outcome = outcome_lines(Lang::English, *d.app().manage.outcome);
      }),
      click(std::string(get(Text::OkButton, Lang::English))),
      until([](const FontApp& a) { return !a.manage.outcome; }),
      // A double click opens the card's preview.
      [](Driver& d, vo::gui::Context& ctx) { return d.click(ctx, "card:Vofont Window") && d.click(ctx, "card:Vofont Window"); },
      until([](const FontApp& a) {
        return a.preview && a.library.families.at(a.preview->family).name == "Vofont Window" && !a.preview->waiting;
      }),
      settle(),
      keep("preview-actions-en.png"),
      click(std::string(get(Text::MoveToTrash, Lang::English))),
      until([](const FontApp& a) { return a.manage.trash_ask.has_value(); }),
      do_once([&](Driver& d, vo::gui::Context&) { asked = d.app().manage.trash_ask->files; }),
      click("\u0627\u0644\u0639\u0631\u0628\u064A\u0629"),
      until([](const FontApp& a) { return a.lang == Lang::Arabic && !a.rows.rows_dirty; }),
      settle(),
      keep("trash-confirm-ar.png"),
      click(std::string(get(Text::MoveButton, Lang::Arabic))),
      until([](const FontApp& a) { return a.manage.outcome && idle(a) && !family_named(a, "Vofont Window"); }),
      settle(),
      keep("trash-outcome-ar.png"),
      do_once([&](Driver& d, vo::gui::Context&) {
        trash_outcome = outcome_lines(Lang::English, *d.app().manage.outcome);
        gone_from_library = !d.app().preview;
      }),
  });
  ASSERT_EQ(failure, "");
  EXPECT_EQ(dropped_outcome, std::vector<std::string>{"\u2068window.ttf\u2069: installed"});
  // The confirmation named the one file, which went to the trash with its info file.
  EXPECT_EQ(asked, std::vector<fs::path>{installed});
  EXPECT_EQ(trash_outcome, std::vector<std::string>{"\u2068window.ttf\u2069: moved to the trash"});
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_TRUE(fs::exists(root_ / "Trash" / "files" / "window.ttf"));
  EXPECT_TRUE(fs::exists(root_ / "Trash" / "info" / "window.ttf.trashinfo"));
  EXPECT_TRUE(fs::exists(dropped));
  EXPECT_TRUE(gone_from_library);
  EXPECT_FALSE(vo::manage::test::fc_lists("Vofont Window"));
}

}  // namespace
}  // namespace vofont
