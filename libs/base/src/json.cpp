#include "vo/base/json.h"

#include "vo/base/utf8.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vo::base {
namespace {

using Doc = nlohmann::ordered_json;

// Builds the document, refusing a key given twice in one object and nesting deeper than the
// limit. An object's members are gathered in a plain vector and moved into the object when it
// closes: growing the ordered map itself would copy every member (its keys are const) and
// search it linearly for each new key.
class DocumentBuilder {
 public:
  DocumentBuilder(Doc& root, std::string_view text, std::size_t max_depth)
      : root_(root), text_(text), max_depth_(max_depth) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(Doc::number_integer_t v) { return put(v); }
  bool number_unsigned(Doc::number_unsigned_t v) { return put(v); }
  bool number_float(Doc::number_float_t v, const Doc::string_t&) { return put(v); }
  bool string(Doc::string_t& v) { return put(std::move(v)); }
  bool binary(Doc::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(Doc::value_t::object); }
  bool start_array(std::size_t) { return open(Doc::value_t::array); }
  bool end_object() {
    Open& top = stack_.back();
    auto& obj = top.value->get_ref<Doc::object_t&>();
    obj.reserve(top.members.size());
    for (auto& [k, v] : top.members) obj.emplace_back(std::move(k), std::move(v));
    stack_.pop_back();
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool key(Doc::string_t& k) {
    Open& top = stack_.back();
    if (top.seen) {
      if (!top.seen->insert(k).second) return duplicate(k);
    } else {
      for (const auto& m : top.members)
        if (m.first == k) return duplicate(k);
      if (top.members.size() >= kLinearKeys) {
        top.seen.emplace();
        for (const auto& m : top.members) top.seen->insert(m.first);
        top.seen->insert(k);
      }
    }
    top.members.emplace_back(k, Doc());
    return true;
  }
  // `read`: how many bytes were read, the offending one last. The text from there is shown
  // (the library's own token text escapes and spans more than the offending part).
  bool parse_error(std::size_t read, const std::string&, const nlohmann::json::exception&) {
    const std::size_t at = std::min(read, text_.size() + 1) - (read > 0 ? 1 : 0);
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at && i < text_.size(); ++i)
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    // Columns count characters, as an editor shows them.
    const std::size_t column = count_valid_chars(text_.substr(line_start, std::min(at, text_.size()) - line_start)) + 1;
    std::string where = "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
    if (at >= text_.size()) return fail(where + "the text ends before the JSON does");
    const std::string_view rest = text_.substr(at);
    return fail(where + "unexpected " + quoted(rest.substr(0, std::min<std::size_t>(rest.find('\n'), 16))));
  }
  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kLinearKeys = 32;

  // The text as it can be shown: each byte outside printable ASCII as \xNN.
  static std::string quoted(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "`";
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out + "`";
  }

  struct Open {
    Doc* value;                                           // the container being built
    std::vector<std::pair<std::string, Doc>> members;     // objects: members so far
    std::optional<std::unordered_set<std::string>> seen;  // keys, once there are many
  };

  // Where the next value goes; a child is complete before its parent gets another member.
  template <typename V>
  Doc* place(V&& v) {
    if (stack_.empty()) {
      root_ = Doc(std::forward<V>(v));
      return &root_;
    }
    Open& top = stack_.back();
    if (top.value->is_array()) {
      auto& arr = top.value->get_ref<Doc::array_t&>();
      arr.emplace_back(std::forward<V>(v));
      return &arr.back();
    }
    Doc& slot = top.members.back().second;
    slot = Doc(std::forward<V>(v));
    return &slot;
  }
  template <typename V>
  bool put(V&& v) {
    place(std::forward<V>(v));
    return true;
  }
  bool open(Doc::value_t type) {
    if (stack_.size() >= max_depth_) return fail("nested more than " + std::to_string(max_depth_) + " levels deep");
    Doc* value = place(Doc(type));
    stack_.push_back(Open{value, {}, std::nullopt});
    return true;
  }
  bool duplicate(const std::string& k) { return fail("the key `" + k + "` appears twice"); }
  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  Doc& root_;
  std::string_view text_;
  std::size_t max_depth_;
  std::vector<Open> stack_;
  std::string error_;
};

}  // namespace

std::expected<Doc, JsonError> parse_json_strict(std::string_view text, std::size_t max_depth) {
  Doc root;
  DocumentBuilder builder(root, text, max_depth);
  bool ok = false;
  try {
    ok = Doc::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(JsonError{json_problem(e)});
  } catch (const std::bad_alloc&) {
    return std::unexpected(JsonError{"not enough memory to read the JSON"});
  }
  if (!ok) return std::unexpected(JsonError{builder.error().empty() ? std::string("invalid JSON") : builder.error()});
  return root;
}

std::string json_problem(const nlohmann::json::exception& e) {
  if (e.id == 316) return "a string is not valid UTF-8";
  if (e.id >= 100 && e.id < 200) return "not valid JSON";
  if (e.id >= 300 && e.id < 400) return "a value has the wrong type";
  if (e.id >= 400 && e.id < 500) return "a value is out of range";
  return "the JSON could not be handled";
}

}  // namespace vo::base
