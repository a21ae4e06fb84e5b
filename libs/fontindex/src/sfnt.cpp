/*
 * Opens an SFNT font file or a TrueType collection and reads the table directory of one face.
 * Container::read checks the file header once. It records whether the file is a collection and how
 * many faces it holds, after bounds-checking the whole offset list. Font::open then gets a face's
 * offset from face_offset, reads that face's directory with read_table_directory and keeps the
 * records. After that, table() returns slices of the original bytes by tag.
 */
#include "vo/fontindex/sfnt.h"

#include <algorithm>
#include <limits>

#include "vo/base/try.h"
#include "vo/fontindex/reader.h"

namespace vo::fontindex {

namespace {
constexpr std::uint32_t kTtcf = 0x74746366;  // "ttcf"
constexpr std::uint32_t kTtcVersion1 = 0x00010000;
constexpr std::uint32_t kTtcVersion2 = 0x00020000;
constexpr std::size_t kTtcHeader = 12;
constexpr std::size_t kTtcDsigFields = 12;  // a version 2 header's DSIG tag, length and offset
constexpr std::size_t kSfntHeader = 12;
constexpr std::size_t kRecordSize = 16;

// A table tag must be four printable ASCII bytes, space through tilde; anything else makes the
// directory malformed.
bool tag_is_ascii(const std::array<char, 4>& tag) {
  return std::all_of(tag.begin(), tag.end(), [](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b >= 0x20 && b <= 0x7E;
  });
}
}  // namespace

bool is_sfnt_version(std::uint32_t version) {
  return version == 0x00010000 || version == 0x4F54544F /* OTTO */ ||
         version == 0x74727565 /* true */;
}

Result<Container> Container::read(Bytes data, std::uint32_t max_faces) {
  const Reader r(data);
  Container c;
  c.data_ = data;
  VO_TRY_LET(magic, r.u32_at(0));
  if (*magic == kTtcf) {
    VO_TRY_LET(version, r.u32_at(4));
    if (*version != kTtcVersion1 && *version != kTtcVersion2) return malformed("TTC version");
    VO_TRY_LET(count, r.u32_at(8));
    // The limit is checked before the zero count, so an oversized count reports a limit rather
    // than a malformed file.
    if (*count > max_faces) return std::unexpected(Error::limit(LimitKind::Faces, max_faces, *count));
    if (*count == 0) return malformed("empty collection");
    // For 3 faces the offset list is 12 bytes at offset 12. A version 2 header also needs 12 DSIG
    // bytes at 24, so the file must then hold at least 36 bytes.
    const std::size_t list = std::size_t{*count} * 4;
    VO_TRY(r.need(kTtcHeader, list));
    if (*version == kTtcVersion2) VO_TRY(r.need(kTtcHeader + list, kTtcDsigFields));
    c.collection_ = true;
    c.count_ = *count;
  } else if (is_sfnt_version(*magic)) {
    // A single face counts as one face, so it too is refused when max_faces is 0.
    if (max_faces == 0) return std::unexpected(Error::limit(LimitKind::Faces, 0, 1));
  } else {
    return std::unexpected(Error::unsupported_container());
  }
  return c;
}

// For a single-face file the directory starts at byte 0. The index is not checked here; Font::open
// bounds it by face_count() before calling.
std::uint32_t Container::face_offset(std::uint32_t index) const {
  if (!collection_) return 0;
  // read() proved the whole offset list in bounds.
  return *Reader(data_).u32_at(kTtcHeader + std::size_t{index} * 4);
}

// Reads numTables 16-byte records starting 12 bytes into the face; for 10 tables the directory
// spans face bytes 12 to 172. Each record costs one budget tick when a budget is given. Each
// table's offset and length are checked against the whole file, not the face slice.
Result<std::vector<TableRecord>> read_table_directory(Bytes data, std::size_t offset,
                                                      Budget* budget) {
  const Reader file(data);
  auto face = file.sub_from(offset);
  if (!face) return malformed("table offset");
  VO_TRY_LET(version, face->u32_at(0));
  if (!is_sfnt_version(*version)) return std::unexpected(Error::unsupported_container());
  VO_TRY_LET(num_tables, face->u16_at(4));
  if (budget && *num_tables > budget->limits().max_tables)
    return std::unexpected(Error::limit(LimitKind::Tables, budget->limits().max_tables, *num_tables));
  VO_TRY_LET(dir, face->sub(kSfntHeader, std::size_t{*num_tables} * kRecordSize));

  std::vector<TableRecord> records;
  records.reserve(*num_tables);
  for (std::size_t i = 0; i < *num_tables; ++i) {
    if (budget) VO_TRY(budget->tick());
    TableRecord rec;
    VO_TRY(dir->read(rec.tag[0], rec.tag[1], rec.tag[2], rec.tag[3], rec.checksum, rec.offset,
                     rec.length));
    if (!tag_is_ascii(rec.tag)) return malformed("non-ASCII table/feature tag");
    VO_TRY(file.need(rec.offset, rec.length));
    // Each new tag is compared with every earlier record, so n tables cost at most n*(n-1)/2
    // comparisons.
    for (const auto& seen : records)
      if (seen.tag == rec.tag) return malformed("duplicate table tag");
    records.push_back(rec);
  }
  return records;
}

Result<Font> Font::open(Bytes data, std::uint32_t index) {
  // Opens with no face limit and no budget. Any failure, whatever its kind, comes back as the
  // single malformed "SFNT directory" error.
  auto container = Container::read(data, std::numeric_limits<std::uint32_t>::max());
  if (!container) return malformed("SFNT directory");
  auto font = open(data, *container, index, nullptr);
  if (!font) return malformed("SFNT directory");
  return font;
}

Result<Font> Font::open(Bytes data, const Container& container, std::uint32_t index,
                        Budget* budget) {
  if (index >= container.face_count()) return malformed("SFNT directory");
  VO_TRY_LET(records, read_table_directory(data, container.face_offset(index), budget));
  Font font;
  font.data_ = data;
  font.index_ = index;
  font.records_ = std::move(*records);
  return font;
}

// Linear search in directory order. The returned pointer points into records_.
const TableRecord* Font::record(std::string_view tag) const {
  for (const auto& rec : records_)
    if (rec.tag_view() == tag) return &rec;
  return nullptr;
}

std::optional<Bytes> Font::table(std::string_view tag) const {
  const auto* rec = record(tag);
  if (!rec) return std::nullopt;
  // The directory reader proved every table inside the data.
  return data_.subspan(rec->offset, rec->length);
}

}  // namespace vo::fontindex
