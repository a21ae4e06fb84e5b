#pragma once
// Real fonts from the Debian font packages, shared by the toolkit tests.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vo/gui/context.h"

namespace vo::gui::testing {

inline const char* kSansPath = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";       // no Arabic
inline const char* kNaskhPath = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";

inline FontData font_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FontData::from_bytes(std::move(bytes));
}

// "latin" = Noto Sans only, "arabic" = Noto Naskh Arabic only, "mixed" = Noto Sans then
// Noto Naskh Arabic.
inline FontDefinitions test_fonts() {
  FontDefinitions defs;
  defs.font_data["sans"] = font_file(kSansPath);
  defs.font_data["naskh"] = font_file(kNaskhPath);
  defs.families["latin"] = {"sans"};
  defs.families["arabic"] = {"naskh"};
  defs.families["mixed"] = {"sans", "naskh"};
  return defs;
}

}  // namespace vo::gui::testing
