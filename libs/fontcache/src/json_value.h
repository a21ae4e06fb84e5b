/*
 * Wraps a pointer to a parsed Json node and gives the cursor interface that the decode templates
 * expect. Scalars are read through the as_* helpers. Arrays are walked with each, list or Tuple,
 * and objects with Object lookups by key, so member order does not matter. Every nested cursor is
 * a new JsonValue over a node inside the same document, so the document must outlive every cursor
 * taken from it. The end() calls and name hooks do nothing here, because the whole document is
 * already in memory.
 */
#pragma once
// The record decoder's cursor over a parsed JSON document: members found by key in any order,
// unknown keys ignored, every failure a WireFail naming what was expected and what was found.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record_wire_detail.h"

namespace vo::fontcache::wire {

class JsonValue {
 public:
  explicit JsonValue(const Json& j) : j_(&j) {}

  [[noreturn]] void fail(std::string message) const { wire::fail(std::move(message)); }

  template <typename T>
  T integer() const {
    return as_int<T>(*j_);
  }
  float real() const { return as_float(*j_); }
  bool boolean() const { return as_bool(*j_); }
  std::string string() const { return as_string(*j_); }
  // The scratch buffer is never used, so decode::names always treats this text as read in place
  // and never moves it into its own store.
  std::string_view text(std::string&) const { return as_string(*j_); }
  bool null() const { return j_->is_null(); }
  bool is_array() const { return j_->is_array(); }
  bool is_string() const { return j_->is_string(); }
  template <typename E>
  E spelling(std::optional<E> (*parse)(std::string_view), std::string_view variants) const {
    return as_enum<E>(*j_, parse, variants);
  }

  template <typename F>
  void each(F&& read) const {
    for (const auto& e : as_array(*j_)) {
      JsonValue v(e);
      read(v);
    }
  }
  template <typename T, typename F>
  std::vector<T> list(F&& read) const {
    const auto& a = as_array(*j_);
    std::vector<T> out;
    out.reserve(a.size());
    for (const auto& e : a) {
      JsonValue v(e);
      out.push_back(read(v));
    }
    return out;
  }
  // A parsed array's exact count is always known, so callers can reject an oversized array before
  // reading any element.
  std::size_t known_size() const { return as_array(*j_).size(); }

  class Tuple {
   public:
    explicit Tuple(const Json::array_t& a) : a_(a) {}
    JsonValue next() {
      // tuple() has already checked the size, so this only catches a caller asking for more than
      // max elements. With 3 elements read, a fourth call reports "an array of 4 elements or more
      // expected".
      if (i_ == a_.size()) wire::fail("an array of " + std::to_string(i_ + 1) + " elements or more expected");
      return JsonValue(a_[i_++]);
    }
    bool more() const { return i_ < a_.size(); }
    // Does not check that every element was read, so trailing elements left unread when min < max
    // pass.
    void end() const {}

   private:
    const Json::array_t& a_;
    std::size_t i_ = 0;
  };
  Tuple tuple(std::size_t min, std::size_t max, std::string_view what) const {
    const auto& a = as_array(*j_);
    if (a.size() < min || a.size() > max) fail(std::string(what) + " expected, found " + std::to_string(a.size()));
    return Tuple(a);
  }

  class Object {
   public:
    explicit Object(const Json& j) : j_(j) {}
    JsonValue req(const char* key) const {
      auto it = j_.find(key);
      if (it == j_.end()) wire::fail(std::string("the key `") + key + "` is missing");
      return JsonValue(*it);
    }
    std::optional<JsonValue> maybe(const char* key) const {
      auto it = j_.find(key);
      if (it == j_.end()) return std::nullopt;
      return JsonValue(*it);
    }
    // Unlike maybe(), which keeps an explicit null as a value, this treats null the same as a
    // missing key.
    std::optional<JsonValue> opt(const char* key) const {
      auto it = j_.find(key);
      if (it == j_.end() || it->is_null()) return std::nullopt;
      return JsonValue(*it);
    }
    void end() const {}

   private:
    const Json& j_;
  };
  Object object(std::string_view what) const {
    if (!j_->is_object()) invalid_type(*j_, std::string(what) + " object");
    return Object(*j_);
  }

  class Member {
   public:
    Member(std::string_view key, const Json& value) : key_(key), value_(value) {}
    std::string_view key() const { return key_; }
    JsonValue value() const { return JsonValue(value_); }
    void end() const {}

   private:
    std::string_view key_;
    const Json& value_;
  };
  // An object of exactly one member.
  Member single_member(std::string_view what) const {
    if (!j_->is_object() || j_->size() != 1) invalid_type(*j_, what);
    // Not a structured binding over items(): that would refer into a destroyed iterator.
    const auto member = j_->begin();
    return Member(member.key(), member.value());
  }

  // Any WireFail raised inside read is replaced by one with the given message, so a nested shape
  // error reports the caller's summary instead of the inner detail.
  template <typename F>
  void failing_as(std::string_view message, F&& read) const {
    try {
      read();
    } catch (const WireFail&) {
      fail(std::string(message));
    }
  }

  // A parsed document's names were bounded before decoding, if at all, by its reader.
  void name_rows(std::size_t) const {}
  void name_bytes(std::uint64_t) const {}
  void names_read(std::uint64_t) const {}

 private:
  const Json* j_;
};

}  // namespace vo::fontcache::wire
