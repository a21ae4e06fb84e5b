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

#include "vo/langs/profile.h"

namespace vofont::storage {

inline constexpr std::uint64_t kProfileLimit = 262'144;      // 256 KiB
inline constexpr std::uint64_t kFontIndexLimit = 33'554'432;  // 32 MiB
inline constexpr int kRecoveryCopies = 100;                   // profile.corrupt-0 … -99
inline constexpr const char* kProfileFile = "profile.json";
inline constexpr const char* kFontIndexFile = "font-index.json";

// A failed file operation. `message` is the system's description, or one of the fixed texts
// below for the failures this module detects itself.
struct IoError {
  enum class Kind : std::uint8_t { NotFound, InvalidData, InvalidInput, Other };
  Kind kind = Kind::Other;
  int os_error = 0;  // errno, 0 for the fixed texts
  std::string message;

  static IoError from_errno(int err);
  static IoError from_code(const std::error_code& ec);
  friend bool operator==(const IoError&, const IoError&) = default;
};

inline constexpr const char* kTooLarge = "File exceeds its storage limit";
inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";
inline constexpr const char* kBadFilename = "Invalid data filename";

// VOFONT_DATA_DIR when set (unchanged), else the local application-data folder joined with
// "Volmek"/"VoFont"; nothing is created. A message when neither is available.
std::expected<std::filesystem::path, std::string> data_dir();

// The whole file as UTF-8 text, never more than `limit` bytes.
std::expected<std::string, IoError> read_bounded(const std::filesystem::path& path,
                                                 std::uint64_t limit);

// Writes "." + name + "-" + pid + "-" + sequence + ".pending" beside the target, flushes it
// and renames it over the target. On failure the temporary is removed and the target is as
// it was.
std::expected<void, IoError> write_atomic(const std::filesystem::path& target,
                                          std::string_view bytes);

// The name write_atomic would use for `target` with this sequence number (for diagnostics
// and tests).
std::string pending_name(const std::string& target_name, std::uint64_t sequence);

// The saved profile; on a first run the profile built from `detected` (fallback "en"),
// saved at once. A ready-to-show message on failure.
std::expected<vo::langs::Profile, std::string> load_profile(
    const std::filesystem::path& dir, const std::vector<vo::langs::Detected>& detected);

std::expected<void, std::string> save_profile(const std::filesystem::path& dir,
                                              const vo::langs::Profile& profile);

// Moves a damaged profile.json to the first free "profile.corrupt-N.json", N = 0 … 99.
std::expected<void, std::string> preserve_profile(const std::filesystem::path& profile_path);

// Creates the folder with its missing parents (mode 0777 before the umask).
std::expected<void, IoError> create_dir_all(const std::filesystem::path& dir);

}  // namespace vofont::storage
