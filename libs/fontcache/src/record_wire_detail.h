/*
 * Typed accessors over an nlohmann ordered_json value, each either returning the value or failing
 * with a message of the form "<what was expected> expected, found <what was there>". Integers are
 * range-checked against the target type, floats must stay finite as 32-bit, and enums are matched
 * through a caller-supplied parser. guarded is the one place where failures are caught: WireFail,
 * nlohmann exceptions and bad_alloc all become Error::index_json, while any other exception type
 * passes through.
 */
#pragma once
// Typed reads of a parsed JSON document for the record decoder's document cursor (json_value.h).
// A failure is thrown as WireFail and turned into an Error value at the public entry points;
// nothing escapes the library.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "vo/fontindex/error.h"

namespace vo::fontcache::wire {

using namespace vo::fontindex;
using Json = nlohmann::ordered_json;

// Holds only the message text, which becomes the detail of the index JSON error.
struct WireFail {
  std::string message;
};

[[noreturn]] inline void fail(std::string message) { throw WireFail{std::move(message)}; }

// Runs a throwing reader and turns its failure into the index JSON error.
template <typename F>
auto guarded(F&& f) -> Result<decltype(f())> {
  try {
    return f();
  } catch (const WireFail& e) {
    return std::unexpected(Error::index_json(e.message));
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error::index_json(e.what()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::index_json("out of memory"));
  }
}

// Describes the value found, for failure messages. Scalars show their value, for example "`1.5`"
// or "the string \"x\"", while arrays and objects show only their kind. Any other type yields
// "value".
inline std::string type_name(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("`") + (j.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "the string " + j.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "`" + j.dump() + "`";
    case Json::value_t::number_float: return "`" + j.dump() + "`";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "value";
  }
}

[[noreturn]] inline void invalid_type(const Json& j, std::string_view expected) {
  fail(std::string(expected) + " expected, found " + type_name(j));
}

// Phrases the expected range for as_int's messages; a type not listed falls back to "an integer".
template <typename T>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "an integer from 0 to 255";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "an integer from 0 to 65535";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "an integer from 0 to 4294967295";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "an unsigned 64-bit integer";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "an integer from -32768 to 32767";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "a signed 64-bit integer";
  else return "an integer";
}

// nlohmann stores non-negative integers as unsigned and negative ones as signed, so each case is
// checked separately. Example with T = uint8_t: 300 fails with "an integer from 0 to 255 expected,
// found `300`", and -1 fails the min check. A float such as 1.0 is neither, so it fails as a wrong
// type.
template <typename T>
T as_int(const Json& j) {
  if (j.is_number_unsigned()) {
    auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      fail(std::string(int_name<T>()) + " expected, found `" + std::to_string(v) + "`");
    return static_cast<T>(v);
  }
  if (j.is_number_integer()) {
    auto v = j.get<std::int64_t>();
    // Comparing as uint64 only when v is positive keeps the max check correct when T is uint64_t;
    // negative values are already handled by the min check.
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      fail(std::string(int_name<T>()) + " expected, found `" + std::to_string(v) + "`");
    return static_cast<T>(v);
  }
  invalid_type(j, int_name<T>());
}

inline float as_float(const Json& j) {
  // Integers are accepted as well and go through double. Finite values are rounded to the nearest
  // float, so 0.1 does not read back exactly.
  if (!j.is_number()) invalid_type(j, "a number");
  // Beyond the float range the value would become infinity, which JSON cannot hold: such a
  // record could be read but never written back.
  const float f = static_cast<float>(j.get<double>());
  if (!std::isfinite(f)) fail("a number within the 32-bit float range expected, found " + type_name(j));
  return f;
}

inline bool as_bool(const Json& j) {
  if (!j.is_boolean()) invalid_type(j, "a boolean");
  return j.get<bool>();
}

// The reference points into j, so it is valid only while the document lives.
inline const std::string& as_string(const Json& j) {
  if (!j.is_string()) invalid_type(j, "a string");
  return j.get_ref<const std::string&>();
}

inline const Json::array_t& as_array(const Json& j) {
  if (!j.is_array()) invalid_type(j, "an array");
  return j.get_ref<const Json::array_t&>();
}

// parse returns nothing for an unknown name, and the message then cites expected_list verbatim,
// for example "one of a, b expected, found `c`".
template <typename E>
E as_enum(const Json& j, std::optional<E> (*parse)(std::string_view),
          std::string_view expected_list) {
  const std::string& s = as_string(j);
  auto v = parse(s);
  if (!v) fail("one of " + std::string(expected_list) + " expected, found `" + s + "`");
  return *v;
}


}  // namespace vo::fontcache::wire
