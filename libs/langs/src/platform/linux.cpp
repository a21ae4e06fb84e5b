// Linux: languages from the locale environment, keyboard layouts from XKB settings.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/platform.h"
#include "vo/base/unicode.h"
#include "vo/langs/detect.h"

namespace vo::langs::platform {
namespace {

// A variable that is set and not blank.
const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  // Unset and whitespace-only variables are both treated as absent.
  if (v == nullptr || vo::base::trim(v).empty()) return nullptr;
  return v;
}

// /etc/default/keyboard is small; anything far larger is not it.
constexpr std::size_t kKeyboardFileLimit = 65'536;

}  // namespace

std::vector<std::string> preferred_languages() {
  std::vector<std::string> out;
  // LANGUAGE is a colon-separated list; items are kept untrimmed, and blank ones are dropped.
  if (const char* list = env_value("LANGUAGE")) {
    std::string_view rest(list);
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view item = rest.substr(0, colon);
      if (!vo::base::trim(item).empty()) out.emplace_back(item);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    // If LANGUAGE held only blanks, the single-variable fallbacks below are used instead.
    if (!out.empty()) return out;
  }
  // Only the first of these that is set is used, so LC_ALL overrides LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = env_value(name)) {
      out.emplace_back(v);
      break;
    }
  }
  return out;
}

std::string current_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = env_value(name)) return std::string(vo::base::trim(v));
  return {};
}

std::vector<std::string> keyboard_languages() {
  // The environment variable wins over the keyboard file.
  if (const char* layouts = env_value("XKB_DEFAULT_LAYOUT")) return xkb_languages(layouts);
  std::ifstream in("/etc/default/keyboard", std::ios::binary);
  if (!in) return {};
  std::string text;
  text.resize(kKeyboardFileLimit);
  // Reads at most the limit; gcount then trims the buffer to the bytes actually read, and any
  // longer file is cut at the limit.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  auto layouts = keyboard_file_layouts(text);
  if (!layouts) return {};
  return xkb_languages(*layouts);
}

}  // namespace vo::langs::platform
