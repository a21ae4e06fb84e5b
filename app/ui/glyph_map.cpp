// Sections: failure texts · file read · pages · layout · worker · GlyphMap · GlyphMap: drawing
#include "ui/glyph_map.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "ui/details.h"
#include "ui/glyph_map_unicode.h"
#include "vo/base/trace.h"
#include "vo/base/utf8.h"
#include "vo/gui/scoped.h"
#include "vo/gui/widgets.h"
#include "vo/preview/loader.h"

namespace vofont {

using vo::fontindex::FaceId;
using vo::fontindex::FaceRecord;

// ---- failure texts ------------------------------------------------------------------------------

std::string_view map_status_text(MapStatus status, Lang lang) {
  // Usable has no failure text and yields an empty view. Every other status has a fixed sentence
  // in each language.
  const bool ar = lang == Lang::Arabic;
  switch (status) {
    case MapStatus::Unreachable:
      return ar ? "عامل خريطة المحارف غير متاح." : "The character-map worker is unavailable.";
    case MapStatus::Unreadable:
      return ar ? "تعذرت قراءة ملف الخط." : "The font file could not be read.";
    case MapStatus::TooLarge:
      return ar ? "يتجاوز الخط حد المعاينة البالغ ٣٢ ميبيبايت." : "The font exceeds the 32 MiB preview limit.";
    case MapStatus::Changed:
      return ar ? "تغير ملف الخط بعد الفهرسة. أعد فحص المكتبة."
                : "The font file changed after indexing. Rescan the library.";
    case MapStatus::Invalid:
      return ar ? "لم يجتز الخط التحقق من بيانات الخطوط." : "The font did not pass font-data validation.";
    case MapStatus::FaceMissing:
      return ar ? "وجه الخط المحدد غير موجود في هذا الملف." : "The selected face is absent from this font file.";
    case MapStatus::NoCharacterMap:
      return ar ? "لا يحتوي الخط على خريطة محارف قابلة للقراءة." : "The font has no readable character map.";
    case MapStatus::NothingDrawable:
      return ar ? "لا توجد محارف مربوطة ذات حدود أو صور نقطية قابلة للرسم. تُستبعد الأشكال الفارغة والشكل "
                  "\u200E.notdef."
                : "No mapped characters have a usable outline or bitmap. Empty glyphs and .notdef are excluded.";
    case MapStatus::Usable:
      break;
  }
  return {};
}

// ---- file read ----------------------------------------------------------------------------------

namespace {

// Open, metadata and read failures all read as Unreadable. A value outside the listed steps also
// lands there after the switch.
MapStatus map_status(vo::preview::RereadError::Step step) {
  using Step = vo::preview::RereadError::Step;
  switch (step) {
    case Step::TooLarge: return MapStatus::TooLarge;
    case Step::Open:
    case Step::Metadata:
    case Step::Read: return MapStatus::Unreadable;
    case Step::Changed: return MapStatus::Changed;
    case Step::Invalid: return MapStatus::Invalid;
    case Step::FaceMissing: return MapStatus::FaceMissing;
  }
  return MapStatus::Unreadable;
}

}  // namespace

std::expected<MapSource, MapStatus> read_source(const std::filesystem::path& path, const FaceId& id,
                                                std::uint32_t glyph_count, const vo::fontindex::Limits& limits) {
  // The face is read again from disk under the index limits, and each failure step maps to a
  // status the panel can show.
  auto face = vo::preview::reread_face(path, id, limits);
  if (!face) return std::unexpected(map_status(face.error().step));
  MapSource source;
  source.bytes = std::move(face->bytes);
  // SIZE_MAX leaves the character count uncapped. A missing character map and an empty list are
  // told apart so the panel can say which happened.
  auto cells = vo::preview::mapped_characters_limit(source.bytes, id.index, glyph_count, SIZE_MAX);
  if (!cells) return std::unexpected(MapStatus::NoCharacterMap);
  if (cells->empty()) return std::unexpected(MapStatus::NothingDrawable);
  source.id = id;
  // The list is held by a shared pointer, so the reply can hand it to the interface while the
  // worker keeps the same list for page renders.
  source.cells = std::make_shared<const Cells>(std::move(*cells));
  return source;
}

// ---- pages --------------------------------------------------------------------------------------

std::optional<vo::preview::GlyphGrid> render_source_page(const MapSource& source, const MapPageRequest& request) {
  // A missing list, a request for another face, or a page past kMaxPage yields no grid, and so
  // does a page starting at or past the last cell.
  if (!source.cells || source.id != request.id || request.page > kMaxPage) return std::nullopt;
  const std::size_t n = source.cells->size();
  const std::uint64_t first = request.page * kPageCells;
  if (first >= n) return std::nullopt;
  // The last page may be short: it ends at the final cell instead of a full page.
  const std::size_t last = std::min<std::size_t>(first + kPageCells, n);
  Cells page(source.cells->begin() + static_cast<std::ptrdiff_t>(first),
             source.cells->begin() + static_cast<std::ptrdiff_t>(last));
  return vo::preview::render_page(source.bytes, source.id.index, page, kPageColumns, kPageRows);
}

// ---- layout -------------------------------------------------------------------------------------

MapGeometry map_geometry(float sample_size, float available_width) {
  // Non-finite sizes fall back to 32, and other sizes are clamped to 8–144. E.g. size 32 in 500 px
  // gives height max(68,68)=68, minimum width max(56,60)=60, columns floor(500/60)=8 and cell
  // width floor(500/8)=62.
  const float s = std::isfinite(sample_size) ? std::clamp(sample_size, 8.0f, 144.0f) : 32.0f;
  MapGeometry g;
  g.cell_height = std::max(s + 36.0f, 68.0f);
  g.min_cell_width = std::max(s + 24.0f, 60.0f);
  const float w = std::isfinite(available_width) ? std::max(available_width, 0.0f) : 0.0f;
  // Columns stay between 1 and 12, so zero width still yields one column, of width 0.
  g.columns = static_cast<std::size_t>(std::clamp(std::floor(w / g.min_cell_width), 1.0f, 12.0f));
  g.cell_width = std::floor(w / static_cast<float>(g.columns));
  return g;
}

// Cells are grouped into runs of consecutive entries in the same block. Each run gets a header row
// with its name and count, then rows of up to columns cells given as [begin, end) indices. E.g.
// five cells of block A, then three of block B, with four columns: header, 0–4, 4–5, header, 5–8.
// A block that appears again after another gets a second header.
std::vector<MapRow> map_rows(const Cells& cells, std::size_t columns) {
  columns = std::max<std::size_t>(columns, 1);
  std::vector<MapRow> rows;
  std::size_t i = 0;
  while (i < cells.size()) {
    const std::string_view block = block_name(cells[i].first);
    std::size_t j = i + 1;
    while (j < cells.size() && block_name(cells[j].first) == block) ++j;
    rows.push_back({true, block, j - i, 0, 0});
    for (std::size_t k = i; k < j; k += columns) rows.push_back({false, {}, 0, k, std::min(k + columns, j)});
    i = j;
  }
  return rows;
}

// Maps a script tag to the block name whose header the map scrolls to. draw_rows compares it with
// the heading text exactly, and an unknown tag gives an empty view, which means no jump.
std::string_view jump_block(std::string_view script) {
  if (script == "Arab" || script == "Aran") return "Arabic";
  if (script == "Hebr") return "Hebrew";
  if (script == "Cyrl") return "Cyrillic";
  if (script == "Grek") return "Greek and Coptic";
  if (script == "Deva") return "Devanagari";
  if (script == "Beng") return "Bengali";
  if (script == "Taml") return "Tamil";
  if (script == "Thai") return "Thai";
  if (script == "Hans" || script == "Hant" || script == "Hani") return "CJK Unified Ideographs";
  if (script == "Jpan") return "Hiragana";
  if (script == "Kore") return "Hangul Syllables";
  return {};
}

std::string hex_code(std::uint32_t cp) { return details::hex4(cp); }

std::string cell_hover_text(std::uint32_t cp, std::uint32_t glyph, Lang lang) {
  // The code point is isolated so that its "+" keeps its place in Arabic order.
  std::string s = lang == Lang::Arabic ? details::cat("\u2066U+", hex_code(cp), "\u2069 · الشكل ", glyph)
                                       : details::cat("U+", hex_code(cp), " · glyph ", glyph);
  // A character with a known name adds it as a second line, and the tooltip lays that line out
  // separately.
  if (const auto name = character_name(cp)) {
    s += '\n';
    s += *name;
  }
  return s;
}

// Label before the number in Arabic: no noun form is right for every count.
std::string mapped_count_text(std::size_t n, Lang lang) {
  return lang == Lang::Arabic ? details::cat("المحارف المرمَّزة: ", n, " · انقر على محرف لنسخه")
                              : details::cat(n, " mapped characters · click to copy");
}

// ---- worker -------------------------------------------------------------------------------------

namespace {

void run_worker(vo::base::Receiver<MapRequest> requests, vo::base::Sender<MapLoaded> results,
                vo::gui::Repainter repaint, vo::fontindex::Limits limits) {
  // Linux refuses names over 15 bytes outright; keep what fits rather than no name.
  const std::string name = std::string(kMapThreadName).substr(0, kMaxThreadNameBytes);
  // A naming failure is only traced, and the worker runs unnamed.
  if (const int err = ::pthread_setname_np(::pthread_self(), name.c_str()); err != 0)
    vo::base::trace::emit(vo::base::trace::Component::Preview,
                          [&] { return "cannot name the character map's thread: " + std::string(std::strerror(err)); });
  std::optional<MapSource> current;
  // Requests are handled one at a time in arrival order, and the loop ends when recv() yields
  // nothing.
  while (auto request = requests.recv()) {
    MapLoaded reply;
    if (auto* s = std::get_if<MapSourceRequest>(&*request)) {
      current.reset();  // the old bytes go before the new ones are read
      auto read = read_source(s->path, s->id, s->glyph_count, limits);
      // The reply names the face it was read for, so the interface can drop it if another face was
      // asked for meanwhile.
      MapSourceResult r{s->id, {}};
      if (read) {
        r.cells = read->cells;
        current = std::move(*read);
      } else {
        r.cells = std::unexpected(read.error());
      }
      reply = std::move(r);
    } else {
      const auto& p = std::get<MapPageRequest>(*request);
      // A page asked for before any source was read, or after a failed read, comes back without a
      // grid, and the interface then marks it failed.
      reply = MapPageResult{p.page, p.id, current ? render_source_page(*current, p) : std::nullopt};
    }
    if (results.send(std::move(reply))) return;  // the interface is gone
    repaint.request_repaint();
  }
}

}  // namespace

// ---- GlyphMap -----------------------------------------------------------------------------------

GlyphMap::GlyphMap(vo::gui::Context& ctx, vo::fontindex::Limits limits) : ctx_(&ctx) {
  // Both channels are bounded. When the request channel is full, try_send fails and the interface
  // retries on a later frame instead of blocking.
  auto [req_tx, req_rx] = vo::base::channel<MapRequest>(kMapRequestCapacity);
  auto [res_tx, res_rx] = vo::base::channel<MapLoaded>(kMapResultCapacity);
  try {
    worker_ = std::thread(run_worker, std::move(req_rx), std::move(res_tx), ctx.repainter(), limits);
    requests_ = std::move(req_tx);
    results_ = std::move(res_rx);
  } catch (const std::system_error&) {
    status = MapStatus::Unreachable;  // both channel ends drop: every send fails
  }
}

GlyphMap::~GlyphMap() {
  // Closing both channels ends the worker at its next receive or send; it owns all it uses, so
  // the interface does not wait for a large face that is still being read.
  requests_.reset();
  results_.reset();
  if (worker_.joinable()) worker_.detach();
  drop_pages();
}

// Names carry the face index and page, e.g. face 2 page 5 gives "glyph-map-2-5". drain() drops
// pages before changing face_index_, so freed names match the ones loaded.
std::string GlyphMap::texture_name(std::uint64_t page) const {
  return details::cat("glyph-map-", face_index_, "-", page);
}

std::uint64_t GlyphMap::held_bytes() const {
  // Adds file bytes plus four bytes per texel of each page texture, so a 512×512 page adds
  // 1,048,576.
  std::uint64_t sum = source_bytes;
  for (const auto& [p, tex] : pages)
    sum += static_cast<std::uint64_t>(tex.width) * static_cast<std::uint64_t>(tex.height) * 4;
  return sum;
}

void GlyphMap::drop_pages() {
  for (const auto& [p, tex] : pages) ctx_->free_texture(texture_name(p));
  pages.clear();
  order.clear();
}

// Results for a face other than the current source are ignored, which discards replies still in
// flight after a face switch.
void GlyphMap::take(MapLoaded loaded) {
  if (auto* s = std::get_if<MapSourceResult>(&loaded)) {
    if (!source || s->id != *source) return;
    loading = false;
    if (s->cells) {
      status = MapStatus::Usable;
      cells = *s->cells;
    } else {
      status = s->cells.error();
      cells.reset();
    }
    // Zero never matches a computed column count, which is at least 1, so the next draw rebuilds
    // the rows for the new list.
    columns = 0;
    return;
  }
  auto& p = std::get<MapPageResult>(loaded);
  if (!source || p.id != *source) return;
  pending.erase(p.page);
  if (!p.grid) {
    // A failed page stays in failed_pages and is not asked for again until the source changes.
    failed_pages.insert(p.page);
    return;
  }
  // Empty-cell indices in the grid are page-relative and are stored as indices into the whole
  // list.
  for (std::size_t k : p.grid->empty_cells) empty_cells.insert(p.page * kPageCells + k);
  // Least recently used pages are evicted from the front of order until there is room under
  // kMaxPageTextures.
  while (pages.size() >= kMaxPageTextures && !order.empty()) {
    const std::uint64_t victim = order.front();
    order.pop_front();
    ctx_->free_texture(texture_name(victim));
    pages.erase(victim);
  }
  auto tex = ctx_->load_texture(texture_name(p.page), p.grid->image, p.grid->width, p.grid->height);
  if (!tex) {
    failed_pages.insert(p.page);
    return;
  }
  pages[p.page] = *tex;
  // The page moves to the back of order, marking it most recently used.
  std::erase(order, p.page);
  order.push_back(p.page);
}

void GlyphMap::hide() { drop_pages(); }

void GlyphMap::request(std::uint64_t page) {
  // A page already held is only touched, which moves it to the back of the eviction order.
  if (pages.contains(page)) {
    std::erase(order, page);
    order.push_back(page);
    return;
  }
  if (!source || !cells || pending.contains(page) || failed_pages.contains(page)) return;
  // At most kMaxPendingPages requests are outstanding, and further pages are asked for on later
  // frames while they are still visible.
  if (pending.size() >= kMaxPendingPages) return;
  MapRequest r = MapPageRequest{page, *source};
  const auto err = requests_.try_send(r);
  if (!err) {
    pending.insert(page);
  } else if (*err == vo::base::TrySendError::Closed) {
    status = MapStatus::Unreachable;
    pending.clear();
  }
}

void GlyphMap::drain(const FaceRecord& face) {
  for (;;) {
    auto r = results_.try_recv();
    if (!r) {
      // A closed result channel only matters while work is outstanding. With nothing pending, the
      // current map stays as it is.
      if (r.error() == vo::base::TryRecvError::Closed && (loading || !pending.empty())) {
        status = MapStatus::Unreachable;
        loading = false;
        pending.clear();
      }
      break;
    }
    take(std::move(*r));
  }
  // The source request goes out only when the shown face differs from the one last asked for.
  if (source && *source == face.id) return;
  MapRequest r = MapSourceRequest{face.path, face.id, face.glyph_count};
  const auto err = requests_.try_send(r);
  if (err && *err == vo::base::TrySendError::Full) return;  // asked again next frame
  // Once the request is sent, or the channel turns out closed, all per-face state resets: pages,
  // rows, pending, failed and empty cells.
  drop_pages();
  ++sources_asked;
  source = face.id;
  source_bytes = face.file_size;
  face_index_ = face.id.index;
  // A closed channel leaves loading false and status Unreachable, so show() prints the failure
  // instead of waiting.
  loading = !err;
  // jump makes the next draw scroll to the block of the requested script.
  jump = true;
  status = err ? MapStatus::Unreachable : MapStatus::Usable;
  cells.reset();
  rows.clear();
  columns = 0;
  pending.clear();
  failed_pages.clear();
  empty_cells.clear();
}

// ---- GlyphMap: drawing --------------------------------------------------------------------------

namespace {

constexpr vo::gui::Color kWarning = vo::gui::Color::rgb(255, 208, 128);

vo::gui::FontId font(float size) { return vo::gui::FontId::proportional(size); }

// Lines of a tooltip, each laid out in its own direction, never wrapped.
void tooltip(vo::gui::Context& ctx, std::string_view text) {
  const vo::gui::ScopedTooltip tip;
  // Lines come from splitting at '\n'. A trailing newline adds no empty line because the remaining
  // text is then empty.
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    const auto layout = vo::gui::BidiLayout::with_format(ctx, line, false, {ctx.style().body});
    const auto r = vo::gui::allocate(ctx, {layout.width, layout.height});
    layout.paint(ctx, ImGui::GetWindowDrawList(), r.rect, vo::gui::Align::Left, ctx.style().text);
  }
}

// The outline of a box in short dashes.
void dashed_box(ImDrawList* list, ImVec2 a, ImVec2 b, ImU32 color) {
  // Dashes and gaps are both kDash long and are walked clockwise from a. A final dash is cut at
  // the edge, e.g. an edge of 10 px draws 0–4 and 8–10.
  constexpr float kDash = 4.0f;
  const auto dashes = [&](ImVec2 from, ImVec2 to) {
    const float len = std::hypot(to.x - from.x, to.y - from.y);
    if (len <= 0) return;
    const ImVec2 d{(to.x - from.x) / len, (to.y - from.y) / len};
    for (float t = 0; t < len; t += 2 * kDash) {
      const float e = std::min(t + kDash, len);
      list->AddLine({from.x + d.x * t, from.y + d.y * t}, {from.x + d.x * e, from.y + d.y * e}, color, 1.0f);
    }
  };
  dashes(a, {b.x, a.y});
  dashes({b.x, a.y}, b);
  dashes(b, {a.x, b.y});
  dashes({a.x, b.y}, a);
}

}  // namespace

void GlyphMap::show(const FaceRecord& face, Lang lang, std::optional<std::string_view> script, float sample_size) {
  vo::gui::Context& ctx = *ctx_;
  const bool ar = lang == Lang::Arabic;
  const bool r = rtl(lang);
  const auto align = r ? vo::gui::Align::Right : vo::gui::Align::Left;
  // Draining first means a reply that arrived since the last frame is shown in this one.
  drain(face);
  if (loading) {
    vo::gui::label(ctx, ar ? "تحميل خريطة المحارف…" : "Loading character map…", r, font(13), vo::gui::Tone::Weak,
                   align);
    return;
  }
  if (status != MapStatus::Usable || !cells) {
    vo::gui::label(ctx, ar ? "تعذر رسم هذا الخط" : "Cannot render this font", r, font(13), vo::gui::Tone::Strong,
                   align);
    vo::gui::label(ctx, map_status_text(status, lang), r, font(12), vo::gui::Tone::Weak, align);
    return;
  }

  vo::gui::label(ctx,
                 mapped_count_text(cells->size(), lang),
                 r, font(13), vo::gui::Tone::Normal, align);
  if (!failed_pages.empty()) {
    const auto layout = vo::gui::BidiLayout::with_format(
        ctx,
        ar ? "تعذر رسم بعض الأشكال. لا يُستخدم خط بديل." : "Some glyphs could not be rendered. No replacement font is used.",
        r, {font(12)}, vo::gui::available_width(ctx));
    const auto resp = vo::gui::allocate(ctx, {vo::gui::available_width(ctx), layout.height});
    layout.paint(ctx, ImGui::GetWindowDrawList(), resp.rect, align, kWarning);
  }
  // The notice shows for two seconds after a copy, and the half-second repaint makes it disappear
  // without other input.
  if (copied && ctx.time() - copied_at < 2.0) {
    const std::string what = "U+" + hex_code(*copied);
    vo::gui::label(ctx,
                   ar ? details::cat("نُسخ \u2066", what, "\u2069 إلى الحافظة") : details::cat("Copied ", what, " to the clipboard"),
                   r, font(12), vo::gui::Tone::Strong, align);
    ctx.request_repaint_after(std::chrono::milliseconds(500));
  }
  // A script with no mapped block, or no script at all, passes an empty target and skips the jump.
  draw_rows(face, lang, sample_size, script ? jump_block(*script) : std::string_view());
}

void GlyphMap::draw_rows(const FaceRecord& face, Lang lang, float sample_size, std::string_view target) {
  vo::gui::Context& ctx = *ctx_;
  const float s = std::isfinite(sample_size) ? std::clamp(sample_size, 8.0f, 144.0f) : 32.0f;
  // The scrollbar width is left out so the columns don't change when it appears, and at least one
  // pixel remains.
  const float avail = std::max(ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ScrollbarSize, 1.0f);
  const MapGeometry g = map_geometry(s, avail);
  if (g.columns != columns) {
    rows = map_rows(*cells, g.columns);
    columns = g.columns;
  }
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // Every row, header or cells, ends with a Dummy of cell height, so each is one step tall. The
  // clipper and the jump both rely on this to place row i at i × step.
  const float step = g.cell_height + spacing;

  const std::string id = "character-map-" + vo::preview::preview_name(face.id);
  const vo::gui::ScopedChild child(id.c_str());
  if (!child) return;
  // jump is cleared on the first frame that has rows, whether or not the block is found, so later
  // scrolling by the user is left alone.
  if (jump && !rows.empty()) {
    jump = false;
    if (!target.empty()) {
      const auto it = std::find_if(rows.begin(), rows.end(),
                                   [&](const MapRow& row) { return row.header && row.block == target; });
      if (it != rows.end()) ImGui::SetScrollY(static_cast<float>(it - rows.begin()) * step);
    }
  }

  ImDrawList* list = ImGui::GetWindowDrawList();
  const auto weak = ctx.style().weak_text;
  const auto text = ctx.style().text;
  bool any_hovered = false;
  const bool rtl_grid = rtl(lang);
  const float row_width = static_cast<float>(g.columns) * g.cell_width;
  ImGuiListClipper clipper;
  // The clipper visits only visible rows, so request() below asks only for pages of cells on
  // screen.
  clipper.Begin(static_cast<int>(rows.size()), step);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const MapRow& row = rows[static_cast<std::size_t>(i)];
      const ImVec2 top = ImGui::GetCursorScreenPos();
      const float width = ImGui::GetContentRegionAvail().x;
      if (row.header) {
        const float bottom = top.y + g.cell_height;
        // Block names are data (English), but the heading sits on the reading side.
        vo::gui::paint_at(ctx, list, rtl_grid ? 2 : 0, 2, {rtl_grid ? top.x + row_width - 3 : top.x + 3, bottom - 13},
                          details::cat(row.block, " · ", row.count), false, font(13), weak);
        list->AddLine({top.x, bottom - 3}, {top.x + width, bottom - 3}, weak.to_u32(), 1.0f);
        ImGui::Dummy({width, g.cell_height});
        continue;
      }
      for (std::size_t c = row.begin; c < row.end; ++c) {
        const auto [cp, glyph] = (*cells)[c];
        // Under Arabic the cells run right to left, like every other grid of the window.
        const float k = static_cast<float>(c - row.begin);
        // Left to right, cell k starts at k × cell_width and its 4 px gap is on the right. Right
        // to left, it starts from the row's far edge and the gap is on the left. E.g. with cell
        // width 62 and eight columns, cell 0 spans 0–58 or 438–496.
        const float x0 = rtl_grid ? top.x + row_width - (k + 1) * g.cell_width + 4 : top.x + k * g.cell_width;
        const ImVec2 p0{x0, top.y};
        const ImVec2 p1{x0 + g.cell_width - 4, top.y + g.cell_height - 5};
        ImGui::SetCursorScreenPos(p0);
        bool clicked = false, hovered = false;
        {
          // Scoping the id by code point keeps each cell's hit area distinct.
          const vo::gui::ScopedId cell(static_cast<int>(cp));
          clicked = vo::gui::hit_area("mapped-character", {p1.x - p0.x, p1.y - p0.y});
          hovered = ImGui::IsItemHovered();
        }
        list->AddRectFilled(p0, p1, ImGui::GetColorU32(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg), 4.0f);

        const std::uint64_t page = c / kPageCells;
        request(page);
        const float side = std::min(g.cell_width, s);
        // An empty glyph is drawn only once its page texture is loaded, since the empty set is
        // filled from that page's result.
        if (empty_cells.contains(c) && pages.contains(page)) {
          // An outline that draws nothing: a dashed box where the glyph would be, unlike a
          // page that could not be drawn.
          const float cx = (p0.x + p1.x) * 0.5f, y0 = p0.y + 6;
          dashed_box(list, {cx - side * 0.5f, y0}, {cx + side * 0.5f, y0 + side}, weak.to_u32());
          // The label may be wider than a small box: the cell's own colour keeps it readable.
          const std::string_view what = lang == Lang::Arabic ? "شكل فارغ" : "Empty glyph";
          const auto label = ctx.layout(what, font(10));
          const ImVec2 half{label->width() * 0.5f + 2, label->height() * 0.5f};
          const ImVec2 mid{cx, y0 + side * 0.5f};
          list->AddRectFilled({mid.x - half.x, mid.y - half.y}, {mid.x + half.x, mid.y + half.y},
                              ImGui::GetColorU32(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg));
          vo::gui::paint_at(ctx, list, 1, 1, {mid.x, mid.y}, what, rtl(lang), font(10), weak);
        } else if (auto it = pages.find(page); it != pages.end()) {
          const std::size_t k = c % kPageCells;
          // Page textures hold cells in rows of eight, each an eighth of the width and height: k =
          // 10 samples u 0.25–0.375 and v 0.125–0.25.
          const float u = static_cast<float>(k % 8) / 8.0f, v = static_cast<float>((k / 8) % 8) / 8.0f;
          const float cx = (p0.x + p1.x) * 0.5f;
          const ImVec2 a{cx - side * 0.5f, p0.y + 6};
          list->AddImage(it->second.id, a, {a.x + side, a.y + side}, {u, v}, {u + 0.125f, v + 0.125f},
                         text.to_u32());
        } else if (failed_pages.contains(page)) {
          vo::gui::paint_at(ctx, list, 1, 0, {(p0.x + p1.x) * 0.5f, p0.y + 12},
                            lang == Lang::Arabic ? "تعذر الرسم" : "Cannot render", rtl(lang), font(10), kWarning);
        }
        vo::gui::paint_at(ctx, list, 1, 2, {(p0.x + p1.x) * 0.5f, p1.y - 5}, hex_code(cp), false, font(10), weak);

        if (hovered) {
          // A new tooltip window is sized in its first frame and shown in the next.
          if (hovered_ != cp) ctx.request_repaint();
          hovered_ = cp;
          any_hovered = true;
          tooltip(ctx, cell_hover_text(cp, glyph, lang));
        }
        // Only Unicode scalar values are copied, so code points above U+10FFFF and surrogates are
        // skipped.
        if (clicked && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
          ctx.copy_text(vo::base::to_utf8(static_cast<char32_t>(cp)));
          copied = cp;
          copied_at = ctx.time();
          ctx.request_repaint();
        }
      }
      ImGui::SetCursorScreenPos(top);
      ImGui::Dummy({width, g.cell_height});
    }
  }
  clipper.End();
  // When no cell is hovered this frame, hovered_ is cleared, so hovering the same cell again
  // requests the tooltip repaint anew.
  if (!any_hovered) hovered_.reset();
}

}  // namespace vofont
