/*
 * Reads the style classification document into a StyleFile, normalizes it into a StyleTable and
 * classifies faces against it. parse_bounded applies the size, depth and value budgets while
 * parsing. member, style_value, read_families and read_keywords check the four required members
 * and turn every problem into an Error that says where it was found. from_json chains parsing and
 * normalization, and builtin_table does this once for the linked-in document. classify_arabic
 * matches normalized names against family keys by prefix first, then against keywords by
 * substring.
 */
#include "vo/fonts/styles.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "vo/base/json.h"
#include "vo/base/try.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"

// The classification document, linked in from builtin_styles.json.
extern "C" const unsigned char vo_fonts_builtin_styles[];
extern "C" const unsigned long long vo_fonts_builtin_styles_size;

namespace vo::fonts {

namespace {

using Json = nlohmann::ordered_json;  // keeps family names in document order

struct StyleNames {
  std::string_view json, english, arabic;
};
// Indexed by ArabicStyle value, so the rows must keep the enum's order; the json column is the
// spelling arabic_style_from_string accepts.
constexpr std::array<StyleNames, kAllArabicStyles.size()> kStyleNames = {{
    {"naskh", "Naskh", "نسخ"},
    {"kufi", "Kufi", "كوفي"},
    {"thuluth", "Thuluth", "ثلث"},
    {"diwani", "Diwani", "ديواني"},
    {"ruqah", "Ruq\u02BFah", "رقعة"},
    {"nastaliq", "Nasta\u02BFliq", "نستعليق"},
    {"maghribi", "Maghribi", "مغربي"},
    {"modern", "Modern / Display", "حديث / عرض"},
    {"other", "Other", "أخرى"},
}};

// Indexed by LatinClass value, so the entries must keep the enum's order.
constexpr std::array<std::string_view, kAllLatinClasses.size()> kClassNames = {
    "serif", "sans", "mono", "script", "display"};

Error fail(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Thrown from the parser callback to stop a parse that goes over budget; caught in parse_bounded
// ahead of the JSON library's own exceptions.
struct OverBudget {
  std::string what;
};

std::expected<Json, Error> parse_bounded(std::string_view text) {
  // The byte limit is checked before parsing starts, so an oversized text is never scanned.
  if (text.size() > kMaxStyleDataBytes)
    return std::unexpected(fail(ErrorKind::TooLarge,
                                "style data too large: " + std::to_string(text.size()) +
                                    " bytes (limit " + std::to_string(kMaxStyleDataBytes) + ")"));
  std::size_t values = 0;
  // The callback sees every parse event. Each value, object start and array start counts one
  // toward the value budget, so [1,2] counts 3. Returning true keeps every value.
  const Json::parser_callback_t budget = [&values](int depth, Json::parse_event_t event, Json&) {
    if (depth > kMaxStyleDataDepth)
      throw OverBudget{"style data nested too deeply (limit " +
                       std::to_string(kMaxStyleDataDepth) + ")"};
    if ((event == Json::parse_event_t::value || event == Json::parse_event_t::object_start ||
         event == Json::parse_event_t::array_start) &&
        ++values > kMaxStyleDataValues)
      throw OverBudget{"style data has too many values (limit " +
                       std::to_string(kMaxStyleDataValues) + ")"};
    return true;
  };
  try {
    // Comments are rejected, and a malformed document surfaces as an exception rather than a
    // discarded value.
    return Json::parse(text.begin(), text.end(), budget, /*allow_exceptions=*/true,
                       /*ignore_comments=*/false);
  } catch (const OverBudget& e) {
    // Budget overruns become TooLarge; syntax errors and any other standard exception become Json.
    return std::unexpected(fail(ErrorKind::TooLarge, e.what));
  } catch (const Json::exception& e) {
    return std::unexpected(
        fail(ErrorKind::Json, std::string("style data is not valid JSON: ") + vo::base::json_problem(e)));
  } catch (const std::exception& e) {
    return std::unexpected(fail(ErrorKind::Json, std::string("style data could not be read: ") + e.what()));
  }
}

// object picks the type the member must have: true for an object, false for an array. The returned
// pointer points into root.
std::expected<const Json*, Error> member(const Json& root, std::string_view name, bool object) {
  const auto it = root.find(name);
  if (it == root.end())
    return std::unexpected(fail(ErrorKind::Shape, "style data: missing member " + in_quotes(name)));
  if (object ? !it->is_object() : !it->is_array())
    return std::unexpected(fail(ErrorKind::Shape, "style data: member " + in_quotes(name) +
                                                      (object ? " is not an object" : " is not an array")));
  return &*it;
}

template <class Style>
std::expected<Style, Error> style_value(const Json& v, std::string_view where,
                                        std::optional<Style> (*from_string)(std::string_view),
                                        std::string_view what) {
  // A value that is not a string is a Shape error; a string outside the list is UnknownValue.
  if (!v.is_string())
    return std::unexpected(fail(ErrorKind::Shape, "style data: " + std::string(where) + " is not a string"));
  const auto& s = v.get_ref<const std::string&>();
  if (auto style = from_string(s)) return *style;
  return std::unexpected(fail(ErrorKind::UnknownValue,
                              "style data: unknown " + std::string(what) + " " + in_quotes(s)));
}

template <class Style>
std::expected<std::vector<std::pair<std::string, Style>>, Error> read_families(
    const Json& root, std::string_view name, std::optional<Style> (*from_string)(std::string_view),
    std::string_view what) {
  VO_TRY_LET(obj, member(root, name, true));
  std::vector<std::pair<std::string, Style>> out;
  out.reserve((*obj)->size());
  // ordered_json yields members in document order, so families keep that order. An error here
  // names its place, as in: arabic_families value of "Foo".
  for (const auto& [family, value] : (*obj)->items()) {
    VO_TRY_LET(style, style_value<Style>(value, std::string(name) + " value of " + in_quotes(family),
                                         from_string, what));
    out.emplace_back(family, *style);
  }
  return out;
}

template <class Style>
std::expected<std::vector<KeywordRule<Style>>, Error> read_keywords(
    const Json& root, std::string_view name, std::optional<Style> (*from_string)(std::string_view),
    std::string_view what) {
  VO_TRY_LET(arr, member(root, name, false));
  std::vector<KeywordRule<Style>> out;
  out.reserve((*arr)->size());
  for (std::size_t i = 0; i < (*arr)->size(); ++i) {
    const Json& rule = (**arr)[i];
    // Errors name the element by its index, as in latin_keywords[2].style.
    const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
    if (!rule.is_object())
      return std::unexpected(fail(ErrorKind::Shape, "style data: " + where + " is not an object"));
    const auto kw = rule.find("keyword");
    const auto st = rule.find("style");
    // Both members must be present; any other members of a rule are ignored.
    if (kw == rule.end() || st == rule.end())
      return std::unexpected(fail(ErrorKind::Shape, "style data: " + where + " needs \"keyword\" and \"style\""));
    if (!kw->is_string())
      return std::unexpected(fail(ErrorKind::Shape, "style data: " + where + ".keyword is not a string"));
    VO_TRY_LET(style, style_value<Style>(*st, where + ".style", from_string, what));
    out.push_back({kw->get<std::string>(), *style});
  }
  return out;
}

}  // namespace

std::string_view to_string(ArabicStyle s) { return kStyleNames[static_cast<std::size_t>(s)].json; }
std::string_view english_name(ArabicStyle s) { return kStyleNames[static_cast<std::size_t>(s)].english; }
std::string_view arabic_name(ArabicStyle s) { return kStyleNames[static_cast<std::size_t>(s)].arabic; }

std::optional<ArabicStyle> arabic_style_from_string(std::string_view s) {
  for (std::size_t i = 0; i < kStyleNames.size(); ++i)
    if (kStyleNames[i].json == s) return static_cast<ArabicStyle>(i);
  return std::nullopt;
}

std::string_view to_string(LatinClass c) { return kClassNames[static_cast<std::size_t>(c)]; }

std::optional<LatinClass> latin_class_from_string(std::string_view s) {
  for (std::size_t i = 0; i < kClassNames.size(); ++i)
    if (kClassNames[i] == s) return static_cast<LatinClass>(i);
  return std::nullopt;
}

// Filters before lower-casing, so "Al Foo 2" becomes "alfoo2". Input with no letters or digits
// comes back empty.
std::string normalize_name(std::string_view utf8) {
  std::string kept;
  kept.reserve(utf8.size());
  for (base::Utf8Iter it(utf8); !it.done();) {
    const char32_t cp = it.next();
    if (base::is_alphanumeric(cp)) base::append_utf8(kept, cp);
  }
  if (kept.empty()) return kept;
  return base::to_lower(kept);
}

// Empty keys are dropped, because an empty keyword would be found in every name. insert_or_assign
// lets a later family overwrite an earlier one with the same normalized key, while keyword rules
// keep duplicates, in order.
StyleTable StyleTable::from_file(const StyleFile& file) {
  StyleTable t;
  for (const auto& [family, style] : file.arabic_families)
    if (auto key = normalize_name(family); !key.empty()) t.arabic_families.insert_or_assign(std::move(key), style);
  for (const auto& rule : file.arabic_keywords)
    if (auto key = normalize_name(rule.keyword); !key.empty())
      t.arabic_keywords.push_back({std::move(key), rule.style});
  for (const auto& [family, cls] : file.latin_families)
    if (auto key = normalize_name(family); !key.empty()) t.latin_families.insert_or_assign(std::move(key), cls);
  for (const auto& rule : file.latin_keywords)
    if (auto key = normalize_name(rule.keyword); !key.empty())
      t.latin_keywords.push_back({std::move(key), rule.style});
  return t;
}

// The length comes from the linked size symbol, so the view does not depend on a terminating zero
// byte.
std::string_view builtin_document() {
  return {reinterpret_cast<const char*>(vo_fonts_builtin_styles),
          static_cast<std::size_t>(vo_fonts_builtin_styles_size)};
}

std::expected<StyleFile, Error> parse_style_file(std::string_view json) {
  VO_TRY_LET(root, parse_bounded(json));
  if (!root->is_object())
    return std::unexpected(fail(ErrorKind::Shape, "style data: the document is not a JSON object"));
  StyleFile file;
  VO_TRY_LET(af, read_families<ArabicStyle>(*root, "arabic_families", arabic_style_from_string, "Arabic style"));
  VO_TRY_LET(ak, read_keywords<ArabicStyle>(*root, "arabic_keywords", arabic_style_from_string, "Arabic style"));
  VO_TRY_LET(lf, read_families<LatinClass>(*root, "latin_families", latin_class_from_string, "Latin class"));
  VO_TRY_LET(lk, read_keywords<LatinClass>(*root, "latin_keywords", latin_class_from_string, "Latin class"));
  file.arabic_families = std::move(*af);
  file.arabic_keywords = std::move(*ak);
  file.latin_families = std::move(*lf);
  file.latin_keywords = std::move(*lk);
  return file;
}

std::expected<StyleTable, Error> from_json(std::string_view json) {
  VO_TRY_LET(file, parse_style_file(json));
  return StyleTable::from_file(*file);
}

std::expected<StyleTable, Error> try_builtin() { return from_json(builtin_document()); }

const std::expected<StyleTable, Error>& builtin_table() {
  // A function-local static is initialized once, thread-safely, on the first call. Its result,
  // success or Error, is kept for the life of the process.
  static const std::expected<StyleTable, Error> table = try_builtin();
  return table;
}

ArabicStyle classify_arabic(const StyleTable& table, std::span<const std::string_view> candidates) {
  std::vector<std::string> names;
  names.reserve(candidates.size());
  // Every candidate is normalized once here so both passes can reuse it.
  for (std::string_view c : candidates) names.push_back(normalize_name(c));

  // The family pass ends before any keyword is tried, so a family prefix in the last candidate
  // beats a keyword in the first. With keys "foo" and "foobar" and the candidate "Foo Bar Bold",
  // both keys are prefixes of "foobarbold", and the longer one decides.
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::pair<const std::string, ArabicStyle>* best = nullptr;
    // Both sides are normalized UTF-8, so a byte prefix is a character prefix.
    for (const auto& entry : table.arabic_families)
      if (name.starts_with(entry.first) && (!best || entry.first.size() > best->first.size()))
        best = &entry;
    // The first candidate with any matching key decides; later candidates are not consulted.
    if (best) return best->second;
  }
  for (const std::string& name : names) {
    if (name.empty()) continue;
    // For each candidate, rules are tried in document order. The earliest rule contained in the
    // first candidate that contains any rule wins.
    for (const auto& rule : table.arabic_keywords)
      if (name.find(rule.keyword) != std::string::npos) return rule.style;
  }
  return ArabicStyle::Other;
}

ArabicStyle classify_arabic(const StyleTable& table, std::initializer_list<std::string_view> candidates) {
  // The span views the list's own array, which lives for the whole call.
  return classify_arabic(table, std::span<const std::string_view>(candidates.begin(), candidates.size()));
}

}  // namespace vo::fonts
