#include "vo/base/path.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vo/base/utf8.h"

namespace vo::base {

namespace {

// No empty component in the text: no doubled separator, no trailing one (a lone root aside).
bool plain(std::string_view s) {
  if (s.size() > 1 && s.back() == '/') return false;
  return s.find("//") == std::string_view::npos;
}

// Length of the common start of two texts of at least n bytes: sorted paths share long
// folder prefixes, compared here a word at a time.
std::size_t common_prefix(const char* x, const char* y, std::size_t n) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, x + i, 8);
      std::memcpy(&b, y + i, 8);
      if (a != b) return i + static_cast<std::size_t>(std::countr_zero(a ^ b) / 8);
    }
  }
  while (i < n && x[i] == y[i]) ++i;
  return i;
}

// Byte order with a separator past the first byte lowest (a leading one is the root,
// compared as the text "/"): path order for texts without an empty component past their
// common start.
int byte_order(const std::string& x, const std::string& y, std::size_t i) {
  const std::size_t n = std::min(x.size(), y.size());
  if (i == n) return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
  const int cx = x[i] == '/' && i > 0 ? -1 : static_cast<unsigned char>(x[i]);
  const int cy = y[i] == '/' && i > 0 ? -1 : static_cast<unsigned char>(y[i]);
  return cx < cy ? -1 : 1;
}

}  // namespace

int compare_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Paths compare as bytes with the separator lowest, which is component order, unless an
  // empty component sits past their common start; then component by component. The scan
  // sorts thousands of paths: this builds no path per component.
  const std::string& x = a.native();
  const std::string& y = b.native();
  const std::size_t n = std::min(x.size(), y.size());
  const std::size_t i = common_prefix(x.data(), y.data(), n);
  const std::size_t from = i > 0 ? i - 1 : 0;
  if (plain(std::string_view(x).substr(from)) && plain(std::string_view(y).substr(from))) return byte_order(x, y, i);
  auto ia = a.begin(), ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    const int c = ia->native().compare(ib->native());
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (ia == a.end() && ib == b.end()) return 0;
  return ia == a.end() ? -1 : 1;
}

void sort_paths(std::vector<std::filesystem::path>& paths) {
  // Plain paths (every walked one) need no check of their suffixes at each step of the sort.
  const bool all_plain =
      std::all_of(paths.begin(), paths.end(), [](const std::filesystem::path& p) { return plain(p.native()); });
  if (!all_plain) {
    std::sort(paths.begin(), paths.end(), PathLess{});
    return;
  }
  std::sort(paths.begin(), paths.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string& x = a.native();
    const std::string& y = b.native();
    return byte_order(x, y, common_prefix(x.data(), y.data(), std::min(x.size(), y.size()))) < 0;
  });
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  const std::string& p = path.native();
  const std::string& r = root.native();
  // Without empty components, a start that ends at a separator is the component test; the
  // scan asks this of every cached path.
  if (!r.empty() && plain(p) && plain(r)) {
    if (r == "/") return !p.empty() && p[0] == '/';
    return p.starts_with(r) && (p.size() == r.size() || p[r.size()] == '/');
  }
  auto pi = path.begin();
  for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi) {
    if (ri->empty()) continue;  // a trailing separator adds an empty component
    if (pi == path.end() || *pi != *ri) return false;
  }
  return true;
}

std::string display(const std::filesystem::path& p) { return sanitize_utf8(p.native()); }

}  // namespace vo::base
