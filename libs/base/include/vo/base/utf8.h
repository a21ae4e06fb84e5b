#pragma once
// UTF-8 decoding and encoding. Invalid sequences decode to U+FFFD, one per maximal
// ill-formed subpart, so byte positions always advance.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vo::base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct Decoded {
  char32_t cp;
  std::size_t len;  // bytes consumed (at least 1 when input is non-empty)
};

// Decodes the code point at the start of `s`; `s` must not be empty.
Decoded decode_utf8(std::string_view s);

// Walks the code points of a UTF-8 text.
class Utf8Iter {
 public:
  explicit Utf8Iter(std::string_view s) : s_(s) {}
  bool done() const { return pos_ >= s_.size(); }
  std::size_t pos() const { return pos_; }
  char32_t next();  // undefined when done()
 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

std::u32string to_u32(std::string_view s);
void append_utf8(std::string& out, char32_t cp);  // surrogates and > 0x10FFFF become U+FFFD
std::string to_utf8(std::u32string_view s);
std::string to_utf8(char32_t cp);
// The text with invalid sequences replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s);
bool is_valid_utf8(std::string_view s);
std::size_t count_chars(std::string_view s);
// Code points of text known to be well-formed UTF-8: its bytes but the continuation bytes.
inline std::size_t count_valid_chars(std::string_view s) {
  std::size_t n = 0;
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace vo::base
