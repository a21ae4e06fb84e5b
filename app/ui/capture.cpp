/*
 * Writes window screenshots as PNG files and drives a scripted run through a fixed list of scenes.
 * from_env or from_values starts a capture only when a screenshot directory is given; each frame
 * tick waits until the scene has been applied and readiness has held for the settle time, then
 * asks for a screenshot or, with images off, just logs the visit. consume receives the
 * screenshots, writes each with write_png (converted to straight alpha, under a temporary name)
 * and moves to the next scene; a stage that outlasts the timeout fails the run and closes the
 * window. Helpers pick the library families the Arabic and symbol scenes show, and scene_ready
 * combines the app's busy flags.
 */
#include "ui/capture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <system_error>
#include <vector>

#include "library/model.h"
#include "library/rows.h"
#include "vo/base/path.h"
#include "vo/base/unicode.h"

namespace vofont {

// ---- straight alpha and PNG -------------------------------------------------------------------

void straighten_pixel(std::uint8_t* px) {
  // Turns a premultiplied RGBA pixel into straight alpha; fully transparent and fully opaque
  // pixels need no change.
  const std::uint8_t a = px[3];
  if (a == 0 || a == 255) return;
  const float scale = 255.0f / static_cast<float>(a);
  for (int c = 0; c < 3; ++c) {
    // Each channel is divided by alpha and rounded: a value of 64 at alpha 128 becomes 64 ×
    // 255/128 + 0.5 = 128; the clamp keeps channels that exceed alpha at 255.
    const float v = std::min(255.0f, std::max(0.0f, static_cast<float>(px[c]) * scale + 0.5f));
    px[c] = static_cast<std::uint8_t>(v);
  }
}

void straighten_row(std::span<std::uint8_t> rgba) {
  // Works in whole 4-byte steps; a trailing partial pixel is left untouched.
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) straighten_pixel(&rgba[i]);
}

namespace {

// libpng reports errors through a callback that must not return; it throws this, which
// write_png catches before leaving (libpng's frames carry unwind tables on this platform).
struct PngFailure {
  std::string message;
};

// A null message becomes "error"; throwing is how control leaves libpng without returning.
[[noreturn]] void png_fail(png_structp, png_const_charp message) { throw PngFailure{message ? message : "error"}; }
// Warnings are ignored.
void png_warn(png_structp, png_const_charp) {}

void png_put(png_structp png, png_bytep data, std::size_t length) {
  auto* f = static_cast<std::FILE*>(png_get_io_ptr(png));
  // A short write reports errno's text through png_error, which reaches png_fail and ends the
  // write with a PngFailure.
  if (std::fwrite(data, 1, length, f) != length) png_error(png, std::strerror(errno));
}

void png_flush(png_structp png) {
  auto* f = static_cast<std::FILE*>(png_get_io_ptr(png));
  // A failed flush ends the write the same way.
  if (std::fflush(f) != 0) png_error(png, std::strerror(errno));
}

}  // namespace

std::expected<void, std::string> write_png(const std::filesystem::path& path, const vo::gui::Image& image) {
  // Clamping a negative width to 0 before the cast keeps the stride meaningful until the check
  // below rejects it.
  const std::size_t stride = static_cast<std::size_t>(std::max(image.width, 0)) * 4;
  // The buffer must hold exactly width × 4 × height bytes: a 2×3 image needs 24.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != stride * static_cast<std::size_t>(image.height))
    return std::unexpected("image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                           " pixels with " + std::to_string(image.rgba.size()) + " bytes");
  // Written under a temporary name and renamed, so a failed write never leaves a truncated
  // image under the real name.
  std::filesystem::path temporary = path;
  temporary += ".partial";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) return std::unexpected(std::string("cannot create the file: ") + std::strerror(errno));
  // Error and warning callbacks are set at creation, so a failure from here on throws PngFailure.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::expected<void, std::string> result;
  if (png == nullptr || info == nullptr) {
    result = std::unexpected("cannot start the PNG encoder");
  } else {
    try {
      png_set_write_fn(png, f, png_put, png_flush);
      png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                   PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      // Each row is copied because straightening changes bytes in place and the image is const.
      std::vector<std::uint8_t> row(stride);
      for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.rgba.data() + stride * static_cast<std::size_t>(y), stride, row.data());
        straighten_row(row);
        png_write_row(png, row.data());
      }
      png_write_end(png, nullptr);
    } catch (const PngFailure& e) {
      result = std::unexpected(e.message);
    }
  }
  // Each struct is destroyed only if it was created; null is passed for any that was not.
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // A close error is recorded only if nothing failed earlier, so the first error is the one
  // reported.
  if (std::fclose(f) != 0 && result) result = std::unexpected(std::string("cannot finish the file: ") + std::strerror(errno));
  std::error_code ec;
  if (result) {
    // Only a fully written and closed file is renamed onto the real name.
    std::filesystem::rename(temporary, path, ec);
    if (ec) result = std::unexpected("cannot rename the finished file: " + ec.message());
  }
  // On any failure the partial file is removed; an error from removing it is ignored.
  if (!result) std::filesystem::remove(temporary, ec);
  return result;
}

// ---- scenes ------------------------------------------------------------------------------------

namespace {

bool ascii_iequal(std::string_view a, std::string_view b) {
  // The size check first avoids lowering strings that cannot match.
  return a.size() == b.size() && vo::base::ascii_lower(a) == vo::base::ascii_lower(b);
}

template <class Pred>
std::optional<std::size_t> first_family(const Library& library, Pred pred) {
  for (std::size_t i = 0; i < library.families.size(); ++i)
    if (pred(library.families[i])) return i;
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> arabic_scene_family(const Library& library) {
  // Preference order: a family named "amiri" in any case, then the two named families, then the
  // first family supporting "ar".
  if (auto i = first_family(library, [](const Family& f) { return vo::base::to_lower(f.name) == "amiri"; })) return i;
  for (const std::string_view name : {"Noto Naskh Arabic", "Arabic Typesetting"})
    if (auto i = first_family(library, [name](const Family& f) { return ascii_iequal(f.name, name); })) return i;
  return first_family(library, [&](const Family& f) { return family_support(f, library.faces, "ar") != nullptr; });
}

// Prefers a family named Webdings in any ASCII case, otherwise the first whose representative face
// has a symbol cmap.
std::optional<std::size_t> symbol_scene_family(const Library& library) {
  if (auto i = first_family(library, [](const Family& f) { return ascii_iequal(f.name, "Webdings"); })) return i;
  return first_family(library, [&](const Family& f) {
    // The representative index is bounds-checked before use.
    return f.representative < library.faces.size() &&
           library.faces[f.representative].cmap_kind.tag == vo::fontindex::CmapKind::Tag::Symbol;
  });
}

bool scene_ready(const SceneState& s) {
  // Ready means nothing is scanning or busy; with the preview open it must not be waiting, and a
  // glyph map on the glyphs tab must be neither loading nor pending.
  if (s.rescanning || s.fonts_busy) return false;
  if (!s.preview_open) return true;
  if (s.preview_waiting) return false;
  if (!s.has_glyph_map || !s.glyphs_tab) return true;
  return !s.map_loading && !s.map_pending;
}

// ---- the window -------------------------------------------------------------------------------

vo::gui::WindowOptions window_options(const char* screenshot_dir) {
  vo::gui::WindowOptions o;
  // Only a capture run fixes the inner size, so every screenshot has the same dimensions.
  if (screenshot_dir != nullptr) o.inner_size = {kCaptureWindowWidth, kCaptureWindowHeight};
  return o;
}

vo::gui::WindowOptions window_options_from_env() { return window_options(std::getenv(kScreenshotDirVariable)); }

// ---- the script --------------------------------------------------------------------------------

std::optional<Capture> Capture::from_env(std::ostream& out, Clock::time_point now) {
  return from_values(std::getenv(kScreenshotDirVariable), std::getenv(kCaptureImagesVariable), out, now);
}

std::optional<Capture> Capture::from_values(const char* directory, const char* images, std::ostream& out,
                                            Clock::time_point now) {
  // No directory means no capture at all.
  if (directory == nullptr) return std::nullopt;
  Capture c;
  c.directory = directory;
  std::error_code ec;
  // A directory that cannot be created is reported on `out` and the capture is not started.
  std::filesystem::create_directories(c.directory, ec);
  if (ec) {
    out << "VOFONT_CAPTURE error=" << vo::base::display(c.directory) << ": " << ec.message() << std::endl;
    return std::nullopt;
  }
  c.stage_started = now;
  // Images are on unless the variable is exactly "0".
  c.images = !(images != nullptr && std::string_view(images) == "0");
  c.out = &out;
  return c;
}

void Capture::next_scene(Clock::time_point now) {
  // Moving to the next scene clears every per-stage flag and restarts the stage clock.
  ++index;
  applied = false;
  requested = false;
  ready_since.reset();
  stage_started = now;
}

void Capture::mark_applied(Clock::time_point now) {
  applied = true;
  // The timeout counts again from the moment the scene was applied, and readiness must be seen
  // afresh.
  stage_started = now;
  ready_since.reset();
}

void Capture::consume(vo::gui::Context& ctx, Clock::time_point now) { consume_images(ctx.input().screenshots, now); }

void Capture::consume_images(std::span<const vo::gui::Image> shots, Clock::time_point now) {
  for (const vo::gui::Image& shot : shots) {
    // Checked per shot, so extra shots after the last scene are dropped.
    if (done()) return;  // late screenshots are dropped
    const std::filesystem::path file = directory / (std::string(scene().name) + ".png");
    if (auto written = write_png(file, shot)) {
      *out << "VOFONT_CAPTURE saved=" << vo::base::display(file) << " width=" << shot.width
           << " height=" << shot.height << std::endl;
    } else {
      *out << "VOFONT_CAPTURE error=" << vo::base::display(file) << ": " << written.error() << std::endl;
      // A failed write marks the run failed but still moves on to the next scene.
      failed = true;
    }
    next_scene(now);
  }
}

void Capture::tick(vo::gui::Context& ctx, bool ready, Clock::time_point now) {
  if (done()) {
    *out << "VOFONT_CAPTURE complete=" << kScenes.size() << " directory=" << vo::base::display(directory)
         << std::endl;
    // After the last scene the summary line is printed and the window is asked to close.
    ctx.send_close_command();
    return;
  }
  // The first scene's clock starts with the capture, so a slow scan counts against it.
  if (now - stage_started > kSceneTimeout) {
    *out << "VOFONT_CAPTURE timed_out_stage=" << index << std::endl;
    failed = true;
    ctx.send_close_command();
    return;
  }
  if (!ready) {
    ready_since.reset();
  } else {
    if (!ready_since) ready_since = now;
    // A shot is requested only once per scene, after the scene is applied and readiness has held
    // without a break for longer than kSettleTime.
    if (!requested && applied && now - *ready_since > kSettleTime) {
      // With images off, the visit is logged and the run moves straight to the next scene.
      if (!images) {
        *out << "VOFONT_CAPTURE visited=" << scene().name << std::endl;
        next_scene(now);
        ctx.request_repaint();
        return;
      }
      ctx.send_screenshot_command();
      requested = true;
    }
  }
  // A delayed repaint keeps frames coming while waiting, so the timeout and settle checks keep
  // running.
  ctx.request_repaint_after(kWaitRepaint);
}

}  // namespace vofont
