#pragma once
// Compact JSON forms of four record fields, written into every cached record:
//   names      {"strings": [...], "fields": [19 indices or null], "localized": [[lang, id, value]]}
//   tables     [[tag, checksum, offset, length], ...]
//   scripts    [[script, covered, total, grade], ...]
//   languages  [[code, "Full"|"None"] or [code, "Partial", [up to 32 one-character strings]], ...]
// Readers validate what a damaged or hostile cache could hold; failures are index JSON errors.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "vo/fontindex/coverage.h"
#include "vo/fontindex/error.h"
#include "vo/fontindex/model.h"

namespace vo::fontcache {

using fontindex::Error;
using fontindex::Result;
using fontindex::Names;
using fontindex::Table;
using fontindex::ScriptCoverage;
using fontindex::LanguageSupport;

// Most localized entries, and the most bytes all name references may add up to, on reading.
inline constexpr std::size_t kMaxLocalizedNames = 65'535;
inline constexpr std::uint64_t kMaxDecodedNameBytes = 67'108'864;  // 64 MiB
using fontindex::kMaxMissingChars;

nlohmann::ordered_json names_to_json(const Names& names);
Result<Names> names_from_json(const nlohmann::ordered_json& j);

nlohmann::ordered_json tables_to_json(const std::vector<Table>& tables);
Result<std::vector<Table>> tables_from_json(const nlohmann::ordered_json& j);

nlohmann::ordered_json scripts_to_json(const std::vector<ScriptCoverage>& scripts);
Result<std::vector<ScriptCoverage>> scripts_from_json(const nlohmann::ordered_json& j);

nlohmann::ordered_json languages_to_json(const std::vector<LanguageSupport>& languages);
Result<std::vector<LanguageSupport>> languages_from_json(const nlohmann::ordered_json& j);

}  // namespace vo::fontcache
