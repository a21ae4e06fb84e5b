// Fonts, shaping and layout of one job into a Galley.
//
// Sections: font data · faces and font sets · layout
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine.h"
#include "vo/base/utf8.h"

#ifdef VO_GUI_HAVE_DATA
#include "vo/data/embedded.h"
#endif

namespace vo::gui {

// ---- font data ----------------------------------------------------------------------------------

FontData FontData::from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t index) {
  FontData d;
  // The bytes sit behind a shared pointer to const, so copies of this FontData share one buffer.
  // install() compares that pointer, not the contents, to decide whether a face can be reused.
  d.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  d.index = index;
  return d;
}

FontData FontData::from_span(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  // Copies the span, so the caller's memory need not outlive the font.
  return from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), index);
}

FontDefinitions FontDefinitions::defaults() {
  FontDefinitions defs;
  // Both families exist even without embedded data. They are then empty, and layout falls back to
  // fixed metrics and produces no glyphs.
  defs.families[kProportional] = {};
  defs.families[kMonospace] = {};
#ifdef VO_GUI_HAVE_DATA
  // Shared by every context of the process: the bytes are copied once.
  static const std::vector<std::pair<char32_t, char32_t>> arabic = {
      {0x0600, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}};
  static const FontData sans = [] {
    FontData d = FontData::from_span(vo::data::ui_sans_font());
    // With these ranges excluded, glyph_of reports Arabic code points as unmapped. Layout then
    // tries the family's next face, and when no face maps them they end up with font 0's glyph 0.
    d.excluded = arabic;
    return d;
  }();
  static const FontData mono = [] {
    FontData d = FontData::from_span(vo::data::ui_mono_font());
    d.excluded = arabic;
    return d;
  }();
  defs.font_data[kUiSans] = sans;
  defs.font_data[kUiMono] = mono;
  defs.families[kProportional] = {kUiSans};
  defs.families[kMonospace] = {kUiMono, kUiSans};
#endif
  return defs;
}

bool Galley::only_from(std::string_view name) const {
  // True for a galley with no glyphs, since all_of holds on an empty range.
  return std::all_of(glyphs.begin(), glyphs.end(), [&](const Glyph& g) { return fonts[g.font] == name; });
}

namespace detail {

// ---- faces and font sets ------------------------------------------------------------------------

FtLibrary::FtLibrary() {
  // On failure lib stays null, and open_face returns null for any face of this library.
  if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
}
FtLibrary::~FtLibrary() {
  if (lib) FT_Done_FreeType(lib);
}

Face::~Face() {
  // The HarfBuzz font goes before the FreeType face it was opened beside.
  if (hb) hb_font_destroy(hb);
  if (ft) FT_Done_Face(ft);
}

std::uint32_t Face::glyph_of(char32_t cp) const {
  // Ranges are inclusive at both ends and are checked before HarfBuzz is asked.
  for (const auto& [lo, hi] : data.excluded)
    if (cp >= lo && cp <= hi) return 0;
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(hb, cp, &g)) return 0;
  return g;
}

std::shared_ptr<Face> open_face(const std::shared_ptr<FtLibrary>& lib, const std::string& name,
                                const FontData& data) {
  // Atomic, so faces opened on different threads still get distinct serials. A serial is drawn
  // even when the open then fails.
  static std::atomic<std::uint64_t> next_serial{1};
  if (!lib || !lib->lib || !data.bytes || data.bytes->empty()) return nullptr;
  auto face = std::make_shared<Face>();
  face->name = name;
  face->data = data;
  face->library = lib;
  face->serial = next_serial++;
  const auto& bytes = *data.bytes;
  // FreeType reads the bytes in place without copying them. face->data holds the shared buffer,
  // which keeps those bytes alive for as long as the face exists.
  if (FT_New_Memory_Face(lib->lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(data.index), &face->ft) != 0) {
    face->ft = nullptr;
    return nullptr;
  }
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  hb_face_t* hbface = hb_face_create(blob, data.index);
  hb_blob_destroy(blob);
  // Kept at 1 or more so that scale() never divides by zero.
  face->upem = std::max(1u, hb_face_get_upem(hbface));
  face->hb = hb_font_create(hbface);
  hb_face_destroy(hbface);
  // Scale equals upem, so HarfBuzz reports positions in font units, and Face::scale turns them
  // into points. Example: upem 2048, size 16 and tweak scale 1 give 0.0078125, so an advance of
  // 1229 units is about 9.6 points.
  hb_font_set_scale(face->hb, static_cast<int>(face->upem), static_cast<int>(face->upem));

  hb_font_extents_t ext{};
  if (hb_font_get_h_extents(face->hb, &ext) && (ext.ascender != 0 || ext.descender != 0)) {
    face->ascender = static_cast<float>(ext.ascender);
    // HarfBuzz gives the descender as negative below the baseline; it is negated to match Face's
    // positive convention.
    face->descender = static_cast<float>(-ext.descender);
    face->line_gap = static_cast<float>(std::max<hb_position_t>(0, ext.line_gap));
  } else if (face->ft->ascender != 0 || face->ft->descender != 0) {
    // FreeType metrics come in its own units per em and are rescaled to upem. The line gap stays 0
    // in this branch.
    const float k = static_cast<float>(face->upem) / static_cast<float>(std::max<FT_UShort>(1, face->ft->units_per_EM));
    face->ascender = face->ft->ascender * k;
    face->descender = -face->ft->descender * k;
  } else {
    // With no metrics at all, the face gets 80% of an em above the baseline and 20% below.
    face->ascender = 0.8f * static_cast<float>(face->upem);
    face->descender = 0.2f * static_cast<float>(face->upem);
  }
  return face;
}

std::vector<std::string> FontSet::install(FontDefinitions defs) {
  std::vector<std::string> failed;
  std::map<std::string, std::shared_ptr<Face>, std::less<>> faces;
  for (const auto& [name, data] : defs.font_data) {
    // A font whose bytes and face did not change keeps its opened face.
    auto old = faces_.find(name);
    // A reused face keeps its serial, so the glyphs already rasterised in the atlas for it stay
    // valid.
    if (old != faces_.end() && old->second->data.bytes == data.bytes && old->second->data.index == data.index &&
        old->second->data.tweak == data.tweak && old->second->data.excluded == data.excluded) {
      faces.emplace(name, old->second);
      continue;
    }
    auto face = open_face(lib_, name, data);
    if (face)
      faces.emplace(name, std::move(face));
    else
      failed.push_back(name);
  }
  std::map<std::string, std::vector<std::shared_ptr<Face>>, std::less<>> families;
  for (const auto& [family, names] : defs.families) {
    // Creates the family's entry even when none of its faces opened, so family() then returns an
    // empty list of its own.
    auto& list = families[family];
    for (const auto& n : names) {
      auto it = faces.find(n);
      if (it != faces.end()) list.push_back(it->second);
    }
  }
  // The new maps replace the old only at the end. Faces that are no longer defined are released
  // here, unless something else still holds their shared pointers.
  faces_ = std::move(faces);
  families_ = std::move(families);
  defs_ = std::move(defs);
  return failed;
}

const std::vector<std::shared_ptr<Face>>& FontSet::family(std::string_view name) const {
  auto it = families_.find(name);
  // The reference stays valid only until the next install() replaces the maps.
  return it == families_.end() ? empty_ : it->second;
}

// ---- layout -------------------------------------------------------------------------------------

namespace {

struct Char {
  // Byte ranges index job.text; font is filled in by layout_text's mapping passes.
  char32_t cp;
  std::uint32_t start, end;  // bytes in the job text
  int font;                  // index into the family's faces, -1 before assignment
};

// Bidirectional embedding levels of a paragraph, one per character, with the paragraph's
// direction taken from its first strong character. Shaping runs never mix levels, so that
// a run's direction is known and runs can be put in visual order.
std::vector<UBiDiLevel> char_levels(const std::vector<Char>& chars) {
  std::vector<UBiDiLevel> levels(chars.size(), 0);
  if (chars.empty()) return levels;
  // ICU works on UTF-16, so the paragraph is re-encoded. first_unit records where each character
  // starts, which maps ICU's per-unit levels back to characters.
  std::u16string u16;
  std::vector<std::int32_t> first_unit;
  for (const auto& c : chars) {
    first_unit.push_back(static_cast<std::int32_t>(u16.size()));
    if (c.cp >= 0x10000) {
      // Surrogate pair for code points past the BMP. Example: U+1F600 gives 0xD7C0 + 0x7D = 0xD83D
      // and 0xDC00 | 0x200 = 0xDE00.
      u16.push_back(static_cast<char16_t>(0xD7C0 + (c.cp >> 10)));
      u16.push_back(static_cast<char16_t>(0xDC00 | (c.cp & 0x3FF)));
    } else {
      u16.push_back(static_cast<char16_t>(c.cp));
    }
  }
  UErrorCode err = U_ZERO_ERROR;
  // On any ICU error the levels stay all 0, so the paragraph is laid out left to right.
  UBiDi* bidi = ubidi_openSized(static_cast<std::int32_t>(u16.size()), 0, &err);
  if (U_SUCCESS(err))
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(u16.data()), static_cast<std::int32_t>(u16.size()),
                  UBIDI_DEFAULT_LTR, nullptr, &err);
  const UBiDiLevel* lv = U_SUCCESS(err) ? ubidi_getLevels(bidi, &err) : nullptr;
  if (lv && U_SUCCESS(err))
    for (std::size_t i = 0; i < chars.size(); ++i) levels[i] = lv[first_unit[i]];
  // openSized can fail and leave bidi null, hence the check before closing.
  if (bidi) ubidi_close(bidi);
  return levels;
}

// Characters that have no look of their own: they stay with their neighbours' font.
bool is_invisible(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         u_charType(static_cast<UChar32>(cp)) == U_CONTROL_CHAR;
}

struct Shaped {
  std::uint32_t id;
  int font;
  float advance, x_off, y_off;
  std::uint32_t byte_start, byte_end;
};

struct Segment {
  std::uint32_t start, end;  // bytes
  int font;
  UBiDiLevel level;            // odd: right to left
  std::vector<Shaped> glyphs;  // visual order
};

void shape_segment(const std::string& text, Segment& seg, const Face& face, float size) {
  hb_buffer_t* buf = hb_buffer_create();
  // HarfBuzz gets the whole text with the segment as its item. It can then see the context around
  // the segment, and its cluster values are byte offsets into the full text.
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), seg.start,
                     static_cast<int>(seg.end - seg.start));
  // The direction comes from the bidi level. guess_segment_properties then fills in only what is
  // still unset, such as script and language.
  hb_buffer_set_direction(buf, (seg.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face.hb, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  const float s = face.scale(size);
  // Cluster ends: the next larger cluster value in the segment.
  std::vector<std::uint32_t> clusters;
  clusters.reserve(n + 1);
  for (unsigned i = 0; i < n; ++i) clusters.push_back(info[i].cluster);
  clusters.push_back(seg.end);
  std::sort(clusters.begin(), clusters.end());
  clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
  const hb_codepoint_t space = face.glyph_of(U' ');
  for (unsigned i = 0; i < n; ++i) {
    Shaped g{};
    g.id = info[i].codepoint;
    g.font = seg.font;
    g.advance = pos[i].x_advance * s;
    g.x_off = pos[i].x_offset * s;
    g.y_off = pos[i].y_offset * s;
    g.byte_start = info[i].cluster;
    g.byte_end = *std::upper_bound(clusters.begin(), clusters.end(), g.byte_start);
    // Tabs and other control characters show as blank space, never as a missing-glyph box.
    const char32_t cp = vo::base::decode_utf8(std::string_view(text).substr(g.byte_start)).cp;
    if (cp == U'\t' || u_charType(static_cast<UChar32>(cp)) == U_CONTROL_CHAR) {
      hb_position_t adv = space ? hb_font_get_glyph_h_advance(face.hb, space) : 0;
      g.id = space;
      // A tab gets four space advances and other control characters none. Example: a space of 512
      // units at scale 0.0078125 gives a tab of 16 points.
      g.advance = cp == U'\t' ? 4.0f * adv * s : 0.0f;
      g.x_off = g.y_off = 0;
    }
    seg.glyphs.push_back(g);
  }
  hb_buffer_destroy(buf);
}

}  // namespace

Galley layout_text(const FontSet& fonts, const LayoutJob& job) {
  Galley galley;
  galley.job = job;
  const std::string& text = job.text;
  const auto& faces = fonts.family(job.font.family);
  // A non-finite or non-positive size becomes 1, and a bad wrap width turns wrapping off.
  const float size = std::isfinite(job.font.size) && job.font.size > 0 ? job.font.size : 1.0f;
  const float wrap = std::isfinite(job.wrap_width) && job.wrap_width > 0 ? job.wrap_width : kNoWrap;

  std::vector<int> used_font_index(faces.size(), -1);  // family face -> Galley::fonts index
  // Galley::fonts lists only the faces that are actually drawn, in order of first use. Glyph::font
  // indexes that list, not the family.
  auto galley_font = [&](int f) -> std::uint16_t {
    if (used_font_index[f] < 0) {
      used_font_index[f] = static_cast<int>(galley.fonts.size());
      galley.fonts.push_back(faces[f]->name);
      galley.faces.push_back(faces[f]);
    }
    return static_cast<std::uint16_t>(used_font_index[f]);
  };
  struct Metrics {
    float asc, desc, gap;
  };
  auto metrics = [&](int f) -> Metrics {
    // Without faces, a row gets 0.9 and 0.3 of the size as ascent and descent.
    if (faces.empty()) return {size * 0.9f, size * 0.3f, 0.0f};
    const Face& face = *faces[f];
    const float s = face.scale(size);
    return {face.ascender * s, face.descender * s, face.line_gap * s};
  };

  float y = 0;
  float max_width = 0;
  std::size_t pstart = 0;
  // One pass per paragraph, split at '\n'. The newline byte belongs to no row. Empty text still
  // gives one empty row, and a trailing '\n' gives a final empty row.
  while (true) {
    std::size_t nl = text.find('\n', pstart);
    const std::size_t pend = nl == std::string::npos ? text.size() : nl;

    // Characters and their fonts.
    std::vector<Char> chars;
    for (std::size_t i = pstart; i < pend;) {
      auto d = vo::base::decode_utf8(std::string_view(text).substr(i, pend - i));
      chars.push_back({d.cp, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + d.len), -1});
      i += d.len;
    }
    for (auto& c : chars) {
      // Each character takes the first face of the family that maps it.
      for (std::size_t f = 0; f < faces.size(); ++f)
        if (faces[f]->glyph_of(c.cp) != 0) {
          c.font = static_cast<int>(f);
          break;
        }
    }
    for (std::size_t i = 0; i < chars.size(); ++i) {
      if (chars[i].font >= 0) continue;
      if (is_invisible(chars[i].cp)) {
        // Keep with the previous character's font, else the next mapped one.
        if (i > 0) {
          // The previous character is always assigned by now, because earlier passes of this loop
          // end at the fallback below.
          chars[i].font = chars[i - 1].font;
        } else {
          for (std::size_t j = i + 1; j < chars.size(); ++j)
            if (chars[j].font >= 0) {
              chars[i].font = chars[j].font;
              break;
            }
        }
      }
      if (chars[i].font < 0) chars[i].font = 0;  // shaped with the first font: its glyph 0
    }

    // Shaping runs: one font, one direction class.
    std::vector<Segment> segments;
    // With no faces there are no segments, and so no glyphs. Rows still get the fallback metrics.
    if (!faces.empty()) {
      const auto levels = char_levels(chars);
      for (std::size_t i = 0; i < chars.size(); ++i) {
        const Char& c = chars[i];
        // Consecutive characters with the same font and level merge, so segments cover the
        // paragraph in contiguous byte ranges.
        if (segments.empty() || segments.back().font != c.font || segments.back().level != levels[i])
          segments.push_back({c.start, c.end, c.font, levels[i], {}});
        else
          segments.back().end = c.end;
      }
      for (auto& seg : segments) shape_segment(text, seg, *faces[seg.font], size);
    }

    // Lines: greedy by words (a word ends after a run of white space).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
    const auto para_start = static_cast<std::uint32_t>(pstart);
    const auto para_end = static_cast<std::uint32_t>(pend);
    if (wrap == kNoWrap || chars.empty()) {
      lines.emplace_back(para_start, para_end);
    } else {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
      std::uint32_t ws = para_start;
      for (std::size_t i = 0; i < chars.size(); ++i) {
        // A word ends at the last space of a run of white space, so spaces stay with the word
        // before them. Example: "ab  cd" gives the words [0,4) and [4,6).
        const bool space = u_isUWhiteSpace(static_cast<UChar32>(chars[i].cp));
        const bool next_space =
            i + 1 < chars.size() && u_isUWhiteSpace(static_cast<UChar32>(chars[i + 1].cp));
        if (i + 1 == chars.size() || (space && !next_space)) {
          words.emplace_back(ws, chars[i].end);
          ws = chars[i].end;
        }
      }
      // Advances by source byte, summed, so that a word's width is two look-ups.
      std::vector<std::pair<std::uint32_t, float>> by_byte;
      for (const auto& seg : segments)
        for (const auto& g : seg.glyphs) by_byte.emplace_back(g.byte_start, g.advance);
      // Example: advances 5, 6 and 7 at bytes 0, 1 and 4 give width_of(0,4) = prefix[2] -
      // prefix[0] = 11. Each glyph counts toward the word holding its cluster start.
      std::sort(by_byte.begin(), by_byte.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      std::vector<float> prefix(by_byte.size() + 1, 0.0f);
      for (std::size_t k = 0; k < by_byte.size(); ++k) prefix[k + 1] = prefix[k] + by_byte[k].second;
      auto index_of = [&](std::uint32_t b) {
        return std::lower_bound(by_byte.begin(), by_byte.end(), b,
                                [](const auto& x, std::uint32_t v) { return x.first < v; }) -
               by_byte.begin();
      };
      auto width_of = [&](std::uint32_t a, std::uint32_t b) { return prefix[index_of(b)] - prefix[index_of(a)]; };
      std::uint32_t ls = para_start;
      float lw = 0;
      bool any = false;
      for (auto [a, b] : words) {
        const float ww = width_of(a, b);
        // The first word always goes on the line, so a word wider than wrap stays whole on a line
        // of its own. Example: wrap 100, lw 70 and ww 40 start a new line at a.
        if (any && lw + ww > wrap) {
          lines.emplace_back(ls, a);
          ls = a;
          lw = 0;
        }
        lw += ww;
        any = true;
      }
      lines.emplace_back(ls, para_end);
    }

    for (std::size_t li = 0; li < lines.size(); ++li) {
      const auto [l0, l1] = lines[li];
      Row row;
      row.top = y;
      row.byte_start = l0;
      row.byte_end = l1;
      row.glyph_begin = static_cast<std::uint32_t>(galley.glyphs.size());
      // Metrics of the fonts used in the row (the family's first font for an empty row).
      float asc = 0, desc = 0, gap = 0;
      bool any_font = false;
      for (const auto& seg : segments) {
        if (seg.end <= l0 || seg.start >= l1) continue;
        auto m = metrics(seg.font);
        asc = std::max(asc, m.asc);
        desc = std::max(desc, m.desc);
        gap = std::max(gap, m.gap);
        any_font = true;
      }
      if (!any_font) {
        auto m = metrics(0);
        asc = m.asc;
        desc = m.desc;
        gap = m.gap;
      }
      row.baseline = asc;
      row.height = asc + desc + gap;
      const float base_y = y + asc;
      float x = 0;
      // The row's shaping runs in visual order.
      std::vector<const Segment*> on_row;
      std::vector<UBiDiLevel> row_levels;
      for (const auto& seg : segments)
        if (seg.end > l0 && seg.start < l1) {
          on_row.push_back(&seg);
          row_levels.push_back(seg.level);
        }
      std::vector<std::int32_t> visual(on_row.size());
      // ubidi_reorderVisual turns the segments' levels into their logical indices in left-to-right
      // drawing order.
      if (!on_row.empty())
        ubidi_reorderVisual(row_levels.data(), static_cast<std::int32_t>(on_row.size()), visual.data());
      for (std::int32_t vi : visual) {
        const Segment& seg = *on_row[static_cast<std::size_t>(vi)];
        const Face& face = *faces[seg.font];
        const float s = face.scale(size);
        // The tweak's vertical shift: one part scales with size, one is fixed.
        const float shift = face.data.tweak.y_offset_factor * size + face.data.tweak.y_offset;
        const std::uint16_t gf = galley_font(seg.font);
        for (const auto& sg : seg.glyphs) {
          // A segment that spans a line break gives each row only the glyphs whose cluster starts
          // inside that row.
          if (sg.byte_start < l0 || sg.byte_start >= l1) continue;
          Glyph g;
          g.font = gf;
          g.id = sg.id;
          g.x = x + sg.x_off;
          // HarfBuzz offsets point up and screen y points down, so y_off is subtracted.
          g.y = base_y - sg.y_off + shift;
          g.advance = sg.advance;
          g.ascent = face.ascender * s;
          g.byte_start = sg.byte_start;
          g.byte_end = std::min(sg.byte_end, l1);
          hb_glyph_extents_t ext{};
          // y_bearing is the ink's top above the baseline and height is negative, so min/max put
          // the corners in order. Blank glyphs such as spaces have no extents and do not grow
          // galley.ink.
          if (hb_font_get_glyph_extents(face.hb, sg.id, &ext) && ext.width != 0 && ext.height != 0) {
            const float x0 = g.x + ext.x_bearing * s;
            const float x1 = x0 + ext.width * s;
            const float y0 = g.y - ext.y_bearing * s;
            const float y1 = y0 - ext.height * s;
            g.ink = Rect{{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}};
            galley.ink = galley.ink.united(g.ink);
          }
          // The pen moves by advances alone: offsets shift a glyph but never the glyphs after it.
          x += sg.advance;
          galley.glyphs.push_back(g);
        }
      }
      row.width = x;
      row.glyph_end = static_cast<std::uint32_t>(galley.glyphs.size());
      // Only the last row of a paragraph that a '\n' ended has this flag set.
      row.ends_with_newline = li + 1 == lines.size() && nl != std::string::npos;
      max_width = std::max(max_width, x);
      y += row.height;
      galley.rows.push_back(row);
    }
    if (nl == std::string::npos) break;
    pstart = nl + 1;
  }
  galley.rect = Rect{{0, 0}, {max_width, y}};
  return galley;
}

}  // namespace detail
}  // namespace vo::gui
