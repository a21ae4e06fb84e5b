// Glyph outlines of an arbitrary font through the bounded pen: every stored point is finite,
// no path passes the element limit, and drawability agrees with the path.
#include <cmath>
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
    BoundedPen pen;
    face->outline(g, pen);
    vo::fuzz::check(pen.path().size() <= kMaxPathElements, "path within the element limit");
    for (const auto& e : pen.path())
      for (const auto& [x, y] : e.p) vo::fuzz::check(std::isfinite(x) && std::isfinite(y), "stored points finite");
    const DrawableGlyph d = drawable_glyph(*face, g);
    vo::fuzz::check(g != 0 || !d.drawable(), ".notdef never drawable");
    if (const auto* path = d.outline()) vo::fuzz::check(path_drawable(*path), "outline results are drawable paths");
  }
  return 0;
}
