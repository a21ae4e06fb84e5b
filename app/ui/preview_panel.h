#pragma once
// The preview panel of one family: style chooser, size, and the languages, waterfall,
// character-map and details views. Text in the face is drawn only through the preview font
// loader and the render checks; while the face loads or when it cannot be drawn, the panel
// says so instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/model.h"
#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/langs/profile.h"

namespace vo::preview {
class PreviewFonts;
}

namespace vofont {

class GlyphMap;

inline constexpr std::uint8_t kTabLanguages = 0;
inline constexpr std::uint8_t kTabWaterfall = 1;
inline constexpr std::uint8_t kTabGlyphs = 2;
inline constexpr std::uint8_t kTabDetails = 3;
inline constexpr std::uint8_t kTabArabic = 4;

inline constexpr float kPreviewMinSize = 8.0f;
inline constexpr float kPreviewMaxSize = 144.0f;
// The custom text field grows to this many lines, then scrolls.
inline constexpr std::size_t kCustomTextLines = 5;

struct Preview {
  std::shared_ptr<GlyphMap> glyph_map;  // created the first time the glyphs tab shows, kept while open
  std::string custom_text;
  std::vector<std::string> languages;  // codes shown by the languages view this frame
  std::size_t family = 0;
  std::size_t face = 0;  // record index
  float size = 32.0f;
  bool waiting = false;  // the selected face's font is still loading (this frame)
  std::uint8_t tab = kTabLanguages;

  // A fresh panel on the family's face: the glyphs tab for symbol and legacy faces and faces
  // without a main language, else the languages tab.
  static Preview open(std::size_t family, std::size_t face, const FaceRecord& record);
};

// Tabs for the face, in order: languages, waterfall, glyphs, Arabic script (faces that support an
// Arabic-script language) and details for Unicode faces; glyphs and details otherwise.
std::vector<std::uint8_t> offered_tabs(const FaceRecord& face);
// `tab` when offered, else the glyphs tab.
std::uint8_t shown_tab(std::uint8_t tab, const FaceRecord& face);

// The style name as the chooser shows it; with the file name when another face of the family
// has the same name.
std::string style_display(std::size_t face, const Family& family, std::span<const FaceRecord> records);
// The profile's languages, then the catalogue's, that the face supports (Full or Partial).
std::vector<const LanguageEntry*> supported_languages(const FaceRecord& face, const vo::langs::Profile& profile);

// The line above the language cards when typed text has characters the face lacks:
// "Not in this font: a · b"; none when the face has every one (or the check cannot run).
std::optional<std::string> typed_text_notice(vo::gui::Context& ctx, std::string_view family, std::string_view text,
                                             Lang lang);

// The preview panel's default width for the space beside the sidebar.
float preview_panel_width(float available);
// The panel's width: the one the user chose (else the default), bounded so that the panel
// keeps kMinPreviewWidth and the grid beside it room for one column of cards.
float preview_panel_width(float available, std::optional<float> chosen);
inline constexpr float kMinPreviewWidth = 300.0f;
// One column of cards (303), the grid's margins on both sides and its scroll bar.
inline constexpr float kMinGridWidth = 303.0f + 2 * 18.0f + 16.0f;
// The splitter between grid and panel: how wide it takes the pointer.
inline constexpr float kSplitterWidth = 8.0f;

// Draws the panel for one frame into the current window. Returns false when the user closed it.
// `under_name` draws what the window adds under the family name (its marks and actions).
bool show_preview(Preview& preview, vo::gui::Context& ctx, std::span<const Family> families,
                  std::span<const FaceRecord> records, const vo::langs::Profile& profile, Lang lang,
                  vo::preview::PreviewFonts& fonts, const std::function<void()>& under_name = {});

}  // namespace vofont
