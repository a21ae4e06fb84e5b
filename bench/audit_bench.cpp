// Audit time per face and peak memory for a small Arabic folder and a CJK folder. Each audit
// runs in a child process so that its peak resident size is its own; an empty folder's audit
// is the baseline. The audit holds one file's bytes at a time, so the peak above the baseline
// should follow the largest file, not the folder.
//
//   bench_audit [ROUNDS]       (default 3; the fonts come from the Debian font packages)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/audit.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  const char* name;
  std::vector<fs::path> fonts;
  int copies = 1;  // each font copied this many times under other names
};

struct Result {
  double wall_ms = 0;
  std::uint64_t faces = 0;
  std::uint64_t lines = 0;
  long peak_kib = 0;
  bool ok = false;
};

// Audits `dir` in a child; the child reports its counters through a pipe.
Result audit_in_child(const fs::path& dir) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto r = vofont::audit::run(dir);
    unsigned long long v[2] = {r ? r->faces : 0, r ? r->laid_out_lines : 0};
    if (::write(fds[1], v, sizeof v) != sizeof v) std::_Exit(3);
    std::_Exit(r ? 0 : 2);
  }
  ::close(fds[1]);
  unsigned long long v[2] = {0, 0};
  const bool got = ::read(fds[0], v, sizeof v) == sizeof v;
  ::close(fds[0]);
  int status = 0;
  struct rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  Result r;
  r.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  r.faces = v[0];
  r.lines = v[1];
  r.peak_kib = ru.ru_maxrss;
  r.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path noto = "/usr/share/fonts/truetype/noto";
  const std::vector<Folder> folders = {
      {"empty (baseline)", {}},
      {"Arabic", {noto / "NotoNaskhArabic-Regular.ttf", noto / "NotoNaskhArabic-Bold.ttf",
                  noto / "NotoKufiArabic-Regular.ttf", noto / "NotoSansArabic-Regular.ttf"}},
      {"CJK", {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
               "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}},
      // Three times the folder, the same largest file: the peak should not move.
      {"CJK x3", {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                  "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}, 3},
  };
  const fs::path base = fs::temp_directory_path() / ("vo-bench-audit-" + std::to_string(::getpid()));
  long baseline_kib = 0;
  std::printf("%-17s %6s %6s %10s %12s %10s %10s %10s %10s\n", "folder", "files", "faces", "lines",
              "ms/face(med)", "peak MiB", "+base MiB", "largest", "folder");
  for (const Folder& f : folders) {
    const fs::path dir = base / f.name;
    fs::create_directories(dir);
    std::uintmax_t largest = 0, total = 0;
    bool missing = false;
    for (const fs::path& p : f.fonts) {
      if (!fs::exists(p)) {
        std::printf("%-17s skipped: %s is not installed\n", f.name, p.c_str());
        missing = true;
        break;
      }
      for (int c = 0; c < f.copies; ++c) {
        const std::string name = (c ? std::to_string(c) + "-" : "") + p.filename().string();
        fs::copy_file(p, dir / name, fs::copy_options::overwrite_existing);
        total += fs::file_size(p);
      }
      largest = std::max(largest, fs::file_size(p));
    }
    if (missing) continue;
    std::vector<double> per_face;
    Result last;
    for (int i = 0; i < rounds; ++i) {
      last = audit_in_child(dir);
      if (!last.ok) break;
      per_face.push_back(last.faces ? last.wall_ms / static_cast<double>(last.faces) : last.wall_ms);
    }
    if (!last.ok) {
      std::printf("%-17s audit failed\n", f.name);
      continue;
    }
    std::sort(per_face.begin(), per_face.end());
    if (f.fonts.empty()) baseline_kib = last.peak_kib;
    auto mib = [](double kib) { return kib / 1024.0; };
    std::printf("%-17s %6zu %6llu %10llu %12.1f %10.1f %10.1f %10.1f %10.1f\n", f.name, f.fonts.size() * static_cast<std::size_t>(f.copies),
                static_cast<unsigned long long>(last.faces), static_cast<unsigned long long>(last.lines),
                per_face[per_face.size() / 2], mib(static_cast<double>(last.peak_kib)),
                mib(static_cast<double>(last.peak_kib - baseline_kib)), static_cast<double>(largest) / 1048576.0,
                static_cast<double>(total) / 1048576.0);
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  double load[3] = {0, 0, 0};
  if (::getloadavg(load, 3) > 0) std::printf("load average %.2f\n", load[0]);
}
