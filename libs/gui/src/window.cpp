// The window shell over GLFW, OpenGL 3.3 core and ImGui's backends.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "context_impl.h"
#include "vo/gui/window.h"

namespace vo::gui {

WindowOptions WindowOptions::from_environment() {
  WindowOptions o;
  if (std::getenv("VOFONT_SCREENSHOT_DIR") != nullptr) o.inner_size = {1646, 1067};
  return o;
}

namespace {

std::string g_last_glfw_error;
void on_glfw_error(int code, const char* description) {
  g_last_glfw_error = description ? description : ("GLFW error " + std::to_string(code));
}

std::optional<Key> map_key(int k) {
  switch (k) {
    case GLFW_KEY_LEFT: return Key::Left;
    case GLFW_KEY_RIGHT: return Key::Right;
    case GLFW_KEY_UP: return Key::Up;
    case GLFW_KEY_DOWN: return Key::Down;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER: return Key::Enter;
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_DELETE: return Key::Delete;
    case GLFW_KEY_HOME: return Key::Home;
    case GLFW_KEY_END: return Key::End;
    case GLFW_KEY_PAGE_UP: return Key::PageUp;
    case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
    case GLFW_KEY_A: return Key::A;
    case GLFW_KEY_C: return Key::C;
    case GLFW_KEY_F: return Key::F;
    case GLFW_KEY_V: return Key::V;
    case GLFW_KEY_X: return Key::X;
    case GLFW_KEY_Z: return Key::Z;
    default: return std::nullopt;
  }
}

}  // namespace

class WindowShell {
 public:
  WindowShell(const WindowOptions& options) : options_(options) {}
  ~WindowShell() { shutdown(); }

  std::expected<void, Error> run(const AppFactory& create);

 private:
  std::expected<void, Error> open();
  void frame();
  void shutdown();
  void install_callbacks();
  void set_icon();

  static WindowShell* self(GLFWwindow* w) { return static_cast<WindowShell*>(glfwGetWindowUserPointer(w)); }

  WindowOptions options_;
  GLFWwindow* window_ = nullptr;
  bool glfw_ready_ = false;
  bool backends_ready_ = false;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<App> app_;
  bool input_seen_ = true;
  bool font_texture_made_ = false;
  float limits_scale_ = 0.0f;  // screen coordinates per point the size limits were set for
  std::chrono::steady_clock::time_point last_frame_ = std::chrono::steady_clock::now();
};

void WindowShell::set_icon() {
  std::vector<GLFWimage> images;
  for (const IconImage& icon : options_.icons) {
    const auto need = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4;
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() < need) continue;
    images.push_back({icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())});
  }
  if (images.empty()) return;
  const std::string before = g_last_glfw_error;
  glfwSetWindowIcon(window_, static_cast<int>(images.size()), images.data());
  g_last_glfw_error = before;  // a platform without window icons (Wayland) is not a failure
}

void WindowShell::install_callbacks() {
  // Installed before ImGui's backend, which chains to them.
  glfwSetWindowUserPointer(window_, this);
  glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int mods) {
    WindowShell* s = self(w);
    s->input_seen_ = true;
    if (action == GLFW_RELEASE) return;
    if (action == GLFW_PRESS) s->ctx_->impl().pending_any_key = true;
    if (auto k = map_key(key)) {
      Modifiers m{(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0, (mods & GLFW_MOD_ALT) != 0,
                  (mods & GLFW_MOD_SUPER) != 0};
      s->ctx_->impl().pending_keys.push_back({*k, m});
    }
  });
  glfwSetCharCallback(window_, [](GLFWwindow* w, unsigned) { self(w)->input_seen_ = true; });
  glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int, int, int) { self(w)->input_seen_ = true; });
  glfwSetScrollCallback(window_, [](GLFWwindow* w, double, double) { self(w)->input_seen_ = true; });
  glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double, double) { self(w)->input_seen_ = true; });
  glfwSetCursorEnterCallback(window_, [](GLFWwindow* w, int) { self(w)->input_seen_ = true; });
  glfwSetWindowFocusCallback(window_, [](GLFWwindow* w, int) { self(w)->input_seen_ = true; });
  glfwSetFramebufferSizeCallback(window_, [](GLFWwindow* w, int, int) { self(w)->input_seen_ = true; });
  glfwSetWindowRefreshCallback(window_, [](GLFWwindow* w) { self(w)->input_seen_ = true; });
  glfwSetWindowContentScaleCallback(window_, [](GLFWwindow* w, float, float) { self(w)->input_seen_ = true; });
}

std::expected<void, Error> WindowShell::open() {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) return std::unexpected(Error{"cannot start the window system: " + g_last_glfw_error});
  glfw_ready_ = true;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options_.app_id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options_.app_id.c_str());
#ifdef GLFW_WAYLAND_APP_ID
  glfwWindowHintString(GLFW_WAYLAND_APP_ID, options_.app_id.c_str());
#endif
#ifdef GLFW_COCOA_FRAME_NAME
  glfwWindowHintString(GLFW_COCOA_FRAME_NAME, options_.app_name.c_str());
#endif
  window_ = glfwCreateWindow(static_cast<int>(options_.inner_size.x), static_cast<int>(options_.inner_size.y),
                             options_.title.c_str(), nullptr, nullptr);
  if (!window_) return std::unexpected(Error{"cannot create the window: " + g_last_glfw_error});
  set_icon();
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(options_.vsync ? 1 : 0);


  ctx_ = std::make_unique<Context>(Context::WindowTag{}, window_);
  Context::Impl& im = ctx_->impl();
  const int cap = std::max(64, options_.max_texture_side);
  if (im.max_texture_side > cap) {
    im.max_texture_side = cap;
    im.atlas = detail::GlyphAtlas(cap);
  }
  install_callbacks();
  ImGui::SetCurrentContext(im.imgui);
  if (!ImGui_ImplGlfw_InitForOpenGL(window_, true))
    return std::unexpected(Error{"cannot start the interface backend for the window"});
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui_ImplGlfw_Shutdown();
    return std::unexpected(Error{"cannot start the OpenGL renderer: " + g_last_glfw_error});
  }
  backends_ready_ = true;
  return {};
}

void WindowShell::frame() {
  Context::Impl& im = ctx_->impl();
  ImGui::SetCurrentContext(im.imgui);
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window_, &ww, &wh);
  glfwGetFramebufferSize(window_, &fw, &fh);
  if (ww <= 0 || wh <= 0 || fw <= 0 || fh <= 0) return;  // minimised
  float cs = 1.0f;
  glfwGetWindowContentScale(window_, &cs, nullptr);
  const float px_per_coord = static_cast<float>(fw) / ww;
  const float ppp = cs > 0 ? std::max(cs, 0.25f) : px_per_coord;
  // Screen coordinates per logical point: 1 where the system scales windows itself (macOS),
  // the content scale where windows are sized in pixels (X11).
  const float coords_per_point = std::max(0.25f, ppp / px_per_coord);
  if (coords_per_point != limits_scale_) {
    // The minimum size is in points: in screen coordinates it follows the content scale.
    glfwSetWindowSizeLimits(window_, static_cast<int>(std::ceil(options_.min_inner_size.x * coords_per_point)),
                            static_cast<int>(std::ceil(options_.min_inner_size.y * coords_per_point)),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
    limits_scale_ = coords_per_point;
  }

  if (im.imgui_font_ppp != ppp) {
    im.build_imgui_fonts(ppp);
    if (font_texture_made_) {  // the first NewFrame makes it
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
  }
  font_texture_made_ = true;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  const Vec2 size{ww / coords_per_point, wh / coords_per_point};
  io.DisplaySize = size;
  io.DisplayFramebufferScale = {fw / size.x, fh / size.y};
  if (io.MousePos.x > -FLT_MAX) io.MousePos = {io.MousePos.x / coords_per_point, io.MousePos.y / coords_per_point};

  const auto now = std::chrono::steady_clock::now();
  RawInput raw;
  raw.screen_size = size;
  raw.pixels_per_point = ppp;
  raw.delta_seconds = std::max(1e-4, std::chrono::duration<double>(now - last_frame_).count());
  last_frame_ = now;
  ctx_->begin_frame(std::move(raw));
  app_->update(*ctx_);
  ctx_->end_frame();

  im.upload_atlas();
  glViewport(0, 0, fw, fh);
  glClearColor(options_.clear_color[0], options_.clear_color[1], options_.clear_color[2], options_.clear_color[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (im.screenshot_requested) {
    im.screenshot_requested = false;
    Image shot;
    shot.width = fw;
    shot.height = fh;
    shot.rgba.resize(static_cast<std::size_t>(fw) * fh * 4);
    std::vector<std::uint8_t> flipped(shot.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    const std::size_t stride = static_cast<std::size_t>(fw) * 4;
    for (int y = 0; y < fh; ++y)
      std::copy_n(&flipped[static_cast<std::size_t>(fh - 1 - y) * stride], stride, &shot.rgba[y * stride]);
    im.pending_screenshots.push_back(std::move(shot));
  }
  glfwSwapBuffers(window_);
}

std::expected<void, Error> WindowShell::run(const AppFactory& create) {
  if (auto r = open(); !r) return r;
  app_ = create(*ctx_);
  if (!app_) return std::unexpected(Error{"the application could not be created"});
  auto& repaint = *ctx_->impl().repaint;
  int settle_frames = 0;
  bool need = true;
  while (!glfwWindowShouldClose(window_)) {
    if (need) {
      glfwPollEvents();
    } else if (auto deadline = repaint.next_deadline()) {
      const double secs = std::chrono::duration<double>(*deadline - std::chrono::steady_clock::now()).count();
      if (secs > 0) glfwWaitEventsTimeout(secs);
      else glfwPollEvents();
    } else {
      glfwWaitEvents();
    }
    need = false;
    if (input_seen_) {
      input_seen_ = false;
      need = true;
      settle_frames = 2;  // ImGui settles hover and layout changes one frame later
    } else if (settle_frames > 0) {
      --settle_frames;
      need = true;
    }
    if (repaint.take_due(std::chrono::steady_clock::now())) need = true;
    if (!ctx_->impl().pending_screenshots.empty() || ctx_->impl().screenshot_requested) need = true;
    if (!need) continue;
    frame();
    if (ctx_->close_requested()) break;
    // Frames that asked for more work keep the loop awake through the repaint state.
    need = !ctx_->impl().pending_screenshots.empty();
  }
  return {};
}

void WindowShell::shutdown() {
  app_.reset();
  if (backends_ready_) {
    ImGui::SetCurrentContext(ctx_->impl().imgui);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    backends_ready_ = false;
  }
  ctx_.reset();
  if (window_) {
    glfwDestroyWindow(window_);
    window_ = nullptr;
  }
  if (glfw_ready_) {
    glfwTerminate();
    glfw_ready_ = false;
  }
}

std::expected<void, Error> run_window(const WindowOptions& options, const AppFactory& create) {
  WindowShell shell(options);
  return shell.run(create);
}

}  // namespace vo::gui
