#include "vo/fontindex/sfnt.h"

#include "vo/fontindex/reader.h"

namespace vo::fontindex {

namespace {
constexpr std::uint32_t kTtcf = 0x74746366;  // "ttcf"
constexpr std::size_t kRecordSize = 16;
}  // namespace

bool is_sfnt_version(std::uint32_t version) {
  return version == 0x00010000 || version == 0x4F54544F /* OTTO */ ||
         version == 0x74727565 /* true */;
}

Result<Font> Font::open(Bytes data, std::uint32_t index) {
  const Reader r(data);
  auto bad = [] { return malformed("SFNT directory"); };
  auto first = r.u32_at(0);
  if (!first) return bad();
  std::size_t face_off = 0;
  if (*first == kTtcf) {
    auto count = r.u32_at(8);
    if (!count || index >= *count) return bad();
    auto off = r.u32_at(12 + std::size_t{index} * 4);
    if (!off) return bad();
    face_off = *off;
  } else if (index != 0) {
    return bad();
  }
  auto face = r.sub_from(face_off);
  if (!face) return bad();
  auto version = face->u32_at(0);
  auto num_tables = face->u16_at(4);
  if (!version || !num_tables || !is_sfnt_version(*version)) return bad();
  auto dir = face->sub(12, std::size_t{*num_tables} * kRecordSize);
  if (!dir) return bad();

  Font font;
  font.data_ = data;
  font.index_ = index;
  font.records_.reserve(*num_tables);
  for (std::size_t i = 0; i < *num_tables; ++i) {
    const std::size_t at = i * kRecordSize;
    TableRecord rec;
    for (std::size_t k = 0; k < 4; ++k) rec.tag[k] = static_cast<char>(*dir->u8_at(at + k));
    rec.checksum = *dir->u32_at(at + 4);
    rec.offset = *dir->u32_at(at + 8);
    rec.length = *dir->u32_at(at + 12);
    font.records_.push_back(rec);
  }
  return font;
}

const TableRecord* Font::record(std::string_view tag) const {
  for (const auto& rec : records_)
    if (rec.tag_view() == tag) return &rec;
  return nullptr;
}

std::optional<Bytes> Font::table(std::string_view tag) const {
  const auto* rec = record(tag);
  if (!rec) return std::nullopt;
  return Reader(data_).bytes_at(rec->offset, rec->length);
}

}  // namespace vo::fontindex
