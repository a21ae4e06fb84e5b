// Writes JSON seeds for the record and cache fuzz targets from font files: one record per
// face, and one cache holding every face under a fixed absolute path.
//
//   fuzz_seed_records OUT_DIR font...
// writes OUT_DIR/record_json/<font>.<face>.json and OUT_DIR/index_cache/valid-cache.json.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vo/fontcache/cache.h"
#include "vo/fontindex/parser.h"
#include "vo/fontcache/record_wire.h"

namespace fs = std::filesystem;

namespace {

bool write_text(const fs::path& p, const std::string& text) {
  // Creates the parent folders first. The result is the stream's state after writing.
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR font...\n", argv[0]);
    return 2;
  }
  const fs::path out(argv[1]);
  vo::fontcache::CacheFiles files;
  for (int i = 2; i < argc; ++i) {
    const fs::path font(argv[i]);
    // The whole file is read as bytes. A file that cannot be opened gives an empty buffer, which
    // is handed to the parser as it is.
    std::ifstream in(font, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    // Every key is "/fonts" plus the bare file name, so all keys are absolute paths, as the cache
    // loader requires.
    const fs::path key = fs::path("/fonts") / font.filename();
    auto faces = vo::fontindex::parse_font(bytes, key);
    // A font that fails to parse is reported and skipped; the remaining fonts are still processed.
    if (!faces) {
      std::fprintf(stderr, "%s: %s\n", argv[i], faces.error().message().c_str());
      continue;
    }
    for (const auto& rec : *faces) {
      auto text = vo::fontcache::write_record(rec);
      // A record that cannot be written ends the program with status 1.
      if (!text) return 1;
      // One seed per face, named after the font file and the face index, such as "a.ttf.0.json".
      write_text(out / "record_json" /
                     (font.filename().string() + "." + std::to_string(rec.id.index) + ".json"),
                 *text);
    }
    vo::fontcache::CachedFile entry;
    // The stamp's size is the file's byte count; the cache target requires every face's file size
    // to equal it.
    entry.stamp = {bytes.size(), 1'700'000'000, 5};
    entry.faces = *faces;
    // One missing list per face, which the cache target requires.
    entry.partial_missing.resize(faces->size());
    // Computed after the faces and lists are set. It falls back to 0 when no size comes back.
    entry.encoded_size = vo::fontcache::entry_encoded_size(entry).value_or(0);
    files.emplace(key, std::move(entry));
  }
  // Every parsed font goes into one cache text. An encoding error is printed and ends the program
  // with status 1.
  auto cache = vo::fontcache::encode_cache(files);
  if (!cache) {
    std::fprintf(stderr, "cannot encode: %s\n", cache.error().c_str());
    return 1;
  }
  return write_text(out / "index_cache" / "valid-cache.json", *cache) ? 0 : 1;
}
