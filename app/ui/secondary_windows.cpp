/*
 * Draws the windows that sit over the main window, once per frame: preferences, about, the
 * licences and the pending notice. Each window shows while its open flag in the app is set, and
 * closing it clears that flag. A notice is checked against the one known message in both
 * languages. That message becomes the body itself; any other message goes under the generic body
 * as a detail that can be copied. Each distinct notice is also written once to standard error.
 */
#include "ui/secondary_windows.h"

#include <cstdio>

#include "ui/app.h"
#include "ui/preferences.h"
#include "version.h"
#include "vo/dialogs/licences.h"
#include "vo/dialogs/notice.h"

namespace vofont {

using vo::gui::Align;
using vo::gui::Context;
using vo::gui::Tone;
using kit::font;
using kit::space;
using kit::tr;

// Compared with both translations, so a message raised in either interface language maps to the
// same key, whatever language is showing now.
Text notice_body(std::string_view message) {
  if (message == get(Text::KeepOneLanguage, Lang::English) || message == get(Text::KeepOneLanguage, Lang::Arabic))
    return Text::KeepOneLanguage;
  return Text::NoticeBody;
}

void draw_windows(FontApp& app, Context& ctx) {
  const Lang lang = app.lang;
  draw_manage_windows(app, ctx);
  // draw_preferences returns true when the profile changed, so profile_edited runs in the same
  // frame as the edit.
  if (app.prefs_open && draw_preferences(app, ctx, &app.prefs_open)) app.profile_edited();
  if (app.about_open) {
    if (const AppWindow w(ctx, "vofont-about", tr(Text::AboutMenu, lang), lang, {420.0f, 0.0f}, &app.about_open); w) {
      vo::dialogs::AboutData about;
      about.product = kAppName;
      about.version = kVersion;
      about.stage = tr(Text::AlphaTag, lang);
      about.tagline = tr(Text::Tagline, lang);
      about.licences_button = tr(Text::OpenSourceLicences, lang);
      // The licences button only sets the flag, and the licences block below then opens the window
      // in the same frame.
      if (vo::dialogs::branded_about_contents(ctx, about, rtl(lang))) app.licences_open = true;
      space(10.0f);
      vo::gui::label(ctx, copyright_line(lang), rtl(lang), font(11.0f), Tone::Weak, Align::Center);
      space(2.0f);
      vo::gui::label(ctx, tr(Text::TrademarkNotice, lang), rtl(lang), font(11.0f), Tone::Weak, Align::Center);
    }
  }
  if (app.licences_open) {
    if (const AppWindow w(ctx, "vofont-licences", tr(Text::OpenSourceLicences, lang), lang, {680.0f, 540.0f},
                          &app.licences_open);
        w) {
      vo::dialogs::licences_view(ctx, vo::dialogs::shipped_licences(), rtl(lang),
                                 {tr(Text::OpenSourceLicences, lang), tr(Text::SelectToCopy, lang),
                                  tr(Text::CopyAll, lang)});
    }
  }
}

// Decided through notice_body, so the body and the detail cannot disagree about which messages are
// known.
std::string_view notice_detail(std::string_view message) {
  return notice_body(message) == Text::NoticeBody ? message : std::string_view();
}

// Only Arabic has its own line here; every other language uses the English constant that the
// splash shares.
std::string_view copyright_line(Lang lang) {
  return lang == Lang::Arabic ? "حقوق النشر © 2026 Volmek. جميع الحقوق محفوظة." : vo::dialogs::kCopyrightLine;
}

void draw_notice(FontApp& app, Context& ctx) {
  // Clearing the logged copy while no notice is pending means the same message, raised again
  // later, is logged again.
  if (!app.notice) {
    app.notice_logged.reset();
    return;
  }
  // Each message once on standard error too, where a log keeps it after the notice is gone.
  if (app.notice_logged != app.notice) {
    // The message goes in as a %s argument, never as the format string, so a percent sign in it is
    // printed as it stands.
    std::fprintf(stderr, "vofont: %s\n", app.notice->c_str());
    app.notice_logged = app.notice;
  }
  const Lang lang = app.lang;
  const vo::dialogs::NoticeDetail detail{notice_detail(*app.notice),
                                         lang == Lang::Arabic ? "نسخ الرسالة" : "Copy message"};
  if (vo::dialogs::notice(ctx, rtl(lang), tr(Text::NoticeTitle, lang), tr(notice_body(*app.notice), lang),
                          tr(Text::OkButton, lang), detail))
    app.notice.reset();
}

}  // namespace vofont
