#pragma once
// JSON text written straight from values, byte for byte as nlohmann's dump() writes the same
// document: compact, or indented from a given depth on (an element written in place inside a
// larger indented document). A string that is not valid UTF-8 makes ok() false. Counts the nodes it writes as the
// cache's node count does: every "[", "{" and ",", and every string.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vo::fontcache {

class JsonWriter {
 public:
  // indent < 0: compact. Otherwise that many blanks per level, starting at level `depth`.
  explicit JsonWriter(std::string& out, int indent = -1, int depth = 0)
      : out_(out), indent_(indent), depth_(depth) {}

  void begin_object() { open('{', true); }
  void end_object() { close('}'); }
  void begin_array() { open('[', false); }
  void end_array() { close(']'); }
  // The key of the next member of the object being written.
  void key(std::string_view name);

  void string(std::string_view s);
  void number(std::uint64_t v);
  void number(std::int64_t v);
  // A 32-bit float in its shortest decimal form (0.1f as 0.1); not finite: null.
  void real(float v);
  void boolean(bool v) {
    value_start();
    out_ += v ? "true" : "false";
  }
  void null() {
    value_start();
    out_ += "null";
  }

  // `"name": value` in the object being written; an absent optional is written as null.
  template <typename T>
  void member(std::string_view name, const T& v) {
    key(name);
    value(v);
  }
  void value(std::string_view s) { string(s); }
  void value(const char* s) { string(s); }  // not taken as a bool
  void value(bool v) { boolean(v); }
  void value(float v) { real(v); }
  template <std::integral T>
  void value(T v) {
    if constexpr (std::is_signed_v<T>) number(static_cast<std::int64_t>(v));
    else number(static_cast<std::uint64_t>(v));
  }
  template <typename T>
  void value(const std::optional<T>& v) {
    if (v) value(*v);
    else null();
  }

  std::uint64_t nodes() const { return nodes_; }
  // False once a string that is not valid UTF-8 was given (it was written as it is).
  bool ok() const { return ok_; }

 private:
  struct Level {
    bool object;
    bool empty = true;
  };
  void open(char c, bool object);
  void close(char c);
  void value_start();   // separator and indentation before a value
  void member_start();  // the same before an array element or an object key
  void newline(std::size_t level);
  void escaped(std::string_view s);

  std::string& out_;
  int indent_;
  int depth_;
  std::vector<Level> levels_;
  bool after_key_ = false;
  std::uint64_t nodes_ = 0;
  bool ok_ = true;
};

}  // namespace vo::fontcache
