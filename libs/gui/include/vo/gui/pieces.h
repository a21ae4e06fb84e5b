#pragma once
// A light bidirectional splitter for sample paragraphs: pieces of one direction and their
// visual order, without the full bidirectional algorithm (only Arabic-range letters run right
// to left here). Bracket mirroring is the one BidiLayout uses (mirror, vo/gui/bidi.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vo/gui/bidi.h"

namespace vo::gui {

enum class PieceClass : std::uint8_t { Rtl = 0, Ltr = 1, Neutral = 2 };

struct Piece {
  std::string text;
  bool rtl = false;
  bool space = false;  // the piece is a single U+0020
  bool operator==(const Piece&) const = default;
};

// The class of one character (before neutrals are resolved).
PieceClass piece_class(char32_t c);
// `rtl` is the paragraph direction; neutrals between two pieces of one direction take it,
// others take the paragraph direction.
std::vector<Piece> pieces(std::string_view text, bool rtl);
// Piece indices from left to right.
std::vector<std::size_t> visual_order(const std::vector<Piece>& pieces, bool rtl);

}  // namespace vo::gui
