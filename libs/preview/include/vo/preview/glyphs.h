#pragma once
// Pictures of glyphs, drawn on the CPU for faces that cannot be shown as text and for the
// character map. Outlines come from the font through a bounded pen; colour and bitmap strikes
// are read by our own bounded code and their PNGs decoded under fixed limits.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace vo::preview {

inline constexpr int kCellSize = 64;          // pixels of one page cell
inline constexpr int kGlyphBox = 56;          // glyph box centred in the cell
inline constexpr int kOutlinePixelsPerEm = 64;
inline constexpr int kStrikeSize = 64;        // the bitmap strike asked for
inline constexpr std::size_t kMaxPathElements = 8192;
inline constexpr int kMaxBitmapSide = 1024;
inline constexpr std::size_t kMaxEmbeddedPngBytes = 4'194'304;
inline constexpr std::size_t kPngWorkingMemory = 8 * 1024 * 1024;
inline constexpr int kMaxPageColumns = 8;
inline constexpr int kMaxPageRows = 8;
inline constexpr std::size_t kPreviewPageGlyphs = 16;  // the loader's 8 x 2 page
inline constexpr int kPreviewPageColumns = 8;
inline constexpr int kPreviewPageRows = 2;

struct PathElement {
  enum class Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
  Kind kind = Kind::Move;
  // Move/Line use p[0]; Quad p[0] (control), p[1]; Cubic p[0], p[1], p[2].
  std::array<std::pair<double, double>, 3> p{};
};

// Receives outline commands in font units scaled to the draw size, y up, and stores them
// with y down. Refuses non-finite points, elements before a move and paths past the limit;
// a failed pen's path is never used.
class BoundedPen {
 public:
  void move_to(double x, double y);
  void line_to(double x, double y);
  void quad_to(double cx, double cy, double x, double y);
  void cubic_to(double c1x, double c1y, double c2x, double c2y, double x, double y);
  void close();

  const std::vector<PathElement>& path() const { return path_; }
  bool failed() const { return failed_; }

 private:
  void push(const PathElement& e, std::size_t points);
  std::vector<PathElement> path_;
  bool failed_ = false;
};

// Finite, strictly positive bounding box and at least one line or curve.
bool path_drawable(const std::vector<PathElement>& path);

// One coverage byte per pixel, rows top to bottom, already reduced to fit the glyph box.
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
};

// A bitmap as a strike stores it, before decoding.
struct StrikeImage {
  enum class Format : std::uint8_t {
    Bgra,       // 32-bit BGRA, rows of width * 4 bytes
    MaskBytes,  // 1/2/4/8 bits per pixel, each row starting on a byte
    MaskBits,   // 1/2/4/8 bits per pixel, rows packed without padding
    Png,
    Other,
  };
  Format format = Format::Other;
  int width = 0;   // as the strike claims (for PNG: the size the image must have)
  int height = 0;
  int bit_depth = 8;  // masks only
  std::span<const std::uint8_t> data;
};

// What glyph pictures read from a face. FontGlyphs is the real one; tests may give others.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Draws glyph g at kOutlinePixelsPerEm, unhinted, into the pen; false when the face has no
  // outline for it (or the reader failed).
  virtual bool outline(std::uint32_t glyph, BoundedPen& pen) const = 0;
  // The glyph's image in the strike chosen for kStrikeSize; none when there is none.
  virtual std::optional<StrikeImage> strike(std::uint32_t glyph) const = 0;
};

// A face opened for glyph pictures: FreeType outlines plus our own strike reader (CBLC/CBDT,
// EBLC/EBDT, sbix) and the character map. Keeps a view of `bytes`: keep them alive.
class FontGlyphs final : public GlyphSource {
 public:
  static std::unique_ptr<FontGlyphs> open(std::span<const std::uint8_t> bytes, std::uint32_t index);
  ~FontGlyphs() override;
  bool outline(std::uint32_t glyph, BoundedPen& pen) const override;
  std::optional<StrikeImage> strike(std::uint32_t glyph) const override;

  std::uint32_t glyph_count() const;  // maxp
  // The chosen character map's glyph for cp (0 when unmapped).
  std::uint32_t glyph_of(char32_t cp) const;
  // Every mapping in the map's own order; stops when f returns false.
  template <class F>
  void walk(F&& f) const;
  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  FontGlyphs() = default;
  void walk_impl(const std::function<bool(char32_t, std::uint32_t)>& f) const;
  std::unique_ptr<Impl> impl_;
};

template <class F>
void FontGlyphs::walk(F&& f) const {
  walk_impl(std::function<bool(char32_t, std::uint32_t)>(std::forward<F>(f)));
}

struct DrawableGlyph {
  std::variant<std::monostate, std::vector<PathElement>, GlyphBitmap> value;
  bool drawable() const { return value.index() != 0; }
  const std::vector<PathElement>* outline() const { return std::get_if<1>(&value); }
  const GlyphBitmap* bitmap() const { return std::get_if<2>(&value); }
};

DrawableGlyph drawable_glyph(const GlyphSource& source, std::uint32_t glyph);

// The coverage of a strike image reduced to fit the glyph box; none when it is refused
// (size, data length, format, every pixel blank, undecodable PNG).
std::optional<GlyphBitmap> strike_bitmap(const StrikeImage& image);

// RGBA (straight) of an embedded PNG under the limits above; none for anything refused.
struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};
std::optional<DecodedPng> decode_png(std::span<const std::uint8_t> png);

// A page of glyph pictures: white glyphs (premultiplied RGBA) in 64 x 64 cells.
struct GlyphGrid {
  int width = 0;   // columns * 64
  int height = 0;  // rows * 64
  std::vector<std::uint8_t> image;  // RGBA, premultiplied
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;  // (code point, glyph) in cell order
  // Cells (indices into `cells`, ascending) whose glyph has an outline that draws nothing:
  // left blank, for the viewer to mark as empty glyphs.
  std::vector<std::size_t> empty_cells;
  std::size_t bytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }
};

using CodeGlyphs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The first `limit` mapped characters whose glyph is drawable, in character-map order; none
// when the face, its maxp or its cmap cannot be read.
std::optional<CodeGlyphs> mapped_characters_limit(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                                  std::uint32_t glyph_count, std::size_t limit);

// The page of `cells` in `columns` x `rows` cells; none when the page size does not hold them
// or the face cannot be opened. A glyph whose outline draws nothing is an empty cell of the
// page (GlyphGrid::empty_cells), never the page's refusal.
std::optional<GlyphGrid> render_page(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                     const CodeGlyphs& cells, int columns, int rows);

// The loader's page: the first 16 drawable mapped characters in 8 columns x 2 rows; none when
// not one of them draws anything.
std::optional<GlyphGrid> render(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                std::uint32_t glyph_count);

}  // namespace vo::preview
