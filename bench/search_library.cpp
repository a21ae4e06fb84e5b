// Library model and search over a large library: families, build_search, family_search and
// rebuild_rows on 20,000 face records made from a real font corpus repeated under varied
// names. Usage: bench_search_library [font folder] [record count]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corpus.h"
#include "library/model.h"
#include "library/rows.h"
#include "library/search_glue.h"

using namespace vofont;
using Clock = std::chrono::steady_clock;

namespace {

// Wall-clock milliseconds since `t0` on the steady clock; it is used only to time the one-off
// corpus parse, never the measured runs.
double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Stats {
  double median = 0, max = 0;
};

// CPU time of this thread: the machine is shared, and wall time would count other work.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Runs `f` `runs` times, times each run with thread CPU time, sorts the samples and returns the
// middle one and the largest. With an even count the upper of the two middle samples is taken,
// e.g. index 2 of 4. `runs` must be at least 1, since indexing an empty vector is undefined.
Stats measure(int runs, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const double t0 = cpu_ms();
    f();
    t.push_back(cpu_ms() - t0);
  }
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t.back()};
}

// One aligned line: the label padded to 44 columns, both times with two decimals, and the target
// text printed as given.
void report(const char* what, Stats s, const char* target) {
  std::printf("%-44s median %8.2f ms   max %8.2f ms   (target %s)\n", what, s.median, s.max, target);
}

// Copy k of a record: a different file with a varied family name, as another foundry's
// release or version of the same design would be.
FaceRecord variant(const FaceRecord& base, std::size_t k) {
  // Copy k takes word `k % 15` and counter `k / 15`: k = 1 gives " Next 0" and k = 17 gives "
  // Display 1", so every copy up to 15 × the counter range gets a distinct suffix.
  static const char* const kWords[] = {"Pro", "Next", "Display", "Text", "UI", "Book", "Neue", "Classic",
                                       "Mono", "Round", "Slab", "Serif", "Grotesk", "Old Style", "\u062C\u062F\u064A\u062F"};
  FaceRecord r = base;
  // Copy 0 is the base record unchanged, so the first pass over the corpus keeps its real names
  // and paths.
  if (k == 0) return r;
  const std::string suffix = std::string(" ") + kWords[k % std::size(kWords)] + " " + std::to_string(k / std::size(kWords));
  // Only the names that are present get the suffix; absent ones stay absent.
  for (auto* f : {&r.names.family, &r.names.typographic_family, &r.names.wws_family, &r.names.full_name})
    if (*f) **f += suffix;
  if (r.names.postscript_name) *r.names.postscript_name += "-" + std::to_string(k);
  // Name IDs 1, 4, 16 and 21 are the OpenType family, full, typographic family and WWS family
  // names, the same four fields suffixed above, so localized and default names stay in step.
  for (auto& l : r.names.localized)
    if (l.name_id == 1 || l.name_id == 4 || l.name_id == 16 || l.name_id == 21) l.value += suffix;
  // The low 16 bits of k go into the last two hash bytes, so each copy of a face gets its own id.
  r.id.sha256[30] = static_cast<std::uint8_t>(k >> 8);
  r.id.sha256[31] = static_cast<std::uint8_t>(k);
  // Each copy sits in its own "vK" folder beside the original, e.g. copy 3 of /a/b.ttf becomes
  // /a/v3/b.ttf.
  r.path = r.path.parent_path() / ("v" + std::to_string(k)) / r.path.filename();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : "/usr/share/fonts";
  // `strtoul` gives 0 for text that is not a number, which yields no records at all.
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20000;

  auto t0 = Clock::now();
  const std::vector<FaceRecord> base = vo::bench::corpus(root);
  if (base.empty()) {
    std::fprintf(stderr, "no fonts under %s\n", root.c_str());
    return 1;
  }
  std::printf("corpus: %zu faces parsed from %s in %.0f ms\n", base.size(), root.c_str(), ms_since(t0));

  std::vector<FaceRecord> records;
  records.reserve(count);
  // Record i is copy `i / base.size()` of face `i % base.size()`: with 500 faces and 20,000
  // records each face appears 40 times, as copies 0 to 39.
  for (std::size_t i = 0; i < count; ++i) records.push_back(variant(base[i % base.size()], i / base.size()));
  // Sorted once, outside every timed step.
  sort_faces(records);

  std::vector<Family> fams;
  // The timed lambda assigns on each of the 5 runs, so `fams` holds the last run's result for
  // every later step.
  report("families", measure(5, [&] { fams = families(records); }), "< 200 ms");
  std::printf("  %zu records, %zu families\n", records.size(), fams.size());
  vo::search::Index index;
  // As with `fams`, the index from the last of the 3 runs is kept.
  report("build_search", measure(3, [&] { index = build_search(records); }), "none");

  const char* queries[] = {
      "noto",                         // Latin prefix, many hits
      "sans bold",                    // two words
      "n",                            // one letter: nearly everything matches
      "\u0646\u0633\u062E",           // "naskh" in Arabic
      "\u0627\u0644\u0639\u0631\u0628\u064A\u0629",  // "Arabic" in Arabic
      "lang:ar",                      // language filter only
      "lang:ar naskh",                // filter plus text
      "kso",                          // Arabic "naskh" typed on a Latin layout: retry
      "qwxzj",                        // nothing: both retries run
  };
  std::size_t hits = 0;
  const char* only = std::getenv("BENCH_ONLY");  // profile one query: BENCH_ONLY=noto
  // With BENCH_ONLY set, only that query runs, 200 times with no timing or output, and the program
  // exits, so a profiler sees just that call.
  if (only) {
    for (int i = 0; i < 200; ++i) hits += family_search(index, only, records.size(), fams).size();
    return 0;
  }
  for (const char* q : queries) {
    // `hits` is overwritten on each of the 15 runs; the label shows the size from the last one.
    const Stats s = measure(15, [&] { hits = family_search(index, q, records.size(), fams).size(); });
    char label[128];
    std::snprintf(label, sizeof label, "family_search \"%s\" (%zu)", q, hits);
    report(label, s, "< 16 ms");
  }

  // The library gets copies of the records and families and takes over the search index.
  Library lib;
  lib.faces = records;
  lib.families = fams;
  lib.search_index = std::move(index);
  const std::vector<std::string> profile = {"ar", "en", "fr"};
  // Card height cycles 120, 140, 160 by family index, so rows hold cards of mixed heights.
  const auto card = [](std::size_t f) { return 120.0f + static_cast<float>(f % 3) * 20.0f; };
  struct View {
    const char* label;
    RowView view;
  } views[] = {
      {"rebuild_rows by language", {"", {}, false, nullptr, profile}},
      {"rebuild_rows A-Z", {"", {}, true, nullptr, profile}},
      {"rebuild_rows your languages", {"", {Filter::Kind::YourLanguages, {}}, false, nullptr, profile}},
      {"rebuild_rows query \"noto\"", {"noto", {}, false, nullptr, profile}},
  };
  {
    // `all` holds every family index from 0 to n−1, so language_sections is measured over the
    // whole library.
    std::vector<std::size_t> all(fams.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    report("  language_sections, every family",
           measure(9, [&] { (void)language_sections(fams, records, profile, all); }), "part of rebuild_rows");
    // The ranks are computed once, outside the timing, so this run can be set against the one
    // above that computes without them.
    const auto ranks = name_ranks(fams);
    report("  language_sections, ranks given",
           measure(9, [&] { (void)language_sections(fams, records, profile, all, ranks); }), "part of rebuild_rows");
    report("  family_search \"\"", measure(9, [&] { (void)family_search(index, "", records.size(), fams); }),
           "part of rebuild_rows");
    std::vector<std::string_view> names;
    for (const auto& f : fams) names.push_back(f.name);
    report("  name_order, every family", measure(9, [&] { (void)name_order(names); }), "part of rebuild_rows");
  }
  for (const View& v : views) {
    RowModel m;
    // Each view starts from a fresh model whose columns are set for a 1280 width before any
    // rebuild.
    update_columns(m, 1280);
    // The same model is rebuilt on all 15 runs; the row count printed comes from the last one.
    const Stats s = measure(15, [&] { rebuild_rows(m, lib, v.view, card); });
    char label[128];
    std::snprintf(label, sizeof label, "%s (%zu rows)", v.label, m.rows.size());
    report(label, s, "< 5 ms");
  }
  return 0;
}
