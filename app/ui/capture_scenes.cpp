// The capture's hold on the application: applying scenes and reading readiness.
#include "ui/app.h"
#include "ui/capture.h"
#include "ui/glyph_map.h"

namespace vofont {

// Every scene first resets the language, filter, search text and preview, so what it shows does
// not depend on the scene before it; grid scenes also drop the focus and scroll to the top, and
// only GridAz turns on A to Z sorting.
void apply_scene(FontApp& app, const Scene& scene) {
  app.lang = scene.lang;
  app.filter = Filter{};
  app.search_text.clear();
  app.preview.reset();
  switch (scene.kind) {
    case SceneKind::GridByLanguage:
    case SceneKind::GridAz:
      app.rows.focused_face.reset();
      app.rows.focus.reset();
      app.scroll_to_focus = false;
      app.scroll_to_top = true;
      app.sort_az = scene.kind == SceneKind::GridAz;
      break;
    case SceneKind::ArabicPreview:
    case SceneKind::ArabicGlyphs:
      // When no family qualifies, no preview opens and the glyph tab and size below are skipped,
      // so the scene shows the grid with the preview closed.
      if (const auto family = arabic_scene_family(app.library)) app.open_preview(*family);
      if (scene.kind == SceneKind::ArabicGlyphs && app.preview) {
        app.preview->tab = kTabGlyphs;
        app.preview->size = kGlyphSceneSize;
      }
      break;
    case SceneKind::SymbolGlyphs:
      // The view stays as opening chose it: the glyphs for a symbol face.
      if (const auto family = symbol_scene_family(app.library)) app.open_preview(*family);
      if (app.preview) app.preview->size = kGlyphSceneSize;
      break;
  }
  // Set for every kind, so the rows are rebuilt with the new language, filter and sort.
  app.rows.rows_dirty = true;
}

SceneState scene_state(const FontApp& app) {
  SceneState s;
  s.rescanning = app.rescanning;
  // Without a preview loader the fonts count as idle.
  s.fonts_busy = app.previews && (!app.previews->pending().empty() || app.previews->dirty());
  s.preview_open = app.preview.has_value();
  s.preview_waiting = app.preview && app.preview->waiting;
  s.glyphs_tab = app.preview && app.preview->tab == kTabGlyphs;
  if (app.preview && app.preview->glyph_map) {
    s.has_glyph_map = true;
    s.map_loading = app.preview->glyph_map->loading;
    s.map_pending = !app.preview->glyph_map->pending.empty();
  }
  return s;
}

void capture_step(FontApp& app, Capture& capture, vo::gui::Context& ctx, Capture::Clock::time_point now) {
  capture.consume(ctx, now);
  // During a rescan no scene is applied and the script is ticked as not ready, so nothing is
  // captured from a half-scanned library.
  if (app.rescanning) {
    capture.tick(ctx, false, now);
    if (capture.failed && app.capture_failed != nullptr) *app.capture_failed = true;
    return;
  }
  // Applies each scene once, and only after the library has families; mark_applied restarts the
  // scene's clock, and the repaint makes the new state visible so readiness can be read in later
  // frames.
  if (!app.library.families.empty() && !capture.applied && !capture.done()) {
    apply_scene(app, capture.scene());
    capture.mark_applied(now);
    ctx.request_repaint();
  }
  capture.tick(ctx, scene_ready(scene_state(app)), now);
  // The run's failure is copied to the application's flag when one is attached, on both paths.
  if (capture.failed && app.capture_failed != nullptr) *app.capture_failed = true;
}

}  // namespace vofont
