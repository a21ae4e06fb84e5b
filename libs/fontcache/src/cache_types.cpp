/*
 * Helpers for a cache entry whose faces may still be unmade, meaning one shared model record plus
 * a list of paths. make_faces turns that form into real records. measured_by_older_catalogue
 * inspects either form. decoded_name_bytes sums name bytes the same way decode::names counts its
 * total.
 */
#include "vo/fontcache/cache_types.h"

#include <algorithm>

namespace vo::fontcache {

using vo::fontindex::FaceRecord;

bool measured_by_older_catalogue(const CachedFile& file) {
  const auto older = [](const FaceRecord& face) {
    return face.languages.size() < vo::langs::kLanguageCount &&
           std::any_of(face.languages.begin(), face.languages.end(),
                       [](const auto& l) { return l.grade == vo::fontindex::Grade::None; });
  };
  if (file.unmade) return file.unmade->model != nullptr && !file.unmade->paths.empty() && older(*file.unmade->model);
  return std::any_of(file.faces.begin(), file.faces.end(), older);
}

void make_faces(CachedFile& entry) {
  if (!entry.unmade) return;
  UnmadeFaces unmade = std::move(*entry.unmade);
  entry.unmade.reset();
  // Copies paths.size() records starting at model, so model must point at that many records.
  entry.faces.assign(unmade.model, unmade.model + unmade.paths.size());
  for (std::size_t i = 0; i < entry.faces.size(); ++i) entry.faces[i].path = std::move(unmade.paths[i]);
}

std::uint64_t decoded_name_bytes(const FaceRecord& face) {
  std::uint64_t n = 0;
  for (const auto* f : face.names.fields())
    if (*f) n += (*f)->size();
  for (const auto& l : face.names.localized) n += l.language.size() + l.value.size();
  return n;
}

}  // namespace vo::fontcache
