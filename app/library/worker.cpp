#include "library/worker.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <set>
#include <system_error>
#include <string_view>
#include <thread>
#include <unordered_set>

#include "library/storage.h"
#include "vo/base/file.h"
#include "vo/base/parts.h"
#include "vo/base/heap.h"
#include "vo/base/path.h"
#include "vo/base/utf8.h"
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

// The faces of the entries in path order, a FaceId met before dropped (first path wins). By
// sorting rather than a set: a large library is thousands of faces, and a node each costs more
// than the rest of the work.
template <typename Entry, typename Face>
std::vector<Face*> first_faces(const std::vector<Entry*>& files) {
  std::vector<Face*> all;
  for (Entry* entry : files)
    for (Face& face : entry->faces) all.push_back(&face);
  std::vector<std::uint32_t> by_id(all.size());
  for (std::uint32_t i = 0; i < by_id.size(); ++i) by_id[i] = i;
  std::sort(by_id.begin(), by_id.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (all[a]->id != all[b]->id) return all[a]->id < all[b]->id;
    return a < b;  // path order within a run
  });
  std::vector<char> keep(all.size(), 0);
  for (std::size_t k = 0; k < by_id.size(); ++k)
    keep[by_id[k]] = k == 0 || all[by_id[k - 1]]->id != all[by_id[k]]->id;  // the first of its run
  std::vector<Face*> out;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (keep[i]) out.push_back(all[i]);
  return out;
}

// Faces of the entries, copied side by side: a large library is thousands of records.
std::vector<FaceRecord> faces_of(const std::vector<const CachedFile*>& files) {
  const auto picked = first_faces<const CachedFile, const FaceRecord>(files);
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
  if (stamp.size <= limits.max_file_bytes) {
    auto bytes = vo::fontindex::read_bounded(path, limits);
    if (bytes) {
      auto faces = vo::fontindex::parse_font(*bytes, path, limits);
      auto again = vo::fontcache::read_stamp(path);
      if (faces && again && *again == stamp) {
        // On failure the records keep their cut lists.
        (void)vo::fontindex::coverage::complete_missing(*bytes, *faces, limits);
        entry.partial_missing = partial_missing_of(*faces);
        entry.faces = std::move(*faces);
      }
    }
  }
  if (!vo::fontcache::measure_entry(entry)) entry.encoded_size = vo::fontcache::kCacheEntryBytes;
  return entry;
}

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
        results_(files_.size()) {
    for (std::size_t i = 0; i < files_.size(); ++i)
      if (!settled(i)) work_.push_back(i);
    const unsigned cores = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    ahead_ = 8 * static_cast<std::size_t>(cores) + 32;
    try {
      for (unsigned i = 0; i < cores && i < work_.size(); ++i)
        threads_.emplace_back([this] {
          ::pthread_setname_np(::pthread_self(), "vofont-parse");
          vo::base::advise_thread_heap();
          work();
        });
    } catch (const std::system_error&) {
      // Fewer helpers, or none: take() then handles its file itself.
    }
  }
  ParsePool(const ParsePool&) = delete;
  ParsePool& operator=(const ParsePool&) = delete;
  ~ParsePool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // The result of file i; files are taken in order, each once.
  FileResult take(std::size_t i) {
    if (settled(i)) return FileResult{*known_[i], std::nullopt};
    std::unique_lock lock(mutex_);
    taken_ = i;
    if (helpers_waiting_ > 0) changed_.notify_all();  // room ahead for them
    if (threads_.empty() && next_ < work_.size() && work_[next_] == i) {
      ++next_;
      lock.unlock();
      return handle(i);
    }
    ++loop_waiting_;
    changed_.wait(lock, [&] { return results_[i].has_value(); });
    --loop_waiting_;
    FileResult r = std::move(*results_[i]);
    results_[i].reset();
    return r;
  }

 private:
  // Its stamp is known and no parse follows: read before (an error) or what the cache holds.
  bool settled(std::size_t i) const {
    return known_[i] && (!*known_[i] || (cached_[i] && *cached_[i] == **known_[i]));
  }
  FileResult handle(std::size_t i) const {
    FileResult r{known_[i] ? *known_[i] : vo::fontcache::read_stamp(files_[i]), std::nullopt};
    if (r.stamp && !(cached_[i] && *cached_[i] == *r.stamp)) r.parsed = parse_entry(files_[i], *r.stamp, limits_);
    return r;
  }
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++helpers_waiting_;
      changed_.wait(lock, [&] { return stop_ || next_ >= work_.size() || work_[next_] < taken_ + ahead_; });
      --helpers_waiting_;
      if (stop_ || next_ >= work_.size()) return;
      const std::size_t i = work_[next_++];
      lock.unlock();
      FileResult r = handle(i);
      lock.lock();
      results_[i] = std::move(r);
      if (loop_waiting_ > 0) changed_.notify_all();
    }
  }

  const std::vector<fs::path>& files_;
  const std::vector<std::optional<Stamp>> cached_;     // the old cache's stamp of each file
  const std::vector<std::optional<StampRead>> known_;  // its stamp when already read this scan
  const vo::fontindex::Limits limits_;
  std::vector<std::size_t> work_;  // the files the helpers handle, in order
  std::vector<std::optional<FileResult>> results_;
  std::size_t ahead_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;   // the next entry of work_ a helper takes up
  std::size_t taken_ = 0;  // the file the loop waits for, or took last
  int helpers_waiting_ = 0;
  int loop_waiting_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

class Scan {
 public:
  Scan(vo::base::Sender<ScanEvent> events, const Repaint& repaint, const DataDir& data_dir,
       const ScanConfig& config)
      : events_(std::move(events)), repaint_(repaint), data_dir_(data_dir), config_(config) {}

  void run();

 private:
  // False once the interface has dropped its receiver: the scan then stops.
  bool send(ScanEvent event) {
    if (events_.send(std::move(event))) return false;
    if (repaint_) repaint_();
    return true;
  }
  bool send_progress(std::uint64_t done, std::uint64_t total, std::uint64_t skipped) {
    last_progress_ = Clock::now();
    return send(Progress{done, total, skipped});
  }

  vo::base::Sender<ScanEvent> events_;
  const Repaint& repaint_;
  const DataDir& data_dir_;
  const ScanConfig& config_;
  Clock::time_point last_progress_;
};

void Scan::run() {
  const vo::fontindex::Limits limits;

  // 1. Profile.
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
  if (!send(std::move(ready))) return;

  // 2. Roots.
  const Roots roots = scan_roots(config_);
  auto under_roots = [&](const fs::path& p) {
    for (const auto& r : roots.folders)
      if (vo::base::is_within(p, r)) return true;
    return false;
  };

  // The folder walk needs nothing of the cache: it runs beside the cache's load and the
  // faces of step 4, and the file loop waits for it. A scan that stops early stops it too.
  const auto walk_start = Clock::now();
  auto out_of_time = [walk_start] { return Clock::now() - walk_start >= kScanTimeLimit; };
  vo::fontindex::FolderWalk w;
  w.max_folders = kMaxFoldersRead;
  w.max_depth = kMaxFolderDepth;
  w.max_entries = kMaxEntriesExamined;
  w.max_files = kMaxFontFiles;
  w.max_path_memory = kMaxPathMemory;
  w.skipped = roots.rejected;
  std::jthread walker;
  try {
    walker = std::jthread([&](std::stop_token stop) {
      vo::base::advise_thread_heap();
      w.out_of_time = [&out_of_time, stop] { return stop.stop_requested() || out_of_time(); };
      vo::fontindex::walk_font_folders(roots.folders, w);
    });
  } catch (const std::system_error&) {
    // Without a thread the walk runs in its place below.
  }

  // 3. Cache.
  CacheFiles old;
  std::optional<std::string> cache_warning;
  bool cache_file_missing = false;
  if (data_dir_) {
    cache_file_missing = !fs::exists(fs::symlink_status(*data_dir_ / vo::fontcache::kCacheFileName));
    CacheLoad load = vo::fontcache::load_cache(*data_dir_, vo::fontcache::CopyFaces::Later);
    old = std::move(load.files);
    cache_warning = std::move(load.warning);
  }

  // 4. Faces of unchanged cached files, at once.
  bool faces_sent = false;
  // The cached faces are moved into the list sent, not copied; `lent` says where each came
  // from, so that they can be put back if the cache is written or the final list differs.
  FaceList cached_faces;
  std::vector<FaceRecord*> lent;
  std::vector<const FaceRecord*> lent_files;  // the faces of each file they came from, in path order
  // Stamps read here serve the file loop too: a file is looked at once per scan. One place for
  // each entry of the old cache, in its order.
  std::vector<std::optional<StampRead>> stamps_read(old.size());
  {
    std::vector<CachedFile*> unchanged;  // in path order, as the cache is
    SkippedFiles skipped;
    std::vector<std::pair<const fs::path*, CachedFile*>> cached;
    std::vector<std::size_t> place;  // each one's place in the old cache
    cached.reserve(old.size());
    place.reserve(old.size());
    std::size_t k = 0;
    for (auto& [path, entry] : old) {
      if (under_roots(path)) {
        cached.emplace_back(&path, &entry);
        place.push_back(k);
      }
      ++k;
    }
    vo::base::in_parts(cached.size(), [&](std::size_t begin, std::size_t end) {
      vo::fontcache::StampReader stamps;
      for (std::size_t i = begin; i < end; ++i) stamps_read[place[i]] = stamps.read(*cached[i].first);
    });
    for (std::size_t i = 0; i < cached.size(); ++i) {
      const auto& [path, entry] = cached[i];
      const StampRead& stamp = *stamps_read[place[i]];
      if (!stamp || *stamp != entry->stamp) continue;
      if (entry->face_count() == 0)
        skipped.files.push_back({reason_for(*entry, limits.max_file_bytes), *path, entry->stamp.size});
      else
        unchanged.push_back(entry);
    }
    const std::uint64_t count = roots.rejected + skipped.files.size();
    if (!send(std::move(skipped))) return;
    // A copy of another file that the load left unmade stays so while an unchanged file before
    // it is its model: the model's faces stand for its own, which the list never shows (first
    // path wins). Any other is made now, while every model's faces are in place.
    {
      std::unordered_set<const FaceRecord*> models;  // faces of the unchanged files so far
      std::unordered_set<const CachedFile*> left_unmade;
      for (const CachedFile* entry : unchanged) {
        if (!entry->unmade)
          models.insert(entry->faces.data());
        else if (models.contains(entry->unmade->model))
          left_unmade.insert(entry);
      }
      for (auto& [path, entry] : old)
        if (entry.unmade && !left_unmade.contains(&entry)) vo::fontcache::make_faces(entry);
    }
    if (!unchanged.empty()) {
      lent = first_faces<CachedFile, FaceRecord>(unchanged);
      for (const CachedFile* entry : unchanged)
        if (!entry->unmade) lent_files.push_back(entry->faces.data());
      std::vector<FaceRecord> faces;
      faces.reserve(lent.size());
      for (FaceRecord* face : lent) faces.push_back(std::move(*face));
      cached_faces = std::move(faces);
      if (!send(Faces{cached_faces, cache_warning, count})) return;
      // The library now holds every unchanged face: a list of the first parsed files would
      // shrink it until the final list arrives.
      faces_sent = true;
    }
  }

  // 5. Start of the scan.
  if (!send_progress(0, 0, roots.rejected)) return;

  // 6. Walk.
  if (walker.joinable()) {
    walker.join();
  } else {
    w.out_of_time = out_of_time;
    vo::fontindex::walk_font_folders(roots.folders, w);
  }

  // 7. Files.
  const std::uint64_t total = w.files.size();
  CacheFiles fresh;
  CacheFiles uncached;  // kept in the library, left out of the cache file
  std::size_t visited = 0;  // old entries met again, each once
  bool changed = cache_file_missing || cache_warning.has_value();
  bool loop_progress_sent = false;
  std::vector<CachedFile> dropped;  // entries past the limits, kept while `lent` points into them
  std::uint64_t new_faces = 0;
  std::uint64_t cache_bytes = 1'024;
  std::uint64_t cache_nodes = vo::fontcache::kCacheFrameNodes;
  std::uint64_t cache_names = 0;
  std::uint64_t done = 0;
  std::vector<fs::path> files = std::move(w.files);
  // The files and the old cache are both in path order: one walk pairs them.
  std::vector<CacheFiles::iterator> cached(files.size(), old.end());
  std::vector<std::optional<Stamp>> cached_stamps;
  std::vector<std::optional<StampRead>> known_stamps;
  cached_stamps.reserve(files.size());
  known_stamps.reserve(files.size());
  auto next_old = old.begin();
  std::size_t next_place = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path& path = files[i];
    int order = -1;
    while (next_old != old.end() && (order = vo::base::compare_paths(next_old->first, path)) < 0) {
      ++next_old;
      ++next_place;
    }
    std::optional<StampRead> known;
    if (next_old != old.end() && order == 0) {
      cached[i] = next_old;
      // A stamp read under the same spelling of the path is this file's.
      if (next_old->first.native() == path.native()) known = std::move(stamps_read[next_place]);
    }
    auto it = cached[i];
    cached_stamps.push_back(it != old.end() ? std::optional<Stamp>(it->second.stamp) : std::nullopt);
    known_stamps.push_back(std::move(known));
  }
  ParsePool pool(files, std::move(cached_stamps), std::move(known_stamps), limits, config_.parse_threads);
  for (fs::path& path : files) {
    if (out_of_time()) {
      w.skipped += total - done;
      w.limit = true;
      break;
    }
    FileResult result = pool.take(done);
    ++done;
    std::optional<CachedFile> entry;
    bool parsed = false;
    if (!result.stamp) {
      ++w.skipped;
    } else if (auto it = cached[done - 1]; !result.parsed) {
      ++visited;
      entry = std::move(it->second);  // the old entry is not looked at again
    } else {
      if (it != old.end()) {
        ++visited;
        changed = true;  // its cached entry is out of date whatever happens to the new one
      }
      parsed = true;
      entry = std::move(result.parsed);
    }

    if (entry) {
      const std::uint64_t cost = entry->encoded_size + 6 * path.native().size() + 16;
      const std::uint64_t node_cost = entry->nodes + vo::fontcache::kCacheNodesPerFile;
      if (new_faces + entry->face_count() > vo::fontcache::kCacheFaceLimit ||
          cache_bytes + cost > vo::fontcache::kCacheFileBytes) {
        changed = changed || parsed;
        ++w.skipped;
        w.limit = true;
        dropped.push_back(std::move(*entry));
      } else if (cache_nodes + node_cost > config_.cache_node_budget ||
                 cache_names + entry->name_bytes > vo::fontcache::kCacheTotalNameBytes) {
        // Past the node count the next load accepts, an entry is kept in the library but not
        // written: a cache that is refused at every start would help nobody, and the file is
        // simply parsed again next time. Such a parse leaves the cache file as it was.
        if (entry->face_count() == 0) ++w.skipped;
        new_faces += entry->face_count();
        uncached.emplace_hint(uncached.end(), std::move(path), std::move(*entry));  // in path order
      } else {
        changed = changed || parsed;
        if (entry->face_count() == 0) ++w.skipped;
        new_faces += entry->face_count();
        cache_bytes += cost;
        cache_nodes += node_cost;
        cache_names += entry->name_bytes;
        fresh.emplace_hint(fresh.end(), std::move(path), std::move(*entry));
      }
    }

    const bool due = done % 32 == 0 || Clock::now() - last_progress_ >= std::chrono::milliseconds(100) ||
                     (!loop_progress_sent && new_faces > 15);
    if (due) {
      if (!faces_sent && (!fresh.empty() || !uncached.empty())) {
        const auto all = merged(fresh, uncached);
        if (!send(Faces{faces_of(std::vector<const CachedFile*>(all.begin(), all.end())), std::nullopt,
                        w.skipped}))
          return;
        faces_sent = true;
      }
      if (!send_progress(done, total, w.skipped)) return;
      loop_progress_sent = true;
    }
  }

  // 8. End of the walk.
  if (!send_progress(total, total, w.skipped)) return;
  std::optional<std::string> limit_warning;
  if (w.limit) limit_warning = kLimitWarning;
  if (visited != old.size()) changed = true;

  // The final list is the cached one when it is made of the very same files, in the same
  // order (a file's records never move: entries are moved whole; a copy still unmade follows
  // its model, whose faces stand for its own); otherwise, as before writing the cache, the lent
  // faces go back to their entries and the copies are made from them.
  const auto library = merged(fresh, uncached);
  bool same_faces = !cached_faces.empty();
  std::size_t same_files = 0;
  for (const CachedFile* entry : library) {
    if (!same_faces) break;
    if (entry->faces.empty()) continue;
    same_faces = same_files < lent_files.size() && entry->faces.data() == lent_files[same_files];
    ++same_files;
  }
  same_faces = same_faces && same_files == lent_files.size();
  if (changed || !same_faces) {
    vo::base::in_parts(lent.size(), [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) *lent[i] = cached_faces[i];
    });
    for (auto* group : {&fresh, &uncached})
      for (auto& [path, entry] : *group) vo::fontcache::make_faces(entry);
  }
  std::vector<FaceRecord*> picked;
  if (!same_faces) picked = first_faces<CachedFile, FaceRecord>(library);

  // 9. Save.
  std::optional<std::string> save_warning;
  if (changed && data_dir_) save_warning = vo::fontcache::save_cache(*data_dir_, fresh);

  // 10. Finish.
  std::optional<std::string> warning;
  for (const auto* part : {&cache_warning, &limit_warning, &save_warning}) {
    if (!*part) continue;
    warning = warning ? *warning + "\n" + **part : **part;
  }
  SkippedFiles skipped;
  for (const auto* group : {&fresh, &uncached})
    for (const auto& [path, entry] : *group)
      if (entry.face_count() == 0)
        skipped.files.push_back({reason_for(entry, limits.max_file_bytes), path, entry.stamp.size});
  std::sort(skipped.files.begin(), skipped.files.end(), [](const SkippedFile& a, const SkippedFile& b) {
    return vo::base::compare_paths(a.path, b.path) < 0;
  });
  if (!send(std::move(skipped))) return;
  // The worker lets go of the list it sends: its receiver may then take the records over.
  send(Faces{same_faces ? std::move(cached_faces) : FaceList(take_faces(picked)), std::move(warning), w.skipped});
  cached_faces = FaceList();
  // Close the channel before the entries are freed: the receiver need not wait for that.
  { auto closed = std::move(events_); }
  vo::base::free_at_exit(std::move(fresh));
  vo::base::free_at_exit(std::move(uncached));
  vo::base::free_at_exit(std::move(old));
  vo::base::free_at_exit(std::move(dropped));
}

}  // namespace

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
