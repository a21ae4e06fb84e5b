#pragma once
// Generic JSON parse that refuses a key given twice in one object (the plain parser keeps
// the last one silently, which would hide a damaged file).
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vo::langs::detail {

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text);

}  // namespace vo::langs::detail
