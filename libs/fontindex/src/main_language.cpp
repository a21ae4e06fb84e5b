#include "vo/fontindex/main_language.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vo::fontindex {
namespace {

// The face's entry for a catalogue language. Coverage lists one entry per catalogue row
// in catalogue order, so the row's own position is tried first.
const LanguageSupport* face_entry(const FaceRecord& face, std::size_t row, std::string_view code) {
  if (row < face.languages.size() && face.languages[row].code == code) return &face.languages[row];
  for (const LanguageSupport& l : face.languages)
    if (l.code == code) return &l;
  return nullptr;
}

struct ScriptCode {
  std::string_view tag;
  std::string_view code;
};
constexpr ScriptCode kScriptCodes[] = {
    {"Arab", "ar"}, {"Aran", "ur"}, {"Latn", "en"}, {"Cyrl", "ru"}, {"Grek", "el"},
    {"Hebr", "he"}, {"Hani", "zh-Hans"}, {"Hans", "zh-Hans"}, {"Hant", "zh-Hant"},
    {"Jpan", "ja"}, {"Hira", "ja"}, {"Kana", "ja"}, {"Kore", "ko"}, {"Hang", "ko"},
    {"Deva", "hi"}, {"Beng", "bn"}, {"Taml", "ta"}, {"Thai", "th"}, {"Ethi", "am"},
    {"Armn", "hy"}, {"Geor", "ka"},
    // Scripts of the later catalogue rows, each with the language most of its fonts are made for.
    {"Mymr", "my"}, {"Khmr", "km"}, {"Sinh", "si"}, {"Telu", "te"}, {"Knda", "kn"},
    {"Mlym", "ml"}, {"Gujr", "gu"}, {"Guru", "pa"}, {"Orya", "or"}, {"Tibt", "bo"},
    {"Mong", "mn-Mong"}, {"Laoo", "lo"}, {"Thaa", "dv"}, {"Syrc", "syr"}, {"Nkoo", "nqo"},
    {"Olck", "sat"}, {"Tfng", "zgh"}, {"Cher", "chr"}, {"Cans", "iu"}, {"Yiii", "ii"},
    {"Vaii", "vai"}, {"Copt", "cop"}, {"Mtei", "mni-Mtei"},
};

}  // namespace

const vo::langs::LanguageEntry* main_language(const FaceRecord& face) {
  if (!face.cmap_kind.is_unicode() || face.languages.empty()) return nullptr;
  auto supported = [&](std::string_view code) {
    const auto row = vo::langs::index_of(code);
    const LanguageSupport* l = face_entry(face, row.value_or(SIZE_MAX), code);
    return l && l->grade != Grade::None;
  };
  for (const auto& s : face.scripts) {
    if (s.grade == Grade::None || s.script.size() != 4) continue;
    for (const ScriptCode& sc : kScriptCodes) {
      if (sc.tag != s.script) continue;
      if (supported(sc.code)) return vo::langs::get(sc.code);
      break;
    }
  }
  for (const vo::langs::LanguageEntry& e : vo::langs::kCatalogue)
    if (supported(e.code)) return &e;
  return nullptr;
}

}  // namespace vo::fontindex
