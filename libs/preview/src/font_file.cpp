/*
 * Re-reads an indexed font file for preview and confirms it is still the file that was indexed.
 * read_font_file reads at most kMaxPreviewFileBytes and turns base read errors into RereadError
 * steps. reread_face builds on it: it hashes the bytes against the face id, parses every face and
 * returns the bytes with the record whose id matches. file_stamp gives a file's size and
 * modification time without reading it.
 */
#include "vo/preview/font_file.h"

#include <algorithm>
#include <chrono>

#include "vo/base/file.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"

namespace vo::preview {

namespace {

std::unexpected<RereadError> fail(RereadError::Step step, std::string message = {}) {
  return std::unexpected(RereadError{step, std::move(message)});
}

}  // namespace

std::expected<std::vector<std::uint8_t>, RereadError> read_font_file(const std::filesystem::path& path) {
  using Step = RereadError::Step;
  std::vector<std::uint8_t> bytes;
  if (auto read = base::read_up_to(path, kMaxPreviewFileBytes, bytes); !read) {
    const base::ReadError& e = read.error();
    // An error flagged as reported becomes TooLarge whatever its step, and it carries no message.
    if (e.reported) return fail(Step::TooLarge);
    switch (e.step) {
      case base::ReadError::Step::Open: return fail(Step::Open, e.io.message);
      case base::ReadError::Step::Metadata: return fail(Step::Metadata, e.io.message);
      case base::ReadError::Step::Read: break;
    }
    return fail(Step::Read, e.io.message);
  }
  // A successful read is checked against the cap again, so no result longer than
  // kMaxPreviewFileBytes is returned.
  if (bytes.size() > kMaxPreviewFileBytes) return fail(Step::TooLarge);
  return bytes;
}

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  // The modification time is kept as nanoseconds since the file clock's epoch; if either query
  // fails there is no stamp at all, never a partial one.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
  return FileStamp{size, static_cast<std::int64_t>(ns)};
}

std::expected<RereadFace, RereadError> reread_face(const std::filesystem::path& path, const fontindex::FaceId& id,
                                                   const fontindex::Limits& limits) {
  using Step = RereadError::Step;
  auto bytes = read_font_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The hash is compared before parsing, so a file edited since indexing reports Changed instead
  // of a parse error.
  if (fontindex::sha256(*bytes) != id.sha256) return fail(Step::Changed);
  auto records = fontindex::parse_font(*bytes, path, limits);
  if (!records) return fail(Step::Invalid, records.error().message());
  auto rec = std::find_if(records->begin(), records->end(), [&](const fontindex::FaceRecord& r) { return r.id == id; });
  if (rec == records->end()) return fail(Step::FaceMissing);
  return RereadFace{std::move(*bytes), std::move(*rec)};
}

}  // namespace vo::preview
