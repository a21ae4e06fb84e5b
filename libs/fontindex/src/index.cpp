/*
 * Reads font files under a byte limit, optionally hashing them with SHA-256 as they stream, and
 * finds candidate font files in folder trees. read_impl passes each chunk to a Hasher when one is
 * given, so the digest needs no second pass. read_bounded falls back to a one-shot sha256 when
 * streaming hashing failed. walk_font_folders walks depth-first with an explicit stack, keeps
 * files with font extensions, stops at the FolderWalk limits and sorts what it found. font_paths
 * runs that walk strictly on one checked root.
 */
#include "vo/fontindex/index.h"
#include "vo/base/try.h"

#include <dirent.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "vo/base/file.h"
#include "vo/base/path.h"

namespace vo::fontindex {

namespace fs = std::filesystem;

namespace {

// Incremental SHA-256; `ok` is false when OpenSSL could not set it up.
class Hasher {
 public:
  Hasher() : ctx_(EVP_MD_CTX_new()) {
    // ok_ turns false at the first failing call and stays false, so finish reports any failure
    // since construction.
    ok_ = ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
  }
  ~Hasher() { EVP_MD_CTX_free(ctx_); }
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;
  void update(const std::uint8_t* p, std::size_t n) {
    if (ok_) ok_ = EVP_DigestUpdate(ctx_, p, n) == 1;
  }
  bool finish(Sha256& out) {
    unsigned int len = 0;
    // The length check confirms that all of out was written.
    return ok_ && EVP_DigestFinal_ex(ctx_, out.data(), &len) == 1 && len == out.size();
  }

 private:
  EVP_MD_CTX* ctx_;
  bool ok_ = false;
};

Result<std::vector<std::uint8_t>> read_impl(const fs::path& path, const Limits& limits,
                                            Hasher* hasher) {
  VO_TRY(limits.validate());
  const std::uint64_t limit = limits.max_file_bytes;
  std::vector<std::uint8_t> out;
  vo::base::ChunkFn hash;
  if (hasher)
    hash = [hasher](std::span<const std::uint8_t> chunk) { hasher->update(chunk.data(), chunk.size()); };
  // A read error that carries a reported size means the file is over the limit. Any other error is
  // an I/O failure with the system message.
  if (auto read = vo::base::read_up_to(path, limit, out, hash); !read) {
    if (read.error().reported)
      return std::unexpected(Error::limit(LimitKind::FileBytes, limit, *read.error().reported));
    return std::unexpected(Error::io(read.error().io.message));
  }
  // A successful read is size-checked again against the limit.
  if (out.size() > limit) return std::unexpected(Error::limit(LimitKind::FileBytes, limit, out.size()));
  return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_bounded(const fs::path& path, const Limits& limits) {
  return read_impl(path, limits, nullptr);
}

Result<std::vector<std::uint8_t>> read_bounded(const fs::path& path, const Limits& limits,
                                               Sha256& digest) {
  Hasher hasher;
  auto bytes = read_impl(path, limits, &hasher);
  // The digest is touched only when the read succeeded. If the streaming hash failed, it is redone
  // over the bytes already in memory.
  if (bytes && !hasher.finish(digest)) digest = sha256(*bytes);
  return bytes;
}

Sha256 sha256(std::span<const std::uint8_t> bytes) {
  Sha256 out{};
  unsigned int len = 0;
  // EVP_Digest only fails on allocation failure inside OpenSSL.
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

bool has_font_extension(const fs::path& path) {
  const std::string ext = path.extension().native();
  // Lengths 2 to 6 cover the dot plus 1 to 5 characters, enough for every accepted name from
  // ".ttf" to ".woff2". Only ASCII A to Z is lowercased, so ".TTF" also matches.
  if (ext.size() < 2 || ext.size() > 6) return false;
  std::string lower;
  for (char c : std::string_view(ext).substr(1)) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return lower == "ttf" || lower == "otf" || lower == "ttc" || lower == "otc" || lower == "woff" ||
         lower == "woff2";
}

void walk_font_folders(std::span<const fs::path> roots, FolderWalk& w) {
  auto out_of_time = [&] { return w.out_of_time && w.out_of_time(); };
  std::vector<std::pair<fs::path, std::uint32_t>> stack;
  // Roots are pushed in reverse so that the first root is popped first.
  for (auto r = roots.rbegin(); r != roots.rend(); ++r) stack.emplace_back(*r, 0);
  // Every exit, including limits and errors, sorts the files found so far.
  auto done = [&] { vo::base::sort_paths(w.files); };
  while (!stack.empty()) {
    if (w.folders_read > w.max_folders || out_of_time()) {
      w.limit = true;
      return done();
    }
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    ++w.folders_read;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      if (w.strict) {
        w.error = std::strerror(errno);
        return done();
      }
      ++w.skipped;
      continue;
    }
    // Closes the folder on every path out of the loop, including the early returns.
    struct Closer {
      DIR* d;
      ~Closer() { ::closedir(d); }
    } closer{dir};
    while (true) {
      // errno is cleared so a null from readdir can tell the end of the folder from a read error.
      // Non-strict walks treat both as the end.
      errno = 0;
      const dirent* ent = ::readdir(dir);
      if (ent == nullptr) {
        if (errno != 0 && w.strict) {
          w.error = std::strerror(errno);
          return done();
        }
        break;
      }
      const std::string_view name(ent->d_name);
      if (name == "." || name == "..") continue;
      ++w.entries;
      if (w.entries > w.max_entries || w.files.size() >= w.max_files || out_of_time()) {
        w.limit = true;
        return done();
      }
      fs::path path = folder / name;
      // The type from the folder listing where the file system gives it: a font file's own
      // metadata is read once, later, by whoever reads the file.
      bool is_dir = ent->d_type == DT_DIR;
      bool is_file = ent->d_type == DT_REG;
      // Where the listing gives no type, lstat is used instead. Either way, symbolic links are
      // never followed.
      if (ent->d_type == DT_UNKNOWN) {
        struct stat sb{};
        if (::lstat(path.c_str(), &sb) != 0) continue;  // vanished: nothing to index
        is_dir = S_ISDIR(sb.st_mode);
        is_file = S_ISREG(sb.st_mode);
      }
      if (!is_dir && !is_file) continue;  // links, devices, sockets
      w.path_memory += 4 * static_cast<std::uint64_t>(path.native().size());
      // Path memory is estimated at 4 bytes per path character. Because the total only grows, each
      // later folder also stops at its first kept entry.
      if (w.path_memory > w.max_path_memory) {
        w.limit = true;
        break;  // abandon the rest of this folder
      }
      if (is_dir) {
        if (!w.recursive) continue;
        // The folder budget counts folders read, folders still stacked and this one. A folder that
        // is too deep or over budget is skipped and sets the limit flag, but the walk goes on.
        if (depth >= w.max_depth || stack.size() + w.folders_read + 1 > w.max_folders) {
          ++w.skipped;
          w.limit = true;
        } else {
          stack.emplace_back(std::move(path), depth + 1);
        }
      } else if (has_font_extension(path)) {
        w.files.push_back(std::move(path));
      }
    }
  }
  done();
}

Result<std::vector<fs::path>> font_paths(const fs::path& root, bool recursive) {
  std::error_code ec;
  // symlink_status does not follow a link at the root, so a link to a folder is rejected as not an
  // ordinary directory.
  const auto root_status = fs::symlink_status(root, ec);
  if (ec) return std::unexpected(Error::io(ec.message()));
  if (root_status.type() == fs::file_type::not_found)
    return std::unexpected(Error::io(std::strerror(ENOENT)));
  if (root_status.type() != fs::file_type::directory)
    return std::unexpected(Error::invalid_index("scan root must be an ordinary directory"));
  FolderWalk walk;
  walk.recursive = recursive;
  walk.strict = true;
  walk_font_folders(std::span<const fs::path>(&root, 1), walk);
  // Reaching a limit is not an error here; the files found up to that point are returned.
  if (walk.error) return std::unexpected(Error::io(*walk.error));
  return std::move(walk.files);
}

}  // namespace vo::fontindex
