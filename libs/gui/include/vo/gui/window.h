#pragma once
// The window shell: a GLFW window with an OpenGL 3.3 core context, ImGui's GLFW and OpenGL 3
// backends, and a loop that sleeps until input, a repaint request or a timed request arrives.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vo/gui/context.h"
#include "vo/gui/types.h"

namespace vo::gui {

// One size of the window icon: 8-bit RGBA rows, top to bottom, not premultiplied.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct WindowOptions {
  std::string app_name = "Volmek Font";
  std::string title = "Volmek Font";
  std::string app_id = "com.volmek.vofont";  // X11 class and instance, Wayland app id
  Vec2 inner_size{1280, 840};                // logical points
  Vec2 min_inner_size{760, 520};
  bool vsync = true;
  // Premultiplied-looking dark glass: 8/255 grey at 180/255 alpha.
  float clear_color[4] = {8.0f / 255.0f, 8.0f / 255.0f, 8.0f / 255.0f, 180.0f / 255.0f};
  int max_texture_side = 2048;  // the cap; the device's own maximum applies when smaller
  std::vector<IconImage> icons;  // the window icon in one or more sizes; none: the platform's own
};

// What the shell drives: update() runs once per frame on the main thread, between ImGui's
// NewFrame and Render, so it may call ImGui directly. Frames are drawn only when something
// happened: input, Context::request_repaint (any thread, through Context::repainter()), a
// timed Context::request_repaint_after, or a pending screenshot. Typical use:
//
//   auto r = vo::gui::run_window(options,
//       [&](vo::gui::Context& ctx) { return std::make_unique<FontApp>(ctx, start); });
//   if (!r) { std::cerr << "Error: " << r.error().message << "\n"; return 1; }
class App {
 public:
  virtual ~App() = default;
  virtual void update(Context& ctx) = 0;
  // Called when the window has drawn nothing for a moment after its last frames, once the
  // shell has let go of what they left behind (glyph pages, memory freed but kept by the
  // allocator).
  virtual void settled(Context& /*ctx*/) {}
};

using AppFactory = std::function<std::unique_ptr<App>(Context&)>;

// Opens the window, calls `create` once with the window's context, then runs frames until the
// window is closed (or the close command is sent). Fails with the shell's description when
// GLFW, the window or the OpenGL context cannot be created.
std::expected<void, Error> run_window(const WindowOptions& options, const AppFactory& create);

}  // namespace vo::gui
