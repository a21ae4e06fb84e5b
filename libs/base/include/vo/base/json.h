#pragma once
// The one strict JSON reader of the program: the language profile, face records and the font
// cache are all read through it. Besides malformed text ("not valid JSON at line 2, column 1:
// the text ends before the JSON does") it refuses an object that repeats a key ("the key
// `index` appears twice") and nesting deeper than a limit ("nested more than 128 levels
// deep"). Object members keep their order.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vo::base {

struct JsonError {
  std::string message;  // the reader's own text
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

inline constexpr std::size_t kMaxJsonDepth = 128;

std::expected<nlohmann::ordered_json, JsonError> parse_json_strict(std::string_view text,
                                                                   std::size_t max_depth = kMaxJsonDepth);

// What went wrong, in our words, when the JSON library refused to read or write a document
// ("a string is not valid UTF-8", "a value has the wrong type", ...).
std::string json_problem(const nlohmann::json::exception& e);

}  // namespace vo::base
