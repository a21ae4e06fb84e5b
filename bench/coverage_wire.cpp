// Per-face cost of character coverage and of the record JSON form, over a font folder.
//   bench_coverage_wire [folder, default /usr/share/fonts] [rounds, default 5]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vo/fontindex/coverage.h"
#include "vo/fontindex/parser.h"
#include "vo/fontcache/record_wire.h"
#include "vo/fontindex/sfnt.h"

namespace fi = vo::fontindex;
using Clock = std::chrono::steady_clock;

// Loads every .ttf and .otf under the folder once, then for each face times the coverage work, the
// record's JSON write and its strict read back, summing seconds over all rounds.
int main(int argc, char** argv) {
  std::filesystem::path root = argc > 1 ? argv[1] : "/usr/share/fonts";
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

  struct Face {
    std::vector<std::uint8_t> bytes;
    fi::FaceRecord record;
  };
  std::vector<Face> faces;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    auto ext = it->path().extension().string();
    // Collections (.ttc/.otc) are left out, and only the first face record of each file is kept.
    if (ext != ".ttf" && ext != ".otf") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto recs = fi::parse_font(bytes, it->path());
    if (!recs || recs->empty()) continue;
    faces.push_back({std::move(bytes), std::move(recs->front())});
  }
  if (faces.empty()) {
    std::fprintf(stderr, "no parsable fonts under %s\n", root.c_str());
    return 1;
  }

  double coverage_s = 0, write_s = 0, read_s = 0;
  std::size_t json_bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    for (const Face& f : faces) {
      // Opening the font and finding its cmap table happen before `t0`, so they are not part of
      // the coverage time.
      auto font = fi::Font::open(f.bytes, 0);
      auto cmap_table = font->table("cmap");
      auto t0 = Clock::now();
      auto cmap = fi::preferred_cmap(*cmap_table);
      auto budget = fi::Budget::create({}).value();
      auto set = fi::coverage::cmap(*cmap_table, *cmap, f.record.glyph_count, budget);
      // Scripts and languages are computed only when the map's coverage succeeded and the map is
      // not a symbol map; their results are dropped, since only the time counts.
      if (set && cmap->is_symbol() == false) {
        (void)fi::coverage::scripts(*set, budget);
        (void)fi::coverage::languages(*set, budget);
      }
      auto t1 = Clock::now();
      auto text = vo::fontcache::write_record(f.record);
      auto t2 = Clock::now();
      auto back = vo::fontcache::read_record(*text);
      auto t3 = Clock::now();
      // A failed round trip is reported, but its times still go into the totals.
      if (!back) std::fprintf(stderr, "round trip failed: %s\n", back.error().message().c_str());
      coverage_s += std::chrono::duration<double>(t1 - t0).count();
      write_s += std::chrono::duration<double>(t2 - t1).count();
      read_s += std::chrono::duration<double>(t3 - t2).count();
      // JSON size is summed in the first round only, so dividing by the face count gives bytes per
      // face.
      if (r == 0) json_bytes += text->size();
    }
  }
  // Each total is divided by faces times rounds: with 200 faces and 5 rounds, n is 1000, and 0.5 s
  // of coverage prints as 500 us/face.
  double n = static_cast<double>(faces.size()) * rounds;
  std::printf("faces %zu, rounds %d\n", faces.size(), rounds);
  std::printf("coverage (map, bitset, scripts, languages): %.1f us/face\n", coverage_s / n * 1e6);
  std::printf("record JSON write: %.1f us/face, read (strict): %.1f us/face, %.0f bytes/face\n",
              write_s / n * 1e6, read_s / n * 1e6,
              static_cast<double>(json_bytes) / static_cast<double>(faces.size()));
  return 0;
}
