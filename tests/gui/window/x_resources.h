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
