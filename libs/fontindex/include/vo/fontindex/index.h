#pragma once
// File access for the font index: the bounded file reader, the file digest and the folder walk.
#include <array>
#include <cstdint>
#include <filesystem>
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

// Font files (ttf, otf, ttc, otc, woff, woff2; any letter case) under `root`, in path order.
// Symbolic links are never followed; the root must be a real directory, not a link to one.
Result<std::vector<std::filesystem::path>> font_paths(const std::filesystem::path& root,
                                                      bool recursive);

}  // namespace vo::fontindex
