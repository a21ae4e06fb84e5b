#pragma once
// The toolkit context: one per window, or one without a window (tests, the headless audit).
// It owns the ImGui context, the text engine (fonts, shaping, layout cache, glyph atlas),
// textures, per-context memory, the frame's input and the repaint, screenshot and close
// commands. Everything but the Repainter is for the interface thread only.
#include <chrono>
#include <cmath>
#include <expected>
#include <span>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/gui/fonts.h"
#include "vo/gui/galley.h"
#include "vo/gui/memory.h"
#include "vo/gui/types.h"

#include <imgui.h>

namespace vo::gui {

namespace detail {
struct RepaintState;
}

// A handle on the repaint request that worker threads may keep and use from any thread.
// It stays valid after the window is gone (requests then do nothing).
class Repainter {
 public:
  Repainter() = default;
  void request_repaint() const;
  void request_repaint_after(std::chrono::milliseconds delay) const;

 private:
  friend class Context;
  explicit Repainter(std::shared_ptr<detail::RepaintState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::RepaintState> state_;
};

// Keys the program reacts to itself (ImGui handles text editing on its own).
enum class Key : std::uint8_t {
  Left, Right, Up, Down, Enter, Space, Escape, Tab, Backspace, Delete, Home, End, PageUp, PageDown,
  A, C, F, V, X, Z
};

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;  // Command on macOS
  bool operator==(const Modifiers&) const = default;
};

struct KeyPress {
  Key key;
  Modifiers mods;
};

// What the frame starts from. The window shell fills it; a windowless context takes it from
// the caller (tests inject keys and screen sizes through it).
struct RawInput {
  Vec2 screen_size{1280, 840};  // points
  float pixels_per_point = 1.0f;
  double delta_seconds = 1.0 / 60.0;
  std::vector<KeyPress> keys;
  bool any_key = false;  // set by the window for keys that are not in Key
  std::string text;  // typed text (windowless contexts; the window's comes through ImGui)
};

// The input of the current frame, beyond what ImGui's IO holds (pointer, clicks, text).
struct FrameInput {
  Vec2 screen_size;
  float pixels_per_point = 1.0f;
  std::vector<KeyPress> keys;     // presses (and repeats) in order; consume_key removes them
  bool any_key = false;            // some key went down this frame (mapped to Key or not)
  bool any_click = false;          // some mouse button went down this frame
  std::optional<Vec2> pointer;     // where the pointer is, when it is over the window
  std::vector<Image> screenshots;  // delivered screenshots, RGBA with premultiplied alpha
};

// A texture that ImGui can draw (ImGui::Image, ImDrawList::AddImage).
struct Texture {
  ImTextureID id = nullptr;
  int width = 0;
  int height = 0;
};

// Which text style a widget uses; the fonts behind them are set by the application.
enum class TextStyle : std::uint8_t { Body, Button, Small, Heading, Monospace };

struct Style {
  FontId body = FontId::proportional(13.0f);
  FontId button = FontId::proportional(13.0f);
  FontId small = FontId::proportional(11.0f);
  FontId heading = FontId::proportional(18.0f);
  FontId monospace = FontId::monospace(13.0f);
  Color text = Color::rgb(220, 220, 220);     // normal text
  Color strong_text = Color::white();         // strong text
  Color weak_text = Color::rgb(140, 140, 140);
  const FontId& font(TextStyle s) const;
};

class Context {
 public:
  // A context without a window: nothing is ever rendered, everything else works.
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  bool has_window() const;

  // ---- fonts and text -------------------------------------------------------------------
  // Replaces the whole font set. Returns the names of fonts whose data could not be opened
  // (they map no character). Cached layouts are dropped.
  std::vector<std::string> set_fonts(FontDefinitions definitions);
  const FontDefinitions& fonts() const;
  // Increased by one whenever set_fonts installs a set.
  std::uint64_t fonts_generation() const;
  // True when some font of the family maps `cp` to a non-zero glyph.
  bool family_maps(std::string_view family, char32_t cp) const;
  // Lays the job out (cached by job; entries unused during the last frame are dropped).
  GalleyPtr layout(const LayoutJob& job);
  GalleyPtr layout(std::string_view text, const FontId& font, Color color = Color::placeholder(),
                   float wrap_width = kNoWrap);

  // ---- painting ---------------------------------------------------------------------------
  // Draws the galley with its top-left at `pos`. Text whose colour is the placeholder takes
  // `fallback`. Returns the range of vertices added so that callers can recolour them.
  struct VertexRange {
    ImDrawList* list = nullptr;
    int begin = 0;
    int end = 0;
  };
  VertexRange paint_galley(ImDrawList* list, Vec2 pos, const Galley& galley, Color fallback);
  // Multiplies the colour (alpha included) of each vertex by factor(x, y), clamped to [0, 1].
  template <class F>
  static void scale_vertex_colors(const VertexRange& r, F factor);

  // The glyph atlas pages (straight-alpha RGBA), for inspection.
  int atlas_page_count() const;
  Image atlas_page(int index) const;
  // Lets go of the glyph pages that the last frame's glyphs do not need: they are packed anew
  // when that takes fewer pages, and glyphs not drawn by it are rasterised again when next
  // drawn. For between frames, once the window has settled (not every frame: it copies pixels).
  void trim_glyph_atlas();

  // ---- textures ---------------------------------------------------------------------------
  // Creates or replaces the texture called `name` from premultiplied RGBA pixels, with
  // linear filtering. Fails on a size that does not match or exceeds the texture cap.
  std::expected<Texture, Error> load_texture(std::string_view name, std::span<const std::uint8_t> rgba,
                                             int width, int height);
  std::optional<Texture> texture(std::string_view name) const;
  void free_texture(std::string_view name);
  int max_texture_side() const;

  // ---- memory, input, commands -------------------------------------------------------------
  Memory& memory();
  const FrameInput& input() const;
  // Removes the first press of `key` with exactly `mods` from this frame's input.
  bool consume_key(Key key, Modifiers mods = {});
  bool key_pressed(Key key, Modifiers mods = {}) const;
  float pixels_per_point() const;
  Style& style();
  const Style& style() const;
  // Seconds since the context was created, as of the frame's start.
  double time() const;

  void copy_text(std::string_view text);  // to the clipboard
  std::string clipboard_text() const;

  Repainter repainter() const;
  void request_repaint();
  void request_repaint_after(std::chrono::milliseconds delay);
  // The next rendered frame is read back and delivered in the following frame's input.
  void send_screenshot_command();
  // Ends the window's loop after this frame.
  void send_close_command();
  bool close_requested() const;

  // ---- frames -----------------------------------------------------------------------------
  // Runs one whole ImGui frame without a window (windowless contexts only): begin, `ui`, end.
  template <class F>
  void run_frame(F&& ui, RawInput input = {}) {
    begin_frame(std::move(input));
    ui(*this);
    end_frame();
  }
  void begin_frame(RawInput input);
  void end_frame();
  std::uint64_t frame_number() const;

  // The widgets that took clicks in the last finished frame (vo::gui::allocate with
  // Sense::Click, visible part only), by their id text, in drawing order: what drives the
  // window from outside (tests, automation) clicks on.
  struct Clickable {
    std::string id;
    Rect rect;
  };
  const std::vector<Clickable>& clickables() const;
  void note_clickable(std::string_view id, const Rect& rect);

  // Files and folders dropped on the window since the last call, as the platform names them.
  std::vector<std::string> take_dropped_paths();
  // What the window's drop callback calls (and tests, to drop without a drag source).
  void drop_paths(std::vector<std::string> paths);

  // Internal: the window shell's access to the context's state.
  struct Impl;
  Impl& impl() { return *impl_; }
  class WindowTag {
    WindowTag() = default;
    friend class WindowShell;
  };
  Context(WindowTag, void* glfw_window);

 private:
  std::unique_ptr<Impl> impl_;
};

template <class F>
void Context::scale_vertex_colors(const VertexRange& r, F factor) {
  if (!r.list) return;
  for (int i = r.begin; i < r.end; ++i) {
    ImDrawVert& v = r.list->VtxBuffer[i];
    float f = factor(v.pos.x, v.pos.y);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    Color c = Color::from_u32(v.col);
    auto m = [f](std::uint8_t x) { return static_cast<std::uint8_t>(std::lround(x * f)); };
    v.col = Color{m(c.r), m(c.g), m(c.b), m(c.a)}.to_u32();
  }
}

}  // namespace vo::gui
