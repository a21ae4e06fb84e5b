#include "vo/fontcache/budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vo::fontcache::CacheBudget;
using vo::fontcache::CachedFile;
using Room = CacheBudget::Room;

namespace {

// An entry of `faces` faces (left unmade: only their count matters here) and the given sizes.
CachedFile entry(std::size_t faces, std::uint64_t encoded_size, std::uint64_t nodes = 10, std::uint64_t name_bytes = 0) {
  CachedFile f;
  f.unmade.emplace();
  f.unmade->paths.resize(faces);
  f.encoded_size = encoded_size;
  f.nodes = nodes;
  f.name_bytes = name_bytes;
  return f;
}

}  // namespace

// Entries offered in turn, each with where it goes: a room passed is charged, a room refused
// is not, so a later entry that fits still goes in.
TEST(CacheBudget, WhereEachEntryGoes) {
  using namespace vo::fontcache;
  const std::filesystem::path p = "/f/a.ttf";
  const std::uint64_t key = 6 * p.native().size() + 16;  // its key as written, at the worst
  const std::uint64_t room_bytes = kCacheFileBytes - 1'024;  // past the file's frame
  struct Offer {
    CachedFile entry;
    Room room;
    std::uint64_t faces_after;
  };
  struct Case {
    const char* what;
    std::uint64_t node_limit;
    std::vector<Offer> offers;
  } cases[] = {
      {"bytes to the last one", kCacheNodeLimit,
       {{entry(1, room_bytes - key - 100), Room::Written, 1},
        {entry(1, 101 - key), Room::None, 1},
        {entry(1, 100 - key), Room::Written, 2},
        {entry(0, 1), Room::None, 2}}},
      {"faces to the last one", kCacheNodeLimit,
       {{entry(kCacheFaceLimit - 1, 100), Room::Written, kCacheFaceLimit - 1},
        {entry(2, 100), Room::None, kCacheFaceLimit - 1},
        {entry(1, 100), Room::Written, kCacheFaceLimit},
        {entry(0, 100), Room::Written, kCacheFaceLimit}}},
      {"nodes: kept, not written", kCacheFrameNodes + 2 * (10 + kCacheNodesPerFile),
       {{entry(1, 100), Room::Written, 1},
        {entry(1, 100, 11), Room::Unwritten, 2},
        {entry(1, 100), Room::Written, 3},
        {entry(1, 100, 0), Room::Unwritten, 4}}},
      {"names: kept, not written", kCacheNodeLimit,
       {{entry(1, 100, 10, kCacheTotalNameBytes - 5), Room::Written, 1},
        {entry(1, 100, 10, 6), Room::Unwritten, 2},
        {entry(1, 100, 10, 5), Room::Written, 3}}},
  };
  for (const auto& c : cases) {
    CacheBudget budget(c.node_limit);
    for (std::size_t k = 0; k < c.offers.size(); ++k) {
      const Offer& o = c.offers[k];
      EXPECT_EQ(budget.charge(p, o.entry), o.room) << c.what << ", offer " << k;
      EXPECT_EQ(budget.faces(), o.faces_after) << c.what << ", offer " << k;
    }
  }
}
