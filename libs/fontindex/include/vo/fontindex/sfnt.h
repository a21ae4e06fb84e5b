#pragma once
// The font-file reader's view of one face: the face's own table directory inside a single
// SFNT or a collection, and table bytes by tag. Every byte goes through Reader.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vo/fontindex/error.h"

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

class Font {
 public:
  // Opens face `index` of `data` (a single SFNT: index 0 only; "ttcf": a position in its
  // offset list). Fails with malformed "SFNT directory" when the container or the face's
  // directory cannot be read. Tables that run past the data are kept in records() but
  // table() does not deliver them.
  static Result<Font> open(Bytes data, std::uint32_t index);

  Bytes data() const { return data_; }
  std::uint32_t index() const { return index_; }
  // The directory records in directory order.
  const std::vector<TableRecord>& records() const { return records_; }

  // First directory record with this tag (4 characters, spaces included).
  const TableRecord* record(std::string_view tag) const;
  bool has(std::string_view tag) const { return record(tag) != nullptr; }
  // The table's bytes; nothing when the tag is absent or the table runs past the data.
  std::optional<Bytes> table(std::string_view tag) const;

 private:
  Bytes data_;
  std::uint32_t index_ = 0;
  std::vector<TableRecord> records_;
};

}  // namespace vo::fontindex
