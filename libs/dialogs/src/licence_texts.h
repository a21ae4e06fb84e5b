#pragma once
// Licence texts of the linked libraries (data/licences, written by tools/gen-licences).
#include <string_view>

namespace vo::dialogs::texts {

std::string_view imgui();
std::string_view glfw();
std::string_view harfbuzz();
std::string_view freetype();
std::string_view icu();
std::string_view nlohmann_json();
std::string_view openssl();
std::string_view libpng();

}  // namespace vo::dialogs::texts
