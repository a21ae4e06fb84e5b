#pragma once
// The character map of the preview panel: every character the face maps to a drawable glyph,
// under Unicode block headings, as pictures the face itself renders. A worker thread
// ("vofont-character-map") re-reads and verifies the file, lists the drawable characters and
// renders pages of 64 cells on request; the interface keeps at most 8 page textures and draws
// only the visible rows. The preview panel keeps its map while it is open.
//
// Sections: failure codes · messages · the worker's file read · GlyphMap · layout helpers.
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "ui/text_table.h"
#include "vo/base/channel.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"
#include "vo/gui/context.h"
#include "vo/preview/font_file.h"
#include "vo/preview/glyphs.h"

namespace vofont {

// ---- failure codes ---------------------------------------------------------------------------
// Why a face's character map cannot be shown. kUsable: it can.
enum class MapStatus : std::uint8_t {
  Unreachable = 0,  // the worker cannot be reached
  Unreadable = 1,   // open, metadata or read failed
  TooLarge = 2,     // over 32 MiB
  Changed = 3,      // digest differs from the indexed one
  Invalid = 4,      // the parser refuses the file
  FaceMissing = 5,  // no face of the file has the FaceId
  NoCharacterMap = 6,
  NothingDrawable = 7,
  Usable = 255,
};
std::string_view map_status_text(MapStatus status, Lang lang);

inline constexpr std::size_t kMapRequestCapacity = 8;
inline constexpr std::size_t kMapResultCapacity = 1;
inline constexpr std::size_t kPageCells = 64;  // 8 x 8
inline constexpr int kPageColumns = 8;
inline constexpr int kPageRows = 8;
inline constexpr std::size_t kMaxPageTextures = 8;
inline constexpr std::size_t kMaxPendingPages = 8;
inline constexpr std::uint64_t kMaxPage = (std::uint64_t{1} << 58) - 1;
// The worker's name, cut to what Linux keeps (15 bytes and the terminating zero).
inline constexpr const char* kMapThreadName = "vofont-character-map";
inline constexpr std::size_t kMaxThreadNameBytes = 15;

// ---- messages --------------------------------------------------------------------------------
using Cells = vo::preview::CodeGlyphs;  // (code point, glyph id) in character-map order
using SharedCells = std::shared_ptr<const Cells>;

struct MapSourceRequest {
  std::filesystem::path path;
  vo::fontindex::FaceId id;
  std::uint32_t glyph_count = 0;
};
struct MapPageRequest {
  std::uint64_t page = 0;
  vo::fontindex::FaceId id;
};
using MapRequest = std::variant<MapSourceRequest, MapPageRequest>;

struct MapSourceResult {
  vo::fontindex::FaceId id;
  std::expected<SharedCells, MapStatus> cells;
};
struct MapPageResult {
  std::uint64_t page = 0;
  vo::fontindex::FaceId id;
  std::optional<vo::preview::GlyphGrid> grid;
};
using MapLoaded = std::variant<MapSourceResult, MapPageResult>;

// ---- the worker's file read ------------------------------------------------------------------
// A verified face: the file's bytes, the face's index in it and its drawable characters.
struct MapSource {
  std::vector<std::uint8_t> bytes;
  vo::fontindex::FaceId id;
  SharedCells cells;
};
std::expected<MapSource, MapStatus> read_source(const std::filesystem::path& path, const vo::fontindex::FaceId& id,
                                                std::uint32_t glyph_count, const vo::fontindex::Limits& limits = {});
// The page of cells 64p .. 64p+63 of the source; none when it is another face, past the end or
// nothing could be rendered.
std::optional<vo::preview::GlyphGrid> render_source_page(const MapSource& source, const MapPageRequest& request);

// ---- layout ----------------------------------------------------------------------------------
struct MapRow {
  bool header = false;
  std::string_view block;  // header rows
  std::size_t count = 0;   // header rows: cells in the block
  std::size_t begin = 0;   // cell rows: [begin, end) of the cell list
  std::size_t end = 0;
  friend bool operator==(const MapRow&, const MapRow&) = default;
};

struct MapGeometry {
  float cell_height = 0;
  float min_cell_width = 0;
  std::size_t columns = 1;
  float cell_width = 0;
};
MapGeometry map_geometry(float sample_size, float available_width);
// Consecutive cells of one block: a header, then rows of `columns` cells.
std::vector<MapRow> map_rows(const Cells& cells, std::size_t columns);
// The block the map scrolls to for a script tag ("Arab" → "Arabic"); empty when none.
std::string_view jump_block(std::string_view script);
// "0041", "1F600": four or more uppercase hexadecimal digits.
std::string hex_code(std::uint32_t cp);
// The hover text: "U+0041 · glyph 36", and the character's name on a second line.
std::string cell_hover_text(std::uint32_t cp, std::uint32_t glyph, Lang lang);
// The line above the cells: how many characters the map holds and what a click does.
std::string mapped_count_text(std::size_t n, Lang lang);

// ---- GlyphMap --------------------------------------------------------------------------------
class GlyphMap {
 public:
  // Creates the channels and starts the worker; without a thread, status is Unreachable.
  explicit GlyphMap(vo::gui::Context& ctx, vo::fontindex::Limits limits = {});
  ~GlyphMap();
  GlyphMap(const GlyphMap&) = delete;
  GlyphMap& operator=(const GlyphMap&) = delete;

  // Asks for page p when it is neither kept, pending nor failed.
  void request(std::uint64_t page);
  // Takes the worker's results without waiting; switches the source to `face` when it changed.
  void drain(const vo::fontindex::FaceRecord& face);
  // drain, then the header, the warning line and the visible rows of the map.
  void show(const vo::fontindex::FaceRecord& face, Lang lang, std::optional<std::string_view> script,
            float sample_size);
  // Out of sight (another tab of the panel): the page textures go and are drawn again when the
  // map shows; the face's bytes, its characters and the scroll position stay.
  void hide();

  // The source's bytes and the pixels of the page textures: what the map holds, within its
  // bounds (one file of at most vo::preview::kMaxPreviewFileBytes, kMaxPageTextures pages).
  std::uint64_t held_bytes() const;

  // ---- state (read by the screenshot capture and tests) -------------------------------------
  std::optional<vo::fontindex::FaceId> source;
  SharedCells cells;
  std::vector<MapRow> rows;
  std::size_t columns = 0;
  std::deque<std::uint64_t> order;  // pages with a texture, least recently used first
  std::set<std::uint64_t> pending;
  std::set<std::uint64_t> failed_pages;
  std::set<std::size_t> empty_cells;  // cells whose glyph draws nothing, as their pages said
  std::map<std::uint64_t, vo::gui::Texture> pages;
  std::uint64_t source_bytes = 0;  // the file its worker holds (the source face's file size)
  std::uint64_t sources_asked = 0;  // faces the worker was asked to read
  bool loading = false;
  bool jump = true;
  MapStatus status = MapStatus::Usable;
  // The cell copied last and when (for the short confirmation).
  std::optional<std::uint32_t> copied;
  double copied_at = 0;

 private:
  void take(MapLoaded loaded);
  void drop_pages();
  std::string texture_name(std::uint64_t page) const;
  void draw_rows(const vo::fontindex::FaceRecord& face, Lang lang, float sample_size, std::string_view target);

  vo::gui::Context* ctx_;
  vo::base::Sender<MapRequest> requests_;
  vo::base::Receiver<MapLoaded> results_;
  std::thread worker_;
  std::uint32_t face_index_ = 0;
  std::optional<std::uint32_t> hovered_;  // the cell whose tooltip showed last frame
};

}  // namespace vofont
