#pragma once
// File access for the font index: the bounded file reader, the file digest and the folder walk.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"

namespace vo::fontindex {

// The whole file, refused by its reported size before reading when above max_file_bytes, and
// refused again when more than the limit arrives (the file grew). Validates the limits first.
// vo::base::read_up_to does the reading.
Result<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path,
                                               const Limits& limits = {});

using Sha256 = std::array<std::uint8_t, 32>;
Sha256 sha256(std::span<const std::uint8_t> bytes);

// read_bounded that also hashes the bytes as they arrive, while they are still in cache.
Result<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path,
                                               const Limits& limits, Sha256& digest);

// A font file's name: ttf, otf, ttc, otc, woff or woff2 as its extension, in any letter case.
bool has_font_extension(const std::filesystem::path& path);

// One walk of font folders under hard limits (none by default). Links are never followed; only
// ordinary files with a font extension are kept. Each limit that cuts the walk short sets
// `limit`.
struct FolderWalk {
  std::uint64_t max_folders = UINT64_MAX;
  std::uint32_t max_depth = UINT32_MAX;  // below a root
  std::uint64_t max_entries = UINT64_MAX;
  std::uint64_t max_files = UINT64_MAX;
  std::uint64_t max_path_memory = UINT64_MAX;  // 4 bytes counted per path byte
  std::function<bool()> out_of_time;           // asked before each folder and entry
  bool recursive = true;
  // A folder that cannot be read is counted in `skipped`; when strict, the walk stops there
  // with the system's message in `error`.
  bool strict = false;

  std::vector<std::filesystem::path> files;  // in path order
  std::uint64_t folders_read = 0;
  std::uint64_t entries = 0;
  std::uint64_t path_memory = 0;
  std::uint64_t skipped = 0;
  bool limit = false;
  std::optional<std::string> error;
};
void walk_font_folders(std::span<const std::filesystem::path> roots, FolderWalk& walk);

// Font files under `root`, in path order, with no limit; a folder that cannot be read fails
// the whole walk. The root must be a real directory, not a link to one.
Result<std::vector<std::filesystem::path>> font_paths(const std::filesystem::path& root,
                                                      bool recursive);

}  // namespace vo::fontindex
