#pragma once
// The font-file reader's view of one face: the container (a single SFNT or a collection), the
// face's own table directory, and table bytes by tag. Every byte goes through Reader, and
// every reader of a table directory goes through read_table_directory.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"

namespace vo::fontindex {

using Bytes = std::span<const std::uint8_t>;

// One directory record as stored.
struct TableRecord {
  std::array<char, 4> tag{};
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;  // from the start of the file
  std::uint32_t length = 0;

  std::string_view tag_view() const { return {tag.data(), tag.size()}; }
};

// True for the three SFNT versions of a face: 0x00010000, "OTTO", "true".
bool is_sfnt_version(std::uint32_t version);

// The header of a font file: one SFNT face at offset 0, or a "ttcf" collection's face list.
class Container {
 public:
  // Checks the magic (an SFNT version or "ttcf"; else unsupported container), a collection's
  // version (1 or 2, "TTC version"), its face count (at most `max_faces`, not 0: "empty
  // collection") and that its offset list (and a version 2 header's DSIG fields) lie inside
  // the data. A single SFNT counts as one face against `max_faces`.
  static Result<Container> read(Bytes data, std::uint32_t max_faces);

  bool collection() const { return collection_; }
  std::uint32_t face_count() const { return count_; }
  // Where face `index` (< face_count()) begins; not yet checked against the data.
  std::uint32_t face_offset(std::uint32_t index) const;

 private:
  Bytes data_;
  bool collection_ = false;
  std::uint32_t count_ = 1;
};

// Reads and checks the table directory of the face at `offset`: the offset inside the data
// ("table offset"), an SFNT version (else unsupported container), the records inside the
// data, and for each record a printable ASCII tag, a table inside the data and a tag not seen
// before. With a budget, numTables is held to max_tables and each record costs a work unit.
// Records come in directory order.
Result<std::vector<TableRecord>> read_table_directory(Bytes data, std::size_t offset,
                                                      Budget* budget);

class Font {
 public:
  // Opens face `index` of `data` (a single SFNT: index 0 only; "ttcf": a position in its
  // offset list) through Container::read and read_table_directory, without limits. Fails with
  // malformed "SFNT directory" whatever those find wrong.
  static Result<Font> open(Bytes data, std::uint32_t index);
  // Face `index` of a container already read, with the directory's own errors; `budget` as
  // for read_table_directory.
  static Result<Font> open(Bytes data, const Container& container, std::uint32_t index,
                           Budget* budget);

  Bytes data() const { return data_; }
  std::uint32_t index() const { return index_; }
  // The directory records in directory order.
  const std::vector<TableRecord>& records() const { return records_; }

  // The directory record with this tag (4 characters, spaces included).
  const TableRecord* record(std::string_view tag) const;
  bool has(std::string_view tag) const { return record(tag) != nullptr; }
  // The table's bytes; nothing when the tag is absent.
  std::optional<Bytes> table(std::string_view tag) const;

 private:
  Bytes data_;
  std::uint32_t index_ = 0;
  std::vector<TableRecord> records_;
};

}  // namespace vo::fontindex
