#pragma once
// The per-user data folder and the rules for every file kept there: reads bounded by a byte
// limit, replacement by write-to-temporary + fsync + rename, and a damaged profile set aside
// in a numbered recovery copy rather than overwritten.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vo/base/file.h"
#include "vo/langs/profile.h"

namespace vofont::storage {

inline constexpr std::uint64_t kProfileLimit = 262'144;      // 256 KiB
inline constexpr int kRecoveryCopies = 100;                   // profile.corrupt-0 … -99
inline constexpr const char* kProfileFile = "profile.json";

// The bounded reader, the atomic writer and folder creation live in vo::base.
using vo::base::IoError;
using vo::base::kBadFilename;
using vo::base::kNotUtf8;
using vo::base::kTooLarge;
using vo::base::create_dir_all;
using vo::base::pending_name;
using vo::base::read_bounded;
using vo::base::write_atomic;

// VOFONT_DATA_DIR when set (unchanged), else the local application-data folder joined with
// "Volmek"/"VoFont"; nothing is created. A message when neither is available.
std::expected<std::filesystem::path, std::string> data_dir();

// The saved profile; on a first run the profile built from `detected` (fallback "en"),
// saved at once. A ready-to-show message on failure.
std::expected<vo::langs::Profile, std::string> load_profile(
    const std::filesystem::path& dir, const std::vector<vo::langs::Detected>& detected);

std::expected<void, std::string> save_profile(const std::filesystem::path& dir,
                                              const vo::langs::Profile& profile);

// Moves a damaged profile.json to the first free "profile.corrupt-N.json", N = 0 … 99.
std::expected<void, std::string> preserve_profile(const std::filesystem::path& profile_path);

}  // namespace vofont::storage
