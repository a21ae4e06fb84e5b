#pragma once
// The program's name and version, as the window, the splash and --version show them.
#include <string_view>

namespace vofont {

inline constexpr std::string_view kAppName = "Volmek Font";
inline constexpr std::string_view kVersion = "0.1.0 r3";
inline constexpr std::string_view kChannel = "Alpha";

}  // namespace vofont
