// The bounded outline pen.
#include <cmath>
#include <limits>

#include "internal.h"

namespace vo::preview {

// Records a glyph outline as path elements with bounded memory and reports whether the result can
// be drawn. Every pen call goes through push, which refuses a non-finite coordinate, a first
// element that is not a Move, or a path already at kMaxPathElements. A refusal sets failed_, and
// every later push is ignored, so one bad element drops the rest of the outline. Stored y values
// are negated. path_bounds and path_drawable read only the first point_count slots of each
// element, which match the counts the pen calls pass to push.
void BoundedPen::push(const PathElement& e, std::size_t points) {
  if (failed_) return;
  for (std::size_t i = 0; i < points; ++i)
    if (!std::isfinite(e.p[i].first) || !std::isfinite(e.p[i].second)) {
      failed_ = true;
      return;
    }
  if (e.kind != PathElement::Kind::Move && path_.empty()) {
    failed_ = true;
    return;
  }
  if (path_.size() >= kMaxPathElements) {
    failed_ = true;
    return;
  }
  PathElement stored = e;
  // Only the points this element uses are flipped, so the unused slots keep whatever e held.
  for (std::size_t i = 0; i < points; ++i) stored.p[i].second = -stored.p[i].second;
  path_.push_back(stored);
}

void BoundedPen::move_to(double x, double y) { push({PathElement::Kind::Move, {{{x, y}}}}, 1); }
void BoundedPen::line_to(double x, double y) { push({PathElement::Kind::Line, {{{x, y}}}}, 1); }
void BoundedPen::quad_to(double cx, double cy, double x, double y) {
  push({PathElement::Kind::Quad, {{{cx, cy}, {x, y}}}}, 2);
}
void BoundedPen::cubic_to(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  push({PathElement::Kind::Cubic, {{{c1x, c1y}, {c2x, c2y}, {x, y}}}}, 3);
}
void BoundedPen::close() { push({PathElement::Kind::Close, {}}, 0); }

// Gives how many slots of p an element of this kind carries. path_bounds reads exactly that many,
// so Close adds nothing to the bounds.
std::size_t point_count(PathElement::Kind k) {
  switch (k) {
    case PathElement::Kind::Move:
    case PathElement::Kind::Line: return 1;
    case PathElement::Kind::Quad: return 2;
    case PathElement::Kind::Cubic: return 3;
    case PathElement::Kind::Close: return 0;
  }
  return 0;
}

// Computes the box over every used point, in the stored (flipped) y, and reports whether it has a
// finite, positive width and height.
bool path_bounds(const std::vector<PathElement>& path, double& x0, double& y0, double& x1, double& y1) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starting from +inf and -inf means an empty path, or one made only of Close, gives a non-finite
  // width and returns false.
  x0 = y0 = inf;
  x1 = y1 = -inf;
  for (const auto& e : path)
    for (std::size_t i = 0; i < point_count(e.kind); ++i) {
      x0 = std::min(x0, e.p[i].first);
      x1 = std::max(x1, e.p[i].first);
      y0 = std::min(y0, e.p[i].second);
      y1 = std::max(y1, e.p[i].second);
    }
  const double w = x1 - x0, h = y1 - y0;
  // A zero extent fails too: a single horizontal line from (0,5) to (10,5) has width 10 but height
  // 0.
  return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0;
}

// A path of only Move and Close elements has nothing to stroke, whatever its bounds.
bool path_drawable(const std::vector<PathElement>& path) {
  bool stroke = false;
  for (const auto& e : path)
    if (e.kind == PathElement::Kind::Line || e.kind == PathElement::Kind::Quad ||
        e.kind == PathElement::Kind::Cubic)
      stroke = true;
  double x0, y0, x1, y1;
  return stroke && path_bounds(path, x0, y0, x1, y1);
}

}  // namespace vo::preview
