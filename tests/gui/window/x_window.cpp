/*
 * Finds a window by title with a depth-first walk of the window tree, and gives its top-left
 * corner in root-window coordinates.
 */
#include "x_window.h"

#include <X11/Xutil.h>

namespace vo::test {
namespace {

Window find_under(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) return w;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  // The walk stops at the first child subtree that holds the title; 0 marks no match.
  for (unsigned i = 0; i < count && !found; ++i) found = find_under(d, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

Window find_window(Display* d, const std::string& title) { return find_under(d, DefaultRootWindow(d), title); }

std::optional<ScreenPoint> window_origin(Display* d, Window w) {
  int x = 0, y = 0;
  Window child = 0;
  // Translates the window's own (0, 0) into the root's coordinates, so an offset from a window
  // manager's frame is counted.
  if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;
  return ScreenPoint{x, y};
}

}  // namespace vo::test
