// Embedded PNG decoding under the glyph limits: an image is within 1024 x 1024 and its RGBA
// buffer matches its size; anything else is refused without a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "vo/preview/glyphs.h"

using namespace vo::preview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto png = decode_png(std::span<const std::uint8_t>(data, size));
  if (!png) return 0;
  vo::fuzz::check(png->width >= 1 && png->width <= kMaxBitmapSide && png->height >= 1 &&
                      png->height <= kMaxBitmapSide,
                  "decoded size within the limit");
  vo::fuzz::check(png->rgba.size() == static_cast<std::size_t>(png->width) * png->height * 4, "RGBA matches size");
  return 0;
}
