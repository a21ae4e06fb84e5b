/*
 * Parses JSON with nlohmann's callback hook so that a key repeated within one object becomes an
 * error instead of being silently overwritten. The callback keeps a stack of key sets, one for
 * each object being parsed. A duplicate throws a private exception out of the parser, and both
 * that and any ordinary nlohmann parse error come back as the error string.
 */
#include "json_read.h"

#include <set>
#include <stdexcept>
#include <vector>

namespace vo::langs::detail {
namespace {

struct DuplicateKey : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
  // Innermost open object last; keys in nested objects are tracked separately, so
  // {"a":1,"b":{"a":2}} is accepted while {"a":1,"a":2} is not.
  std::vector<std::set<std::string>> open_objects;
  auto callback = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) {
      open_objects.emplace_back();
    } else if (event == E::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == E::key && !open_objects.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      // insert(...).second is false when this object already holds the key.
      if (!open_objects.back().insert(key).second)
        throw DuplicateKey("duplicate field `" + key + "`");
    }
    // Returning true keeps every parsed value, so the callback only checks and never filters.
    return true;
  };
  try {
    // The exception thrown from the callback propagates out of parse and is caught below.
    return nlohmann::json::parse(text.begin(), text.end(), callback);
  } catch (const DuplicateKey& e) {
    return std::unexpected(std::string(e.what()));
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace vo::langs::detail
