/*
 * Converts between UTF-8 bytes and code points. decode_utf8 reads one sequence and reports how
 * many bytes it used, turning overlong forms, surrogates, values past U+10FFFF and broken
 * sequences into U+FFFD. Utf8Iter steps through a string with it, and to_u32, sanitize_utf8 and
 * count_chars all walk that iterator. append_utf8 is the encoder behind to_utf8 and sanitize_utf8,
 * while is_valid_utf8 checks the same rules without decoding.
 */
#include "vo/base/utf8.h"

namespace vo::base {

Decoded decode_utf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  int need;
  char32_t cp;
  // lo and hi bound only the first continuation byte; E0, ED, F0 and F4 narrow them so that
  // overlong forms, surrogates and values past U+10FFFF fail here.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacementChar, 1};
  }
  std::size_t i = 1;
  for (int k = 0; k < need; ++k, ++i) {
    // On a truncated or broken sequence the length stops before the offending byte, so the next
    // decode starts at it: E2 82 followed by 'A' gives U+FFFD of length 2, then 'A'.
    if (i >= s.size()) return {kReplacementChar, i};
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) return {kReplacementChar, i};
    lo = 0x80;
    hi = 0xBF;
    // Example C3 A9: cp starts as 0x03, then (0x03 << 6) | 0x29 gives U+00E9.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, i};
}

char32_t Utf8Iter::next() {
  const Decoded d = decode_utf8(s_.substr(pos_));
  // Every path of decode_utf8 reports a length of at least 1, so each call moves forward.
  pos_ += d.len;
  return d.cp;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  // A string never holds more code points than bytes, so this reservation is enough.
  out.reserve(s.size());
  for (Utf8Iter it(s); !it.done();) out.push_back(it.next());
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF are written as U+FFFD, so the output stays well-formed.
  // Example: U+20AC becomes E2 82 AC.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

std::string to_utf8(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (Utf8Iter it(s); !it.done();) append_utf8(out, it.next());
  return out;
}

bool is_valid_utf8(std::string_view text) {
  // A tight loop: the cache reader runs every string of the cache through it. No overlong
  // forms, no surrogates, nothing past U+10FFFF.
  auto s = reinterpret_cast<const unsigned char*>(text.data());
  const auto e = s + text.size();
  while (s < e) {
    const unsigned c = *s;
    if (c < 0x80) {
      ++s;
      continue;
    }
    int n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if (c == 0xE0) n = 2, lo = 0xA0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 2;
    else if (c == 0xED) n = 2, hi = 0x9F;
    else if (c == 0xF0) n = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 3;
    else if (c == 0xF4) n = 3, hi = 0x8F;
    else return false;
    // e - s <= n means fewer than the n + 1 bytes of the sequence remain.
    if (e - s <= n || s[1] < lo || s[1] > hi) return false;
    for (int k = 2; k <= n; ++k)
      if (s[k] < 0x80 || s[k] > 0xBF) return false;
    s += n + 1;
  }
  return true;
}

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (Utf8Iter it(s); !it.done(); it.next()) ++n;
  return n;
}

}  // namespace vo::base
