#pragma once
// The font file parser: the bytes of one SFNT or collection become one FaceRecord per face,
// or one error. A file yields all its faces or none.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"

namespace vo::fontindex {

// Parses bytes already in memory; `path` only fills the records' path.
Result<std::vector<FaceRecord>> parse_font(std::span<const std::uint8_t> bytes,
                                           const std::filesystem::path& path,
                                           const Limits& limits = {});

// Reads the file with read_bounded, then parses it.
Result<std::vector<FaceRecord>> parse_font_file(const std::filesystem::path& path,
                                                const Limits& limits = {});

}  // namespace vo::fontindex
