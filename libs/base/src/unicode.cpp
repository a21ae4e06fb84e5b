/*
 * Answers Unicode property queries and lower-cases text through ICU, taking an ASCII-only path
 * when it can, and trims white space by decoding the UTF-8 code point by code point.
 */
#include "vo/base/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

#include "vo/base/utf8.h"

namespace vo::base {

bool is_alphabetic(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC); }
bool is_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }
bool is_numeric(char32_t cp) {
  return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool is_alphanumeric(char32_t cp) { return is_alphabetic(cp) || is_numeric(cp); }

namespace {
struct CaseMapDeleter {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};
// Created on first use by a static initializer, which runs once, and closed at exit by the
// deleter.
UCaseMap* root_casemap() {
  // Root locale: no Turkish or Lithuanian tailoring, as the full default mapping.
  static std::unique_ptr<UCaseMap, CaseMapDeleter> map = [] {
    UErrorCode err = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapDeleter>(ucasemap_open("", 0, &err));
  }();
  return map.get();
}
}  // namespace

std::string to_lower(std::string_view utf8) {
  // Most font names are ASCII, whose full lower case is its ASCII one.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return ascii_lower(utf8);
  const std::string clean = sanitize_utf8(utf8);
  if (clean.empty()) return {};
  // The first try allows three output bytes per input byte; if that is too small, ICU gives the
  // needed length n and the second try allocates n + 1.
  std::string out(clean.size() * 3 + 4, '\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucasemap_utf8ToLower(root_casemap(), out.data(), static_cast<int32_t>(out.size()),
                                   clean.data(), static_cast<int32_t>(clean.size()), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n) + 1, '\0');
    err = U_ZERO_ERROR;
    n = ucasemap_utf8ToLower(root_casemap(), out.data(), static_cast<int32_t>(out.size()),
                             clean.data(), static_cast<int32_t>(clean.size()), &err);
  }
  // On failure the sanitized text is returned as it is, not lower-cased.
  if (U_FAILURE(err)) return clean;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The code point goes through the string mapping, so a mapping to several code points keeps all of
// them.
std::u32string to_lower(char32_t cp) { return to_u32(to_lower(to_utf8(cp))); }

// Only A to Z change; bytes of multibyte characters pass through untouched.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The first loop skips leading white space. The second loop moves end past each character that is
// not white space, so trailing white space is left out. Text that is all white space gives an
// empty view, and an invalid sequence decodes to U+FFFD, which is not white space and is kept.
std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    const Decoded d = decode_utf8(s.substr(start));
    if (!is_white_space(d.cp)) break;
    start += d.len;
  }
  std::size_t end = start;
  for (std::size_t pos = start; pos < s.size();) {
    const Decoded d = decode_utf8(s.substr(pos));
    pos += d.len;
    if (!is_white_space(d.cp)) end = pos;
  }
  return s.substr(start, end - start);
}

// The cast depends on the enum's values matching ICU's UCharDirection numbering.
BidiClass bidi_class(char32_t cp) {
  return static_cast<BidiClass>(u_charDirection(static_cast<UChar32>(cp)));
}

}  // namespace vo::base
