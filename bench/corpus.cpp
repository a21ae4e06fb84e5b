/*
 * Walks `root` recursively and parses every file whose extension is exactly .ttf, .otf, .ttc or
 * .otc (the match is case-sensitive, so .TTF is passed over), appending each file's faces to one
 * flat list in walk order.
 */
#include "corpus.h"

#include <string>
#include <system_error>

namespace vo::bench {

std::vector<vo::fontindex::FaceRecord> corpus(const std::filesystem::path& root) {
  std::vector<vo::fontindex::FaceRecord> out;
  std::error_code ec;
  // An error from the walk ends the loop, and the faces gathered so far are returned.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = it->path().extension().string();
    if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc") continue;
    if (auto faces = vo::fontindex::parse_font_file(it->path()))
      for (auto& f : *faces) out.push_back(std::move(f));
  }
  return out;
}

}  // namespace vo::bench
