// The preferences window.
//
// Index:
//   list actions   — move, remove (never the last language), add, the add list's matches
//   re-detection   — the one-shot thread "vofont-languages"
//   window         — heading, profile list, settings row, search field, add list
#include "ui/preferences.h"

#include <imgui.h>
#include <pthread.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "ui/app.h"
#include "ui/grid.h"
#include "ui/kit.h"
#include "vo/dialogs/row.h"
#include "vo/gui/widgets.h"
#include "vo/langs/detect.h"
#include "vo/search/text.h"

namespace vofont {

using vo::dialogs::Cross;
using vo::gui::ButtonKind;
using vo::gui::Context;
using vo::gui::FontId;
using vo::gui::Tone;
using vo::langs::LanguageEntry;
using vo::langs::Profile;

// ---- list actions ----------------------------------------------------------------------------

bool apply_list_action(Profile& profile, const ListAction& action, Lang lang, std::optional<std::string>& notice) {
  // The switch sets status for each of the three kinds, except a refused Remove, which returns
  // early. A failed status becomes the notice text below, so callers only ever see a bool and, on
  // failure, a message.
  vo::langs::Status status;
  switch (action.kind) {
    case ListAction::Kind::MoveUp: status = profile.move_up(action.code); break;
    case ListAction::Kind::MoveDown: status = profile.move_down(action.code); break;
    case ListAction::Kind::Remove:
      // This guard runs before profile.remove and checks only the entry count, not the code. So
      // with entries {ar}, a Remove of ar sets the KeepOneLanguage notice and returns false, and
      // the profile is never touched.
      if (profile.entries.size() <= 1) {
        notice = std::string(get(Text::KeepOneLanguage, lang));
        return false;
      }
      status = profile.remove(action.code);
      break;
  }
  // On failure the operation's message replaces any earlier notice. On success the notice is left
  // as it was, not cleared.
  if (!status) {
    notice = status.error().message();
    return false;
  }
  return true;
}

bool add_language(Profile& profile, std::string_view code, std::optional<std::string>& notice) {
  // The error carried by the result of add becomes the notice. Whether a code already in the
  // profile is refused depends on Profile::add, and add_list only offers codes that
  // addable_languages found unlisted.
  if (auto added = profile.add(code); !added) {
    notice = added.error().message();
    return false;
  }
  return true;
}

std::vector<const LanguageEntry*> addable_languages(const Profile& profile, std::string_view query) {
  // The query is normalized once, while each catalogue text is normalized at every comparison, so
  // both sides are compared in the same search form.
  const std::string q = vo::search::normalize(query);
  std::vector<const LanguageEntry*> out;
  for (const LanguageEntry& e : vo::langs::kCatalogue) {
    // This is a linear scan of the profile for every catalogue entry, repeated each frame that
    // add_list draws the list.
    const bool listed = std::any_of(profile.entries.begin(), profile.entries.end(),
                                    [&](const vo::langs::ProfileEntry& p) { return p.code == e.code; });
    if (listed) continue;
    // An empty normalized query skips the filter, so every catalogue language not already in the
    // profile is returned.
    if (!q.empty()) {
      const std::string_view texts[] = {e.code, e.english_name, e.arabic_name, e.native_name};
      // A substring hit in any one of the four texts keeps the entry. A query found only in the
      // native name still lists it, even when the code and English name don't contain it.
      const bool hit = std::any_of(std::begin(texts), std::end(texts), [&](std::string_view t) {
        return vo::search::normalize(t).find(q) != std::string::npos;
      });
      if (!hit) continue;
    }
    // The returned pointers point at the elements of vo::langs::kCatalogue itself, in catalogue
    // order.
    out.push_back(&e);
  }
  return out;
}

// ---- re-detection ----------------------------------------------------------------------------

constexpr const char* kDetectionThread = "vofont-languages";

bool start_redetection(FontApp& app, Context& ctx, Detector detect) {
  // A receiver in app.detection means a run is pending, so a second click returns false and starts
  // nothing.
  if (app.detection) return false;  // one at a time
  // An empty Detector falls back to vo::langs::detect(), and a caller may pass its own function
  // instead.
  if (!detect) detect = [] { return vo::langs::detect(); };
  // The channel has capacity 1, and the worker sends exactly one result.
  auto [tx, rx] = vo::base::channel<std::vector<vo::langs::Detected>>(1);
  // The worker captures this repainter by value rather than ctx, because the detached thread can
  // outlive this call and the Context reference.
  const vo::gui::Repainter repainter = ctx.repainter();
  try {
    std::thread worker([tx = std::move(tx), detect = std::move(detect), repainter]() mutable {
      // Linux refuses names over 15 bytes outright; keep what fits rather than no name.
      const std::string name = std::string(kDetectionThread).substr(0, 15);
      ::pthread_setname_np(::pthread_self(), name.c_str());
      (void)tx.send(detect());
      // The repaint is requested after the send, so the next frame runs and finds the result in
      // the channel.
      repainter.request_repaint();
    });
    // Nothing waits for it: the frame polls the channel, and the thread ends after one send.
    worker.detach();
  } catch (const std::system_error& e) {
    // std::thread's constructor throws std::system_error when no thread can be started.
    // app.detection is then left untouched, so a later click can try again.
    app.notice = std::string("Cannot start language detection: ") + e.what();
    return false;
  }
  // The receiver is stored only after the thread exists, so a pending detection always has a
  // worker behind it.
  app.detection = std::move(rx);
  return true;
}

// ---- window ----------------------------------------------------------------------------------

namespace {

std::string_view language_name(const LanguageEntry& e, Lang lang) {
  // Only an Arabic interface gets the catalogue's Arabic name; every other language gets the
  // English name.
  return lang == Lang::Arabic ? e.arabic_name : e.english_name;
}

// A small button that can be switched off; a click only counts while it is on.
bool small_button(Context& ctx, std::string_view text, bool enabled, std::string_view tooltip, bool ui_rtl) {
  vo::gui::Response r;
  {
    // The disabled scope closes before the tooltip check. Hover is tested on the raw rect, so a
    // switched-off button still shows its tooltip.
    const vo::gui::ScopedDisabled off(!enabled);
    r = vo::gui::button(ctx, text, false, ButtonKind::normal());
  }
  if (!tooltip.empty() && ImGui::IsMouseHoveringRect(r.rect.min, r.rect.max) && ImGui::IsWindowHovered())
    show_tooltip(ctx, tooltip, ui_rtl);
  return r.clicked && enabled;
}

bool profile_list(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  const bool ar = rtl(lang);
  // Clicks are only recorded while the rows draw and are applied after the scroll ends, because
  // `entries` is a reference into the profile that a move or remove would alter mid-loop. If two
  // buttons report a click in one frame, the later one wins.
  std::optional<ListAction> action;
  vertical_scroll(ctx, lang, "profile-list", 245.0f, [&] {
    const auto& entries = app.profile.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const LanguageEntry* e = vo::langs::get(entries[i].code);
      // A code unknown to the catalogue draws no row, so it cannot be moved or removed here.
      if (e == nullptr) continue;
      // Rows are scoped by code, so the identical arrow and Remove buttons on different rows don't
      // share an ImGui id.
      const vo::gui::ScopedId id(entries[i].code);
      vo::dialogs::row(ctx, ar, Cross::Center, [&] {
        vo::gui::label(ctx, language_name(*e, lang), ar, FontId::proportional(14.0f), Tone::Strong);
        chip(ctx, get(entries[i].source.is_added() ? Text::AddedTag : Text::DetectedTag, lang), palette::kWeak);
        // Up is off for the first row and down for the last: with 3 entries, i+1 < 3 turns down
        // off only for i = 2.
        if (small_button(ctx, "\u2191", i > 0, get(Text::MoveUp, lang), ar))
          action = ListAction{entries[i].code, ListAction::Kind::MoveUp};
        if (small_button(ctx, "\u2193", i + 1 < entries.size(), get(Text::MoveDown, lang), ar))
          action = ListAction{entries[i].code, ListAction::Kind::MoveDown};
        // Remove is never disabled here; the single-language rule is left to apply_list_action and
        // its notice.
        if (vo::gui::button(ctx, get(Text::RemoveButton, lang), ar, ButtonKind::toggle(false)).clicked)
          action = ListAction{entries[i].code, ListAction::Kind::Remove};
      });
    }
  });
  return action && apply_list_action(app.profile, *action, lang, app.notice);
}

bool settings_row(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  const bool ar = rtl(lang);
  bool changed = false;
  vo::dialogs::row(ctx, ar, Cross::Center, [&] {
    vo::gui::label(ctx, get(Text::MaxSampleLines, lang), ar, FontId::proportional(13.0f));
    // The value is copied into an int because DragInt edits an int while the field is
    // std::uint8_t.
    int lines = app.profile.max_sample_lines;
    vo::gui::place_next_item(ctx, {64.0f, ImGui::GetFrameHeight()});
    ImGui::SetNextItemWidth(64.0f);
    // The widget moves 0.25 per pixel dragged and is kept within 1..8. The clamp before the cast
    // keeps the narrowing from ever wrapping.
    if (ImGui::DragInt("##max-sample-lines", &lines, 0.25f, 1, 8, "%d", ImGuiSliderFlags_AlwaysClamp)) {
      app.profile.max_sample_lines = static_cast<std::uint8_t>(std::clamp(lines, 1, 8));
      changed = true;
    }
    // The result is ignored and `changed` stays false: starting a detection is not a profile edit.
    // While a detection runs, further clicks do nothing.
    if (vo::gui::button(ctx, get(Text::Redetect, lang), ar, ButtonKind::toggle(false)).clicked)
      start_redetection(app, ctx);
  });
  return changed;
}

bool add_list(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  const bool ar = rtl(lang);
  // The search field is at least 80 wide, even when less room is available.
  vo::gui::text_field(ctx, "language-search", app.language_query, get(Text::SearchLanguages, lang), ar,
                      std::max(vo::gui::available_width(ctx), 80.0f));
  std::optional<std::string> chosen;
  vertical_scroll(ctx, lang, "catalogue-list", 200.0f, [&] {
    // The list is rebuilt every frame from the current query, so the rows follow each keystroke.
    for (const LanguageEntry* e : addable_languages(app.profile, app.language_query)) {
      const vo::gui::ScopedId id(e->code);
      vo::dialogs::row(ctx, ar, Cross::Center, [&] {
        vo::gui::label(ctx, language_name(*e, lang), ar, FontId::proportional(13.0f));
        // The native name is laid out in its own language's direction (e->rtl), not in the
        // interface direction.
        vo::gui::label(ctx, e->native_name, e->rtl, FontId::proportional(13.0f), Tone::Weak);
        if (vo::gui::button(ctx, get(Text::AddLanguage, lang), ar, ButtonKind::toggle(false)).clicked)
          chosen = std::string(e->code);
      });
    }
  });
  // Short-circuit: add_language runs only when a row was clicked this frame.
  return chosen && add_language(app.profile, *chosen, app.notice);
}

}  // namespace

bool draw_preferences(FontApp& app, Context& ctx, bool* open) {
  const Lang lang = app.lang;
  const bool ar = rtl(lang);
  bool changed = false;
  // The requested width is 630 and the height is 0, and the body draws only while AppWindow
  // converts to true.
  if (const AppWindow w(ctx, "vofont-preferences", get(Text::PreferencesMenu, lang), lang, {630.0f, 0.0f}, open); w) {
    const vo::gui::ScopedColumnRtl column(ctx, ar);
    const vo::gui::Align side = ar ? vo::gui::Align::Right : vo::gui::Align::Left;
    vo::gui::label(ctx, get(Text::LanguagesMenu, lang), ar, FontId::proportional(22.0f), Tone::Strong, side);
    vo::gui::label(ctx, get(Text::SamplesFollowOrder, lang), ar, FontId::proportional(13.0f), Tone::Weak, side);
    ImGui::Dummy({0.0f, 8.0f});
    // Each part is drawn every frame, and `|=` keeps any one part's edit in the returned value.
    changed |= profile_list(app, ctx);
    ImGui::Separator();
    changed |= settings_row(app, ctx);
    ImGui::Dummy({0.0f, 8.0f});
    changed |= add_list(app, ctx);
  }
  return changed;
}

}  // namespace vofont
