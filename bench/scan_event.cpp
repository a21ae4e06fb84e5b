// The two costs of a 20,000-face library outside the scan itself, on records made from the
// real fonts of a folder (default /usr/share/fonts) repeated under other paths and digests:
//   1. a cache file of 20,000 real-shaped faces: its size and nodes per face, and the load
//      (time, peak memory growth), which must keep every face;
//   2. what the interface thread does when a Faces event of 20,000 faces arrives: starting the
//      build aside, then putting the built library in place and rebuilding the rows, against
//      building the whole library on that thread as before.
//   bench_scan_event [FONT_DIR] [FACES]
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "library/library_builder.h"
#include "library/rows.h"
#include "vo/base/heap.h"
#include "vo/base/utf8.h"
#include "vo/fontcache/cache.h"
#include "vo/fontcache/cache_reader.h"
#include "vo/fontindex/coverage.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vo::fontcache::CachedFile;
using vo::fontcache::CacheFiles;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

long peak_kib() {
  struct rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// Every parsable font file of the folder as a cache entry (full missing lists included).
CacheFiles real_entries(const fs::path& root) {
  CacheFiles out;
  const vo::fontindex::Limits limits;
  for (const auto& path : vo::fontindex::font_paths(root, true).value_or(std::vector<fs::path>{})) {
    auto bytes = vo::fontindex::read_bounded(path, limits);
    if (!bytes) continue;
    auto faces = vo::fontindex::parse_font(*bytes, path, limits);
    if (!faces || faces->empty()) continue;
    (void)vo::fontindex::coverage::complete_missing(*bytes, *faces, limits);
    CachedFile entry;
    entry.stamp = {faces->front().file_size, 1'700'000'000, 0};
    for (const auto& f : *faces) {
      vo::fontcache::PartialMissing pairs;
      for (const auto& l : f.languages)
        if (l.grade == vo::fontindex::Grade::Partial && l.missing.size() > vo::fontindex::kMaxMissingChars) {
          std::string chars;
          for (char32_t c : l.missing) chars += vo::base::to_utf8(std::u32string(1, c));
          pairs.emplace_back(l.code, std::move(chars));
        }
      entry.partial_missing.push_back(std::move(pairs));
    }
    entry.faces = std::move(*faces);
    out.emplace(path, std::move(entry));
  }
  return out;
}

// The entries repeated under /bench/copyN/ with their own digests until `faces` faces.
CacheFiles repeated(const CacheFiles& real, std::size_t faces) {
  CacheFiles out;
  std::size_t n = 0;
  for (std::uint32_t copy = 0; n < faces; ++copy) {
    for (const auto& [path, entry] : real) {
      if (n + entry.faces.size() > faces) continue;
      const fs::path p = fs::path("/bench") / ("copy" + std::to_string(copy)) / path.relative_path();
      CachedFile e = entry;
      for (auto& f : e.faces) {
        f.path = p;
        f.id.sha256[28] ^= static_cast<std::uint8_t>(copy);
        f.id.sha256[29] ^= static_cast<std::uint8_t>(copy >> 8);
      }
      vo::fontcache::measure_entry(e);
      n += e.faces.size();
      out.emplace(p, std::move(e));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path("/usr/share/fonts");
  const std::size_t target = argc > 2 ? std::stoul(argv[2]) : 20'000;

  auto t = Clock::now();
  const CacheFiles real = real_entries(root);
  std::size_t real_faces = 0;
  for (const auto& [p, e] : real) real_faces += e.faces.size();
  const std::string real_text = vo::fontcache::encode_cache(real).value();
  std::printf("corpus %s: %zu files, %zu faces parsed in %.0f ms; their cache: %.0f bytes and %.0f nodes per face\n",
              root.c_str(), real.size(), real_faces, ms_since(t),
              static_cast<double>(real_text.size()) / static_cast<double>(real_faces),
              static_cast<double>(vo::fontcache::count_json_nodes(real_text)) / static_cast<double>(real_faces));

  // 1. The cache of `target` faces.
  std::string text;
  std::size_t faces = 0;
  {
    const CacheFiles files = repeated(real, target);
    for (const auto& [p, e] : files) faces += e.faces.size();
    text = vo::fontcache::encode_cache(files).value();
  }
  const long before = peak_kib();
  const std::size_t heap_before = vo::base::heap_in_use();
  t = Clock::now();
  auto loaded = vo::fontcache::load_cache_text(text);
  const std::size_t heap_after = vo::base::heap_in_use();
  const double load_ms = ms_since(t);
  std::size_t loaded_faces = 0;
  for (const auto& [p, e] : loaded.files) loaded_faces += e.faces.size();
  std::printf("cache of %zu faces: %zu bytes (limit %llu), %llu nodes (limit %llu); load %.0f ms, %zu faces kept, "
              "peak memory +%ld MiB, the loaded files %.1f MiB of heap%s%s\n",
              faces, text.size(), static_cast<unsigned long long>(vo::fontcache::kCacheFileBytes),
              static_cast<unsigned long long>(vo::fontcache::count_json_nodes(text)),
              static_cast<unsigned long long>(vo::fontcache::kCacheNodeLimit), load_ms, loaded_faces,
              (peak_kib() - before) / 1024, static_cast<double>(heap_after - heap_before) / (1 << 20),
              loaded.warning ? ", warning: " : "", loaded.warning.value_or("").c_str());

  // The one-pass read alone, on one thread and in parts on every core, alternating.
  {
    double one = 1e9, parts = 1e9;
    for (int round = 0; round < 3; ++round) {
      for (const unsigned threads : {1u, 0u}) {
        const auto t0 = Clock::now();
        const auto files = vo::fontcache::read_written_cache(text, vo::fontcache::cache_policy(), threads);
        const double ms = ms_since(t0);
        if (!files) std::printf("the one-pass read declined\n");
        (threads == 1 ? one : parts) = std::min(threads == 1 ? one : parts, ms);
      }
    }
    std::printf("one-pass read, best of 3: %.0f ms on one thread, %.0f ms in parts on %u cores\n", one, parts,
                std::thread::hardware_concurrency());
  }

  // 2. A Faces event of those faces on the interface thread.
  std::vector<vo::fontindex::FaceRecord> records;
  for (auto& [p, e] : loaded.files)
    for (auto& f : e.faces) records.push_back(std::move(f));
  loaded.files.clear();
  text.clear();
  vofont::RowView view;
  view.sort_az = false;
  auto card = [](std::size_t) { return 180.0f; };
  {
    vofont::Library lib;
    vofont::RowModel rows;
    rows.columns = 4;
    auto copy = records;
    t = Clock::now();
    lib.replace_faces(std::move(copy));
    vofont::rebuild_rows(rows, lib, view, card);
    std::printf("before: the library built on the interface thread: %.0f ms in one frame\n", ms_since(t));
  }
  // The interface thread frees no library of its own (the old one is freed aside), so its
  // heap is not the one the set-up above churned: measure on a thread of its own. A new thread
  // takes over the heap of one that ended, here full of the records freed above, whose first
  // large request would sweep hundreds of thousands of freed blocks (about 40 ms): the program's
  // interface heap holds no such pile, so it is swept beforehand.
  vo::base::trim_heap();
  std::thread ui([&] {
    vofont::Library lib;
    vofont::RowModel rows;
    rows.columns = 4;
    vofont::LibraryBuilder builder;
    // As a warm scan sends it: the cached list, still held by the worker (so the build copies
    // it), and sent again as the final list, which the interface then holds last.
    vofont::FaceList list(std::move(records));
    t = Clock::now();
    builder.start(list);
    const double start_ms = ms_since(t);
    auto built = builder.wait();
    const double build_ms = ms_since(t);
    t = Clock::now();
    builder.dispose(std::move(list));
    const double final_ms = ms_since(t);
    t = Clock::now();
    builder.dispose(lib.replace_with(std::move(*built)));
    (void)vofont::refocus(lib, std::nullopt);
    const double apply_ms = ms_since(t);
    t = Clock::now();
    const double rows_cpu0 = thread_cpu_ms();
    vofont::rebuild_rows(rows, lib, view, card);
    const double rows_ms = ms_since(t);
    const double rows_cpu = thread_cpu_ms() - rows_cpu0;
    rows.rows_dirty = true;
    t = Clock::now();
    vofont::rebuild_rows(rows, lib, view, card);
    std::printf("rows again, nothing changed: %.2f ms\n", ms_since(t));
    {
      // Where the first rows' time goes: the sections alone, then rows of the sections' size.
      std::vector<std::size_t> all(lib.families.size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
      t = Clock::now();
      const auto sections = vofont::language_sections(lib.families, lib.faces, view.profile_codes, all, lib.name_ranks);
      std::size_t cards = 0;
      for (const auto& s : sections) cards += s.families.size();
      std::printf("of which language sections: %.2f ms (%zu sections, %zu cards in %zu rows)\n", ms_since(t),
                  sections.size(), cards, rows.rows.size());
    }
    view.query = "sans arabic";
    t = Clock::now();
    vofont::rebuild_rows(rows, lib, view, card);
    const double query_ms = ms_since(t);
    view.filter.kind = vofont::Filter::Kind::Symbols;
    t = Clock::now();
    vofont::rebuild_rows(rows, lib, view, card);
    const double again_ms = ms_since(t);
    std::printf("built aside in %.0f ms (the list copied first, the worker holding it); the final list, the "
                "cached one again: handed aside in %.2f ms\n",
                build_ms, final_ms);
    std::printf("now, on the interface thread: start the build %.2f ms; put the library in place %.2f ms; "
                "rows %.2f ms (%.2f ms of this thread's CPU); rows for a new text query %.2f ms (searching); rows for the same query, "
                "another filter %.2f ms (hits reused)\n",
                start_ms, apply_ms, rows_ms, rows_cpu, query_ms, again_ms);
  });
  ui.join();
  return 0;
}
