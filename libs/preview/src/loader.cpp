// The preview font loader: its worker, the checked read and the budgeted keeping of results.
#include "vo/preview/loader.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "vo/base/trace.h"
#include "vo/data/embedded.h"
#include "vo/gui/add_arabic_font.h"

namespace vo::preview {

namespace {

PreviewFailure fail(std::string text) { return PreviewFailure{std::move(text)}; }

// The face opens with FreeType at its index.
bool renderer_opens(const std::vector<std::uint8_t>& bytes, std::uint32_t index) {
  // A private library is created and released here, so the probe keeps nothing from the face.
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face = nullptr;
  const bool ok = FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()),
                                     static_cast<FT_Long>(index), &face) == 0;
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return ok;
}

// Read falls through to the generic byte-read text after the switch.
PreviewFailure failure_text(const RereadError& e) {
  using Step = RereadError::Step;
  switch (e.step) {
    case Step::TooLarge: return fail("Font exceeds the 32 MiB preview limit");
    case Step::Open: return fail("Cannot read font file: " + e.message);
    case Step::Metadata: return fail("Cannot read font metadata: " + e.message);
    case Step::Read: break;
    case Step::Changed: return fail("Font file changed after indexing; rescan the library");
    case Step::Invalid: return fail("Font validation failed: " + e.message);
    case Step::FaceMissing: return fail("Selected face is missing from this file");
  }
  return fail("Cannot read font bytes: " + e.message);
}

}  // namespace

// The file is re-read and verified first. A glyph page is drawn when the caller asks for one or
// when the face wants one. Otherwise the face becomes a preview font only if FreeType can open it,
// and the verified bytes move into the font data.
PreviewData read_preview_data_checked(const std::filesystem::path& path, const FaceId& id, bool glyph_page,
                                      const fontindex::Limits& limits) {
  auto face = reread_face(path, id, limits);
  if (!face) return failure_text(face.error());
  std::vector<std::uint8_t>& bytes = face->bytes;
  const FaceRecord& rec = face->record;
  if (glyph_page || wants_glyph_page(rec)) {
    auto grid = render(bytes, id.index, rec.glyph_count);
    if (!grid) return fail("No mapped nonempty glyphs can be rendered");
    return std::move(*grid);
  }
  if (!renderer_opens(bytes, id.index)) return fail("The renderer cannot load this face's tables");
  return PreviewFont{gui::FontData::from_bytes(std::move(bytes), id.index)};
}

// ---- the loader ---------------------------------------------------------------------------

PreviewFonts::PreviewFonts(gui::Context& ctx) : PreviewFonts(ctx, fontindex::Limits{}) {}

PreviewFonts::PreviewFonts(gui::Context& ctx, fontindex::Limits limits) {
  // The interface Arabic font goes last in the proportional family, after the Latin ones.
  base_ = gui::FontDefinitions::defaults();
  const gui::FontData arabic = gui::FontData::from_span(data::naskh_arabic_font());
  base_.font_data.insert_or_assign(gui::kUiArabic, arabic);
  auto& prop = base_.families[gui::kProportional];
  // Erasing before push_back keeps a single Arabic entry even if the defaults already list it.
  std::erase(prop, std::string(gui::kUiArabic));
  prop.push_back(gui::kUiArabic);
  ctx.set_fonts(base_);
  gui::add_arabic_font(ctx, gui::kUiArabic, arabic);

  // Requests and results travel over bounded channels. The worker owns the request receiver and
  // the result sender; this object keeps the other two ends.
  auto [req_tx, req_rx] = base::channel<Request>(kRequestCapacity);
  auto [res_tx, res_rx] = base::channel<Loaded>(kResultCapacity);
  requests_ = std::move(req_tx);
  results_ = std::move(res_rx);
  gui::Repainter repainter = ctx.repainter();
  try {
    worker_ = std::thread([rx = std::move(req_rx), tx = std::move(res_tx), repainter, limits]() mutable {
      pthread_setname_np(pthread_self(), kPreviewThreadName);
      // The loop ends when recv yields nothing, which the destructor causes by resetting
      // requests_.
      while (auto req = rx.recv()) {
        // Taken before the read: a file that changes during a failed read is read again.
        Loaded out{req->id, StillFailed{}, file_stamp(req->path)};
        // A recheck whose stamp equals the failed read's stamp skips the read and returns
        // StillFailed, which only reschedules the next check.
        if (!req->recheck || out.stamp != req->failed_stamp)
          out.data = read_preview_data_checked(req->path, req->id, req->glyph_page, limits);
        if (const auto* f = std::get_if<PreviewFailure>(&out.data)) {
          base::trace::emit(base::trace::Component::Preview, [&] {
            return "refused " + req->path.string() + " face " + std::to_string(req->id.index) + ": " + f->text;
          });
        }
        // send returns a value only on failure; try_send in request follows the same rule.
        if (tx.send(std::move(out))) return;  // the loader is gone
        repainter.request_repaint();
      }
    });
  } catch (const std::system_error&) {
    // Without a worker every request fails to send; the status line shows one failure.
    requests_.reset();
    no_worker_ = true;
  }
}

// Both ends are reset before joining, so the worker wakes whether it is waiting to receive or to
// send.
PreviewFonts::~PreviewFonts() {
  requests_.reset();  // the worker ends at its next receive
  results_.reset();   // or at its next send
  if (worker_.joinable()) worker_.join();
}

// order_ runs from least to most recently used, and touching moves an id to the end.
void PreviewFonts::touch(const FaceId& id) {
  std::erase(order_, id);
  order_.push_back(id);
}

// A texture entry adds its stored byte size once for each of its ids.
std::uint64_t PreviewFonts::bytes_of(const std::vector<FaceId>& ids, const std::vector<FaceId>& besides) const {
  // The faces of one collection file share its bytes: each copy counts once, and not at all
  // when a face of `besides` holds it too.
  std::set<const void*> counted;
  for (const FaceId& id : besides)
    if (auto it = loaded_.find(id); it != loaded_.end()) counted.insert(it->second.bytes.get());
  std::uint64_t sum = 0;
  for (const FaceId& id : ids) {
    if (auto it = loaded_.find(id); it != loaded_.end()) {
      const auto& bytes = it->second.bytes;
      if (bytes && counted.insert(bytes.get()).second) sum += bytes->size();
    } else if (auto t = textures_.find(id); t != textures_.end()) {
      sum += t->second.bytes;
    }
  }
  return sum;
}

std::uint64_t PreviewFonts::kept_bytes() const {
  return bytes_of({order_.begin(), order_.end()}, {});
}

// Only a font removal sets dirty_, because fonts are installed by apply; a texture is freed at
// once.
void PreviewFonts::evict(const FaceId& id, gui::Context& ctx) {
  std::erase(order_, id);
  if (loaded_.erase(id)) dirty_ = true;
  if (textures_.erase(id)) ctx.free_texture(preview_name(id));
}

// Marks the face wanted, then acts on its state. A kept face is touched. A failed face is
// rechecked once its delay has passed, with at most one check in flight. Otherwise a request is
// sent, unless one is already pending, the face was refused for budget, or kRequestCapacity
// requests are pending. If the send fails, nothing is marked, so a later call retries.
void PreviewFonts::request(const FaceRecord& face) {
  wanted_.insert(face.id);
  if (loaded_.count(face.id) || textures_.count(face.id)) {
    touch(face.id);
    return;
  }
  if (auto f = failed_.find(face.id); f != failed_.end()) {
    Failure& failure = f->second;
    if (failure.checking || std::chrono::steady_clock::now() < failure.next_check) return;
    Request r{face.path, face.id, wants_glyph_page(face), true, failure.stamp};
    if (!requests_.try_send(r)) failure.checking = true;
    return;
  }
  if (pending_.count(face.id) || refused_.count(face.id)) return;
  if (pending_.size() >= kRequestCapacity) return;
  Request r{face.path, face.id, wants_glyph_page(face)};
  if (!requests_.try_send(r)) {
    pending_.insert(face.id);
    ++requests_sent_;
  }
}

// Drains every available result without blocking. Each loaded result replaces any earlier failure
// and any entry of the other kind for its face. The face is then touched and both budgets are
// enforced.
void PreviewFonts::poll(gui::Context& ctx) {
  while (true) {
    auto got = results_.try_recv();
    if (!got) break;
    Loaded& l = *got;
    pending_.erase(l.id);
    const auto next_check = std::chrono::steady_clock::now() + kFailureRecheck;
    // StillFailed only clears the in-flight flag and moves the next recheck forward.
    if (std::holds_alternative<StillFailed>(l.data)) {
      if (auto f = failed_.find(l.id); f != failed_.end()) {
        f->second.checking = false;
        f->second.next_check = next_check;
      }
      continue;
    }
    if (auto* f = std::get_if<PreviewFailure>(&l.data)) {
      failed_.insert_or_assign(l.id, Failure{std::move(f->text), l.stamp, next_check});
      continue;
    }
    failed_.erase(l.id);
    if (auto* font = std::get_if<PreviewFont>(&l.data)) {
      if (textures_.erase(l.id)) ctx.free_texture(preview_name(l.id));
      // Another face of the same file is kept: its copy serves this face too.
      for (const auto& [other, data] : loaded_)
        if (other.sha256 == l.id.sha256 && data.bytes && font->data.bytes &&
            data.bytes->size() == font->data.bytes->size()) {
          font->data.bytes = data.bytes;
          break;
        }
      loaded_.insert_or_assign(l.id, std::move(font->data));
      dirty_ = true;
    } else if (auto* grid = std::get_if<GlyphGrid>(&l.data)) {
      if (loaded_.erase(l.id)) dirty_ = true;
      auto tex = ctx.load_texture(preview_name(l.id), grid->image, grid->width, grid->height);
      if (!tex) {
        // A texture the context cannot load is recorded as a failure with the usual glyph-page
        // text.
        failed_.insert_or_assign(l.id, Failure{"No mapped nonempty glyphs can be rendered", l.stamp, next_check});
        continue;
      }
      textures_.insert_or_assign(l.id, GridTexture{*tex, std::move(grid->cells), grid->bytes()});
    }
    touch(l.id);
    budget_pass(ctx);
    trim_inactive(ctx);
  }
}

// Evicts until the entry count (base fonts included) and the kept bytes both fit. With no active
// faces, the oldest face goes; otherwise the oldest inactive face goes, or the newest face when
// all are active. An evicted active face joins refused_, so request does not load it again until
// the active set changes.
void PreviewFonts::budget_pass(gui::Context& ctx) {
  while (!order_.empty()) {
    const std::size_t entries = base_.font_data.size() + loaded_.size() + textures_.size();
    if (entries <= kMaxEntries && kept_bytes() <= kMaxBudgetBytes) return;
    FaceId victim = order_.front();
    if (!active_.empty()) {
      auto it = std::find_if(order_.begin(), order_.end(), [&](const FaceId& id) { return !active_.count(id); });
      victim = it != order_.end() ? *it : order_.back();
    }
    evict(victim, ctx);
    if (active_.count(victim)) refused_.insert(victim);
  }
}

// Evicts the oldest inactive faces until the rest fit within both kMaxInactiveEntries and
// kMaxInactiveBytes.
void PreviewFonts::trim_inactive(gui::Context& ctx) {
  std::vector<FaceId> inactive, active;
  for (const auto& id : order_) (active_.count(id) ? active : inactive).push_back(id);
  // Oldest first; bytes an active face shares are not the inactive faces' to free.
  std::size_t first = 0;
  while (first < inactive.size()) {
    const std::vector<FaceId> rest(inactive.begin() + static_cast<std::ptrdiff_t>(first), inactive.end());
    if (rest.size() <= kMaxInactiveEntries && bytes_of(rest, active) <= kMaxInactiveBytes) break;
    evict(inactive[first++], ctx);
  }
}

// When the wanted set differs from the active one, it becomes the active set. Refusals are then
// cleared so refused faces may be requested again, and a repaint is requested if any of them is
// still wanted. Dirty fonts are rebuilt from the base set plus one single-font family per loaded
// face, and generation_ is bumped.
void PreviewFonts::apply(gui::Context& ctx) {
  if (active_ != wanted_) {
    const bool refused_wanted =
        std::any_of(refused_.begin(), refused_.end(), [&](const FaceId& id) { return wanted_.count(id) != 0; });
    active_ = wanted_;
    refused_.clear();
    trim_inactive(ctx);
    if (refused_wanted) ctx.request_repaint();
  }
  if (dirty_) {
    gui::FontDefinitions defs = base_;
    for (const auto& [id, data] : loaded_) {
      const std::string name = preview_name(id);
      defs.font_data.insert_or_assign(name, data);
      defs.families.insert_or_assign(name, std::vector<std::string>{name});
    }
    ctx.set_fonts(std::move(defs));
    ++generation_;
    // registered_ records exactly the faces the installed definitions hold, which family() checks.
    registered_.clear();
    for (const auto& [id, data] : loaded_) registered_.insert(id);
    ctx.request_repaint();
    dirty_ = false;
  }
}

// A loaded face has no family until apply has installed it.
std::optional<std::string> PreviewFonts::family(const FaceId& id) const {
  if (!loaded_.count(id) || !registered_.count(id)) return std::nullopt;
  return preview_name(id);
}

// Budget refusals count as failures, with kBudgetRefusal as their reason.
bool PreviewFonts::failed(const FaceId& id) const { return failed_.count(id) || refused_.count(id); }

std::optional<std::string> PreviewFonts::failure_reason(const FaceId& id) const {
  if (auto it = failed_.find(id); it != failed_.end()) return it->second.text;
  if (refused_.count(id)) return std::string(kBudgetRefusal);
  return std::nullopt;
}

}  // namespace vo::preview
