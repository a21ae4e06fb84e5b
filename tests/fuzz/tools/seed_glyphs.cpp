// Writes the hand-built seeds of the glyph-picture fuzz targets into a folder:
// colour bitmap fonts (BGRA and PNG strikes) and PNGs, sound and damaged.
#include <cstdio>
#include <filesystem>

#include "../../preview/fixtures.h"

using namespace vo::preview::testing;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_glyphs DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  write_file(dir / "cbdt-bgra-128x64.ttf", bitmap_font(128, 64, 200));
  write_file(dir / "cbdt-bgra-3x2.ttf", bitmap_font(3, 2, 255));
  write_file(dir / "cbdt-index5-bgra.ttf", bitmap_font_index5(12, 8, 255));
  write_file(dir / "sbix-png-20x40.ttf", sbix_font(png_rgba(20, 40, 255)));
  write_file(dir / "png-128x64.png", png_rgba(128, 64, 255));
  Bytes damaged = png_rgba(16, 16, 255);
  for (std::size_t i = 45; i < damaged.size() - 20; ++i) damaged[i] ^= 0x5A;
  write_file(dir / "png-damaged.png", damaged);
  write_file(dir / "png-claims-huge.png", png_rgba(4, 4, 255, 100000, 100000));
  write_file(dir / "ccmp-to-notdef.ttf", notdef_by_substitution_font());
  return 0;
}
