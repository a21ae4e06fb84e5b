#include "vo/fontcache/names_wire.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "json_value.h"
#include "record_decode.h"
#include "record_wire_detail.h"
#include "vo/base/utf8.h"

namespace vo::fontcache {

using namespace vo::fontindex;

using wire::Json;

// ---------------------------------------------------------------------------------------
// Writers

Json names_to_json(const Names& names) {
  Json strings = Json::array();
  std::unordered_map<std::string_view, std::uint32_t> seen;
  auto intern = [&](const std::string& s) -> std::uint32_t {
    auto [it, added] = seen.try_emplace(s, static_cast<std::uint32_t>(strings.size()));
    if (added) strings.push_back(s);
    return it->second;
  };
  Json fields = Json::array();
  for (const auto* f : names.fields()) {
    if (*f) fields.push_back(intern(**f));
    else fields.push_back(nullptr);
  }
  Json localized = Json::array();
  for (const auto& l : names.localized) {
    std::uint32_t lang = intern(l.language);
    std::uint32_t value = intern(l.value);
    localized.push_back(Json::array({lang, l.name_id, value}));
  }
  Json out = Json::object();
  out["strings"] = std::move(strings);
  out["fields"] = std::move(fields);
  out["localized"] = std::move(localized);
  return out;
}

Json tables_to_json(const std::vector<Table>& tables) {
  Json out = Json::array();
  for (const auto& t : tables) out.push_back(Json::array({t.tag, t.checksum, t.offset, t.length}));
  return out;
}

Json scripts_to_json(const std::vector<ScriptCoverage>& scripts) {
  Json out = Json::array();
  for (const auto& s : scripts)
    out.push_back(Json::array({s.script, s.covered, s.total, to_string(s.grade)}));
  return out;
}

Json languages_to_json(const std::vector<LanguageSupport>& languages) {
  Json out = Json::array();
  for (const auto& l : languages) {
    if (l.grade != Grade::Partial) {
      out.push_back(Json::array({l.code, to_string(l.grade)}));
      continue;
    }
    Json missing = Json::array();
    std::size_t n = std::min(l.missing.size(), kMaxMissingChars);
    for (std::size_t i = 0; i < n; ++i) missing.push_back(base::to_utf8(l.missing[i]));
    out.push_back(Json::array({l.code, to_string(l.grade), std::move(missing)}));
  }
  return out;
}

Result<Names> names_from_json(const Json& j) {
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
