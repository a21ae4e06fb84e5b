#pragma once
// The modal notice ("vofont-notice") that reports read and save failures, and the about
// box's branded contents. Texts come translated from the caller; `rtl` is the interface
// direction.
#include <string_view>

#include "vo/gui/context.h"

namespace vo::dialogs {

inline constexpr const char* kNoticeId = "vofont-notice";
inline constexpr float kNoticeWidth = 440.0f;

// The maker's copyright line, under the about box's contents and on the splash screen.
inline constexpr std::string_view kCopyrightLine = "Copyright \u00A9 2026 Volmek. All rights reserved.";

// The message behind a notice, shown under its body in a smaller line with a button that
// copies it; left out when `text` is empty.
struct NoticeDetail {
  std::string_view text;
  std::string_view copy;  // the button's caption
};

// Shows the modal for this frame: a warning icon, the title, the wrapped body, the detail and
// the OK button. True in the frame it is dismissed: by the button, a click outside it or Escape.
bool notice(gui::Context& ctx, bool rtl, std::string_view title, std::string_view body, std::string_view ok,
            NoticeDetail detail = {});

struct AboutData {
  std::string_view product;  // left to right whatever the interface language
  std::string_view version;
  std::string_view stage;
  std::string_view tagline;
  std::string_view licences_button;
  bool show_badge = true;
  bool show_version = true;
  bool show_tagline = true;
  bool show_licences_button = true;
};

// Badge, product name, version and stage, tagline and the licences button, centred.
// True when the licences button was clicked.
bool branded_about_contents(gui::Context& ctx, const AboutData& about, bool rtl);

}  // namespace vo::dialogs
