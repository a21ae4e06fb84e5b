// The family grid in a real window with a large library: frame times while scrolling from the
// top to the bottom as previews load, a search keystroke (rows and card plans rebuilt), and the
// CPU an idle window uses. The library is a real font corpus repeated under varied family
// names (same files, so the previews load real faces).
// Usage, under a display: bench_grid_frames [font folder] [families] [idle seconds]
//   e.g. xvfb-run -a -s "-screen 0 1280x840x24" build/bench/bench_grid_frames /usr/share/fonts 2000 5
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corpus.h"
#include "ui/app.h"
#include "vo/fontindex/parser.h"
#include "vo/gui/window.h"

using namespace vofont;
using Clock = std::chrono::steady_clock;

namespace {

double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Faces of `count` families: the corpus, then copies of its smaller files under numbered family
// names. Each copy is a real file of its own (the original bytes plus k zero bytes at the end),
// so that the previews load, hash and parse it as they would any font.
std::vector<FaceRecord> library_of(const std::vector<FaceRecord>& base, std::size_t count,
                                   const std::filesystem::path& scratch) {
  std::vector<FaceRecord> out = base;
  std::set<std::string> kept;
  for (const auto& f : base) kept.insert(family(f));
  std::set<std::filesystem::path> files;
  for (const auto& f : base)
    if (f.file_size > 0 && f.file_size < 1'000'000) files.insert(f.path);
  for (std::size_t k = 1; kept.size() < count && k < 64 && !files.empty(); ++k) {
    for (const auto& path : files) {
      if (kept.size() >= count) break;
      const auto copy = scratch / std::to_string(k) / path.filename();
      std::error_code ec;
      if (!std::filesystem::exists(copy, ec)) {
        std::filesystem::create_directories(copy.parent_path(), ec);
        std::filesystem::copy_file(path, copy, ec);
        if (FILE* f = std::fopen(copy.c_str(), "ab")) {
          for (std::size_t i = 0; i < k; ++i) std::fputc(0, f);
          std::fclose(f);
        }
      }
      auto faces = vo::fontindex::parse_font_file(copy);
      if (!faces) continue;
      for (auto& r : *faces) {
        const std::string suffix = " " + std::to_string(k);
        for (auto* n : {&r.names.family, &r.names.typographic_family, &r.names.wws_family})
          if (*n) **n += suffix;
        kept.insert(family(r));
        out.push_back(std::move(r));
      }
    }
  }
  return out;
}

struct Series {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double median() {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double percentile(double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
  }
  double max() { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

class Bench : public vo::gui::App {
 public:
  Bench(vo::gui::Context& ctx, std::vector<FaceRecord> faces, std::vector<std::string> codes, int idle_seconds)
      : idle_seconds_(idle_seconds) {
    auto starter = [faces = std::move(faces), codes = std::move(codes)](vo::gui::Context&, FontApp::DataDir) mutable {
      auto [tx, rx] = vo::base::channel<ScanEvent>(4);
      ProfileReady p;
      for (const auto& c : codes) p.profile.entries.push_back({c, vo::langs::EntrySource::added()});
      (void)tx.send(std::move(p));
      (void)tx.send(Faces{std::move(faces), std::nullopt, 0});
      return std::move(rx);  // the sender goes here: the "scan" has ended
    };
    app_ = std::make_unique<FontApp>(ctx, Clock::now(), std::move(starter));
    app_->splash.reset();
  }

  void update(vo::gui::Context& ctx) override {
    const auto now = Clock::now();
    if (phase_ == Phase::Scroll && last_frame_) scroll_interval_.add(ms_between(*last_frame_, now));
    last_frame_ = now;

    if (phase_ == Phase::Scroll) set_grid_scroll(offset_);
    const double t0 = cpu_ms();
    const auto w0 = Clock::now();
    app_->draw(ctx);
    const double cpu = cpu_ms() - t0;
    const double wall = ms_between(w0, Clock::now());
    ++frames_;

    switch (phase_) {
      case Phase::Load:
        if (!app_->rescanning && !app_->rows.rows.empty() && frames_ > 5) {
          std::printf("library: %zu faces, %zu families, %zu rows, content %.0f points\n", app_->library.faces.size(),
                      app_->library.families.size(), app_->rows.rows.size(), app_->rows.row_bottoms.back());
          phase_ = Phase::Scroll;
          scroll_start_ = Clock::now();
        }
        ctx.request_repaint();
        break;
      case Phase::Scroll: {
        scroll_cpu_.add(cpu);
        scroll_wall_.add(wall);
        // Fonts loaded: nothing in flight and no new font set in this frame or the one before.
        const std::uint64_t generation = app_->previews->generation();
        if (app_->previews->pending().empty() && !app_->previews->dirty() && generation == last_generation_ &&
            generation == generation_before_)
          settled_cpu_.add(cpu);
        generation_before_ = last_generation_;
        last_generation_ = generation;
        const float content = app_->rows.row_bottoms.empty() ? 0.0f : app_->rows.row_bottoms.back();
        if (offset_ >= content) {
          std::printf("scrolled top to bottom in %zu frames, %.1f s; %llu preview loads sent\n", scroll_cpu_.v.size(),
                      ms_between(scroll_start_, Clock::now()) / 1000.0,
                      static_cast<unsigned long long>(app_->previews->requests_sent()));
          phase_ = Phase::Search;
        }
        offset_ += kStep;
        ctx.request_repaint();
        break;
      }
      case Phase::Search: {
        // Every frame a keystroke: type a word, then delete it again.
        if (search_step_ > 0) {
          search_cpu_.add(cpu);
          search_wall_.add(wall);
        }
        static const char* const kTyped[] = {"n", "no", "not", "noto", "noto ", "noto s", "noto sa",
                                             "noto san", "noto sans", "noto san", "noto", "no", "n", "",
                                             "d", "de", "dej", "deja", "dejav", "dejavu", ""};
        if (search_step_ < std::size(kTyped) * 3) {
          app_->search_text = kTyped[search_step_ % std::size(kTyped)];
          app_->rows.rows_dirty = true;
          ++search_step_;
          ctx.request_repaint();
        } else if (replans_ < 6) {
          // Every plan dropped: a new sample size plans every shown family's card again.
          if (replans_ > 0) replan_cpu_.add(cpu);
          app_->sample_size = replans_ % 2 == 0 ? 17.0f : 16.0f;
          app_->rows.rows_dirty = true;
          ++replans_;
          ctx.request_repaint();
        } else {
          phase_ = Phase::Settle;
          ctx.request_repaint();
        }
        break;
      }
      case Phase::Settle:
        // The previews of the cards now shown load first; idle starts once nothing is pending.
        if (app_->previews->pending().empty() && !app_->previews->dirty()) {
          phase_ = Phase::Idle;
          idle_frames_ = frames_;
          idle_cpu_ = process_cpu_seconds();
          idle_start_ = Clock::now();
          ctx.request_repaint_after(std::chrono::seconds(idle_seconds_));
        } else {
          ctx.request_repaint_after(std::chrono::milliseconds(100));
        }
        break;
      case Phase::Idle:
        if (Clock::now() - idle_start_ >= std::chrono::seconds(idle_seconds_)) {
          report(process_cpu_seconds() - idle_cpu_, ms_between(idle_start_, Clock::now()) / 1000.0);
          ctx.send_close_command();
        }
        break;
    }
  }

 private:
  enum class Phase { Load, Scroll, Search, Settle, Idle };
  static constexpr float kStep = 240.0f;  // points per frame: a fast wheel scroll

  // The grid's scroll area, found by its id, starts the next Begin at `y`.
  static void set_grid_scroll(float y) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (std::string_view(w->Name).find("/family-grid_") != std::string_view::npos) ImGui::SetScrollY(w, y);
    }
  }

  void report(double idle_cpu, double idle_wall) {
    std::printf("scrolling, interface work per frame (CPU):  median %6.2f ms  p99 %6.2f ms  worst %6.2f ms\n",
                scroll_cpu_.median(), scroll_cpu_.percentile(0.99), scroll_cpu_.max());
    std::printf("scrolling, once fonts settled (CPU):        median %6.2f ms  worst %6.2f ms  (%zu frames)\n",
                settled_cpu_.median(), settled_cpu_.max(), settled_cpu_.v.size());
    std::printf("scrolling, frame to frame (wall):           median %6.2f ms  p99 %6.2f ms  worst %6.2f ms\n",
                scroll_interval_.median(), scroll_interval_.percentile(0.99), scroll_interval_.max());
    std::printf("search keystroke frame (CPU):               median %6.2f ms  worst %6.2f ms  (%zu keystrokes)\n",
                search_cpu_.median(), search_cpu_.max(), search_cpu_.v.size());
    std::printf("search keystroke frame (wall):              median %6.2f ms  worst %6.2f ms\n", search_wall_.median(),
                search_wall_.max());
    std::printf("sample size change, all cards planned (CPU): median %6.2f ms  worst %6.2f ms\n", replan_cpu_.median(),
                replan_cpu_.max());
    std::printf("idle %.1f s with the grid shown: cpu %.4f s (%.3f%%), frames drawn %llu\n", idle_wall, idle_cpu,
                100.0 * idle_cpu / idle_wall, static_cast<unsigned long long>(frames_ - idle_frames_ - 1));
    double load[3] = {};
    if (getloadavg(load, 3) > 0) std::printf("load average %.2f\n", load[0]);
  }

  std::unique_ptr<FontApp> app_;
  int idle_seconds_;
  Phase phase_ = Phase::Load;
  std::uint64_t frames_ = 0, idle_frames_ = 0;
  float offset_ = 0.0f;
  std::size_t search_step_ = 0;
  int replans_ = 0;
  std::uint64_t last_generation_ = 0, generation_before_ = 0;
  double idle_cpu_ = 0;
  Clock::time_point scroll_start_, idle_start_;
  std::optional<Clock::time_point> last_frame_;
  Series replan_cpu_, scroll_cpu_, scroll_wall_, settled_cpu_, scroll_interval_, search_cpu_, search_wall_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : "/usr/share/fonts";
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
  const int idle = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const auto t0 = Clock::now();
  const std::vector<FaceRecord> base = vo::bench::corpus(root);
  if (base.empty()) {
    std::fprintf(stderr, "no fonts under %s\n", root.c_str());
    return 1;
  }
  std::vector<FaceRecord> faces = library_of(base, count, std::filesystem::temp_directory_path() / "vofont-grid-bench");
  std::printf("corpus: %zu faces from %s in %.0f ms; library of %zu faces\n", base.size(), root.c_str(),
              ms_between(t0, Clock::now()), faces.size());
  // Profile languages of the kind the program is made for: Arabic script, CJK and Latin.
  const std::vector<std::string> codes = {"ar", "fa", "ur", "en", "zh-Hans", "ja"};
  auto r = vo::gui::run_window(vofont::window_options_from_env(), [&](vo::gui::Context& ctx) {
    return std::make_unique<Bench>(ctx, std::move(faces), codes, idle);
  });
  if (!r) {
    std::fprintf(stderr, "Error: %s\n", r.error().message.c_str());
    return 1;
  }
  return 0;
}
