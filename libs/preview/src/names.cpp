// Preview names and the glyph-page decision.
#include <cstdio>

#include "vo/fontindex/main_language.h"
#include "vo/preview/loader.h"
#include "vo/preview/safety.h"
#include "vo/preview/shaped_text.h"

namespace vo::preview {

// Builds preview names from a face's sha256 bytes and index, decides when a face gets a glyph
// page, and formats code points as text. Each byte becomes two lowercase hex digits, so bytes 0x0a
// 0xff with index 2 end in "0aff-2".
std::string preview_name(const FaceId& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "preview-";
  s.reserve(8 + 64 + 12);
  for (std::uint8_t b : id.sha256) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  s += '-';
  s += std::to_string(id.index);
  return s;
}

bool has_main_language(const FaceRecord& face) { return fontindex::main_language(face) != nullptr; }

// A glyph page is wanted when the character map is not Unicode or no main language is found for
// the face.
bool wants_glyph_page(const FaceRecord& face) { return !face.cmap_kind.is_unicode() || !has_main_language(face); }

std::string code_point_text(char32_t c) {
  char buf[16];
  // %04X pads to at least four digits: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600".
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace vo::preview
