#pragma once
// File helpers for everything the program stores: reads bounded by a byte limit, replacement
// by write-to-temporary + fsync + rename, and folder creation. Failures are values.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vo::base {

// A failed file operation. `message` is the system's description, or one of the fixed texts
// below for the failures detected here.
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

// Creates the folder with its missing parents (mode 0777 before the umask).
std::expected<void, IoError> create_dir_all(const std::filesystem::path& dir);

}  // namespace vo::base
