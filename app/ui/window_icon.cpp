/*
 * Decodes the PNG icon that is linked into the program into one RGBA image for the window, using
 * libpng's simplified read interface, and returns no image when either read step fails.
 */
#include "ui/window_icon.h"

#include <png.h>

#include <cstring>

extern "C" const unsigned char vo_app_icon_png[];
extern "C" const unsigned long long vo_app_icon_png_size;

namespace vofont {

std::vector<vo::gui::IconImage> app_window_icons() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, vo_app_icon_png, static_cast<png_size_t>(vo_app_icon_png_size)))
    return {};
  image.format = PNG_FORMAT_RGBA;
  vo::gui::IconImage icon;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  // The size is taken after the format is set to RGBA, so it is four bytes a pixel: a 128×128 icon
  // takes 65,536 bytes.
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return {std::move(icon)};
}

}  // namespace vofont
