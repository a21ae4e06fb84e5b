#pragma once
// The faces of a scan's first list: the cached faces of unchanged files, lent by their entries
// (moved out, not copied: a large library is thousands of records) and taken back when the
// entries are written or the final list is another. Also which copies a load left unmade stay so.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "vo/fontcache/cache_types.h"

namespace vo::fontcache {

// The faces of the entries in path order, a FaceId met before dropped (first path wins). By
// sorting rather than a set: a large library is thousands of faces, and a node each costs more
// than the rest of the work.
template <typename Entry, typename Face>
std::vector<Face*> first_faces(std::span<Entry* const> files) {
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

// Makes the faces of every copy left unmade but those an unchanged file before it (in path
// order) is the model of: the model's faces stand for the copy's, which a list where the first
// path wins never shows. Done while every model's faces are in place, before any is lent.
void make_needed_copies(CacheFiles& files, std::span<CachedFile* const> unchanged);

class LentFaces {
 public:
  // The first faces of the unchanged entries (in path order, with faces), moved out of them.
  std::vector<vo::fontindex::FaceRecord> lend(std::span<CachedFile* const> unchanged);
  bool empty() const { return places_.empty(); }
  // Whether the entries with faces of `library` (in path order) are the very entries lent, in
  // the same order; an entry's faces never move while it is moved whole, and a copy still
  // unmade follows its model, so the faces lent are then the library's first faces.
  bool same_files(std::span<const CachedFile* const> library) const;
  // Copies the faces lent back into their entries: `faces` is what lend() gave.
  void give_back(std::span<const vo::fontindex::FaceRecord> faces);

 private:
  std::vector<vo::fontindex::FaceRecord*> places_;  // where each face lent came from
  std::vector<const vo::fontindex::FaceRecord*> files_;  // the faces of each entry lent from
};

}  // namespace vo::fontcache
