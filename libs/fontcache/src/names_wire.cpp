/*
 * Converts a face's names, tables, script coverage and language support between model values and
 * Json documents. The to_json functions write compact text with JsonWriter and parse it back, so
 * the Json form is exactly the writer's layout. The from_json functions run the decode templates
 * over a JsonValue cursor under wire::guarded. Names are written as a string table plus indices,
 * so a repeated string is stored only once.
 */
#include "vo/fontcache/names_wire.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "json_value.h"
#include "record_encode.h"
#include "record_decode.h"
#include "record_wire_detail.h"
#include "vo/base/utf8.h"

namespace vo::fontcache {

using namespace vo::fontindex;

using wire::Json;

// ---------------------------------------------------------------------------------------
// Writers

namespace encode {

void names(JsonWriter& w, const Names& names) {
  // Each distinct string once, in order of first use: the fields, then the localized rows.
  std::vector<std::string_view> strings;
  // The keys are views into the Names being written, so they are valid only during this call.
  std::unordered_map<std::string_view, std::uint32_t> seen;
  auto intern = [&](const std::string& s) -> std::uint32_t {
    auto [it, added] = seen.try_emplace(s, static_cast<std::uint32_t>(strings.size()));
    if (added) strings.push_back(s);
    return it->second;
  };
  std::vector<std::optional<std::uint32_t>> fields;
  for (const auto* f : names.fields()) fields.push_back(*f ? std::optional(intern(**f)) : std::nullopt);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
  rows.reserve(names.localized.size());
  for (const auto& l : names.localized) {
    // The language is interned in its own statement so it gets its index before the value; inside
    // one call's argument list the order would be unspecified. Example: fields "A" and "B" with a
    // row ("en", "A") give strings ["A","B","en"] and the row [2, id, 0].
    const std::uint32_t lang = intern(l.language);
    rows.emplace_back(lang, intern(l.value));
  }
  w.begin_object();
  w.key("strings");
  w.begin_array();
  for (const auto s : strings) w.string(s);
  w.end_array();
  w.key("fields");
  w.begin_array();
  for (const auto& f : fields) w.value(f);
  w.end_array();
  w.key("localized");
  w.begin_array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    w.begin_array();
    w.value(rows[i].first);
    w.value(names.localized[i].name_id);
    w.value(rows[i].second);
    w.end_array();
  }
  w.end_array();
  w.end_object();
}

void tables(JsonWriter& w, const std::vector<Table>& tables) {
  w.begin_array();
  for (const auto& t : tables) {
    w.begin_array();
    w.value(t.tag);
    w.value(t.checksum);
    w.value(t.offset);
    w.value(t.length);
    w.end_array();
  }
  w.end_array();
}

void scripts(JsonWriter& w, const std::vector<ScriptCoverage>& scripts) {
  w.begin_array();
  for (const auto& s : scripts) {
    w.begin_array();
    w.value(s.script);
    w.value(s.covered);
    w.value(s.total);
    w.value(to_string(s.grade));
    w.end_array();
  }
  w.end_array();
}

void languages(JsonWriter& w, const std::vector<LanguageSupport>& languages) {
  w.begin_array();
  for (const auto& l : languages) {
    w.begin_array();
    w.string(l.code);
    w.string(to_string(l.grade));
    // Only a Partial row has the third element, and decode::languages rejects a row whose shape
    // and grade disagree.
    if (l.grade == Grade::Partial) {
      w.begin_array();
      // At most kMaxMissingChars characters are written, the same bound the decoder enforces.
      const std::size_t n = std::min(l.missing.size(), kMaxMissingChars);
      for (std::size_t i = 0; i < n; ++i) w.string(base::to_utf8(l.missing[i]));
      w.end_array();
    }
    w.end_array();
  }
  w.end_array();
}

}  // namespace encode

namespace {

// A compact field's document form: its text parsed.
template <typename T>
Json document(const T& value, void (*write)(JsonWriter&, const T&)) {
  std::string text;
  JsonWriter w(text);
  write(w, value);
  return Json::parse(text);
}

}  // namespace

Json names_to_json(const Names& names) { return document(names, encode::names); }
Json tables_to_json(const std::vector<Table>& tables) { return document(tables, encode::tables); }
Json scripts_to_json(const std::vector<ScriptCoverage>& scripts) { return document(scripts, encode::scripts); }
Json languages_to_json(const std::vector<LanguageSupport>& languages) {
  return document(languages, encode::languages);
}

Result<Names> names_from_json(const Json& j) {
  // Decodes with the shared template over a JsonValue cursor; wire::guarded turns the call into a
  // Result.
  return wire::guarded([&] { return decode::names(wire::JsonValue(j)); });
}
Result<std::vector<Table>> tables_from_json(const Json& j) {
  return wire::guarded([&] { return decode::tables(wire::JsonValue(j)); });
}
Result<std::vector<ScriptCoverage>> scripts_from_json(const Json& j) {
  return wire::guarded([&] { return decode::scripts(wire::JsonValue(j)); });
}
Result<std::vector<LanguageSupport>> languages_from_json(const Json& j) {
  return wire::guarded([&] { return decode::languages(wire::JsonValue(j)); });
}

}  // namespace vo::fontcache
