#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "version.h"

namespace vofont {

// The folder --audit-fonts audits when it is the last argument.
inline constexpr std::string_view kDefaultAuditDir = "C:/Windows/Fonts";

// "Volmek Font 0.1.0 r3 Alpha"
std::string version_banner();
std::string usage_text();

// Index of the first argument equal to `flag` (whole bytes), or -1. Index 0 (the
// program path) is never a flag.
int find_flag(const std::vector<std::string>& args, std::string_view flag);

// A face number as typed after --face: decimal digits only.
std::optional<std::uint32_t> parse_face_index(std::string_view text);

// The process entry: picks the run mode from the arguments and returns the exit status.
int run_main(const std::vector<std::string>& args);

// The windowed start: the window shell drives the application object until the window
// closes (0), or reports why it could not start (1).
int run_window_app();

}  // namespace vofont
