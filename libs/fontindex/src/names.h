#pragma once
// The name table: its records, their language tags and decoded strings; the Names of a face;
// and how a face's character map is to be understood (CmapKind).
#include <cstdint>
#include <optional>
#include <string>

#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"
#include "vo/fontindex/sfnt.h"

namespace vo::fontindex {

struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  std::uint16_t length = 0;
  std::uint16_t offset = 0;  // into the string storage
};

// The reader's view of a name table. Records are read on demand, never copied.
class NameTable {
 public:
  // Nothing when the header (6 bytes), the record array, the string storage offset or a
  // format-1 language-tag array does not fit.
  static std::optional<NameTable> parse(Bytes name);

  std::uint16_t format() const { return format_; }
  std::uint16_t count() const { return count_; }
  std::uint16_t storage_offset() const { return storage_offset_; }
  Bytes bytes() const { return data_; }
  // The bytes from the storage offset to the end of the table.
  Bytes storage() const { return data_.subspan(storage_offset_); }
  NameRecord record(std::uint16_t i) const;  // i < count()

  // BCP 47 tag of a record: the Macintosh and Windows language-ID tables; for a format-1 table
  // and language IDs from 0x8000, the language-tag record; "und" otherwise.
  std::string language_tag(const NameRecord& rec) const;
  // The record's string: Unicode records as UTF-16BE, Macintosh Roman, anything else empty.
  // Fails with table bounds when the string lies outside the storage.
  Result<std::string> decode(const NameRecord& rec) const;
  // Whether decode() gives the record's characters (false: it is always empty).
  static bool decodable(const NameRecord& rec);
  static bool is_unicode(const NameRecord& rec);

  // The record a lookup by name ID returns: the first decodable English one, else the first
  // decodable one; nothing without one.
  std::optional<NameRecord> pick(std::uint16_t name_id) const;

 private:
  Bytes data_;
  std::uint16_t format_ = 0;
  std::uint16_t count_ = 0;
  std::uint16_t storage_offset_ = 0;
  std::uint16_t lang_tag_count_ = 0;
};

// Decodes the face's name table into Names. `name_bytes` is the raw table from the face's
// directory. Fails with the NameRecords limit before decoding anything when the header's
// record count is above the limit; each record costs one work unit and six metadata bytes
// per raw byte.
Result<Names> names(const Font& font, Bytes name_bytes, Budget& budget);

// How the selected character map is to be understood. `symbol`: the map is the Windows
// Symbol subtable (3, 0). `os2`: the raw OS/2 table when the face has one.
Result<CmapKind> classify(bool symbol, std::optional<Bytes> os2, const Names& names);

}  // namespace vo::fontindex
