/*
 * Decides which components trace from a comma-separated list, read once from VOFONT_TRACE or set
 * directly, and writes prefixed trace lines either to a sink that can be replaced or to stderr.
 */
#include "vo/base/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vo::base::trace {

namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}

const char* name_of(Component c) {
  switch (c) {
    case Component::Cache: return "cache";
    case Component::Scan: return "scan";
    case Component::Parse: return "parse";
    case Component::Preview: return "preview";
  }
  return "trace";
}

}  // namespace

// Spaces around each item are trimmed and unknown names are ignored; "scan, parse" sets the Scan
// and Parse bits, and "all" sets the four lowest bits.
unsigned parse(std::string_view list) {
  unsigned on = 0;
  while (!list.empty()) {
    const auto comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == "all") on |= 15;
    for (auto c : {Component::Cache, Component::Scan, Component::Parse, Component::Preview})
      if (item == name_of(c)) on |= static_cast<unsigned>(c);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return on;
}

unsigned detail::read_environment() {
  const char* value = std::getenv("VOFONT_TRACE");
  const unsigned on = value ? parse(value) : 0;
  // A test's set() before the first call wins over the variable.
  unsigned expected = kUnread;
  on_components.compare_exchange_strong(expected, on, std::memory_order_relaxed);
  return on_components.load(std::memory_order_relaxed);
}

void set(std::string_view list) { detail::on_components.store(parse(list), std::memory_order_relaxed); }

void redirect(std::function<void(std::string_view)> to) {
  std::lock_guard lock(sink_mutex());
  sink() = std::move(to);
}

void line(Component c, std::string_view text) {
  std::string out = name_of(c);
  out += ": ";
  out += text;
  // The lock is held while the sink or stderr takes the line, so lines from different threads do
  // not interleave.
  std::lock_guard lock(sink_mutex());
  if (sink()) {
    sink()(out);
    return;
  }
  // Only stderr gets a newline; a sink receives the line without one.
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace vo::base::trace
