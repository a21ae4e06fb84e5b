#include "vo/fontcache/names_wire.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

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

// ---------------------------------------------------------------------------------------
// Readers

namespace wire {

Names read_names(const Json& j) {
  const Json* strings_j;
  const Json* fields_j;
  const Json* localized_j;
  if (j.is_array()) {
    const auto& a = j.get_ref<const Json::array_t&>();
    if (a.size() != 3)
      fail("names as an array of 3 elements expected, found " + std::to_string(a.size()));
    strings_j = &a[0];
    fields_j = &a[1];
    localized_j = &a[2];
  } else {
    Obj o(j, "a names");
    strings_j = &o.req("strings");
    fields_j = &o.req("fields");
    localized_j = &o.req("localized");
  }

  const auto& strings_a = as_array(*strings_j);
  for (const auto& s : strings_a) as_string(s);

  std::vector<std::optional<std::uint32_t>> fields;
  for (const auto& f : as_array(*fields_j)) {
    if (f.is_null()) fields.push_back(std::nullopt);
    else fields.push_back(as_int<std::uint32_t>(f));
  }
  struct Triple {
    std::uint32_t lang;
    std::uint16_t id;
    std::uint32_t value;
  };
  const auto& loc_a = as_array(*localized_j);
  if (loc_a.size() > kMaxLocalizedNames || fields.size() != Names::kFieldCount)
    fail("name record count");
  std::vector<Triple> triples;
  triples.reserve(loc_a.size());
  for (const auto& t : loc_a) {
    const auto& a = as_tuple(t, 3);
    triples.push_back({as_int<std::uint32_t>(a[0]), as_int<std::uint16_t>(a[1]),
                       as_int<std::uint32_t>(a[2])});
  }

  // Every reference is checked and its bytes counted before anything is copied, so a few
  // huge strings referenced many times cannot blow up memory.
  std::uint64_t total = 0;
  auto ref = [&](std::uint32_t index) {
    if (index >= strings_a.size()) fail("name string index");
    total += strings_a[index].get_ref<const std::string&>().size();
    if (total > kMaxDecodedNameBytes) fail("decoded name byte limit");
  };
  for (const auto& f : fields)
    if (f) ref(*f);
  for (const auto& t : triples) {
    ref(t.lang);
    ref(t.value);
  }

  auto str = [&](std::uint32_t index) { return strings_a[index].get<std::string>(); };
  Names names;
  auto slots = names.fields();
  for (std::size_t i = 0; i < Names::kFieldCount; ++i)
    if (fields[i]) *slots[i] = str(*fields[i]);
  names.localized.reserve(triples.size());
  for (const auto& t : triples) names.localized.push_back({str(t.lang), t.id, str(t.value)});
  return names;
}

std::vector<Table> read_tables(const Json& j) {
  std::vector<Table> out;
  for (const auto& row : as_array(j)) {
    const auto& a = as_tuple(row, 4);
    out.push_back({as_string(a[0]), as_int<std::uint32_t>(a[1]), as_int<std::uint32_t>(a[2]),
                   as_int<std::uint32_t>(a[3])});
  }
  return out;
}

std::vector<ScriptCoverage> read_scripts(const Json& j) {
  std::vector<ScriptCoverage> out;
  for (const auto& row : as_array(j)) {
    const auto& a = as_tuple(row, 4);
    out.push_back({as_string(a[0]), as_int<std::uint32_t>(a[1]), as_int<std::uint32_t>(a[2]),
                   as_enum<Grade>(a[3], grade_from_string, kGradeVariants)});
  }
  return out;
}

namespace {

// One row of the languages array in either of its two shapes; none when it has neither.
std::optional<LanguageSupport> match_row(const Json& row, bool& partial_shape) {
  if (!row.is_array()) return std::nullopt;
  const auto& a = row.get_ref<const Json::array_t&>();
  if ((a.size() != 2 && a.size() != 3) || !a[0].is_string() || !a[1].is_string())
    return std::nullopt;
  auto grade = grade_from_string(a[1].get_ref<const std::string&>());
  if (!grade) return std::nullopt;
  LanguageSupport l{a[0].get<std::string>(), *grade, {}};
  partial_shape = a.size() == 3;
  if (!partial_shape) return l;
  if (!a[2].is_array()) return std::nullopt;
  for (const auto& c : a[2].get_ref<const Json::array_t&>()) {
    if (!c.is_string()) return std::nullopt;
    const auto& s = c.get_ref<const std::string&>();
    if (s.empty()) return std::nullopt;
    auto d = base::decode_utf8(s);
    if (d.len != s.size()) return std::nullopt;  // exactly one character
    l.missing.push_back(d.cp);
  }
  return l;
}

}  // namespace

std::vector<LanguageSupport> read_languages(const Json& j) {
  std::vector<LanguageSupport> out;
  for (const auto& row : as_array(j)) {
    bool partial_shape = false;
    auto l = match_row(row, partial_shape);
    if (!l) fail("a language row of [code, grade] or [code, \"Partial\", missing] expected");
    bool partial_grade = l->grade == Grade::Partial;
    if (partial_shape != partial_grade || l->missing.size() > kMaxMissingChars)
      fail("invalid language coverage row");
    out.push_back(std::move(*l));
  }
  return out;
}

}  // namespace wire

Result<Names> names_from_json(const Json& j) {
  return wire::guarded([&] { return wire::read_names(j); });
}
Result<std::vector<Table>> tables_from_json(const Json& j) {
  return wire::guarded([&] { return wire::read_tables(j); });
}
Result<std::vector<ScriptCoverage>> scripts_from_json(const Json& j) {
  return wire::guarded([&] { return wire::read_scripts(j); });
}
Result<std::vector<LanguageSupport>> languages_from_json(const Json& j) {
  return wire::guarded([&] { return wire::read_languages(j); });
}

}  // namespace vo::fontcache
