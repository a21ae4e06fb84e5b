// Building the Arabic script table of one face for every Arabic-script catalogue language,
// as the preview's Arabic script view does when it opens. Goal: under 50 ms a face. The floor
// beside it is the program's own parse of the same file (what indexing one face costs), so
// the ratio says how many parses the table is worth.
//
//   bench_arabic_table [ROUNDS] [FONT...]   (default 20 rounds; Amiri, Noto Naskh Arabic,
//                                            Noto Nastaliq Urdu, Scheherazade, KacstOne)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vo/arabic/inspector.h"
#include "vo/fontindex/parser.h"

namespace fs = std::filesystem;

namespace {

constexpr double kGoalMs = 50.0;

template <class F>
double median_ms(int rounds, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::vector<fs::path> fonts;
  for (int i = 2; i < argc; ++i) fonts.emplace_back(argv[i]);
  if (fonts.empty())
    fonts = {"/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
             "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
             "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf",
             "/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf",
             "/usr/share/fonts/truetype/kacst-one/KacstOne.ttf"};
  std::printf("%-34s %6s %9s %9s %9s %8s\n", "face", "langs", "table ms", "parse ms", "x parse", "x goal");
  bool all_within = true;
  for (const fs::path& path : fonts) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(f), {});
    if (bytes.empty()) {
      std::printf("%-34s missing\n", path.filename().c_str());
      continue;
    }
    std::size_t languages = 0;
    const double table = median_ms(rounds, [&] {
      auto t = vo::arabic::build_table(bytes, 0);
      languages = t ? t->languages.size() : 0;
    });
    const double parse = median_ms(rounds, [&] { (void)vo::fontindex::parse_font(bytes, path); });
    all_within = all_within && table < kGoalMs;
    std::printf("%-34s %6zu %9.2f %9.2f %9.1f %8.2f\n", path.filename().c_str(), languages, table, parse,
                table / parse, table / kGoalMs);
  }
  std::printf("goal: under %.0f ms a face: %s\n", kGoalMs, all_within ? "met" : "NOT met");
  return all_within ? 0 : 1;
}
