/*
 * Charges entries one by one against running totals that start at the frame's bytes and nodes, so
 * each answer depends on the entries charged before it.
 */
#include "vo/fontcache/budget.h"

namespace vo::fontcache {

CacheBudget::Room CacheBudget::charge(const std::filesystem::path& path, const CachedFile& entry) {
  const std::uint64_t bytes = entry.encoded_size + key_bytes(path);
  const std::uint64_t nodes = entry.nodes + kCacheNodesPerFile;
  if (faces_ + entry.face_count() > kCacheFaceLimit || bytes_ + bytes > kCacheFileBytes) return Room::None;
  faces_ += entry.face_count();
  // Faces stay counted here, so an unwritten entry still takes face room.
  if (nodes_ + nodes > node_limit_ || names_ + entry.name_bytes > kCacheTotalNameBytes) return Room::Unwritten;
  bytes_ += bytes;
  nodes_ += nodes;
  names_ += entry.name_bytes;
  return Room::Written;
}

}  // namespace vo::fontcache
