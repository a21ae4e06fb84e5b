/*
 * Looks up a face's fixed-size tables through their kFaceTables entry. It also decodes the leading
 * fields of head, maxp, hhea and OS/2 in stored order, discarding the fields the structures do not
 * keep.
 */
#include "tables.h"

#include "vo/base/try.h"
#include "vo/fontindex/reader.h"

namespace vo::fontindex {

Result<std::optional<Bytes>> face_table(const Font& font, FaceTable id) {
  // kFaceTables is indexed by the enum value, so its order must match FaceTable. An optional table
  // that is present but shorter than its minimum still fails.
  const TableNeed& need = kFaceTables[static_cast<std::size_t>(id)];
  auto bytes = font.table(need.tag);
  if (!bytes && !need.required) return std::optional<Bytes>();
  if (!bytes || bytes->size() < need.min_size) return malformed(std::string(need.tag));
  return bytes;
}

Result<Head> Head::read(Bytes head) {
  Reader r(head);
  Head h;
  std::uint32_t version = 0, font_revision = 0, checksum_adjustment = 0;
  // The fields read here add up to exactly 54 bytes, the head minimum, so a table that passed
  // face_table always holds them.
  VO_TRY(r.read(version, font_revision, checksum_adjustment, h.magic, h.flags, h.units_per_em,
                h.created, h.modified, h.x_min, h.y_min, h.x_max, h.y_max, h.mac_style,
                h.lowest_rec_ppem, h.font_direction_hint, h.index_to_loc_format,
                h.glyph_data_format));
  return h;
}

Result<Maxp> Maxp::read(Bytes maxp) {
  Reader r(maxp);
  Maxp m;
  // 4 + 2 = 6 bytes, the maxp minimum.
  VO_TRY(r.read(m.version, m.num_glyphs));
  return m;
}

Result<Hhea> Hhea::read(Bytes hhea) {
  Reader r(hhea);
  Hhea h;
  std::uint32_t version = 0;
  VO_TRY(r.read(version, h.ascender, h.descender, h.line_gap));
  return h;
}

Result<Os2> Os2::read(Bytes os2) {
  Reader r(os2);
  Os2 o;
  std::int16_t x_avg_char_width = 0;
  VO_TRY(r.read(o.version, x_avg_char_width, o.weight_class, o.width_class, o.fs_type));
  // Version, average width, weight, width and fsType take 10 bytes. After this skip and the next
  // read the offset is 78, the OS/2 minimum.
  VO_TRY(r.skip(52));  // sub/superscript and strikeout metrics, family class, PANOSE, ranges, vendor
  std::uint16_t first_char = 0, last_char = 0;
  VO_TRY(r.read(o.fs_selection, first_char, last_char, o.typo_ascender, o.typo_descender,
                o.typo_line_gap, o.win_ascent, o.win_descent));
  // From version 2 on, the 8 bytes of code page ranges are skipped and the x and cap heights are
  // read at 86 and 88. A table of such a version shorter than 90 bytes therefore fails here.
  if (o.version >= 2) {
    std::int16_t x_height = 0, cap_height = 0;
    VO_TRY(r.skip(8));  // code page ranges
    VO_TRY(r.read(x_height, cap_height));
    o.x_height = x_height;
    o.cap_height = cap_height;
  }
  return o;
}

}  // namespace vo::fontindex
