#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <imgui_internal.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "ui/glyph_map.h"
#include "ui/harness.h"
#include "ui/preview_panel.h"
#include "vo/fontindex/parser.h"
#include "vo/preview/shaped_text.h"

using vo::fontindex::CmapKind;
using vo::fontindex::FaceRecord;
using vo::fontindex::Grade;
using namespace vofont;

namespace {

FaceRecord face(CmapKind kind, std::vector<vo::fontindex::LanguageSupport> langs = {},
                std::vector<vo::fontindex::ScriptCoverage> scripts = {}) {
  FaceRecord f;
  f.cmap_kind = kind;
  f.languages = std::move(langs);
  f.scripts = std::move(scripts);
  return f;
}

const FaceRecord kArabic = face(CmapKind::unicode(), {{"ar", Grade::Full, {}}, {"fa", Grade::Partial, {U'\u06AF'}}},
                                {{"Arab", 10, 10, Grade::Full}});
// A Unicode face that supports only a Latin-script language.
const FaceRecord kLatin = face(CmapKind::unicode(), {{"en", Grade::Full, {}}, {"ar", Grade::None, {}}});
// A Unicode face that supports no catalogue language (only "None" entries).
const FaceRecord kNoLanguage = face(CmapKind::unicode(), {{"en", Grade::None, {}}});
const FaceRecord kSymbol = face(CmapKind::symbol());
const FaceRecord kLegacy = face(CmapKind::legacy_codepage(1256), {{"ar", Grade::Full, {}}});

}  // namespace

TEST(PreviewPanel, TabsOfferedAndInitialTabPerKind) {
  struct Case {
    const FaceRecord* face;
    std::vector<std::uint8_t> offered;
    std::uint8_t initial;
  } cases[] = {
      {&kArabic, {kTabLanguages, kTabWaterfall, kTabGlyphs, kTabArabic, kTabDetails}, kTabLanguages},
      {&kLatin, {kTabLanguages, kTabWaterfall, kTabGlyphs, kTabDetails}, kTabLanguages},
      {&kNoLanguage, {kTabLanguages, kTabWaterfall, kTabGlyphs, kTabDetails}, kTabGlyphs},
      {&kSymbol, {kTabGlyphs, kTabDetails}, kTabGlyphs},
      {&kLegacy, {kTabGlyphs, kTabDetails}, kTabGlyphs},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(offered_tabs(*c.face), c.offered);
    const Preview p = Preview::open(3, 7, *c.face);
    EXPECT_EQ(p.tab, c.initial);
    EXPECT_EQ(p.family, 3u);
    EXPECT_EQ(p.face, 7u);
    EXPECT_EQ(p.size, 32.0f);
    EXPECT_TRUE(p.custom_text.empty());
    EXPECT_FALSE(p.glyph_map);
  }
}

TEST(PreviewPanel, TabNotOfferedFallsBackToGlyphs) {
  // A Unicode face keeps every tab; switching to a symbol face of the same family turns the
  // languages, waterfall and unknown tabs into the glyphs tab and keeps details.
  for (std::uint8_t t : {kTabLanguages, kTabWaterfall, kTabGlyphs, kTabArabic, kTabDetails})
    EXPECT_EQ(shown_tab(t, kArabic), t);
  EXPECT_EQ(shown_tab(kTabArabic, kLatin), kTabGlyphs) << "no Arabic script view for a face that writes none";
  EXPECT_EQ(shown_tab(kTabArabic, kLegacy), kTabGlyphs);
  EXPECT_EQ(shown_tab(kTabLanguages, kSymbol), kTabGlyphs);
  EXPECT_EQ(shown_tab(kTabWaterfall, kLegacy), kTabGlyphs);
  EXPECT_EQ(shown_tab(kTabDetails, kSymbol), kTabDetails);
  EXPECT_EQ(shown_tab(9, kArabic), kTabGlyphs);
}

TEST(PreviewPanel, StyleDisplay) {
  std::vector<FaceRecord> records(5);
  records[0].path = "/f/A.ttf";
  records[0].names.subfamily = "Regular";
  records[1].path = "/f/B.ttf";
  records[1].names.subfamily = "regular";  // same name in another case
  records[2].path = "/f/C.ttf";
  records[2].names.subfamily = "Bold";
  records[2].names.typographic_subfamily = "SemiBold";  // the typographic name wins
  records[3].path = "/f/D.ttf";
  records[3].names.subfamily = "  ";  // blank: "Regular", so it joins the Regular pair
  records[4].path = "/f/E.ttf";
  records[4].names.wws_subfamily = "Light";
  Family fam;
  fam.faces = {0, 1, 2, 3, 4};
  EXPECT_EQ(style_display(0, fam, records), "Regular · A.ttf");
  EXPECT_EQ(style_display(1, fam, records), "regular · B.ttf");
  EXPECT_EQ(style_display(2, fam, records), "SemiBold");
  EXPECT_EQ(style_display(3, fam, records), "Regular · D.ttf");
  EXPECT_EQ(style_display(4, fam, records), "Light");

  Family alone;
  alone.faces = {3};
  EXPECT_EQ(style_display(3, alone, records), "Regular");
}

TEST(PreviewPanel, SupportedLanguagesProfileFirstThenCatalogue) {
  const FaceRecord f = face(CmapKind::unicode(), {{"fr", Grade::Full, {}},
                                                  {"ar", Grade::Partial, {U'\u0698'}},
                                                  {"en", Grade::Full, {}},
                                                  {"de", Grade::None, {}}});
  vo::langs::Profile profile;
  profile.entries = {{"fr", {}}, {"xx", {}}, {"de", {}}};  // unknown and unsupported codes are skipped
  std::vector<std::string> codes;
  for (const auto* l : supported_languages(f, profile)) codes.emplace_back(l->code);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], "fr");
  // The rest in catalogue order, each once.
  EXPECT_EQ(codes.size(), 3u);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "fr"), 1);
  EXPECT_LT(*vo::langs::index_of(codes[1]), *vo::langs::index_of(codes[2]));

  EXPECT_TRUE(supported_languages(kSymbol, profile).empty());
  EXPECT_TRUE(supported_languages(kLegacy, profile).empty());  // even with an "ar" entry
}

TEST(PreviewPanel, PanelWidth) {
  EXPECT_EQ(preview_panel_width(500.0f), 350.0f);
  EXPECT_FLOAT_EQ(preview_panel_width(1060.0f), 551.2f);
  EXPECT_EQ(preview_panel_width(2000.0f), 740.0f);
}

TEST(PreviewPanel, ChosenWidthIsBoundedByThePanelAndOneColumnOfCards) {
  struct Case {
    float available;
    std::optional<float> chosen;
    float expected;
  };
  const float most_at_1200 = 1200.0f - kMinGridWidth;
  const Case cases[] = {
      {1200.0f, std::nullopt, preview_panel_width(1200.0f)},  // none chosen: the default
      {1200.0f, 500.0f, 500.0f},
      {1200.0f, 100.0f, kMinPreviewWidth},                      // the panel's own minimum
      {1200.0f, 1100.0f, most_at_1200},                         // the grid keeps one column
      {1200.0f, std::numeric_limits<float>::quiet_NaN(), preview_panel_width(1200.0f)},
      {500.0f, 450.0f, kMinPreviewWidth},                       // too narrow for both: the panel's minimum
      {200.0f, 450.0f, 200.0f},                                 // never wider than the space
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(preview_panel_width(c.available, c.chosen), c.expected)
        << c.available << " " << c.chosen.value_or(-1.0f);
  // One column fits beside the widest panel: the grid's width holds a 303-point card.
  EXPECT_GE(1200.0f - preview_panel_width(1200.0f, 5000.0f) - 2 * 18.0f - 16.0f, 303.0f);
}

namespace {

// A context whose font set holds one previewed face under its own single-font family, as the
// loader installs it. Fails the test when the file cannot be read or installed.
void install_face(vo::gui::Context& ctx, const char* path, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(bytes.empty()) << "cannot read " << path;
  auto defs = vo::gui::FontDefinitions::defaults();
  defs.font_data[name] = vo::gui::FontData::from_bytes(std::move(bytes));
  defs.families[name] = {name};
  const auto refused = ctx.set_fonts(std::move(defs));
  ASSERT_TRUE(refused.empty()) << path << " was not installed: " << ::testing::PrintToString(refused);
}

}  // namespace

TEST(PreviewPanel, TypedTextListsMissingLettersAndDrawsNothingFromAnotherFont) {
  vo::gui::Context ctx;
  const std::string face = "preview-naskh";
  const char* path = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-noto-core is not installed";
  ASSERT_NO_FATAL_FAILURE(install_face(ctx, path, face));
  // Naskh has the Arabic letters but not these Latin ones.
  const std::string text = "سلام xyz";
  const auto notice = typed_text_notice(ctx, face, text, Lang::English);
  ASSERT_TRUE(notice);
  EXPECT_EQ(*notice, "Not in this font: x · y · z");
  EXPECT_EQ(typed_text_notice(ctx, face, text, Lang::Arabic)->rfind("غير موجودة في هذا الخط: ", 0), 0u);
  EXPECT_FALSE(typed_text_notice(ctx, face, "سلام", Lang::English));
  EXPECT_FALSE(typed_text_notice(ctx, face, "", Lang::English));

  // The samples mark the three letters and lay out only the face's own glyphs.
  const auto line = vo::preview::shaped_line_marking_missing(ctx, text, vo::gui::FontId{32.0f, face}, true,
                                                             vo::gui::Color::white());
  std::vector<std::int32_t> markers;
  std::size_t own = 0;
  for (const auto& piece : line.pieces) {
    if (piece.codepoint >= 0) {
      markers.push_back(piece.codepoint);
      continue;
    }
    ASSERT_TRUE(piece.layout);
    EXPECT_TRUE(piece.layout->only_from(face));
    own += piece.layout->glyphs.size();
  }
  std::sort(markers.begin(), markers.end());
  EXPECT_EQ(markers, (std::vector<std::int32_t>{'x', 'y', 'z'}));
  EXPECT_GE(own, 4u);  // the Arabic word
}

namespace {

// The character map's scroll area of the current ImGui context, once drawn.
ImGuiWindow* character_map_window() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find("/character-map-") != std::string_view::npos) return w;
  return nullptr;
}

// Frames of the application until `done` (at most a minute).
template <class F>
bool frames_until(Harness& h, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) {
    h.frame();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace

TEST(PreviewPanel, CharacterMapIsKeptWhileThePanelIsOpen) {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  auto faces = vo::fontindex::parse_font_file(path);
  ASSERT_TRUE(faces);
  Harness h;
  h.send(profile_event({"en"}));
  h.send(faces_event({faces->front()}));
  ASSERT_TRUE(frames_until(h, [&] { return !h.app->library.families.empty(); }));
  h.app->open_preview(0);
  h.app->preview->tab = kTabGlyphs;
  ASSERT_TRUE(frames_until(h, [&] {
    const auto& m = h.app->preview->glyph_map;
    return m && !m->loading && m->cells && !m->pages.empty() && m->pending.empty();
  }));
  const std::shared_ptr<GlyphMap> map = h.app->preview->glyph_map;
  ASSERT_EQ(map->status, MapStatus::Usable);
  const SharedCells cells = map->cells;

  // Scrolled down, away from where the map opened, and drawn there.
  ImGuiWindow* area = character_map_window();
  ASSERT_TRUE(area);
  const float scrolled = std::min(area->ScrollMax.y, area->Scroll.y + 3000.0f);
  ASSERT_GT(scrolled, area->Scroll.y + 500.0f);
  ImGui::SetScrollY(area, scrolled);
  ASSERT_TRUE(frames_until(h, [&] { return area->Scroll.y == scrolled && map->pending.empty(); }));
  ASSERT_FALSE(map->pages.empty());

  // Details: the map stays with its characters and the face's bytes, without its page textures.
  h.app->preview->tab = kTabDetails;
  for (int i = 0; i < 3; ++i) h.frame();
  ASSERT_EQ(h.app->preview->glyph_map, map);
  EXPECT_TRUE(map->pages.empty());
  EXPECT_EQ(map->held_bytes(), faces->front().file_size);
  EXPECT_EQ(map->cells, cells);

  // Glyphs again: no new read, no loading line, the same place; the pages are drawn again.
  h.app->preview->tab = kTabGlyphs;
  h.frame();
  EXPECT_EQ(h.app->preview->glyph_map, map);
  EXPECT_FALSE(map->loading);
  EXPECT_EQ(map->cells, cells);
  EXPECT_EQ(map->sources_asked, 1u);
  EXPECT_EQ(area->Scroll.y, scrolled);
  ASSERT_TRUE(frames_until(h, [&] { return !map->pages.empty() && map->pending.empty(); }));
  EXPECT_EQ(area->Scroll.y, scrolled);
  EXPECT_LE(map->pages.size(), kMaxPageTextures);
}
