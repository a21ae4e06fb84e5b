#pragma once
// The open-source licences of everything the program ships, and their viewer.
#include <span>
#include <string>
#include <string_view>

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

}  // namespace vo::dialogs
