#pragma once
// The checked re-read of an indexed font file before any of it is shown: the file may have
// changed, grown or gone since the scan. Its bytes are read again (never more than the preview
// limit), their digest compared with the indexed one, the file parsed again and the face found.
// The preview loader, the character map and the audit all read through here.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"

namespace vo::preview {

// Files above 32 MiB are not shown.
inline constexpr std::uint64_t kMaxPreviewFileBytes = 33'554'432;

struct RereadError {
  enum class Step : std::uint8_t {
    TooLarge,     // reported above the limit, or grew past it while read
    Open,         // the system's error text in `message`, as for Metadata and Read
    Metadata,
    Read,
    Changed,      // the digest is not the indexed one
    Invalid,      // the parser refused the file: its message
    FaceMissing,  // no face of the file has the indexed id
  };
  Step step = Step::Open;
  std::string message;
};

// The file's bytes, at most kMaxPreviewFileBytes: refused by its reported size, or by the one
// byte past the limit that tells a file that grew after its size was read. Never blocks on a
// pipe put in the file's place.
std::expected<std::vector<std::uint8_t>, RereadError> read_font_file(const std::filesystem::path& path);

// A file's size and modification time, links followed as the read follows them: what tells
// that a file that could not be shown may have changed since.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// None when the file cannot be looked at (gone, a disk not mounted).
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

struct RereadFace {
  std::vector<std::uint8_t> bytes;
  fontindex::FaceRecord record;
};
// read_font_file, then the digest against `id`'s, the parse with `limits`, and the face.
std::expected<RereadFace, RereadError> reread_face(const std::filesystem::path& path, const fontindex::FaceId& id,
                                                   const fontindex::Limits& limits = {});

}  // namespace vo::preview
