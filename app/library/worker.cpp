// Sections: helpers · parse pool · the scan · first steps · file loop · last step · entry points
#include "library/worker.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <system_error>
#include <string_view>
#include <thread>

#include "library/storage.h"
#include "vo/base/file.h"
#include "vo/base/parts.h"
#include "vo/base/heap.h"
#include "vo/base/ordered_pool.h"
#include "vo/base/path.h"
#include "vo/base/trace.h"
#include "vo/base/utf8.h"
#include "vo/fontcache/budget.h"
#include "vo/fontcache/lent_faces.h"
#include "vo/fontindex/cmap.h"
#include "vo/fontindex/coverage.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/parser.h"
#include "vo/fontindex/sfnt.h"
#include "vo/langs/catalogue.h"
#include "vo/langs/detect.h"

namespace vofont {
namespace fs = std::filesystem;
using vo::fontindex::FaceId;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;
using Clock = std::chrono::steady_clock;
using vo::base::trace::Component;

// ---- helpers ------------------------------------------------------------------------------------

namespace {

SkipReason reason_for(const CachedFile& entry, std::uint64_t max_file_bytes) {
  return entry.stamp.size > max_file_bytes ? SkipReason::too_large(max_file_bytes)
                                           : SkipReason::invalid_font();
}

// The entry's record of the full missing lists: those longer than a record carries.
std::vector<PartialMissing> partial_missing_of(const std::vector<FaceRecord>& faces) {
  std::vector<PartialMissing> partial(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i)
    for (const auto& lang : faces[i].languages)
      if (lang.grade == Grade::Partial && lang.missing.size() > vo::fontindex::kMaxMissingChars)
        partial[i].emplace_back(lang.code,
                                vo::base::to_utf8(std::u32string(lang.missing.begin(), lang.missing.end())));
  return partial;
}

// Faces of the entries, copied side by side: a large library is thousands of records.
std::vector<FaceRecord> faces_of(const std::vector<const CachedFile*>& files) {
  const auto picked = vo::fontcache::first_faces<const CachedFile, const FaceRecord>(files);
  std::vector<FaceRecord> out(picked.size());
  vo::base::in_parts(picked.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) out[i] = *picked[i];
  });
  return out;
}
// Same, taking the faces out of entries that are no longer needed.
std::vector<FaceRecord> take_faces(const std::vector<FaceRecord*>& picked) {
  std::vector<FaceRecord> out;
  out.reserve(picked.size());
  for (FaceRecord* face : picked) out.push_back(std::move(*face));
  return out;
}

// The entries of two maps with distinct paths, in path order.
std::vector<CachedFile*> merged(CacheFiles& a, CacheFiles& b) {
  std::vector<CachedFile*> out;
  out.reserve(a.size() + b.size());
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() || j != b.end()) {
    if (j == b.end() || (i != a.end() && vo::base::compare_paths(i->first, j->first) < 0)) out.push_back(&(i++)->second);
    else out.push_back(&(j++)->second);
  }
  return out;
}

// A changed or new file as the cache will hold it: parsed, its cut missing lists completed,
// measured. An entry without faces for a file that cannot be read or parsed, or that changed
// while it was parsed.
CachedFile parse_entry(const fs::path& path, const Stamp& stamp, const vo::fontindex::Limits& limits) {
  CachedFile entry;
  entry.stamp = stamp;
  auto refused = [&](const std::string& why) {
    vo::base::trace::emit(Component::Parse, [&] { return "refused " + path.string() + ": " + why; });
  };
  if (stamp.size > limits.max_file_bytes) {
    refused("larger than " + std::to_string(limits.max_file_bytes) + " bytes");
  } else if (auto bytes = vo::fontindex::read_bounded(path, limits); !bytes) {
    refused(bytes.error().message());
  } else if (auto faces = vo::fontindex::parse_font(*bytes, path, limits); !faces) {
    refused(faces.error().message());
  } else if (auto again = vo::fontcache::read_stamp(path); !again || *again != stamp) {
    refused("changed while it was read");
  } else {
    // On failure the records keep their cut lists.
    (void)vo::fontindex::coverage::complete_missing(*bytes, *faces, limits);
    entry.partial_missing = partial_missing_of(*faces);
    entry.faces = std::move(*faces);
  }
  if (!vo::fontcache::measure_entry(entry)) entry.encoded_size = vo::fontcache::kCacheEntryBytes;
  return entry;
}

// ---- parse pool ---------------------------------------------------------------------------------

using StampRead = std::expected<Stamp, vo::base::IoError>;

// What the file loop needs of one file: its stamp now, and its parsed entry unless the cached
// one still holds.
struct FileResult {
  StampRead stamp;
  std::optional<CachedFile> parsed;
};

// Reads stamps and parses files on every core, a bounded distance ahead of the file loop,
// which takes the results one by one in path order; so events, their order and the cache stay
// what a single thread would produce. A file whose stamp was read already and needs no parse
// is answered by the loop itself: a warm scan wakes no helper. Stops (after the files in hand)
// when destroyed.
class ParsePool {
 public:
  // `files` outlives the pool; the loop may move a file's path away once it took its result.
  ParsePool(const std::vector<fs::path>& files, std::vector<std::optional<Stamp>> cached,
            std::vector<std::optional<StampRead>> known, const vo::fontindex::Limits& limits, unsigned threads)
      : files_(files),
        cached_(std::move(cached)),
        known_(std::move(known)),
        limits_(limits),
        pool_(files_.size(), unsettled(), [this](std::size_t i) { return handle(i); }, shape(threads)) {}

  // The result of file i; files are taken in order, each once.
  FileResult take(std::size_t i) {
    if (settled(i)) return FileResult{*known_[i], std::nullopt};
    return pool_.take(i);
  }

 private:
  static vo::base::PoolShape shape(unsigned threads) {
    const unsigned cores = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    return {.threads = cores, .ahead = 8 * static_cast<std::size_t>(cores) + 32, .thread_name = "vofont-parse"};
  }
  // Its stamp is known and no parse follows: read before (an error) or what the cache holds.
  bool settled(std::size_t i) const {
    return known_[i] && (!*known_[i] || (cached_[i] && *cached_[i] == **known_[i]));
  }
  std::vector<std::size_t> unsettled() const {
    std::vector<std::size_t> work;
    for (std::size_t i = 0; i < files_.size(); ++i)
      if (!settled(i)) work.push_back(i);
    return work;
  }
  FileResult handle(std::size_t i) const {
    FileResult r{known_[i] ? *known_[i] : vo::fontcache::read_stamp(files_[i]), std::nullopt};
    if (r.stamp && !(cached_[i] && *cached_[i] == *r.stamp)) r.parsed = parse_entry(files_[i], *r.stamp, limits_);
    return r;
  }

  const std::vector<fs::path>& files_;
  const std::vector<std::optional<Stamp>> cached_;     // the old cache's stamp of each file
  const std::vector<std::optional<StampRead>> known_;  // its stamp when already read this scan
  const vo::fontindex::Limits limits_;
  vo::base::OrderedPool<FileResult> pool_;
};

// ---- the scan -----------------------------------------------------------------------------------

// One scan, step by step: each step leaves what the later ones need in the members. A step
// that sends returns false once the interface has dropped its receiver: the scan then stops.
class Scan {
 public:
  Scan(vo::base::Sender<ScanEvent> events, const Repaint& repaint, const DataDir& data_dir,
       const ScanConfig& config)
      : events_(std::move(events)),
        repaint_(repaint),
        data_dir_(data_dir),
        config_(config),
        budget_(config.cache_node_budget) {}

  void run() {
    if (!send_profile()) return;
    start_walk();
    load_old_cache();
    if (!send_unchanged_faces()) return;
    if (!send_progress(0, 0, roots_.rejected)) return;
    end_walk();
    pair_with_cache();
    if (!take_files()) return;
    finish();
  }

 private:
  bool send_profile();
  void start_walk();
  void end_walk();
  void load_old_cache();
  bool send_unchanged_faces();
  std::vector<CachedFile*> unchanged_files(SkippedFiles& skipped);
  void pair_with_cache();
  bool take_files();
  void take_file(fs::path& path, FileResult result, CacheFiles::iterator cached);
  void keep(fs::path& path, CachedFile entry, bool parsed);
  bool report_progress();
  void finish();
  bool faces_back(const std::vector<CachedFile*>& library);
  bool send_last(std::vector<FaceRecord*> picked, bool same_faces, std::optional<std::string> warning);

  bool send(ScanEvent event) {
    if (events_.send(std::move(event))) return false;
    if (repaint_) repaint_();
    return true;
  }
  bool send_progress(std::uint64_t done, std::uint64_t total, std::uint64_t skipped) {
    last_progress_ = Clock::now();
    return send(Progress{done, total, skipped});
  }
  bool out_of_time() const { return Clock::now() - walk_start_ >= kScanTimeLimit; }
  bool under_roots(const fs::path& p) const {
    for (const auto& r : roots_.folders)
      if (vo::base::is_within(p, r)) return true;
    return false;
  }

  vo::base::Sender<ScanEvent> events_;
  const Repaint& repaint_;
  const DataDir& data_dir_;
  const ScanConfig& config_;
  const vo::fontindex::Limits limits_;
  Clock::time_point last_progress_;

  Roots roots_;
  Clock::time_point walk_start_;
  vo::fontindex::FolderWalk walk_;  // its `skipped` and `limit` count the whole scan's

  CacheFiles old_;  // the old cache, its entries moved out as their files are met
  std::optional<std::string> cache_warning_;
  // Stamps read for the first list serve the file loop too: a file is looked at once per
  // scan. One place for each entry of the old cache, in its order.
  std::vector<std::optional<StampRead>> stamps_read_;

  // The first list: cached faces moved out of their entries, which take them back if the cache
  // is written or the final list differs.
  FaceList cached_faces_;
  vo::fontcache::LentFaces lent_;
  bool faces_sent_ = false;

  std::vector<fs::path> files_;  // found by the walk, in path order
  std::vector<CacheFiles::iterator> cached_;  // each file's old entry, or old_.end()
  std::vector<std::optional<Stamp>> cached_stamps_;
  // Per old entry, in the old cache's order: measured against a smaller catalogue (known
  // before its faces are lent out).
  std::vector<bool> older_entries_;
  std::vector<std::optional<StampRead>> known_stamps_;
  std::optional<ParsePool> pool_;
  std::uint64_t done_ = 0;
  bool loop_progress_sent_ = false;

  CacheFiles fresh_;     // the new cache
  CacheFiles uncached_;  // kept in the library, left out of the cache file
  std::vector<CachedFile> dropped_;  // entries past the limits, kept while `lent_` points into them
  vo::fontcache::CacheBudget budget_;
  std::size_t visited_ = 0;  // old entries met again, each once
  bool changed_ = false;     // whether the cache file must be written

  // Last: stopped and joined before the walk it fills and the roots it reads go.
  std::jthread walker_;
};

// ---- first steps --------------------------------------------------------------------------------

// 1. The language profile to use.
bool Scan::send_profile() {
  auto detected = vo::langs::detect();
  ProfileReady ready;
  if (!data_dir_) {
    ready.profile = vo::langs::Profile::from_detected_with_fallback(detected, "en");
    ready.warning = data_dir_.error();
  } else if (auto loaded = storage::load_profile(*data_dir_, detected)) {
    ready.profile = std::move(*loaded);
  } else {
    ready.profile = vo::langs::Profile::from_detected_with_fallback(detected, "en");
    ready.warning = std::move(loaded.error());
  }
  ready.detected = std::move(detected);
  if (data_dir_) ready.data_dir = vo::base::display(*data_dir_);
  return send(std::move(ready));
}

// 2. The roots and the folder walk. The walk needs nothing of the cache: it runs beside the
// cache's load and the first list, and the file loop waits for it. A scan that stops early
// stops it too.
void Scan::start_walk() {
  roots_ = scan_roots(config_);
  walk_start_ = Clock::now();
  walk_.max_folders = kMaxFoldersRead;
  walk_.max_depth = kMaxFolderDepth;
  walk_.max_entries = kMaxEntriesExamined;
  walk_.max_files = kMaxFontFiles;
  walk_.max_path_memory = kMaxPathMemory;
  walk_.skipped = roots_.rejected;
  try {
    walker_ = std::jthread([this](std::stop_token stop) {
      vo::base::advise_thread_heap();
      walk_.out_of_time = [this, stop] { return stop.stop_requested() || out_of_time(); };
      vo::fontindex::walk_font_folders(roots_.folders, walk_);
    });
  } catch (const std::system_error&) {
    // Without a thread the walk runs in its place, in end_walk.
  }
}

void Scan::end_walk() {
  if (walker_.joinable()) {
    walker_.join();
  } else {
    walk_.out_of_time = [this] { return out_of_time(); };
    vo::fontindex::walk_font_folders(roots_.folders, walk_);
  }
}

// 3. The old cache; a copy it leaves unmade is made later, if needed at all.
void Scan::load_old_cache() {
  if (!data_dir_) return;
  const bool missing = !fs::exists(fs::symlink_status(*data_dir_ / vo::fontcache::kCacheFileName));
  CacheLoad load = vo::fontcache::load_cache(*data_dir_, vo::fontcache::CopyFaces::Later);
  old_ = std::move(load.files);
  cache_warning_ = std::move(load.warning);
  changed_ = missing || cache_warning_.has_value();
}

// 4. The skipped files and the faces of unchanged cached files, at once.
bool Scan::send_unchanged_faces() {
  SkippedFiles skipped;
  const std::vector<CachedFile*> unchanged = unchanged_files(skipped);
  const std::uint64_t count = roots_.rejected + skipped.files.size();
  if (!send(std::move(skipped))) return false;
  vo::fontcache::make_needed_copies(old_, unchanged);
  if (unchanged.empty()) return true;
  cached_faces_ = lent_.lend(unchanged);
  if (!send(Faces{cached_faces_, cache_warning_, count})) return false;
  // The library now holds every unchanged face: a list of the first parsed files would shrink
  // it until the final list arrives.
  faces_sent_ = true;
  return true;
}

// The old entries under the roots whose files have not changed, in path order; those without
// faces go to `skipped`. The stamps read stay for the file loop.
std::vector<CachedFile*> Scan::unchanged_files(SkippedFiles& skipped) {
  stamps_read_.resize(old_.size());
  std::vector<std::pair<const fs::path*, CachedFile*>> cached;
  std::vector<std::size_t> place;  // each one's place in the old cache
  cached.reserve(old_.size());
  place.reserve(old_.size());
  std::size_t k = 0;
  for (auto& [path, entry] : old_) {
    if (under_roots(path)) {
      cached.emplace_back(&path, &entry);
      place.push_back(k);
    }
    ++k;
  }
  vo::base::in_parts(cached.size(), [&](std::size_t begin, std::size_t end) {
    vo::fontcache::StampReader stamps;
    for (std::size_t i = begin; i < end; ++i) stamps_read_[place[i]] = stamps.read(*cached[i].first);
  });
  older_entries_.assign(old_.size(), false);
  std::vector<CachedFile*> unchanged;
  for (std::size_t i = 0; i < cached.size(); ++i) {
    const auto& [path, entry] = cached[i];
    older_entries_[place[i]] = vo::fontcache::measured_by_older_catalogue(*entry);
    const StampRead& stamp = *stamps_read_[place[i]];
    if (!stamp || *stamp != entry->stamp) continue;
    if (entry->face_count() == 0)
      skipped.files.push_back({reason_for(*entry, limits_.max_file_bytes), *path, entry->stamp.size});
    else
      unchanged.push_back(entry);
  }
  return unchanged;
}

// 5. Each file found with its old entry: both are in path order, so one walk pairs them.
void Scan::pair_with_cache() {
  files_ = std::move(walk_.files);
  cached_.assign(files_.size(), old_.end());
  cached_stamps_.reserve(files_.size());
  known_stamps_.reserve(files_.size());
  auto next_old = old_.begin();
  std::size_t next_place = 0;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const fs::path& path = files_[i];
    int order = -1;
    while (next_old != old_.end() && (order = vo::base::compare_paths(next_old->first, path)) < 0) {
      ++next_old;
      ++next_place;
    }
    std::optional<StampRead> known;
    if (next_old != old_.end() && order == 0) {
      cached_[i] = next_old;
      // A stamp read under the same spelling of the path is this file's.
      if (next_old->first.native() == path.native()) known = std::move(stamps_read_[next_place]);
    }
    const auto it = cached_[i];
    // An entry from a build with fewer languages is parsed again, as a changed file is.
    const bool current = it != old_.end() && !(next_place < older_entries_.size() && older_entries_[next_place]);
    cached_stamps_.push_back(current ? std::optional<Stamp>(it->second.stamp) : std::nullopt);
    known_stamps_.push_back(std::move(known));
  }
}

// ---- file loop ----------------------------------------------------------------------------------

// 6. The files in path order: each one's old entry if it still holds, else a new one.
bool Scan::take_files() {
  const std::uint64_t total = files_.size();
  pool_.emplace(files_, std::move(cached_stamps_), std::move(known_stamps_), limits_, config_.parse_threads);
  for (fs::path& path : files_) {
    if (out_of_time()) {
      vo::base::trace::emit(Component::Scan, [&] {
        return "out of time after " + std::to_string(done_) + " of " + std::to_string(total) + " files";
      });
      walk_.skipped += total - done_;
      walk_.limit = true;
      break;
    }
    FileResult result = pool_->take(done_);
    take_file(path, std::move(result), cached_[done_]);
    ++done_;
    if (!report_progress()) return false;
  }
  return true;
}

void Scan::take_file(fs::path& path, FileResult result, CacheFiles::iterator cached) {
  if (!result.stamp) {
    ++walk_.skipped;
  } else if (!result.parsed) {
    ++visited_;
    keep(path, std::move(cached->second), false);  // the old entry is not looked at again
  } else {
    if (cached != old_.end()) {
      ++visited_;
      changed_ = true;  // its cached entry is out of date whatever happens to the new one
    }
    keep(path, std::move(*result.parsed), true);
  }
}

// Into the new cache, the library only, or nowhere, as the cache's budget allows.
void Scan::keep(fs::path& path, CachedFile entry, bool parsed) {
  using Room = vo::fontcache::CacheBudget::Room;
  const Room room = budget_.charge(path, entry);
  if (room != Room::Unwritten) changed_ = changed_ || parsed;  // a parse left unwritten leaves the file as it was
  if (room == Room::None) {
    vo::base::trace::emit(Component::Scan, [&] { return "past the cache's face or byte limit, left out: " + path.string(); });
    ++walk_.skipped;
    walk_.limit = true;
    dropped_.push_back(std::move(entry));
    return;
  }
  if (room == Room::Unwritten)
    vo::base::trace::emit(Component::Scan, [&] { return "past what the cache's next load accepts, not written: " + path.string(); });
  if (entry.face_count() == 0) ++walk_.skipped;
  CacheFiles& into = room == Room::Written ? fresh_ : uncached_;
  into.emplace_hint(into.end(), std::move(path), std::move(entry));  // in path order
}

// Progress now and then; before the first, the faces parsed so far when none were sent yet.
bool Scan::report_progress() {
  const bool due = done_ % 32 == 0 || Clock::now() - last_progress_ >= std::chrono::milliseconds(100) ||
                   (!loop_progress_sent_ && budget_.faces() > 15);
  if (!due) return true;
  if (!faces_sent_ && (!fresh_.empty() || !uncached_.empty())) {
    const auto all = merged(fresh_, uncached_);
    if (!send(Faces{faces_of(std::vector<const CachedFile*>(all.begin(), all.end())), std::nullopt, walk_.skipped}))
      return false;
    faces_sent_ = true;
  }
  if (!send_progress(done_, files_.size(), walk_.skipped)) return false;
  loop_progress_sent_ = true;
  return true;
}

// ---- last step ----------------------------------------------------------------------------------

// 7. The end of the walk, the final list, the new cache and the last events.
void Scan::finish() {
  const std::uint64_t total = files_.size();
  if (!send_progress(total, total, walk_.skipped)) return;
  if (visited_ != old_.size()) changed_ = true;
  const auto library = merged(fresh_, uncached_);
  const bool same_faces = faces_back(library);
  vo::base::trace::emit(Component::Scan, [&] {
    return std::to_string(total) + " files, " + std::to_string(visited_) + " of " + std::to_string(old_.size()) +
           " cached entries met again; the final list is " + (same_faces ? "the cached one again" : "new") +
           "; the cache file is " + (changed_ && data_dir_ ? "rewritten" : "left as it was");
  });
  std::vector<FaceRecord*> picked;
  if (!same_faces) picked = vo::fontcache::first_faces<CachedFile, FaceRecord>(library);

  std::optional<std::string> limit_warning;
  if (walk_.limit) limit_warning = kLimitWarning;
  std::optional<std::string> save_warning;
  if (changed_ && data_dir_) save_warning = vo::fontcache::save_cache(*data_dir_, fresh_);
  std::optional<std::string> warning;
  for (const auto* part : {&cache_warning_, &limit_warning, &save_warning}) {
    if (!*part) continue;
    warning = warning ? *warning + "\n" + **part : **part;
  }
  if (!send_last(std::move(picked), same_faces, std::move(warning))) return;
  vo::base::free_at_exit(std::move(fresh_));
  vo::base::free_at_exit(std::move(uncached_));
  vo::base::free_at_exit(std::move(old_));
  vo::base::free_at_exit(std::move(dropped_));
}

// Whether the final list is the cached one: made of the very same files, in the same order.
// Otherwise, or when the cache is written, the lent faces go back to their entries and the
// copies are made from them.
bool Scan::faces_back(const std::vector<CachedFile*>& library) {
  const bool same_faces = lent_.same_files(library);
  if (changed_ || !same_faces) {
    lent_.give_back(cached_faces_.view());
    for (auto* group : {&fresh_, &uncached_})
      for (auto& [path, entry] : *group) vo::fontcache::make_faces(entry);
  }
  return same_faces;
}

// The files that gave no face, then the final list; the channel is closed after it.
bool Scan::send_last(std::vector<FaceRecord*> picked, bool same_faces, std::optional<std::string> warning) {
  SkippedFiles skipped;
  for (const auto* group : {&fresh_, &uncached_})
    for (const auto& [path, entry] : *group)
      if (entry.face_count() == 0)
        skipped.files.push_back({reason_for(entry, limits_.max_file_bytes), path, entry.stamp.size});
  std::sort(skipped.files.begin(), skipped.files.end(), [](const SkippedFile& a, const SkippedFile& b) {
    return vo::base::compare_paths(a.path, b.path) < 0;
  });
  if (!send(std::move(skipped))) return false;
  // The worker lets go of the list it sends: its receiver may then take the records over.
  send(Faces{same_faces ? std::move(cached_faces_) : FaceList(take_faces(picked)), std::move(warning),
             walk_.skipped});
  cached_faces_ = FaceList();
  // Close the channel before the entries are freed: the receiver need not wait for that.
  { auto closed = std::move(events_); }
  return true;
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------------

std::string to_string(const SkipReason& reason) {
  if (reason.kind == SkipReason::Kind::InvalidFont) return "InvalidFont";
  return "TooLarge { limit_bytes: " + std::to_string(reason.limit_bytes) + " }";
}

const char* event_name(const ScanEvent& event) {
  static constexpr const char* kNames[] = {"ProfileReady", "Progress", "Faces", "SkippedFiles",
                                           "StartFailed"};
  return kNames[event.index()];
}

std::vector<fs::path> default_font_roots() {
  std::vector<fs::path> roots = {"/System/Library/Fonts", "/Library/Fonts"};
  const auto home = vo::base::home_dir();
  if (home) roots.push_back(*home / "Library" / "Fonts");
  roots.emplace_back("/usr/share/fonts");
  roots.emplace_back("/usr/local/share/fonts");
  if (const auto data = vo::base::local_data_dir()) roots.push_back(*data / "fonts");
  if (home) roots.push_back(*home / ".fonts");
  return roots;
}

ScanConfig ScanConfig::from_environment() {
  ScanConfig c;
  c.default_roots = default_font_roots();
  if (const char* dirs = std::getenv("VOFONT_FONT_DIRS")) c.font_dirs = dirs;
  return c;
}

std::vector<fs::path> normalise_roots(const std::vector<fs::path>& roots) {
  std::set<fs::path, vo::base::PathLess> kept;
  for (const auto& r : roots) {
    struct stat sb{};
    if (r.empty() || ::lstat(r.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) continue;
    std::error_code ec;
    fs::path canonical = fs::canonical(r, ec);
    if (ec) continue;
    kept.insert(std::move(canonical));
  }
  std::vector<fs::path> out;
  for (const auto& p : kept) {
    bool inside = false;
    for (const auto& other : kept)
      inside = inside || (vo::base::compare_paths(other, p) != 0 && vo::base::is_within(p, other));
    if (!inside) out.push_back(p);
  }
  return out;
}

Roots scan_roots(const ScanConfig& config) {
  Roots r;
  std::vector<fs::path> list = config.default_roots;
  if (config.font_dirs) {
    std::string_view rest = *config.font_dirs;
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view item = rest.substr(0, colon);
      if (!item.empty()) {
        if (normalise_roots({fs::path(item)}).empty()) ++r.rejected;
        else list.emplace_back(item);
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  r.folders = normalise_roots(list);
  return r;
}

void run_scan(vo::base::Sender<ScanEvent> events, const Repaint& repaint, const DataDir& data_dir,
              const ScanConfig& config) {
  Scan(std::move(events), repaint, data_dir, config).run();
}

vo::base::Receiver<ScanEvent> start_scan(Repaint repaint, DataDir data_dir, ScanConfig config) {
  auto [tx, rx] = vo::base::channel<ScanEvent>(kScanEventCapacity);
  vo::base::Sender<ScanEvent> failure_tx = tx;
  try {
    std::thread worker([tx = std::move(tx), repaint, data_dir = std::move(data_dir),
                        config = std::move(config)]() mutable {
      ::pthread_setname_np(::pthread_self(), "vofont-index");
      vo::base::advise_thread_heap();
      run_scan(std::move(tx), repaint, data_dir, config);
    });
    worker.detach();
  } catch (const std::system_error& e) {
    failure_tx.try_send(ScanEvent(StartFailed{std::string("Cannot start the font scan: ") + e.what()}));
    if (repaint) repaint();
  }
  return std::move(rx);
}

}  // namespace vofont
