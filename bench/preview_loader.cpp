// Preview rendering: request to drawable for a small Arabic face and the largest CJK collection
// installed, glyph page render times (16 and 64 cells), and the loader's peak memory with 70
// faces cycling through its budget.
//   bench_preview_loader [rounds]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "vo/fontindex/parser.h"
#include "vo/preview/glyphs.h"
#include "vo/preview/loader.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vo::preview;
namespace fontindex = vo::fontindex;

namespace {

// Reads the whole file into memory as raw bytes; a file that cannot be opened gives an empty
// vector.
std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ru_maxrss is the process's high-water mark, so it never falls between calls: a difference
// between two readings is growth of the peak, not memory in use at the time.
long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Walks the tree with error codes rather than exceptions, so unreadable folders are skipped
// instead of ending the run. Among regular files with the given extension (compared with its dot,
// e.g. ".ttc") it keeps the first strictly largest one. With no match it returns an empty path,
// which the caller's parse then reports.
fs::path largest(const fs::path& root, const std::string& ext) {
  fs::path best;
  std::uintmax_t size = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ext) continue;
    if (it->file_size(ec) > size) {
      size = it->file_size(ec);
      best = it->path();
    }
  }
  return best;
}

// Frames (poll, request, apply) until the face can be laid out as text.
double request_to_drawable(const fontindex::FaceRecord& rec) {
  // A fresh context and loader each call, so no round profits from a face loaded by an earlier
  // one.
  vo::gui::Context ctx;
  PreviewFonts loader(ctx);
  const auto t0 = Clock::now();
  // Each pass is one frame in the order the loader needs: poll, begin the frame, request the face
  // again, then apply. The loop ends once the face's family exists, or returns -1 as soon as the
  // loader marks it failed.
  while (!loader.family(rec.id)) {
    loader.poll(ctx);
    loader.begin_frame();
    loader.request(rec);
    loader.apply(ctx);
    if (loader.failed(rec.id)) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return ms_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  // A round count below 1 or unparsable becomes 1, so the means below never divide by zero.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // 70 distinct faces (copies of one font that differ in a trailing byte), scrolled past in
  // windows of 66 visible faces
  // (more than the budget's room), first, so that the peak memory is the loader's.
  const fs::path dir = fs::temp_directory_path() / ("vo-bench-preview-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto base = read_file("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
  std::vector<fontindex::FaceRecord> faces;
  // Appending byte i makes each copy's content differ, so all 70 count as separate faces even
  // though the font is the same. The parse result is dereferenced without a check.
  for (int i = 0; i < 70; ++i) {
    auto b = base;
    b.push_back(static_cast<std::uint8_t>(i));
    const fs::path p = dir / ("f" + std::to_string(i) + ".ttf");
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    faces.push_back(fontindex::parse_font_file(p)->front());
  }
  // Taken before the loader exists, so the printed pair separates the loader's peak from what the
  // program had already used.
  const long rss_before = peak_rss_kib();
  {
    vo::gui::Context ctx;
    PreviewFonts loader(ctx);
    std::uint64_t peak_kept = 0;
    std::size_t peak_entries = 0;
    const auto t0 = Clock::now();
    int frames = 0;
    // 3 passes of 14 windows of 40 frames, 1,680 frames in all. Each window requests 66 faces from
    // start with wrap-around: start 65 asks for 65 to 69 and then 0 to 60.
    for (int pass = 0; pass < 3; ++pass)
      for (int start = 0; start < 70; start += 5)
        for (int f = 0; f < 40; ++f) {
          loader.poll(ctx);
          loader.begin_frame();
          for (int i = start; i < start + 66; ++i) loader.request(faces[static_cast<std::size_t>(i % 70)]);
          loader.apply(ctx);
          peak_kept = std::max(peak_kept, loader.kept_bytes());
          peak_entries = std::max(peak_entries, loader.kept_entries());
          ++frames;
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    std::printf("70 faces cycling (%d frames, %.0f ms): peak kept %zu entries, %.1f MiB of font bytes; "
                "process peak RSS %.1f MiB (%.1f MiB before the loader); %llu loads, %llu failures, %zu refused at the end\n",
                frames, ms_since(t0), peak_entries, peak_kept / 1048576.0, peak_rss_kib() / 1024.0,
                rss_before / 1024.0, static_cast<unsigned long long>(loader.requests_sent()),
                static_cast<unsigned long long>(loader.failures()),
                static_cast<std::size_t>(std::count_if(faces.begin(), faces.end(),
                                                       [&](const auto& f) { return loader.is_refused(f.id); })));
  }
  // Comes after the block above, so the loader is destroyed before its font files are removed.
  fs::remove_all(dir);
  const fs::path arabic = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
  const fs::path cjk = largest("/usr/share/fonts", ".ttc");

  // A face that cannot be parsed is reported and skipped; the rounds use the first face of the
  // file.
  for (const auto& [what, path] : {std::pair{"Arabic face", arabic}, std::pair{"largest CJK collection", cjk}}) {
    auto recs = fontindex::parse_font_file(path);
    if (!recs) {
      std::printf("%s: %s cannot be parsed\n", what, path.c_str());
      continue;
    }
    double total = 0, worst = 0;
    for (int r = 0; r < rounds; ++r) {
      const double ms = request_to_drawable(recs->front());
      total += ms;
      worst = std::max(worst, ms);
    }
    std::printf("request to drawable, %s (%s, %.1f MiB): mean %.1f ms, worst %.1f ms over %d rounds\n", what,
                path.filename().c_str(), fs::file_size(path) / 1048576.0, total / rounds, worst, rounds);
  }

  const std::pair<const char*, fs::path> pages[] = {
      {"Latin", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
      {"CJK", cjk},
      {"colour emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"},
      {"symbol", "/usr/share/wine/fonts/marlett.ttf"},
  };
  for (const auto& [what, path] : pages) {
    const auto bytes = read_file(path);
    // With 8 columns the row count is the cell count rounded up to a multiple of 8 and divided by
    // 8: 64 cells give 8 rows, 16 give 2 and 13 give 2. The printed drawable count comes from the
    // last round that listed any.
    for (std::size_t cells : {std::size_t{16}, std::size_t{64}}) {
      double list_ms = 0, page_ms = 0;
      std::size_t got = 0;
      for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        auto pairs = mapped_characters_limit(bytes, 0, 65535, cells);
        list_ms += ms_since(t0);
        if (!pairs || pairs->empty()) break;
        got = pairs->size();
        t0 = Clock::now();
        auto page = render_page(bytes, 0, *pairs, 8, static_cast<int>((pairs->size() + 7) / 8));
        page_ms += ms_since(t0);
      }
      std::printf("glyph page, %s, %zu cells (%zu drawable): listing %.1f ms, rendering %.1f ms\n", what, cells, got,
                  list_ms / rounds, page_ms / rounds);
    }
  }

  return 0;
}
