#pragma once
// Internal state of a Context, shared by the context and the window shell.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine.h"
#include "vo/gui/context.h"

struct GLFWwindow;

namespace vo::gui {

namespace detail {

// The repaint request, reachable from any thread.
struct RepaintState {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  GLFWwindow* window = nullptr;  // null without a window, and after the window is gone
  bool pending = false;
  std::optional<Clock::time_point> deadline;

  void request();
  void request_after(std::chrono::milliseconds delay);
  // True (and cleared) when a repaint is due at `now`.
  bool take_due(Clock::time_point now);
  std::optional<Clock::time_point> next_deadline();
  void detach();
};

}  // namespace detail

struct Context::Impl {
  explicit Impl(GLFWwindow* window);
  ~Impl();

  GLFWwindow* window = nullptr;
  ImGuiContext* imgui = nullptr;
  std::shared_ptr<detail::FtLibrary> ft;
  detail::FontSet fonts;
  std::uint64_t fonts_generation = 0;

  struct CacheEntry {
    GalleyPtr galley;
    std::uint64_t last_used = 0;
  };
  std::unordered_map<std::string, CacheEntry> galleys;
  detail::GlyphAtlas atlas;

  struct TextureEntry {
    Texture texture;
    unsigned gl_name = 0;
  };
  std::map<std::string, TextureEntry, std::less<>> textures;
  std::uintptr_t next_fake_texture = 1;
  int max_texture_side = 2048;

  Memory memory;
  FrameInput input;
  std::vector<KeyPress> pending_keys;       // from the window's callbacks
  bool pending_any_key = false;
  std::vector<Image> pending_screenshots;   // read back, delivered next frame
  bool screenshot_requested = false;
  bool close_requested = false;
  Style style;
  std::uint64_t frame = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  double time = 0;
  std::string clipboard;  // windowless contexts only
  std::shared_ptr<detail::RepaintState> repaint = std::make_shared<detail::RepaintState>();
  float imgui_font_ppp = 0;  // pixels per point ImGui's atlas was built for
  std::vector<Context::Clickable> clickables;       // being collected in this frame
  std::vector<Context::Clickable> last_clickables;  // of the last finished frame
  std::vector<std::string> dropped_paths;           // from the window's drop callback

  ImTextureID new_texture_id(unsigned& gl_name, int w, int h, const std::uint8_t* rgba);
  void update_texture(ImTextureID id, int w, int h, const std::uint8_t* rgba);
  void delete_texture(unsigned gl_name);
  // Uploads the glyph pages that changed (windowed only).
  void upload_atlas();
  // (Re)builds ImGui's own font atlas for `ppp` from the embedded interface fonts.
  void build_imgui_fonts(float ppp);
};

}  // namespace vo::gui
