#pragma once
// The JSON form of a FaceRecord: one object with its 25 keys in declaration order.
// `preview_metrics` is left out when absent; every other absent optional is null.
// Reading accepts any key order and ignores unknown keys; a missing required key, a key
// given twice, an unknown enumeration spelling or a value of the wrong kind fails the whole
// record with an index JSON error naming the problem ("the key `names` is missing").
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vo/base/json.h"
#include "vo/fontindex/error.h"
#include "vo/fontindex/model.h"

namespace vo::fontcache {

using fontindex::Error;
using fontindex::Result;
using fontindex::FaceRecord;

// The record as a JSON value (keys in order; nlohmann::ordered_json keeps them so).
// Fails only for a path that is not valid UTF-8: "path contains invalid UTF-8 characters".
Result<nlohmann::ordered_json> record_to_json(const FaceRecord& record);
// The record from a JSON value. A DOM cannot hold a key twice: parse text with
// parse_json_strict (or use read_record) so that repeated keys are refused.
Result<FaceRecord> record_from_json(const nlohmann::ordered_json& j);

// Compact text of one record, as the cache stores it.
Result<std::string> write_record(const FaceRecord& record);
// The record indented by two blanks as an element at `depth` of an indented document: what
// nlohmann's dump(2) writes for it there, starting in place and ending at its closing brace.
Result<std::string> write_record_indented(const FaceRecord& record, int depth);
// One record from text, strictly parsed.
Result<FaceRecord> read_record(std::string_view text);

// Nesting deeper than this fails parse_json_strict ("nested more than 128 levels deep").
inline constexpr std::size_t kMaxJsonDepth = vo::base::kMaxJsonDepth;

// Parses a JSON document, failing (index JSON error) on malformed text, on nesting deeper
// than kMaxJsonDepth and on any object that repeats a key ("the key `index` appears twice").
// Object members keep their order.
Result<nlohmann::ordered_json> parse_json_strict(std::string_view text);

}  // namespace vo::fontcache
