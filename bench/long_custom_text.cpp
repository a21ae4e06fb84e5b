// A long custom text in the preview panel: a 2,000-character paragraph of mixed Arabic and
// Latin typed into "Type your text", shown in every language card of a face that supports
// many languages. Frame times while idle (the same text drawn again) and while typing (a
// character added or removed every frame at the end of the text, then a character added every
// frame at its start, which moves every row), against the floor of the same panel showing the catalogue's samples. Run
// under a display, e.g.
//   xvfb-run -a -s "-screen 0 1646x1067x24" build/bench/bench_long_custom_text [font file] [frames]
// The frame is the whole loop (interface work, rendering and the buffer swap, vsync off); the
// interface work is the application's draw alone, in thread CPU time.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/capture.h"
#include "ui/preview_panel.h"
#include "vo/base/utf8.h"
#include "vo/fontindex/parser.h"
#include "vo/gui/window.h"
#include "vo/preview/loader.h"

using namespace vofont;
using Clock = std::chrono::steady_clock;

namespace {

double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Series {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double median() {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

// 2,000 characters: Arabic and Latin sentences in turn, with digits and punctuation.
std::string paragraph() {
  const std::u32string arabic = U"نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق، ";
  const std::u32string latin = U"Sphinx of black quartz, judge my vow (1234). ";
  std::u32string text;
  for (int i = 0; text.size() < 2000; ++i) text += i % 2 == 0 ? arabic : latin;
  text.resize(2000);
  std::string out;
  for (char32_t c : text) vo::base::append_utf8(out, c);
  return out;
}

class Bench : public vo::gui::App {
 public:
  Bench(vo::gui::Context& ctx, FaceRecord face, int frames) : frames_(frames) {
    auto starter = [face = std::move(face)](vo::gui::Context&, FontApp::DataDir) mutable {
      auto [tx, rx] = vo::base::channel<ScanEvent>(4);
      ProfileReady p;
      for (const char* c : {"ar", "en"}) p.profile.entries.push_back({c, vo::langs::EntrySource::added()});
      (void)tx.send(std::move(p));
      (void)tx.send(Faces{std::vector<FaceRecord>{std::move(face)}, std::nullopt, 0});
      return std::move(rx);
    };
    app_ = std::make_unique<FontApp>(ctx, Clock::now(), std::move(starter));
    app_->splash.reset();
    text_ = paragraph();
  }

  void update(vo::gui::Context& ctx) override {
    const auto now = Clock::now();
    const bool measured = phase_ != Phase::Load && phase_ != Phase::Warm;
    if (measured && last_frame_) series(interval_).add(ms_between(*last_frame_, now));
    last_frame_ = now;

    // This frame's input: a character typed or removed.
    if (phase_ == Phase::TypeEnd) {
      if (step_ % 4 == 3) {
        app_->preview->custom_text.pop_back();
      } else {
        app_->preview->custom_text += step_ % 2 == 0 ? "x" : " ";
      }
    } else if (phase_ == Phase::TypeStart) {
      // A new word at the start, letter by letter: every row below moves each time.
      app_->preview->custom_text.insert(0, step_ % 5 == 4 ? " " : "\u0628");
    }

    const double t0 = cpu_ms();
    app_->draw(ctx);
    const double cpu = cpu_ms() - t0;
    if (measured) series(work_).add(cpu);
    ++step_;

    switch (phase_) {
      case Phase::Load:
        if (!app_->preview && !app_->library.families.empty()) app_->open_preview(0);
        if (app_->preview && !app_->preview->waiting && !app_->preview->languages.empty() &&
            app_->previews->pending().empty() && !app_->previews->dirty()) {
          std::printf("face: %s, %zu language cards, text of %zu bytes\n", app_->library.families[0].name.c_str(),
                      app_->preview->languages.size(), text_.size());
          next(Phase::Floor);
        }
        break;
      case Phase::Floor:
        if (step_ >= frames_) {
          app_->preview->custom_text = text_;
          next(Phase::Warm);
        }
        break;
      case Phase::Warm:
        if (step_ >= 5) next(Phase::Idle);
        break;
      case Phase::Idle:
        if (step_ >= frames_) next(Phase::TypeEnd);
        break;
      case Phase::TypeEnd:
        if (step_ >= frames_) next(Phase::TypeStart);
        break;
      case Phase::TypeStart:
        if (step_ >= frames_) {
          report();
          ctx.send_close_command();
        }
        break;
    }
    ctx.request_repaint();
  }

 private:
  enum class Phase { Load, Floor, Warm, Idle, TypeEnd, TypeStart };
  void next(Phase p) {
    phase_ = p;
    step_ = 0;
    last_frame_.reset();
  }
  Series& series(Series (&s)[4]) {
    return s[phase_ == Phase::Floor ? 0 : phase_ == Phase::Idle ? 1 : phase_ == Phase::TypeEnd ? 2 : 3];
  }
  void report() {
    const char* names[4] = {"catalogue samples", "idle", "typing at the end", "typing at the start"};
    for (int i = 0; i < 4; ++i)
      std::printf("%-20s frame (wall) median %7.2f ms  worst %7.2f ms   interface work (CPU) median %7.2f ms  "
                  "worst %7.2f ms  (%zu frames)\n",
                  names[i], interval_[i].median(), interval_[i].max(), work_[i].median(), work_[i].max(),
                  work_[i].v.size());
    const double floor_wall = interval_[0].median(), floor_work = work_[0].median();
    std::printf("against the catalogue samples (median frame / median work):");
    for (int i = 1; i < 4; ++i)
      std::printf("  %s %.2f / %.2f", names[i], interval_[i].median() / floor_wall, work_[i].median() / floor_work);
    std::printf("\n");
    double load[3] = {};
    if (getloadavg(load, 3) > 0) std::printf("load average %.2f\n", load[0]);
  }

  std::unique_ptr<FontApp> app_;
  std::string text_;
  int frames_;
  int step_ = 0;
  Phase phase_ = Phase::Load;
  std::optional<Clock::time_point> last_frame_;
  Series interval_[4], work_[4];
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path font = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const int frames = argc > 2 ? std::max(10, std::atoi(argv[2])) : 60;
  auto faces = vo::fontindex::parse_font_file(font);
  if (!faces || faces->empty()) {
    std::fprintf(stderr, "cannot read %s\n", font.c_str());
    return 1;
  }
  vo::gui::WindowOptions options = vofont::window_options_from_env();
  options.vsync = false;
  auto r = vo::gui::run_window(options, [&](vo::gui::Context& ctx) {
    return std::make_unique<Bench>(ctx, faces->front(), frames);
  });
  if (!r) {
    std::fprintf(stderr, "Error: %s\n", r.error().message.c_str());
    return 1;
  }
  return 0;
}
