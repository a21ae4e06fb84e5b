#pragma once
// What each operating system supplies to detection; one implementation per platform.
#include <string>
#include <vector>

namespace vo::langs::platform {

// The user's preferred languages in order, as the system spells them.
std::vector<std::string> preferred_languages();
// The current locale identifier; empty when there is none.
std::string current_locale();
// Catalogue codes of keyboard layouts the platform knows of beyond the HIToolbox file.
std::vector<std::string> keyboard_languages();

}  // namespace vo::langs::platform
