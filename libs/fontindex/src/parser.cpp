#include "vo/fontindex/parser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "vo/fontindex/cmap.h"
#include "vo/fontindex/coverage.h"
#include "vo/fontindex/index.h"
#include "layout.h"
#include "metrics.h"
#include "names.h"
#include "vo/fontindex/reader.h"
#include "vo/fontindex/sfnt.h"
#include "variations.h"
#include "vo/fonts/styles.h"
#include "vo/base/try.h"

namespace vo::fontindex {

namespace {

constexpr std::uint32_t kTtcf = 0x74746366;
constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr std::size_t kRecordSize = 16;

bool tag_is_ascii(Bytes tag) {
  return std::all_of(tag.begin(), tag.end(), [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// head's LONGDATETIME: signed 64-bit seconds since 1904 (head is at least 54 bytes here).
std::int64_t long_date(const Reader& head, std::size_t at) {
  const std::uint64_t v = (std::uint64_t{*head.u32_at(at)} << 32) | *head.u32_at(at + 4);
  return static_cast<std::int64_t>(v);
}

// A table the face needs at a minimum size, from the reader; else malformed with its tag.
Result<Bytes> required(const Font& font, std::string_view tag, std::size_t min_size) {
  auto t = font.table(tag);
  if (!t || t->size() < min_size) return malformed(std::string(tag));
  return *t;
}

struct FaceInput {
  Bytes data;
  std::size_t offset;
  std::uint32_t index;
  const Sha256& digest;
  bool collection;
  const std::filesystem::path& path;
};

Result<FaceRecord> parse_face(const FaceInput& in, Budget& budget) {
  const Reader file(in.data);
  // 1. The face's own header.
  auto face = file.sub_from(in.offset);
  if (!face) return malformed("table offset");
  auto version = face->u32_at(0);
  if (!version) return malformed("table bounds");
  if (!is_sfnt_version(*version)) return std::unexpected(Error::unsupported_container());

  // 2-3. The whole directory is checked before any table is read.
  auto num_tables = face->u16_at(4);
  if (!num_tables) return malformed("table bounds");
  if (*num_tables > budget.limits().max_tables)
    return std::unexpected(Error::limit(LimitKind::Tables, budget.limits().max_tables, *num_tables));
  auto dir = face->sub(12, std::size_t{*num_tables} * kRecordSize);
  if (!dir) return malformed("table bounds");

  FaceRecord rec;
  rec.tables.reserve(*num_tables);
  for (std::size_t i = 0; i < *num_tables; ++i) {
    VO_TRY(budget.tick());
    const std::size_t at = i * kRecordSize;
    const Bytes tag = *dir->bytes_at(at, 4);
    if (!tag_is_ascii(tag)) return malformed("non-ASCII table/feature tag");
    const std::uint32_t offset = *dir->u32_at(at + 8);
    const std::uint32_t length = *dir->u32_at(at + 12);
    if (!file.in_bounds(offset, length)) return malformed("table bounds");
    std::string tag_text(reinterpret_cast<const char*>(tag.data()), 4);
    for (const auto& seen : rec.tables)
      if (seen.tag == tag_text) return malformed("duplicate table tag");
    rec.tables.push_back(Table{std::move(tag_text), *dir->u32_at(at + 4), offset, length});
  }
  // 4. Sorted by tag bytes.
  std::sort(rec.tables.begin(), rec.tables.end(),
            [](const Table& a, const Table& b) { return a.tag < b.tag; });

  // 5. The reader's view of the face.
  auto opened = Font::open(in.data, in.index);
  if (!opened) return malformed("SFNT directory");
  const Font& font = *opened;

  // 6-9. The tables read here, at their minimum sizes.
  VO_TRY_LET(head, required(font, "head", 54));
  VO_TRY_LET(maxp, required(font, "maxp", 6));
  const std::uint16_t num_glyphs = *Reader(*maxp).u16_at(4);
  if (num_glyphs > budget.limits().max_glyphs)
    return std::unexpected(Error::limit(LimitKind::Glyphs, budget.limits().max_glyphs, num_glyphs));
  if (num_glyphs == 0) return malformed("empty glyph repertoire");
  if (!font.has("head")) return malformed("missing required table");
  const Reader h(*head);
  const std::uint16_t upm = *h.u16_at(18);
  if (*h.u32_at(12) != kHeadMagic || upm < 16 || upm > 16384)
    return malformed("head magic or unitsPerEm");
  VO_TRY_LET(hhea, required(font, "hhea", 36));
  if (!font.has("hhea")) return malformed("missing required table");
  std::optional<Bytes> os2;
  if (font.has("OS/2")) {
    VO_TRY_LET(t, required(font, "OS/2", 78));
    os2 = *t;
  }
  if (font.has("post")) {
    VO_TRY_LET(t, required(font, "post", 32));
  }

  // 10. Style.
  const std::uint16_t mac_style = *h.u16_at(44);
  std::uint16_t fs_selection = 0;
  if (os2) {
    const Reader o(*os2);
    fs_selection = *o.u16_at(62);
    rec.weight = *o.u16_at(4);
    rec.width = *o.u16_at(6);
  } else {
    rec.weight = weight_without_os2(mac_style);
    rec.width = kWidthWithoutOs2;
  }
  rec.slope = slope_from(fs_selection, mac_style);

  // 11. Basic vertical metrics.
  const Reader hh(*hhea);
  rec.metrics.upm = upm;
  rec.metrics.ascender = *hh.i16_at(4);
  rec.metrics.descender = *hh.i16_at(6);
  rec.metrics.line_gap = *hh.i16_at(8);
  if (os2) {
    const Reader o(*os2);
    if (fs_selection & 0x0080) {
      rec.metrics.ascender = *o.i16_at(68);
      rec.metrics.descender = *o.i16_at(70);
      rec.metrics.line_gap = *o.i16_at(72);
    }
    if (*o.u16_at(0) >= 2) {
      auto x = o.i16_at(86);
      auto cap = o.i16_at(88);
      if (!x || !cap) return malformed("table bounds");
      rec.metrics.x_height = *x;
      rec.metrics.cap_height = *cap;
    }
  }

  // 12-13. Names.
  VO_TRY(budget.check());
  const auto* name_rec = font.record("name");
  auto name_bytes = font.table("name");
  if (!name_rec || !name_bytes) return malformed("missing required table");
  VO_TRY_LET(names_result, names(font, *name_bytes, budget));
  rec.names = std::move(*names_result);

  // 14. Variations.
  VO_TRY_LET(vars, variations(font, budget));
  rec.axes = std::move(vars->axes);
  rec.instances = std::move(vars->instances);

  // 15. Layout, GSUB then GPOS.
  VO_TRY_LET(layout, inspect_layout(font.table("GSUB"), font.table("GPOS"), budget));
  rec.features = layout->features;

  // 16-17. The character map.
  VO_TRY(budget.check());
  VO_TRY_LET(cmap_bytes, required(font, "cmap", 4));
  auto cmap = preferred_cmap(*cmap_bytes);
  if (!cmap) return malformed("no supported cmap");
  VO_TRY_LET(kind, classify(cmap->is_symbol(), os2, rec.names));
  rec.cmap_kind = *kind;

  VO_TRY_LET(covered, coverage::cmap(*cmap_bytes, *cmap, num_glyphs, budget));

  // 18. Script coverage, preview metrics, language support.
  if (rec.cmap_kind.is_unicode()) {
    VO_TRY_LET(scripts, coverage::scripts(*covered, budget));
    rec.scripts = std::move(*scripts);
  }
  VO_TRY_LET(preview, preview_metrics(font, *hhea, os2, rec.cmap_kind, &*cmap, rec.metrics.x_height,
                                 budget));
  rec.preview_metrics = *preview;
  if (rec.cmap_kind.is_unicode()) {
    VO_TRY_LET(languages, coverage::languages(*covered, budget));
    rec.languages = std::move(*languages);
  }

  // 19. Arabic readiness and style, only for faces that cover Arabic.
  rec.arabic = arabic_for_face(*layout, rec.scripts);
  if (rec.arabic) {
    const auto& styles = vo::fonts::builtin_table();
    if (!styles) return malformed("built-in Arabic style data");
    const auto& n = rec.names;
    rec.arabic_style = vo::fonts::classify_arabic(
        *styles, {n.typographic_family.value_or(""), n.family.value_or(""),
                  n.full_name.value_or("")});
  }

  // 20. Colour technologies.
  std::optional<std::uint16_t> colr_version;
  if (font.has("COLR")) {
    auto colr = font.table("COLR");
    auto v = colr ? Reader(*colr).u16_at(0) : std::nullopt;
    if (!v) return malformed("table bounds");
    if (*v > 1) return malformed("COLR version");
    colr_version = *v;
  }
  rec.color = color_techs(colr_version, font.has("SVG "), font.has("CBDT"), font.has("sbix"));

  // 21. Format and hinting.
  const bool cff = font.has("CFF ");
  const bool cff2 = font.has("CFF2");
  if (in.collection) rec.format = (cff || cff2) ? FontFormat::Otc : FontFormat::Ttc;
  else rec.format = cff2 ? FontFormat::OtfCff2 : cff ? FontFormat::OtfCff : FontFormat::Ttf;
  if (cff) {
    auto bytes = font.table("CFF ");
    if (!bytes) return malformed("table bounds");
    VO_TRY_LET(hinted, cff_hints(font, *bytes, num_glyphs, budget));
    rec.hinted = *hinted;
  } else if (cff2 || font.has("glyf")) {
    VO_TRY_LET(hinted, has_hints(font, num_glyphs, budget));
    rec.hinted = *hinted;
  } else if (!font.has("CBDT") && !font.has("sbix") && !font.has("EBDT")) {
    // Bitmap-only faces (colour emoji, old bitmap fonts) carry their glyphs as images: they
    // have glyph data, just no outlines to hint.
    return malformed("missing outline table");
  }

  // 22-24. The rest of the record.
  VO_TRY(budget.check());
  rec.fs_type = fs_type_from(os2 ? *Reader(*os2).u16_at(8) : 0);
  rec.created = long_date(h, 20);
  rec.modified = long_date(h, 28);
  rec.id = FaceId{in.digest, in.index};
  rec.path = in.path;
  rec.glyph_count = num_glyphs;
  rec.file_size = in.data.size();
  return rec;
}

}  // namespace

namespace {

// `digest`: the whole file's SHA-256 when the caller already has it.
Result<std::vector<FaceRecord>> parse_impl(std::span<const std::uint8_t> data,
                                           const std::optional<Sha256>& known_digest,
                                           const std::filesystem::path& path,
                                           const Limits& limits) {
  VO_TRY_LET(budget_result, Budget::create(limits));
  Budget& budget = *budget_result;
  if (data.size() > limits.max_file_bytes)
    return std::unexpected(Error::limit(LimitKind::FileBytes, limits.max_file_bytes, data.size()));
  VO_TRY(budget.check());

  const Reader r(data);
  auto magic = r.u32_at(0);
  if (!magic) return malformed("table bounds");
  std::vector<std::uint32_t> offsets;
  const bool collection = *magic == kTtcf;
  if (collection) {
    auto version = r.u32_at(4);
    if (!version) return malformed("table bounds");
    if (*version != 0x00010000 && *version != 0x00020000) return malformed("TTC version");
    auto count = r.u32_at(8);
    if (!count) return malformed("table bounds");
    if (*count > limits.max_faces)
      return std::unexpected(Error::limit(LimitKind::Faces, limits.max_faces, *count));
    if (*count == 0) return malformed("empty collection");
    const std::size_t list = std::size_t{*count} * 4;
    if (!r.in_bounds(12, list)) return malformed("table bounds");
    if (*version == 0x00020000 && !r.in_bounds(12 + list, 12)) return malformed("table bounds");
    offsets.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) offsets.push_back(*r.u32_at(12 + 4 * i));
  } else if (is_sfnt_version(*magic)) {
    if (limits.max_faces == 0) return std::unexpected(Error::limit(LimitKind::Faces, 0, 1));
    offsets.push_back(0);
  } else {
    return std::unexpected(Error::unsupported_container());
  }

  const Sha256 digest = known_digest ? *known_digest : sha256(data);
  std::vector<FaceRecord> records;
  records.reserve(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    VO_TRY(budget.check());
    VO_TRY_LET(face, parse_face(
        FaceInput{data, offsets[i], static_cast<std::uint32_t>(i), digest, collection, path}, budget));
    records.push_back(std::move(*face));
  }
  VO_TRY(budget.check());
  return records;
}

}  // namespace

Result<std::vector<FaceRecord>> parse_font(std::span<const std::uint8_t> data,
                                           const std::filesystem::path& path,
                                           const Limits& limits) {
  return parse_impl(data, std::nullopt, path, limits);
}

Result<std::vector<FaceRecord>> parse_font_file(const std::filesystem::path& path,
                                                const Limits& limits) {
  Sha256 digest{};
  VO_TRY_LET(bytes, read_bounded(path, limits, digest));
  return parse_impl(*bytes, digest, path, limits);
}

}  // namespace vo::fontindex
