#include "vo/proof/proof.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/ubidi.h>

#include "vo/base/path.h"
#include "vo/base/utf8.h"
#include "vo/data/embedded.h"
#include "vo/fontindex/parser.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/font_file.h"
#include "vo/preview/shaping.h"

namespace vo::proof {

namespace {

namespace vp = vo::preview;

constexpr double kMargin = 56;  // about 2 cm
constexpr double kColumn = kA4Width - 2 * kMargin;
constexpr double kBottom = kA4Height - kMargin;
constexpr double kLabelSize = 8;
constexpr double kLineGap = 1.35;  // line height over size

std::string code_point(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// "U+0628 ب, U+062A ت": what a refusal names.
std::string missing_list(const std::vector<char32_t>& missing) {
  std::string out;
  for (const char32_t c : missing) {
    if (!out.empty()) out += ", ";
    out += code_point(c) + " " + base::to_utf8(c);
  }
  return out;
}

// The face's bytes outlive every cairo font made of it: FreeType reads them lazily, and the
// PDF surface reads the face again when it writes the subset at its end.
struct FtHold {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<std::uint8_t> bytes;
  ~FtHold() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

cairo_user_data_key_t kHoldKey;

// A cairo font face that owns its FreeType face and bytes; null when FreeType refuses them.
cairo_font_face_t* make_font_face(std::vector<std::uint8_t> bytes, unsigned index) {
  auto hold = std::make_unique<FtHold>();
  hold->bytes = std::move(bytes);
  if (FT_Init_FreeType(&hold->library) != 0) return nullptr;
  if (FT_New_Memory_Face(hold->library, hold->bytes.data(), static_cast<FT_Long>(hold->bytes.size()),
                         static_cast<FT_Long>(index), &hold->face) != 0)
    return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(hold->face, FT_LOAD_NO_HINTING);
  if (cairo_font_face_set_user_data(face, &kHoldKey, hold.get(),
                                    [](void* p) { delete static_cast<FtHold*>(p); }) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  hold.release();
  return face;
}

// Bidi embedding level of each character (the line as one paragraph whose direction its first
// strong character sets, as the shaper splits it).
std::vector<UBiDiLevel> levels_of(const std::u32string& chars) {
  std::u16string u16;
  std::vector<std::int32_t> first_unit;
  for (const char32_t c : chars) {
    first_unit.push_back(static_cast<std::int32_t>(u16.size()));
    if (c > 0xFFFF) {
      u16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      u16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      u16.push_back(static_cast<char16_t>(c));
    }
  }
  std::vector<UBiDiLevel> levels(chars.size(), 0);
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(static_cast<std::int32_t>(u16.size()), 0, &err);
  if (U_SUCCESS(err))
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<std::int32_t>(u16.size()),
                  UBIDI_DEFAULT_LTR, nullptr, &err);
  const UBiDiLevel* lv = U_SUCCESS(err) ? ubidi_getLevels(bidi, &err) : nullptr;
  if (lv != nullptr && U_SUCCESS(err))
    for (std::size_t i = 0; i < chars.size(); ++i) levels[i] = lv[first_unit[i]];
  if (bidi != nullptr) ubidi_close(bidi);
  return levels;
}

bool paragraph_rtl(const std::u32string& chars) {
  const auto levels = levels_of(chars);
  // Level 1 at the start of any run of the lowest level means a right-to-left paragraph.
  return !levels.empty() && (*std::min_element(levels.begin(), levels.end()) & 1) != 0;
}

// The runs in visual order: each maximal sequence of runs at or above a level reversed, from
// the highest level down to the lowest odd one.
std::vector<const vp::ShapedRun*> visual_order(const vp::ShapeResult& shaped, const std::u32string& chars) {
  const auto levels = levels_of(chars);
  std::vector<const vp::ShapedRun*> runs;
  std::vector<UBiDiLevel> run_levels;
  for (const auto& r : shaped.runs) {
    runs.push_back(&r);
    run_levels.push_back(r.start < levels.size() ? levels[r.start] : 0);
  }
  if (runs.empty()) return runs;
  const UBiDiLevel high = *std::max_element(run_levels.begin(), run_levels.end());
  UBiDiLevel low = *std::min_element(run_levels.begin(), run_levels.end());
  if ((low & 1) == 0) ++low;
  for (int level = high; level >= low; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (run_levels[i] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && run_levels[j] >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
      std::reverse(run_levels.begin() + static_cast<std::ptrdiff_t>(i),
                   run_levels.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return runs;
}

double advance_of(const vp::ShapeResult& shaped, double size) {
  double units = 0;
  for (const auto& r : shaped.runs)
    for (const auto& g : r.glyphs) units += g.x_advance;
  return shaped.units_per_em == 0 ? 0 : units * size / shaped.units_per_em;
}

class Writer {
 public:
  // Names and sizes in the interface's own sans (compiled in), whatever the system has.
  Writer(cairo_t* cr, const Options& options) : cr_(cr), options_(options) {
    const auto sans = data::ui_sans_font();
    label_ = make_font_face({sans.begin(), sans.end()}, 0);
  }
  ~Writer() {
    if (label_ != nullptr) cairo_font_face_destroy(label_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void face(const FaceSource& source, FaceResult& result);
  unsigned pages() const { return pages_; }

 private:
  void new_page() {
    if (started_) cairo_show_page(cr_);
    started_ = true;
    ++pages_;
    y_ = kMargin;
  }
  // Room for `height` more points, or a new page.
  void need(double height) {
    if (y_ + height > kBottom) new_page();
  }
  void label(const std::string& text, double size, bool strong = false, bool right = false);
  // Shaped in the face, wrapped to the column; refused with its missing letters named.
  void paragraph(const std::string& text, const std::string& language, double size, FaceResult& result,
                 bool one_line = false);
  void draw(const vp::ShapeResult& shaped, const std::u32string& chars, const std::string& text, double size,
            bool rtl);
  // The face's own ascent and line height at `size` (the face set on the context): tall marks
  // and Nastaliq's deep descents keep clear of the lines around them.
  struct Extent {
    double ascent, height;
  };
  Extent extent(double size) {
    cairo_set_font_face(cr_, face_);
    cairo_set_font_size(cr_, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);
    return {fe.ascent, fe.ascent + fe.descent + size * 0.1};
  }
  std::expected<vp::ShapeResult, std::string> shape(const std::string& text, const std::string& language) {
    vp::ShapeSettings settings;
    settings.language = language;
    return vp::shape_text(bytes_, index_, text, settings);
  }

  cairo_t* cr_;
  const Options& options_;
  cairo_font_face_t* face_ = nullptr;
  cairo_font_face_t* label_ = nullptr;
  std::span<const std::uint8_t> bytes_;  // the current face's, owned by face_
  unsigned index_ = 0;
  unsigned pages_ = 0;
  bool started_ = false;
  double y_ = kMargin;
};

void Writer::label(const std::string& text, double size, bool strong, bool right) {
  need(size * kLineGap);
  cairo_set_font_face(cr_, label_);
  // Headings stand out by size and by grey for the notes under them.
  const double grey = strong ? 0 : 0.35;
  cairo_set_source_rgb(cr_, grey, grey, grey);
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr_, text.c_str(), &ext);
  y_ += size;
  cairo_move_to(cr_, right ? kMargin + kColumn - ext.x_advance : kMargin, y_);
  cairo_show_text(cr_, text.c_str());
  cairo_set_source_rgb(cr_, 0, 0, 0);
  y_ += size * (kLineGap - 1);
}

void Writer::draw(const vp::ShapeResult& shaped, const std::u32string& chars, const std::string& text, double size,
                  bool rtl) {
  // Byte offset of each character, and one past the last.
  std::vector<std::size_t> offset;
  for (std::size_t i = 0, b = 0; i < chars.size(); ++i) {
    offset.push_back(b);
    b += base::to_utf8(chars[i]).size();
  }
  offset.push_back(text.size());
  const double scale = size / shaped.units_per_em;
  const double width = advance_of(shaped, size);
  double x = rtl ? kMargin + kColumn - width : kMargin;
  const Extent e = extent(size);
  const double baseline = y_ + e.ascent;
  for (const vp::ShapedRun* run : visual_order(shaped, chars)) {
    if (run->glyphs.empty()) continue;
    std::vector<cairo_glyph_t> glyphs;
    for (const auto& g : run->glyphs) {
      glyphs.push_back({g.glyph, x + g.x_offset * scale, baseline - g.y_offset * scale});
      x += g.x_advance * scale;
    }
    // Clusters in the text's order: a right-to-left run's glyphs are handed over in that order
    // too (each keeps its place on the line), since cairo 1.16 garbles backward clusters of a
    // face it draws as images.
    if (run->rtl) std::reverse(glyphs.begin(), glyphs.end());
    std::vector<std::uint32_t> starts;
    for (const auto& g : run->glyphs) starts.push_back(g.cluster);
    std::sort(starts.begin(), starts.end());
    std::vector<cairo_text_cluster_t> clusters;
    for (std::size_t i = 0; i < starts.size();) {
      std::size_t j = i;
      while (j < starts.size() && starts[j] == starts[i]) ++j;
      const std::uint32_t end = j < starts.size() ? starts[j] : run->end;
      clusters.push_back({static_cast<int>(offset[end] - offset[starts[i]]), static_cast<int>(j - i)});
      i = j;
    }
    // Characters before the run's first cluster (none from HarfBuzz, but kept whole).
    const std::size_t from = offset[std::min<std::uint32_t>(starts.front(), run->start)];
    const std::size_t to = offset[run->end];
    if (starts.front() > run->start) clusters.front().num_bytes += static_cast<int>(offset[starts.front()] - from);
    // cairo 1.16 writes into the text it is given when it draws a face's glyphs as images (a
    // colour font): it gets a copy of the run's characters.
    const std::string characters = text.substr(from, to - from);
    cairo_show_text_glyphs(cr_, characters.data(), static_cast<int>(characters.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           cairo_text_cluster_flags_t(0));
  }
  y_ += e.height;
}

void Writer::paragraph(const std::string& text, const std::string& language, double size, FaceResult& result,
                       bool one_line) {
  auto whole = shape(text, language);
  if (!whole) {
    label("Cannot shape this text: " + whole.error(), kLabelSize);
    result.lines.push_back({text, language, static_cast<float>(size), {}, {}});
    return;
  }
  if (!whole->missing.empty()) {
    label("Cannot draw this text in " + result.family + " " + result.style +
              ": not in this font: " + missing_list(whole->missing),
          kLabelSize + 1, true);
    result.lines.push_back({text, language, static_cast<float>(size), {}, whole->missing});
    return;
  }
  // Greedy breaks at spaces: each line as long as fits the column.
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty()) {
    auto fits = [&](const std::string& s) {
      auto r = shape(s, language);
      return r && advance_of(*r, size) <= kColumn;
    };
    if (fits(rest)) {
      lines.push_back(rest);
      break;
    }
    std::size_t cut = std::string::npos;
    for (std::size_t sp = rest.find(' '); sp != std::string::npos; sp = rest.find(' ', sp + 1)) {
      if (!fits(rest.substr(0, sp))) break;
      cut = sp;
    }
    if (cut == std::string::npos) {  // one word wider than the column: it stands alone
      cut = rest.find(' ');
      if (cut == std::string::npos) {
        lines.push_back(rest);
        break;
      }
    }
    lines.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + 1);
    if (one_line) break;
  }
  const bool rtl = paragraph_rtl(base::to_u32(text));
  for (const std::string& line : lines) {
    auto shaped = shape(line, language);
    if (!shaped) continue;
    const std::u32string chars = base::to_u32(line);
    need(extent(size).height);
    draw(*shaped, chars, line, size, rtl);
    Line record{line, language, static_cast<float>(size), {}, {}};
    for (const vp::ShapedRun* run : visual_order(*shaped, chars))
      for (const auto& g : run->glyphs) record.glyphs.push_back(g.glyph);
    result.lines.push_back(std::move(record));
  }
}

void Writer::face(const FaceSource& source, FaceResult& result) {
  result.source = source;
  new_page();
  result.first_page = pages_;
  auto bytes = vp::read_font_file(source.path);
  if (!bytes) {
    result.error = "cannot read " + base::display(source.path) + ": " + bytes.error().message;
    label(result.error, kLabelSize + 2, true);
    return;
  }
  auto records = fontindex::parse_font(*bytes, source.path);
  if (!records || source.index >= records->size()) {
    result.error = base::display(source.path) +
                   (records ? ": the file has no face " + std::to_string(source.index) : ": not a font file");
    label(result.error, kLabelSize + 2, true);
    return;
  }
  const fontindex::FaceRecord& record = (*records)[source.index];
  const auto& n = record.names;
  result.family = n.typographic_family.value_or(n.family.value_or(record.path.stem().string()));
  result.style = n.typographic_subfamily.value_or(n.subfamily.value_or("Regular"));
  index_ = source.index;
  // One copy of the bytes, held by the cairo face for as long as the document needs them.
  face_ = make_font_face(std::move(*bytes), source.index);
  if (face_ != nullptr) bytes_ = static_cast<const FtHold*>(cairo_font_face_get_user_data(face_, &kHoldKey))->bytes;
  if (face_ == nullptr) {
    result.error = base::display(source.path) + ": FreeType cannot open the face";
    label(result.error, kLabelSize + 2, true);
    return;
  }

  label(result.family, 22, true);
  label(result.style, 13);
  std::string where = base::display(source.path);
  if (source.index > 0) where += " (face " + std::to_string(source.index) + ")";
  // "Version 2.000; ttfautohint (...)": the version alone.
  if (n.version) where += " · " + n.version->substr(0, n.version->find(';'));
  label(where, kLabelSize);
  y_ += 12;

  // What the waterfall shows: the text, else the first sample drawn.
  std::string waterfall_text, waterfall_language;
  if (!options_.text.empty()) {
    // Line breaks part paragraphs; the face is judged on the whole text at once, so that one
    // refusal names every letter it lacks.
    std::vector<std::string> paragraphs;
    std::string flat;
    for (std::size_t at = 0; at <= options_.text.size();) {
      std::size_t end = options_.text.find('\n', at);
      if (end == std::string::npos) end = options_.text.size();
      std::string piece = options_.text.substr(at, end - at);
      if (!piece.empty() && piece.back() == '\r') piece.pop_back();
      if (!piece.empty()) {
        flat += (flat.empty() ? "" : " ") + piece;
        paragraphs.push_back(std::move(piece));
      }
      at = end + 1;
    }
    if (paragraphs.size() != 1) {
      auto whole = shape(flat, options_.language);
      if (!whole || !whole->missing.empty()) paragraphs = {flat};  // refused below, with its letters
    }
    for (const std::string& p : paragraphs) paragraph(p, options_.language, options_.size, result);
    if (!paragraphs.empty() && !result.lines.empty() && result.lines.back().missing.empty()) {
      waterfall_text = paragraphs.front();
      waterfall_language = options_.language;
    }
  } else {
    for (const langs::LanguageEntry& entry : langs::kCatalogue) {
      if (!options_.language.empty() && entry.code != options_.language) continue;
      const bool supported = std::any_of(record.languages.begin(), record.languages.end(), [&](const auto& l) {
        return l.code == entry.code && l.grade == fontindex::Grade::Full;
      });
      if (!supported && options_.language.empty()) continue;
      y_ += 4;
      label(std::string(entry.english_name) + " (" + std::string(entry.code) + ")", kLabelSize, false, entry.rtl);
      const std::size_t before = result.lines.size();
      paragraph(std::string(entry.sample), std::string(entry.code), options_.size, result);
      if (waterfall_text.empty() && result.lines.size() > before && result.lines[before].missing.empty()) {
        waterfall_text = std::string(entry.sample);
        waterfall_language = std::string(entry.code);
      }
    }
    if (result.lines.empty()) label("No language of the catalogue is fully written by this face.", kLabelSize + 1);
  }
  if (!waterfall_text.empty()) {
    y_ += 16;
    label("Sizes", kLabelSize + 2, true);
    const bool rtl = paragraph_rtl(base::to_u32(waterfall_text));
    for (const float size : kWaterfall) {
      label(std::to_string(static_cast<int>(size)) + " pt", kLabelSize - 1, false, rtl);
      paragraph(waterfall_text, waterfall_language, size, result, true);
    }
  }
  cairo_font_face_destroy(face_);
  face_ = nullptr;
  bytes_ = {};
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::expected<std::string, std::string> render_proof(std::span<const FaceSource> faces, const Options& options,
                                                        Report& report) {
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &pdf, kA4Width, kA4Height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Font specimen");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Volmek Font");
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  Writer writer(cr, options);
  report.faces.clear();
  for (const FaceSource& source : faces) {
    report.faces.emplace_back();
    writer.face(source, report.faces.back());
  }
  report.pages = writer.pages();
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t finished = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (drawn != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(drawn)));
  if (finished != CAIRO_STATUS_SUCCESS) return std::unexpected(std::string(cairo_status_to_string(finished)));
  return pdf;
}

}  // namespace vo::proof
