#pragma once
// The vocabulary of image-editor tools and commands that expands an entry's names.
#include <string>
#include <string_view>
#include <vector>

namespace vo::search {

struct Synonym {
  std::vector<std::string> terms;       // normalized canonical labels, sorted, unique
  std::vector<std::string> expansions;  // normalized English and Arabic aliases, sorted, unique
};

// The compiled-in vocabulary text (tab-separated: labels, English aliases, Arabic aliases).
std::string_view vocabulary_text();

// Parses a vocabulary text. Blank lines, "#" comment lines and lines without exactly three
// columns are skipped.
std::vector<Synonym> parse_vocabulary(std::string_view text);

// The compiled-in vocabulary, parsed once per process.
const std::vector<Synonym>& synonyms();

}  // namespace vo::search
