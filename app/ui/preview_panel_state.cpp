// What the preview panel shows before drawing anything: its initial tab, the tabs a face
// offers, style names and the languages a face supports.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "ui/arabic_view.h"
#include "ui/preview_panel.h"
#include "vo/base/path.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/langs/catalogue.h"

namespace vofont {

using vo::fontindex::Grade;

// ---- opening and tabs ------------------------------------------------------------------------

namespace {

// Both conditions must hold. A Unicode face with no main language still opens on glyphs, although
// offered_tabs gives it the languages tab.
bool text_face(const FaceRecord& face) { return face.cmap_kind.is_unicode() && main_language(face) != nullptr; }

}  // namespace

Preview Preview::open(std::size_t family, std::size_t face, const FaceRecord& record) {
  Preview p;
  p.family = family;
  p.face = face;
  // Picks only the first tab; shown_tab later checks the stored tab against the tabs the face
  // offers.
  p.tab = text_face(record) ? kTabLanguages : kTabGlyphs;
  return p;
}

std::vector<std::uint8_t> offered_tabs(const FaceRecord& face) {
  // Tested before the Unicode check, so any face for which writes_arabic_script holds gets the
  // Arabic tab, whatever its cmap kind.
  if (writes_arabic_script(face)) return {kTabLanguages, kTabWaterfall, kTabGlyphs, kTabArabic, kTabDetails};
  if (face.cmap_kind.is_unicode()) return {kTabLanguages, kTabWaterfall, kTabGlyphs, kTabDetails};
  return {kTabGlyphs, kTabDetails};
}

std::uint8_t shown_tab(std::uint8_t tab, const FaceRecord& face) {
  const auto tabs = offered_tabs(face);
  // Keeps the tab when it is offered. For example, the waterfall tab on a legacy face falls back
  // to glyphs, which is in all three lists.
  return std::find(tabs.begin(), tabs.end(), tab) != tabs.end() ? tab : kTabGlyphs;
}

// ---- style names and languages ---------------------------------------------------------------

namespace {

bool has_visible(const std::optional<std::string>& s) {
  if (!s) return false;
  // Decoded to UTF-32 so that non-ASCII white space also counts as blank.
  for (char32_t c : vo::base::to_u32(*s))
    if (!vo::base::is_white_space(c)) return true;
  return false;
}

std::string style_name(const FaceRecord& face) {
  const auto& n = face.names;
  // Typographic, then WWS, then legacy subfamily: the first name with a visible character wins,
  // and it is returned untrimmed.
  for (const auto* s : {&n.typographic_subfamily, &n.wws_subfamily, &n.subfamily})
    if (has_visible(*s)) return **s;
  return "Regular";
}

// Lengths must match first. Then each byte goes through std::tolower, so only single-byte letters
// fold, and multibyte UTF-8 must match exactly.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string style_display(std::size_t face, const Family& family, std::span<const FaceRecord> records) {
  // An out-of-range face gives an empty name instead of failing.
  if (face >= records.size()) return {};
  const std::string name = style_name(records[face]);
  // Set for any other face of the family whose name matches, ignoring case: with "Bold" and "BOLD"
  // in one family, both get their file names. Out-of-range indices are skipped.
  bool shared = false;
  for (std::size_t other : family.faces)
    if (other != face && other < records.size() && same_ignoring_ascii_case(style_name(records[other]), name))
      shared = true;
  if (!shared) return name;
  return name + " · " + vo::base::display(records[face].path.filename());
}

std::vector<const LanguageEntry*> supported_languages(const FaceRecord& face, const vo::langs::Profile& profile) {
  std::vector<const LanguageEntry*> out;
  // A non-Unicode face supports no language here.
  if (!face.cmap_kind.is_unicode()) return out;
  const auto consider = [&](const LanguageEntry* entry) {
    // Unknown codes (null entries) and entries already added are skipped, so profile order wins
    // and each language appears once.
    if (!entry || std::find(out.begin(), out.end(), entry) != out.end()) return;
    // A face with no record for the code, or a Grade::None record, is excluded.
    const bool supported = std::any_of(face.languages.begin(), face.languages.end(), [&](const LanguageSupport& l) {
      return l.code == entry->code && l.grade != Grade::None;
    });
    if (supported) out.push_back(entry);
  };
  for (const auto& e : profile.entries) consider(vo::langs::get(e.code));
  for (std::size_t i = 0; i < vo::langs::kCatalogue.size(); ++i)
    if (vo::langs::listed_for_every_font(i)) consider(&vo::langs::kCatalogue[i]);
  return out;
}

// 52% of the space, kept between 350 and 740: 1000 gives 520, 500 gives 350, and 2000 gives 740.
float preview_panel_width(float available) { return std::min(std::max(0.52f * available, 350.0f), 740.0f); }

float preview_panel_width(float available, std::optional<float> chosen) {
  // No choice, or a NaN or infinite one, falls back to the default, cut to the available space.
  if (!chosen || !std::isfinite(*chosen)) return std::min(preview_panel_width(available), available);
  // This leaves room for the grid (kMinGridWidth is 355) but never goes under the panel minimum:
  // 800 available gives 445.
  const float most = std::max(available - kMinGridWidth, kMinPreviewWidth);
  // With less than 300 available, the outer min wins over the clamp's lower bound, so the result
  // can be below kMinPreviewWidth.
  return std::min(std::clamp(*chosen, kMinPreviewWidth, most), available);
}

}  // namespace vofont
