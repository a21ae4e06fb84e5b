// Character map: time from opening the glyphs tab to the first page drawn, and memory while
// every page of a face is requested in turn (at most 8 page textures are kept).
//   bench_glyph_map [font file[:face index]]...
// Defaults: a small Arabic face and the largest CJK collection of the Debian font packages.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/glyph_map.h"
#include "vo/base/heap.h"
#include "vo/fontindex/parser.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One headless frame that shows the map in a 1280 x 840 window, as the glyphs tab does.
void frame(vo::gui::Context& ctx, vofont::GlyphMap& map, const vo::fontindex::FaceRecord& face) {
  ctx.run_frame([&](vo::gui::Context& c) {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({700, 700});
    ImGui::Begin("bench");
    map.show(face, vofont::Lang::English, std::nullopt, 32.0f);
    ImGui::End();
    (void)c;
  });
}

void run(const fs::path& path, std::uint32_t index) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto faces = vo::fontindex::parse_font(bytes, path);
  if (!faces) {
    std::printf("%s: cannot parse\n", path.c_str());
    return;
  }
  auto it = std::find_if(faces->begin(), faces->end(), [&](const auto& f) { return f.id.index == index; });
  if (it == faces->end()) return;
  const auto face = *it;
  std::printf("%s (face %u, %zu bytes, %u glyphs)\n", path.c_str(), index, bytes.size(), face.glyph_count);

  // Opening the tab to the first page texture, five times with a fresh map each time.
  std::vector<double> first;
  std::size_t cells = 0;
  for (int round = 0; round < 5; ++round) {
    vo::gui::Context ctx;
    const auto t0 = Clock::now();
    vofont::GlyphMap map(ctx);
    while (map.pages.empty() && map.status == vofont::MapStatus::Usable && ms_since(t0) < 60'000) frame(ctx, map, face);
    first.push_back(ms_since(t0));
    cells = map.cells ? map.cells->size() : 0;
  }
  std::sort(first.begin(), first.end());
  std::printf("  first page drawn: median %.1f ms (min %.1f, max %.1f), %zu cells\n", first[2], first[0], first[4],
              cells);

  // Every page in turn, as scrolling the whole map would ask for them.
  vo::gui::Context ctx;
  vofont::GlyphMap map(ctx);
  while (map.loading || !map.cells) {
    map.drain(face);
    if (map.status != vofont::MapStatus::Usable) return;
  }
  const std::size_t pages = (map.cells->size() + vofont::kPageCells - 1) / vofont::kPageCells;
  const long before = static_cast<long>(vo::base::resident_kib());
  long peak = before;
  std::size_t most_textures = 0;
  const auto t0 = Clock::now();
  for (std::size_t p = 0; p < pages;) {
    // A screenful asks for up to three pages at once.
    for (std::size_t q = p; q < std::min(p + 3, pages); ++q) map.request(q);
    map.drain(face);
    most_textures = std::max(most_textures, map.pages.size());
    peak = std::max(peak, static_cast<long>(vo::base::resident_kib()));
    while (p < pages && (map.pages.contains(p) || map.failed_pages.contains(p))) ++p;
  }
  std::printf("  scrolled %zu pages in %.0f ms: at most %zu textures, RSS %ld -> peak %ld KiB (+%ld), failed pages %zu\n",
              pages, ms_since(t0), most_textures, before, peak, peak - before, map.failed_pages.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<fs::path, std::uint32_t>> fonts;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::uint32_t index = 0;
    if (auto c = a.rfind(':'); c != std::string::npos && c + 1 < a.size() && std::isdigit(a[c + 1])) {
      index = static_cast<std::uint32_t>(std::stoul(a.substr(c + 1)));
      a.resize(c);
    }
    fonts.emplace_back(a, index);
  }
  if (fonts.empty()) {
    fonts = {{"/usr/share/fonts/truetype/noto/NotoKufiArabic-Regular.ttf", 0},
             {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0}};
  }
  for (const auto& [path, index] : fonts) run(path, index);
}
