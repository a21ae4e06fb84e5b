#pragma once
// Internal: faces, the layout engine and the glyph atlas behind Context.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "vo/gui/fonts.h"
#include "vo/gui/galley.h"

namespace vo::gui::detail {

struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary();
  ~FtLibrary();
  FtLibrary(const FtLibrary&) = delete;
  FtLibrary& operator=(const FtLibrary&) = delete;
};

// One opened font: FreeType for rasterising, HarfBuzz for mapping, shaping and extents.
struct Face {
  std::string name;
  FontData data;
  std::uint64_t serial = 0;  // unique per opened face, keys the glyph atlas
  std::shared_ptr<FtLibrary> library;
  FT_Face ft = nullptr;
  hb_font_t* hb = nullptr;
  unsigned upem = 1000;
  float ascender = 800;  // font units, ascender positive
  float descender = 200;  // font units, below the baseline, positive
  float line_gap = 0;

  Face() = default;
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // Glyph of `cp`, 0 when unmapped.
  std::uint32_t glyph_of(char32_t cp) const;
  // Points per font unit at `size` points (tweak included).
  float scale(float size) const { return size * data.tweak.scale / static_cast<float>(upem); }
};

// Opens the face, or null when FreeType or HarfBuzz cannot read it.
std::shared_ptr<Face> open_face(const std::shared_ptr<FtLibrary>& lib, const std::string& name,
                                const FontData& data);

class FontSet {
 public:
  explicit FontSet(std::shared_ptr<FtLibrary> lib) : lib_(std::move(lib)) {}
  std::vector<std::string> install(FontDefinitions defs);
  const FontDefinitions& definitions() const { return defs_; }
  // The loaded faces of a family, in order (fonts that failed to open are left out).
  const std::vector<std::shared_ptr<Face>>& family(std::string_view name) const;

 private:
  std::shared_ptr<FtLibrary> lib_;
  FontDefinitions defs_;
  std::map<std::string, std::shared_ptr<Face>, std::less<>> faces_;
  std::map<std::string, std::vector<std::shared_ptr<Face>>, std::less<>> families_;
  std::vector<std::shared_ptr<Face>> empty_;
};

Galley layout_text(const FontSet& fonts, const LayoutJob& job);

// ---- glyph atlas ---------------------------------------------------------------------------

struct AtlasGlyph {
  int page = -1;  // -1: nothing to draw
  int x = 0, y = 0, w = 0, h = 0;
  int left = 0;  // bitmap offset from the pen position, pixels (right)
  int top = 0;   // and up from the baseline
  bool color = false;
};

struct AtlasPage {
  int side = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha
  int shelf_x = 0, shelf_y = 0, shelf_h = 0;
  bool dirty = true;
  ImTextureID texture = nullptr;
};

class GlyphAtlas {
 public:
  // At most 8 pages (128 MiB at 2048 x 2048): beyond that the atlas starts over.
  static constexpr int kMaxPages = 8;
  explicit GlyphAtlas(int page_side) : side_(page_side) {}
  // Rasterises (once) the glyph at `pixel_size` pixels per em, and marks it used this frame.
  const AtlasGlyph& get(const Face& face, std::uint32_t glyph, float pixel_size);
  std::vector<AtlasPage>& pages() { return pages_; }
  const std::vector<AtlasPage>& pages() const { return pages_; }
  // Set when the pages are full; the atlas is emptied at the start of the next frame.
  bool full() const { return full_; }
  void clear();
  int page_side() const { return side_; }
  // The frame that the following get() calls draw.
  void set_frame(std::uint64_t frame) { frame_ = frame; }
  // Keeps only the glyphs used since frame `since`, packed anew, when that takes fewer pages
  // than now; the others are rasterised again when next asked for. Returns whether the pages
  // were replaced (their textures are then the caller's to free; the new pages have none).
  bool trim(std::uint64_t since);

 private:
  struct Entry {
    AtlasGlyph glyph;
    std::uint64_t used = 0;  // the last frame that drew it
  };
  using Key = std::tuple<std::uint64_t, std::uint32_t, int>;
  bool place(int w, int h, int& page, int& x, int& y);
  int side_;
  std::vector<AtlasPage> pages_;
  std::map<Key, Entry> entries_;
  bool full_ = false;
  std::uint64_t frame_ = 0;
};

}  // namespace vo::gui::detail
