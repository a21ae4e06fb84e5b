/*
 * Builds the two compiled-in language tables by joining the hand-written core rows with the
 * generated ones, checks at compile time that both tables line up row for row, and resolves codes,
 * locale identifiers and typed names to rows. Every lookup by code is a linear scan of kCatalogue,
 * and index_of is shared by get and get_exemplar so one position serves both tables. normalize
 * reduces a locale or tag to a catalogue code through aliases, script subtags, glibc modifiers and
 * regions. find tries normalize first, then compares names against lower-cased copies built on
 * first use.
 */
#include "vo/langs/catalogue.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "vo/base/unicode.h"

namespace vo::langs {

namespace generated {
// Generated from CLDR: one code-point array per language and kGeneratedExemplars.
#include "vo/data/exemplars.inc"
}  // namespace generated

// Compilation stops if the generated data comes from another CLDR release than the header's
// constant, which keeps cache keys honest.
static_assert(generated::kGeneratedExemplarVersion == kExemplarDataVersion,
              "exemplar data and its version constant disagree");
// The generated exemplar table already has one row per language, core ones included, while the
// generated language rows cover only the non-core languages; the next assert checks that the two
// counts add up.
static_assert(std::size(generated::kGeneratedExemplars) == kLanguageCount);
static_assert(kCoreLanguageCount + std::size(generated::kGeneratedLanguages) == kLanguageCount);

namespace {

// The original languages: their names and samples were chosen by hand and stay as they are.
constexpr std::array<LanguageEntry, kCoreLanguageCount> kCoreLanguages = {{
    {"ar", "Arabic", "العربية", "العربية", "Arab",
     "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق",
     "Known Arabic pangram (all 28 letters), common in Arabic type specimens",
     true},
    {"en", "English", "الإنجليزية", "English", "Latn",
     "The quick brown fox jumps over the lazy dog",
     "Traditional English pangram",
     false},
    {"fr", "French", "الفرنسية", "Français", "Latn",
     "Portez ce vieux whisky au juge blond qui fume",
     "Classic French pangram",
     false},
    {"fa", "Persian", "الفارسية", "فارسی", "Arab",
     "بنی آدم اعضای یکدیگرند که در آفرینش ز یک گوهرند",
     "Verse by Saadi from his Golestan (1258), known as Bani Adam",
     true},
    {"ur", "Urdu", "الأردية", "اردو", "Arab",
     "اردو ایک خوبصورت زبان ہے",
     "Simple sentence: “Urdu is a beautiful language”",
     true},
    {"he", "Hebrew", "العبرية", "עברית", "Hebr",
     "דג סקרן שט בים מאוכזב ולפתע מצא חברה",
     "Well-known Hebrew pangram",
     true},
    {"de", "German", "الألمانية", "Deutsch", "Latn",
     "Victor jagt zwölf Boxkämpfer quer über den großen Sylter Deich",
     "Classic German pangram",
     false},
    {"es", "Spanish", "الإسبانية", "Español", "Latn",
     "El veloz murciélago hindú comía feliz cardillo y kiwi",
     "Classic Spanish pangram",
     false},
    {"it", "Italian", "الإيطالية", "Italiano", "Latn",
     "Quel vituperabile xenofobo zelante assaggia il whisky ed esclama: alleluja!",
     "Known Italian pangram",
     false},
    {"pt", "Portuguese", "البرتغالية", "Português", "Latn",
     "Zebras caolhas de Java querem passar fax para moças gigantes de New York",
     "Known Brazilian Portuguese pangram",
     false},
    {"tr", "Turkish", "التركية", "Türkçe", "Latn",
     "Pijamalı hasta yağız şoföre çabucak güvendi",
     "Known Turkish pangram",
     false},
    {"ru", "Russian", "الروسية", "Русский", "Cyrl",
     "Съешь же ещё этих мягких французских булок, да выпей чаю",
     "Classic Russian pangram",
     false},
    {"uk", "Ukrainian", "الأوكرانية", "Українська", "Cyrl",
     "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!",
     "Known Ukrainian pangram",
     false},
    {"el", "Greek", "اليونانية", "Ελληνικά", "Grek",
     "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία",
     "Known Greek pangram",
     false},
    {"hi", "Hindi", "الهندية", "हिन्दी", "Deva",
     "नमस्ते, आप कैसे हैं?",
     "Common greeting: “Hello, how are you?”",
     false},
    {"bn", "Bengali", "البنغالية", "বাংলা", "Beng",
     "আমি বাংলায় গান গাই",
     "Title of the well-known Bengali song “I sing in Bangla” by Pratul Mukhopadhyay",
     false},
    {"ta", "Tamil", "التاميلية", "தமிழ்", "Taml",
     "யாதும் ஊரே யாவரும் கேளிர்",
     "Verse by Kaniyan Pungundranar, poem 192 of the Purananuru anthology",
     false},
    {"th", "Thai", "التايلاندية", "ไทย", "Thai",
     "สวัสดีครับ ยินดีที่ได้รู้จัก",
     "Common greeting: “Hello, nice to meet you”",
     false},
    {"zh-Hans", "Chinese (Simplified)", "الصينية (المبسطة)", "简体中文", "Hans",
     "我能吞下玻璃而不伤身体。",
     "“I can eat glass” sentence (multilingual test collection)",
     false},
    {"zh-Hant", "Chinese (Traditional)", "الصينية (التقليدية)", "繁體中文", "Hant",
     "我能吞下玻璃而不傷身體。",
     "“I can eat glass” sentence (multilingual test collection)",
     false},
    {"ja", "Japanese", "اليابانية", "日本語", "Jpan",
     "いろはにほへと ちりぬるを わかよたれそ つねならむ",
     "Iroha poem, first lines (classical kana pangram)",
     false},
    {"ko", "Korean", "الكورية", "한국어", "Kore",
     "다람쥐 헌 쳇바퀴에 타고파",
     "Known Korean pangram",
     false},
    {"am", "Amharic", "الأمهرية", "አማርኛ", "Ethi",
     "ሰላም ለዓለም",
     "Common phrase: “Peace to the world”",
     false},
    {"hy", "Armenian", "الأرمنية", "Հայերեն", "Armn",
     "Բարև Ձեզ, Հայաստան",
     "Common greeting: “Hello, Armenia”",
     false},
    {"ka", "Georgian", "الجورجية", "ქართული", "Geor",
     "გამარჯობა, საქართველო",
     "Common greeting: “Hello, Georgia”",
     false},
    {"ms", "Malay", "الملايوية", "Bahasa Melayu", "Latn",
     "Selamat pagi, apa khabar?",
     "Common greeting: “Good morning, how are you?”",
     false},
    {"id", "Indonesian", "الإندونيسية", "Bahasa Indonesia", "Latn",
     "Selamat pagi, apa kabar?",
     "Common greeting: “Good morning, how are you?”",
     false},
    {"sw", "Swahili", "السواحلية", "Kiswahili", "Latn",
     "Habari za asubuhi? Karibu sana.",
     "Common greeting: “Good morning? You are very welcome.”",
     false},
    {"vi", "Vietnamese", "الفيتنامية", "Tiếng Việt", "Latn",
     "Tôi có thể ăn thủy tinh mà không hại gì.",
     "“I can eat glass” sentence (multilingual test collection)",
     false},
    {"pl", "Polish", "البولندية", "Polski", "Latn",
     "Pchnąć w tę łódź jeża lub ośm skrzyń fig",
     "Classic Polish pangram",
     false},
    {"nl", "Dutch", "الهولندية", "Nederlands", "Latn",
     "Pa’s wijze lynx bezag vroom het fikse aquaduct",
     "Known Dutch pangram",
     false},
}};

}  // namespace

// Core rows go first, so any index below kCoreLanguageCount is an original language; the generated
// rows follow in their generated order.
constexpr std::array<LanguageEntry, kLanguageCount> kCatalogue = [] {
  std::array<LanguageEntry, kLanguageCount> rows{};
  auto next = std::copy(kCoreLanguages.begin(), kCoreLanguages.end(), rows.begin());
  std::copy(std::begin(generated::kGeneratedLanguages), std::end(generated::kGeneratedLanguages), next);
  return rows;
}();

// Copied as generated, so the row order comes entirely from the data file; tables_agree below
// checks it against kCatalogue.
constexpr std::array<Exemplar, kLanguageCount> kExemplars = [] {
  std::array<Exemplar, kLanguageCount> rows{};
  std::copy(std::begin(generated::kGeneratedExemplars), std::end(generated::kGeneratedExemplars), rows.begin());
  return rows;
}();

namespace {

// Compares the code and script of every row pair; a single mismatch fails the static_assert that
// follows, so misaligned data never compiles.
constexpr bool tables_agree() {
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    if (kCatalogue[i].code != kExemplars[i].code || kCatalogue[i].script != kExemplars[i].script) {
      return false;
    }
  }
  return true;
}
static_assert(tables_agree(), "catalogue and exemplar rows must describe the same languages");

// Codes the system may use for a catalogue language under another name.
constexpr std::pair<std::string_view, std::string_view> kLanguageAliases[] = {
    {"iw", "he"},  {"in", "id"},  {"ji", "yi"},  {"zsm", "ms"}, {"pes", "fa"}, {"prs", "fa"},
    {"tl", "fil"}, {"kmr", "ku"}, {"pbu", "ps"}, {"pbt", "ps"}, {"pst", "ps"}, {"pnb", "pa-Arab"},
    {"uig", "ug"}, {"snd", "sd"}, {"kas", "ks"}, {"mo", "ro"},
};

// glibc locale modifiers that name a script.
constexpr std::pair<std::string_view, std::string_view> kModifierScripts[] = {
    {"latin", "latn"}, {"cyrillic", "cyrl"}, {"devanagari", "deva"}, {"arabic", "arab"},
};

// Regions where a language is written in another script than its usual one.
struct RegionScript {
  std::string_view language, region, script;
};
// Language and region are lower case because they are compared with the lowered tag's subtags. The
// script is appended to the language and matched ignoring case: "pa_PK" gives parts "pa", "pk", so
// script "arab", and row_code("pa-arab") returns the row whose code lowers to that, if one exists.
constexpr RegionScript kRegionScripts[] = {
    {"pa", "pk", "arab"}, {"uz", "af", "arab"}, {"az", "ir", "arab"}, {"kk", "cn", "arab"},
    {"mn", "cn", "mong"}, {"ku", "iq", "arab"}, {"ku", "ir", "arab"}, {"sd", "in", "arab"},
};

// The catalogue code whose lower-case form is `lowered`.
std::optional<std::string_view> row_code(std::string_view lowered) {
  // Lowers each row's code on every call and returns the catalogue's own spelling, a view into
  // static data.
  for (const LanguageEntry& row : kCatalogue)
    if (base::ascii_lower(row.code) == lowered) return row.code;
  return std::nullopt;
}

// ASCII only, so the result does not depend on the C locale the way isalnum does.
bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Full lower-cased code, English and native names, computed once.
struct LoweredNames {
  std::string code, english, native;
};
// Filled on the first call through a function-local static. It uses base::to_lower, the same
// function find applies to the typed text, so both sides of the comparison are lowered alike.
const std::array<LoweredNames, kLanguageCount>& lowered_names() {
  static const std::array<LoweredNames, kLanguageCount> names = [] {
    std::array<LoweredNames, kLanguageCount> out;
    for (std::size_t i = 0; i < kLanguageCount; ++i) {
      out[i] = {base::to_lower(kCatalogue[i].code), base::to_lower(kCatalogue[i].english_name),
                base::to_lower(kCatalogue[i].native_name)};
    }
    return out;
  }();
  return names;
}

}  // namespace

// An out-of-range index gives false. A generated row in "Latn" gives false because "en" is Latn; a
// generated row whose script matches none of the 31 core rows gives true.
bool listed_for_every_font(std::size_t index) {
  if (index < kCoreLanguageCount) return true;
  if (index >= kLanguageCount) return false;
  for (std::size_t i = 0; i < kCoreLanguageCount; ++i)
    if (kCatalogue[i].script == kCatalogue[index].script) return false;
  return true;
}

// Exact, case-sensitive comparison; the first matching row wins.
std::optional<std::size_t> index_of(std::string_view code) {
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    if (kCatalogue[i].code == code) return i;
  }
  return std::nullopt;
}

const LanguageEntry* get(std::string_view code) {
  auto i = index_of(code);
  return i ? &kCatalogue[*i] : nullptr;
}

const Exemplar* get_exemplar(std::string_view code) {
  auto i = index_of(code);
  return i ? &kExemplars[*i] : nullptr;
}

std::optional<std::string_view> normalize(std::string_view locale) {
  std::string_view s = base::trim(locale);
  if (s.empty()) return std::nullopt;
  // A modifier ("@euro", "@latin") goes first, then the encoding (".UTF-8").
  std::string modifier;
  // The modifier is everything after the first '@', lowered. For "de_DE.UTF-8@euro", cutting at
  // '@' and then at '.' leaves "de_DE".
  if (auto at = s.find('@'); at != std::string_view::npos) modifier = base::ascii_lower(s.substr(at + 1));
  s = s.substr(0, s.find('@'));
  s = s.substr(0, s.find('.'));
  // Input that is only a modifier or encoding, such as "@euro" or ".UTF-8", leaves nothing to
  // parse.
  if (s.empty()) return std::nullopt;

  std::string tag = base::ascii_lower(s);
  // Turning '_' into '-' lets POSIX identifiers and BCP 47 tags share one parser; "C" and "POSIX"
  // are rejected after lowering.
  std::replace(tag.begin(), tag.end(), '_', '-');
  if (tag == "c" || tag == "posix") return std::nullopt;

  std::vector<std::string_view> parts;
  std::string_view rest = tag;
  // Each subtag must be 1 to 8 ASCII letters or digits. An empty subtag from "de--DE" or a
  // trailing dash rejects the whole tag.
  for (;;) {
    std::size_t dash = rest.find('-');
    std::string_view part = rest.substr(0, dash);
    if (part.empty() || part.size() > 8 || !std::all_of(part.begin(), part.end(), is_ascii_alnum)) {
      return std::nullopt;
    }
    parts.push_back(part);
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }

  std::string primary(parts.front());
  // Chinese is settled here, with no script or region lookup: any later subtag tw, hk, mo or hant
  // gives "zh-Hant", anything else "zh-Hans". So "zh-Hant-CN" gives Hant and "zh_CN" gives Hans.
  if (primary == "zh") {
    bool traditional = std::any_of(parts.begin() + 1, parts.end(), [](std::string_view p) {
      return p == "tw" || p == "hk" || p == "mo" || p == "hant";
    });
    return traditional ? std::string_view("zh-Hant") : std::string_view("zh-Hans");
  }
  // Aliases match the lowered primary subtag exactly; "iw" becomes "he" before any further lookup.
  for (const auto& [from, to] : kLanguageAliases)
    if (primary == from) primary = to;
  // A dashed alias already names its row, so the tag's own script and region are ignored: "pnb_PK"
  // looks up "pa-arab" only, and gives nullopt if no row has that code.
  if (auto dash = primary.find('-'); dash != std::string::npos) {
    // An alias that names a script form ("pnb": Punjabi in Shahmukhi).
    return row_code(base::ascii_lower(primary));
  }

  // The script a tag names, or that its glibc modifier or region implies.
  std::string script;
  // Any later four-character subtag without digits counts as a script, and the last one wins.
  // Digit subtags such as the region "419" or the variant "1996" are passed over.
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (parts[i].size() == 4 && std::none_of(parts[i].begin(), parts[i].end(), [](char c) { return c >= '0' && c <= '9'; })) script = parts[i];
  // The modifier counts only when the tag names no script: "sr_RS@latin" gives "latn" and so tries
  // "sr-latn".
  if (script.empty()) {
    for (const auto& [name, code] : kModifierScripts)
      if (modifier == name) script = code;
  }
  // A region counts only when neither a script subtag nor a modifier supplied one; the scan stops
  // at the first subtag that matches a table entry.
  if (script.empty()) {
    for (std::size_t i = 1; i < parts.size() && script.empty(); ++i)
      for (const auto& r : kRegionScripts)
        if (primary == r.language && parts[i] == r.region) script = r.script;
  }
  // A script whose row is missing falls back to the plain language row below rather than failing.
  if (!script.empty()) {
    if (auto code = row_code(primary + "-" + script)) return code;
  }
  // A plain row is preferred to any scripted row of the same language.
  if (auto code = row_code(primary)) return code;
  // A language whose every row names its script: the first is its usual writing.
  const std::string prefix = primary + "-";
  // Fallback for a language with only scripted rows: the first "ks-…" row in table order is taken
  // for "ks".
  for (const LanguageEntry& row : kCatalogue)
    if (base::ascii_lower(row.code).starts_with(prefix)) return row.code;
  return std::nullopt;
}

// Whitespace around the text is dropped before both the code path and the name path.
const LanguageEntry* find(std::string_view text) {
  std::string_view trimmed = base::trim(text);
  if (trimmed.empty()) return nullptr;
  // A code result that get cannot find falls through to the name comparison instead of returning
  // nullptr.
  if (auto code = normalize(trimmed)) {
    if (const LanguageEntry* row = get(*code)) return row;
  }
  // Typed names usually reach this point because normalize rejects them. "Deutsch" passes the
  // subtag checks but matches no code, so it falls through and matches de's native name;
  // "Français" fails the ASCII check in normalize, then matches after to_lower. The first row in
  // catalogue order wins, and the Arabic name is compared with the trimmed text exactly, without
  // lowering.
  const std::string lowered = base::to_lower(trimmed);
  const auto& names = lowered_names();
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    if (names[i].code == lowered || names[i].english == lowered ||
        kCatalogue[i].arabic_name == trimmed || names[i].native == lowered) {
      return &kCatalogue[i];
    }
  }
  return nullptr;
}

}  // namespace vo::langs
