#pragma once
// The scan worker: one background thread ("vofont-index") that settles the language profile,
// offers the cached faces of unchanged files at once, walks the font folders under hard
// limits, re-parses only changed files, rewrites the cache and reports everything as owned
// events over a bounded channel. It never touches interface state; after each event it calls
// the repaint callable it was given.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "library/face_list.h"
#include "vo/fontcache/cache.h"
#include "vo/base/channel.h"
#include "vo/fontindex/model.h"
#include "vo/langs/profile.h"

namespace vofont {

// The cache types the scan works with.
using vo::fontcache::CachedFile;
using vo::fontcache::CacheFiles;
using vo::fontcache::CacheLoad;
using vo::fontcache::PartialMissing;
using vo::fontcache::Stamp;

struct SkipReason {
  enum class Kind : std::uint8_t { TooLarge, InvalidFont };
  Kind kind = Kind::InvalidFont;
  std::uint64_t limit_bytes = 0;  // TooLarge only: the size limit the file exceeded

  static SkipReason too_large(std::uint64_t limit) { return {Kind::TooLarge, limit}; }
  static SkipReason invalid_font() { return {}; }
  friend bool operator==(const SkipReason&, const SkipReason&) = default;
};

// "InvalidFont", or "TooLarge { limit_bytes: 33554432 }".
std::string to_string(const SkipReason& reason);

struct SkippedFile {
  SkipReason reason;
  std::filesystem::path path;
  std::uint64_t bytes = 0;  // the file size recorded for it
  friend bool operator==(const SkippedFile&, const SkippedFile&) = default;
};

// The language profile to use; always the first event.
struct ProfileReady {
  vo::langs::Profile profile;
  std::vector<vo::langs::Detected> detected;
  std::optional<std::string> data_dir;  // the data folder as text, when there is one
  std::optional<std::string> warning;
};

struct Progress {
  std::uint64_t done = 0;     // files handled so far
  std::uint64_t total = 0;    // files found
  std::uint64_t skipped = 0;  // skipped so far, rejected roots included
  friend bool operator==(const Progress&, const Progress&) = default;
};

// A complete replacement of the interface's face list. When nothing changed since the cached
// faces were sent, the final event carries the same list again.
struct Faces {
  FaceList faces;
  std::optional<std::string> warning;
  std::uint64_t skipped = 0;
};

struct SkippedFiles {
  std::vector<SkippedFile> files;
};

struct StartFailed {
  std::string message;
};

using ScanEvent = std::variant<ProfileReady, Progress, Faces, SkippedFiles, StartFailed>;

// The event's variant name ("ProfileReady", "Progress", ...).
const char* event_name(const ScanEvent& event);

inline constexpr std::size_t kScanEventCapacity = 8;

// Walk and cache limits of one scan.
inline constexpr std::chrono::seconds kScanTimeLimit{120};
inline constexpr std::uint64_t kMaxFoldersRead = 10'000;
inline constexpr std::uint32_t kMaxFolderDepth = 32;
inline constexpr std::uint64_t kMaxEntriesExamined = 100'000;
inline constexpr std::uint64_t kMaxFontFiles = 20'000;
inline constexpr std::uint64_t kMaxPathMemory = 8'388'608;  // 4 bytes counted per path byte

inline constexpr const char* kLimitWarning =
    "The font scan reached its time, count, or metadata limit; some fonts were skipped";

// The user data folder, or the message explaining why there is none.
using DataDir = std::expected<std::filesystem::path, std::string>;
using Repaint = std::function<void()>;

// Where to look for fonts. from_environment() gives the program's own: the macOS folders,
// the Linux ones, then VOFONT_FONT_DIRS.
struct ScanConfig {
  std::vector<std::filesystem::path> default_roots;
  std::optional<std::string> font_dirs;  // ":"-separated extra folders, as VOFONT_FONT_DIRS
  // JSON nodes the new cache file may hold: what its next load accepts. Entries past it stay
  // in the library but are not written.
  std::uint64_t cache_node_budget = vo::fontcache::kCacheNodeLimit;
  // Threads that parse files beside the worker: 0 for one per core.
  unsigned parse_threads = 0;
  static ScanConfig from_environment();
};

// The platform's default font folders, in order (missing ones drop out when normalised).
std::vector<std::filesystem::path> default_font_roots();

struct Roots {
  std::vector<std::filesystem::path> folders;  // canonical, sorted, none inside another
  std::uint64_t rejected = 0;                  // extra entries that named no usable folder
};

// Keeps real directories (a symbolic link is dropped), canonical and absolute, without
// duplicates, sorted by path, without roots inside other roots.
std::vector<std::filesystem::path> normalise_roots(const std::vector<std::filesystem::path>& roots);
Roots scan_roots(const ScanConfig& config);

// Starts the worker thread and returns the receiving end. Dropping the receiver makes the
// worker stop at its next send.
vo::base::Receiver<ScanEvent> start_scan(Repaint repaint, DataDir data_dir,
                                         ScanConfig config = ScanConfig::from_environment());

// The worker's whole run on the calling thread (start_scan runs this on its own thread).
void run_scan(vo::base::Sender<ScanEvent> events, const Repaint& repaint, const DataDir& data_dir,
              const ScanConfig& config);

}  // namespace vofont
