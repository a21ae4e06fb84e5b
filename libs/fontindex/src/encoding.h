#pragma once
// Text encodings of name records.
#include <cstdint>
#include <span>
#include <string>

namespace vo::fontindex {

// Mac OS Roman: bytes below 0x80 are ASCII.
char32_t mac_roman_char(std::uint8_t b);
std::string decode_mac_roman(std::span<const std::uint8_t> bytes);

// Big-endian UTF-16 to UTF-8. A trailing odd byte is ignored; an unpaired surrogate becomes
// U+FFFD, and the unit after an unpaired high surrogate is decoded afresh.
std::string decode_utf16be(std::span<const std::uint8_t> bytes);

}  // namespace vo::fontindex
