#pragma once
// The preview font loader. A worker thread ("vofont-previews") re-reads a face's file, proves
// it is still the indexed file, parses it again and hands back the font for the toolkit, a
// glyph page, or a failure text. The interface thread keeps the results under a budget of
// entries and bytes and installs each loaded face as a family of its own (no fallback fonts).
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "vo/base/channel.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"
#include "vo/gui/context.h"
#include "vo/gui/fonts.h"
#include "vo/preview/font_file.h"
#include "vo/preview/glyphs.h"

namespace vo::preview {

using fontindex::FaceId;
using fontindex::FaceRecord;

inline constexpr std::size_t kRequestCapacity = 64;
inline constexpr std::size_t kResultCapacity = 1;
inline constexpr std::size_t kMaxEntries = 64;                     // fonts and textures, base included
inline constexpr std::uint64_t kMaxBudgetBytes = 50'331'648;       // 48 MiB of font bytes and pixels
inline constexpr std::size_t kMaxInactiveEntries = 4;
inline constexpr std::uint64_t kMaxInactiveBytes = 4'194'304;      // 4 MiB
inline constexpr const char* kPreviewThreadName = "vofont-previews";
inline constexpr const char* kBudgetRefusal = "Visible font previews exceed the bounded renderer budget";

// "preview-" + 64 lowercase hex digits of the digest + "-" + face index.
std::string preview_name(const FaceId& id);

// The face has a main catalogue language (Unicode map and some supported language).
bool has_main_language(const FaceRecord& face);
// Shown as a glyph page instead of as text.
bool wants_glyph_page(const FaceRecord& face);

// A failed face's file is looked at again at most this often while the face is shown; a
// changed stamp ends its failure.
inline constexpr std::chrono::milliseconds kFailureRecheck{1000};

struct Request {
  std::filesystem::path path;
  FaceId id;
  bool glyph_page = false;
  // A failed face: read again only when the file's stamp differs from the one it failed with.
  bool recheck = false;
  std::optional<FileStamp> failed_stamp;
};

struct PreviewFont {
  gui::FontData data;  // the whole file, the face index, the default tweak
};
struct PreviewFailure {
  std::string text;
};
// A recheck found the failed face's file as it was.
struct StillFailed {};
using PreviewData = std::variant<PreviewFont, GlyphGrid, PreviewFailure, StillFailed>;

struct Loaded {
  FaceId id;
  PreviewData data;
  std::optional<FileStamp> stamp;  // the file's, taken before it was read
};

// Re-reads and re-validates one face (the worker's whole job for one request).
PreviewData read_preview_data_checked(const std::filesystem::path& path, const FaceId& id, bool glyph_page,
                                      const fontindex::Limits& limits = {});

struct GridTexture {
  gui::Texture texture;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
  std::size_t bytes = 0;  // width * height * 4
};

class PreviewFonts {
 public:
  // Installs the base fonts (the toolkit's defaults and the interface Arabic font) and starts
  // the worker.
  explicit PreviewFonts(gui::Context& ctx);
  ~PreviewFonts();
  PreviewFonts(const PreviewFonts&) = delete;
  PreviewFonts& operator=(const PreviewFonts&) = delete;

  // Every face drawn this frame; cheap and idempotent within a frame.
  void request(const FaceRecord& face);
  // Start of frame: takes finished results and keeps within the budget.
  void poll(gui::Context& ctx);
  // The application empties the frame's wanted set between poll and drawing.
  void begin_frame() { wanted_.clear(); }
  // End of frame: this frame's requests become the active set; fonts are installed when changed.
  void apply(gui::Context& ctx);

  // The family to lay the face's text out in, once its font is installed.
  std::optional<std::string> family(const FaceId& id) const;
  const std::map<FaceId, GridTexture>& textures() const { return textures_; }
  bool failed(const FaceId& id) const;
  std::optional<std::string> failure_reason(const FaceId& id) const;
  // Every face that failed to load may be asked for again (a rescan).
  void forget_failures() { failed_.clear(); }

  std::uint64_t generation() const { return generation_; }
  // Faces that failed to load and are failed still (one more when the worker could not start).
  std::uint64_t failures() const { return failed_.size() + (no_worker_ ? 1 : 0); }
  bool dirty() const { return dirty_; }
  const std::set<FaceId>& pending() const { return pending_; }
  // Faces whose font is in the installed set.
  std::size_t loaded_count() const { return registered_.size(); }
  std::size_t base_entries() const { return base_.font_data.size(); }
  // Font bytes plus texture pixels kept now; the faces of one collection file share one copy
  // of its bytes, counted once.
  std::uint64_t kept_bytes() const;
  std::size_t kept_entries() const { return loaded_.size() + textures_.size(); }
  bool is_loaded(const FaceId& id) const { return loaded_.count(id) != 0; }
  bool is_refused(const FaceId& id) const { return refused_.count(id) != 0; }
  // Requests sent to the worker so far.
  std::uint64_t requests_sent() const { return requests_sent_; }

  // Builds a loader whose worker reads with other parser limits (tests).
  PreviewFonts(gui::Context& ctx, fontindex::Limits limits);

 private:
  void touch(const FaceId& id);
  void evict(const FaceId& id, gui::Context& ctx);
  void budget_pass(gui::Context& ctx);
  void trim_inactive(gui::Context& ctx);
  // Font bytes and texture pixels the faces `ids` hold beyond what the faces `besides` hold.
  std::uint64_t bytes_of(const std::vector<FaceId>& ids, const std::vector<FaceId>& besides) const;

  base::Sender<Request> requests_;
  base::Receiver<Loaded> results_;
  std::thread worker_;
  std::deque<FaceId> order_;
  gui::FontDefinitions base_;
  std::map<FaceId, gui::FontData> loaded_;
  std::map<FaceId, GridTexture> textures_;
  std::set<FaceId> pending_;
  struct Failure {
    std::string text;
    std::optional<FileStamp> stamp;
    std::chrono::steady_clock::time_point next_check;
    bool checking = false;  // a recheck is in flight
  };
  std::map<FaceId, Failure> failed_;
  std::set<FaceId> registered_;
  std::set<FaceId> active_;
  std::set<FaceId> wanted_;
  std::set<FaceId> refused_;
  std::uint64_t generation_ = 0;
  bool no_worker_ = false;
  std::uint64_t requests_sent_ = 0;
  bool dirty_ = false;
};

}  // namespace vo::preview
