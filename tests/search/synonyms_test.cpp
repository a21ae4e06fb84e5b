/*
 * Tests the built-in synonym table and the vocabulary parser. Each row's terms must equal its
 * expected labels after normalising, sorting and removing duplicates. Each row must also offer
 * expansions both with and without an Arabic letter. The parsing test feeds in text with comments,
 * blank lines, wrong column counts and items that normalise to nothing, and expects only the two
 * valid rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vo/base/utf8.h"
#include "vo/search/synonyms.h"
#include "vo/search/text.h"

using vo::search::normalize;
using vo::search::parse_vocabulary;
using vo::search::Synonym;

namespace {

// Puts labels in the form the table stores terms: normalised, sorted, duplicates removed; "Color",
// "Colour" and "Color Panel" give three distinct sorted terms.
std::vector<std::string> normalized_sorted(std::vector<std::string> labels) {
  for (auto& l : labels) l = normalize(l);
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  return labels;
}

// Only the basic Arabic block U+0600 to U+06FF counts; letters outside it are treated as
// non-Arabic.
bool has_arabic_letter(const std::string& s) {
  for (char32_t c : vo::base::to_u32(s))
    if (c >= 0x0600 && c <= 0x06FF) return true;
  return false;
}

}  // namespace

// Rows are compared by position, so the table's order must match this list; row 9 is the Layers
// row used below.
TEST(Vocabulary, RowsAreTheToolLabelsInOrder) {
  const std::vector<std::vector<std::string>> labels = {
      {"Brush Tool"}, {"Paint Bucket Tool", "Paint Bucket"}, {"Crop Tool", "Crop"},
      {"Gaussian Blur"}, {"Blur Tool", "Blur"}, {"Eraser Tool"},
      {"Horizontal Type Tool", "Type Tool", "Type"}, {"Vertical Type Tool"},
      {"Color", "Colour", "Color Panel"}, {"Layers", "Layers Panel"}, {"Image Size"},
      {"Canvas Size"}, {"Rotate View Tool", "Rotate View"}, {"Rotate 180°", "180°"},
      {"Move Tool"}, {"Pencil Tool"}, {"Gradient Tool", "Gradient"}, {"Eyedropper Tool"},
      {"Color Sampler Tool"}, {"Zoom Tool", "Zoom"}, {"Hand Tool"}, {"Rectangular Marquee Tool"},
      {"Elliptical Marquee Tool"}, {"Lasso Tool"}, {"Polygonal Lasso Tool"},
      {"Magnetic Lasso Tool"}, {"Magic Wand Tool"}, {"Quick Selection Tool"},
      {"Object Selection Tool"}, {"Pen Tool"}, {"Freeform Pen Tool"}, {"Curvature Pen Tool"},
      {"Rectangle Tool"}, {"Ellipse Tool"}, {"Triangle Tool"}, {"Polygon Tool"}, {"Line Tool"},
      {"Custom Shape Tool"}, {"Clone Stamp Tool"}, {"Healing Brush Tool"},
      {"Spot Healing Brush Tool"}, {"Remove Tool"}, {"Patch Tool"}, {"Sharpen Tool", "Sharpen"},
      {"Smudge Tool"}, {"Dodge Tool"}, {"Burn Tool"}, {"Sponge Tool"}, {"Undo"}, {"Redo"},
      {"Open", "Open File"}, {"Save", "Save As"}, {"Export", "Export As", "Quick Export as PNG"},
      {"New", "New Document"}, {"Copy"}, {"Paste"}, {"Cut"}, {"Brightness/Contrast"},
      {"Hue/Saturation"}, {"Levels"}, {"Curves"}, {"Black & White"},
      {"Invert", "Inverse Selection"}, {"Motion Blur"}, {"Radial Blur"}, {"Add Noise"},
      {"Reduce Noise"}, {"History", "History Panel"}, {"Actions", "Actions Panel"},
      {"Properties", "Properties Panel"}, {"Character", "Character Panel"},
      {"Paragraph", "Paragraph Panel"}, {"Glyphs", "Glyphs Panel"},
      {"Navigator", "Navigator Panel"}, {"Histogram", "Histogram Panel"},
      {"Paths", "Paths Panel"}, {"Channels", "Channels Panel"}, {"Preferences", "Settings"},
      {"Flip Horizontal"}, {"Flip Vertical"}, {"Flatten Image"}, {"Merge Layers"},
      {"Duplicate Layer"}};
  // Checks the literal list itself first, so a miscounted list fails here rather than as a
  // mismatch row by row.
  ASSERT_EQ(labels.size(), 83u);
  const auto& table = vo::search::synonyms();
  ASSERT_EQ(table.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // The row number in the message points to the first label set that differs.
    EXPECT_EQ(table[i].terms, normalized_sorted(labels[i])) << "row " << i;
    // Every row can be reached in both languages.
    const auto& ex = table[i].expansions;
    EXPECT_TRUE(std::any_of(ex.begin(), ex.end(), has_arabic_letter)) << "row " << i;
    EXPECT_TRUE(std::any_of(ex.begin(), ex.end(), [](const std::string& e) {
      return !has_arabic_letter(e);
    })) << "row " << i;
  }
  // The Layers row expands to singular and plural forms in both languages, plus the Arabic panel
  // name.
  EXPECT_EQ(table[9].expansions,
            normalized_sorted({"layer", "layers", "طبقة", "طبقات", "لوحة الطبقات"}));
}

TEST(Vocabulary, ParsingSkipsCommentsBlankAndMalformedLines) {
  const std::string text =
      "# comment\n"
      "\n"
      "   \t \n"
      "  # indented comment\n"
      "Crop Tool|Crop\tcrop|Trim\t\u0627\u0642\u062A\u0635\u0627\u0635\r\n"
      "two\tcolumns\n"
      "four\tcolumns\there\tnow\n"
      "Undo||\t-- |undo\t\n";
  // Of the eight lines, only those with exactly three tab-separated columns survive; the two- and
  // four-column lines are skipped.
  const std::vector<Synonym> rows = parse_vocabulary(text);
  ASSERT_EQ(rows.size(), 2u);
  // Terms come from the first column, split at '|', normalised and sorted.
  EXPECT_EQ(rows[0].terms, (std::vector<std::string>{"crop", "crop tool"}));
  // Expansions gather the items of the second and third columns, with the trailing '\r' removed
  // before normalising.
  EXPECT_EQ(rows[0].expansions,
            (std::vector<std::string>{"crop", "trim", "\u0627\u0642\u062A\u0635\u0627\u0635"}));
  // Items that normalize to nothing are dropped.
  EXPECT_EQ(rows[1].terms, (std::vector<std::string>{"undo"}));
  // In the Undo line, the empty items and "--" normalise to nothing and are dropped, leaving
  // "undo" once.
  EXPECT_EQ(rows[1].expansions, (std::vector<std::string>{"undo"}));
}
