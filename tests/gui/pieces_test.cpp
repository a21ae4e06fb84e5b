#include <gtest/gtest.h>

#include "vo/gui/pieces.h"

namespace vo::gui {
namespace {

TEST(Pieces, SpaceBetweenTwoLeftToRightPiecesIsLeftToRight) {
  const auto p = pieces("abc 123", false);
  EXPECT_EQ(p, (std::vector<Piece>{{"abc", false, false}, {" ", false, true}, {"123", false, false}}));
  // Same in a right-to-left paragraph: both neighbours are left to right.
  EXPECT_EQ(pieces("abc 123", true), p);
}

TEST(Pieces, NeutralsBetweenDifferentDirectionsTakeTheParagraphDirection) {
  const std::string arabic = "\u0633\u0644\u0627\u0645";
  EXPECT_EQ(pieces(arabic + " abc", true),
            (std::vector<Piece>{{arabic, true, false}, {" ", true, true}, {"abc", false, false}}));
  EXPECT_EQ(pieces(arabic + " abc", false),
            (std::vector<Piece>{{arabic, true, false}, {" ", false, true}, {"abc", false, false}}));
  // At the ends, the missing neighbour counts as the paragraph direction.
  EXPECT_EQ(pieces("abc!", true), (std::vector<Piece>{{"abc", false, false}, {"!", true, false}}));
  EXPECT_EQ(pieces("abc!", false), (std::vector<Piece>{{"abc!", false, false}}));
}

TEST(Pieces, ClassesOfCharacters) {
  struct Case {
    char32_t c;
    PieceClass expected;
  };
  using K = PieceClass;
  const Case cases[] = {
      {U'7', K::Ltr},      {U'\u0663', K::Ltr}, {U'\u06F5', K::Ltr},  // digits of all kinds
      {U'\u066B', K::Neutral}, {U'\u066C', K::Neutral},               // Arabic separators
      {U'\u0628', K::Rtl}, {U'\uFEF5', K::Rtl}, {U'\u060C', K::Rtl},  // any Arabic-range char
      {U'x', K::Ltr},      {U'\u00E9', K::Ltr}, {U'\u05D0', K::Ltr},  // Hebrew is not Arabic here
      {U' ', K::Neutral},  {U'(', K::Neutral},  {U'\u00AA', K::Ltr},
      {U'\u00B5', K::Ltr}, {U'\u2026', K::Neutral}};
  for (const auto& c : cases) EXPECT_EQ(piece_class(c.c), c.expected) << std::hex << static_cast<unsigned>(c.c);
}

TEST(Pieces, ArabicDigitsAndLettersSplitAndSpacesStandAlone) {
  // Arabic letters, then Arabic-Indic digits (left to right), then "  " as two space pieces.
  const auto p = pieces("\u0628\u0628\u0661\u0662  \u0628", true);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0], (Piece{"\u0628\u0628", true, false}));
  EXPECT_EQ(p[1], (Piece{"\u0661\u0662", false, false}));
  EXPECT_TRUE(p[2].space);
  EXPECT_TRUE(p[3].space);
  EXPECT_TRUE(p[2].rtl);
  EXPECT_EQ(p[4].text, "\u0628");
  EXPECT_TRUE(pieces("", true).empty());
  // A blank other than U+0020 is not a space piece.
  EXPECT_FALSE(pieces("a\u00A0b", false)[0].space);
}

TEST(VisualOrder, Examples) {
  const std::vector<Piece> mixed = {{"\u0633\u0644\u0627\u0645", true, false}, {" ", true, true}, {"abc", false, false}};
  EXPECT_EQ(visual_order(mixed, true), (std::vector<std::size_t>{2, 1, 0}));
  const std::vector<Piece> mixed_ltr = {{"\u0633\u0644\u0627\u0645", true, false}, {" ", false, true}, {"abc", false, false}};
  EXPECT_EQ(visual_order(mixed_ltr, false), (std::vector<std::size_t>{0, 1, 2}));
  // Two Arabic words around a number in a left-to-right paragraph: the words swap, the
  // number stays between them.
  const std::vector<Piece> words = {{"a", false, false}, {" ", false, true}, {"\u0628", true, false},
                                    {" ", true, true},   {"\u062A", true, false}};
  EXPECT_EQ(visual_order(words, false), (std::vector<std::size_t>{0, 1, 4, 3, 2}));
  // Left-to-right pieces inside a right-to-left paragraph keep their own order.
  const std::vector<Piece> ltr_run = {{"\u0628", true, false}, {" ", true, true}, {"a", false, false},
                                      {" ", false, true},      {"b", false, false}};
  EXPECT_EQ(visual_order(ltr_run, true), (std::vector<std::size_t>{2, 3, 4, 1, 0}));
  EXPECT_TRUE(visual_order({}, true).empty());
}

TEST(Mirror, IsTheToolkitsMirror) {
  EXPECT_EQ(mirror(U'\u00AB'), U'\u00BB');
  EXPECT_EQ(mirror(U'}'), U'{');
  EXPECT_EQ(mirror(U'\u0628'), U'\u0628');
}

}  // namespace
}  // namespace vo::gui
