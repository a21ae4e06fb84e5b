// The font-index cache loader fed a file's bytes. A load ends with faces or with one fixed
// warning, never both; what loads is encoded again and must load back unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "vo/fontcache/cache.h"

namespace {

// Every warning the loader may give. The last entry ends in ": ", so it stands for a prefix that a
// detail message follows.
constexpr std::array<std::string_view, 8> kWarnings = {
    "The font cache exceeds its metadata-node limit; rebuilding it",
    "The font cache exceeds its name-record limit; rebuilding it",
    "The font cache exceeds its decoded-name limit; rebuilding it",
    "The font cache uses an older parser policy; rebuilding it",
    "The font cache exceeds its file-count limit; rebuilding it",
    "The font cache exceeds its face-count limit; rebuilding it",
    "The font cache is inconsistent; rebuilding it",
    "The font cache is invalid; rebuilding it: ",
};

// A warning is accepted when it equals an entry exactly. For an entry ending in ": ", it is also
// accepted when it starts with that entry and has at least one more character. So the bare "The
// font cache is invalid; rebuilding it: " is refused, and the same prefix followed by "x" is
// accepted.
bool known_warning(const std::string& w) {
  for (std::string_view k : kWarnings) {
    if (w == k) return true;
    if (k.ends_with(": ") && w.starts_with(k) && w.size() > k.size()) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzz bytes are taken as text unchanged, with no UTF-8 check.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vo::fontcache::CacheLoad load = vo::fontcache::load_cache_text(text);
  // The same document with a leading key the one-pass reader does not take goes the general
  // route: both routes decide alike (an invalid text's message names positions, which the
  // added key shifts).
  if (text.size() > 2 && text[0] == '{') {
    // Puts the extra key right after the opening brace, so `{"a":1}` becomes
    // `{"vofont-general-route":0,"a":1}`. The size check above leaves out texts of two bytes or
    // fewer, such as "{}".
    const std::string general = "{\"vofont-general-route\":0," + std::string(text.substr(1));
    const vo::fontcache::CacheLoad other = vo::fontcache::load_cache_text(general);
    vo::fuzz::check(other.files == load.files, "both routes load the same files");
    // Only whether a warning exists is compared here; the warning texts are compared below, except
    // for the invalid-text message.
    vo::fuzz::check(other.warning.has_value() == load.warning.has_value(), "both routes warn alike",
                    load.warning.value_or("") + " / " + other.warning.value_or(""));
    if (load.warning && other.warning && !load.warning->starts_with("The font cache is invalid"))
      vo::fuzz::check(*other.warning == *load.warning, "both routes give the same warning",
                      *load.warning + " / " + *other.warning);
  }
  // A warning means the load gave up. Its text must be one of the fixed ones, and no file entry
  // may be kept alongside it.
  if (load.warning) {
    vo::fuzz::check(known_warning(*load.warning), "cache warning is a fixed text",
                    *load.warning);
    vo::fuzz::check(load.files.empty(), "a warning discards the whole cache");
    return 0;
  }
  std::uint64_t faces = 0;
  // Every cached file is keyed by an absolute path, and its faces and missing lists are parallel,
  // one element each per face.
  for (const auto& [path, entry] : load.files) {
    vo::fuzz::check(path.is_absolute(), "cached paths are absolute");
    vo::fuzz::check(entry.partial_missing.size() == entry.faces.size(),
                    "one missing-list element per face");
    faces += entry.faces.size();
    for (std::size_t i = 0; i < entry.faces.size(); ++i) {
      const auto& face = entry.faces[i];
      // A face's index equals its slot, so a file's faces are stored in order with no gaps.
      vo::fuzz::check(face.id.index == i, "face index is its position");
      vo::fuzz::check(face.file_size == entry.stamp.size, "face size is the stamp's size");
      vo::fuzz::check(face.path == path, "face path is its file key");
    }
  }
  // The face count is summed over all files, so the face limit bounds the whole cache, not each
  // file.
  vo::fuzz::check(load.files.size() <= vo::fontcache::kCacheFileLimit && faces <= vo::fontcache::kCacheFaceLimit,
                  "file and face counts within their limits");
  // An empty cache that loaded without a warning has nothing to encode again.
  if (load.files.empty()) return 0;

  // Encoding and loading again must succeed with no warning and give equal files. A failure ends
  // the run with the encoder's or loader's message.
  auto encoded = vo::fontcache::encode_cache(load.files);
  if (!encoded) vo::fuzz::fail("a loaded cache can be encoded", encoded.error());
  vo::fontcache::CacheLoad again = vo::fontcache::load_cache_text(*encoded);
  if (again.warning) vo::fuzz::fail("an encoded cache loads again", *again.warning);
  vo::fuzz::check(again.files == load.files, "a cache loads back unchanged");
  return 0;
}
