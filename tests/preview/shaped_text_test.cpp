/*
 * Tests the preview's text path against real font files. Shaped lines are drawn only from the
 * chosen face and refused when it lacks letters. Sizes follow the face's metrics, and paragraphs
 * wrap into rows of one shared height. Painting fades at the cut edge, and paragraphs are shaped
 * again only when their inputs change. The `Loaded` fixture parses each file, then drives the
 * asynchronous loader (poll, begin_frame, request, apply) until every face has a preview family.
 * The other tests read those families from `family` by path.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "fixtures.h"
#include "vo/fontindex/parser.h"
#include "vo/langs/catalogue.h"
#include "vo/preview/loader.h"
#include "vo/preview/safety.h"
#include "vo/preview/shaped_text.h"

namespace vo::preview {
namespace {

using namespace testing;

// Real faces loaded through the loader, as the window gets them.
struct Loaded {
  gui::Context ctx;
  // Declared after `ctx`, so members initialise in that order and the loader is built from a
  // context that already exists.
  PreviewFonts loader{ctx};
  // Holds an empty string for any face whose family did not arrive before the deadline, so tests
  // catch a failed load with `ASSERT_FALSE(fam.empty())`.
  std::map<std::string, std::string> family;  // path -> preview family

  // Each pair is a font file path and the index of the face within it; collections such as the CJK
  // fixture use index 1.
  explicit Loaded(std::vector<std::pair<const char*, std::uint32_t>> faces) {
    std::vector<fontindex::FaceRecord> recs;
    for (auto [path, index] : faces) {
      auto r = fontindex::parse_font_file(path);
      EXPECT_TRUE(r) << path;
      // Keeps only the face at the requested index among the records parsed from the file.
      recs.push_back(r->at(index));
    }
    // A steady-clock deadline of 60 seconds bounds the wait, so a load that never finishes ends
    // the loop instead of hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      // One pass mirrors a frame: collect finished work, start the frame, request every face
      // again, then install what arrived into the context.
      loader.poll(ctx);
      loader.begin_frame();
      for (const auto& r : recs) loader.request(r);
      loader.apply(ctx);
      bool all = true;
      // Short-circuits: `all` stays true only if every requested record already has a family.
      for (const auto& r : recs) all = all && loader.family(r.id);
      if (all) break;
      // Sleeps 2 ms between passes so the loop does not spin while loading runs elsewhere.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // `recs[i]` lines up with `faces[i]` because records were pushed in the same order as the
    // input pairs.
    for (std::size_t i = 0; i < recs.size(); ++i) family[faces[i].first] = loader.family(recs[i].id).value_or("");
  }
};

// Joins the font name of every laid-out glyph, each followed by ';', so a substring search reveals
// whether any glyph came from a given family.
std::string glyph_fonts(const ShapedLine& line) {
  std::string s;
  for (const auto& p : line.pieces)
    for (const auto& g : p.layout->glyphs) s += std::string(p.layout->font_name(g)) + ";";
  return s;
}

TEST(ShapedText, LatinFaceNeverDrawsTheArabicSampleWithAnotherFont) {
  Loaded l({{kLatinPath, 0}});
  const std::string fam = l.family[kLatinPath];
  ASSERT_FALSE(fam.empty());
  const auto& ar = *langs::get("ar");

  // Gives the catalogue's verdict for the Latin face against Arabic: no usable sample, plus the
  // list of characters it lacks.
  const CatalogueText cat = catalogue(l.ctx, fam, ar);
  EXPECT_FALSE(cat.sample);
  EXPECT_FALSE(cat.missing.empty());

  const gui::FontId font{24.0f, fam};
  const ShapedLine plain = shaped_line(l.ctx, ar.sample, font, true, gui::Color::white());
  EXPECT_TRUE(plain.refused);
  // Only the face's own glyphs (spaces, punctuation it has) are laid out, never another font's.
  for (const auto& p : plain.pieces)
    for (const auto& g : p.layout->glyphs) EXPECT_EQ(p.layout->font_name(g), fam);

  // The marking variant keeps the face's own glyphs and adds a separate piece for each missing
  // character.
  const ShapedLine marked = shaped_line_marking_missing(l.ctx, ar.sample, font, true, gui::Color::white());
  std::size_t markers = 0;
  for (const auto& p : marked.pieces) {
    // A non-negative `codepoint` marks a piece standing in for a missing character; other pieces
    // carry the face's own layout.
    if (p.codepoint >= 0) {
      ++markers;
      // `binary_search` needs `cat.missing` in ascending order, so the test depends on the
      // catalogue returning it sorted.
      EXPECT_TRUE(std::binary_search(cat.missing.begin(), cat.missing.end(), static_cast<char32_t>(p.codepoint)));
      EXPECT_EQ(p.layout->job.color, kMarkerColor);
      EXPECT_EQ(p.layout->job.font.family, gui::kProportional);
      continue;
    }
    for (const auto& g : p.layout->glyphs) EXPECT_EQ(p.layout->font_name(g), fam);
  }
  EXPECT_GT(markers, 0u);

  // The audit fails on the refusal alone: it counts nothing from another font and no .notdef
  // glyph.
  const LineAudit a = audit_line(l.ctx, ar.sample, font, true);
  EXPECT_TRUE(a.failed);
  EXPECT_EQ(a.fallback, 0u);
  EXPECT_EQ(a.notdef, 0u);
}

TEST(ShapedText, RealFacesDrawTheirSamplesWithTheirOwnGlyphs) {
  Loaded l({{kLatinPath, 0}, {kNaskhPath, 0}, {kCjkPath, 1}});
  struct Case {
    const char* path;
    const char* lang;
  };
  // The Latin face is checked twice, for English and German samples.
  const Case cases[] = {{kLatinPath, "en"}, {kNaskhPath, "ar"}, {kCjkPath, "zh-Hans"}, {kLatinPath, "de"}};
  for (const auto& c : cases) {
    const auto& lang = *langs::get(c.lang);
    const std::string fam = l.family[c.path];
    ASSERT_FALSE(fam.empty()) << c.path;
    const gui::FontId font{20.0f, fam};
    const ShapedLine line = shaped_line(l.ctx, lang.sample, font, lang.rtl, gui::Color::white());
    EXPECT_FALSE(line.refused) << c.lang;
    // At size 20, a width above 20 and an ascent above 5 show that real glyphs were laid out.
    EXPECT_GT(line.width, 20.0f) << c.lang;
    EXPECT_GT(line.above, 5.0f) << c.lang;
    const std::string fonts = glyph_fonts(line);
    // Neither interface family may appear, so nothing fell back to the UI fonts.
    EXPECT_EQ(fonts.find(gui::kUiSans), std::string::npos) << c.lang;
    EXPECT_EQ(fonts.find(gui::kUiArabic), std::string::npos) << c.lang;
    const LineAudit a = audit_line(l.ctx, lang.sample, font, lang.rtl);
    EXPECT_FALSE(a.failed) << c.lang;
    EXPECT_GT(a.glyphs, 0u) << c.lang;
    EXPECT_EQ(a.notdef, 0u) << c.lang;
    EXPECT_EQ(a.fallback, 0u) << c.lang;
  }
}

TEST(ShapedText, FallbackCountsGlyphsOfOtherFonts) {
  // A family of two fonts is never a preview family: every run is refused, nothing laid out.
  gui::Context ctx;
  // Starts from the context's current definitions, adds both files as font data, and names a
  // family that chains them.
  gui::FontDefinitions defs = ctx.fonts();
  defs.font_data["sans"] = gui::FontData::from_bytes(read_file(kLatinPath));
  defs.font_data["naskh"] = gui::FontData::from_bytes(read_file(kNaskhPath));
  defs.families["mixed"] = {"sans", "naskh"};
  ctx.set_fonts(std::move(defs));
  const gui::FontId font{20.0f, "mixed"};
  const ShapedLine line = shaped_line(ctx, "abc \u0633\u0644\u0627\u0645", font, false, gui::Color::white());
  EXPECT_TRUE(line.refused);
  EXPECT_TRUE(line.pieces.empty());
  // Even Latin-only text fails here, because the family itself is refused before any glyph is
  // counted.
  const LineAudit a = audit_line(ctx, "abc", font, false);
  EXPECT_TRUE(a.failed);
  EXPECT_EQ(a.glyphs, 0u);
}

TEST(ShapedText, NormalisedSizes) {
  fontindex::FaceRecord latin;
  latin.metrics.upm = 1000;
  latin.metrics.x_height = 500;
  fontindex::FaceRecord arabic;
  arabic.metrics.upm = 1000;
  fontindex::FaceRecord zero;
  zero.metrics.upm = 0;
  fontindex::FaceRecord huge_x = latin;
  huge_x.metrics.x_height = 30000;
  fontindex::FaceRecord with_body = latin;
  with_body.preview_metrics = fontindex::PreviewMetrics{};
  with_body.preview_metrics->latin_body = 400;
  with_body.preview_metrics->arabic_body = 250;
  fontindex::FaceRecord caps;
  caps.metrics.cap_height = 700;
  struct Case {
    const char* name;
    const fontindex::FaceRecord* face;
    const char* script;
    float requested;
    float expected;
  };
  // The expected values work out as requested × 1000 ÷ the measure used: 12 × 1000 ÷ 500 = 24 from
  // x-height, 12 × 1000 ÷ 400 = 30 and 10 × 1000 ÷ 250 = 40 from recorded bodies, 14 × 1000 ÷ 700
  // = 20 from cap height, 12 ÷ 1.5 = 8 once x-height passes 1.5 em; clamped results land at 6 and
  // 240.
  const Case cases[] = {
      {"x-height", &latin, "Latn", 12, 24.0f},
      {"Arabic default body", &arabic, "Arab", 12, 12.0f * 1000 / 420},
      {"zero upm", &zero, "Latn", 12, 24.0f},
      {"x-height past 1.5 em", &huge_x, "Latn", 12, 8.0f},
      {"recorded Latin body", &with_body, "Cyrl", 12, 30.0f},
      {"recorded Arabic body", &with_body, "Aran", 10, 40.0f},
      {"cap height for other scripts", &caps, "Hebr", 14, 20.0f},
      {"cap height without a script", &caps, "", 14, 20.0f},
      {"Latin from cap height", &caps, "Latn", 14, 14.0f * 1000 / 504},
      {"clamped low", &latin, "Latn", 0.5f, 6.0f},
      {"clamped high", &latin, "Latn", 500, 240.0f},
      {"not finite", &latin, "Latn", NAN, 36.0f},
  };
  // Each result must be within 0.01 of its expectation.
  for (const auto& c : cases) EXPECT_NEAR(normalised_size(*c.face, c.script, c.requested), c.expected, 0.01f) << c.name;
}

TEST(ShapedText, SizesMeasuredFromTheFace) {
  Loaded l({{kLatinPath, 0}, {kNaskhPath, 0}});
  // An empty record, so the sizes below come from measuring the loaded family.
  fontindex::FaceRecord rec;
  const float latin = normalised_size_in_ui(l.ctx, rec, l.family[kLatinPath], "Latn", 16);
  const float arabic = normalised_size_in_ui(l.ctx, rec, l.family[kNaskhPath], "Arab", 16);
  EXPECT_GT(latin, 16);
  // 240 is the upper clamp seen in NormalisedSizes.
  EXPECT_LT(latin, 240);
  EXPECT_GT(arabic, 16);
  // Letters the face lacks: the recorded metrics decide.
  rec.metrics.x_height = 500;
  EXPECT_FLOAT_EQ(normalised_size_in_ui(l.ctx, rec, l.family[kNaskhPath], "Latn", 12),
                  normalised_size(rec, "Latn", 12));
}

TEST(ShapedText, ParagraphRows) {
  Loaded l({{kLatinPath, 0}});
  const gui::FontId font{16.0f, l.family[kLatinPath]};
  // Widths in the cases are multiples of one shaped word, so they do not depend on the font's
  // exact advances.
  const float word = shaped_line(l.ctx, "lorem", font, false, gui::Color::white()).width;
  struct Case {
    const char* name;
    std::string text;
    float width;
    std::vector<std::string> rows;
  };
  // Tabs and doubled blanks become single spaces. A word wider than the limit takes a row of its
  // own, unbroken. An empty line stays as an empty row.
  const Case cases[] = {
      {"double blanks collapse", "lorem  ipsum\t dolor", 1000, {"lorem ipsum dolor"}},
      {"wraps greedily", "lorem lorem lorem", word * 2.5f, {"lorem lorem", "lorem"}},
      {"long word alone", "a incomprehensibilities b", word, {"a", "incomprehensibilities", "b"}},
      {"empty middle line", "one\n\nthree", 1000, {"one", "", "three"}},
  };
  for (const auto& c : cases) EXPECT_EQ(paragraph_rows(l.ctx, c.text, font, false, c.width), c.rows) << c.name;
}

// Runs `paint` inside a window of a headless frame and returns the window's vertices.
template <class F>
std::vector<ImDrawVert> painted(gui::Context& ctx, F paint) {
  // Only vertices added after `first` are returned, so whatever the window drew before `paint` is
  // excluded.
  std::vector<ImDrawVert> out;
  ctx.run_frame([&](gui::Context& c) {
    // A fixed window at the origin, 800×600, makes vertex positions directly comparable with the
    // rectangles the tests pass.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({800, 600});
    ImGui::Begin("t");
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int first = list->VtxBuffer.Size;
    paint(c);
    for (int i = first; i < list->VtxBuffer.Size; ++i) out.push_back(list->VtxBuffer[i]);
    ImGui::End();
  });
  return out;
}

TEST(ShapedText, PaintingAlignsFadesAndRefuses) {
  Loaded l({{kLatinPath, 0}});
  const gui::FontId font{20.0f, l.family[kLatinPath]};
  const ShapedLine line = shaped_line(l.ctx, "Sphinx of black quartz, judge my vow", font, false, gui::Color::white());
  // The box spans x 100 to 200, far narrower than the pangram, so the line must be cut.
  const gui::Rect narrow{{100, 100}, {200, 140}};
  // Returns the highest vertex alpha in the half-open x range [x0, x1), or 0 if no vertex falls
  // there.
  auto alpha_at = [](const std::vector<ImDrawVert>& v, float x0, float x1) {
    int best = 0;
    for (const auto& p : v)
      if (p.pos.x >= x0 && p.pos.x < x1) best = std::max<int>(best, gui::Color::from_u32(p.col).a);
    return best;
  };
  auto ltr = painted(l.ctx, [&](gui::Context& c) { paint_shaped(c, narrow, line, false, gui::Color::white(), 0, 0); });
  ASSERT_FALSE(ltr.empty());
  EXPECT_EQ(alpha_at(ltr, 100, 150), 255);
  EXPECT_LT(alpha_at(ltr, 195, 200), 128) << "faded at the cut edge";
  auto rtl = painted(l.ctx, [&](gui::Context& c) { paint_shaped(c, narrow, line, true, gui::Color::white(), 0, 0); });
  EXPECT_LT(alpha_at(rtl, 100, 105), 128) << "a right-to-left line fades at the left";
  EXPECT_EQ(alpha_at(rtl, 150, 200), 255);
  // The rightmost vertex of the right-to-left paint must stay within the box's right edge,
  // allowing half a pixel.
  float right = -1e9f;
  for (const auto& p : rtl) right = std::max(right, p.pos.x);
  EXPECT_LE(right, 200.5f);

  // A short line is not faded; a refused one paints only the notice in the interface font.
  const ShapedLine hi = shaped_line(l.ctx, "Hi", font, false, gui::Color::white());
  // "Hi" fits inside the box, so alpha stays at 255 across the whole width.
  EXPECT_EQ(alpha_at(painted(l.ctx, [&](gui::Context& c) { paint_shaped(c, narrow, hi, false, gui::Color::white(), 0, 0); }), 100, 200), 255);
  const ShapedLine refused = shaped_line(l.ctx, "\u0633\u0644\u0627\u0645", font, true, gui::Color::white());
  ASSERT_TRUE(refused.refused);
  const auto notice = painted(l.ctx, [&](gui::Context& c) {
    paint_shaped(c, gui::Rect{{0, 0}, {600, 40}}, refused, true, gui::Color::white(), 0, 0);
  });
  const auto expected = l.ctx.layout(kRefusalText, gui::FontId::proportional(kRefusalSize), gui::Color::white());
  std::size_t drawn = 0;
  // Counts glyphs with finite ink, each drawn as one quad of 4 vertices; glyphs without ink, such
  // as spaces, add none.
  for (const auto& g : expected->glyphs) drawn += g.ink.is_finite() ? 1 : 0;
  // The vertex count must equal exactly the refusal notice, so nothing from the refused line
  // itself is drawn.
  EXPECT_EQ(notice.size(), drawn * 4);
}

TEST(ShapedText, ParagraphRowsShareOneHeight) {
  Loaded l({{kLatinPath, 0}});
  const gui::FontId font{18.0f, l.family[kLatinPath]};
  float h1 = 0, h3 = 0;
  painted(l.ctx, [&](gui::Context& c) {
    float y = ImGui::GetCursorPosY();
    paint_paragraph_impl(c, "Hg", font, false, false, gui::Color::white());
    // Cursor movement minus the item spacing gives the height the paragraph occupied.
    h1 = ImGui::GetCursorPosY() - y - ImGui::GetStyle().ItemSpacing.y;
    y = ImGui::GetCursorPosY();
    paint_paragraph_impl(c, "Hg\n\nHg", font, false, true, gui::Color::white());
    h3 = ImGui::GetCursorPosY() - y - ImGui::GetStyle().ItemSpacing.y;
  });
  EXPECT_GT(h1, 18.0f);
  // Three rows, one of them empty, take exactly three times one row, so an empty row keeps the
  // full row height.
  EXPECT_FLOAT_EQ(h3, 3 * h1);
  // The measuring function must agree with what painting actually occupies.
  EXPECT_FLOAT_EQ(measured_height(l.ctx, "Hg", font, false), h1);
}

TEST(ShapedText, ParagraphIsShapedAgainOnlyWhenWhatItIsLaidOutInChanges) {
  // Each run shaped is checked first: no check in a frame means nothing was shaped in it.
  Loaded l({{kLatinPath, 0}, {kNaskhPath, 0}});
  // The text mixes Latin, Arabic and digits, so it has several runs.
  const std::string latin = l.family[kLatinPath];
  const std::string text = "Sphinx of black quartz, judge my vow. \u0633\u0644\u0627\u0645 1234";
  struct Paint {
    std::string text;
    gui::FontId font;
    float width;
    bool rtl;
  };
  // Paints `p` in a frame of its own; whether it checked any run, and the painted height.
  const auto paint = [&](const Paint& p) {
    // Only the run cache is cleared, so any entry found after the frame was created by that frame.
    l.ctx.memory().remove(kRunCacheId);
    float height = 0;
    l.ctx.run_frame([&](gui::Context& c) {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({p.width, 600});
      ImGui::Begin("t");
      const float y = ImGui::GetCursorPosY();
      paint_paragraph_impl(c, p.text, p.font, p.rtl, true, gui::Color::white());
      height = ImGui::GetCursorPosY() - y;
      ImGui::End();
    });
    // Returns null when the frame stored no run cache.
    const auto* runs = l.ctx.memory().get<std::map<std::pair<std::string, std::string>, Check, std::less<>>>(kRunCacheId);
    return std::make_pair(runs && !runs->empty(), height);
  };
  const Paint base{text, {20.0f, latin}, 800, false};
  const auto first = paint(base);
  EXPECT_TRUE(first.first);
  struct Case {
    const char* name;
    Paint paint;
    bool shaped;
  };
  Paint narrow = base, longer = base, larger = base, rtl = base;
  narrow.width = 200;
  longer.text += " more";
  larger.font.size = 24;
  rtl.rtl = true;
  const Case cases[] = {
      {"the same again", base, false},
      {"and again", base, false},
      {"narrower", narrow, true},
      {"back to the first width", base, false},
      {"a word typed", longer, true},
      {"larger", larger, true},
      {"right to left", rtl, true},
      {"the first once more", base, false},
  };
  // Returning to a width painted earlier shapes nothing, so layouts for earlier widths are still
  // held.
  for (const auto& c : cases) EXPECT_EQ(paint(c.paint).first, c.shaped) << c.name;
  EXPECT_EQ(paint(base).second, first.second) << "a kept paragraph takes the same room";
  EXPECT_GT(paint(narrow).second, first.second) << "wrapped into more rows";

  // A new font set: its galleys are laid out anew.
  l.ctx.set_fonts(l.ctx.fonts());
  EXPECT_TRUE(paint(base).first);
  EXPECT_FALSE(paint(base).first);
}

}  // namespace
}  // namespace vo::preview
