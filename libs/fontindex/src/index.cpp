#include "vo/fontindex/index.h"
#include "try.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "vo/base/file.h"

namespace vo::fontindex {

namespace fs = std::filesystem;

namespace {

bool font_extension(const fs::path& p) {
  std::string ext = p.extension().string();
  if (ext.empty()) return false;
  ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc" || ext == "woff" ||
         ext == "woff2";
}

// Incremental SHA-256; `ok` is false when OpenSSL could not set it up.
class Hasher {
 public:
  Hasher() : ctx_(EVP_MD_CTX_new()) {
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
  if (auto read = vo::base::read_up_to(path, limit, out, hash); !read) {
    if (read.error().reported)
      return std::unexpected(Error::limit(LimitKind::FileBytes, limit, *read.error().reported));
    return std::unexpected(Error::io(read.error().io.message));
  }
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

Result<std::vector<fs::path>> font_paths(const fs::path& root, bool recursive) {
  std::error_code ec;
  const auto root_status = fs::symlink_status(root, ec);
  if (ec) return std::unexpected(Error::io(ec.message()));
  if (root_status.type() == fs::file_type::not_found)
    return std::unexpected(Error::io(std::strerror(ENOENT)));
  if (root_status.type() != fs::file_type::directory)
    return std::unexpected(Error::invalid_index("scan root must be an ordinary directory"));

  std::vector<fs::path> kept;
  std::vector<fs::path> stack{root};
  while (!stack.empty()) {
    const fs::path dir = std::move(stack.back());
    stack.pop_back();
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::unexpected(Error::io(ec.message()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      entries.push_back(*it);
    }
    if (ec) return std::unexpected(Error::io(ec.message()));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& entry : entries) {
      const auto status = entry.symlink_status(ec);
      if (ec) {
        ec.clear();
        continue;  // vanished or unreadable entry: nothing to index
      }
      if (status.type() == fs::file_type::symlink) continue;
      if (status.type() == fs::file_type::directory) {
        if (recursive) stack.push_back(entry.path());
      } else if (status.type() == fs::file_type::regular && font_extension(entry.path())) {
        kept.push_back(entry.path());
      }
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace vo::fontindex
