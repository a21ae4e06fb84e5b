#pragma once
// The preview panel's Arabic script view: each letter of the Arabic-script languages in its
// joining forms, painted with the face's own glyphs and marked present, reused or missing; the
// marks, lam-alef and Allah, tatweel and the digits; one summary line per language above them.
// The table comes from vo::arabic, built once per face from the loaded font's bytes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/model.h"
#include "ui/text_table.h"
#include "vo/arabic/inspector.h"
#include "vo/gui/context.h"
#include "vo/langs/profile.h"

namespace vofont {

struct ArabicTable {
  std::string face;  // the face it belongs to (its preview name)
  std::shared_ptr<const vo::arabic::FaceTable> table;
  std::optional<std::string> error;
};

// The shown face's table, from the font definitions' bytes of `family`; built on the first
// call for a face and kept until another face asks.
const ArabicTable& arabic_table(vo::gui::Context& ctx, const FaceRecord& face, std::string_view family);

// The summary of `code` in the face's table, from the font definitions' bytes of `family`;
// the summaries of a face are built once and kept for the last kSummaryFaces faces asked.
inline constexpr std::size_t kSummaryFaces = 256;
std::optional<vo::arabic::Summary> arabic_language_summary(vo::gui::Context& ctx, const FaceRecord& face,
                                                           std::string_view family, std::string_view code);

// Whether the face supports any Arabic-script catalogue language (the view is offered then).
bool writes_arabic_script(const FaceRecord& face);

// The Arabic-script languages in view order: the profile's first, then those of the catalogue
// every font is listed under (Arabic, Persian, Urdu); the same ones give the cards their chips.
std::vector<const LanguageEntry*> arabic_view_languages(const vo::langs::Profile& profile);

// "Persian: 32 of 32 letters in all their forms; 2 marks not positioned; Persian digits: yes"
// in the interface language.
std::string arabic_summary_line(Lang lang, const LanguageEntry& language, const vo::arabic::Summary& s);
// "Urdu: 3 forms missing" when the language lacks a form, a mark or its digits; else none.
std::optional<std::string> arabic_missing_chip(Lang lang, const LanguageEntry& language,
                                               const vo::arabic::Summary& s);

// Draws the view into the current window.
void arabic_view(vo::gui::Context& ctx, const FaceRecord& face, const std::string& family, Lang lang,
                 const vo::langs::Profile& profile);

}  // namespace vofont
