#pragma once
// The tables the parser checks by size before reading them, the smallest size accepted for
// each, and the fixed headers it reads from them: once each, field by field in stored order,
// then used by name. (The name table is required too; names() reads it with checks of its own.)
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vo/fontindex/error.h"
#include "vo/fontindex/sfnt.h"

namespace vo::fontindex {

enum class FaceTable : std::uint8_t { Head, Maxp, Hhea, Os2, Post, Cmap };

struct TableNeed {
  FaceTable id;
  std::string_view tag;
  std::size_t min_size;  // the fixed part every version has
  bool required;
};

inline constexpr std::array<TableNeed, 6> kFaceTables = {{
    {FaceTable::Head, "head", 54, true},
    {FaceTable::Maxp, "maxp", 6, true},
    {FaceTable::Hhea, "hhea", 36, true},
    {FaceTable::Os2, "OS/2", 78, false},
    {FaceTable::Post, "post", 32, false},
    {FaceTable::Cmap, "cmap", 4, true},
}};

// The table's bytes; malformed with its tag when a required table is missing or any table is
// shorter than its minimum; nothing for a missing optional table.
Result<std::optional<Bytes>> face_table(const Font& font, FaceTable id);

struct Head {
  std::uint32_t magic = 0;
  std::uint16_t flags = 0;
  std::uint16_t units_per_em = 0;
  std::int64_t created = 0;   // LONGDATETIME: seconds since 1904
  std::int64_t modified = 0;
  std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::uint16_t mac_style = 0;
  std::uint16_t lowest_rec_ppem = 0;
  std::int16_t font_direction_hint = 0;
  std::int16_t index_to_loc_format = 0;
  std::int16_t glyph_data_format = 0;

  static Result<Head> read(Bytes head);
};

struct Maxp {
  std::uint32_t version = 0;
  std::uint16_t num_glyphs = 0;

  static Result<Maxp> read(Bytes maxp);
};

struct Hhea {
  std::int16_t ascender = 0;
  std::int16_t descender = 0;
  std::int16_t line_gap = 0;

  static Result<Hhea> read(Bytes hhea);
};

// The fields of versions 0 to 4 the index uses; the code page ranges (version 1) are read by
// classify() only when it needs them.
struct Os2 {
  std::uint16_t version = 0;
  std::uint16_t weight_class = 0;
  std::uint16_t width_class = 0;
  std::uint16_t fs_type = 0;
  std::uint16_t fs_selection = 0;
  std::int16_t typo_ascender = 0;
  std::int16_t typo_descender = 0;
  std::int16_t typo_line_gap = 0;
  std::uint16_t win_ascent = 0;
  std::uint16_t win_descent = 0;
  // Version 2 on; a table of such a version too short for them is malformed.
  std::optional<std::int16_t> x_height;
  std::optional<std::int16_t> cap_height;

  static constexpr std::uint16_t kUseTypoMetrics = 0x0080;  // fsSelection bit 7

  static Result<Os2> read(Bytes os2);
};

}  // namespace vo::fontindex
