/*
 * Implements the writer's separators, indentation, escaping and number formatting. Every value
 * passes through value_start. Right after key() it writes nothing; otherwise it calls
 * member_start, which adds the comma and newline for the current level. levels_ records whether
 * each open container has a member yet, which decides both the comma and whether close() indents.
 */
#include "json_writer.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "vo/base/utf8.h"

namespace vo::fontcache {

void JsonWriter::newline(std::size_t level) {
  out_ += '\n';
  // Example: indent 2, depth 1 and level 2 give 6 blanks.
  out_.append(static_cast<std::size_t>(indent_) * (static_cast<std::size_t>(depth_) + level), ' ');
}

void JsonWriter::member_start() {
  if (levels_.empty()) return;
  Level& l = levels_.back();
  if (!l.empty) {
    out_ += ',';
    ++nodes_;
  }
  l.empty = false;
  if (indent_ >= 0) newline(levels_.size());
}

void JsonWriter::value_start() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  member_start();
}

void JsonWriter::key(std::string_view name) {
  member_start();
  escaped(name);
  out_ += indent_ >= 0 ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::open(char c, bool object) {
  value_start();
  out_ += c;
  ++nodes_;
  levels_.push_back({object});
}

void JsonWriter::close(char c) {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  // An empty container closes right after its opener, as dump() writes [] and {}.
  if (!empty && indent_ >= 0) newline(levels_.size());
  out_ += c;
}

void JsonWriter::string(std::string_view s) {
  value_start();
  escaped(s);
}

// As nlohmann escapes for dump() without ensure_ascii.
void JsonWriter::escaped(std::string_view s) {
  ++nodes_;
  out_ += '"';
  std::size_t run = 0;  // bytes copied as they are
  bool high = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    high |= c >= 0x80;
    // Bytes at or above 0x20, other than quote and backslash, are copied in runs; this includes
    // every UTF-8 byte. Only the other bytes break a run.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += "\\u00";
        out_ += kHex[c >> 4];
        out_ += kHex[c & 0xF];
      }
    }
  }
  out_.append(s.substr(run));
  out_ += '"';
  // Validation runs only when a byte at or above 0x80 was seen, since pure ASCII is always valid
  // UTF-8.
  if (high && !vo::base::is_valid_utf8(s)) ok_ = false;
}

void JsonWriter::number(std::uint64_t v) {
  value_start();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void JsonWriter::number(std::int64_t v) {
  value_start();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void JsonWriter::real(float v) {
  value_start();
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  // The double nearest the float's shortest decimal form, written as nlohmann writes doubles.
  char buf[64];
  // Going through the float's shortest text first keeps 0.1f as 0.1. Widening it straight to
  // double would print 0.10000000149011612.
  const auto shortest = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  std::from_chars(buf, shortest.ptr, d);
  out_.append(buf, nlohmann::detail::to_chars(buf, buf + sizeof buf, d));
}

}  // namespace vo::fontcache
