// Time the capture takes to write one screenshot: straight-alpha conversion and PNG encoding
// of a window-sized image, on the interface thread in the frame that receives it.
//   bench_capture_png [screenshot.png] [rounds]
// Without a file, a synthetic 1646 x 1067 frame (panels, text-like noise, soft edges).
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ui/capture.h"

namespace {

vo::gui::Image synthetic(int w, int h) {
  vo::gui::Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool panel = x < 220 || y < 43 || y > h - 29;
      std::uint8_t base = panel ? 24 : 16;
      // Sparse "glyph" pixels in text bands, with partial coverage.
      if ((y / 14) % 3 == 1 && rng() % 5 == 0) base = static_cast<std::uint8_t>(120 + rng() % 120);
      p[0] = base;
      p[1] = static_cast<std::uint8_t>(base * 7 / 8);
      p[2] = static_cast<std::uint8_t>(std::min(255, base + 7));
      p[3] = 255;
    }
  }
  return img;
}

vo::gui::Image from_file(const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  vo::gui::Image img;
  if (!png_image_begin_read_from_file(&image, path)) return img;
  image.format = PNG_FORMAT_RGBA;
  img.width = static_cast<int>(image.width);
  img.height = static_cast<int>(image.height);
  img.rgba.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, img.rgba.data(), 0, nullptr);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  const vo::gui::Image img = argc > 1 ? from_file(argv[1]) : synthetic(1646, 1067);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  if (img.width == 0) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const auto out = std::filesystem::temp_directory_path() / "vofont-bench-capture.png";
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!vofont::write_png(out, img)) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%dx%d image, %d rounds: median %.1f ms, min %.1f ms, max %.1f ms, file %ju bytes\n", img.width,
              img.height, rounds, ms[ms.size() / 2], ms.front(), ms.back(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(out)));
  std::filesystem::remove(out);
  return 0;
}
