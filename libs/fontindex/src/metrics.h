#pragma once
// Vertical metrics for previews and the hinting facts of a face.
#include <cstdint>
#include <optional>

#include "vo/fontindex/cmap.h"
#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"
#include "vo/fontindex/sfnt.h"

namespace vo::fontindex {

// hhea, typographic and Windows ascent/descent, and the measured Latin ("x") and Arabic
// (median of seen, heh, meem) body heights. `cmap` is the face's selected character map;
// heights are measured only for Unicode maps over TrueType outlines; `x_height` is the
// OS/2 sxHeight when the face has one (the Latin fallback).
Result<PreviewMetrics> preview_metrics(const Font& font, Bytes hhea, std::optional<Bytes> os2,
                                       CmapKind kind, const CharMap* cmap,
                                       std::optional<std::int16_t> x_height, Budget& budget);

// TrueType hinting: a non-empty fpgm or prep, or any glyph with instructions. Walks glyf
// through loca, checking the order and bounds of every glyph it passes.
Result<bool> has_hints(const Font& font, std::uint32_t glyph_count, Budget& budget);

// CFF hinting: any charstring or subroutine with a stem or mask operator.
Result<bool> cff_hints(const Font& font, Bytes cff, std::uint32_t glyph_count, Budget& budget);

}  // namespace vo::fontindex
