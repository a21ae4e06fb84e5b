/*
 * Reads the OpenType name table in place and turns it into a face's Names. NameTable::parse
 * validates the header, the record array and the format-1 language-tag array once, so record() and
 * language_tag() can read those parts without further checks. names() walks every record under the
 * budget, decodes its string and language tag, and keeps the best-ranked record for each known
 * name ID. It then fills the Names fields from those picks before sorting the localized list.
 * classify() decides how the selected character map is to be read, using the OS/2 code page ranges
 * and the decoded names.
 */
#include "names.h"

#include <algorithm>
#include <array>

#include "encoding.h"
#include "langid.h"
#include "vo/fontindex/reader.h"
#include "vo/base/try.h"

namespace vo::fontindex {

namespace {
constexpr std::size_t kHeader = 6;
constexpr std::size_t kRecordSize = 12;
constexpr std::uint16_t kLastFieldId = 22;
// codePageRange1 sits at this offset and exists only when the OS/2 version is not 0.
constexpr std::size_t kOs2CodePageRange1 = 78;  // OS/2 version 1 on
}  // namespace

std::optional<NameTable> NameTable::parse(Bytes name) {
  const Reader r(name);
  auto format = r.u16_at(0);
  auto count = r.u16_at(2);
  auto storage = r.u16_at(4);
  if (!format || !count || !storage) return std::nullopt;
  // Computed in size_t so that even a count of 65535 cannot overflow: 6 + 65535 * 12 = 786426.
  const std::size_t records_end = kHeader + std::size_t{*count} * kRecordSize;
  if (!r.in_bounds(kHeader, std::size_t{*count} * kRecordSize)) return std::nullopt;
  // The storage offset may equal the table size, which gives an empty storage span rather than a
  // failure.
  if (*storage > name.size()) return std::nullopt;
  NameTable t;
  t.data_ = name;
  t.format_ = *format;
  t.count_ = *count;
  t.storage_offset_ = *storage;
  if (*format == 1) {
    // Format 1 follows the record array with a count of language-tag records, 4 bytes each
    // (length, then offset).
    auto tags = r.u16_at(records_end);
    if (!tags || !r.in_bounds(records_end + 2, std::size_t{*tags} * 4)) return std::nullopt;
    t.lang_tag_count_ = *tags;
  }
  return t;
}

NameRecord NameTable::record(std::uint16_t i) const {
  const Reader r(data_);
  const std::size_t at = kHeader + std::size_t{i} * kRecordSize;
  // parse() proved the whole record array in bounds.
  return NameRecord{*r.u16_at(at), *r.u16_at(at + 2), *r.u16_at(at + 4),
                    *r.u16_at(at + 6), *r.u16_at(at + 8), *r.u16_at(at + 10)};
}

std::string NameTable::language_tag(const NameRecord& rec) const {
  if (format_ == 1 && rec.language_id >= 0x8000) {
    // Language IDs from 0x8000 index the language-tag records, so 0x8001 selects the second one.
    const std::uint16_t index = rec.language_id - 0x8000;
    if (index >= lang_tag_count_) return "und";
    const Reader r(data_);
    // Skips the header, the record array and the 2-byte tag count to reach record `index`.
    const std::size_t at = kHeader + std::size_t{count_} * kRecordSize + 2 + std::size_t{index} * 4;
    auto len = r.u16_at(at);
    auto off = r.u16_at(at + 2);
    if (!len || !off) return "und";
    auto text = Reader(storage()).bytes_at(*off, *len);
    if (!text) return "und";
    // Tag strings are UTF-16BE in the string storage; any failing read gives "und".
    return decode_utf16be(*text);
  }
  std::optional<std::string_view> tag;
  if (rec.platform_id == 1) tag = mac_language_tag(rec.language_id);
  if (rec.platform_id == 3) tag = windows_language_tag(rec.language_id);
  return tag ? std::string(*tag) : std::string("und");
}

bool NameTable::is_unicode(const NameRecord& rec) {
  return rec.platform_id == 0 ||
         (rec.platform_id == 3 &&
          (rec.encoding_id == 0 || rec.encoding_id == 1 || rec.encoding_id == 10));
}

bool NameTable::decodable(const NameRecord& rec) {
  return is_unicode(rec) || (rec.platform_id == 1 && rec.encoding_id == 0);
}

Result<std::string> NameTable::decode(const NameRecord& rec) const {
  VO_TRY_LET(bytes, Reader(storage()).bytes_at(rec.offset, rec.length));
  // An odd byte length drops the last byte so that only whole UTF-16 code units are decoded: a
  // length of 7 decodes 6 bytes.
  if (is_unicode(rec)) return decode_utf16be(bytes->first(bytes->size() & ~std::size_t{1}));
  if (rec.platform_id == 1 && rec.encoding_id == 0) return decode_mac_roman(*bytes);
  return std::string();
}

std::optional<NameRecord> NameTable::pick(std::uint16_t name_id) const {
  std::optional<NameRecord> first;
  for (std::uint16_t i = 0; i < count_; ++i) {
    const auto rec = record(i);
    if (rec.name_id != name_id || !decodable(rec)) continue;
    // English means Windows language 0x0409 or Macintosh language 0; the first such record returns
    // immediately.
    const bool english = (rec.platform_id == 3 && rec.language_id == 0x0409) ||
                         (rec.platform_id == 1 && rec.language_id == 0);
    if (english) return rec;
    if (!first) first = rec;
  }
  return first;
}

Result<Names> names(const Font& font, Bytes name_bytes, Budget& budget) {
  const Reader raw(name_bytes);
  // The header count is checked against the limit before the table is parsed, so an oversized
  // table costs nothing more.
  VO_TRY_LET(header_count, raw.u16_at(2));
  const std::uint16_t count = *header_count;
  if (count > budget.limits().max_name_records)
    return std::unexpected(
        Error::limit(LimitKind::NameRecords, budget.limits().max_name_records, count));

  // The table is fetched again through the font. Its record count must equal the one read from
  // `name_bytes`, and formats above 1 are rejected.
  auto bytes = font.table("name");
  if (!bytes || bytes->size() < kHeader) return malformed("name");
  auto table = NameTable::parse(*bytes);
  if (!table) return malformed("name");
  if (table->format() > 1 || table->count() != count) return malformed("name records");

  struct Slot {
    bool taken = false;
    int rank = 0;
    std::size_t position = 0;
  };
  std::array<Slot, kLastFieldId + 1> slots{};
  Names out;
  out.localized.reserve(count);

  for (std::uint16_t i = 0; i < count; ++i) {
    VO_TRY(budget.tick());
    const NameRecord rec = table->record(i);
    if (!Reader(table->storage()).in_bounds(rec.offset, rec.length)) return malformed("name string");
    // Besides the storage check, every record must also lie within `name_bytes` itself.
    VO_TRY(raw.need(kHeader + std::size_t{i} * kRecordSize, kRecordSize));
    // Charges six metadata bytes per raw string byte before the string is decoded.
    VO_TRY(budget.metadata(std::uint64_t{rec.length} * 6));
    std::string tag = table->language_tag(rec);
    // The string lies inside the storage (checked above), hence inside the name bytes.
    VO_TRY_LET(value, table->decode(rec));
    // Rank used to choose a field's value: en-US 3, en 2, und 1, any other tag 0.
    const int rank = tag == "en-US" ? 3 : tag == "en" ? 2 : tag == "und" ? 1 : 0;
    if (rec.name_id <= kLastFieldId) {
      Slot& slot = slots[rec.name_id];
      // A slot is replaced only on a strictly higher rank, so among records of equal rank the
      // first one wins. Name IDs above 22 never fill a field but still appear in localized.
      if (!slot.taken || slot.rank < rank) slot = Slot{true, rank, out.localized.size()};
    }
    out.localized.push_back(LocalizedName{std::move(tag), rec.name_id, std::move(*value)});
  }

  const auto& ids = Names::field_name_ids();
  auto fields = out.fields();
  // Fields are filled from the slot positions before the sort below, because the sort reorders
  // localized and would make those positions stale.
  for (std::size_t f = 0; f < Names::kFieldCount; ++f) {
    const Slot& slot = slots[ids[f]];
    if (slot.taken) *fields[f] = out.localized[slot.position].value;
  }
  // Sorting by language, then name ID, then value gives an order that does not depend on the order
  // of records in the table.
  std::stable_sort(out.localized.begin(), out.localized.end(),
                   [](const LocalizedName& a, const LocalizedName& b) {
                     if (a.language != b.language) return a.language < b.language;
                     if (a.name_id != b.name_id) return a.name_id < b.name_id;
                     return a.value < b.value;
                   });
  return out;
}

Result<CmapKind> classify(bool symbol, std::optional<Bytes> os2, const Names& names) {
  // Any map other than the Windows Symbol subtable is read as Unicode.
  if (!symbol) return CmapKind::unicode();
  if (os2) {
    const Reader r(*os2);
    VO_TRY_LET(version, r.u16_at(0));
    if (*version != 0) {
      VO_TRY_LET(range, r.u32_at(kOs2CodePageRange1));
      // Arabic and Hebrew first: a symbol font declaring them with Latin 1 is theirs.
      static constexpr std::array<std::pair<int, std::uint16_t>, 15> kBits = {{
          {6, 1256}, {5, 1255}, {0, 1252}, {1, 1250}, {2, 1251}, {3, 1253}, {4, 1254},
          {7, 1257}, {8, 1258}, {16, 874}, {17, 932}, {18, 936}, {19, 949}, {20, 950},
          {21, 1361},
      }};
      // The first listed bit that is set wins: with bits 0 and 6 both set, the result is 1256, not
      // 1252.
      for (auto [bit, cp] : kBits)
        if (*range & (std::uint32_t{1} << bit)) return CmapKind::legacy_codepage(cp);
    }
  }
  // One face, recognised by its family or PostScript name, is read as code page 1256 even without
  // code page bits.
  if (names.family == "Akhbar MT" || names.postscript_name == "AkhbarMT")
    return CmapKind::legacy_codepage(1256);
  // With no OS/2 table, OS/2 version 0, no matching bit and no name match, the map stays a symbol
  // map.
  return CmapKind::symbol();
}

}  // namespace vo::fontindex
