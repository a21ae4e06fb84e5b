#pragma once
// `vofont --audit-fonts DIR`: the program's self-test of its own preview pipeline against a
// folder of real fonts. Every face is shown exactly as the window would show it, through
// vo::preview, in a private windowless toolkit context; the result is one report of counters
// and a bounded list of issues. Main thread only: no window, no worker, no user data.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vo/arabic/inspector.h"
#include "vo/preview/glyphs.h"
#include "vo/preview/shaped_text.h"

namespace vofont::audit {

inline constexpr std::size_t kIssueLimit = 64;
inline constexpr float kSpecimenSizes[] = {12, 16, 24, 32, 36, 48, 72};
// A Unicode face's glyph pass draws what the preview loader draws for it.
inline constexpr std::size_t kUnicodeGlyphSample = 16;
inline constexpr std::size_t kPageColumns = 8;
inline constexpr std::size_t kPageCells = 64;
inline constexpr int kCellPixels = 64;
inline constexpr const char* kAuditFamily = "vofont-audit-face";

// Fixed across runs; says what is exercised, in one line.
extern const char* const kMethod;

struct AuditIssue {
  std::string path;  // display form: invalid UTF-8 replaced
  std::optional<std::uint32_t> face_index;  // absent for issues about a whole file
  std::string reason;
  bool operator==(const AuditIssue&) const = default;
};

// A face that maps Arabic-script letters: its table's summary per language.
struct ArabicFace {
  std::string path;  // display form, as issues
  std::uint32_t face_index = 0;
  std::vector<std::pair<std::string, vo::arabic::Summary>> languages;  // catalogue code, summary
  std::optional<std::string> error;  // the table could not be built
};

struct AuditReport {
  std::string method;
  std::filesystem::path root;
  std::uint64_t files = 0;
  std::uint64_t parsed_files = 0;
  std::uint64_t read_failures = 0;
  std::uint64_t parse_failures = 0;
  std::uint64_t faces = 0;
  std::uint64_t unicode_faces = 0;
  std::uint64_t symbol_legacy_faces = 0;
  std::uint64_t catalogue_attempts = 0;
  std::uint64_t complete_samples = 0;
  std::uint64_t partial_samples = 0;
  std::uint64_t empty_samples = 0;
  std::uint64_t refused_samples = 0;
  std::uint64_t laid_out_lines = 0;
  std::uint64_t galley_glyphs = 0;
  std::uint64_t notdef_glyphs = 0;
  std::uint64_t fallback_glyphs = 0;
  std::uint64_t mapped_glyphs = 0;
  std::uint64_t glyph_cells = 0;
  std::uint64_t glyph_pages = 0;
  std::uint64_t empty_glyph_cells = 0;
  std::uint64_t unavailable_faces = 0;
  std::uint64_t unsafe_preview_faces = 0;
  std::uint64_t elapsed_ms = 0;
  std::vector<AuditIssue> issues;
  std::vector<ArabicFace> arabic_faces;
};

// Appends an issue unless kIssueLimit are held already (then it is dropped silently).
void issue(AuditReport& report, const std::filesystem::path& path,
           std::optional<std::uint32_t> face_index, std::string reason);

// Audits the font files directly in `root` (not recursive), in path order. Fails only when
// the folder cannot be listed: "Cannot discover audit fonts: <reason>".
std::expected<AuditReport, std::string> run(const std::filesystem::path& root);

// Clean: some face was audited, none is unsafe, and no .notdef or borrowed glyph was met.
bool is_clean(const AuditReport& report);

// The report as JSON with two-blank indent, keys in report order; fails (with the writer's
// message) when the root is not valid UTF-8.
std::expected<std::string, std::string> to_pretty_json(const AuditReport& report);

// The marks of the face under audit; each that is set at its end counts the face once.
struct FaceMarks {
  bool unsafe = false;       // a .notdef or borrowed glyph would have been shown
  bool unavailable = false;  // something of the face could not be shown
};

// Where a face's issues point.
struct FaceRef {
  std::filesystem::path path;
  std::uint32_t index = 0;
};

// One specimen line (language `code` at `size` points): its counts, the marks, and an issue
// when it holds a .notdef or borrowed glyph.
void count_line(AuditReport& report, FaceMarks& marks, const FaceRef& face, std::string_view code,
                float size, const vo::preview::LineAudit& line);

// The glyph pass's look at the enumerated pairs (absent: the face could not be read): counts
// them and returns whether pages are to be drawn.
bool admit_pairs(AuditReport& report, FaceMarks& marks, const FaceRef& face,
                 const std::optional<vo::preview::CodeGlyphs>& pairs);

// One glyph page of the glyph pass: `count` pairs starting at `first`, drawn in
// kPageColumns columns and as many rows as they fill.
struct PagePlan {
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t columns = 0;
  std::size_t rows = 0;
  bool operator==(const PagePlan&) const = default;
};
// The pages for `pairs` drawable mapped glyphs: a Unicode face draws its first
// kUnicodeGlyphSample, a symbol or legacy face all of them, kPageCells to a page.
std::vector<PagePlan> plan_pages(std::size_t pairs, bool unicode_face);

// A drawn (or refused) page of `cells` cells in `columns` columns.
void count_page(AuditReport& report, FaceMarks& marks, const FaceRef& face, std::size_t columns,
                std::size_t cells, const std::optional<vo::preview::GlyphGrid>& grid);

// Cells among the first `cells` of a page (RGBA, `columns` cells of kCellPixels wide) in
// which no pixel has a non-zero alpha.
std::size_t count_empty_cells(std::span<const std::uint8_t> rgba, std::size_t columns,
                              std::size_t cells);

// The run mode: prints the report and returns 0 (clean) or 1 (not clean); on failure writes
// "Font audit failed: ..." or "Cannot serialize font audit: ..." to `err` and returns 2.
int run_audit_command(const std::filesystem::path& root, std::ostream& out, std::ostream& err);

}  // namespace vofont::audit
