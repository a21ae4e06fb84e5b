// Glyph pages of an arbitrary font: the character map's drawable glyphs rendered 8 x 8; a page
// has the asked size and the asked cells.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "vo/preview/glyphs.h"

using namespace vo::preview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto pairs = mapped_characters_limit(bytes, 0, 65535, 64);
  if (!pairs || pairs->empty()) return 0;
  vo::fuzz::check(pairs->size() <= 64, "at most the asked number of characters");
  for (auto [u, g] : *pairs) vo::fuzz::check(g != 0 && u <= 0x10FFFF, "pairs are scalar values and real glyphs");
  auto page = render_page(bytes, 0, *pairs, 8, 8);
  if (!page) return 0;
  vo::fuzz::check(page->width == 512 && page->height == 512 && page->image.size() == 512u * 512 * 4,
                  "page size");
  vo::fuzz::check(page->cells == *pairs, "cells as asked");
  return 0;
}
