// The audit run: list, read and parse the folder's font files, then show every face through
// the same vo::preview calls the window makes, counting what would have reached the screen.
#include "commands/audit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "vo/base/utf8.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"
#include "vo/gui/context.h"
#include "vo/gui/fonts.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/font_file.h"
#include "vo/preview/glyphs.h"
#include "vo/preview/safety.h"
#include "vo/preview/shaped_text.h"

namespace vofont::audit {

namespace {

namespace fs = std::filesystem;
namespace fi = vo::fontindex;
namespace pv = vo::preview;
using Bytes = std::vector<std::uint8_t>;

struct ReadFailure {
  std::string reason;
};

// "U+0041", "U+1F600".
std::string code_point(std::uint32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

std::expected<Bytes, ReadFailure> read_font(const fs::path& path) {
  auto bytes = pv::read_font_file(path);
  if (bytes) return std::move(*bytes);
  if (bytes.error().step == pv::RereadError::Step::TooLarge)
    return std::unexpected(ReadFailure{"Font exceeds the renderer's byte limit"});
  return std::unexpected(ReadFailure{"Cannot read font: " + bytes.error().message});
}

// The specimen pass inside the face's toolkit frame: every catalogue language, at every
// specimen size, as the preview would lay it out. The window shows a language after the
// original ones only for a face that writes it; for any other face it shows nothing, an
// empty sample here.
void audit_text(vo::gui::Context& ctx, AuditReport& r, FaceMarks& marks, const FaceRef& face,
                const fi::FaceRecord& record) {
  for (std::size_t i = 0; i < vo::langs::kCatalogue.size(); ++i) {
    const vo::langs::LanguageEntry& row = vo::langs::kCatalogue[i];
    ++r.catalogue_attempts;
    if (i >= vo::langs::kCoreLanguageCount &&
        std::none_of(record.languages.begin(), record.languages.end(), [&](const fi::LanguageSupport& l) {
          return l.code == row.code && l.grade != fi::Grade::None;
        })) {
      ++r.empty_samples;
      continue;
    }
    const pv::CatalogueText text = pv::catalogue(ctx, kAuditFamily, row);
    if (text.text.empty()) {
      ++r.empty_samples;
      continue;
    }
    ++(text.sample ? r.complete_samples : r.partial_samples);
    for (float size : kSpecimenSizes)
      count_line(r, marks, face, row.code, size,
                 pv::audit_line(ctx, text.text, vo::gui::FontId{size, kAuditFamily}, row.rtl));
  }
}

// A fresh windowless context per face: the check caches are keyed by family text, and every
// audited face is installed under the same family name.
void text_pass(const std::shared_ptr<const Bytes>& bytes, AuditReport& r, FaceMarks& marks,
               const FaceRef& face, const fi::FaceRecord& record) {
  vo::gui::Context ctx;
  vo::gui::FontDefinitions defs = vo::gui::FontDefinitions::defaults();
  vo::gui::FontData data;
  data.bytes = bytes;
  data.index = face.index;
  defs.font_data[kAuditFamily] = std::move(data);
  defs.families[kAuditFamily] = {kAuditFamily};
  ctx.set_fonts(std::move(defs));
  ctx.run_frame([&](vo::gui::Context& c) { audit_text(c, r, marks, face, record); });
}

void glyph_pass(std::span<const std::uint8_t> bytes, AuditReport& r, FaceMarks& marks,
                const FaceRef& face, std::uint32_t glyph_count, bool unicode) {
  const auto pairs = pv::mapped_characters_limit(bytes, face.index, glyph_count,
                                                 std::numeric_limits<std::size_t>::max());
  if (!admit_pairs(r, marks, face, pairs)) return;
  for (const PagePlan& page : plan_pages(pairs->size(), unicode)) {
    const auto first = pairs->begin() + static_cast<std::ptrdiff_t>(page.first);
    const pv::CodeGlyphs cells(first, first + static_cast<std::ptrdiff_t>(page.count));
    count_page(r, marks, face, page.columns, page.count,
               pv::render_page(bytes, face.index, cells, static_cast<int>(page.columns),
                               static_cast<int>(page.rows)));
  }
}

// The Arabic script table of a face that writes any Arabic-script letter, kept as summaries.
void arabic_pass(std::span<const std::uint8_t> bytes, AuditReport& r, const FaceRef& face) {
  if (!vo::arabic::covers_arabic(bytes, face.index)) return;
  ArabicFace out{vo::base::sanitize_utf8(face.path.native()), face.index, {}, std::nullopt};
  auto table = vo::arabic::build_table(bytes, face.index);
  if (!table) {
    out.error = table.error().message();
  } else {
    for (const vo::arabic::LanguageTable& lang : table->languages) out.languages.emplace_back(lang.code, lang.summary);
  }
  r.arabic_faces.push_back(std::move(out));
}

void audit_face(AuditReport& r, const std::shared_ptr<const Bytes>& bytes, const fi::FaceRecord& record) {
  ++r.faces;
  FaceMarks marks;
  const FaceRef face{record.path, record.id.index};
  const bool unicode = record.cmap_kind.is_unicode();
  if (unicode) {
    ++r.unicode_faces;
    text_pass(bytes, r, marks, face, record);
  } else {
    ++r.symbol_legacy_faces;
  }
  glyph_pass(*bytes, r, marks, face, record.glyph_count, unicode);
  if (unicode) arabic_pass(*bytes, r, face);
  if (marks.unavailable) ++r.unavailable_faces;
  if (marks.unsafe) ++r.unsafe_preview_faces;
}

void audit_file(AuditReport& r, const fs::path& path) {
  auto bytes = read_font(path);
  if (!bytes) {
    ++r.read_failures;
    issue(r, path, std::nullopt, std::move(bytes.error().reason));
    return;
  }
  // Parsed with the library scan's limits.
  auto faces = fi::parse_font(*bytes, path);
  if (!faces) {
    ++r.parse_failures;
    issue(r, path, std::nullopt, "Parser refused file: " + faces.error().message());
    return;
  }
  ++r.parsed_files;
  // One copy of the file for its faces' contexts and glyph pages, released with the file.
  const auto shared = std::make_shared<const Bytes>(std::move(*bytes));
  for (const fi::FaceRecord& face : *faces) audit_face(r, shared, face);
}

}  // namespace

void count_line(AuditReport& r, FaceMarks& marks, const FaceRef& face, std::string_view code,
                float size, const pv::LineAudit& line) {
  ++r.laid_out_lines;
  r.galley_glyphs += line.glyphs;
  r.notdef_glyphs += line.notdef;
  r.fallback_glyphs += line.fallback;
  if (line.failed) {
    ++r.refused_samples;
    marks.unavailable = true;
  }
  if (line.notdef != 0 || line.fallback != 0) {
    marks.unsafe = true;
    issue(r, face.path, face.index,
          "Unsafe " + std::string(code) + " specimen at " + std::to_string(static_cast<int>(size)) +
              " pt: " + std::to_string(line.notdef) + " .notdef, " + std::to_string(line.fallback) +
              " fallback glyphs");
  }
}

bool admit_pairs(AuditReport& r, FaceMarks& marks, const FaceRef& face,
                 const std::optional<pv::CodeGlyphs>& pairs) {
  if (!pairs) {
    marks.unavailable = true;
    issue(r, face.path, face.index, "Cannot enumerate drawable glyphs");
    return false;
  }
  r.mapped_glyphs += pairs->size();
  std::uint64_t notdef = 0;
  for (const auto& p : *pairs)
    if (p.second == 0) ++notdef;
  if (notdef != 0) {
    r.notdef_glyphs += notdef;
    marks.unsafe = true;
    issue(r, face.path, face.index, "Glyph enumeration admitted .notdef");
    return false;
  }
  if (pairs->empty()) {
    marks.unavailable = true;
    issue(r, face.path, face.index, "No drawable mapped glyphs");
    return false;
  }
  return true;
}

void count_page(AuditReport& r, FaceMarks& marks, const FaceRef& face, std::size_t columns,
                std::size_t cells, const std::optional<pv::GlyphGrid>& grid) {
  if (!grid) {
    marks.unavailable = true;
    issue(r, face.path, face.index, "Glyph raster page refused");
    return;
  }
  ++r.glyph_pages;
  r.glyph_cells += cells;
  // A glyph whose outline draws nothing shows as an empty glyph: an issue of the face, but
  // the rest of its page is there. Any other blank cell marks the face.
  for (std::size_t k : grid->empty_cells)
    if (k < grid->cells.size())
      issue(r, face.path, face.index,
            "Empty glyph: " + code_point(grid->cells[k].first) + " (glyph " + std::to_string(grid->cells[k].second) +
                ") has an outline that draws nothing");
  if (const std::size_t empty = count_empty_cells(grid->image, columns, cells); empty != 0) {
    r.empty_glyph_cells += empty;
    if (empty > grid->empty_cells.size()) marks.unavailable = true;
  }
}

std::expected<AuditReport, std::string> run(const fs::path& root) {
  const auto start = std::chrono::steady_clock::now();
  auto paths = fi::font_paths(root, false);
  if (!paths) return std::unexpected("Cannot discover audit fonts: " + paths.error().message());
  AuditReport r;
  r.method = kMethod;
  r.root = root;
  r.files = paths->size();
  for (const fs::path& path : *paths) audit_file(r, path);
  r.elapsed_ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  return r;
}

}  // namespace vofont::audit
