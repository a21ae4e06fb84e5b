/*
 * Gives each fontindex error kind a factory and a readable message. Each factory stores a kind
 * plus either a text detail or numeric fields. message() formats by kind: limit errors use the
 * limit kind, the limit and the actual value, and schema errors use the schema number.
 */
#include "vo/fontindex/error.h"

#include <utility>

namespace vo::fontindex {

std::string_view limit_kind_name(LimitKind kind) {
  switch (kind) {
    case LimitKind::FileBytes: return "FileBytes";
    case LimitKind::Tables: return "Tables";
    case LimitKind::Glyphs: return "Glyphs";
    case LimitKind::LookupNesting: return "LookupNesting";
    case LimitKind::WallClock: return "WallClock";
    case LimitKind::Faces: return "Faces";
    case LimitKind::NameRecords: return "NameRecords";
    case LimitKind::Work: return "Work";
    case LimitKind::MetadataBytes: return "MetadataBytes";
  }
  // Reached only for a value outside the enumerators, since every listed kind returns above.
  return "Unknown";
}

// An out-of-bounds read is reported as a malformed font with a fixed detail.
Error::Error(OutOfBounds) : Error(Kind::Malformed, "table bounds") {}

Error Error::io(std::string system_message) { return Error(Kind::Io, std::move(system_message)); }
Error Error::malformed(std::string description) {
  return Error(Kind::Malformed, std::move(description));
}
Error Error::unsupported_container() { return Error(Kind::UnsupportedContainer, {}); }
Error Error::invalid_limits(std::string description) {
  return Error(Kind::InvalidLimits, std::move(description));
}
Error Error::limit(LimitKind kind, std::uint64_t limit, std::uint64_t actual) {
  Error e(Kind::LimitExceeded, {});
  e.limit_kind_ = kind;
  e.limit_ = limit;
  e.actual_ = actual;
  return e;
}
Error Error::index_json(std::string reader_message) {
  return Error(Kind::IndexJson, std::move(reader_message));
}
Error Error::unsupported_schema(std::uint64_t schema) {
  Error e(Kind::UnsupportedSchema, {});
  // The schema number is kept in the limit field, which message() reads for this kind.
  e.limit_ = schema;
  return e;
}
Error Error::invalid_index(std::string description) {
  return Error(Kind::InvalidIndex, std::move(description));
}

std::string Error::message() const {
  switch (kind_) {
    case Kind::Io: return "font I/O: " + detail_;
    case Kind::Malformed: return "malformed font: " + detail_;
    case Kind::UnsupportedContainer: return "unsupported font container (M0 accepts SFNT/TTC only)";
    case Kind::InvalidLimits: return "invalid parser limits: " + detail_;
    case Kind::LimitExceeded:
      // Example: Error::limit(LimitKind::Glyphs, 100, 250) reads "Glyphs limit 100 exceeded
      // (250)".
      return std::string(limit_kind_name(limit_kind_)) + " limit " + std::to_string(limit_) +
             " exceeded (" + std::to_string(actual_) + ")";
    case Kind::IndexJson: return "index JSON: " + detail_;
    case Kind::UnsupportedSchema: return "unsupported font index schema " + std::to_string(limit_);
    case Kind::InvalidIndex: return "invalid font index: " + detail_;
  }
  // Only reached for a kind value outside the enumerators.
  return detail_;
}

}  // namespace vo::fontindex
