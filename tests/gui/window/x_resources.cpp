#include "x_resources.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

XResources::XResources(const char* resources) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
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
