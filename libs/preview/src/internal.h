#pragma once
// Shared inside the preview library.
#include <vector>

#include "vo/preview/glyphs.h"

namespace vo::preview {

std::size_t point_count(PathElement::Kind k);
// Bounding box of the path's points; true when it is finite with positive width and height.
bool path_bounds(const std::vector<PathElement>& path, double& x0, double& y0, double& x1, double& y1);

// Characters the safety check passes over: line breaks and invisible format controls, which
// are never drawn from a font.
bool unchecked(char32_t c);
// What a character is checked as: tabs and the thin spaces as the plain space.
char32_t checked_as(char32_t c);

}  // namespace vo::preview
