// The window shell over GLFW, OpenGL 3.3 core and ImGui's backends.
//
// Sections: helpers · the shell · opening · input · frames · the loop
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "context_impl.h"
#include "vo/base/heap.h"
#include "vo/gui/window.h"

namespace vo::gui {

// ---- helpers ------------------------------------------------------------------------------------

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

// Keys whose order against typed characters matters: editing and navigation keys and anything
// with a command modifier. Letters typed plainly and the modifiers themselves do not.
bool ordered_key(int key, int mods) {
  if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)) return true;
  if (key >= GLFW_KEY_LEFT_SHIFT && key <= GLFW_KEY_RIGHT_SUPER) return false;
  return key >= GLFW_KEY_ESCAPE;
}

// What a frame drew: equal hashes on consecutive frames mean the interface has settled.
std::uint64_t draw_data_hash(const ImDrawData* data) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      h = (h ^ w) * 1099511628211ull;
      h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  if (!data || !data->Valid) return h;
  mix(&data->DisplaySize, sizeof data->DisplaySize);
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    mix(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      mix(&cmd.ClipRect, sizeof cmd.ClipRect);
      mix(&cmd.TextureId, sizeof cmd.TextureId);
      mix(&cmd.ElemCount, sizeof cmd.ElemCount);
    }
  }
  return h;
}

// A window that ImGui keeps hidden for a frame or two while it measures it draws nothing yet:
// the interface has not settled while one exists.
bool windows_still_appearing() {
  for (const ImGuiWindow* w : GImGui->Windows)
    if (w->Active && (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0)) return true;
  return false;
}

}  // namespace

// ---- the shell ----------------------------------------------------------------------------------

// Input as GLFW reported it, replayed to ImGui frame by frame. ImGui sees buttons, keys and the
// pointer as state, so a press and release that arrive between two frames would cancel out, and
// a drag pressed, moved and released between two frames would never be seen moving: each frame
// takes at most one change of each button and key, a pointer moved with a button held waits
// for the frame after a button change (and a button change for the frame after such a move),
// and the rest waits for the next frames.
struct InputEvent {
  enum class Kind : std::uint8_t { Button, Key, Char, Scroll, Motion };
  Kind kind = Kind::Button;
  int code = 0;  // button, key or code point
  int action = 0;
  int mods = 0;
  double x = 0, y = 0;    // cursor position when it happened, in screen coordinates
  double dx = 0, dy = 0;  // wheel offsets
};

class WindowShell {
 public:
  WindowShell(const WindowOptions& options) : options_(options) {}
  ~WindowShell() { shutdown(); }

  std::expected<void, Error> run(const AppFactory& create);

 private:
  std::expected<void, Error> open();
  bool frame();
  void shutdown();
  void install_callbacks();
  void set_icon();
  void push_event(InputEvent e);
  bool feed_input();
  void settled();

  static WindowShell* self(GLFWwindow* w) { return static_cast<WindowShell*>(glfwGetWindowUserPointer(w)); }

  WindowOptions options_;
  GLFWwindow* window_ = nullptr;
  bool glfw_ready_ = false;
  bool backends_ready_ = false;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<App> app_;
  bool input_seen_ = true;
  std::deque<InputEvent> events_;
  std::array<bool, ImGuiMouseButton_COUNT> buttons_down_{};
  std::array<bool, 512> keys_down_{};
  std::optional<Vec2> event_pos_;  // of the last button or wheel event handed over this frame
  std::optional<Vec2> motion_pos_; // of the last pointer motion handed over this frame
  // Where the pointer was at the last event GLFW reported. Asking GLFW for the position when a
  // button event arrives would give where the pointer is by then (X11 asks the server), which
  // for a quick drag is already its end.
  double cursor_x_ = 0, cursor_y_ = 0;
  bool input_left_ = false;        // the queue still holds input for the next frames
  std::uint64_t last_hash_ = 0;    // of the last frame's draw data
  bool font_texture_made_ = false;
  float limits_scale_ = 0.0f;  // screen coordinates per point the size limits were set for
  std::chrono::steady_clock::time_point last_frame_ = std::chrono::steady_clock::now();
  // When the window, idle since its last frame, lets go of memory (unset: done, or not idle).
  std::optional<std::chrono::steady_clock::time_point> trim_at_;
};

// ---- opening ------------------------------------------------------------------------------------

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

void WindowShell::push_event(InputEvent e) {
  e.x = cursor_x_;
  e.y = cursor_y_;
  events_.push_back(e);
  input_seen_ = true;
}

void WindowShell::install_callbacks() {
  // ImGui's backend installs none of its own: buttons, keys, characters and the wheel go
  // through the queue; focus and pointer presence are handed on.
  glfwSetWindowUserPointer(window_, this);
  glfwGetCursorPos(window_, &cursor_x_, &cursor_y_);
  glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int mods) {
    self(w)->push_event({.kind = InputEvent::Kind::Key, .code = key, .action = action, .mods = mods});
  });
  glfwSetCharCallback(window_, [](GLFWwindow* w, unsigned c) {
    self(w)->push_event({.kind = InputEvent::Kind::Char, .code = static_cast<int>(c)});
  });
  glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int mods) {
    self(w)->push_event({.kind = InputEvent::Kind::Button, .code = button, .action = action, .mods = mods});
  });
  glfwSetScrollCallback(window_, [](GLFWwindow* w, double dx, double dy) {
    self(w)->push_event({.kind = InputEvent::Kind::Scroll, .dx = dx, .dy = dy});
  });
  glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double x, double y) {
    WindowShell* s = self(w);
    s->cursor_x_ = x;
    s->cursor_y_ = y;
    s->push_event({.kind = InputEvent::Kind::Motion});
  });
  glfwSetCursorEnterCallback(window_, [](GLFWwindow* w, int entered) {
    WindowShell* s = self(w);
    s->input_seen_ = true;
    if (entered) glfwGetCursorPos(w, &s->cursor_x_, &s->cursor_y_);
    if (s->backends_ready_) ImGui_ImplGlfw_CursorEnterCallback(w, entered);
  });
  glfwSetWindowFocusCallback(window_, [](GLFWwindow* w, int focused) {
    WindowShell* s = self(w);
    s->input_seen_ = true;
    if (!focused) {
      // Releases that happen elsewhere never arrive.
      s->keys_down_.fill(false);
      s->events_.erase(std::remove_if(s->events_.begin(), s->events_.end(),
                                      [](const InputEvent& e) { return e.kind == InputEvent::Kind::Key; }),
                       s->events_.end());
    }
    if (s->backends_ready_) ImGui_ImplGlfw_WindowFocusCallback(w, focused);
  });
  glfwSetDropCallback(window_, [](GLFWwindow* w, int count, const char** paths) {
    WindowShell* s = self(w);
    std::vector<std::string> dropped;
    for (int i = 0; i < count; ++i)
      if (paths[i] != nullptr) dropped.emplace_back(paths[i]);
    if (s->ctx_) s->ctx_->drop_paths(std::move(dropped));
    s->input_seen_ = true;
  });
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
  if (!ImGui_ImplGlfw_InitForOpenGL(window_, false))
    return std::unexpected(Error{"cannot start the interface backend for the window"});
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui_ImplGlfw_Shutdown();
    return std::unexpected(Error{"cannot start the OpenGL renderer: " + g_last_glfw_error});
  }
  backends_ready_ = true;
  return {};
}

// ---- input --------------------------------------------------------------------------------------

// Hands queued input to ImGui and to the context's key list, in order, and leaves for the next
// frame what this one cannot show: a second change of the same button or key, and keys that
// edit or navigate after typed characters (or characters after them). Returns whether input
// is left over.
bool WindowShell::feed_input() {
  ImGuiIO& io = ImGui::GetIO();
  Context::Impl& im = ctx_->impl();
  std::array<bool, ImGuiMouseButton_COUNT> button_changed{};
  std::array<bool, 512> key_changed{};
  bool typed = false;        // characters handed over this frame
  bool ordered_key = false;  // editing or navigation keys handed over this frame
  bool button_change = false;  // some button pressed or released this frame
  bool key_change = false;     // some key other than a modifier pressed or released this frame
  bool held_motion = false;    // the pointer moved with a button held this frame
  auto held = [this] { return std::find(buttons_down_.begin(), buttons_down_.end(), true) != buttons_down_.end(); };
  event_pos_.reset();
  motion_pos_.reset();
  while (!events_.empty()) {
    const InputEvent& e = events_.front();
    switch (e.kind) {
      case InputEvent::Kind::Button: {
        if (e.code < 0 || e.code >= ImGuiMouseButton_COUNT) break;
        const auto b = static_cast<std::size_t>(e.code);
        const bool down = e.action == GLFW_PRESS;
        if (down != buttons_down_[b]) {
          if (button_changed[b] || held_motion) return true;
          button_changed[b] = true;
          button_change = true;
          buttons_down_[b] = down;
        }
        event_pos_ = Vec2{static_cast<float>(e.x), static_cast<float>(e.y)};
        motion_pos_.reset();
        break;
      }
      case InputEvent::Kind::Motion:
        if (held()) {
          if (button_change) return true;
          held_motion = true;
          event_pos_ = Vec2{static_cast<float>(e.x), static_cast<float>(e.y)};
        } else {
          motion_pos_ = Vec2{static_cast<float>(e.x), static_cast<float>(e.y)};
        }
        break;
      case InputEvent::Kind::Key: {
        if (e.code < 0 || e.code >= static_cast<int>(keys_down_.size())) break;
        const auto k = static_cast<std::size_t>(e.code);
        const bool ordered = vo::gui::ordered_key(e.code, e.mods);
        if (ordered && typed) return true;
        if (e.action != GLFW_REPEAT) {
          const bool down = e.action == GLFW_PRESS;
          if (down != keys_down_[k]) {
            if (key_changed[k]) return true;
            // ImGui reads the modifiers once a frame: Control let go after the A of Control+A
            // (the order X often delivers them in) must wait, or the frame shows a plain A.
            const bool modifier = e.code >= GLFW_KEY_LEFT_SHIFT && e.code <= GLFW_KEY_RIGHT_SUPER;
            if (modifier && (key_change || button_change)) return true;
            key_changed[k] = true;
            keys_down_[k] = down;
            key_change = key_change || !modifier;
          }
        }
        ordered_key = ordered_key || ordered;
        if (e.action == GLFW_RELEASE) break;
        if (e.action == GLFW_PRESS) im.pending_any_key = true;
        if (auto key = map_key(e.code)) {
          const int m = e.mods;
          im.pending_keys.push_back({*key, Modifiers{(m & GLFW_MOD_CONTROL) != 0, (m & GLFW_MOD_SHIFT) != 0,
                                                     (m & GLFW_MOD_ALT) != 0, (m & GLFW_MOD_SUPER) != 0}});
        }
        break;
      }
      case InputEvent::Kind::Char:
        if (ordered_key) return true;
        io.AddInputCharacter(static_cast<unsigned>(e.code));
        typed = true;
        break;
      case InputEvent::Kind::Scroll:
        io.MouseWheelH += static_cast<float>(e.dx);
        io.MouseWheel += static_cast<float>(e.dy);
        event_pos_ = Vec2{static_cast<float>(e.x), static_cast<float>(e.y)};
        motion_pos_.reset();
        break;
    }
    events_.pop_front();
  }
  return false;
}

// ---- frames -------------------------------------------------------------------------------------

// Draws a frame; returns whether it differs from the one before.
bool WindowShell::frame() {
  Context::Impl& im = ctx_->impl();
  ImGui::SetCurrentContext(im.imgui);
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(window_, &ww, &wh);
  glfwGetFramebufferSize(window_, &fw, &fh);
  if (ww <= 0 || wh <= 0 || fw <= 0 || fh <= 0) {  // minimised: nothing to show input to
    events_.clear();
    input_left_ = false;
    return false;
  }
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
  const bool pointer_known = io.MousePos.x > -FLT_MAX;  // over the window, or the window has focus
  input_left_ = feed_input();
  // A button or the wheel acts where the pointer was when it happened, and a drag shows where
  // the pointer was when the frame's part of the input ends. A pointer merely moving over the
  // window is shown where the queue has got to, if the backend sees the pointer at all.
  if (motion_pos_ && pointer_known)
    io.MousePos = *motion_pos_;
  else if (event_pos_)
    io.MousePos = *event_pos_;
  for (std::size_t b = 0; b < buttons_down_.size(); ++b) io.MouseDown[b] = buttons_down_[b];
  for (std::size_t k = 0; k < keys_down_.size(); ++k) io.KeysDown[k] = keys_down_[k];
  io.KeyCtrl = keys_down_[GLFW_KEY_LEFT_CONTROL] || keys_down_[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = keys_down_[GLFW_KEY_LEFT_SHIFT] || keys_down_[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = keys_down_[GLFW_KEY_LEFT_ALT] || keys_down_[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = keys_down_[GLFW_KEY_LEFT_SUPER] || keys_down_[GLFW_KEY_RIGHT_SUPER];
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
  const std::uint64_t hash = draw_data_hash(ImGui::GetDrawData());
  const bool changed = hash != last_hash_ || windows_still_appearing();
  last_hash_ = hash;
  return changed;
}

// The window has drawn nothing for a moment: what the last frames left behind is let go of.
void WindowShell::settled() {
  ctx_->trim_glyph_atlas();
  // glibc keeps what the interface and the workers freed (font files read, pages rendered
  // aside, library lists) resident in its arenas for reuse: after a burst of such work the
  // idle window would stay that much larger. The trim walks every arena, hence only here.
  base::trim_heap();
  app_->settled(*ctx_);
}

// ---- the loop -----------------------------------------------------------------------------------

std::expected<void, Error> WindowShell::run(const AppFactory& create) {
  if (auto r = open(); !r) return r;
  app_ = create(*ctx_);
  if (!app_) return std::unexpected(Error{"the application could not be created"});
  auto& repaint = *ctx_->impl().repaint;
  // After input, frames are drawn until two in a row change nothing (a click that switches the
  // language draws half of that frame in the old one; a focus request shows a frame later);
  // after a repaint request, until one does. At most kSettleFrames of them.
  constexpr int kSettleFrames = 60;
  int settle = kSettleFrames;
  int quiet = 0;
  int quiet_needed = 2;
  // Memory is let go of once the window has drawn nothing for this long: not between the
  // frames of a burst of input or of an animation, which would only take it back.
  constexpr auto kIdleBeforeTrim = std::chrono::seconds(1);
  bool need = true;
  while (!glfwWindowShouldClose(window_)) {
    auto deadline = repaint.next_deadline();
    if (trim_at_ && (!deadline || *trim_at_ < *deadline)) deadline = trim_at_;
    if (need) {
      glfwPollEvents();
    } else if (deadline) {
      const double secs = std::chrono::duration<double>(*deadline - std::chrono::steady_clock::now()).count();
      if (secs > 0) glfwWaitEventsTimeout(secs);
      else glfwPollEvents();
    } else {
      glfwWaitEvents();
    }
    const bool due = repaint.take_due(std::chrono::steady_clock::now());
    if (input_seen_) {
      input_seen_ = false;
      settle = kSettleFrames;
      quiet = 0;
      quiet_needed = 2;
    } else if (due && settle == 0) {
      settle = kSettleFrames;
      quiet = 0;
      quiet_needed = 1;
    }
    need = settle > 0 || due || input_left_ || !ctx_->impl().pending_screenshots.empty() ||
           ctx_->impl().screenshot_requested;
    if (!need) {
      if (trim_at_ && std::chrono::steady_clock::now() >= *trim_at_) {
        trim_at_.reset();
        settled();
      }
      continue;
    }
    trim_at_.reset();
    const bool changed = frame();
    if (ctx_->close_requested()) break;
    quiet = changed ? 0 : quiet + 1;
    settle = quiet >= quiet_needed ? 0 : std::max(settle - 1, 0);
    // Frames that asked for more work keep the loop awake through the repaint state.
    need = settle > 0 || input_left_ || !ctx_->impl().pending_screenshots.empty();
    if (!need) trim_at_ = std::chrono::steady_clock::now() + kIdleBeforeTrim;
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
  base::use_window_heaps();
  WindowShell shell(options);
  return shell.run(create);
}

}  // namespace vo::gui
