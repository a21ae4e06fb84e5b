#pragma once
// Languages of the user as the operating system knows them: preferred languages, keyboard
// input sources and the current locale. Detection never fails; a source that cannot be read
// contributes nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/langs/profile.h"

namespace vo::langs {

// The three sources in order (os, input, locale), cut at ",", ":" and ";", normalised to
// catalogue codes; each code once, with the first source that named it.
std::vector<Detected> detect();

// Preferred languages: locale identifiers or tags, as the system gives them.
std::vector<std::string> os_languages();
// Catalogue codes of the keyboard input sources: the HIToolbox preferences file under HOME
// when there is one, then the platform's own keyboard layouts.
std::vector<std::string> input_languages();
// The current locale identifier, or nothing when it is empty.
std::vector<std::string> locale_languages();

// Text scan of a HIToolbox preferences file (XML or binary property list alike): layouts
// first, then input methods; each code once.
std::vector<std::string> parse_hitoolbox_bytes(std::string_view bytes);

// XKB layout name (a variant in parentheses is considered, then dropped) to catalogue code.
std::optional<std::string> xkb_layout_language(std::string_view layout);
// A comma-separated XKB layout list ("us,ara(digits)") to catalogue codes, each once.
std::vector<std::string> xkb_languages(std::string_view layouts);
// The XKBLAYOUT value of an /etc/default/keyboard text (quotes removed), if any.
std::optional<std::string> keyboard_file_layouts(std::string_view text);

}  // namespace vo::langs
