#include <gtest/gtest.h>

#include "test_fonts.h"
#include "vo/gui/bidi.h"

namespace vo::gui {
namespace {

class BidiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ctx.set_fonts(testing::test_fonts()).empty()); }
  BidiLayout lay(std::string_view text, bool rtl, float wrap = kNoWrap) {
    return BidiLayout::with_format(ctx, text, rtl, {FontId{16.0f, "mixed"}}, wrap);
  }
  float h0() { return ctx.layout(" ", FontId{16.0f, "mixed"})->height(); }
  // The texts handed to the toolkit for one line, left to right.
  static std::vector<std::string> run_texts(const BidiLine& line) {
    std::vector<std::string> out;
    for (const auto& r : line.runs) out.push_back(r.galley->job.text);
    return out;
  }
  Context ctx;
};

TEST_F(BidiTest, EmptyTextIsOneEmptyLine) {
  for (bool rtl : {false, true}) {
    auto l = lay("", rtl);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_TRUE(l.lines[0].runs.empty());
    EXPECT_EQ(l.width, 0.0f);
    EXPECT_FLOAT_EQ(l.height, h0() + 2.0f);
    EXPECT_FALSE(l.lines[0].ends_with_newline);
  }
}

TEST_F(BidiTest, TrailingLineFeedMakesAnEmptySecondLine) {
  auto l = lay("abc\n", false);
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_TRUE(l.lines[0].ends_with_newline);
  EXPECT_FALSE(l.lines[1].ends_with_newline);
  EXPECT_TRUE(l.lines[1].runs.empty());
  EXPECT_FLOAT_EQ(l.lines[1].height, h0() + 2.0f);
  EXPECT_FLOAT_EQ(l.height, l.lines[0].height + l.lines[1].height);
  EXPECT_EQ(l.text, "abc\n");
}

TEST_F(BidiTest, LinesBreakAtSpacesAndAWideWordStandsAlone) {
  const float word = lay("aaaa ", false).width;
  auto l = lay("aaaa bbbb cccc", false, word * 1.5f);
  ASSERT_EQ(l.lines.size(), 3u);
  // The space stays at the end of the line it follows.
  EXPECT_EQ(run_texts(l.lines[0]), (std::vector<std::string>{"aaaa", " "}));
  EXPECT_EQ(run_texts(l.lines[2]), (std::vector<std::string>{"cccc"}));
  EXPECT_EQ(l.lines[1].runs[0].byte_start, 5u);
  EXPECT_FLOAT_EQ(l.lines[1].runs[0].x, 0.0f);

  auto wide = lay("abcdefghijkl", false, 20.0f);
  ASSERT_EQ(wide.lines.size(), 1u);
  EXPECT_GT(wide.width, 20.0f);
  // Leading spaces never make a line of their own.
  auto lead = lay("   abcdefghijkl", false, 20.0f);
  EXPECT_EQ(lead.lines.size(), 1u);
}

TEST_F(BidiTest, RightToLeftParagraphOrdersWordsAndFacesBracketsInward) {
  // Arabic word, blank, "(abc)": the Latin word stays left to right between brackets that
  // face it, left of the Arabic word.
  auto l = lay("\u0633\u0644\u0627\u0645 (abc)", true);
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(run_texts(l.lines[0]),
            (std::vector<std::string>{"(", "abc", ")", " ", "\u0633\u0644\u0627\u0645"}));
  // Byte ranges point back at the source: the run shown as "(" is the logical ")".
  EXPECT_EQ(l.lines[0].runs[0].byte_start, 13u);
  EXPECT_EQ(l.lines[0].runs[2].byte_start, 9u);
  // Runs are placed edge to edge.
  for (std::size_t i = 1; i < l.lines[0].runs.size(); ++i)
    EXPECT_FLOAT_EQ(l.lines[0].runs[i].x, l.lines[0].runs[i - 1].x + l.lines[0].runs[i - 1].galley->width());
  EXPECT_FLOAT_EQ(l.width, l.lines[0].width);
}

TEST_F(BidiTest, NeutralOnlyRightToLeftRunIsReversedAndMirrored) {
  auto l = lay("(\u2026", true);
  ASSERT_EQ(l.lines[0].runs.size(), 1u);
  EXPECT_EQ(l.lines[0].runs[0].galley->job.text, "\u2026)");
}

TEST_F(BidiTest, DigitsInsideArabicKeepTheirOrder) {
  auto l = lay("\u0631\u0642\u0645 123", true);
  EXPECT_EQ(run_texts(l.lines[0]), (std::vector<std::string>{"123", " ", "\u0631\u0642\u0645"}));
  // In a left-to-right paragraph the Arabic word's own order is the shaper's.
  auto ltr = lay("Font \u0631\u0642\u0645 v2", false);
  EXPECT_EQ(run_texts(ltr.lines[0]),
            (std::vector<std::string>{"Font", " ", "\u0631\u0642\u0645", " ", "v2"}));
}

TEST_F(BidiTest, HebrewIsOneRightToLeftRunWhateverSurroundsIt) {
  // Hebrew letters are right to left without being Arabic: the word goes to the shaper in
  // logical order and comes back right to left (its last letter is the leftmost glyph).
  const std::string shalom = "\u05E9\u05DC\u05D5\u05DD";
  struct Case {
    const char* what;
    std::string text;
    bool rtl;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"alone in a right-to-left paragraph", shalom, true, {shalom}},
      {"inside English", "Font " + shalom + " v2", false, {"Font", " ", shalom, " ", "v2"}},
      {"beside Arabic", "\u0633\u0644\u0627\u0645 " + shalom, true, {shalom, " ", "\u0633\u0644\u0627\u0645"}},
  };
  for (const Case& c : cases) {
    auto l = lay(c.text, c.rtl);
    ASSERT_EQ(l.lines.size(), 1u) << c.what;
    EXPECT_EQ(run_texts(l.lines[0]), c.runs) << c.what;
    for (const auto& r : l.lines[0].runs) {
      if (r.galley->job.text != shalom) continue;
      ASSERT_EQ(r.galley->glyphs.size(), 4u) << c.what;
      EXPECT_EQ(r.galley->glyphs.front().byte_start, 6u) << c.what;
      EXPECT_EQ(r.galley->glyphs.back().byte_start, 0u) << c.what;
    }
  }
}

TEST_F(BidiTest, ControlCharactersTakeNoSpaceAndDrawNothing) {
  const std::string plain = "abc \u0633\u0644\u0627\u0645 def";
  const std::string isolated = "abc \u2067\u0633\u0644\u0627\u0645\u2069 def";
  auto a = lay(plain, false), b = lay(isolated, false);
  EXPECT_FLOAT_EQ(a.width, b.width);
  for (const auto& r : b.lines[0].runs) {
    EXPECT_EQ(r.galley->job.text.find("\u2067"), std::string::npos);
    EXPECT_EQ(r.galley->job.text.find("\u2069"), std::string::npos);
  }
  // A text of controls alone is an empty line.
  auto only = lay("\u2066\u202A\u202C\u2069", false);
  EXPECT_TRUE(only.lines[0].runs.empty());
  EXPECT_EQ(only.width, 0.0f);
}

TEST_F(BidiTest, ArabicForcedLeftToRightIsLaidOutLetterByLetter) {
  // Left-to-right override: the Arabic letters sit at an even level.
  auto l = lay("\u202D\u0633\u0644\u0627\u202C", false);
  EXPECT_EQ(run_texts(l.lines[0]), (std::vector<std::string>{"\u0633", "\u0644", "\u0627"}));
}

TEST_F(BidiTest, CombinedGalleyHoldsEveryLineAndMapsBackToTheText) {
  const std::string text = "abc \u0633\u0644\u0627\u0645\nxyz";
  auto l = lay(text, false);
  auto g = l.galley(ctx);
  ASSERT_EQ(g->rows.size(), 2u);
  std::size_t glyphs = 0;
  for (const auto& line : l.lines)
    for (const auto& r : line.runs) glyphs += r.galley->glyphs.size();
  EXPECT_EQ(g->glyphs.size(), glyphs);
  EXPECT_FLOAT_EQ(g->height(), l.height);
  EXPECT_FLOAT_EQ(g->width(), l.width);
  for (const Glyph& gl : g->glyphs) {
    ASSERT_LE(gl.byte_end, text.size());
    EXPECT_LT(gl.byte_start, gl.byte_end);
  }
  // The second row's glyphs are the "xyz" bytes.
  EXPECT_EQ(g->glyphs[g->rows[1].glyph_begin].byte_start, text.size() - 3);
  EXPECT_TRUE(g->rows[0].ends_with_newline);
  EXPECT_EQ(l.galley(ctx)->glyphs.size(), g->glyphs.size());
  EXPECT_TRUE(lay("", false).galley(ctx)->glyphs.empty());
}

TEST_F(BidiTest, PaintAlignsEachLineInTheRectangle) {
  auto l = lay("wide line\nx", false);
  const Rect rect{{100, 50}, {500, 150}};
  struct Case {
    Align align;
    float expected_left;  // of the second (short) line
  };
  const float short_w = l.lines[1].width;
  const Case cases[] = {{Align::Left, 100}, {Align::Center, 300 - short_w / 2}, {Align::Right, 500 - short_w}};
  for (const auto& c : cases) {
    ctx.run_frame([&](Context& cx) {
      ImDrawList* list = ImGui::GetForegroundDrawList();
      const int before = list->VtxBuffer.Size;
      l.paint(cx, list, rect, c.align, Color::white());
      // The last quad is the "x": its ink starts near the line's left edge.
      const float x = list->VtxBuffer[list->VtxBuffer.Size - 4].pos.x;
      EXPECT_NEAR(x, c.expected_left, 2.0f) << static_cast<int>(c.align);
      EXPECT_GT(list->VtxBuffer.Size, before);
      EXPECT_GT(list->VtxBuffer[list->VtxBuffer.Size - 4].pos.y, rect.min.y + l.lines[0].height);
    });
  }
}

// ---- carets, hits and selection spans on any line ---------------------------------------------

TEST_F(BidiTest, LinesKnowTheirBytesAndTheCaretFindsItsLine) {
  // "ab" · line feed · "سل" · line feed · (empty) — and a wrapped paragraph.
  const std::string text = "ab\n\u0633\u0644\n";
  auto l = lay(text, true);
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_EQ(std::make_pair(l.lines[0].byte_start, l.lines[0].byte_end), std::make_pair(0u, 2u));
  EXPECT_EQ(std::make_pair(l.lines[1].byte_start, l.lines[1].byte_end), std::make_pair(3u, 7u));
  EXPECT_EQ(std::make_pair(l.lines[2].byte_start, l.lines[2].byte_end), std::make_pair(8u, 8u));
  struct Case {
    std::uint32_t pos;
    std::size_t line;
    float x;  // < 0: the line's width
  };
  const Case cases[] = {
      {0, 0, 0.0f},   // before "a": the left edge of a left-to-right run
      {2, 0, -1.0f},  // at the line feed: after "b"
      {3, 1, -1.0f},  // before "س": its right edge, the line's right end
      {7, 1, 0.0f},   // after "ل": the left end
      {8, 2, 0.0f},   // the empty last line
  };
  for (const Case& c : cases) {
    const BidiCaret caret = l.caret(c.pos, true);
    EXPECT_EQ(caret.line, c.line) << c.pos;
    EXPECT_NEAR(caret.x, c.x < 0 ? l.lines[c.line].width : c.x, 0.01f) << c.pos;
  }
  // Between two wrapped lines a caret starts the second one.
  auto wrapped = lay("aaaa bbbb", false, lay("aaaa ", false).width + 1.0f);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_EQ(wrapped.caret(wrapped.lines[1].byte_start, false).line, 1u);
  EXPECT_EQ(wrapped.caret(static_cast<std::uint32_t>(wrapped.text.size()), false).line, 1u);
}

TEST_F(BidiTest, HitFindsTheCaretDrawnAtThatPlaceInMixedText) {
  // Every caret position of mixed text, hit where its caret is drawn, comes back as a position
  // whose caret is drawn at the same place (two positions can share one place between runs).
  const std::string text = "\u0633\u0644\u0627\u0645 abc 12\n\u0646\u0635 xy";
  for (bool rtl : {true, false}) {
    auto l = lay(text, rtl);
    for (std::uint32_t pos = 0; pos <= text.size(); ++pos) {
      if (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) continue;
      const BidiCaret c = l.caret(pos, rtl);
      const std::uint32_t back = l.hit(c.line, c.x, rtl);
      const BidiCaret again = l.caret(back, rtl);
      EXPECT_EQ(again.line, c.line) << pos << " rtl " << rtl;
      EXPECT_NEAR(again.x, c.x, 0.5f) << pos << " -> " << back << " rtl " << rtl;
    }
  }
  // Beyond the ends of a right-to-left line: its start at the right, its end at the left.
  auto arabic = lay("\u0633\u0644\u0627\u0645", true);
  EXPECT_EQ(arabic.hit(0, arabic.width + 50.0f, true), 0u);
  EXPECT_EQ(arabic.hit(0, -50.0f, true), 8u);
  EXPECT_EQ(lay("abc", false).line_at(-5.0f), 0u);
  EXPECT_EQ(lay("a\nb", false).line_at(1000.0f), 1u);
}

TEST_F(BidiTest, SelectionSpansFollowTheTextAsDrawn) {
  // "سلام abc": "abc" stands left of "سلام". Selecting "م ab" (the last Arabic letter, the space,
  // "ab") covers two pieces: "ab" at the left and "م " beside "سلام"; "c" between stays out.
  const std::string text = "\u0633\u0644\u0627\u0645 abc";
  auto l = lay(text, true);
  const std::uint32_t meem = 6, c_pos = 11;
  const auto spans = l.spans(0, meem, c_pos, true);
  ASSERT_EQ(spans.size(), 2u);
  const float c_left = l.caret(c_pos, true).x, c_right = l.caret(c_pos + 1, true).x;
  for (const auto& [x0, x1] : spans) {
    EXPECT_LT(x0, x1);
    EXPECT_TRUE(x1 <= c_left + 0.01f || x0 >= c_right - 0.01f) << x0 << ".." << x1;
  }
  // The whole line selected is one span over the line; an empty range none.
  const auto all = l.spans(0, 0, static_cast<std::uint32_t>(text.size()), true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_NEAR(all[0].first, 0.0f, 0.01f);
  EXPECT_NEAR(all[0].second, l.lines[0].width, 0.01f);
  EXPECT_TRUE(l.spans(0, 3, 3, true).empty());
  // A selected line feed shows at the line's end: the left under right to left.
  auto two = lay("\u0633\n\u0633", true);
  const auto feed = two.spans(0, 0, 3, true);
  ASSERT_EQ(feed.size(), 2u);
  EXPECT_LT(feed[1].first, 0.0f);
  auto two_ltr = lay("a\nb", false);
  const auto feed_ltr = two_ltr.spans(0, 0, 2, false);
  ASSERT_EQ(feed_ltr.size(), 2u);
  EXPECT_NEAR(feed_ltr[1].first, two_ltr.lines[0].width, 0.01f);
}

TEST(Mirror, SwapsPairedBrackets) {
  const std::pair<char32_t, char32_t> pairs[] = {{U'(', U')'}, {U'<', U'>'}, {U'[', U']'}, {U'{', U'}'},
                                                 {U'\u00AB', U'\u00BB'}};
  for (auto [a, b] : pairs) {
    EXPECT_EQ(mirror(a), b);
    EXPECT_EQ(mirror(b), a);
  }
  for (char32_t c : {U'a', U'\u0628', U'/', U'\u2039'}) EXPECT_EQ(mirror(c), c);
}

}  // namespace
}  // namespace vo::gui
