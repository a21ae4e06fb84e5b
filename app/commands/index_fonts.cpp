#include "commands/index_fonts.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "vo/base/ordered_pool.h"
#include "vo/base/trace.h"
#include "vo/fontindex/parser.h"
#include "vo/fontindex/index.h"
#include "vo/fontcache/record_wire.h"

namespace vofont {

namespace {

namespace fs = std::filesystem;
namespace fi = vo::fontindex;
using Json = nlohmann::ordered_json;

std::string dump(const Json& j, int indent) {
  return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A value in two-blank pretty form as it appears at depth 2 of the report (an element of
// "faces" or "skipped"), written in place rather than indented afterwards.
std::string element(const Json& j) {
  std::string out;
  nlohmann::detail::serializer<Json> s(nlohmann::detail::output_adapter<char>(out), ' ',
                                       Json::error_handler_t::replace);
  s.dump(j, true, false, 2, 4);
  return out;
}

// Files at least this large are parsed first.
constexpr std::uint64_t kEarlyFileBytes = 1 << 20;

// What one file contributes: its faces, already written as array elements, or a skip entry.
struct FileResult {
  std::vector<std::string> faces;
  std::optional<std::string> skipped;
};

FileResult index_file(const fs::path& path) {
  FileResult r;
  auto faces = fi::parse_font_file(path);
  auto skip = [&](const std::string& reason) {
    vo::base::trace::emit(vo::base::trace::Component::Parse, [&] { return "refused " + path.string() + ": " + reason; });
    Json s;
    s["path"] = path.string();
    s["reason"] = reason;
    r.faces.clear();
    r.skipped = element(s);
  };
  if (!faces) {
    skip(faces.error().message());
    return r;
  }
  for (const auto& face : *faces) {
    auto text = vo::fontcache::write_record_indented(face, 2);
    if (!text) {
      skip(text.error().message());
      return r;
    }
    r.faces.push_back(std::move(*text));
  }
  return r;
}

}  // namespace

int run_index_fonts(const std::string& dir, std::ostream& out, std::ostream& err,
                    unsigned threads) {
  auto paths = fi::font_paths(dir, true);
  if (!paths) {
    err << "Cannot index fonts: " << paths.error().message() << '\n';
    return 2;
  }
  const std::size_t n = paths->size();
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(n, 1)));

  // Helpers parse files in any order; this thread writes them in path order. A helper does
  // not run further ahead of the writer than `window` files, which bounds the memory held.
  const std::size_t window = std::size_t{threads} * 4 + 16;
  // The largest files are taken first, whatever their place: one left to the end would keep
  // a single core busy while the others wait (a CJK collection often sorts last). Their
  // results are texts of a few faces, held until the writer reaches them; at most `window`.
  std::vector<std::size_t> order;  // the first `early` of them are the large files
  std::size_t early = 0;
  std::vector<bool> taken(n, false);
  if (threads > 1) {
    std::vector<std::pair<std::uint64_t, std::size_t>> large;  // (size, index)
    for (std::size_t i = 0; i < n; ++i) {
      std::error_code ec;
      const std::uint64_t size = fs::file_size((*paths)[i], ec);
      if (!ec && size >= kEarlyFileBytes) large.emplace_back(size, i);
    }
    early = std::min(large.size(), window);
    const auto larger = [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; };
    std::partial_sort(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(early), large.end(), larger);
    for (std::size_t k = 0; k < early; ++k) {
      order.push_back(large[k].second);
      taken[large[k].second] = true;
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!taken[i]) order.push_back(i);
  vo::base::OrderedPool<FileResult> pool(
      n, std::move(order), [&](std::size_t i) { return index_file((*paths)[i]); },
      vo::base::PoolShape{.threads = threads, .ahead = window, .early = early});

  out << "{\n  \"root\": " << dump(Json(dir), -1) << ",\n  \"files\": " << n
      << ",\n  \"faces\": [";
  std::vector<std::string> skipped;
  bool first_face = true;
  for (std::size_t i = 0; i < n; ++i) {
    FileResult r = pool.take(i);
    for (const auto& face : r.faces) {
      out << (first_face ? "\n    " : ",\n    ") << face;
      first_face = false;
    }
    if (r.skipped) skipped.push_back(std::move(*r.skipped));
  }
  out << (first_face ? "]" : "\n  ]") << ",\n  \"skipped\": [";
  for (std::size_t i = 0; i < skipped.size(); ++i)
    out << (i ? ",\n    " : "\n    ") << skipped[i];
  out << (skipped.empty() ? "]" : "\n  ]") << "\n}\n";
  out.flush();
  return 0;
}

}  // namespace vofont
