#pragma once
// Faces found in more than one file: files with equal digests, and faces whose PostScript
// names are equal ignoring case (one font in several files, whatever their versions).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vo/fontindex/model.h"

namespace vo::manage {

struct DuplicateFile {
  std::filesystem::path path;
  std::uint32_t index = 0;  // face index in a collection
  std::string version;
  std::uint64_t bytes = 0;
  bool chosen = false;  // the file fontconfig gives for this face now
};

struct Duplicate {
  std::string postscript_name;  // as the first file spells it; empty when the face has none
  bool same_bytes = false;      // every file holds the same bytes
  std::vector<DuplicateFile> files;  // in path order
};

// Groups of two or more files, ordered by PostScript name folded to lower case.
std::vector<Duplicate> find_duplicates(std::span<const vo::fontindex::FaceRecord> faces);

// Marks in each group the file that `fc-match` gives for the PostScript name now.
void mark_fontconfig_choice(std::vector<Duplicate>& groups);

}  // namespace vo::manage
