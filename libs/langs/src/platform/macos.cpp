// macOS: preferred languages and the current locale from CoreFoundation (the same lists
// NSLocale gives); keyboard input sources come from the HIToolbox preferences file alone.
#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vo::langs::platform {
namespace {

std::string text_of(CFStringRef s) {
  if (s == nullptr) return {};
  const CFIndex length = CFStringGetLength(s);
  // Worst-case UTF-8 size plus one byte for the terminating NUL.
  const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::string out(static_cast<std::size_t>(size), '\0');
  // A failed conversion yields an empty string, which callers treat as absent.
  if (!CFStringGetCString(s, out.data(), size, kCFStringEncodingUTF8)) return {};
  // Shrinks the buffer to the text before the first NUL.
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

}  // namespace

std::vector<std::string> preferred_languages() {
  std::vector<std::string> out;
  CFArrayRef list = CFLocaleCopyPreferredLanguages();
  if (list == nullptr) return out;
  for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
    const void* item = CFArrayGetValueAtIndex(list, i);
    // Array items that are not strings are skipped.
    if (item != nullptr && CFGetTypeID(item) == CFStringGetTypeID()) {
      std::string text = text_of(static_cast<CFStringRef>(item));
      if (text.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(std::move(text));
    }
  }
  // The array came from a Copy function, so it is released here; the strings taken from it with
  // Get are not owned.
  CFRelease(list);
  return out;
}

std::string current_locale() {
  CFLocaleRef locale = CFLocaleCopyCurrent();
  if (locale == nullptr) return {};
  std::string id = text_of(CFLocaleGetIdentifier(locale));
  // The identifier is copied into id before the locale that owns it is released.
  CFRelease(locale);
  return id;
}

// Always empty here, so input languages on this platform come only from the HIToolbox file.
std::vector<std::string> keyboard_languages() { return {}; }

}  // namespace vo::langs::platform
