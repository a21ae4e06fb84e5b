#include "vo/base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

#include "vo/base/utf8.h"

namespace vo::base {
namespace fs = std::filesystem;

namespace {

// Keeps the temporary names of concurrent writes apart.
std::atomic<std::uint64_t> WRITE_SEQUENCE{0};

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
  int close() {
    int rc = 0;
    if (fd_ >= 0) rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

int open_retry(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

IoError IoError::from_errno(int err) {
  Kind kind = err == ENOENT ? Kind::NotFound : Kind::Other;
  return IoError{kind, err, std::generic_category().message(err)};
}

IoError IoError::from_code(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return from_errno(ec.value());
  return IoError{Kind::Other, 0, ec.message()};
}

std::expected<std::string, IoError> read_bounded(const fs::path& path, std::uint64_t limit) {
  // Non-blocking open so that a FIFO in a file's place cannot stall the caller.
  Fd fd(open_retry(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.ok()) return std::unexpected(IoError::from_errno(errno));
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > limit)
    return std::unexpected(fixed(IoError::Kind::InvalidData, kTooLarge));
  const std::uint64_t cap =
      limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;

  std::string text;
  text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0) + 1, cap)));
  char buf[65'536];
  while (text.size() < cap) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, cap - text.size()));
    const ssize_t n = ::read(fd.get(), buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;  // an empty pipe: nothing more to read
      return std::unexpected(IoError::from_errno(errno));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  if (!is_valid_utf8(text)) return std::unexpected(fixed(IoError::Kind::InvalidData, kNotUtf8));
  if (text.size() > limit) return std::unexpected(fixed(IoError::Kind::InvalidData, kTooLarge));
  return text;
}

std::string pending_name(const std::string& target_name, std::uint64_t sequence) {
  return "." + target_name + "-" + std::to_string(::getpid()) + "-" + std::to_string(sequence) +
         ".pending";
}

std::expected<void, IoError> write_atomic(const fs::path& target, std::string_view bytes) {
  const std::uint64_t sequence = WRITE_SEQUENCE.fetch_add(1);
  const fs::path name = target.filename();
  const std::string& name_text = name.native();
  if (name_text.empty() || name_text == "." || name_text == ".." ||
      !is_valid_utf8(name_text))
    return std::unexpected(fixed(IoError::Kind::InvalidInput, kBadFilename));
  const fs::path temp = target.parent_path() / pending_name(name_text, sequence);

  Fd fd(open_retry(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.ok()) return std::unexpected(IoError::from_errno(errno));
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
    if (n == 0) return fail(EIO);
    written += static_cast<std::size_t>(n);
  }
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

}  // namespace vo::base
