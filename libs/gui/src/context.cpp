// The toolkit context: fonts, layout cache, painting, textures, memory, input and commands.
//
// Sections: repaint · construction · fonts and layout · painting · textures ·
//   memory, input, commands · frames
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "context_impl.h"
#include "vo/gui/scoped.h"

#ifdef VO_GUI_HAVE_DATA
#include "vo/data/embedded.h"
#endif

namespace vo::gui {

// ---- repaint ------------------------------------------------------------------------------------

namespace detail {

// Sets the pending flag under the lock that detach also takes, so a wake-up is posted only while a
// window is attached; glfwPostEmptyEvent wakes a loop blocked in event waiting.
void RepaintState::request() {
  std::lock_guard lock(mutex);
  pending = true;
  if (window) glfwPostEmptyEvent();
}

// Keeps only the earliest deadline: with one due in 500 ms, a request for 100 ms moves it to
// now+100 ms, while a later request for 800 ms leaves it unchanged.
void RepaintState::request_after(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex);
  const auto t = Clock::now() + delay;
  if (!deadline || t < *deadline) deadline = t;
  // Wakes the loop so that it recomputes how long it may sleep.
  if (window) glfwPostEmptyEvent();
}

// Reports a repaint as due when a plain request is pending or the deadline has passed, and
// consumes whichever fired; a deadline still in the future survives for a later call.
bool RepaintState::take_due(Clock::time_point now) {
  std::lock_guard lock(mutex);
  bool due = pending;
  pending = false;
  if (deadline && *deadline <= now) {
    due = true;
    deadline.reset();
  }
  return due;
}

// Returned under the lock as a copy, so the loop can size its sleep while other threads keep
// posting requests.
std::optional<RepaintState::Clock::time_point> RepaintState::next_deadline() {
  std::lock_guard lock(mutex);
  return deadline;
}

// After this, requests still set flags but post no event, so nothing wakes a window that is being
// destroyed.
void RepaintState::detach() {
  std::lock_guard lock(mutex);
  window = nullptr;
}

}  // namespace detail

// A Repainter without state ignores every request.
void Repainter::request_repaint() const {
  if (state_) state_->request();
}
void Repainter::request_repaint_after(std::chrono::milliseconds delay) const {
  if (state_) state_->request_after(delay);
}

// The return after the switch covers values outside the five enumerators, which fall back to the
// body font.
const FontId& Style::font(TextStyle s) const {
  switch (s) {
    case TextStyle::Body: return body;
    case TextStyle::Button: return button;
    case TextStyle::Small: return small;
    case TextStyle::Heading: return heading;
    case TextStyle::Monospace: return monospace;
  }
  return body;
}

// ---- construction -------------------------------------------------------------------------------

namespace {
// Windowless contexts keep glyph pages smaller: nothing is drawn from them.
constexpr int kHeadlessPageSide = 1024;
// Upper bound on any texture side, applied even when the driver reports a larger maximum.
constexpr int kTextureSideCap = 2048;

// Windowless clipboard hooks keep the text in Impl::clipboard; a null text from ImGui is stored as
// an empty string.
const char* clipboard_get(void* user) { return static_cast<Context::Impl*>(user)->clipboard.c_str(); }
void clipboard_set(void* user, const char* text) { static_cast<Context::Impl*>(user)->clipboard = text ? text : ""; }
}  // namespace

// Builds a private ImGui context and restores whichever context was current before, so
// constructing a Context does not change the current ImGui context. The atlas starts at the
// headless page side and is replaced when a window supplies the GL limit.
Context::Impl::Impl(GLFWwindow* w)
    : window(w),
      ft(std::make_shared<detail::FtLibrary>()),
      fonts(ft),
      atlas(kHeadlessPageSide) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the window persists between runs
  io.LogFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;  // an idle window never needs a timed repaint
  // Tells ImGui that the renderer honours per-command vertex offsets, so large draw lists need not
  // be split.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  if (window) {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    // GL reports 16384 → 2048; reports 1024 → 1024; query gives 0 → 2048.
    max_texture_side = side > 0 ? std::min(side, kTextureSideCap) : kTextureSideCap;
    atlas = detail::GlyphAtlas(max_texture_side);
    repaint->window = window;
  } else {
    io.SetClipboardTextFn = clipboard_set;
    io.GetClipboardTextFn = clipboard_get;
    io.ClipboardUserData = this;
  }
  // ImGui's font texture width is kept within both the texture limit and 2048.
  io.Fonts->TexDesiredWidth = std::min(max_texture_side, 2048);
  // ImGui's own font atlas is built at the first frame: contexts used only for layout and
  // shaping (the audit makes one per face) never pay for it.
  if (previous) ImGui::SetCurrentContext(previous);
}

// Detaches the repaint state first so late requests post nothing. Named textures and atlas page
// textures are released. Headless page ids are counters, not GL names, so they are skipped. If the
// destroyed context was current, it is not made current again.
Context::Impl::~Impl() {
  repaint->detach();
  for (auto& [name, t] : textures) delete_texture(t.gl_name);
  for (auto& p : atlas.pages())
    if (p.texture && window) delete_texture(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p.texture)));
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::DestroyContext(imgui);
  if (previous != imgui) ImGui::SetCurrentContext(previous);
}

void Context::Impl::build_imgui_fonts(float ppp) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // Glyphs are rasterised at 13 points times pixels-per-point and then scaled back by 1/ppp: at
  // ppp 2 that is 26 px drawn at scale 0.5, sharp on dense screens with unchanged point size.
  const float px = std::round(13.0f * ppp);
#ifdef VO_GUI_HAVE_DATA
  // Only the embedded interface fonts ever reach ImGui's own TrueType reader.
  ImFontConfig cfg;
  // The embedded bytes stay owned by the data library, so the atlas must not free them.
  cfg.FontDataOwnedByAtlas = false;
  auto sans = vo::data::ui_sans_font();
  io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(sans.data()), static_cast<int>(sans.size()), px, &cfg,
                                 io.Fonts->GetGlyphRangesDefault());
  // Static because ImGui keeps the range pointer until the atlas is built; the Arabic face is
  // merged into the sans font for these ranges only.
  static const ImWchar arabic_ranges[] = {0x0600, 0x06FF, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
  ImFontConfig merge;
  merge.FontDataOwnedByAtlas = false;
  merge.MergeMode = true;
  auto naskh = vo::data::naskh_arabic_font();
  io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(naskh.data()), static_cast<int>(naskh.size()), px,
                                 &merge, arabic_ranges);
#else
  ImFontConfig cfg;
  cfg.SizePixels = px;
  io.Fonts->AddFontDefault(&cfg);
#endif
  io.FontGlobalScale = 1.0f / ppp;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Building the RGBA data here makes the atlas ready before NewFrame; without a window no GL
  // texture exists, so a counter stands in as the id.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  if (!window) io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(next_fake_texture++));
  // Remembered so begin_frame rebuilds only when pixels-per-point changes.
  imgui_font_ppp = ppp;
}

// Without a window the id is the next counter value and gl_name is 0, which delete_texture
// ignores. With a window it creates a linear-filtered, edge-clamped RGBA8 texture, leaves it
// bound, and uses the GL name itself as the ImGui id.
ImTextureID Context::Impl::new_texture_id(unsigned& gl_name, int w, int h, const std::uint8_t* rgba) {
  if (!window) {
    gl_name = 0;
    return reinterpret_cast<ImTextureID>(next_fake_texture++);
  }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  gl_name = tex;
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex));
}

// Replaces the image from the origin; w and h must not exceed the size the texture was created
// with.
void Context::Impl::update_texture(ImTextureID id, int w, int h, const std::uint8_t* rgba) {
  if (!window) return;
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id)));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void Context::Impl::delete_texture(unsigned gl_name) {
  if (window && gl_name) {
    GLuint t = gl_name;
    glDeleteTextures(1, &t);
  }
}

// Uploads only pages that changed and already have a texture; pages get their texture at first
// draw with their current pixels.
void Context::Impl::upload_atlas() {
  for (auto& p : atlas.pages()) {
    if (!p.dirty || !p.texture) continue;
    update_texture(p.texture, p.side, p.side, p.rgba.data());
    p.dirty = false;
  }
}

// The default Context is windowless; both constructors install the default font definitions.
Context::Context() : impl_(std::make_unique<Impl>(nullptr)) { set_fonts(FontDefinitions::defaults()); }

Context::Context(WindowTag, void* glfw_window)
    : impl_(std::make_unique<Impl>(static_cast<GLFWwindow*>(glfw_window))) {
  set_fonts(FontDefinitions::defaults());
}

Context::~Context() = default;

bool Context::has_window() const { return impl_->window != nullptr; }

// ---- fonts and layout ---------------------------------------------------------------------------

std::vector<std::string> Context::set_fonts(FontDefinitions definitions) {
  // Cached galleys are dropped because they point at the previous faces, and the generation
  // counter lets callers notice the change; the result is whatever install reports as failed.
  auto failed = impl_->fonts.install(std::move(definitions));
  impl_->galleys.clear();
  ++impl_->fonts_generation;
  return failed;
}

const FontDefinitions& Context::fonts() const { return impl_->fonts.definitions(); }
std::uint64_t Context::fonts_generation() const { return impl_->fonts_generation; }

// True if any face in the family has a nonzero glyph index for cp, since index 0 is the
// missing-glyph slot; an unknown or empty family yields false.
bool Context::family_maps(std::string_view family, char32_t cp) const {
  for (const auto& f : impl_->fonts.family(family))
    if (f->glyph_of(cp) != 0) return true;
  return false;
}

namespace {
// Text and family are NUL-separated so ("ab","c") and ("a","bc") differ; size, wrap width and
// colour are appended as raw 32-bit patterns in host byte order, which only needs to match within
// this process.
std::string cache_key(const LayoutJob& job) {
  std::string key;
  key.reserve(job.text.size() + job.font.family.size() + 24);
  key += job.text;
  key += '\0';
  key += job.font.family;
  key += '\0';
  auto put = [&key](std::uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put(std::bit_cast<std::uint32_t>(job.font.size));
  put(std::bit_cast<std::uint32_t>(job.wrap_width));
  put(job.color.to_u32());
  return key;
}
}  // namespace

// A hit refreshes last_used to the current frame, keeping the entry alive through the next
// begin_frame; a miss lays out and caches. Galleys are shared and const, so holders keep them past
// eviction.
GalleyPtr Context::layout(const LayoutJob& job) {
  auto key = cache_key(job);
  auto it = impl_->galleys.find(key);
  if (it != impl_->galleys.end()) {
    it->second.last_used = impl_->frame;
    return it->second.galley;
  }
  auto galley = std::make_shared<const Galley>(detail::layout_text(impl_->fonts, job));
  impl_->galleys.emplace(std::move(key), Impl::CacheEntry{galley, impl_->frame});
  return galley;
}

GalleyPtr Context::layout(std::string_view text, const FontId& font, Color color, float wrap_width) {
  return layout(LayoutJob{std::string(text), font, color, wrap_width});
}

// ---- painting -----------------------------------------------------------------------------------

Context::VertexRange Context::paint_galley(ImDrawList* list, Vec2 pos, const Galley& galley, Color fallback) {
  // Start and end both sit at the current vertex count, so a null list or empty galley returns an
  // empty range.
  VertexRange range{list, list ? list->VtxBuffer.Size : 0, list ? list->VtxBuffer.Size : 0};
  if (!list || galley.glyphs.empty()) return range;
  const Color color = galley.job.color.is_placeholder() ? fallback : galley.job.color;
  const ImU32 mono = color.to_u32();
  // Colour glyphs (emoji) keep their own pixels and take only the text alpha via a white tint;
  // monochrome glyphs take the text colour.
  const ImU32 tinted = Color{255, 255, 255, color.a}.to_u32();
  const float ppp = impl_->input.pixels_per_point > 0 ? impl_->input.pixels_per_point : 1.0f;
  ScopedDrawTexture texture(list);
  for (const Glyph& g : galley.glyphs) {
    const detail::Face& face = *galley.faces[g.font];
    // Example: 14 pt, face scale 1.0, ppp 2 → glyphs rasterised at 28 px.
    const float pixel_size = galley.job.font.size * face.data.tweak.scale * ppp;
    const detail::AtlasGlyph& ag = impl_->atlas.get(face, g.id, pixel_size);
    // A negative page means the atlas found no room for this glyph; it is skipped this frame.
    if (ag.page < 0) continue;
    detail::AtlasPage& page = impl_->atlas.pages()[ag.page];
    // Pages get a texture at first draw, already holding their current pixels, so they are not
    // marked dirty.
    if (!page.texture) {
      unsigned gl_name = 0;
      page.texture = impl_->new_texture_id(gl_name, page.side, page.side, page.rgba.data());
      page.dirty = false;
    }
    texture.bind(page.texture);
    // Snap the pen to whole pixels so that glyphs stay sharp.
    const float px = std::round((pos.x + g.x) * ppp);
    const float py = std::round((pos.y + g.y) * ppp);
    // Example: pen at 10.3 points, ppp 2 → round(20.6) = 21 px; with left bearing 1 the quad
    // starts at 22 px, i.e. 11 points.
    const Vec2 a{(px + ag.left) / ppp, (py - ag.top) / ppp};
    const Vec2 b{a.x + ag.w / ppp, a.y + ag.h / ppp};
    const float side = static_cast<float>(page.side);
    // Reserves the 6 indices and 4 vertices one quad needs before PrimRectUV writes them.
    list->PrimReserve(6, 4);
    list->PrimRectUV(a, b, {ag.x / side, ag.y / side}, {(ag.x + ag.w) / side, (ag.y + ag.h) / side},
                     ag.color ? tinted : mono);
  }
  range.end = list->VtxBuffer.Size;
  // Glyphs left out of a full atlas are drawn by the next frame, which starts it over.
  if (impl_->atlas.full()) impl_->repaint->request();
  return range;
}

// Texture names are collected before trimming since trim may drop pages; they are deleted only
// when trim reports a change.
void Context::trim_glyph_atlas() {
  Impl& im = *impl_;
  std::vector<unsigned> textures;
  for (const auto& p : im.atlas.pages())
    if (p.texture) textures.push_back(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p.texture)));
  if (!im.atlas.trim(im.frame)) return;
  for (unsigned t : textures) im.delete_texture(t);
}

int Context::atlas_page_count() const { return static_cast<int>(impl_->atlas.pages().size()); }

Image Context::atlas_page(int index) const {
  // at() throws for an index outside the page list.
  const auto& p = impl_->atlas.pages().at(static_cast<std::size_t>(index));
  return Image{p.side, p.side, p.rgba};
}

// ---- textures -----------------------------------------------------------------------------------

std::expected<Texture, Error> Context::load_texture(std::string_view name, std::span<const std::uint8_t> rgba,
                                                    int width, int height) {
  // Both sides must lie in 1..max: with max 2048, 4096×16 is rejected.
  if (width <= 0 || height <= 0 || width > impl_->max_texture_side || height > impl_->max_texture_side)
    return std::unexpected(Error{"texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                " is outside 1.." + std::to_string(impl_->max_texture_side)});
  // The byte count must equal width × height × 4, computed in size_t so large sizes do not
  // overflow int.
  if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return std::unexpected(Error{"texture pixels do not match its size"});
  // Textures arrive premultiplied; ImGui blends straight alpha.
  std::vector<std::uint8_t> straight(rgba.begin(), rgba.end());
  // Un-premultiplies each channel as round(c·255/a), capped at 255: c 64, a 128 gives
  // (16320+64)/128 = 128. Alpha 0 and 255 are left alone, which also avoids dividing by zero.
  for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
    const int a = straight[i + 3];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) straight[i + c] = static_cast<std::uint8_t>(std::min(255, (straight[i + c] * 255 + a / 2) / a));
  }
  // Frees any texture already under this name, since emplace would not replace an existing entry.
  free_texture(name);
  Impl::TextureEntry e;
  e.texture.width = width;
  e.texture.height = height;
  e.texture.id = impl_->new_texture_id(e.gl_name, width, height, straight.data());
  impl_->textures.emplace(std::string(name), e);
  return e.texture;
}

std::optional<Texture> Context::texture(std::string_view name) const {
  auto it = impl_->textures.find(name);
  if (it == impl_->textures.end()) return std::nullopt;
  return it->second.texture;
}

void Context::free_texture(std::string_view name) {
  auto it = impl_->textures.find(name);
  if (it == impl_->textures.end()) return;
  impl_->delete_texture(it->second.gl_name);
  impl_->textures.erase(it);
}

int Context::max_texture_side() const { return impl_->max_texture_side; }

// ---- memory, input, commands --------------------------------------------------------------------

Memory& Context::memory() { return impl_->memory; }
const FrameInput& Context::input() const { return impl_->input; }

// Removes only the first press with this key and exactly these modifiers, so later code no longer
// sees it; duplicates stay.
bool Context::consume_key(Key key, Modifiers mods) {
  auto& keys = impl_->input.keys;
  auto it = std::find_if(keys.begin(), keys.end(), [&](const KeyPress& k) { return k.key == key && k.mods == mods; });
  if (it == keys.end()) return false;
  keys.erase(it);
  return true;
}

// Unlike consume_key, leaves the press in place.
bool Context::key_pressed(Key key, Modifiers mods) const {
  const auto& keys = impl_->input.keys;
  return std::any_of(keys.begin(), keys.end(), [&](const KeyPress& k) { return k.key == key && k.mods == mods; });
}

float Context::pixels_per_point() const { return impl_->input.pixels_per_point; }
Style& Context::style() { return impl_->style; }
const Style& Context::style() const { return impl_->style; }
double Context::time() const { return impl_->time; }

// With a window the system clipboard is used; otherwise the text goes to the store that the
// windowless ImGui callbacks also read.
void Context::copy_text(std::string_view text) {
  if (impl_->window)
    glfwSetClipboardString(impl_->window, std::string(text).c_str());
  else
    impl_->clipboard = std::string(text);
}

std::string Context::clipboard_text() const {
  if (impl_->window) {
    const char* s = glfwGetClipboardString(impl_->window);
    // GLFW may return null, which becomes an empty string.
    return s ? s : "";
  }
  return impl_->clipboard;
}

Repainter Context::repainter() const { return Repainter(impl_->repaint); }
void Context::request_repaint() { impl_->repaint->request(); }
void Context::request_repaint_after(std::chrono::milliseconds delay) { impl_->repaint->request_after(delay); }
// The repaint ensures a frame runs to act on the flag.
void Context::send_screenshot_command() {
  impl_->screenshot_requested = true;
  impl_->repaint->request();
}
void Context::send_close_command() { impl_->close_requested = true; }
bool Context::close_requested() const { return impl_->close_requested; }

// ---- frames -------------------------------------------------------------------------------------

void Context::begin_frame(RawInput raw) {
  // Sets up one frame: makes this context's ImGui current, advances the frame and clock, evicts
  // stale layouts, resets a full atlas, then gathers input before and after NewFrame.
  Impl& im = *impl_;
  ImGui::SetCurrentContext(im.imgui);
  ++im.frame;
  im.time = std::chrono::duration<double>(std::chrono::steady_clock::now() - im.started).count();
  // Layouts not used during the last frame are dropped.
  for (auto it = im.galleys.begin(); it != im.galleys.end();) {
    // At frame 10 an entry last used in frame 9 stays, one last used in frame 8 is erased: only
    // layouts from this or the previous frame survive.
    if (it->second.last_used + 1 < im.frame)
      it = im.galleys.erase(it);
    else
      ++it;
  }
  // Glyphs skipped because the atlas filled are rasterised again into the emptied atlas this
  // frame.
  if (im.atlas.full()) {
    for (auto& p : im.atlas.pages())
      if (p.texture && im.window) im.delete_texture(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p.texture)));
    im.atlas.clear();
  }
  im.atlas.set_frame(im.frame);
  im.input.screen_size = raw.screen_size;
  im.input.pixels_per_point = raw.pixels_per_point > 0 ? raw.pixels_per_point : 1.0f;
  im.input.keys = std::move(raw.keys);
  // Keys queued between frames follow the ones from raw input.
  im.input.keys.insert(im.input.keys.end(), im.pending_keys.begin(), im.pending_keys.end());
  im.pending_keys.clear();
  im.input.screenshots = std::move(im.pending_screenshots);
  // Cleared explicitly because a moved-from vector's contents are not guaranteed.
  im.pending_screenshots.clear();
  ImGuiIO& io = ImGui::GetIO();
  // Windowless contexts feed ImGui themselves; a zero delta becomes 1/60 s because ImGui requires
  // a positive time step.
  if (!im.window) {
    io.DisplaySize = raw.screen_size;
    io.DeltaTime = raw.delta_seconds > 0 ? static_cast<float>(raw.delta_seconds) : 1.0f / 60.0f;
    if (im.imgui_font_ppp != im.input.pixels_per_point) im.build_imgui_fonts(im.input.pixels_per_point);
    if (!raw.text.empty()) io.AddInputCharactersUTF8(raw.text.c_str());
  }
  ImGui::NewFrame();
  // Read after NewFrame so click and pointer state reflect this frame.
  im.input.any_key = raw.any_key || !im.input.keys.empty() || im.pending_any_key;
  im.pending_any_key = false;
  im.input.any_click = false;
  for (int b = 0; b < ImGuiMouseButton_COUNT; ++b) im.input.any_click |= ImGui::IsMouseClicked(b);
  im.input.pointer.reset();
  // The pointer stays empty whenever ImGui has no valid mouse position.
  if (ImGui::IsMousePosValid()) im.input.pointer = io.MousePos;
}

// Render finalises draw data; this frame's clickables become the readable list and the next frame
// starts an empty one, with swap reusing both buffers.
void Context::end_frame() {
  ImGui::SetCurrentContext(impl_->imgui);
  ImGui::Render();
  impl_->last_clickables.swap(impl_->clickables);
  impl_->clickables.clear();
}

// Holds the clickables of the last completed frame, not the one in progress.
const std::vector<Context::Clickable>& Context::clickables() const { return impl_->last_clickables; }

// Returns the paths and leaves the store empty, so each drop is delivered once.
std::vector<std::string> Context::take_dropped_paths() { return std::exchange(impl_->dropped_paths, {}); }

// Appends, so several drops before one take accumulate.
void Context::drop_paths(std::vector<std::string> paths) {
  for (auto& p : paths) impl_->dropped_paths.push_back(std::move(p));
}

// Recorded for the current frame and visible through clickables only after end_frame.
void Context::note_clickable(std::string_view id, const Rect& rect) {
  impl_->clickables.push_back({std::string(id), rect});
}

std::uint64_t Context::frame_number() const { return impl_->frame; }

}  // namespace vo::gui
