#pragma once
// The faces of a real font corpus, for the benchmarks that repeat it into a large library.
#include <filesystem>
#include <vector>

#include "vo/fontindex/parser.h"

namespace vo::bench {

// Every face of every parsable .ttf/.otf/.ttc/.otc file under `root` (sub-folders included),
// in the order the folder walk meets them; unreadable folders and files are passed over.
std::vector<vo::fontindex::FaceRecord> corpus(const std::filesystem::path& root);

}  // namespace vo::bench
