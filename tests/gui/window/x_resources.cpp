/*
 * Sets and clears the root window's RESOURCE_MANAGER property, where Xlib clients read settings
 * such as Xft.dpi. It also walks the window tree to report the WM_CLASS and minimum size that a
 * top-level window gave the window manager. Each XResources keeps its own connection open until it
 * is destroyed; find_x_window opens and closes one per call.
 */
#include "x_resources.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

XResources::XResources(const char* resources) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  // Format 8 with PropModeReplace swaps in the whole string, and the XSync below makes it visible
  // to a window opened next.
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources), static_cast<int>(std::strlen(resources)));
  XSync(d, False);
  display_ = d;
}

XResources::~XResources() {
  if (!display_) return;
  Display* d = static_cast<Display*>(display_);
  XDeleteProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER);
  XCloseDisplay(d);
}

namespace {

// The walk is depth first and the first match wins: a window with the title has its facts returned
// without looking below it. The minimum size stays 0 unless PMinSize is set in WM_NORMAL_HINTS.
std::optional<XWindowFacts> search(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) {
      XWindowFacts facts;
      XClassHint hint{};
      if (XGetClassHint(d, w, &hint)) {
        facts.res_name = hint.res_name ? hint.res_name : "";
        facts.res_class = hint.res_class ? hint.res_class : "";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
      }
      XSizeHints size{};
      long supplied = 0;
      if (XGetWMNormalHints(d, w, &size, &supplied) && (size.flags & PMinSize)) {
        facts.min_width = size.min_width;
        facts.min_height = size.min_height;
      }
      return facts;
    }
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<XWindowFacts> found;
  for (unsigned i = 0; i < count && !found; ++i) found = search(d, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

std::optional<XWindowFacts> find_x_window(const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  auto found = search(d, DefaultRootWindow(d), title);
  XCloseDisplay(d);
  return found;
}
