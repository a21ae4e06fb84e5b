/*
 * Reads files into memory under a size bound, writes files by writing a temporary file and
 * renaming it, and finds the user's data directory. read_up_to opens the file without blocking,
 * checks its reported size against the limit, then reads in chunks into the caller's buffer,
 * passing each new chunk to an optional callback. read_bounded adds the UTF-8 and final size
 * checks for text. write_atomic writes a uniquely named pending file beside the target, syncs it
 * and renames it over the target, removing the pending file on any failure. Operating-system
 * failures become IoError through errno.
 */
#include "vo/base/file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "vo/base/utf8.h"

namespace vo::base {
namespace fs = std::filesystem;

namespace {

// Keeps the temporary names of concurrent writes apart.
std::atomic<std::uint64_t> WRITE_SEQUENCE{0};

// An error with no errno behind it: code 0 and a fixed message.
IoError fixed(IoError::Kind kind, const char* text) { return IoError{kind, 0, text}; }

// Closes the descriptor on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Marks the descriptor closed, so the destructor never closes it a second time; returns the
  // result of the close, or 0 if it was already closed.
  int close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Retries only on EINTR; any other failure returns -1 with errno still set for the caller.
int open_retry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// ENOENT and EEXIST get their own kinds and every other errno is Other; the errno and its system
// message are kept either way.
IoError IoError::from_errno(int err) {
  Kind kind = err == ENOENT ? Kind::NotFound : err == EEXIST ? Kind::AlreadyExists : Kind::Other;
  return IoError{kind, err, std::generic_category().message(err)};
}

// Codes of the generic and system categories are errno values, so they take the errno path; any
// other category becomes Other with code 0.
IoError IoError::from_code(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return from_errno(ec.value());
  return IoError{Kind::Other, 0, ec.message()};
}

template <class Buffer>
std::expected<void, ReadError> read_up_to(const fs::path& path, std::uint64_t limit, Buffer& out,
                                          const ChunkFn& on_chunk) {
  out.clear();
  using Step = ReadError::Step;
  auto os_error = [](Step step, int err) {
    return std::unexpected(ReadError{step, IoError::from_errno(err), {}});
  };
  // Non-blocking open so that a FIFO in a file's place cannot stall the caller.
  Fd fd(open_retry(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.ok()) return os_error(Step::Open, errno);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return os_error(Step::Metadata, errno);
  // A negative reported size counts as 0.
  const auto reported = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (reported > limit)
    return std::unexpected(ReadError{Step::Metadata, fixed(IoError::Kind::InvalidData, kTooLarge), reported});

  // One byte beyond the limit tells a file that grew since it was measured.
  const std::uint64_t cap = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  // Reads of this size keep each chunk in cache for the callback.
  constexpr std::size_t kChunk = 256 * 1024;
  // The extra byte leaves room for the read that meets end of file; for example, a reported 100
  // bytes under a limit of 1000 reserves 101, and the read after byte 100 returns 0 without the
  // buffer growing.
  out.reserve(static_cast<std::size_t>(std::min(reported + 1, cap)));
  std::size_t got = 0;
  while (got < cap) {
    // Read straight into the buffer, grown chunk by chunk so that the zero-fill and the
    // callback touch bytes that are in cache.
    if (out.capacity() == got)  // the file grew: room for more, still within the cap
      out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(cap, got * 2 + 4096)));
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.capacity() - got, kChunk));
    ssize_t n = 0;
    int err = 0;
    if constexpr (std::is_same_v<Buffer, std::string>) {
      // Text is read in place, its room not zero-filled first (a cache file is tens of MiB).
      out.resize_and_overwrite(got + want, [&](char* p, std::size_t) {
        n = ::read(fd.get(), p + got, want);
        // errno is saved at once, before any later call can change it.
        err = errno;
        return got + static_cast<std::size_t>(std::max<ssize_t>(n, 0));
      });
    } else {
      out.resize(got + want);
      n = ::read(fd.get(), out.data() + got, want);
      err = errno;
      out.resize(got + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    }
    if (n < 0) {
      if (err == EINTR) continue;
      // EAGAIN on this non-blocking descriptor, as from an empty FIFO, ends the read as a success
      // with what was read so far.
      if (err == EAGAIN) break;  // an empty pipe: nothing more to read
      return os_error(Step::Read, err);
    }
    if (n == 0) break;
    // The callback sees only the bytes of this read, before got moves past them.
    if (on_chunk)
      on_chunk({reinterpret_cast<const std::uint8_t*>(out.data()) + got, static_cast<std::size_t>(n)});
    got += static_cast<std::size_t>(n);
  }
  return {};
}

template std::expected<void, ReadError> read_up_to(const fs::path&, std::uint64_t, std::string&,
                                                   const ChunkFn&);
template std::expected<void, ReadError> read_up_to(const fs::path&, std::uint64_t,
                                                   std::vector<std::uint8_t>&, const ChunkFn&);

// Only the IoError of a failed read is kept. Because read_up_to reads up to one byte past the
// limit, a result longer than limit means the file grew during the read.
std::expected<std::string, IoError> read_bounded(const fs::path& path, std::uint64_t limit) {
  std::string text;
  if (auto read = read_up_to(path, limit, text); !read) return std::unexpected(std::move(read.error().io));
  if (!is_valid_utf8(text)) return std::unexpected(fixed(IoError::Kind::InvalidData, kNotUtf8));
  if (text.size() > limit) return std::unexpected(fixed(IoError::Kind::InvalidData, kTooLarge));
  return text;
}

// The leading dot, process id and sequence number keep concurrent writers apart. For example,
// target "a.json" in process 42 with sequence 3 gives ".a.json-42-3.pending".
std::string pending_name(const std::string& target_name, std::uint64_t sequence) {
  return "." + target_name + "-" + std::to_string(::getpid()) + "-" + std::to_string(sequence) +
         ".pending";
}

std::expected<void, IoError> write_atomic(const fs::path& target, std::string_view bytes) {
  const std::uint64_t sequence = WRITE_SEQUENCE.fetch_add(1);
  const fs::path name = target.filename();
  const std::string& name_text = name.native();
  // A target ending in a separator has an empty filename and is refused here.
  if (name_text.empty() || name_text == "." || name_text == ".." ||
      !is_valid_utf8(name_text))
    return std::unexpected(fixed(IoError::Kind::InvalidInput, kBadFilename));
  // The temporary file sits in the target's own folder, so the rename stays within one filesystem.
  const fs::path temp = target.parent_path() / pending_name(name_text, sequence);

  // O_EXCL makes the open fail with EEXIST instead of reusing a leftover file; the 0666 mode is
  // reduced by the umask.
  Fd fd(open_retry(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.ok()) return std::unexpected(IoError::from_errno(errno));
  // err is read when fail is called, so the close and unlink inside cannot change the errno that
  // is reported.
  auto fail = [&](int err) -> std::expected<void, IoError> {
    fd.close();
    ::unlink(temp.c_str());
    return std::unexpected(IoError::from_errno(err));
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // A write of zero bytes for a non-empty request counts as EIO, so the loop cannot spin
    // forever.
    if (n == 0) return fail(EIO);
    written += static_cast<std::size_t>(n);
  }
  // The data reaches storage before the target name points at it.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  fd.close();
  return {};
}

std::expected<void, IoError> create_dir_all(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(IoError::from_code(ec));
  return {};
}

// Creates an empty file only if none exists, where an existing file gives AlreadyExists, then
// closes it straight away.
std::expected<void, IoError> create_new(const fs::path& path) {
  Fd fd(open_retry(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.ok()) return std::unexpected(IoError::from_errno(errno));
  return {};
}

std::optional<fs::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return fs::path(home);
  struct passwd pw{};
  struct passwd* result = nullptr;
  // If the entry does not fit in this buffer, getpwuid_r fails and no home is found.
  std::vector<char> buf(16'384);
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] != '\0')
    return fs::path(result->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> local_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    return fs::path(xdg);  // relative values are invalid by the XDG rules and ignored
  if (auto home = home_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

// A set but empty VOFONT_DATA_DIR is an error, not a reason to fall back; without the variable,
// the program's folder lies under the local data directory.
std::expected<fs::path, std::string> data_dir() {
  if (const char* v = std::getenv("VOFONT_DATA_DIR")) {
    if (v[0] == '\0') return std::unexpected("VOFONT_DATA_DIR is empty");
    return fs::path(v);
  }
  auto base = local_data_dir();
  if (!base) return std::unexpected("Your operating system did not provide a user data directory");
  return *base / "Volmek" / "VoFont";
}

}  // namespace vo::base
