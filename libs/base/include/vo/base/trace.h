#pragma once
// Diagnostics asked for by VOFONT_TRACE, a comma-separated list of components (cache, scan,
// parse, preview, or all): one line per notable decision, "component: text", on standard
// error. Silent otherwise; a call site then costs one load of a word, and the text is never
// made.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace vo::base::trace {

enum class Component : unsigned {
  Cache = 1,    // the cache file: why the one-pass reader declined, every warning
  Scan = 2,     // the scan's decisions about files and the cache it writes
  Parse = 4,    // each font file the parser refused, and why
  Preview = 8,  // each preview the loader refused, and why
};

namespace detail {
inline constexpr unsigned kUnread = 1u << 31;
inline std::atomic<unsigned> on_components{kUnread};
unsigned read_environment();
}  // namespace detail

// Whether the component's lines are written. The variable is read once, at the first call.
inline bool on(Component c) {
  unsigned on = detail::on_components.load(std::memory_order_relaxed);
  if (on & detail::kUnread) [[unlikely]]
    on = detail::read_environment();
  return (on & static_cast<unsigned>(c)) != 0;
}

// Writes "component: text" as one line, whole even when threads write at once.
void line(Component c, std::string_view text);

// The line `make()` gives, made only when the component is on.
template <typename Make>
void emit(Component c, Make&& make) {
  if (on(c)) line(c, make());
}

// The components as VOFONT_TRACE spells them; unknown names are ignored.
unsigned parse(std::string_view list);

// For tests: the components on, as the variable would set them, in place of the variable's.
void set(std::string_view list);
// For tests: where lines go (each without its newline); an empty function for standard error.
void redirect(std::function<void(std::string_view)> sink);

}  // namespace vo::base::trace
