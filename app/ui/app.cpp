#include "ui/app.h"

#include <cstdlib>
#include <iostream>
#include <type_traits>
#include <variant>

#include "library/storage.h"
#include "ui/glyph_map.h"
#include "ui/splash_screen.h"
#include "ui/samples.h"
#include "ui/main_window.h"
#include "ui/secondary_windows.h"
#include "vo/base/heap.h"
#include "vo/base/path.h"
#include "vo/data/embedded.h"

namespace vofont {

namespace {

bool trace_from_environment() {
  const char* v = std::getenv("VOFONT_TRACE_STARTUP");
  return v != nullptr && std::string_view(v) == "1";
}

FontApp::ScanStarter default_starter() {
  return [](vo::gui::Context& ctx, FontApp::DataDir dir) {
    vo::gui::Repainter repainter = ctx.repainter();
    return start_scan([repainter] { repainter.request_repaint(); }, std::move(dir));
  };
}

}  // namespace

std::uint64_t elapsed_ms(FontApp::Clock::time_point since) {
  const auto d = FontApp::Clock::now() - since;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

FontApp::FontApp(vo::gui::Context& ctx, Clock::time_point start_instant, ScanStarter starter)
    : start(start_instant), trace_out(&std::cerr), start_scan(starter ? std::move(starter) : default_starter()) {
  // The data folder, or the message why there is none, goes to the worker as it is.
  DataDir dir = storage::data_dir();
  scan_events = start_scan(ctx, std::move(dir));
  library_ready = [repainter = ctx.repainter()] { repainter.request_repaint(); };
  install_style(ctx);
  // Installs the interface Arabic font behind the Latin interface fonts and starts its worker.
  previews = std::make_unique<vo::preview::PreviewFonts>(ctx);
  preview_failures = previews->failures();
  capture = Capture::from_env(std::cerr);
  trace = trace_from_environment();
  splash.emplace(make_splash());
  save_profile = storage::save_profile;
  init_manage(*this);
}

std::vector<std::string> FontApp::profile_codes() const {
  std::vector<std::string> codes;
  codes.reserve(profile.entries.size());
  for (const auto& e : profile.entries) codes.push_back(e.code);
  return codes;
}

void FontApp::take_scan_events() {
  if (auto built = library_builder.take()) apply_library(std::move(*built));
  if (!scan_events.valid()) return;
  for (std::size_t n = 0; n < kEventsPerFrame; ++n) {
    auto ev = scan_events.try_recv();
    if (!ev) {
      // The scan is over once its last face list is in place as well.
      if (ev.error() == vo::base::TryRecvError::Closed && !library_builder.pending()) rescanning = false;
      return;
    }
    auto* faces = std::get_if<Faces>(&*ev);
    if (faces && (faces->faces.is(library_list) || faces->faces.size() > kBuildHereUpTo)) {
      // The list the library is built from, sent again (nothing changed since the cached
      // faces), is not built twice. Sorting, indexing and grouping a large list takes longer
      // than a frame: it is built aside and put in place by a later frame.
      if (faces->faces.is(library_list)) {
        // Its last holder may be this event: thousands of records are not freed in a frame.
        library_builder.dispose(std::move(faces->faces));
      } else {
        library_list = faces->faces.mark();
        library_builder.start(std::move(faces->faces), library_ready);
      }
      skipped_count = faces->skipped;
      if (faces->warning) notice = std::move(*faces->warning);
      continue;
    }
    handle_event(std::move(*ev));
  }
}

void FontApp::apply_library(Library built) {
  std::optional<FaceId> previewed;
  if (preview && preview->face < library.faces.size()) previewed = library.faces[preview->face].id;
  library_builder.dispose(library.replace_with(std::move(built)));
  ++library_version;
  refresh_marks(*this);
  rows.focused_face = refocus(library, rows.focused_face);
  if (previewed) {
    const auto where = locate_face(library.families, library.faces, *previewed);
    if (where) {
      preview->family = where->family;
      preview->face = where->record;
    } else {
      preview.reset();
    }
  }
  rows.rows_dirty = true;
}

void FontApp::handle_event(ScanEvent event) {
  std::visit(
      [this](auto&& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ProfileReady>) {
          if (!profile_ready) {
            profile = std::move(e.profile);
            profile_ready = true;
          }
          detected = std::move(e.detected);
          data_dir = std::move(e.data_dir);
          if (e.warning) notice = std::move(*e.warning);
          rows.rows_dirty = true;
          if (splash) splash->dismiss(splash_clock());
        } else if constexpr (std::is_same_v<E, Faces>) {
          library_builder.supersede();
          library_list = e.faces.mark();
          apply_library(build_library(std::move(e.faces).take()));
          skipped_count = e.skipped;
          rows.rows_dirty = true;
          if (e.warning) notice = std::move(*e.warning);
        } else if constexpr (std::is_same_v<E, SkippedFiles>) {
          if (trace) {
            for (const SkippedFile& f : e.files)
              *trace_out << "VOFONT_SKIPPED file=" << vo::base::display(f.path) << " bytes=" << f.bytes
                         << " reason=" << to_string(f.reason) << '\n';
          }
          skipped_files = std::move(e.files);
        } else if constexpr (std::is_same_v<E, Progress>) {
          progress = e;
        } else if constexpr (std::is_same_v<E, StartFailed>) {
          notice = std::move(e.message);
          profile_ready = true;
          rescanning = false;
        }
      },
      std::move(event));
}

void FontApp::rescan(vo::gui::Context& ctx) {
  DataDir dir = data_dir ? DataDir(std::filesystem::path(*data_dir)) : DataDir(std::unexpected(kNoDataDir));
  // Dropping the old receiver ends the old worker at its next send.
  scan_events = start_scan(ctx, std::move(dir));
  rescanning = true;
  // A face that could not be read (a file being copied, a disk not mounted) is tried again.
  previews->forget_failures();
}

void FontApp::open_preview(std::size_t family) {
  if (family >= library.families.size()) return;
  const std::size_t rep = library.families[family].representative;
  if (rep >= library.faces.size()) return;
  const FaceRecord& face = library.faces[rep];
  rows.focused_face = face.id;
  preview = Preview::open(family, rep, face);
  scroll_to_focus = true;
}

void FontApp::layout_rows(vo::gui::Context& ctx, float available_width) {
  if (!update_columns(rows, available_width)) return;
  PlanInputs inputs{lang, rows.card_width, sample_size, profile, library_version};
  if (inputs != plan_inputs) {
    plan_inputs = std::move(inputs);
    card_plans.clear();
  }
  card_plans.resize(library.families.size());
  const std::vector<std::string> codes = profile_codes();
  RowView view;
  view.query = search_text;
  view.filter = filter;
  view.sort_az = sort_az;
  view.collapsed_sections = &collapsed_sections;
  view.profile_codes = codes;
  rebuild_rows(rows, library, view, [&](std::size_t family) { return card_plan(ctx, family).height; });
}

const CardPlan& FontApp::card_plan(vo::gui::Context& ctx, std::size_t family) {
  if (card_plans.size() != library.families.size()) card_plans.resize(library.families.size());
  std::optional<CardPlan>& plan = card_plans[family];
  bool stale = !plan;
  // A sample planned before its font arrived is measured again once the font is there.
  if (plan && plan->waiting) {
    stale = std::any_of(plan->samples.begin(), plan->samples.end(), [&](const CardSample& s) {
      return !s.text && s.face < library.faces.size() && font_ready(*this, library.faces[s.face]);
    });
  }
  if (stale) plan = plan_card(*this, ctx, family, rows.card_width);
  return *plan;
}

void FontApp::take_detection() {
  if (!detection) return;
  auto result = detection->try_recv();
  if (!result) {
    // A thread that ended without sending leaves nothing to merge.
    if (result.error() == vo::base::TryRecvError::Closed) detection.reset();
    return;
  }
  detection.reset();
  profile.redetect_merge(*result);
  detected = std::move(*result);
  profile_edited();
}

void FontApp::profile_edited() {
  rows.rows_dirty = true;
  if (!data_dir || !save_profile) return;
  if (auto saved = save_profile(std::filesystem::path(*data_dir), profile); !saved) notice = saved.error();
}

void FontApp::startup_diagnostics() {
  if (!first_frame_ms) {
    first_frame_ms = elapsed_ms(start);
    if (trace) *trace_out << "VOFONT_STARTUP first_frame_ms=" << *first_frame_ms << '\n';
  }
  if (!interactive_ms && profile_ready && !splash && !rescanning) {
    interactive_ms = elapsed_ms(start);
    if (trace) *trace_out << "VOFONT_STARTUP interactive_ms=" << *interactive_ms << '\n';
  }
  if (!library_written && profile_ready && !rescanning) {
    library_written = true;
    if (trace) {
      *trace_out << "VOFONT_LIBRARY faces=" << library.faces.size() << " families=" << library.families.size()
                 << " loaded_fonts=" << loaded_preview_fonts << " visible_cards=" << visible_cards
                 << " scan_skipped=" << skipped_count << " preview_failed=" << preview_failures
                 << " rejected_files=" << skipped_files.size() << '\n';
    }
  }
  if (trace) trace_out->flush();
}

void FontApp::settled(vo::gui::Context& ctx) {
  if (!trace) return;
  bool sanitizer = false;
  const std::uint64_t heap = vo::base::heap_in_use(&sanitizer);
  *trace_out << "VOFONT_SETTLED frame=" << ctx.frame_number() << " rss_kib=" << vo::base::resident_kib()
             << " heap_kib=" << heap / 1024 << " preview_kib=" << previews->kept_bytes() / 1024
             << " map_kib=" << (preview && preview->glyph_map ? preview->glyph_map->held_bytes() / 1024 : 0)
             << " glyph_pages=" << ctx.atlas_page_count()
             << " sanitizer=" << (sanitizer ? 1 : 0) << '\n';
  trace_out->flush();
}

void FontApp::swallow_splash_input(vo::gui::Context& ctx) {
  const vo::gui::FrameInput& in = ctx.input();
  if (!in.any_key && !in.any_click && in.keys.empty()) return;
  splash->dismiss(splash_clock());
  // The key or click that ends the splash, and any during its fade, is the splash's alone:
  // Enter or Space must not open a preview behind it, nor a letter reach a text field.
  while (!ctx.input().keys.empty()) {
    const vo::gui::KeyPress k = ctx.input().keys.front();
    ctx.consume_key(k.key, k.mods);
  }
  ImGui::GetIO().InputQueueCharacters.resize(0);
}

void FontApp::draw(vo::gui::Context& ctx) {
  take_scan_events();
  take_manage_events(*this, ctx);
  take_dropped(*this, ctx);
  take_detection();
  previews->poll(ctx);
  // Newly installed fonts change what the cards can show and how tall their samples are.
  if (previews->generation() != preview_generation) {
    preview_generation = previews->generation();
    rows.rows_dirty = true;
  }
  previews->begin_frame();
  if (splash) swallow_splash_input(ctx);
  shortcuts(*this, ctx);
  draw_main_window(*this, ctx);
  draw_windows(*this, ctx);
  draw_notice(*this, ctx);
  previews->apply(ctx);
  preview_failures = previews->failures();
  loaded_preview_fonts = previews->loaded_count();
  if (splash) {
    if (splash->paint_at(ctx, splash_clock()))
      draw_detection_column(ctx, detected, lang);
    else
      splash.reset();
  }
  startup_diagnostics();
  if (capture) capture_step(*this, *capture, ctx);
  ++frames;
  // Progress arrives as events with their own repaint; a running scan also needs the
  // indexing line kept fresh if a repaint was missed.
  if (rescanning) ctx.request_repaint_after(std::chrono::milliseconds(250));
}

}  // namespace vofont
