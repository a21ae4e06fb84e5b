#pragma once
// What a cache file being written holds so far, against what the file and its next load accept:
// entries are offered one by one in path order, each charged for its text, its nodes, its names
// and its faces.
#include <cstdint>
#include <filesystem>

#include "vo/fontcache/cache_types.h"

namespace vo::fontcache {

class CacheBudget {
 public:
  enum class Room : std::uint8_t {
    Written,    // in the file
    Unwritten,  // in the library, left out of the file: past what the next load accepts
    None,       // past the faces or bytes any cache holds
  };

  // `node_limit`: the JSON nodes the file may hold.
  explicit CacheBudget(std::uint64_t node_limit = kCacheNodeLimit) : node_limit_(node_limit) {}

  // Where the entry of `path` goes; charged for it unless nowhere. A file that is refused at
  // every start would help nobody, so an entry past the node or name budget is kept but not
  // written, and simply parsed again next time.
  Room charge(const std::filesystem::path& path, const CachedFile& entry);

  // Faces of the entries written or kept unwritten.
  std::uint64_t faces() const { return faces_; }

 private:
  // The file around its entries (schema, policy, braces), with room to spare.
  static constexpr std::uint64_t kFrameBytes = 1'024;
  // An entry's key as written: each path byte at most six (`\u00XX`), the quotes, colon and
  // comma with room to spare.
  static std::uint64_t key_bytes(const std::filesystem::path& path) { return 6 * path.native().size() + 16; }

  std::uint64_t node_limit_;
  std::uint64_t bytes_ = kFrameBytes;
  std::uint64_t nodes_ = kCacheFrameNodes;
  std::uint64_t names_ = 0;
  std::uint64_t faces_ = 0;
};

}  // namespace vo::fontcache
