#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

Window find(Display* d, Window w, const std::string& title) {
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
  for (unsigned i = 0; i < count && !found; ++i) found = find(d, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

XInput::XInput() {
  Display* d = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
    XCloseDisplay(d);
    d = nullptr;
  }
  display_ = d;
}

XInput::~XInput() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

std::optional<XInput::Point> XInput::window_origin(const std::string& title) {
  Display* d = static_cast<Display*>(display_);
  const Window w = find(d, DefaultRootWindow(d), title);
  if (!w) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;
  return Point{x, y};
}

void XInput::move(int x, int y) {
  XTestFakeMotionEvent(static_cast<Display*>(display_), -1, x, y, CurrentTime);
}

void XInput::button(int button, bool down) {
  XTestFakeButtonEvent(static_cast<Display*>(display_), static_cast<unsigned>(button), down, CurrentTime);
}

void XInput::key(const std::string& keysym, bool down) {
  Display* d = static_cast<Display*>(display_);
  const KeySym sym = XStringToKeysym(keysym.c_str());
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (code) XTestFakeKeyEvent(d, code, down, CurrentTime);
}

void XInput::sync() { XSync(static_cast<Display*>(display_), False); }

std::vector<std::uint32_t> XInput::capture(int x, int y, int width, int height) {
  Display* d = static_cast<Display*>(display_);
  std::vector<std::uint32_t> out;
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          AllPlanes, ZPixmap);
  if (!img) return out;
  out.reserve(static_cast<std::size_t>(width) * height);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFF);
  XDestroyImage(img);
  return out;
}
