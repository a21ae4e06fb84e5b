#pragma once
// The font-index cache file ("font-index.json"): the faces of every scanned file with the
// stamp the file had when it was read, so a later start re-parses only changed files. The
// file is untrusted: it passes a size bound, a node count, a name budget, a policy check,
// typed decoding and a consistency check before any record is used.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vo/base/file.h"
#include "vo/fontcache/cache_types.h"

namespace vo::fontcache {

// The parser policy: app cache generation, font index version, language data version,
// schema and every parser limit. Any change invalidates existing caches.
const std::string& cache_policy();

// Size and modification time from the file's own metadata; only regular files have one
// ("Not an ordinary font file").
std::expected<Stamp, vo::base::IoError> read_stamp(const std::filesystem::path& path);

// Stamps of many files taken in path order, as read_stamp gives them: the folder of the last
// file stays open, so a file beside it is looked up by its name alone rather than by walking
// its whole path again. For one pass over a list; a folder replaced meanwhile is not noticed.
class StampReader {
 public:
  StampReader() = default;
  StampReader(const StampReader&) = delete;
  StampReader& operator=(const StampReader&) = delete;
  ~StampReader();
  std::expected<Stamp, vo::base::IoError> read(const std::filesystem::path& path);

 private:
  std::string folder_;
  int fd_ = -1;
};

struct CacheLoad {
  CacheFiles files;
  std::optional<std::string> warning;
};

// The previous cache from the data folder; any problem gives an empty cache and one warning
// (none for a missing file or a cache of another parser policy).
CacheLoad load_cache(const std::filesystem::path& dir, CopyFaces copies = CopyFaces::Made);
// Same checks over text already in memory.
CacheLoad load_cache_text(std::string_view text, CopyFaces copies = CopyFaces::Made);

// Writes the cache; a warning when it could not be written (the old file then stays).
std::optional<std::string> save_cache(const std::filesystem::path& dir, const CacheFiles& files);

// The compact JSON of one entry, and the whole file's text.
std::expected<std::string, std::string> encode_entry(const CachedFile& entry);
std::expected<std::string, std::string> encode_cache(const CacheFiles& files);
// The length of the entry's compact JSON (written with encoded_size 0) plus 64; nothing when
// it cannot be encoded.
std::optional<std::uint64_t> entry_encoded_size(const CachedFile& entry);
// Sets encoded_size, nodes and name_bytes; false when the entry cannot be encoded.
bool measure_entry(CachedFile& entry);
// Node pre-scan of raw JSON: "[", "{" and "," outside strings, plus one per string.
std::uint64_t count_json_nodes(std::string_view text);

}  // namespace vo::fontcache
