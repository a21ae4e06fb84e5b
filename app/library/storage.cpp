#include "library/storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "vo/base/path.h"
#include "vo/base/utf8.h"

namespace vofont::storage {
namespace fs = std::filesystem;
using vo::langs::Profile;

namespace {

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

std::optional<fs::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return fs::path(home);
  struct passwd pw{};
  struct passwd* result = nullptr;
  std::vector<char> buf(16'384);
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] != '\0')
    return fs::path(result->pw_dir);
  return std::nullopt;
}

// The platform's per-user local application-data folder.
std::optional<fs::path> local_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    return fs::path(xdg);  // relative values are invalid by the XDG rules and ignored
  if (auto home = home_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

const std::string kPreservedPrefix =
    "Your saved language profile could not be read and has been preserved: ";

}  // namespace

std::expected<fs::path, std::string> data_dir() {
  if (const char* v = std::getenv("VOFONT_DATA_DIR")) {
    if (v[0] == '\0') return std::unexpected("VOFONT_DATA_DIR is empty");
    return fs::path(v);
  }
  auto base = local_data_dir();
  if (!base) return std::unexpected("Your operating system did not provide a user data directory");
  return *base / "Volmek" / "VoFont";
}

std::expected<Profile, std::string> load_profile(const fs::path& dir,
                                                 const std::vector<vo::langs::Detected>& detected) {
  auto text = read_bounded(dir / kProfileFile, kProfileLimit);
  if (text) {
    auto profile = Profile::from_json(*text);
    if (!profile) return std::unexpected(kPreservedPrefix + profile.error().message());
    return std::move(*profile);
  }
  if (text.error().kind != IoError::Kind::NotFound)
    return std::unexpected(kPreservedPrefix + text.error().message);
  Profile fresh = Profile::from_detected_with_fallback(detected, "en");
  if (auto saved = save_profile(dir, fresh); !saved) return std::unexpected(saved.error());
  return fresh;
}

std::expected<void, std::string> save_profile(const fs::path& dir, const Profile& profile) {
  auto text = profile.to_json();
  if (!text) return std::unexpected(text.error().message());
  if (text->size() > kProfileLimit)
    return std::unexpected("The language profile exceeds its storage limit");
  if (auto check = Profile::from_json(*text); !check) return std::unexpected(check.error().message());
  if (auto made = create_dir_all(dir); !made)
    return std::unexpected("Cannot create your data directory: " + made.error().message);

  const fs::path path = dir / kProfileFile;
  auto stored = read_bounded(path, kProfileLimit);
  bool damaged;
  if (stored) damaged = !Profile::from_json(*stored).has_value();
  else damaged = stored.error().kind != IoError::Kind::NotFound;
  if (damaged) {
    if (auto kept = preserve_profile(path); !kept) return std::unexpected(kept.error());
  }
  if (auto written = write_atomic(path, *text); !written)
    return std::unexpected("Cannot save your languages: " + written.error().message);
  return {};
}

std::expected<void, std::string> preserve_profile(const fs::path& profile_path) {
  const fs::path folder = profile_path.parent_path();
  for (int n = 0; n < kRecoveryCopies; ++n) {
    const fs::path candidate = folder / ("profile.corrupt-" + std::to_string(n) + ".json");
    Fd fd(open_retry(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.ok()) {
      if (errno == EEXIST) continue;
      return std::unexpected("Cannot preserve your previous language profile: " +
                             IoError::from_errno(errno).message);
    }
    fd.close();
    if (::rename(profile_path.c_str(), candidate.c_str()) != 0) {
      const int err = errno;
      ::unlink(candidate.c_str());
      return std::unexpected("Cannot preserve your previous language profile: " +
                             IoError::from_errno(err).message);
    }
    return {};
  }
  return std::unexpected("The language-profile recovery copies need to be reviewed before saving");
}

}  // namespace vofont::storage
