// Layout cost of a long mixed Arabic/Latin text through BidiLayout, wrapped: the first frame
// (nothing cached) and the following frames (runs from the layout cache). Windowless.
#include <chrono>
#include <cstdio>
#include <string>

#include "vo/gui/bidi.h"

int main() {
  std::string text;
  for (int i = 0; i < 400; ++i) {
    text += "Font library \u0645\u0643\u062A\u0628\u0629 \u0627\u0644\u062E\u0637\u0648\u0637 (Naskh) " +
            std::to_string(i) + " \u2026 ";
    if (i % 20 == 19) text += "\n";
  }
  vo::gui::Context ctx;
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::size_t lines = 0;
  for (int frame = 0; frame < 4; ++frame) {
    const auto t0 = std::chrono::steady_clock::now();
    ctx.run_frame([&](vo::gui::Context& c) {
      auto l = vo::gui::BidiLayout::with_format(c, text, frame % 2 == 1, {vo::gui::FontId::proportional(13.0f)}, 600.0f);
      lines = l.lines.size();
    });
    std::printf("frame %d: %.2f ms (%zu bytes, %zu lines)\n", frame, ms(t0, std::chrono::steady_clock::now()),
                text.size(), lines);
  }
}
