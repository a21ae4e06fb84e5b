#pragma once
// The application object the window shell drives: every piece of interface state, the
// receiving end of the scan worker, and the library model derived from its events. Once per
// frame it drains the worker's channel without blocking and lets the panels draw from it.
// Main thread only.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/library_builder.h"
#include "library/model.h"
#include "library/rows.h"
#include "ui/capture.h"
#include "ui/preview_panel.h"
#include "ui/cards.h"
#include "ui/manage_window.h"
#include "ui/text_table.h"
#include "vo/base/channel.h"
#include "vo/gui/context.h"
#include "vo/gui/window.h"
#include "vo/langs/profile.h"
#include "vo/preview/loader.h"
#include "vo/splash/splash.h"
#include "library/worker.h"

namespace vofont {

class FontApp : public vo::gui::App {
 public:
  using Clock = std::chrono::steady_clock;
  using DataDir = std::expected<std::filesystem::path, std::string>;
  // Starts a scan worker; the window passes start_scan, tests their own channel.
  using ScanStarter = std::function<vo::base::Receiver<ScanEvent>(vo::gui::Context&, DataDir)>;

  static constexpr std::size_t kEventsPerFrame = 16;
  // Face lists up to this size become the library within the frame (a few milliseconds);
  // longer ones are built on a thread of their own.
  static constexpr std::size_t kBuildHereUpTo = 256;
  static constexpr const char* kNoDataDir = "Data directory unavailable";

  FontApp(vo::gui::Context& ctx, Clock::time_point start, ScanStarter starter = {});

  void update(vo::gui::Context& ctx) override { draw(ctx); }
  // When tracing, writes the memory the idle window holds (what the random-input test compares).
  void settled(vo::gui::Context& ctx) override;
  // One frame: events, shortcuts, panels, windows, notice, diagnostics.
  void draw(vo::gui::Context& ctx);

  // Takes at most kEventsPerFrame events; clears `rescanning` once the worker is gone.
  void take_scan_events();
  void handle_event(ScanEvent event);
  // Puts a built library in place, keeping the preview and the focus on their faces.
  void apply_library(Library built);
  // A new worker with the data folder learned from the profile event.
  void rescan(vo::gui::Context& ctx);
  void open_preview(std::size_t family);
  // Columns for the grid's width, then the rows when they must be rebuilt.
  void layout_rows(vo::gui::Context& ctx, float available_width);
  // The family's card at the current card width, planned when first asked for since the
  // plans went stale.
  const CardPlan& card_plan(vo::gui::Context& ctx, std::size_t family);
  // A new frame may take in the re-detection result: merges it into the profile and saves.
  void take_detection();
  // After the profile changed: rebuild the rows and save it when the data folder is known.
  void profile_edited();
  // While the splash shows, a key or click ends it and goes no further.
  void swallow_splash_input(vo::gui::Context& ctx);
  // Writes the start-up lines that are due (to `trace_out` when tracing).
  void startup_diagnostics();

  // ---- state --------------------------------------------------------------------------------
  // timing and diagnostics
  Clock::time_point start;
  std::optional<std::uint64_t> first_frame_ms;
  std::optional<std::uint64_t> interactive_ms;
  bool trace = false;
  bool library_written = false;
  std::ostream* trace_out;  // standard error unless a test redirects it

  Lang lang = Lang::English;

  // scan
  ScanStarter start_scan;
  vo::base::Receiver<ScanEvent> scan_events;
  bool rescanning = true;
  std::optional<Progress> progress;
  std::vector<SkippedFile> skipped_files;
  std::uint64_t skipped_count = 0;

  // library and rows
  Library library;
  LibraryBuilder library_builder;  // the frame's Faces events are built here, off this thread
  FaceList::Mark library_list;     // the face list the newest library is built from
  std::function<void()> library_ready;  // the builder's repaint request
  RowModel rows;
  // One plan per family, made when a rebuild first needs it; all dropped when what they
  // are made from changes.
  struct PlanInputs {
    Lang lang = Lang::English;
    float card_width = 0.0f;
    float sample_size = 0.0f;
    vo::langs::Profile profile;
    std::uint64_t library_version = 0;
    friend bool operator==(const PlanInputs&, const PlanInputs&) = default;
  };
  std::vector<std::optional<CardPlan>> card_plans;
  PlanInputs plan_inputs;
  std::uint64_t library_version = 0;  // increased by every new face list

  // view choices
  Filter filter;
  bool sort_az = false;
  std::set<std::string> collapsed_sections;
  std::string search_text;
  float sample_size = 16.0f;

  bool scroll_to_focus = false;
  bool scroll_to_top = false;
  std::optional<Preview> preview;

  // languages and user data
  vo::langs::Profile profile;
  bool profile_ready = false;
  std::vector<vo::langs::Detected> detected;
  std::optional<std::string> data_dir;

  // preferences: the add list's search text and the running re-detection, if any
  std::string language_query;
  std::optional<vo::base::Receiver<std::vector<vo::langs::Detected>>> detection;
  // Saves the profile into the data folder; tests put their own in.
  std::function<std::expected<void, std::string>(const std::filesystem::path&, const vo::langs::Profile&)>
      save_profile;

  // Installing, trashing, disabling and enabling fonts, and their windows.
  ManageUi manage;

  std::optional<std::string> notice;
  std::optional<std::string> notice_logged;  // the notice last written to standard error
  bool prefs_open = false;
  bool about_open = false;
  bool licences_open = false;

  // The preview font loader: every face drawn in the window is asked of it.
  std::unique_ptr<vo::preview::PreviewFonts> previews;
  std::uint64_t preview_generation = 0;  // the loader's font set generation last seen
  // Failed preview loads and faces in the toolkit's font set, copied from the loader each frame.
  std::uint64_t preview_failures = 0;
  std::uint64_t loaded_preview_fonts = 0;
  std::uint64_t visible_cards = 0;

  // Scripted screenshots, when VOFONT_SCREENSHOT_DIR is set.
  std::optional<Capture> capture;
  bool* capture_failed = nullptr;  // set when the capture fails, so that the program exits non-zero
  // Over everything until it has faded out; dropped then.
  std::optional<vo::splash::Splash> splash;
  // The splash's clock: tests hold it still, so that a slow frame cannot end the splash early.
  std::function<Clock::time_point()> splash_clock = Clock::now;

  std::uint64_t frames = 0;
  // The search field takes focus in this frame (Control+F).
  bool focus_search = false;
  bool search_has_focus = false;

 private:
  std::vector<std::string> profile_codes() const;
};

// Whole milliseconds since `since`.
std::uint64_t elapsed_ms(FontApp::Clock::time_point since);

}  // namespace vofont
