#pragma once
// The language profile in the per-user data folder: loaded, created, saved, and when damaged
// set aside in a numbered recovery copy rather than overwritten. The data folder, the bounded
// reader and the atomic writer are vo::base's file helpers.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vo/base/file.h"
#include "vo/langs/profile.h"

namespace vofont::storage {

inline constexpr std::uint64_t kProfileLimit = 262'144;      // 256 KiB
inline constexpr int kRecoveryCopies = 100;                   // profile.corrupt-0 … -99
inline constexpr const char* kProfileFile = "profile.json";

// Callers find the data folder here, beside the profile stored in it.
using vo::base::data_dir;

// The saved profile; on a first run the profile built from `detected` (fallback "en"),
// saved at once. A ready-to-show message on failure.
std::expected<vo::langs::Profile, std::string> load_profile(
    const std::filesystem::path& dir, const std::vector<vo::langs::Detected>& detected);

std::expected<void, std::string> save_profile(const std::filesystem::path& dir,
                                              const vo::langs::Profile& profile);

// Moves a damaged profile.json to the first free "profile.corrupt-N.json", N = 0 … 99.
std::expected<void, std::string> preserve_profile(const std::filesystem::path& profile_path);

}  // namespace vofont::storage
