#pragma once
// Shared inside the preview library.
#include <vector>

#include "vo/preview/glyphs.h"

namespace vo::preview {

std::size_t point_count(PathElement::Kind k);
// Bounding box of the path's points; true when it is finite with positive width and height.
bool path_bounds(const std::vector<PathElement>& path, double& x0, double& y0, double& x1, double& y1);

}  // namespace vo::preview
