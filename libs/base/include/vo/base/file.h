#pragma once
// File helpers for everything the program stores: reads bounded by a byte limit, replacement
// by write-to-temporary + fsync + rename, folder creation and the per-user data folder.
// Failures are values.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace vo::base {

// A failed file operation. `message` is the system's description, or one of the fixed texts
// below for the failures detected here.
struct IoError {
  enum class Kind : std::uint8_t { NotFound, AlreadyExists, InvalidData, InvalidInput, Other };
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

// A bounded read that stopped: the system's error at one step, or a file whose reported size
// is above the limit (then `io` is InvalidData with kTooLarge and `reported` holds the size).
struct ReadError {
  enum class Step : std::uint8_t { Open, Metadata, Read };
  Step step = Step::Open;
  IoError io;
  std::optional<std::uint64_t> reported;
};

// Sees each chunk as it arrives, while it is still in cache (to hash it, say).
using ChunkFn = std::function<void(std::span<const std::uint8_t>)>;

// Reads the file into `out` (replacing its content): refused before reading when its reported
// size is above `limit`, otherwise at most `limit` + 1 bytes, so that `out.size() > limit`
// tells the caller the file grew past the limit. Never blocks on a pipe. `Buffer` is
// std::string or std::vector<std::uint8_t>.
template <class Buffer>
std::expected<void, ReadError> read_up_to(const std::filesystem::path& path, std::uint64_t limit,
                                          Buffer& out, const ChunkFn& on_chunk = {});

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

// Creates an empty file that must not exist yet (mode 0666 before the umask) and closes it:
// reserves a name. AlreadyExists when the name is taken.
std::expected<void, IoError> create_new(const std::filesystem::path& path);

// The user's home folder: HOME when set and not empty, else the password database's entry.
std::optional<std::filesystem::path> home_dir();

// The per-user local application-data folder: XDG_DATA_HOME when it is absolute, else
// ~/.local/share.
std::optional<std::filesystem::path> local_data_dir();

// The program's data folder: VOFONT_DATA_DIR when set (unchanged, not made absolute), else the
// local application-data folder joined with "Volmek"/"VoFont". Nothing is created. A
// ready-to-show message when neither is available.
std::expected<std::filesystem::path, std::string> data_dir();

}  // namespace vo::base
