/*
 * Splits a line of mixed Arabic and Latin text into pieces and orders them for drawing. classify
 * gives each code point a direction, pieces resolves neutral runs and cuts the text into
 * single-direction pieces, and visual_order turns the pieces' logical order into drawing order for
 * the interface direction.
 */
#include "vo/dialogs/bidi.h"

#include <algorithm>

#include "vo/base/unicode.h"
#include "vo/base/utf8.h"

namespace vo::dialogs {

using vo::base::is_arabic_range;

Class classify(char32_t c) {
  // Digits of all three scripts count as left to right, so a number keeps its digit order inside
  // Arabic text.
  if ((c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return Class::Ltr;
  if (c == 0x066B || c == 0x066C) return Class::Neutral;  // Arabic decimal and thousands separators
  if (is_arabic_range(c)) return Class::Rtl;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Class::Ltr;
  if (c >= 0xAA && vo::base::is_alphabetic(c)) return Class::Ltr;
  return Class::Neutral;
}

std::vector<Piece> pieces(std::string_view text, bool rtl) {
  const std::u32string chars = vo::base::to_u32(text);
  const Class base = rtl ? Class::Rtl : Class::Ltr;
  std::vector<Class> cls(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) cls[i] = classify(chars[i]);
  // Neutral stretches take their neighbours' class when both agree, else the base class.
  for (std::size_t i = 0; i < chars.size();) {
    if (cls[i] != Class::Neutral) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < chars.size() && cls[j] == Class::Neutral) ++j;
    // Example with a left-to-right base: in "سلام abc" the space lies between Rtl and Ltr, so it
    // takes the base class; between two Arabic words it would take Rtl.
    const Class before = i == 0 ? base : cls[i - 1];
    const Class after = j == chars.size() ? base : cls[j];
    std::fill(cls.begin() + static_cast<std::ptrdiff_t>(i), cls.begin() + static_cast<std::ptrdiff_t>(j),
              before == after ? before : base);
    i = j;
  }
  std::vector<Piece> out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    const bool rtl_char = cls[i] == Class::Rtl;
    // A space always makes a one-character piece, and the character after it starts another, so
    // spaces separate words into their own pieces.
    bool start = out.empty() || rtl_char != out.back().rtl || c == U' ' || out.back().space;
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
    // Right-to-left pieces get level 1; left-to-right ones get 0 in a left-to-right interface and
    // 2 inside a right-to-left one.
    level[i] = ps[i].rtl ? 1 : (rtl ? 2 : 0);
    highest = std::max(highest, level[i]);
  }
  // Each maximal run at or above a level is reversed, highest level first. Example with rtl and
  // levels 1, 2, 2: level 2 gives 0, 2, 1, then level 1 gives 1, 2, 0, so the two left-to-right
  // pieces keep their order left of the Arabic one.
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

}  // namespace vo::dialogs
