/*
 * Turns a font file's bytes into one FaceRecord per face. parse_font and parse_font_file both go
 * through parse_impl. It enforces the file-size limit, reads the container, computes or reuses the
 * file's SHA-256, then calls parse_face for each face with one shared Budget. parse_face reads
 * tables in a fixed order because later steps depend on earlier ones: names feed the character-map
 * classification and the Arabic style, the classification decides whether scripts and languages
 * are measured, and the outline tables decide format and hinting. A failure in any face fails the
 * whole file.
 */
#include "vo/fontindex/parser.h"

#include <algorithm>
#include <string_view>

#include "layout.h"
#include "metrics.h"
#include "names.h"
#include "tables.h"
#include "variations.h"
#include "vo/base/try.h"
#include "vo/fontindex/cmap.h"
#include "vo/fontindex/coverage.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/reader.h"
#include "vo/fontindex/sfnt.h"
#include "vo/fonts/styles.h"

namespace vo::fontindex {

namespace {

// The fixed magic number every head table must carry.
constexpr std::uint32_t kHeadMagic = 0x5F0F3CF5;

// Borrows the file bytes, container, digest and path for one face; they must outlive the
// parse_face call.
struct FaceInput {
  Bytes data;
  const Container& container;
  std::uint32_t index;
  const Sha256& digest;
  const std::filesystem::path& path;
};

Result<FaceRecord> parse_face(const FaceInput& in, Budget& budget) {
  // 1-3, 5. The face's directory, every record checked before any table is read.
  VO_TRY_LET(opened, Font::open(in.data, in.container, in.index, &budget));
  const Font& font = *opened;
  FaceRecord rec;
  rec.tables.reserve(font.records().size());
  // Copies every directory record, whatever its tag, before any table is read.
  for (const auto& r : font.records())
    rec.tables.push_back(Table{std::string(r.tag_view()), r.checksum, r.offset, r.length});
  // 4. Sorted by tag bytes.
  std::sort(rec.tables.begin(), rec.tables.end(),
            [](const Table& a, const Table& b) { return a.tag < b.tag; });

  // 6-9. The fixed headers, each table at least its minimum size.
  VO_TRY_LET(head_bytes, face_table(font, FaceTable::Head));
  VO_TRY_LET(maxp_bytes, face_table(font, FaceTable::Maxp));
  VO_TRY_LET(head, Head::read(**head_bytes));
  VO_TRY_LET(maxp, Maxp::read(**maxp_bytes));
  const std::uint16_t num_glyphs = maxp->num_glyphs;
  if (num_glyphs > budget.limits().max_glyphs)
    return std::unexpected(Error::limit(LimitKind::Glyphs, budget.limits().max_glyphs, num_glyphs));
  // A face with zero glyphs is rejected even though it passes the glyph limit.
  if (num_glyphs == 0) return malformed("empty glyph repertoire");
  const std::uint16_t upm = head->units_per_em;
  // Rejects a wrong magic number and any unitsPerEm outside 16..16384.
  if (head->magic != kHeadMagic || upm < 16 || upm > 16384)
    return malformed("head magic or unitsPerEm");
  VO_TRY_LET(hhea_bytes, face_table(font, FaceTable::Hhea));
  // OS/2 is optional: os2_bytes holds nothing when the face has none, and the steps below fall
  // back to head and hhea.
  VO_TRY_LET(os2_bytes, face_table(font, FaceTable::Os2));
  // post must be present and of minimum size, but nothing from it is used here.
  VO_TRY(face_table(font, FaceTable::Post));
  VO_TRY_LET(hhea, Hhea::read(**hhea_bytes));
  std::optional<Os2> os2;
  if (*os2_bytes) {
    VO_TRY_LET(read, Os2::read(**os2_bytes));
    os2 = *read;
  }

  // 10. Style.
  const std::uint16_t fs_selection = os2 ? os2->fs_selection : 0;
  if (os2) {
    rec.weight = os2->weight_class;
    rec.width = os2->width_class;
  } else {
    rec.weight = weight_without_os2(head->mac_style);
    rec.width = kWidthWithoutOs2;
  }
  rec.slope = slope_from(fs_selection, head->mac_style);

  // 11. Basic vertical metrics.
  rec.metrics.upm = upm;
  rec.metrics.ascender = hhea->ascender;
  rec.metrics.descender = hhea->descender;
  rec.metrics.line_gap = hhea->line_gap;
  if (os2) {
    // When USE_TYPO_METRICS is set in fsSelection, the OS/2 typographic values replace hhea's;
    // otherwise hhea's stay.
    if (fs_selection & Os2::kUseTypoMetrics) {
      rec.metrics.ascender = os2->typo_ascender;
      rec.metrics.descender = os2->typo_descender;
      rec.metrics.line_gap = os2->typo_line_gap;
    }
    rec.metrics.x_height = os2->x_height;
    rec.metrics.cap_height = os2->cap_height;
  }

  // 12-13. Names.
  VO_TRY(budget.check());
  auto name_bytes = font.table("name");
  if (!name_bytes) return malformed("missing required table");
  // Names must be decoded before classify() below, which can choose a code page from them.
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
  VO_TRY_LET(cmap_table, face_table(font, FaceTable::Cmap));
  const Bytes cmap_bytes = **cmap_table;
  // preferred_cmap picks one subtable; a face without a supported one is rejected.
  auto cmap = preferred_cmap(cmap_bytes);
  if (!cmap) return malformed("no supported cmap");
  // Passes the raw OS/2 bytes (nothing when the face has none), not the parsed Os2.
  VO_TRY_LET(kind, classify(cmap->is_symbol(), *os2_bytes, rec.names));
  rec.cmap_kind = *kind;

  VO_TRY_LET(covered, coverage::cmap(cmap_bytes, *cmap, num_glyphs, budget));

  // 18. Script coverage, preview metrics, language support.
  if (rec.cmap_kind.is_unicode()) {
    VO_TRY_LET(scripts, coverage::scripts(*covered, budget));
    rec.scripts = std::move(*scripts);
  }
  // Runs for every map kind; x_height is the OS/2 value, or nothing when the face has no OS/2.
  VO_TRY_LET(preview, preview_metrics(font, **hhea_bytes, *os2_bytes, rec.cmap_kind, &*cmap,
                                      rec.metrics.x_height, budget));
  rec.preview_metrics = *preview;
  if (rec.cmap_kind.is_unicode()) {
    VO_TRY_LET(languages, coverage::languages(*covered, budget));
    rec.languages = std::move(*languages);
  }

  // 19. Arabic readiness and style, only for faces that cover Arabic.
  rec.arabic = arabic_for_face(*layout, rec.scripts);
  if (rec.arabic) {
    // A missing built-in style table is reported as malformed, which fails the face.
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
    VO_TRY_LET(v, Reader(*font.table("COLR")).u16_at(0));
    // COLR versions above 1 are rejected; versions 0 and 1 pass to color_techs.
    if (*v > 1) return malformed("COLR version");
    colr_version = *v;
  }
  rec.color = color_techs(colr_version, font.has("SVG "), font.has("CBDT"), font.has("sbix"));

  // 21. Format and hinting.
  const bool cff = font.has("CFF ");
  const bool cff2 = font.has("CFF2");
  // Inside a collection, any CFF or CFF2 table makes the face Otc, otherwise Ttc; a standalone
  // file prefers CFF2 over CFF.
  if (in.container.collection()) rec.format = (cff || cff2) ? FontFormat::Otc : FontFormat::Ttc;
  else rec.format = cff2 ? FontFormat::OtfCff2 : cff ? FontFormat::OtfCff : FontFormat::Ttf;
  // A face with a CFF table is judged by its charstrings; otherwise a face with CFF2 or glyf goes
  // through has_hints.
  if (cff) {
    VO_TRY_LET(hinted, cff_hints(font, *font.table("CFF "), num_glyphs, budget));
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
  // Without OS/2, fsType counts as 0, which embedding_from maps to Installable.
  rec.fs_type = fs_type_from(os2 ? os2->fs_type : 0);
  rec.created = head->created;
  rec.modified = head->modified;
  // A face's identity is the file digest plus its index in the container, so the faces of one
  // collection share a digest.
  rec.id = FaceId{in.digest, in.index};
  rec.path = in.path;
  rec.glyph_count = num_glyphs;
  // Each face records the size of the whole file, not of its own tables.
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
  // One Budget covers every face in the file, so the faces of a collection share its limits.
  VO_TRY_LET(budget_result, Budget::create(limits));
  Budget& budget = *budget_result;
  // The size check runs before the container is read or anything is hashed.
  if (data.size() > limits.max_file_bytes)
    return std::unexpected(Error::limit(LimitKind::FileBytes, limits.max_file_bytes, data.size()));
  VO_TRY(budget.check());

  VO_TRY_LET(container, Container::read(data, limits.max_faces));
  // The digest is computed at most once per file, and not at all when the caller supplies it.
  const Sha256 digest = known_digest ? *known_digest : sha256(data);
  std::vector<FaceRecord> records;
  records.reserve(container->face_count());
  for (std::uint32_t i = 0; i < container->face_count(); ++i) {
    VO_TRY(budget.check());
    VO_TRY_LET(face, parse_face(FaceInput{data, *container, i, digest, path}, budget));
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
  // read_bounded fills `digest` while reading, so parse_impl receives it and does not hash the
  // bytes again.
  Sha256 digest{};
  VO_TRY_LET(bytes, read_bounded(path, limits, digest));
  return parse_impl(*bytes, digest, path, limits);
}

}  // namespace vo::fontindex
