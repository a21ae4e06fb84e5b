#include "vo/base/path.h"

#include "vo/base/utf8.h"

namespace vo::base {

int compare_paths(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto ia = a.begin(), ib = b.begin();
  for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
    const int c = ia->native().compare(ib->native());
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (ia == a.end() && ib == b.end()) return 0;
  return ia == a.end() ? -1 : 1;
}

std::string display(const std::filesystem::path& p) { return sanitize_utf8(p.native()); }

}  // namespace vo::base
