#pragma once
// Real input for a window under test, through the X server's XTEST extension: the events reach
// the program as a user's would. Also reads pixels back from the screen.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class XInput {
 public:
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;
  bool ok() const { return display_ != nullptr; }

  struct Point {
    int x = 0, y = 0;
  };
  // The top-left corner, on the screen, of the top-level window with this title.
  std::optional<Point> window_origin(const std::string& title);

  void move(int x, int y);
  void button(int button, bool down);  // 1 left, 2 middle, 3 right, 4/5 wheel up/down
  void click(int x, int y) {
    move(x, y);
    button(1, true);
    button(1, false);
  }
  // A key by its X keysym name ("BackSpace", "a", "Control_L", "Arabic_seen"); one the keyboard
  // map lacks is given a free keycode first.
  void key(const std::string& keysym, bool down);
  void tap(const std::string& keysym) {
    key(keysym, true);
    key(keysym, false);
  }
  // Sends everything queued and waits until the server has handled it.
  void sync();

  // 0xRRGGBB pixels of a screen rectangle, row by row.
  std::vector<std::uint32_t> capture(int x, int y, int width, int height);

 private:
  void* display_ = nullptr;
};
