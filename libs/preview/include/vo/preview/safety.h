#pragma once
// Proving a text drawable in one face before it is laid out: every character in the face's
// own character map and no .notdef glyph when the face shapes it. Results are cached in the
// toolkit context's memory.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/gui/context.h"
#include "vo/gui/fonts.h"
#include "vo/langs/catalogue.h"

namespace vo::preview {

struct Check {
  std::vector<char32_t> missing;  // ascending, each once
  std::optional<std::string> error;
  std::uint32_t notdef = 0;
  std::uint32_t glyphs = 0;

  bool passes() const { return !error && missing.empty() && notdef == 0; }
  bool operator==(const Check&) const = default;
};

struct CatalogueText {
  std::string text;               // the sample sentence, the covered exemplar letters, or empty
  std::vector<char32_t> missing;  // ascending, each once
  bool sample = false;            // text is the sample sentence
  bool operator==(const CatalogueText&) const = default;
};

inline constexpr const char* kRunCacheId = "vofont-checked-preview-runs";
inline constexpr const char* kCatalogueCacheId = "vofont-checked-catalogue";
inline constexpr std::size_t kCheckCacheEntries = 256;

// The font data the installed definitions hold for a single-font family.
std::expected<gui::FontData, std::string> source(const gui::Context& ctx, std::string_view family);
// The uncached check.
Check check_data(const gui::FontData& data, std::string_view run);
// The cached check in the family's font.
Check check(gui::Context& ctx, std::string_view family, std::string_view run);
// What to show of a catalogue language in the family's font.
CatalogueText catalogue(gui::Context& ctx, std::string_view family, const langs::LanguageEntry& language);

// The character when the interface font draws it, else "U+XXXX".
std::string ui_character(const gui::Context& ctx, char32_t c);
// Each character through ui_character, joined with " · ".
std::string missing_label(const gui::Context& ctx, const std::vector<char32_t>& characters);
// "U+" and at least four uppercase hexadecimal digits.
std::string code_point_text(char32_t c);

}  // namespace vo::preview
