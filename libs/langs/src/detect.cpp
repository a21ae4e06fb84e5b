/*
 * Gathers the user's languages from several places and turns them into catalogue codes. Keyboard
 * input comes from the HIToolbox preferences file under HOME, which is scanned for layout and
 * input method identifiers that the name table maps to codes, and from whatever keyboard codes the
 * platform reports. XKB layout strings, taken from the environment or a keyboard settings file,
 * are mapped through the variant table first and then the layout table. detect() visits the
 * preferred languages, then the input languages, then the locale, normalizes every piece, and
 * keeps only the first occurrence of each code together with the source it came from.
 */
#include "vo/langs/detect.h"

#include <array>
#include <span>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/platform.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"
#include "vo/langs/catalogue.h"

namespace vo::langs {
namespace {

// One table row: a lowercased name as it appears in a system identifier, and the catalogue code it
// stands for.
struct NameCode {
  std::string_view name;
  std::string_view code;
};

// Base names of macOS keyboard layouts and input methods.
constexpr NameCode kInputSourceNames[] = {
    {"us", "en"},           {"abc", "en"},         {"dvorak", "en"},      {"british", "en"},
    {"colemak", "en"},      {"canadian", "en"},    {"australian", "en"},  {"arpc", "ar"},
    {"arabic", "ar"},       {"french", "fr"},      {"swissfrench", "fr"}, {"canadianfrench", "fr"},
    {"persian", "fa"},      {"afghanipersian", "fa"}, {"urdu", "ur"},     {"hebrew", "he"},
    {"german", "de"},       {"austrian", "de"},    {"swissgerman", "de"}, {"spanish", "es"},
    {"italian", "it"},      {"brazilian", "pt"},   {"portuguese", "pt"},  {"turkish", "tr"},
    {"russian", "ru"},      {"russianwin", "ru"},  {"ukrainian", "uk"},   {"greek", "el"},
    {"hindi", "hi"},        {"devanagari", "hi"},  {"bangla", "bn"},      {"bengali", "bn"},
    {"tamil", "ta"},        {"tamil99", "ta"},     {"thai", "th"},        {"scim", "zh-Hans"},
    {"wubi", "zh-Hans"},    {"pinyin", "zh-Hans"}, {"shuangpin", "zh-Hans"}, {"tcim", "zh-Hant"},
    {"zhuyin", "zh-Hant"},  {"cangjie", "zh-Hant"}, {"sucheng", "zh-Hant"}, {"bopomofo", "zh-Hant"},
    {"romaji", "ja"},       {"kotoeri", "ja"},     {"japanese", "ja"},    {"hiragana", "ja"},
    {"katakana", "ja"},     {"korean", "ko"},      {"hangul", "ko"},      {"2sethangul", "ko"},
    {"3sethangul", "ko"},   {"amharic", "am"},     {"ethiopic", "am"},    {"armenian", "hy"},
    {"georgian", "ka"},     {"malay", "ms"},       {"indonesian", "id"},  {"swahili", "sw"},
    {"vietnamese", "vi"},   {"polish", "pl"},      {"dutch", "nl"},       {"belgian", "nl"},
};
// Pins the row count, so any added or removed row must also change this number.
static_assert(std::size(kInputSourceNames) == 64);

// XKB layout names (the part before any "(variant)").
constexpr NameCode kXkbLayouts[] = {
    {"us", "en"},      {"gb", "en"},      {"au", "en"},      {"ie", "en"},      {"nz", "en"},
    {"za", "en"},      {"ara", "ar"},     {"iq", "ar"},      {"sy", "ar"},      {"ma", "ar"},
    {"fr", "fr"},      {"ca", "fr"},      {"ir", "fa"},      {"af", "fa"},      {"pk", "ur"},
    {"il", "he"},      {"de", "de"},      {"at", "de"},      {"ch", "de"},      {"es", "es"},
    {"latam", "es"},   {"it", "it"},      {"pt", "pt"},      {"br", "pt"},      {"tr", "tr"},
    {"ru", "ru"},      {"ua", "uk"},      {"gr", "el"},      {"in", "hi"},      {"bd", "bn"},
    {"th", "th"},      {"cn", "zh-Hans"}, {"tw", "zh-Hant"}, {"jp", "ja"},      {"kr", "ko"},
    {"et", "am"},      {"am", "hy"},      {"ge", "ka"},      {"my", "ms"},      {"id", "id"},
    {"ke", "sw"},      {"tz", "sw"},      {"vn", "vi"},      {"pl", "pl"},      {"nl", "nl"},
    {"be", "nl"},      {"lk", "si"},      {"af", "fa"},      {"mm", "my"},      {"kh", "km"},
    {"np", "ne"},      {"la", "lo"},      {"bt", "dz"},      {"mn", "mn"},      {"by", "be"},
    {"bg", "bg"},      {"mk", "mk"},      {"rs", "sr"},      {"me", "sr-Latn"}, {"ba", "bs"},
    {"hr", "hr"},      {"si", "sl"},      {"sk", "sk"},      {"cz", "cs"},      {"hu", "hu"},
    {"ro", "ro"},      {"md", "ro"},      {"lt", "lt"},      {"lv", "lv"},      {"ee", "et"},
    {"fi", "fi"},      {"se", "sv"},      {"no", "nb"},      {"dk", "da"},      {"is", "is"},
    {"fo", "fo"},      {"al", "sq"},      {"mt", "mt"},      {"kz", "kk"},      {"kg", "ky"},
    {"tj", "tg"},      {"tm", "tk"},      {"uz", "uz"},      {"az", "az"},      {"mv", "dv"},
    {"ph", "fil"},     {"epo", "eo"},     {"sn", "wo"},      {"ml", "bm"},      {"bw", "tn"},
    {"er", "ti"},      {"dz", "kab"},      {"tn", "ar"},      {"eg", "ar"},      {"lb", "ar"},
    {"jo", "ar"},      {"sa", "ar"},      {"ae", "ar"},      {"ng", "en"},      {"gh", "en"},
};

// Variants that name another language than their layout's default.
struct VariantCode {
  std::string_view layout;
  // Matched with starts_with against the lowercased, trimmed text inside the parentheses, so "tam"
  // matches both "tam" and "tamil".
  std::string_view variant_prefix;
  std::string_view code;
};
// Checked in order: a longer prefix comes before a shorter one it starts with.
constexpr VariantCode kXkbVariants[] = {
    {"in", "tam", "ta"},     {"in", "ben", "bn"},      {"in", "eng", "en"},   {"in", "urd", "ur"},
    {"in", "guj", "gu"},     {"in", "guru", "pa"},     {"in", "jhelum", "pa"}, {"in", "kan", "kn"},
    {"in", "mal", "ml"},     {"in", "ori", "or"},      {"in", "tel", "te"},   {"in", "mar", "mr"},
    {"in", "san", "sa"},     {"in", "olck", "sat"},    {"in", "hin", "hi"},   {"in", "bolnagri", "hi"},
    {"in", "asm", "as"},     {"in", "mni", "mni"},     {"in", "sat", "sat"},  {"in", "kag", "kn"},
    {"ch", "fr", "fr"},      {"ca", "eng", "en"},      {"ca", "ike", "iu"},
    {"af", "ps", "ps"},      {"af", "olpc-ps", "ps"},  {"af", "uz", "uz-Arab"}, {"af", "olpc-uz", "uz-Arab"},
    // Kurdish: the Arabic-script layouts write Sorani, the Latin ones Kurmanji.
    {"iq", "ku_ara", "ckb"}, {"iq", "ku", "ku"},       {"ir", "ku_ara", "ckb"}, {"ir", "ku", "ku"},
    {"tr", "ku", "ku"},      {"sy", "ku", "ku"},       {"sy", "syc", "syr"},  {"ir", "ave", "fa"},
    {"pk", "snd", "sd-Arab"}, {"pk", "ara", "ar"},     {"cn", "ug", "ug"},    {"cn", "tib", "bo"},
    {"cn", "mon", "mn-Mong"}, {"lk", "tam", "ta"},     {"ru", "tt", "tt"},    {"ru", "cv", "cv"},
    {"ru", "sah", "sah"},    {"ru", "os", "os"},       {"ru", "bak", "ba"},   {"ma", "tifinagh", "zgh"},
    {"ma", "french", "fr"},  {"dz", "ar", "ar"},
    {"es", "cat", "ca"},     {"fr", "oci", "oc"},      {"fr", "bre", "br"},   {"gb", "gla", "gd"},
    {"ie", "ogam", "ga"},    {"ng", "yoruba", "yo"},   {"ng", "igbo", "ig"},  {"ng", "hausa", "ha"},
    {"gh", "ewe", "ee"},     {"gh", "akan", "ak"},     {"gh", "ga", "gaa"},   {"gh", "hausa", "ha"},
    {"rs", "latin", "sr-Latn"}, {"it", "fur", "fur"},
};

// Linear scan with an exact, case-sensitive match; the first matching row wins, and callers pass
// names already lowercased.
std::optional<std::string_view> lookup(std::span<const NameCode> table, std::string_view name) {
  for (const auto& row : table)
    if (row.name == name) return row.code;
  return std::nullopt;
}

// Appends only codes not yet present and keeps first-seen order, so the earliest source of a code
// decides its position.
void push_unique(std::vector<std::string>& out, std::string_view code) {
  for (const auto& c : out)
    if (c == code) return;
  out.emplace_back(code);
}

// ASCII letters, digits and "-", ".", "_" only; any other byte, including every byte of a
// multi-byte UTF-8 character, ends an identifier.
bool is_identifier_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// For each occurrence of prefix, takes the identifier run after it, lowercases it and cuts it at
// the first "-", "." or "_" to get a base name of 2 to 14 bytes. For example,
// "com.apple.inputmethod.Kotoeri.RomajiTyping" gives "kotoeri.romajityping", whose base "kotoeri"
// maps to "ja". Bases outside the length range or missing from the table add nothing.
void scan_prefix(std::string_view text, std::string_view prefix, std::vector<std::string>& out) {
  std::size_t pos = 0;
  while ((pos = text.find(prefix, pos)) != std::string_view::npos) {
    std::size_t end = pos + prefix.size();
    while (end < text.size() && is_identifier_byte(text[end])) ++end;
    const std::string id = vo::base::ascii_lower(text.substr(pos + prefix.size(), end - pos - prefix.size()));
    // When there is no separator, find_first_of returns npos and substr keeps the whole identifier
    // as the base.
    const std::string_view base = std::string_view(id).substr(0, id.find_first_of("-._"));
    if (base.size() >= 2 && base.size() <= 14) {
      if (auto code = lookup(kInputSourceNames, base)) push_unique(out, *code);
    }
    // Resuming at the end of the run always moves forward, because end lies at least one non-empty
    // prefix past pos.
    pos = end;
  }
}

// Strips only spaces, tabs and carriage returns; a newline is kept, so callers split lines before
// trimming.
std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Returns an empty list when HOME is unset, when the file cannot be opened, or when reading fails
// partway through.
std::vector<std::string> hitoolbox_languages() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return {};
  const auto file = std::filesystem::path(home) / "Library" / "Preferences" / "com.apple.HIToolbox.plist";
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  // Reads the whole file as raw bytes, whatever plist format it is stored in.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return parse_hitoolbox_bytes(bytes);
}

}  // namespace

// The bytes go through sanitize_utf8 before scanning. Codes from keyboard layouts come before
// codes from input methods, each group in the order found, and push_unique drops repeats.
std::vector<std::string> parse_hitoolbox_bytes(std::string_view bytes) {
  const std::string text = vo::base::sanitize_utf8(bytes);
  std::vector<std::string> out;
  scan_prefix(text, "com.apple.keylayout.", out);
  scan_prefix(text, "com.apple.inputmethod.", out);
  return out;
}

std::optional<std::string> xkb_layout_language(std::string_view layout) {
  // Matching is case-insensitive because the whole string is lowercased before it is split.
  const std::string lower = vo::base::ascii_lower(trim_ascii(layout));
  std::string_view name = lower;
  std::string_view variant;
  // Splits "name(variant)": the variant runs to the first ")" or to the end when there is none.
  // For example, " CH ( fr ) " gives the name "ch" and the variant "fr".
  if (auto open = name.find('('); open != std::string_view::npos) {
    variant = name.substr(open + 1);
    if (auto close = variant.find(')'); close != std::string_view::npos) variant = variant.substr(0, close);
    name = trim_ascii(name.substr(0, open));
    variant = trim_ascii(variant);
  }
  // Variants are tried before the plain layout. Every listed prefix is non-empty, so an empty
  // variant never matches here. For example, "in(tam)" gives "ta" while plain "in" falls through
  // to "hi".
  for (const auto& v : kXkbVariants)
    if (v.layout == name && variant.starts_with(v.variant_prefix)) return std::string(v.code);
  if (auto code = lookup(kXkbLayouts, name)) return std::string(*code);
  return std::nullopt;
}

// Splits on commas and maps each layout separately. For example, "us,gb,de" gives ["en", "de"],
// because "gb" repeats "en". Unknown or empty items, including an empty input string, contribute
// nothing.
std::vector<std::string> xkb_languages(std::string_view layouts) {
  std::vector<std::string> out;
  while (true) {
    const auto comma = layouts.find(',');
    if (auto code = xkb_layout_language(layouts.substr(0, comma))) push_unique(out, *code);
    if (comma == std::string_view::npos) break;
    layouts.remove_prefix(comma + 1);
  }
  return out;
}

// Reads shell-style assignments of XKBLAYOUT, with or without a leading "export ". Returns nullopt
// when there is no assignment; an empty assignment yields an engaged empty string.
std::optional<std::string> keyboard_file_layouts(std::string_view text) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    // The line is trimmed after splitting, so CRLF endings lose their carriage return.
    std::string_view line = trim_ascii(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.starts_with("export ")) line = trim_ascii(line.substr(7));
    if (!line.starts_with("XKBLAYOUT")) continue;
    line = trim_ascii(line.substr(9));
    // This rejects longer names such as XKBLAYOUTS, whose remainder starts with "S" rather than
    // "=".
    if (!line.starts_with('=')) continue;
    std::string_view value = trim_ascii(line.substr(1));
    // A quoted value runs to the matching quote, or to the end if it is unclosed; an unquoted
    // value is cut at "#". For example, XKBLAYOUT="us,de" gives "us,de" and XKBLAYOUT=fr # local
    // gives "fr". A lone quote character is too short to count as quoted.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
      const char quote = value.front();
      const auto close = value.find(quote, 1);
      value = close == std::string_view::npos ? value.substr(1) : value.substr(1, close - 1);
    } else if (auto hash = value.find('#'); hash != std::string_view::npos) {
      value = trim_ascii(value.substr(0, hash));
    }
    found = std::string(value);  // the shell keeps the last assignment
  }
  return found;
}

std::vector<std::string> os_languages() { return platform::preferred_languages(); }

// Yields at most one entry: the trimmed locale identifier, or nothing when it is blank.
std::vector<std::string> locale_languages() {
  std::string id = platform::current_locale();
  const std::string_view trimmed = vo::base::trim(id);
  if (trimmed.empty()) return {};
  return {std::string(trimmed)};
}

// HIToolbox codes come first; platform keyboard codes are appended only if they are new.
std::vector<std::string> input_languages() {
  std::vector<std::string> out = hitoolbox_languages();
  for (const auto& code : platform::keyboard_languages()) push_unique(out, code);
  return out;
}

std::vector<Detected> detect() {
  std::vector<Detected> out;
  // All three lists are gathered up front, and their order here sets which source a shared code is
  // credited to.
  const std::pair<std::vector<std::string>, DetectSource> sources[] = {
      {os_languages(), DetectSource::Os},
      {input_languages(), DetectSource::Input},
      {locale_languages(), DetectSource::Locale},
  };
  for (const auto& [texts, source] : sources) {
    for (const auto& text : texts) {
      std::string_view rest = text;
      while (true) {
        // Each string may hold several languages separated by ",", ":" or ";". For example,
        // "de:fr" is tried as "de" and then as "fr"; blank pieces are skipped.
        const auto cut = rest.find_first_of(",:;");
        const std::string_view piece = vo::base::trim(rest.substr(0, cut));
        if (!piece.empty()) {
          if (auto code = normalize(piece)) {
            bool seen = false;
            // Duplicates are compared after normalization, so two spellings of one language from
            // different sources keep only the earlier source.
            for (const auto& d : out) seen = seen || d.code == *code;
            if (!seen) out.push_back({std::string(*code), source});
          }
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
      }
    }
  }
  return out;
}

}  // namespace vo::langs
