#pragma once
// The smallest face that shows the states a typesetter must see: beh has isolated, final and
// initial glyphs but no medial one, dal its two forms, fatha a glyph, and there is no GPOS, so
// nothing positions the mark; lam, alef and every digit are absent.
#include <cstdint>
#include <vector>

#include "fontindex/layout_builder.h"
#include "fontindex/sfnt_builder.h"

namespace vo::arabic::test {

namespace fb = vo::fontindex::test;

// Glyph ids of the built face.
enum BuiltGlyph : std::uint16_t {
  kNotdef, kTatweelGlyph, kBehIsol, kBehFina, kBehInit, kDalIsol, kDalFina, kFathaGlyph, kBuiltGlyphs
};

// GSUB single substitution, format 2: each glyph of `from` becomes the one beside it in `to`.
inline fb::Bytes single_subst2(const std::vector<std::uint16_t>& from, const std::vector<std::uint16_t>& to) {
  fb::ByteWriter w;
  const std::size_t header = 6 + 2 * to.size();
  w.u16(2).u16(static_cast<std::uint32_t>(header)).u16(static_cast<std::uint32_t>(to.size()));
  for (auto g : to) w.u16(g);
  return w.raw(fb::coverage(from)).b;
}

// `with_tatweel` false leaves U+0640 unmapped, so forms are forced with ZWJ.
inline fb::Bytes built_face(bool with_tatweel = true) {
  fb::Tables t = fb::minimal_tables();
  // Groups in code point order, as readers search them.
  std::vector<fb::CmapGroup> groups = {{0x0628, 0x0628, kBehIsol}, {0x062F, 0x062F, kDalIsol}};
  if (with_tatweel) groups.push_back({0x0640, 0x0640, kTatweelGlyph});
  groups.push_back({0x064E, 0x064E, kFathaGlyph});
  fb::set_table(t, "cmap", fb::cmap12(groups));
  fb::set_table(t, "maxp", fb::maxp(kBuiltGlyphs));
  fb::ByteWriter hmtx;  // one metric for every glyph (hhea's numberOfHMetrics is 1)
  hmtx.u16(500).i16(0);
  for (int g = 1; g < kBuiltGlyphs; ++g) hmtx.i16(0);
  fb::set_table(t, "hmtx", hmtx.b);
  fb::remove_table(t, "glyf");
  fb::remove_table(t, "loca");
  fb::set_table(t, "post", fb::post());
  fb::LayoutSpec gsub;
  gsub.scripts = {{"arab", fb::LangSys{{0, 1}}}};
  gsub.features = {{"fina", {1}}, {"init", {0}}};
  gsub.lookups = {{1, {single_subst2({kBehIsol}, {kBehInit})}},
                  {1, {single_subst2({kBehIsol, kDalIsol}, {kBehFina, kDalFina})}}};
  fb::set_table(t, "GSUB", fb::layout_table(gsub));
  return fb::sfnt(t);
}

}  // namespace vo::arabic::test
