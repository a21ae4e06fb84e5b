/*
 * Parses the tab-separated vocabulary embedded in the binary into synonym lines of normalized
 * terms and aliases, once per process. Each line's label column becomes its terms, and both alias
 * columns merge into one expansion list.
 */
#include "vo/search/synonyms.h"

#include <algorithm>

#include "vo/base/unicode.h"
#include "vo/search/text.h"

extern "C" const unsigned char vo_search_vocabulary[];
extern "C" const unsigned long long vo_search_vocabulary_size;

namespace vo::search {
namespace {

// Keeps empty parts: "a||b" gives three parts, and an empty string gives one empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = s.find(sep, start);
    if (end == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

// Items that normalize to nothing are dropped.
void add_normalized(std::vector<std::string>& out, std::string_view column) {
  for (std::string_view item : split(column, '|')) {
    std::string n = normalize(item);
    if (!n.empty()) out.push_back(std::move(n));
  }
}

void sort_unique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

std::string_view vocabulary_text() {
  return {reinterpret_cast<const char*>(vo_search_vocabulary),
          static_cast<std::size_t>(vo_search_vocabulary_size)};
}

std::vector<Synonym> parse_vocabulary(std::string_view text) {
  std::vector<Synonym> out;
  for (std::string_view line : split(text, '\n')) {
    // Strips a trailing CR so files with CRLF line ends parse the same way.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = vo::base::trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // Columns come from the untrimmed line, so leading or trailing tabs count. For example, "Crop
    // Tool|crop\tcut|Trim\t" has three columns, the last empty, and gives terms {crop, crop tool}
    // and expansions {cut, trim}.
    const auto columns = split(line, '\t');
    if (columns.size() != 3) continue;
    Synonym s;
    add_normalized(s.terms, columns[0]);
    add_normalized(s.expansions, columns[1]);
    add_normalized(s.expansions, columns[2]);
    sort_unique(s.terms);
    sort_unique(s.expansions);
    out.push_back(std::move(s));
  }
  return out;
}

const std::vector<Synonym>& synonyms() {
  // Function-local static initialization runs once, even under concurrent first calls.
  static const std::vector<Synonym> table = parse_vocabulary(vocabulary_text());
  return table;
}

}  // namespace vo::search
