// Sections: helpers · the library · installing · trashing · places and operations · names
#include "vo/manage/manage.h"

#include "local_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <system_error>

#include "vo/base/file.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"

namespace vo::manage {

namespace fs = std::filesystem;
namespace fi = vo::fontindex;

namespace {

// ---- helpers ------------------------------------------------------------------------------------

// A dropped folder is walked no deeper and no wider than this; a loop cannot form because
// links are not followed.
constexpr std::uint32_t kMaxInstallDepth = 32;
// Caps one dropped folder's walk; the library walk allows ten times as many files.
constexpr std::uint64_t kMaxInstallFiles = 100'000;

FileOutcome outcome(const fs::path& source, Outcome o, std::string reason = {}) {
  FileOutcome f;
  f.source = source;
  f.outcome = o;
  f.reason = std::move(reason);
  return f;
}

// Compares whole path components, so "/a/bc" is not inside "/a/b". The test is lexical: callers
// normalize or canonicalize both paths first. A root with no components holds every path.
bool inside(const fs::path& dir, const fs::path& root) {
  auto d = dir.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++d) {
    if (r->empty()) continue;  // a trailing separator
    if (d == dir.end() || *d != *r) return false;
  }
  return true;
}

// ---- the library --------------------------------------------------------------------------------

// Files already in the library, found by size first so that only files of a candidate's size
// are ever read and hashed.
class Library {
 public:
  // Keeps a reference to places, so the Places must outlive the Library. Nothing is walked until
  // the first find.
  explicit Library(const Places& places) : places_(places) {}

  // Candidates come from equal_range on the size, so only files of exactly this size are read;
  // each digest is computed once and cached in its entry. A candidate that cannot be read is
  // skipped rather than failing the install.
  std::optional<fs::path> find(std::uint64_t size, const fi::Sha256& digest) {
    if (!walked_) walk();
    auto [lo, hi] = by_size_.equal_range(size);
    for (auto it = lo; it != hi; ++it) {
      auto& entry = it->second;
      if (!entry.digest) {
        fi::Sha256 d{};
        if (!fi::read_bounded(entry.path, {}, d)) continue;
        entry.digest = d;
      }
      if (*entry.digest == digest) return entry.path;
    }
    return std::nullopt;
  }
  // Registers a copy made by this install, so a second identical input in the same run is reported
  // AlreadyInstalled with this destination instead of being copied again.
  void add(std::uint64_t size, const fi::Sha256& digest, const fs::path& path) {
    by_size_.emplace(size, Entry{path, digest});
  }

 private:
  struct Entry {
    fs::path path;
    std::optional<fi::Sha256> digest;
  };
  // Only folders that exist at walk time are searched. A file whose size cannot be read is left
  // out and can never match.
  void walk() {
    walked_ = true;
    std::vector<fs::path> roots;
    for (const auto& r : places_.library) {
      std::error_code ec;
      if (fs::is_directory(r, ec)) roots.push_back(r);
    }
    fi::FolderWalk w;
    w.max_files = kMaxInstallFiles * 10;
    fi::walk_font_folders(roots, w);
    for (const auto& p : w.files) {
      std::error_code ec;
      const auto size = fs::file_size(p, ec);
      if (!ec) by_size_.emplace(size, Entry{p, std::nullopt});
    }
  }
  const Places& places_;
  bool walked_ = false;
  std::multimap<std::uint64_t, Entry> by_size_;
};

// ---- installing ---------------------------------------------------------------------------------

// The bytes in a new temporary file beside `target`, not yet flushed: the copies of one install
// are flushed together by one syncfs, then renamed into place, rather than one fsync each.
std::expected<fs::path, std::string> write_pending(const fs::path& target, std::span<const std::uint8_t> bytes) {
  // A process-wide counter gives each temporary name its own sequence number, and O_EXCL refuses
  // to reuse a file that is already there.
  static std::atomic<std::uint64_t> sequence{0};
  const fs::path temp = target.parent_path() / vo::base::pending_name(target.filename().string(), sequence++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()).message());
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried; a write of zero bytes is treated as EIO so that
    // the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A failing close also fails the copy, since write errors can surface only at close.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return std::unexpected(std::error_code(err, std::generic_category()).message());
  }
  return temp;
}

// Flushes every pending copy with one syncfs, then renames each into place; a copy that cannot
// be flushed or renamed fails, and its temporary file and reserved name are removed.
void commit_pending(const Places& places, Report& report) {
  // Pending copies are the Installed outcomes whose info field still holds a temporary path;
  // install_file stores it there and this function clears it.
  std::vector<FileOutcome*> pending;
  for (auto& f : report.files)
    if (f.outcome == Outcome::Installed && !f.info.empty()) pending.push_back(&f);
  if (pending.empty()) return;
  std::string flush_error;
  const int dir = ::open(places.fonts.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // syncfs flushes the whole filesystem holding the fonts folder; when it fails, every pending
  // copy fails with the same message rather than being renamed unflushed.
  if (dir < 0 || ::syncfs(dir) != 0) flush_error = std::error_code(errno, std::generic_category()).message();
  if (dir >= 0) ::close(dir);
  for (FileOutcome* f : pending) {
    const fs::path temp = std::exchange(f->info, {});
    std::error_code ec;
    if (flush_error.empty()) fs::rename(temp, f->destination, ec);
    if (flush_error.empty() && !ec) continue;
    std::error_code ignored;
    fs::remove(temp, ignored);
    // Removes the empty file that reserved the name, so a failed copy leaves nothing under the
    // fonts folder.
    fs::remove(f->destination, ignored);
    f->outcome = Outcome::Failed;
    f->reason = "cannot write " + f->destination.string() + ": " + (flush_error.empty() ? ec.message() : flush_error);
    f->destination.clear();
  }
}

// Reads and parses the whole file before anything is written; only the first face's names choose
// the family folder, so every face of a collection goes into one folder.
FileOutcome install_file(const fs::path& source, const Places& places, Library& library) {
  fi::Sha256 digest{};
  auto bytes = fi::read_bounded(source, {}, digest);
  if (!bytes) return outcome(source, Outcome::Refused, bytes.error().message());
  auto faces = fi::parse_font(*bytes, source);
  if (!faces) {
    FileOutcome f = outcome(source, Outcome::Refused, faces.error().message());
    f.not_a_font = true;
    return f;
  }
  // The lookup is by byte size and SHA-256 of the whole file, so an equal font under another name,
  // in any library folder, is not copied again.
  if (auto there = library.find(bytes->size(), digest)) {
    FileOutcome f = outcome(source, Outcome::AlreadyInstalled);
    f.destination = *there;
    return f;
  }
  const auto& names = faces->front().names;
  // Typographic family first, then family, then the file name without extension, e.g.
  // "Foo-Bold.ttf" with no names goes to "Foo-Bold".
  const std::string family = names.typographic_family ? *names.typographic_family
                             : names.family          ? *names.family
                                                     : source.stem().string();
  const fs::path dir = places.fonts / folder_name(family);
  if (auto made = vo::base::create_dir_all(dir); !made)
    return outcome(source, Outcome::Failed, "cannot create " + dir.string() + ": " + made.error().message);
  // The name is reserved by an exclusive create, then replaced by the atomic write.
  fs::path dest;
  // free_name only checks that a name is free; create_new claims it exclusively. When another
  // process takes the name between the two, the loop picks the next free name, giving up after 102
  // attempts or on any other error.
  for (int attempt = 0;; ++attempt) {
    dest = free_name(dir, source.filename().string());
    auto reserved = vo::base::create_new(dest);
    if (reserved) break;
    if (reserved.error().kind != vo::base::IoError::Kind::AlreadyExists || attempt > 100)
      return outcome(source, Outcome::Failed, "cannot write " + dest.string() + ": " + reserved.error().message);
  }
  auto temp = write_pending(dest, *bytes);
  if (!temp) {
    std::error_code ec;
    // The reserved empty file is removed so that no empty font is left in the folder.
    fs::remove(dest, ec);
    return outcome(source, Outcome::Failed, "cannot write " + dest.string() + ": " + temp.error());
  }
  library.add(bytes->size(), digest, dest);
  FileOutcome f = outcome(source, Outcome::Installed);
  f.destination = dest;
  f.info = *temp;  // the copy, written but not yet flushed and renamed into place
  return f;
}

// ---- trashing -----------------------------------------------------------------------------------

FileOutcome trash_file(const fs::path& file, const Places& places) {
  std::error_code ec;
  // The path is made absolute and normalized lexically, without following links, so the trashinfo
  // Path and the later rename refer to the file the caller named.
  const fs::path abs = fs::absolute(file, ec).lexically_normal();
  struct stat st{};
  // lstat examines the entry itself, so a link is judged as a link and a dangling link can still
  // be trashed.
  if (ec || ::lstat(abs.c_str(), &st) != 0)
    return outcome(file, Outcome::Refused, std::error_code(errno, std::generic_category()).message());
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return outcome(file, Outcome::Refused, "not a font file");
  // The folder is resolved, the file itself is not: a link is trashed as a link.
  const fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
  // Each own folder is canonicalized as well, so a ~/.fonts that is itself a link still compares
  // equal with the resolved parent.
  const bool own = !ec && std::any_of(places.own.begin(), places.own.end(), [&](const fs::path& root) {
    std::error_code e;
    const fs::path r = fs::weakly_canonical(root, e);
    return !e && inside(parent, r);
  });
  if (!own)
    return outcome(file, Outcome::Refused, "not in your own font folders (fonts of the system can only be disabled)");
  const fs::path files = places.trash / "files", info = places.trash / "info";
  for (const auto& d : {files, info})
    if (auto made = vo::base::create_dir_all(d); !made)
      return outcome(file, Outcome::Failed, "cannot create " + d.string() + ": " + made.error().message);
  // The info file is created first, exclusively: it is what reserves the name in the trash.
  const std::string name = abs.filename().string();
  fs::path info_file, target;
  // Names go "Foo.ttf", "Foo.2.ttf", "Foo.3.ttf"; a name is skipped when files/ already holds it,
  // even as a dangling link, and the search gives up after 10000 tries.
  for (int k = 1;; ++k) {
    std::string candidate = name;
    if (k > 1) candidate = abs.stem().string() + "." + std::to_string(k) + abs.extension().string();
    info_file = info / (candidate + ".trashinfo");
    target = files / candidate;
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    auto reserved = vo::base::create_new(info_file);
    if (reserved) break;
    if (reserved.error().kind != vo::base::IoError::Kind::AlreadyExists || k > 10'000)
      return outcome(file, Outcome::Failed, "cannot write " + info_file.string() + ": " + reserved.error().message);
  }
  // Path is the absolute path URL-escaped, e.g. "/home/u/My Font.ttf" becomes
  // "/home/u/My%20Font.ttf"; the deletion date is local time without a zone.
  const std::string text = "[Trash Info]\nPath=" + url_escape(abs.string()) + "\nDeletionDate=" + local_time("%Y-%m-%dT%H:%M:%S") + "\n";
  // write_atomic replaces the empty reserved info file with its text; the font is only moved once
  // its info file exists.
  if (auto written = vo::base::write_atomic(info_file, text); !written) {
    fs::remove(info_file, ec);
    return outcome(file, Outcome::Failed, "cannot write " + info_file.string() + ": " + written.error().message);
  }
  // rename does not copy, so a trash on another filesystem than the font makes this fail, and the
  // info file is then removed.
  fs::rename(abs, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(info_file, ignored);
    return outcome(file, Outcome::Failed, "cannot move to " + target.string() + ": " + ec.message());
  }
  FileOutcome f = outcome(file, Outcome::Removed);
  f.destination = target;
  f.info = info_file;
  return f;
}

// ---- places and operations ----------------------------------------------------------------------

void refresh(const Places& places, Report& report) {
  // fc-cache runs only when something was installed or removed, once per own folder that exists;
  // its failures become warnings, never file outcomes.
  if (!places.refresh) return;
  if (!report.any(Outcome::Installed) && !report.any(Outcome::Removed)) return;
  for (const auto& dir : places.own) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    if (auto failed = refresh_fontconfig(dir)) report.warnings.push_back(*failed);
  }
}

}  // namespace

std::expected<Places, std::string> places_from_environment() {
  auto data = vo::base::local_data_dir();
  auto home = vo::base::home_dir();
  // local_data_dir and home_dir both come from vo::base; a failure of either is reported as HOME
  // not being set.
  if (!data || !home) return std::unexpected("Cannot find the home folder: HOME is not set");
  Places p;
  p.fonts = *data / "fonts";
  p.trash = *data / "Trash";
  fs::path config = *home / ".config";
  // A relative or empty XDG_CONFIG_HOME is ignored and ~/.config used, as the XDG rules require.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && fs::path(x).is_absolute()) config = x;
  p.conf_dir = config / "fontconfig" / "conf.d";
  p.own = {p.fonts, *home / ".fonts"};
  // The library is the own folders plus the two system folders, so a font already installed
  // system-wide is not copied again.
  p.library = p.own;
  p.library.push_back("/usr/local/share/fonts");
  p.library.push_back("/usr/share/fonts");
  return p;
}

std::string_view to_string(Outcome o) {
  switch (o) {
    case Outcome::Installed: return "installed";
    case Outcome::AlreadyInstalled: return "already_installed";
    case Outcome::Removed: return "removed";
    case Outcome::Refused: return "refused";
    case Outcome::Failed: return "failed";
  }
  // Reached only for a value outside the enumerators, e.g. one cast from a number.
  return "failed";
}

bool Report::any(Outcome o) const {
  return std::any_of(files.begin(), files.end(), [o](const FileOutcome& f) { return f.outcome == o; });
}
// True for an empty report: nothing was refused or failed.
bool Report::all_done() const { return !any(Outcome::Refused) && !any(Outcome::Failed); }

Report install(std::span<const fs::path> inputs, const Places& places, const Progress& progress) {
  Report report;
  Library library(places);
  // Every file is found first, so that progress can say how many there are.
  struct Item {
    fs::path file;
    std::optional<FileOutcome> refused;
  };
  std::vector<Item> items;
  for (const auto& input : inputs) {
    std::error_code ec;
    const auto status = fs::symlink_status(input, ec);
    // A missing input keeps its place in the order of outcomes, refused at once instead of being
    // read later.
    if (ec || !fs::exists(status)) {
      items.push_back({input, outcome(input, Outcome::Refused, ec ? ec.message() : "No such file or directory")});
      continue;
    }
    if (fs::is_directory(status)) {
      fi::FolderWalk walk;
      walk.max_depth = kMaxInstallDepth;
      walk.max_files = kMaxInstallFiles;
      const fs::path roots[] = {input};
      fi::walk_font_folders(roots, walk);
      // The walk's limit flag and skipped count become warnings; the files it did find are still
      // installed.
      if (walk.limit) report.warnings.push_back(input.string() + ": too many files or folders; only the first were installed");
      if (walk.skipped) report.warnings.push_back(input.string() + ": " + std::to_string(walk.skipped) + " folders could not be read");
      for (auto& f : walk.files) items.push_back({std::move(f), std::nullopt});
      continue;
    }
    // A file named on its own may be a link: the font it leads to is read, not the link.
    items.push_back({input, std::nullopt});
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Each outcome lands at the index of its item, so report.files follows the order the files
    // were found in, and progress counts refused inputs as well.
    report.files.push_back(items[i].refused ? std::move(*items[i].refused) : install_file(items[i].file, places, library));
    if (progress) progress(i + 1, items.size());
  }
  // The copies are renamed into place before fc-cache runs, so the cache sees final names and
  // never a temporary file.
  commit_pending(places, report);
  refresh(places, report);
  return report;
}

bool in_own_folder(const fs::path& file, const Places& places) {
  // Purely lexical, unlike trash_file, which resolves links: a relative path never matches
  // absolute roots, and a path reached through a link to an own folder is not counted.
  const fs::path p = file.lexically_normal();
  return std::any_of(places.own.begin(), places.own.end(),
                     [&](const fs::path& root) { return inside(p, root.lexically_normal()); });
}

Report remove(std::span<const fs::path> files, const Places& places) {
  Report report;
  // Each file is trashed on its own; one refusal or failure does not stop the others.
  for (const auto& f : files) report.files.push_back(trash_file(f, places));
  refresh(places, report);
  return report;
}

// ---- names --------------------------------------------------------------------------------------

fs::path free_name(const fs::path& dir, const std::string& name) {
  const fs::path n(name);
  for (int k = 1;; ++k) {
    // The number goes before the extension: "Foo.ttf", then "Foo-2.ttf", "Foo-3.ttf". Only the
    // last extension is split off, so "a.tar.gz" gives "a.tar-2.gz".
    const fs::path candidate = dir / (k == 1 ? name : n.stem().string() + "-" + std::to_string(k) + n.extension().string());
    std::error_code ec;
    // symlink_status counts a dangling link as taken; the loop has no bound and ends at the first
    // free name.
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

std::string folder_name(std::string_view family) {
  std::string out;
  std::size_t i = 0;
  while (i < family.size()) {
    const auto c = static_cast<unsigned char>(family[i]);
    // Length comes from the lead byte alone; a stray continuation byte (0x80 to 0xBF) gets length
    // 1 and is dropped below.
    std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A character cut off by the end of the string ends the name there instead of leaving half a
    // character.
    if (i + len > family.size()) break;
    // Stops before the character that would pass the limit, so a name is cut only between whole
    // characters.
    if (out.size() + len > kMaxFolderBytes) break;
    if (len == 1) {
      if (c >= 0x80 || c < 0x20 || c == 0x7F) { ++i; continue; }
      out += c == '/' ? '-' : static_cast<char>(c);
    } else {
      out.append(family.substr(i, len));
    }
    i += len;
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty()) out = "Unnamed";
  return out;
}

std::string url_escape(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // Letters, digits, "-_.~" and "/" stay as they are; every other byte, including each byte of a
    // multibyte UTF-8 character, becomes %XX in upper-case hex, e.g. a space becomes "%20".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace vo::manage
