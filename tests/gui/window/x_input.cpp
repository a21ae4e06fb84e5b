/*
 * Fakes pointer and key events through XTEST on one Xlib connection opened at construction, finds
 * windows with the x_window.h lookups, and reads screen pixels back from the root window. move,
 * button and key only queue requests; sync flushes them and waits for the server, so a burst of
 * input is sent first and then synced once.
 */
#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "x_window.h"

XInput::XInput() {
  Display* d = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  // Without XTEST no event could be faked, so the connection is closed and ok() reports false.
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
  const Window w = vo::test::find_window(d, title);
  if (!w) return std::nullopt;
  const auto origin = vo::test::window_origin(d, w);
  if (!origin) return std::nullopt;
  return Point{origin->x, origin->y};
}

void XInput::move(int x, int y) {
  XTestFakeMotionEvent(static_cast<Display*>(display_), -1, x, y, CurrentTime);
}

void XInput::button(int button, bool down) {
  XTestFakeButtonEvent(static_cast<Display*>(display_), static_cast<unsigned>(button), down, CurrentTime);
}

namespace {

// A key the keyboard map lacks (an Arabic letter on a US map) is put on a keycode that has no
// symbol, as a second layout would; the server tells the program of the new map first.
KeyCode spare_keycode(Display* d, KeySym sym) {
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(d, &min, &max);
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
  if (!map) return 0;
  KeyCode found = 0;
  // Searches from the highest keycode down for one whose every slot is NoSymbol. The map holds per
  // slots for each keycode, so with min 8 and per 4, keycode 10 is entries 8 to 11.
  for (int code = max; code >= min && !found; --code) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && map[(code - min) * per + i] == NoSymbol;
    if (empty) found = static_cast<KeyCode>(code);
  }
  XFree(map);
  if (!found) return 0;
  KeySym both[2] = {sym, sym};
  XChangeKeyboardMapping(d, found, 2, both, 1);
  // The sync puts the new mapping in place before the fake press that uses this keycode.
  XSync(d, False);
  return found;
}

}  // namespace

void XInput::key(const std::string& keysym, bool down) {
  Display* d = static_cast<Display*>(display_);
  const KeySym sym = XStringToKeysym(keysym.c_str());
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  // A free keycode is bound only on a press. The release then finds that binding through
  // XKeysymToKeycode. An unknown keysym name sends nothing.
  if (!code && sym != NoSymbol && down) code = spare_keycode(d, sym);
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
  // Only the low 24 bits of each pixel are kept. A failed XGetImage returns an empty vector.
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFF);
  XDestroyImage(img);
  return out;
}
