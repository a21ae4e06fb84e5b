#pragma once
// Bitmap strikes read by our own bounded code: CBLC/CBDT and EBLC/EBDT (one strike chosen
// for the wanted size) and sbix. Views the font's bytes.
#include <cstdint>
#include <optional>

#include "vo/fontindex/reader.h"
#include "vo/fontindex/sfnt.h"
#include "vo/preview/glyphs.h"

namespace vo::preview {

class Strikes {
 public:
  Strikes() = default;
  Strikes(const fontindex::Font& font, std::uint32_t num_glyphs, int wanted_ppem);
  std::optional<StrikeImage> image(std::uint32_t glyph) const;

 private:
  std::optional<StrikeImage> bitmap_table_image(std::uint32_t glyph) const;
  std::optional<StrikeImage> sbix_image(std::uint32_t glyph, bool follow_dupe) const;

  // CBLC/EBLC + CBDT/EBDT
  fontindex::Reader loc_;
  fontindex::Reader dat_;
  std::size_t size_record_ = 0;  // offset of the chosen BitmapSize record in loc_
  bool has_bitmaps_ = false;
  int bit_depth_ = 0;
  // sbix
  fontindex::Reader sbix_;
  std::size_t sbix_strike_ = 0;  // offset of the chosen strike in sbix_
  bool has_sbix_ = false;
  std::uint32_t num_glyphs_ = 0;
};

}  // namespace vo::preview
