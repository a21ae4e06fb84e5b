// Cold and warm `vofont --scan` of one corpus, the warm run's time to its first Faces event,
// and loading a synthetic cache of 20,000 faces. Started by hand:
//   bench_scan [FONT_DIR]
// Without FONT_DIR a corpus of at least 1,000 files is copied from /usr/share/fonts into a
// temporary folder. VOFONT_DATA_DIR points at a fresh temporary folder for the whole run.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "vo/fontcache/cache.h"
#include "commands/scan_cmd.h"
#include "library/worker.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

std::size_t build_corpus(const fs::path& dir) {
  std::vector<fs::path> sources;
  for (const auto& e : fs::recursive_directory_iterator("/usr/share/fonts")) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".ttf" || ext == ".otf" || ext == ".ttc")) sources.push_back(e.path());
  }
  if (sources.empty()) return 0;
  std::size_t n = 0;
  for (int copy = 0; n < 1000; ++copy) {
    const fs::path sub = dir / ("copy" + std::to_string(copy));
    fs::create_directories(sub);
    for (const auto& s : sources) fs::copy_file(s, sub / s.filename()), ++n;
  }
  return n;
}

nlohmann::json scan_once(double& ms, const vofont::DataDir& data, const vofont::ScanConfig& config) {
  std::ostringstream out;
  const auto t = Clock::now();
  vofont::run_scan_command(out, data, config);
  ms = ms_since(t);
  return nlohmann::json::parse(out.str());
}

double cpu_ms() {
  struct rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// One cold and one warm scan into a fresh data folder; wall and CPU milliseconds of each.
void cold_and_warm(const char* label, const fs::path& data, const vofont::ScanConfig& config) {
  fs::remove_all(data);
  double cold_ms = 0, warm_ms = 0;
  double c0 = cpu_ms();
  const auto cold = scan_once(cold_ms, data, config);
  double c1 = cpu_ms();
  const auto warm = scan_once(warm_ms, data, config);
  double c2 = cpu_ms();
  std::cout << label << "\n  cold: " << cold_ms << " ms wall, " << (c1 - c0) << " ms CPU; files "
            << cold["progress"]["total"] << ", faces " << cold["faces"] << ", skipped "
            << cold["progress"]["skipped"] << ", warnings " << cold["warnings"].dump() << "\n";
  std::cout << "  warm: " << warm_ms << " ms wall, " << (c2 - c1) << " ms CPU; faces " << warm["faces"]
            << ", Faces events " << warm["events"]["Faces"] << ", warnings " << warm["warnings"].dump() << "\n";
  std::cout << "  speed-up: " << cold_ms / warm_ms << "x wall, " << (c1 - c0) / (c2 - c1) << "x CPU\n";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path tmp = fs::temp_directory_path() / ("vofont-bench-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  fs::path corpus;
  if (argc > 1) {
    corpus = argv[1];
  } else {
    corpus = tmp / "corpus";
    std::cout << "corpus files copied: " << build_corpus(corpus) << "\n";
  }
  const fs::path data = tmp / "data";
  setenv("VOFONT_DATA_DIR", data.c_str(), 1);
  setenv("VOFONT_FONT_DIRS", corpus.c_str(), 1);

  // As `vofont --scan` runs: the platform's font folders plus VOFONT_FONT_DIRS.
  cold_and_warm("vofont --scan (default roots + corpus):", data, vofont::ScanConfig::from_environment());
  // The corpus alone.
  vofont::ScanConfig corpus_only;
  corpus_only.font_dirs = corpus.string();
  cold_and_warm("corpus only:", tmp / "data-corpus", corpus_only);

  // Warm again, watching the events: the first Faces must come before the walk's start.
  {
    const auto t = Clock::now();
    auto rx = vofont::start_scan([] {}, tmp / "data-corpus", corpus_only);
    double first_faces = -1, walk_start = -1;
    while (auto e = rx.recv()) {
      if (first_faces < 0 && std::holds_alternative<vofont::Faces>(*e)) first_faces = ms_since(t);
      if (walk_start < 0 && std::holds_alternative<vofont::Progress>(*e)) walk_start = ms_since(t);
    }
    std::cout << "warm run: first Faces at " << first_faces << " ms, walk start (first Progress) at "
              << walk_start << " ms, end at " << ms_since(t) << " ms\n";
  }

  // A synthetic cache of 20,000 faces, each as small as a record gets. Even so a face costs
  // about 170 JSON nodes, so 20,000 of them pass the node limit and the load refuses them at the
  // pre-scan; the largest synthetic cache within the limit is loaded as well.
  auto synthetic = [](int count) {
    vo::fontcache::CacheFiles files;
    for (int i = 0; i < count; ++i) {
      const fs::path p = "/synthetic/font-" + std::to_string(i) + ".ttf";
      vo::fontcache::CachedFile f;
      vo::fontindex::FaceRecord r;
      r.id.sha256[0] = static_cast<std::uint8_t>(i);
      r.id.sha256[1] = static_cast<std::uint8_t>(i >> 8);
      r.path = p;
      r.names.family = "Synthetic";
      r.glyph_count = 100;
      r.file_size = 1000;
      f.faces = {r};
      f.stamp.size = 1000;
      f.partial_missing.resize(1);
      f.encoded_size = vo::fontcache::entry_encoded_size(f).value_or(0);
      files.emplace(p, std::move(f));
    }
    return vo::fontcache::encode_cache(files).value_or(std::string());
  };
  auto load_synthetic = [](const std::string& text) {
    const auto t = Clock::now();
    auto loaded = vo::fontcache::load_cache_text(text);
    std::cout << "synthetic cache: " << text.size() << " bytes, " << vo::fontcache::count_json_nodes(text)
              << " nodes, " << loaded.files.size() << " files loaded in " << ms_since(t) << " ms"
              << (loaded.warning ? ", warning: " + *loaded.warning : std::string()) << "\n";
  };
  const std::string full = synthetic(20'000);
  load_synthetic(full);
  const std::uint64_t nodes = vo::fontcache::count_json_nodes(full);
  if (nodes > vo::fontcache::kCacheNodeLimit)
    load_synthetic(synthetic(static_cast<int>(20'000 * (vo::fontcache::kCacheNodeLimit - 1'000) / nodes)));
  fs::remove_all(tmp);
  return 0;
}
