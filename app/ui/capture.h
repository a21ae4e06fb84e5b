#pragma once
// Scripted screenshots: with VOFONT_SCREENSHOT_DIR set, once the scan has finished the window
// steps through ten scenes (the grid in both orders, an Arabic family's languages and glyphs,
// a symbol font's glyphs; English then Arabic), waits until each has settled, writes a PNG
// per scene (or only visits them with VOFONT_CAPTURE_IMAGES=0) and closes itself. Progress is
// written to standard error as "VOFONT_CAPTURE ..." lines. Interface thread only.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/text_table.h"
#include "vo/gui/context.h"
#include "vo/gui/types.h"
#include "vo/gui/window.h"

namespace vofont {

struct Library;

enum class SceneKind : std::uint8_t { GridByLanguage, GridAz, ArabicPreview, ArabicGlyphs, SymbolGlyphs };

struct Scene {
  std::string_view name;  // also the image's file name, without ".png"
  Lang lang;
  SceneKind kind;
};

inline constexpr std::array<Scene, 10> kScenes = {{
    {"en-grid-language", Lang::English, SceneKind::GridByLanguage},
    {"en-grid-az", Lang::English, SceneKind::GridAz},
    {"en-arabic-languages", Lang::English, SceneKind::ArabicPreview},
    {"en-arabic-glyphs", Lang::English, SceneKind::ArabicGlyphs},
    {"en-symbol-glyphs", Lang::English, SceneKind::SymbolGlyphs},
    {"ar-grid-language", Lang::Arabic, SceneKind::GridByLanguage},
    {"ar-grid-az", Lang::Arabic, SceneKind::GridAz},
    {"ar-arabic-languages", Lang::Arabic, SceneKind::ArabicPreview},
    {"ar-arabic-glyphs", Lang::Arabic, SceneKind::ArabicGlyphs},
    {"ar-symbol-glyphs", Lang::Arabic, SceneKind::SymbolGlyphs},
}};

inline constexpr std::chrono::seconds kSceneTimeout{45};
inline constexpr std::chrono::milliseconds kSettleTime{650};
inline constexpr std::chrono::milliseconds kWaitRepaint{80};
inline constexpr float kGlyphSceneSize = 48.0f;

inline constexpr const char* kScreenshotDirVariable = "VOFONT_SCREENSHOT_DIR";
inline constexpr const char* kCaptureImagesVariable = "VOFONT_CAPTURE_IMAGES";

// The window's inner size while capturing (logical points), so that every run's images match.
inline constexpr float kCaptureWindowWidth = 1646.0f;
inline constexpr float kCaptureWindowHeight = 1067.0f;

// The program's window options: the capture's size when the folder variable is set (even to
// the empty text), the toolkit's defaults otherwise. `screenshot_dir` null: not set.
vo::gui::WindowOptions window_options(const char* screenshot_dir);
// The same from the program's environment.
vo::gui::WindowOptions window_options_from_env();

// One premultiplied RGBA pixel to straight alpha, in place: alpha 0 and 255 stay as they are;
// otherwise c becomes trunc(min(255, max(0, c * (255 / a) + 0.5))) in single precision.
void straighten_pixel(std::uint8_t* px);
// Every pixel of a row (4 bytes each).
void straighten_row(std::span<std::uint8_t> rgba);

// Writes the premultiplied image as an 8-bit RGBA PNG with straight alpha, one row at a time,
// to "<path>.partial", then renames it over `path`; on failure neither a partial file nor a
// changed `path` is left. The message says what failed.
std::expected<void, std::string> write_png(const std::filesystem::path& path, const vo::gui::Image& image);

// The family the Arabic scenes preview: "Amiri" (full lower-casing), else "Noto Naskh Arabic",
// else "Arabic Typesetting" (ASCII case-insensitive), else the first family supporting "ar".
std::optional<std::size_t> arabic_scene_family(const Library& library);
// The family the symbol scenes preview: "Webdings" (ASCII case-insensitive), else the first
// family whose representative face has a symbol character map.
std::optional<std::size_t> symbol_scene_family(const Library& library);

// What the readiness test looks at, gathered from the application each frame.
struct SceneState {
  bool rescanning = false;
  bool fonts_busy = false;       // the preview font loader has pending requests or is dirty
  bool preview_open = false;
  bool preview_waiting = false;  // the previewed face's font has not arrived
  bool glyphs_tab = false;       // the preview shows its glyphs tab
  bool has_glyph_map = false;
  bool map_loading = false;      // the character map is loading its source
  bool map_pending = false;      // the character map waits for pages
};
bool scene_ready(const SceneState& s);

class Capture {
 public:
  using Clock = std::chrono::steady_clock;

  // From VOFONT_SCREENSHOT_DIR and VOFONT_CAPTURE_IMAGES; none when the folder variable is
  // absent or the folder cannot be created (an error line then).
  static std::optional<Capture> from_env(std::ostream& out, Clock::time_point now = Clock::now());
  // The same from the variables' values (null: not set).
  static std::optional<Capture> from_values(const char* directory, const char* images, std::ostream& out,
                                            Clock::time_point now);

  // Writes the screenshots delivered to this frame.
  void consume(vo::gui::Context& ctx, Clock::time_point now = Clock::now());
  void consume_images(std::span<const vo::gui::Image> shots, Clock::time_point now);
  // Advances the script: completion, time-out, settling, the screenshot request.
  void tick(vo::gui::Context& ctx, bool ready, Clock::time_point now = Clock::now());
  // The scene has been applied to the interface state; its clock restarts.
  void mark_applied(Clock::time_point now);

  bool done() const { return index >= kScenes.size(); }
  const Scene& scene() const { return kScenes[index]; }

  std::filesystem::path directory;
  Clock::time_point stage_started;
  std::optional<Clock::time_point> ready_since;
  std::size_t index = 0;
  bool applied = false;
  bool requested = false;
  bool images = true;
  bool failed = false;  // an image could not be written or a scene timed out: the run fails
  std::ostream* out = nullptr;

 private:
  void next_scene(Clock::time_point now);
};

}  // namespace vofont

namespace vofont {

class FontApp;

// Sets the interface state of the scene: language, filter, search, sort, the preview and its
// tab and size.
void apply_scene(FontApp& app, const Scene& scene);
// What the readiness test needs, read from the application.
SceneState scene_state(const FontApp& app);
// The frame's capture step: consume delivered screenshots, apply the next scene once the scan
// has finished, then advance the script.
void capture_step(FontApp& app, Capture& capture, vo::gui::Context& ctx,
                  Capture::Clock::time_point now = Capture::Clock::now());

}  // namespace vofont
