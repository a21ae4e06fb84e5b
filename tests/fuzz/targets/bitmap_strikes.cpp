// Bitmap strikes (CBLC/CBDT, EBLC/EBDT, sbix) of an arbitrary font: whatever the strike
// claims, a glyph bitmap fits the 56 x 56 box and holds one byte per pixel.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "vo/preview/glyphs.h"

using namespace vo::preview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto face = FontGlyphs::open(bytes, 0);
  if (!face) return 0;
  const std::uint32_t n = std::min<std::uint32_t>(face->glyph_count(), 64);
  for (std::uint32_t g = 0; g < n; ++g) {
    auto image = face->strike(g);
    if (!image) continue;
    vo::fuzz::check(image->data.empty() ||
                        (image->data.data() >= data && image->data.data() + image->data.size() <= data + size),
                    "strike data lies inside the font");
    auto bm = strike_bitmap(*image);
    if (!bm) continue;
    vo::fuzz::check(bm->width >= 1 && bm->width <= kGlyphBox && bm->height >= 1 && bm->height <= kGlyphBox,
                    "bitmap fits the glyph box");
    vo::fuzz::check(bm->coverage.size() == static_cast<std::size_t>(bm->width) * bm->height,
                    "one coverage byte per pixel");
  }
  return 0;
}
