// CPU use of an idle window: opens a window with some text, lets it sit for N seconds
// (default 10) and prints the process CPU time spent and the frames drawn meanwhile.
// Run under a display, e.g. `xvfb-run -a build/bench/bench_gui_idle 10`.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "vo/gui/widgets.h"
#include "vo/gui/window.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class IdleApp : public vo::gui::App {
 public:
  explicit IdleApp(int seconds) : seconds_(seconds) {}
  void update(vo::gui::Context& ctx) override {
    ++frames_;
    ImGui::Begin("idle");
    vo::gui::label(ctx, "Nothing happens here for a while.", false, ctx.style().body);
    ImGui::End();
    if (frames_ == 5) {  // settled: start measuring and sleep until the timed wake-up
      cpu_start_ = cpu_seconds();
      wall_start_ = std::chrono::steady_clock::now();
      frames_at_start_ = frames_;
      ctx.request_repaint_after(std::chrono::seconds(seconds_));
    } else if (frames_ < 5) {
      ctx.request_repaint();
    } else if (std::chrono::steady_clock::now() - wall_start_ >= std::chrono::seconds(seconds_)) {
      const double cpu = cpu_seconds() - cpu_start_;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_).count();
      std::printf("idle %.2f s: cpu %.4f s (%.3f%%), frames drawn meanwhile %d\n", wall, cpu, 100.0 * cpu / wall,
                  frames_ - frames_at_start_ - 1);
      ctx.send_close_command();
    }
  }

 private:
  int seconds_;
  int frames_ = 0;
  int frames_at_start_ = 0;
  double cpu_start_ = 0;
  std::chrono::steady_clock::time_point wall_start_;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  auto r = vo::gui::run_window(vo::gui::WindowOptions{},
                               [&](vo::gui::Context&) { return std::make_unique<IdleApp>(seconds); });
  if (!r) {
    std::fprintf(stderr, "Error: %s\n", r.error().message.c_str());
    return 1;
  }
  return 0;
}
