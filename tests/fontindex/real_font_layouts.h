#pragma once
// The layout features of real fonts from Debian packages, read with fontTools from the
// packages' files: one table for the tests of the layout inspection and of the parser's records.
#include <stdexcept>
#include <string>
#include <vector>

#include "vo/fontindex/model.h"

namespace vo::fontindex::test {

struct RealFontLayout {
  const char* path;
  // Feature tags, sorted: of every script, and of the `arab` script alone.
  std::vector<std::string> gsub, gsub_arab, gpos, gpos_arab;
  ArabicVerdict verdict;  // when the face is taken to cover Arabic
  bool covers_arabic;     // whether its characters cover Arabic, so that its record holds a verdict
};

inline const std::vector<RealFontLayout>& real_font_layouts() {
  static const std::vector<RealFontLayout> fonts = {
      {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
       {"aalt", "ccmp", "dlig", "fina", "init", "liga", "locl", "medi", "rlig", "tnum"},
       {"aalt", "ccmp", "dlig", "fina", "init", "liga", "locl", "medi", "rlig", "tnum"},
       {"mark", "mkmk"},
       {"mark", "mkmk"},
       ArabicVerdict::Ready,
       true},
      // Extension lookups in GSUB (type 7) and deep contextual chains.
      {"/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf",
       {"ccmp", "fina", "init", "isol", "medi", "rlig"},
       {"ccmp", "fina", "init", "isol", "medi", "rlig"},
       {"curs", "mark", "mkmk"},
       {"curs", "mark", "mkmk"},
       ArabicVerdict::Ready,
       true},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
       {" RQD", "aalt", "case", "ccmp", "dlig", "fina", "hlig", "init", "liga", "locl", "medi",
        "rlig", "salt"},
       {"ccmp", "fina", "init", "liga", "medi", "rlig"},
       {"kern", "mark", "mkmk"},
       {"kern", "mark", "mkmk"},
       ArabicVerdict::Ready,
       true},
      // Joining features under `mong`, not `arab`; a stub GPOS without a LookupList.
      {"/usr/share/fonts/truetype/noto/NotoSansMongolian-Regular.ttf",
       {"fina", "init", "isol", "medi", "rlig", "vert", "vrt2"},
       {},
       {},
       {},
       ArabicVerdict::MissingFeatures,
       false},
      // Latin only, with extension lookups in GPOS (type 9).
      {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
       {"aalt", "c2sc", "case", "ccmp", "dnom", "frac", "liga", "lnum", "locl", "numr", "onum",
        "ordn", "pnum", "rtlm", "salt", "smcp", "ss03", "ss04", "subs", "sups", "tnum", "zero"},
       {},
       {"kern", "mark", "mkmk"},
       {},
       ArabicVerdict::MissingFeatures,
       false},
  };
  return fonts;
}

// The row of the font at `path`; the table holds every font a test asks for.
inline const RealFontLayout& real_font_layout(const std::string& path) {
  for (const auto& f : real_font_layouts())
    if (path == f.path) return f;
  throw std::logic_error("no real font layout for " + path);
}

}  // namespace vo::fontindex::test
