// Render safety checks: the face's own character map, then shaping in that face alone.
#include "vo/preview/safety.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <map>
#include <utility>

#include "vo/base/utf8.h"

namespace vo::preview {

// Decides whether a run of text can be drawn from one installed face alone. check_data first looks
// up each code point in the face's FreeType character map. Only when none is missing does it shape
// the run with HarfBuzz and count glyphs and glyph-0 results. check and catalogue cache their
// results per family and run, or per family and language, in the context's bounded memory.
// catalogue chooses between a language's sample sentence and its covered exemplar letters, and
// ui_character and missing_label format missing characters for the interface.
bool unchecked(char32_t c) {
  return c == 0x0A || c == 0x0D || c == 0xFEFF || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F);
}

// Tab, U+2009 and U+202F are looked up as an ordinary space, since the face is asked for a space
// in their place.
char32_t checked_as(char32_t c) { return (c == 0x09 || c == 0x2009 || c == 0x202F) ? U' ' : c; }

namespace {

// Owns one FreeType library. lib stays null when initialisation fails, and FtFace then never opens
// a face.
struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

// One FreeType face over the font data, for character-map look-ups.
class FtFace {
 public:
  explicit FtFace(const gui::FontData& data) {
    // One library per thread, created on first use and released at thread exit.
    thread_local FtLibrary library;
    if (!library.lib || !data.bytes || data.bytes->empty()) return;
    // FreeType reads the face from these bytes in place, so data.bytes must stay alive as long as
    // the face does.
    if (FT_New_Memory_Face(library.lib, data.bytes->data(), static_cast<FT_Long>(data.bytes->size()),
                           static_cast<FT_Long>(data.index), &face_) != 0)
      face_ = nullptr;
  }
  ~FtFace() {
    if (face_) FT_Done_Face(face_);
  }
  FtFace(const FtFace&) = delete;
  FtFace& operator=(const FtFace&) = delete;
  bool ok() const { return face_ != nullptr; }
  // Mapped to a glyph other than 0 by the selected (Unicode) character map.
  bool maps(char32_t c) const { return face_ && face_->charmap && FT_Get_Char_Index(face_, c) != 0; }

 private:
  FT_Face face_ = nullptr;
};


using RunCache = std::map<std::pair<std::string, std::string>, Check, std::less<>>;
using CatalogueCache = std::map<std::pair<std::string, std::string>, CatalogueText, std::less<>>;

// When the map is full, it is emptied entirely rather than losing one entry, so it never holds
// more than kCheckCacheEntries.
template <class Map, class V>
void insert_bounded(Map& m, typename Map::key_type key, V value) {
  if (m.size() >= kCheckCacheEntries) m.clear();
  m.insert_or_assign(std::move(key), std::move(value));
}

void sort_unique(std::vector<char32_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Finds the font bytes behind a family. The family must be registered and hold exactly one face,
// so checks never involve a second font.
std::expected<gui::FontData, std::string> source(const gui::Context& ctx, std::string_view family) {
  const gui::FontDefinitions& defs = ctx.fonts();
  auto fam = defs.families.find(std::string(family));
  if (fam == defs.families.end()) return std::unexpected(std::string("face is not installed"));
  if (fam->second.size() != 1) return std::unexpected(std::string("preview family must contain exactly one face"));
  auto data = defs.font_data.find(fam->second.front());
  if (data == defs.font_data.end()) return std::unexpected(std::string("face bytes unavailable"));
  return data->second;
}

// An error from check_data means the face could not be read at all. missing lists characters the
// character map lacks, and notdef counts shaped glyphs with id 0.
Check check_data(const gui::FontData& data, std::string_view run) {
  Check out;
  FtFace face(data);
  if (!face.ok()) {
    out.error = "renderer cannot read this face";
    return out;
  }
  for (std::size_t i = 0; i < run.size();) {
    const auto d = base::decode_utf8(run.substr(i));
    i += d.len;
    if (unchecked(d.cp)) continue;
    const char32_t c = checked_as(d.cp);
    if (!face.maps(c)) out.missing.push_back(d.cp == c ? c : d.cp);
  }
  sort_unique(out.missing);
  // Shaping runs only when every character maps. A run with missing characters returns without
  // glyph counts.
  if (!out.missing.empty()) return out;

  // The blob points at the font bytes without copying them. HarfBuzz keeps its own references, so
  // the blob and face can be released once the next object holds them.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data.bytes->data()),
                                   static_cast<unsigned>(data.bytes->size()), HB_MEMORY_MODE_READONLY, nullptr,
                                   nullptr);
  hb_face_t* hbface = hb_face_create(blob, data.index);
  hb_blob_destroy(blob);
  // A glyph count of zero is taken to mean HarfBuzz could not read the face at data.index.
  if (hb_face_get_glyph_count(hbface) == 0) {
    hb_face_destroy(hbface);
    out.error = "shaper cannot read this face";
    return out;
  }
  hb_font_t* font = hb_font_create(hbface);
  hb_face_destroy(hbface);
  hb_buffer_t* buf = hb_buffer_create();
  // The whole run is given as both text and context, with byte offsets as clusters.
  hb_buffer_add_utf8(buf, run.data(), static_cast<int>(run.size()), 0, static_cast<int>(run.size()));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  out.glyphs = n;
  for (unsigned k = 0; k < n; ++k) {
    if (info[k].codepoint != 0) continue;
    // Line breaks and tabs are never drawn from the font (the layout shows them as space).
    const char32_t c = base::decode_utf8(run.substr(info[k].cluster)).cp;
    // The cluster is a byte offset into run, so decoding from it gives the character that produced
    // the glyph-0 result.
    if (unchecked(c) || c == 0x09) continue;
    ++out.notdef;
  }
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  return out;
}

// Results are cached per family and run text. Errors are never stored, so a family that could not
// be read is checked again on the next call.
Check check(gui::Context& ctx, std::string_view family, std::string_view run) {
  std::pair<std::string, std::string> key{std::string(family), std::string(run)};
  {
    auto& cache = ctx.memory().get_or_default<RunCache>(kRunCacheId);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  auto data = source(ctx, family);
  Check result;
  if (!data) {
    result.error = data.error();
    return result;
  }
  result = check_data(*data, run);
  if (!result.error) insert_bounded(ctx.memory().get_or_default<RunCache>(kRunCacheId), std::move(key), result);
  return result;
}

// Builds the text shown for a language in a face. Characters missing from the sample sentence are
// collected together with exemplar characters that the face's character map lacks.
CatalogueText catalogue(gui::Context& ctx, std::string_view family, const langs::LanguageEntry& language) {
  std::pair<std::string, std::string> key{std::string(family), std::string(language.code)};
  {
    auto& cache = ctx.memory().get_or_default<CatalogueCache>(kCatalogueCacheId);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
  }
  const Check sample = check(ctx, family, language.sample);
  // The exemplar loop runs only when the language has exemplars and the family's bytes were found.
  std::vector<char32_t> missing = sample.missing;
  std::string covered;
  auto data = source(ctx, family);
  if (const auto* ex = langs::get_exemplar(language.code); ex && data) {
    FtFace face(*data);
    for (char32_t c : ex->chars) {
      if (face.maps(c))
        base::append_utf8(covered, c);
      else
        missing.push_back(c);
    }
  }
  sort_unique(missing);
  CatalogueText out;
  // A language with no sample sentence shows its letters instead.
  if (!language.sample.empty() && !sample.error && sample.notdef == 0 && missing.empty()) {
    // The sample is shown only when it is non-empty, read without error, shaped with no glyph-0
    // result and nothing is missing. An empty sample always falls through to the covered letters.
    out.text = std::string(language.sample);
    out.sample = true;
  } else {
    // The covered letters are checked again as one run. If they fail together, no text is shown,
    // and only the missing list remains.
    if (!check(ctx, family, covered).passes()) covered.clear();
    out.text = std::move(covered);
    out.missing = std::move(missing);
  }
  // A result is cached only when the family's bytes were found, so a family that is not installed
  // yet is looked up again later.
  if (data) insert_bounded(ctx.memory().get_or_default<CatalogueCache>(kCatalogueCacheId), std::move(key), out);
  return out;
}

// Shows the character itself when the interface's proportional family maps it. Otherwise it shows
// the "U+XXXX" form, so the label never needs a missing glyph.
std::string ui_character(const gui::Context& ctx, char32_t c) {
  if (ctx.family_maps(gui::kProportional, c)) {
    std::string s;
    base::append_utf8(s, c);
    return s;
  }
  return code_point_text(c);
}

std::string missing_label(const gui::Context& ctx, const std::vector<char32_t>& characters) {
  std::string out;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    // Characters are joined with a spaced middle dot, as in "a · b".
    if (i) out += " \u00B7 ";
    out += ui_character(ctx, characters[i]);
  }
  return out;
}

}  // namespace vo::preview
