// The family grid without a window: card plans (chips, sample lines, glyph strips), the
// geometry of rows, columns, the sticky header and the scroll bar, section collapse, card
// clicks, and keyboard focus across rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "library/model_fixtures.h"
#include "ui/cards.h"
#include "ui/grid.h"
#include "ui/harness.h"
#include "ui/samples.h"
#include "ui/kit.h"
#include "vo/fontindex/parser.h"

namespace vofont {
namespace {

using vo::fontindex::CmapKind;
using vo::fontindex::Grade;
using vo::gui::Color;
using vo::gui::Rect;
using vo::gui::Vec2;

std::vector<std::string> texts(const std::vector<ChipSpec>& chips) {
  std::vector<std::string> out;
  for (const auto& c : chips) out.push_back(c.text);
  return out;
}

std::vector<std::string> texts(const std::vector<CardChip>& chips) {
  std::vector<std::string> out;
  for (const auto& c : chips) out.push_back(c.text);
  return out;
}

// The library of a harness with these faces and this profile.
void load(Harness& h, std::vector<FaceRecord> faces, std::vector<std::string> codes, std::uint8_t max_lines = 4) {
  auto p = profile_event(std::move(codes));
  p.profile.max_sample_lines = max_lines;
  h.app->handle_event(std::move(p));
  h.app->handle_event(faces_event(std::move(faces)));
}

FaceRecord with_cmap(FaceRecord r, CmapKind kind) {
  r.cmap_kind = kind;
  return r;
}

FaceRecord missing_shaping(FaceRecord r) {
  r.arabic = vo::fontindex::ArabicReadiness{};
  r.arabic->verdict = vo::fontindex::ArabicVerdict::MissingFeatures;
  return r;
}

// ---- chips ----------------------------------------------------------------------------------

TEST(CardPlanTest, ChipsTellWhatIsSpecialAboutAFamily) {
  using fixtures::face;
  using fixtures::with;
  const Color weak = palette::kWeak, amber = palette::kAmber, accent = palette::kAccent;
  const struct {
    const char* name;
    std::vector<FaceRecord> faces;
    std::vector<std::string> texts;
    std::vector<Color> colors;
  } cases[] = {
      {"plain", {with(face("F", "Regular", 1), {{"en"}})}, {"1 style"}, {weak}},
      {"two files claim Regular",
       {with(face("F", "Regular", 1), {{"en"}}), with(face("F", "Regular", 2), {{"en"}})},
       {"1 style", "2 copies"},
       {weak, amber}},
      {"two profile languages", {with(face("F", "Regular", 1), {{"en"}, {"ar"}})}, {"1 style", "International"},
       {weak, accent}},
      {"symbol map", {with_cmap(face("F", "Regular", 1), CmapKind::symbol())}, {"1 style", "Symbols"}, {weak, amber}},
      {"code page 1256",
       {with_cmap(face("F", "Regular", 1), CmapKind::legacy_codepage(1256))},
       {"1 style", "Legacy Arabic encoding \u2014 not usable for Unicode text"},
       {weak, amber}},
      {"code page 1252",
       {with_cmap(face("F", "Regular", 1), CmapKind::legacy_codepage(1252))},
       {"1 style", "Legacy encoding \u2014 not usable for Unicode text"},
       {weak, amber}},
      {"Unicode without a language", {face("F", "Regular", 1)}, {"1 style", "No catalogue language supported"},
       {weak, amber}},
      {"Arabic shaping incomplete", {missing_shaping(with(face("F", "Regular", 1), {{"ar"}}))}, {"1 style", "Shaping"},
       {weak, amber}},
      {"two styles", {with(face("F", "Regular", 1), {{"en"}}), with(face("F", "Bold", 2), {{"en"}})}, {"2 styles"},
       {weak}},
  };
  for (const auto& c : cases) {
    Harness h;
    load(h, c.faces, {"en", "ar"});
    const auto chips = family_chips(*h.app, 0);
    EXPECT_EQ(texts(chips), c.texts) << c.name;
    for (std::size_t i = 0; i < chips.size() && i < c.colors.size(); ++i) EXPECT_EQ(chips[i].color, c.colors[i]) << c.name;
  }
}

TEST(CardPlanTest, CopiesChipExplainsItselfInBothLanguages) {
  Harness h;
  load(h, {fixtures::with(fixtures::face("F", "Regular", 1), {{"en"}}),
           fixtures::with(fixtures::face("F", "Regular", 2), {{"en"}})},
       {"en"});
  EXPECT_EQ(family_chips(*h.app, 0)[1].tooltip,
            "Different files claim this family and style. See Details for all paths.");
  h.app->lang = Lang::Arabic;
  const auto chips = family_chips(*h.app, 0);
  EXPECT_EQ(chips[1].text, "نسختان");
  // Different files carrying this family and style, not files "differing in family and style".
  EXPECT_EQ(chips[1].tooltip, "ملفات مختلفة تحمل هذه العائلة وهذا النمط. راجع مساراتها في التفاصيل.");
}

// The count takes the noun form its number needs, and never reads as the Naskh chip "نسخ";
// the shaping chip never reads as the vowel marks alone.
TEST(CardPlanTest, ChipWordsFollowTheNumberAndSayWhatTheyMean) {
  const struct {
    std::size_t n;
    const char* arabic;
    const char* english;
  } cases[] = {
      {2, "نسختان", "2 copies"},       {3, "3 نُسَخ", "3 copies"},     {10, "10 نُسَخ", "10 copies"},
      {11, "11 نسخة", "11 copies"},    {99, "99 نسخة", "99 copies"},   {100, "100 نسخة", "100 copies"},
      {103, "103 نُسَخ", "103 copies"}, {250, "250 نسخة", "250 copies"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(copies_text(Lang::Arabic, c.n), c.arabic) << c.n;
    EXPECT_EQ(copies_text(Lang::English, c.n), c.english) << c.n;
  }
  EXPECT_EQ(shaping_text(Lang::Arabic), "ميزات العربية ناقصة");
  EXPECT_EQ(shaping_text(Lang::English), "Shaping");
}

TEST(CardPlanTest, AFamilyWithoutTextLanguageGetsAGlyphStripInsteadOfSamples) {
  Harness h;
  load(h, {with_cmap(fixtures::face("Sym", "Regular", 1), CmapKind::symbol())}, {"en"});
  const CardPlan plan = plan_card(*h.app, h.ctx, 0, 300.0f);
  EXPECT_EQ(texts(plan.chips), (std::vector<std::string>{"1 style", "Symbols"}));
  EXPECT_TRUE(plan.samples.empty());
  ASSERT_TRUE(plan.glyph_strip);
  const float w = 300.0f - 26.0f;
  EXPECT_FLOAT_EQ(plan.glyph_strip->min.x, 13.0f);
  EXPECT_FLOAT_EQ(plan.glyph_strip->width(), w);
  EXPECT_FLOAT_EQ(plan.glyph_strip->height(), w * 0.25f);
  // Four below the chips, and the card ends 13 below the strip.
  const float chips_bottom = std::max(plan.chips[0].rect.max.y, plan.chips[1].rect.max.y);
  EXPECT_FLOAT_EQ(plan.glyph_strip->min.y, chips_bottom + 4.0f);
  EXPECT_FLOAT_EQ(plan.height, plan.glyph_strip->max.y + 13.0f);
}

// ---- sample lines ----------------------------------------------------------------------------

TEST(CardPlanTest, SampleLinesFollowTheProfileUpToItsMaximum) {
  std::vector<std::string> codes;
  std::vector<fixtures::Lang> supported;
  for (std::size_t i = 0; i < 10; ++i) {
    codes.emplace_back(vo::langs::kCatalogue[i].code);
    supported.push_back({vo::langs::kCatalogue[i].code.data()});
  }
  FaceRecord f = fixtures::face("Wide", "Regular", 1);
  fixtures::languages(f, {});
  for (auto& s : f.languages)
    if (std::find(codes.begin(), codes.end(), s.code) != codes.end()) s.grade = Grade::Full;
  const struct {
    std::uint8_t max;
    std::size_t lines;
  } cases[] = {{0, 1}, {1, 1}, {3, 3}, {8, 8}, {12, 8}};
  for (const auto& c : cases) {
    Harness h;
    load(h, {f}, codes, c.max);
    const CardPlan plan = plan_card(*h.app, h.ctx, 0, 300.0f);
    ASSERT_EQ(plan.samples.size(), c.lines) << int(c.max);
    for (std::size_t i = 0; i < plan.samples.size(); ++i) {
      EXPECT_EQ(plan.samples[i].language->code, codes[i]) << "profile order";
      // Stacked: each sample below the previous one.
      if (i > 0) {
        EXPECT_GT(plan.samples[i].rect.min.y, plan.samples[i - 1].rect.max.y);
      }
    }
    // While the font loads a sample is sample size x 2 + 8 high (plus 2), and the plan says
    // it must be measured again later.
    EXPECT_FLOAT_EQ(plan.samples[0].rect.height(), 16.0f * 2 + 8 + 2);
    EXPECT_TRUE(plan.waiting);
    EXPECT_FLOAT_EQ(plan.height, plan.samples.back().rect.max.y + 3.0f + 13.0f);
  }
}

TEST(CardPlanTest, AFamilyOutsideTheProfileShowsItsMainLanguageMarkedAsSuch) {
  Harness h;
  load(h, {fixtures::with(fixtures::face("Fr", "Regular", 1), {{"fr"}})}, {"ja", "ar"});
  const CardPlan plan = plan_card(*h.app, h.ctx, 0, 300.0f);
  ASSERT_EQ(plan.samples.size(), 1u);
  EXPECT_EQ(plan.samples[0].language->code, "fr");
  const auto t = texts(plan.chips);
  EXPECT_EQ(std::vector<std::string>(t.begin() + 1, t.end()),
            (std::vector<std::string>{"FR", "not in your languages"}));
  EXPECT_EQ(plan.chips.back().color, palette::kWeak);
  EXPECT_EQ(plan.chips[1].tooltip, "French \u00B7 Fran\u00E7ais");
}

TEST(CardPlanTest, EachLanguageIsShownByTheFaceThatCoversItBest) {
  using fixtures::face;
  using fixtures::with;
  Harness h;
  // The regular face lacks three Arabic letters; the bold covers Arabic fully.
  load(h,
       {with(face("Mix", "Regular", 1), {{"en"}, {"ar", Grade::Partial, 3}}),
        with(face("Mix", "Bold", 2), {{"ar"}}), with(face("Mix", "Italic", 3), {{"ar", Grade::Partial, 1}})},
       {"ar", "en"});
  const std::size_t fam = 0;
  const auto& faces = h.app->library.faces;
  EXPECT_EQ(faces[sample_face(*h.app, fam, "ar")].names.subfamily, "Bold");
  // Only the regular face has English: the representative, with no other candidate.
  EXPECT_EQ(faces[sample_face(*h.app, fam, "en")].names.subfamily, "Regular");
  // A language no face grades falls back to the representative.
  EXPECT_EQ(sample_face(*h.app, fam, "ja"), h.app->library.families[fam].representative);

  // With the bold gone, the italic (one letter missing) beats the regular (three), and its
  // line says how many letters it lacks.
  Harness g;
  load(g, {with(face("Mix", "Regular", 1), {{"en"}, {"ar", Grade::Partial, 3}}),
           with(face("Mix", "Italic", 3), {{"ar", Grade::Partial, 1}})},
       {"ar"});
  EXPECT_EQ(g.app->library.faces[sample_face(*g.app, 0, "ar")].names.subfamily, "Italic");
  const CardPlan plan = plan_card(*g.app, g.ctx, 0, 300.0f);
  const auto t = texts(plan.chips);
  EXPECT_NE(std::find(t.begin(), t.end(), "Partial \u00B7 1 missing letters"), t.end());
}

// ---- chip flow --------------------------------------------------------------------------------

TEST(CardPlanTest, ChipsFlowInLinesFromTheReadingSide) {
  vo::gui::Context ctx;
  const std::vector<ChipSpec> specs = {
      {"one", "", palette::kWeak},          {"a somewhat longer chip", "", palette::kWeak},
      {"three", "", palette::kWeak},        {"four four four", "", palette::kWeak},
      {std::string(200, 'x'), "", palette::kWeak},  // wider than the card: elided, at most w
  };
  const float w = 160.0f;
  CardPlan en, ar;
  float y_en = 41.0f, y_ar = 41.0f;
  plan_chips(Lang::English, ctx, en, y_en, specs, w);
  plan_chips(Lang::Arabic, ctx, ar, y_ar, specs, w);
  ASSERT_EQ(en.chips.size(), specs.size());
  EXPECT_EQ(y_en, y_ar);

  float line_top = 41.0f, line_bottom = 41.0f, next_x = 13.0f;
  for (std::size_t i = 0; i < en.chips.size(); ++i) {
    const Rect& r = en.chips[i].rect;
    EXPECT_LE(r.width(), w);
    EXPECT_GE(r.height(), 22.0f);
    if (r.min.y > line_top) {
      // A new line starts 5 below the tallest chip of the last one, at the leading edge.
      EXPECT_FLOAT_EQ(r.min.y, line_bottom + 5.0f) << i;
      EXPECT_FLOAT_EQ(r.min.x, 13.0f) << i;
      line_top = r.min.y;
    } else {
      EXPECT_FLOAT_EQ(r.min.x, next_x) << i;
    }
    EXPECT_LE(r.max.x, 13.0f + w + 0.01f) << i;
    line_bottom = std::max(line_bottom, r.max.y);
    next_x = r.max.x + 5.0f;
    // Mirrored: the same line, from the right.
    const Rect& m = ar.chips[i].rect;
    EXPECT_FLOAT_EQ(m.min.y, r.min.y) << i;
    EXPECT_FLOAT_EQ(m.max.x - 13.0f, 13.0f + w - r.min.x) << i;
  }
  EXPECT_GT(line_top, 41.0f) << "the chips must have wrapped";
  EXPECT_FLOAT_EQ(y_en, line_bottom);
  EXPECT_EQ(en.chips.back().text.substr(en.chips.back().text.size() - 3), "\u2026");
}

// ---- geometry ---------------------------------------------------------------------------------

TEST(GridGeometryTest, VisibleRowsAreFoundByTheirBottoms) {
  const std::vector<float> bottoms = {44, 200, 356, 400, 556};
  const struct {
    float top, bottom;
    RowRange expect;
  } cases[] = {
      {0, 100, {0, 2}},    {44, 200, {1, 2}},   {43.5f, 44.5f, {0, 2}}, {500, 900, {4, 5}},
      {600, 700, {5, 5}},  {0, 1000, {0, 5}},   {356, 357, {3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_rows(bottoms, c.top, c.bottom), c.expect) << c.top << ".." << c.bottom;
  EXPECT_EQ(visible_rows({}, 0, 100), (RowRange{0, 0}));
}

TEST(GridGeometryTest, ColumnsMirrorUnderArabic) {
  const struct {
    std::size_t position, columns;
    Lang lang;
    std::size_t column;
  } cases[] = {
      {0, 3, Lang::English, 0}, {2, 3, Lang::English, 2}, {0, 3, Lang::Arabic, 2},
      {1, 3, Lang::Arabic, 1},  {2, 3, Lang::Arabic, 0},  {0, 1, Lang::Arabic, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(card_column(c.position, c.columns, c.lang), c.column) << c.position << " of " << c.columns;
  // Under Arabic the cards keep clear of the bar on the left; under English it is on the right.
  EXPECT_FLOAT_EQ(column_x(0, 300, Lang::English), 0.0f);
  EXPECT_FLOAT_EQ(column_x(1, 300, Lang::English), 312.0f);
  EXPECT_FLOAT_EQ(column_x(0, 300, Lang::Arabic), 14.0f);
  EXPECT_FLOAT_EQ(scroll_track_x(640, Lang::English), 630.0f);
  EXPECT_FLOAT_EQ(scroll_track_x(640, Lang::Arabic), 2.0f);
  // The last column ends before the bar: w - 14 holds every card and gap.
  const ColumnLayout l = column_layout(640);
  EXPECT_LE(column_x(l.columns - 1, l.card_width, Lang::English) + l.card_width, 640.0f - 10.0f);
  EXPECT_GE(column_x(0, l.card_width, Lang::Arabic), 2.0f + 8.0f);
}

TEST(GridGeometryTest, ThumbKeepsItsMinimumAndReachesTheBottom) {
  const struct {
    float view, content;
    float length;
  } cases[] = {{400, 800, 200}, {400, 100000, 18}, {400, 8000, 20}, {10, 1000, 18}};
  for (const auto& c : cases) {
    const float top = 100.0f;
    const Thumb first = scroll_thumb(top, c.view, c.content, 0.0f);
    EXPECT_FLOAT_EQ(first.length, c.length) << c.content;
    EXPECT_FLOAT_EQ(first.top, top);
    const Thumb last = scroll_thumb(top, c.view, c.content, c.content - c.view);
    if (c.view > c.length) {
      EXPECT_FLOAT_EQ(last.top + last.length, top + c.view) << c.content;
    }
  }
}

TEST(GridGeometryTest, DraggingTheThumbToTheBottomShowsTheLastRowWhole) {
  const std::vector<float> bottoms = {44, 200, 356, 400, 556, 712, 868};
  const float view_top = 50.0f, view_h = 300.0f, content = bottoms.back();
  // Dragging past the track's end, or to its very bottom, lands on the last offset.
  for (const float pointer : {view_top + view_h, view_top + view_h + 500.0f}) {
    const float offset = scroll_for_pointer(pointer, view_top, view_h, content);
    EXPECT_FLOAT_EQ(offset, content - view_h);
    const RowRange r = visible_rows(bottoms, offset, offset + view_h);
    EXPECT_EQ(r.last, bottoms.size());
    EXPECT_LE(bottoms.back(), offset + view_h);
  }
  EXPECT_FLOAT_EQ(scroll_for_pointer(view_top - 40.0f, view_top, view_h, content), 0.0f);
  // The middle of the track is the middle of the content.
  const float mid = scroll_for_pointer(view_top + view_h / 2, view_top, view_h, content);
  EXPECT_NEAR(mid, (content - view_h) / 2, 0.5f);
}

TEST(GridGeometryTest, StickyHeaderIsPinnedAndPushedUpByTheNextOne) {
  auto header = [](const char* key) { return Row{Row::Kind::Header, std::string(key), nullptr, 1, {}}; };
  auto cards = [](const char* key) { return Row{Row::Kind::Cards, std::string(key), nullptr, 0, {0}}; };
  const std::vector<Row> rows = {header("ar"), cards("ar"), cards("ar"), header("en"), cards("en")};
  const std::vector<float> bottoms = {44, 200, 356, 400, 556};
  const struct {
    float view_top;
    std::optional<StickyHeader> expect;
  } cases[] = {
      {0, std::nullopt},                  // the header is in place
      {100, StickyHeader{0, 100}},        // pinned to the view's top
      {310, StickyHeader{0, 310}},        // the next header (at 356) is not yet near
      {340, StickyHeader{0, 316}},        // pushed up: 356 - 40
      {380, StickyHeader{3, 380}},        // the second section's own header
  };
  for (const auto& c : cases) EXPECT_EQ(sticky_header(rows, bottoms, c.view_top), c.expect) << c.view_top;
  // Rows without headers (A-Z) never pin anything.
  const std::vector<Row> az = {cards("x"), cards("x")};
  EXPECT_FALSE(sticky_header(az, std::vector<float>{156, 312}, 100));
}

TEST(GridGeometryTest, ScrollingToARowShowsItWhole) {
  const struct {
    float top, bottom, offset, view;
    float expect;
  } cases[] = {
      {100, 200, 0, 400, 0},        // already visible
      {100, 200, 150, 400, 100},    // above: its top at the view's top
      {500, 650, 0, 400, 250},      // below: its bottom at the view's bottom
      {500, 1000, 0, 400, 500},     // taller than the view: its top
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(scroll_into_view(c.top, c.bottom, c.offset, c.view), c.expect);
}

// Down when expanded; collapsed, towards the reading direction, the Arabic one the English one
// mirrored (a plain triangle, not a sliver).
TEST(GridGeometryTest, SectionArrowCorners) {
  const struct {
    bool collapsed;
    bool rtl;
    std::array<Vec2, 3> corners;
  } cases[] = {
      {false, false, {{{-5, -3}, {5, -3}, {0, 3}}}},
      {false, true, {{{-5, -3}, {5, -3}, {0, 3}}}},
      {true, false, {{{-3, -5}, {3, 0}, {-3, 5}}}},
      {true, true, {{{3, -5}, {-3, 0}, {3, 5}}}},
  };
  for (const auto& c : cases) {
    const auto got = section_arrow(c.collapsed, c.rtl);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].x, c.corners[i].x) << c.collapsed << c.rtl << i;
      EXPECT_EQ(got[i].y, c.corners[i].y) << c.collapsed << c.rtl << i;
    }
  }
}

TEST(GridGeometryTest, SectionTitles) {
  const auto* en = vo::langs::get("en");
  const auto* fr = vo::langs::get("fr");
  EXPECT_EQ(section_title(Lang::English, fr), "French \u00B7 Fran\u00E7ais");
  // The native name equals the English one: the Arabic name stands in.
  EXPECT_EQ(section_title(Lang::English, en), "English \u00B7 " + std::string(en->arabic_name));
  EXPECT_EQ(section_title(Lang::English, nullptr), "Symbols & legacy");
}

// ---- behaviour in frames ------------------------------------------------------------------------

// Draws only the grid, in a window at the origin, as the central panel would.
struct GridFrame {
  Harness& h;
  float width = 1000.0f;
  void run(std::optional<vo::gui::Vec2> mouse = std::nullopt, bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse ? *mouse : vo::gui::Vec2{-FLT_MAX, -FLT_MAX};
    io.MouseDown[0] = down;
    h.ctx.run_frame([&](vo::gui::Context& c) {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({width, 700});
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
      ImGui::Begin("grid-test", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::PopStyleVar();
      h.app->layout_rows(c, width);
      grid(*h.app, c);
      ImGui::End();
    });
  }
  void click(vo::gui::Vec2 at) {
    run(at, false);
    run(at, true);
    run(at, false);
  }
};

std::vector<FaceRecord> five_families() {
  std::vector<FaceRecord> faces;
  for (std::uint8_t i = 0; i < 5; ++i)
    faces.push_back(fixtures::with(fixtures::face(std::string(1, char('A' + i)) + "font", "Regular", i + 1), {{"en"}}));
  return faces;
}

TEST(GridFrameTest, ClickingAHeaderCollapsesItsSectionAndAgainExpandsIt) {
  Harness h;
  load(h, five_families(), {"en"});
  GridFrame g{h};
  g.run();
  ASSERT_EQ(h.app->rows.rows.size(), 3u);  // header, 3 cards, 2 cards
  g.click({200, 20});
  EXPECT_TRUE(h.app->collapsed_sections.contains("en"));
  g.run();
  ASSERT_EQ(h.app->rows.rows.size(), 1u);
  EXPECT_EQ(h.app->rows.rows[0].kind, Row::Kind::Header);
  EXPECT_EQ(h.app->rows.row_bottoms, (std::vector<float>{44.0f}));
  g.click({200, 20});
  g.run();
  EXPECT_FALSE(h.app->collapsed_sections.contains("en"));
  EXPECT_EQ(h.app->rows.rows.size(), 3u);
}

TEST(GridFrameTest, ACardClickFocusesItAndADoubleClickOpensItsPreview) {
  for (const Lang lang : {Lang::English, Lang::Arabic}) {
    Harness h;
    load(h, five_families(), {"en"});
    h.app->lang = lang;
    GridFrame g{h};
    g.run();
    // First card row below the 44-point header; the first card is leftmost under English
    // and rightmost under Arabic.
    const float x = lang == Lang::English ? 30.0f : g.width - 30.0f;
    g.click({x, 80});
    ASSERT_TRUE(h.app->rows.focus);
    EXPECT_EQ(*h.app->rows.focus, (Focus{1, 0}));
    const std::size_t fam = h.app->rows.rows[1].families[0];
    EXPECT_EQ(h.app->library.families[fam].name, "Afont");
    EXPECT_EQ(h.app->rows.focused_face, h.app->library.faces[h.app->library.families[fam].representative].id);
    EXPECT_FALSE(h.app->preview);
    g.click({x, 80});  // the second click within the double-click time
    ASSERT_TRUE(h.app->preview);
    EXPECT_EQ(h.app->preview->family, fam);
  }
}

TEST(GridFrameTest, EmptyLibraryDuringAScanDrawsNoRows) {
  Harness h;
  GridFrame g{h};
  g.run();
  EXPECT_TRUE(h.app->rows.rows.empty());
  EXPECT_EQ(h.app->visible_cards, 0u);
}

TEST(GridFrameTest, KeyboardFocusSurvivesARebuild) {
  Harness h;
  h.send(profile_event({"en"}));
  h.send(faces_event(five_families()));
  h.frame();  // 1280 wide: three columns; header, [A B C], [D E]
  auto press = [&](vo::gui::Key k) {
    vo::gui::RawInput in;
    in.keys.push_back({k, {}});
    h.frame(in);
  };
  press(vo::gui::Key::Down);  // (1, 0) -> (2, 0): D
  press(vo::gui::Key::Right);  // E
  const FaceId e = *h.app->rows.focused_face;
  EXPECT_EQ(*h.app->rows.focus, (Focus{2, 1}));

  // A-Z: no header row, so E sits in row 1.
  h.app->sort_az = true;
  h.app->rows.rows_dirty = true;
  h.frame();
  EXPECT_EQ(h.app->rows.focused_face, e);
  EXPECT_EQ(*h.app->rows.focus, (Focus{1, 1}));

  // A search that hides E drops the position but keeps the face; clearing it brings it back.
  h.app->search_text = "Afont";
  h.app->rows.rows_dirty = true;
  h.frame();
  EXPECT_FALSE(h.app->rows.focus);
  EXPECT_EQ(h.app->rows.focused_face, e);
  h.app->search_text.clear();
  h.app->rows.rows_dirty = true;
  h.frame();
  EXPECT_EQ(*h.app->rows.focus, (Focus{1, 1}));
  // And the next key moves on from there.
  press(vo::gui::Key::Left);
  EXPECT_EQ(*h.app->rows.focus, (Focus{1, 0}));
}

TEST(GridFrameTest, ChangingTheMaximumSampleLinesPlansTheCardsAgain) {
  Harness h;
  load(h, {fixtures::with(fixtures::face("Both", "Regular", 1), {{"en"}, {"fr"}})}, {"en", "fr"}, 1);
  h.frame();
  EXPECT_EQ(h.app->card_plan(h.ctx, 0).samples.size(), 1u);
  const float one_line = h.app->rows.row_bottoms.back();
  h.app->profile.max_sample_lines = 2;
  h.app->profile_edited();
  h.frame();
  EXPECT_EQ(h.app->card_plan(h.ctx, 0).samples.size(), 2u);
  EXPECT_GT(h.app->rows.row_bottoms.back(), one_line);
}

}  // namespace
}  // namespace vofont

namespace vofont {
namespace {

// Real faces through the preview loader: a sample is measured in its face once the font is
// installed; a face without outlines (bitmaps only) has no ink to measure and keeps the
// waiting height rather than a line that would cut its glyphs off.
TEST(CardSampleTest, LoadedFacesAreMeasuredAndBitmapOnlyFacesKeepTheirRoom) {
  const struct {
    const char* path;
    bool measured;
  } cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", true},
      {"/usr/share/wine/fonts/fixedsys.ttf", false},
  };
  for (const auto& c : cases) {
    auto parsed = vo::fontindex::parse_font_file(c.path);
    ASSERT_TRUE(parsed && !parsed->empty()) << c.path;
    Harness h;
    load(h, {parsed->front()}, {"en"});
    ASSERT_EQ(h.app->library.families.size(), 1u);
    const FaceRecord& face = h.app->library.faces[0];
    // A generous deadline: the sanitizer build runs this test too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!font_ready(*h.app, face) && std::chrono::steady_clock::now() < deadline) {
      h.frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(font_ready(*h.app, face)) << c.path;
    h.frame();  // the new font set marks the rows for a rebuild, which plans the card again
    const CardPlan& plan = h.app->card_plan(h.ctx, 0);
    ASSERT_EQ(plan.samples.size(), 1u) << c.path;
    const CardSample& s = plan.samples[0];
    ASSERT_TRUE(s.text) << c.path;
    EXPECT_FALSE(plan.waiting) << c.path;
    const float waiting_height = h.app->sample_size * 2 + 8 + 2;
    if (c.measured) {
      EXPECT_NE(s.rect.height(), waiting_height) << c.path;
      EXPECT_GT(s.rect.height(), s.font_size * 0.5f) << c.path;
    } else {
      EXPECT_EQ(s.rect.height(), waiting_height) << c.path;
    }
  }
}

}  // namespace
}  // namespace vofont
