// The audit report: issue list, verdict, page plan, empty-cell test and the JSON form.
#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

#include "commands/arabic_report.h"
#include "commands/audit.h"
#include "vo/base/json.h"
#include "vo/base/utf8.h"

namespace vofont::audit {

// Written into each report's method field by run.
const char* const kMethod =
    "laid-out specimen lines of every catalogue language at seven sizes; glyph ids counted "
    "by the preview's own shaper; font definitions holding only the audited face, with the "
    "font of every laid-out glyph checked; the glyph-id raster pages the interface shows";

void issue(AuditReport& report, const std::filesystem::path& path,
           std::optional<std::uint32_t> face_index, std::string reason) {
  // At most kIssueLimit (64) issues are kept; the 65th and later are dropped, while the counters
  // that go with them still count.
  if (report.issues.size() >= kIssueLimit) return;
  report.issues.push_back({vo::base::sanitize_utf8(path.native()), face_index, std::move(reason)});
}

// A run that audited no face is never clean. Read failures, parse failures and unavailable faces
// do not change the verdict; only unsafe faces, .notdef glyphs and fallback glyphs do.
bool is_clean(const AuditReport& r) {
  return r.faces > 0 && r.unsafe_preview_faces == 0 && r.notdef_glyphs == 0 &&
         r.fallback_glyphs == 0;
}

std::expected<std::string, std::string> to_pretty_json(const AuditReport& r) {
  using Json = nlohmann::ordered_json;
  Json j;
  j["method"] = r.method;
  // The root goes in unsanitized, so a root that is not valid UTF-8 reaches the throwing dump
  // below.
  j["root"] = r.root.native();
  j["files"] = r.files;
  j["parsed_files"] = r.parsed_files;
  j["read_failures"] = r.read_failures;
  j["parse_failures"] = r.parse_failures;
  j["faces"] = r.faces;
  j["unicode_faces"] = r.unicode_faces;
  j["symbol_legacy_faces"] = r.symbol_legacy_faces;
  j["catalogue_attempts"] = r.catalogue_attempts;
  j["complete_samples"] = r.complete_samples;
  j["partial_samples"] = r.partial_samples;
  j["empty_samples"] = r.empty_samples;
  j["refused_samples"] = r.refused_samples;
  j["laid_out_lines"] = r.laid_out_lines;
  j["galley_glyphs"] = r.galley_glyphs;
  j["notdef_glyphs"] = r.notdef_glyphs;
  j["fallback_glyphs"] = r.fallback_glyphs;
  j["mapped_glyphs"] = r.mapped_glyphs;
  j["glyph_cells"] = r.glyph_cells;
  j["glyph_pages"] = r.glyph_pages;
  j["empty_glyph_cells"] = r.empty_glyph_cells;
  j["unavailable_faces"] = r.unavailable_faces;
  j["unsafe_preview_faces"] = r.unsafe_preview_faces;
  j["elapsed_ms"] = r.elapsed_ms;
  Json issues = Json::array();
  for (const AuditIssue& i : r.issues) {
    Json o;
    o["path"] = i.path;
    // Null marks an issue about a whole file rather than one face.
    o["face_index"] = i.face_index ? Json(*i.face_index) : Json(nullptr);
    o["reason"] = i.reason;
    issues.push_back(std::move(o));
  }
  j["issues"] = std::move(issues);
  Json arabic = Json::array();
  for (const ArabicFace& f : r.arabic_faces) {
    Json o;
    o["path"] = f.path;
    o["face_index"] = f.face_index;
    // "error" is written only when the table could not be built; "languages" is then an empty
    // object.
    if (f.error) o["error"] = *f.error;
    Json languages = Json::object();
    // Keyed by catalogue code, so a repeated code keeps only its last summary.
    for (const auto& [code, summary] : f.languages) languages[code] = arabic_summary_json(code, summary);
    o["languages"] = std::move(languages);
    arabic.push_back(std::move(o));
  }
  j["arabic_faces"] = std::move(arabic);
  try {
    return j.dump(2);  // strict: a root that is not UTF-8 is an error, not a guess
  } catch (const Json::exception& e) {
    return std::unexpected(vo::base::json_problem(e));
  }
}

std::vector<PagePlan> plan_pages(std::size_t pairs, bool unicode_face) {
  // Example: a Unicode face with 100 pairs draws 16 and gets the one page {0,16,8,2}. A legacy
  // face with 130 pairs gets {0,64,8,8}, {64,64,8,8} and {128,2,8,1}. Zero pairs give no pages.
  const std::size_t drawn = unicode_face ? std::min(pairs, kUnicodeGlyphSample) : pairs;
  std::vector<PagePlan> pages;
  for (std::size_t first = 0; first < drawn; first += kPageCells) {
    const std::size_t n = std::min(kPageCells, drawn - first);
    // Rows round up: 2 cells in 8 columns still need 1 row.
    pages.push_back({first, n, kPageColumns, (n + kPageColumns - 1) / kPageColumns});
  }
  return pages;
}

std::size_t count_empty_cells(std::span<const std::uint8_t> rgba, std::size_t columns,
                              std::size_t cells) {
  const std::size_t cell = kCellPixels;
  // Bytes in one pixel row of the whole page: columns × 64 pixels × 4 bytes. With 8 columns that
  // is 2048.
  const std::size_t stride = columns * cell * 4;
  std::size_t empty = 0;
  for (std::size_t i = 0; i < cells; ++i) {
    // Cell i sits at column i % columns and row i / columns. With 8 columns, cell 9 starts at
    // pixel (64, 64).
    const std::size_t x0 = (i % columns) * cell, y0 = (i / columns) * cell;
    bool ink = false;
    for (std::size_t y = y0; y < y0 + cell && !ink; ++y) {
      const std::size_t row = y * stride;
      for (std::size_t x = x0; x < x0 + cell; ++x) {
        // Byte 3 of each RGBA pixel is its alpha.
        const std::size_t alpha = row + x * 4 + 3;
        // A page smaller than its cells claim shows nothing there.
        if (alpha >= rgba.size()) break;
        // The first inked pixel ends the scan of this cell; a cell counts as empty only when every
        // readable alpha in it is zero.
        if (rgba[alpha] != 0) {
          ink = true;
          break;
        }
      }
    }
    if (!ink) ++empty;
  }
  return empty;
}

// Exit 2 when the folder cannot be listed or the report cannot be written; otherwise 0 for clean
// and 1 for not clean, and the report is printed in both cases.
int run_audit_command(const std::filesystem::path& root, std::ostream& out, std::ostream& err) {
  auto report = run(root);
  if (!report) {
    err << "Font audit failed: " << report.error() << '\n';
    return 2;
  }
  auto text = to_pretty_json(*report);
  if (!text) {
    err << "Cannot serialize font audit: " << text.error() << '\n';
    return 2;
  }
  out << *text << '\n';
  out.flush();
  return is_clean(*report) ? 0 : 1;
}

}  // namespace vofont::audit
