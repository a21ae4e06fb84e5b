#pragma once
// The font-index cache's data: an entry per scanned file (its stamp and faces), the map of them
// by path, and the limits that the writers and the readers of the file must agree on.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vo/base/path.h"
#include "vo/fontindex/model.h"
#include "vo/langs/catalogue.h"

namespace vo::fontcache {

// A file's identity when it was indexed: size and modification time, links not followed.
struct Stamp {
  std::uint64_t size = 0;
  std::uint64_t modified_secs = 0;
  std::uint32_t modified_nanos = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// Complete missing-character lists of one face: (language code, characters) pairs.
using PartialMissing = std::vector<std::pair<std::string, std::string>>;

// The faces of an entry loaded as a copy of another (the same file contents under another
// path) and not made yet: the model entry's faces with these paths. The model's faces stay at
// `model` while the model entry lives, moved or not (a vector keeps its buffer when moved).
struct UnmadeFaces {
  const vo::fontindex::FaceRecord* model = nullptr;
  std::vector<std::string> paths;  // one per face
  friend bool operator==(const UnmadeFaces&, const UnmadeFaces&) = default;
};

struct CachedFile {
  Stamp stamp;
  std::vector<vo::fontindex::FaceRecord> faces;  // empty for a file that could not be indexed
  std::vector<PartialMissing> partial_missing;   // one element per face
  std::uint64_t encoded_size = 0;                // own compact JSON length + 64
  // JSON nodes of this entry as the load's pre-scan counts them. Measured (at load, or by
  // measure_entry), never stored: it lets the scan keep a new cache within what loads.
  std::uint64_t nodes = 0;
  // Decoded name bytes of its faces as the load's name budget counts them (measure_entry).
  std::uint64_t name_bytes = 0;
  // Set only by a load asked to leave copies unmade (faces then empty until make_faces).
  std::optional<UnmadeFaces> unmade = std::nullopt;
  std::size_t face_count() const { return unmade ? unmade->paths.size() : faces.size(); }
  friend bool operator==(const CachedFile& a, const CachedFile& b) {
    return a.stamp == b.stamp && a.faces == b.faces && a.unmade == b.unmade &&
           a.partial_missing == b.partial_missing && a.encoded_size == b.encoded_size;
  }
};

// Whether the entry's faces were measured against a smaller language catalogue: builds that
// knew fewer languages listed a row for every one of them, None included, and this one lists
// only the languages a face writes. Such an entry loads as it is, and a scan indexes its file
// again so that the languages added since are measured too.
bool measured_by_older_catalogue(const CachedFile& file);

// Makes the faces of an entry loaded unmade, from its model's, which must be in place then;
// nothing for any other entry.
void make_faces(CachedFile& entry);

// Keyed by absolute path, in path order (component by component).
using CacheFiles = std::map<std::filesystem::path, CachedFile, vo::base::PathLess>;

inline constexpr const char* kCacheFileName = "font-index.json";
inline constexpr std::uint64_t kCacheSchema = 2;
// Whole-file limits, shared by the writer (the scan and save) and the reader (load). Real
// faces take about 4 KB and 700 JSON nodes each; both limits hold 20,000 faces at 1.5 times
// that, so a library as large as the scan allows is never parsed again at every start.
inline constexpr std::uint64_t kCacheFileBytes = 134'217'728;  // 128 MiB
inline constexpr std::uint64_t kCacheNodeLimit = 24'000'000;
inline constexpr std::size_t kCacheNameRecordLimit = 8'192;
inline constexpr std::uint64_t kCacheFaceNameBytes = 1'048'576;    // 1 MiB per face
// Real faces decode about 2 KB of names each (15 KB at most on a Debian system): 64 MiB holds
// 20,000 of them at 1.6 times that.
inline constexpr std::uint64_t kCacheTotalNameBytes = 67'108'864;  // 64 MiB in the file
inline constexpr std::size_t kCacheFileLimit = 20'000;
inline constexpr std::size_t kCacheFaceLimit = 20'000;
inline constexpr std::uint64_t kCacheEntryBytes = 33'554'432;  // 32 MiB: one file's encoded_size
inline constexpr std::size_t kCachePairLimit = 31;
inline constexpr std::size_t kCacheCodeBytes = 16;
inline constexpr std::size_t kCacheMissingChars = 15'000;
// One row per catalogue language at most (caches of a smaller catalogue load as they are).
inline constexpr std::size_t kCacheLanguageLimit = vo::langs::kLanguageCount;
inline constexpr std::size_t kCacheScriptLimit = 64;
inline constexpr std::size_t kCacheAxisLimit = 64;
inline constexpr std::size_t kCacheInstanceLimit = 256;

// Nodes of the file around its entries, and of each entry's key and separator.
inline constexpr std::uint64_t kCacheFrameNodes = 8;
inline constexpr std::uint64_t kCacheNodesPerFile = 2;

// The bytes of the names a face's records point to, counted as the load's name budget counts
// them: every field, and each localised name's language and value.
std::uint64_t decoded_name_bytes(const vo::fontindex::FaceRecord& face);

// Whether a load makes the faces of entries that copy another, or leaves that to make_faces:
// a warm scan uses only the first of the same faces, and copying the rest is most of a load's
// memory in a library with copies.
enum class CopyFaces { Made, Later };

}  // namespace vo::fontcache
