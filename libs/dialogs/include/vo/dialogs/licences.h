#pragma once
// The open-source licences of everything the program ships, and their viewer.
#include <span>
#include <string>
#include <string_view>

#include "vo/gui/context.h"

namespace vo::dialogs {

struct LicenceDoc {
  std::string_view title;  // what it covers and the licence's name
  std::string_view text;
};

// Every library and data set linked into the program, in a fixed order. Static storage.
std::span<const LicenceDoc> shipped_licences();

// What "Copy all" puts on the clipboard: each document as its title, two line feeds and its
// text; documents separated by two line feeds.
std::string licences_clipboard_text(std::span<const LicenceDoc> documents);

// The viewer's own texts, in the interface language.
struct LicenceLabels {
  std::string_view heading;         // "Open-source licences"
  std::string_view select_to_copy;  // the hint beside the button
  std::string_view copy_all;
};

inline constexpr const char* kLicencesScrollId = "vo_licences_documents";

// Height of the documents' scroll area for the window's content height: 240 less, kept
// between 120 and 480.
float licences_scroll_height(float content_height);

// The licences window's content: heading, the "Copy all" row and the documents (always left
// to right) in a scroll area.
void licences_view(gui::Context& ctx, std::span<const LicenceDoc> documents, bool rtl,
                   const LicenceLabels& labels);

}  // namespace vo::dialogs
