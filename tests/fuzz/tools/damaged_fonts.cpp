// Writes a folder of damaged fonts for `vofont --audit-fonts` under the sanitizers: the font
// seeds of the corpus as they are, and every STRIDE-th damaged copy of each (font_damage.h).
//
//   fuzz_damaged_fonts CORPUS_DIR OUT_DIR [STRIDE]     (default stride 7)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../font_damage.h"

namespace fs = std::filesystem;
namespace damage = vo::fuzz::damage;

namespace {

bool is_font_seed(const fs::path& p) {
  // The comparison is case-sensitive, so ".TTF" is not taken as a seed.
  const std::string ext = p.extension().string();
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc";
}

void write(const fs::path& path, const damage::Bytes& bytes) {
  // Writes the whole buffer in binary, replacing any file of that name.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR OUT_DIR [STRIDE]\n", argv[0]);
    return 2;
  }
  const fs::path corpus = argv[1], out = argv[2];
  // strtol reads leading digits, so "7x" gives 7. Text with no digits gives 0, which the next
  // check refuses.
  const long stride = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 7;
  if (stride < 1) {
    std::fprintf(stderr, "stride must be at least 1\n");
    return 2;
  }
  std::error_code ec;
  fs::create_directories(out, ec);
  std::vector<fs::path> seeds;
  // The listing is not recursive. A listing error is kept in ec and reported below together with
  // the no-seeds case.
  for (const auto& entry : fs::directory_iterator(corpus, ec))
    if (entry.is_regular_file() && is_font_seed(entry.path())) seeds.push_back(entry.path());
  if (ec || seeds.empty()) {
    std::fprintf(stderr, "no font seeds in %s\n", corpus.c_str());
    return 2;
  }
  // Sorting fixes the order of the seeds, and with it the order in which they are read and
  // written.
  std::sort(seeds.begin(), seeds.end());
  std::size_t written = 0;
  for (const fs::path& seed : seeds) {
    const damage::Bytes original = damage::read_file(seed);
    const std::string stem = seed.stem().string(), ext = seed.extension().string();
    // The undamaged seed is copied under its own name.
    write(out / (stem + ext), original);
    ++written;
    const damage::Layout layout = damage::layout_of(original);
    // The count runs across every damage kind of one seed and restarts for the next seed. With
    // stride 7, copies 0, 7, 14 and so on are written, as stem-0, stem-7, stem-14.
    long n = 0;
    for (damage::Kind kind : damage::kKinds) {
      damage::for_each(original, layout, kind, [&](const std::string&, const damage::Bytes& bytes) {
        if (n++ % stride != 0) return;
        // n was already incremented, so n - 1 is this copy's own index.
        write(out / (stem + "-" + std::to_string(n - 1) + ext), bytes);
        ++written;
      });
    }
  }
  std::printf("%zu files in %s\n", written, out.c_str());
  return 0;
}
