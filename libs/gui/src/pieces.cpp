/*
 * Splits a string into pieces that each have one direction, then works out the order in which to
 * draw them. piece_class puts each code point in one of three classes: Rtl for the Arabic range,
 * Ltr for digits (Arabic-Indic digits included) and letters, and Neutral for the rest. pieces()
 * gives each stretch of neutrals a class taken from its neighbours, then groups characters into
 * runs, and every space gets a piece of its own. visual_order() turns such a list into drawing
 * order for a paragraph of the given direction.
 */
#include "vo/gui/pieces.h"

#include <algorithm>

#include "vo/base/unicode.h"
#include "vo/base/utf8.h"

namespace vo::gui {

using vo::base::is_arabic_range;

PieceClass piece_class(char32_t c) {
  if ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return PieceClass::Ltr;
  if (c == 0x066B || c == 0x066C) return PieceClass::Neutral;  // Arabic decimal and thousands separators
  if (is_arabic_range(c)) return PieceClass::Rtl;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return PieceClass::Ltr;
  if (c >= 0xAA && vo::base::is_alphabetic(c)) return PieceClass::Ltr;
  return PieceClass::Neutral;
}

std::vector<Piece> pieces(std::string_view text, bool rtl) {
  const std::u32string chars = vo::base::to_u32(text);
  const PieceClass base = rtl ? PieceClass::Rtl : PieceClass::Ltr;
  std::vector<PieceClass> cls(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) cls[i] = piece_class(chars[i]);
  // Neutral stretches take their neighbours' class when both agree, else the base class.
  for (std::size_t i = 0; i < chars.size();) {
    if (cls[i] != PieceClass::Neutral) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < chars.size() && cls[j] == PieceClass::Neutral) ++j;
    // Example: in a right-to-left paragraph, an Arabic letter, a space, then a Latin letter give
    // before Rtl and after Ltr, so the space takes the base class Rtl. At either end of the text
    // the base class stands in for the missing neighbour.
    const PieceClass before = i == 0 ? base : cls[i - 1];
    const PieceClass after = j == chars.size() ? base : cls[j];
    std::fill(cls.begin() + static_cast<std::ptrdiff_t>(i), cls.begin() + static_cast<std::ptrdiff_t>(j),
              before == after ? before : base);
    i = j;
  }
  std::vector<Piece> out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    const bool rtl_char = cls[i] == PieceClass::Rtl;
    bool start = out.empty() || rtl_char != out.back().rtl || c == U' ' || out.back().space;
    // Inside right-to-left text, a switch between Arabic-range characters and neutrals resolved to
    // Rtl also starts a new piece.
    if (!start && rtl_char && is_arabic_range(c) != is_arabic_range(chars[i - 1])) start = true;
    if (start) out.push_back({"", rtl_char, false});
    vo::base::append_utf8(out.back().text, c);
    out.back().space = out.back().text == " ";
  }
  return out;
}

std::vector<std::size_t> visual_order(const std::vector<Piece>& ps, bool rtl) {
  std::vector<std::size_t> order(ps.size());
  std::vector<int> level(ps.size());
  int highest = 0;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    order[i] = i;
    level[i] = ps[i].rtl ? 1 : (rtl ? 2 : 0);
    highest = std::max(highest, level[i]);
  }
  // From the highest level down, each run at level l or above is reversed. Example: an rtl
  // paragraph with pieces A(rtl) b c D(rtl) has levels 1,2,2,1. Level 2 gives 0,2,1,3 and level 1
  // gives 3,1,2,0, so b and c keep their own order.
  for (int l = highest; l >= 1; --l) {
    for (std::size_t i = 0; i < order.size();) {
      if (level[order[i]] < l) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < order.size() && level[order[j]] >= l) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}

}  // namespace vo::gui
