#pragma once
// Language IDs of name records to BCP 47 tags.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vo::fontindex {

// Windows (platform 3) language ID: 0x0409 -> "en-US", 0x0C01 -> "ar-EG". Unknown: nothing.
std::optional<std::string_view> windows_language_tag(std::uint16_t lcid);
// Macintosh (platform 1) language code: 0 -> "en", 12 -> "ar". Unknown: nothing.
std::optional<std::string_view> mac_language_tag(std::uint16_t code);

// Table sizes, for completeness checks.
std::size_t windows_language_count();
std::size_t mac_language_count();

}  // namespace vo::fontindex
