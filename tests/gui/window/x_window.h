#pragma once
// Finding a window under test on the X server by its title, for the tests that send it real
// input and for the random-input driver.
#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace vo::test {

// The first window titled `title` in the tree under the root window (depth first), or 0: a
// window manager may have put the program's window inside a frame of its own.
Window find_window(Display* d, const std::string& title);

// Where the window's top-left corner is on the screen, or nothing when the server cannot say.
struct ScreenPoint {
  int x = 0, y = 0;
};
std::optional<ScreenPoint> window_origin(Display* d, Window w);

}  // namespace vo::test
