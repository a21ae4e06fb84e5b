// Embedded PNG decoding under fixed limits. libpng reports errors through a callback that
// must not return; it throws, and the throw is caught right here.
#include <png.h>

#include <cstring>
#include <new>

#include "vo/preview/glyphs.h"

namespace vo::preview {
namespace {

// Decodes an embedded PNG into 8-bit RGBA pixels under fixed size and memory limits. libpng gets
// allocation hooks that count its working memory in a State, and a reader that takes bytes from
// the input span. Every libpng error reaches on_error, which throws PngFailure. decode_png catches
// that throw, and bad_alloc, then destroys the read structures on both paths and returns nullopt
// on failure. The State lives on decode_png's stack and must outlive the png struct, which is why
// the struct is destroyed before returning.
struct PngFailure {};

struct State {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  std::size_t allocated = 0;  // libpng's working memory in use
};

// Every allocation carries its size in front so that frees can be counted.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Refuses any request that would take the running total past kPngWorkingMemory. Because size was
// already checked against the limit, the subtraction cannot wrap. For example, with a limit of
// 100, allocated 80 and size 30, the test is 80 > 70, so the request is refused.
png_voidp counted_malloc(png_structp png, png_alloc_size_t size) {
  auto* st = static_cast<State*>(png_get_mem_ptr(png));
  if (size > kPngWorkingMemory || st->allocated > kPngWorkingMemory - size) return nullptr;
  auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!p) return nullptr;
  std::memcpy(p, &size, sizeof size);
  st->allocated += size;
  // The caller gets the pointer past the header. kHeader is max_align_t's alignment, so that
  // pointer stays suitably aligned.
  return p + kHeader;
}

void counted_free(png_structp png, png_voidp ptr) {
  if (!ptr) return;
  auto* p = static_cast<unsigned char*>(ptr) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, p, sizeof size);
  // The size stored in front of the block is subtracted from the total before the block is
  // released.
  if (auto* st = static_cast<State*>(png_get_mem_ptr(png))) st->allocated -= size;
  std::free(p);
}

// libpng must not get control back after an error, so this throws. The throw unwinds to the catch
// clauses in decode_png.
[[noreturn]] void on_error(png_structp, png_const_charp) { throw PngFailure{}; }
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* st = static_cast<State*>(png_get_io_ptr(png));
  // The check compares against the bytes left, not pos + n, so it cannot overflow. pos never
  // passes data.size().
  if (n > st->data.size() - st->pos) png_error(png, "truncated");
  std::memcpy(out, st->data.data() + st->pos, n);
  st->pos += n;
}

}  // namespace

std::optional<DecodedPng> decode_png(std::span<const std::uint8_t> bytes) {
  // Fewer than 8 bytes cannot hold the PNG signature. Oversized input is refused before libpng is
  // created.
  if (bytes.size() < 8 || bytes.size() > kMaxEmbeddedPngBytes) return std::nullopt;
  if (png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  State st{bytes, 0, 0};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning, &st,
                                             counted_malloc, counted_free);
  if (!png) return std::nullopt;
  png_infop info = nullptr;
  std::optional<DecodedPng> out;
  try {
    info = png_create_info_struct(png);
    if (!info) throw PngFailure{};
    // Limits before the header is read: a huge claimed size fails in png_read_info.
    png_set_user_limits(png, kMaxBitmapSide, kMaxBitmapSide);
    png_set_chunk_cache_max(png, 64);
    // A single chunk may use at most half the working-memory budget.
    png_set_chunk_malloc_max(png, kPngWorkingMemory / 2);
    png_set_read_fn(png, &st, read_bytes);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    // Zero sizes are refused here, and the side limit is checked again on the values actually
    // read.
    if (w == 0 || h == 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) throw PngFailure{};
    const int type = png_get_color_type(png, info);
    // These transforms bring every input to 8-bit RGB plus alpha: palettes and low bit depths are
    // expanded, 16-bit channels are stripped to 8, and gray becomes RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // An opaque alpha byte is added only when the image has neither an alpha channel nor tRNS. A
    // tRNS chunk already yields alpha through png_set_expand.
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Each output row must be exactly 4 bytes per pixel, or the row offsets into rgba would be
    // wrong.
    if (png_get_rowbytes(png, info) != std::size_t{w} * 4) throw PngFailure{};
    DecodedPng img;
    img.width = static_cast<int>(w);
    img.height = static_cast<int>(h);
    img.rgba.assign(std::size_t{w} * h * 4, 0);
    // Interlaced images are read once per pass over the same rows. With a single pass, each row is
    // read once.
    for (int p = 0; p < passes; ++p)
      for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, img.rgba.data() + std::size_t{y} * w * 4, nullptr);
    out = std::move(img);
  } catch (const PngFailure&) {
    out.reset();
  } catch (const std::bad_alloc&) {
    out.reset();
  }
  // info is passed only when it was created, and this cleanup runs whether decoding succeeded or
  // failed.
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return out;
}

}  // namespace vo::preview
