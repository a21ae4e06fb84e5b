/*
 * LentFaces moves the face records of unchanged cache entries out, then later copies new values
 * back into the same slots. make_needed_copies runs first: it gives real records to unmade
 * entries, except those whose model belongs to an earlier made entry in the unchanged list. lend
 * records the slots and file identities, same_files compares a library against those identities,
 * and give_back writes the results into the slots.
 */
#include "vo/fontcache/lent_faces.h"

#include <unordered_set>

#include "vo/base/parts.h"

namespace vo::fontcache {

using vo::fontindex::FaceRecord;

void make_needed_copies(CacheFiles& files, std::span<CachedFile* const> unchanged) {
  std::unordered_set<const FaceRecord*> models;  // faces of the unchanged files so far
  std::unordered_set<const CachedFile*> left_unmade;
  for (const CachedFile* entry : unchanged) {
    if (!entry->unmade)
      models.insert(entry->faces.data());
    else if (models.contains(entry->unmade->model))
      left_unmade.insert(entry);
  }
  for (auto& [path, entry] : files)
    if (entry.unmade && !left_unmade.contains(&entry)) make_faces(entry);
}

std::vector<FaceRecord> LentFaces::lend(std::span<CachedFile* const> unchanged) {
  places_ = first_faces<CachedFile, FaceRecord>(unchanged);
  files_.clear();
  for (const CachedFile* entry : unchanged)
    if (!entry->unmade) files_.push_back(entry->faces.data());
  std::vector<FaceRecord> faces;
  faces.reserve(places_.size());
  // The records at places_ stay moved-from until give_back refills them.
  for (FaceRecord* face : places_) faces.push_back(std::move(*face));
  return faces;
}

bool LentFaces::same_files(std::span<const CachedFile* const> library) const {
  if (places_.empty()) return false;
  std::size_t same = 0;
  for (const CachedFile* entry : library) {
    if (entry->faces.empty()) continue;
    if (same == files_.size() || entry->faces.data() != files_[same]) return false;
    ++same;
  }
  return same == files_.size();
}

void LentFaces::give_back(std::span<const FaceRecord> faces) {
  vo::base::in_parts(places_.size(), [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) *places_[i] = faces[i];
  });
}

}  // namespace vo::fontcache
