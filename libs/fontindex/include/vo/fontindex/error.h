#pragma once
// The one error type of the font index library. Its message() is what callers show or log;
// the texts are fixed because the scan and the audit report them verbatim.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vo::fontindex {

// Which parser limit was met; the spelling is part of the limit message.
enum class LimitKind : std::uint8_t {
  FileBytes,
  Tables,
  Glyphs,
  LookupNesting,
  WallClock,
  Faces,
  NameRecords,
  Work,
  MetadataBytes,
};

// "FileBytes", "Tables", ...
std::string_view limit_kind_name(LimitKind kind);

// What a bounds-checked read fails with: small and trivially copied, so that the reads of a hot
// loop cost what a check costs. Wherever it meets a Result it becomes malformed "table bounds".
struct OutOfBounds {
  friend bool operator==(OutOfBounds, OutOfBounds) = default;
};

class Error {
 public:
  // malformed "table bounds"
  Error(OutOfBounds);
  enum class Kind : std::uint8_t {
    Io,                    // "font I/O: <system message>"
    Malformed,             // "malformed font: <description>"
    UnsupportedContainer,  // "unsupported font container (M0 accepts SFNT/TTC only)"
    InvalidLimits,         // "invalid parser limits: <description>"
    LimitExceeded,         // "<Kind> limit <limit> exceeded (<actual>)"
    IndexJson,             // "index JSON: <reader message>"
    UnsupportedSchema,     // "unsupported font index schema <n>"
    InvalidIndex,          // "invalid font index: <description>"
  };

  static Error io(std::string system_message);
  static Error malformed(std::string description);
  static Error unsupported_container();
  static Error invalid_limits(std::string description);
  static Error limit(LimitKind kind, std::uint64_t limit, std::uint64_t actual);
  static Error index_json(std::string reader_message);
  static Error unsupported_schema(std::uint64_t schema);
  static Error invalid_index(std::string description);

  Kind kind() const { return kind_; }
  // The description / system message / reader message; empty for kinds without one.
  const std::string& detail() const { return detail_; }
  // Meaningful for LimitExceeded only.
  LimitKind limit_kind() const { return limit_kind_; }
  std::uint64_t limit_value() const { return limit_; }
  std::uint64_t actual_value() const { return actual_; }
  // Meaningful for UnsupportedSchema only.
  std::uint64_t schema() const { return limit_; }

  bool is_malformed(std::string_view description) const {
    return kind_ == Kind::Malformed && detail_ == description;
  }

  // The full message text.
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
  LimitKind limit_kind_ = LimitKind::FileBytes;
  std::uint64_t limit_ = 0;
  std::uint64_t actual_ = 0;
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;
// The results of Reader's reads.
template <typename T>
using ReadResult = std::expected<T, OutOfBounds>;
using ReadStatus = std::expected<void, OutOfBounds>;

// Shorthand for the common failure.
inline std::unexpected<Error> malformed(std::string description) {
  return std::unexpected(Error::malformed(std::move(description)));
}

}  // namespace vo::fontindex
