// Replays fuzz inputs without libFuzzer: every file named, and every file under every folder
// named, is fed once to the target. Used by the ordinary test run over the seed corpora.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define VO_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VO_REPLAY_SANITIZED 1
#endif
#endif
#ifdef VO_REPLAY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The input being replayed, named when the process dies on it.
char g_current[4096];

void name_current_input() {
  const char prefix[] = "while replaying ";
  [[maybe_unused]] ssize_t r = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  r = write(STDERR_FILENO, g_current, std::strlen(g_current));
  r = write(STDERR_FILENO, "\n", 1);
}

void on_fatal_signal(int sig) {
  name_current_input();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

bool read_file(const fs::path& p, std::vector<std::uint8_t>& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      for (const auto& e : fs::recursive_directory_iterator(arg, ec))
        if (e.is_regular_file()) inputs.push_back(e.path());
      if (ec) {
        std::fprintf(stderr, "cannot list %s: %s\n", argv[i], ec.message().c_str());
        return 2;
      }
    } else {
      inputs.push_back(arg);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 2;
  }
  for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, on_fatal_signal);
#ifdef VO_REPLAY_SANITIZED
  __sanitizer_set_death_callback(name_current_input);
#endif
  std::vector<std::uint8_t> bytes;
  for (const auto& p : inputs) {
    if (!read_file(p, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", p.c_str());
      return 2;
    }
    std::snprintf(g_current, sizeof g_current, "%s", p.c_str());
    // A copy of exactly the input's size, so that a read past the end is caught.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
