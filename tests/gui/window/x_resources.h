#pragma once
// Sets the X server's resource string (Xft.dpi and friends) for as long as the object lives.
#include <memory>

class XResources {
 public:
  explicit XResources(const char* resources);
  ~XResources();
  XResources(const XResources&) = delete;
  XResources& operator=(const XResources&) = delete;
  bool ok() const { return display_ != nullptr; }

 private:
  void* display_ = nullptr;  // kept open: the server drops the setting when its last client leaves
};

#include <optional>
#include <string>

// What the window manager is told about a top-level window, found by its title.
struct XWindowFacts {
  std::string res_name, res_class;  // WM_CLASS
  int min_width = 0, min_height = 0;  // WM_NORMAL_HINTS, 0 when not given
};
std::optional<XWindowFacts> find_x_window(const std::string& title);
