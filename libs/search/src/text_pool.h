#pragma once
// Interned normalized texts shared by the prepared entries of one index.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text_internal.h"

namespace vo::search::detail {

class TextPool {
 public:
  TextPool();  // id 0 is the empty text

  // Id of the normalized form of a raw text; each distinct raw text is normalized once.
  std::uint32_t intern_raw(std::string_view raw);
  // Id of an already normalized text.
  std::uint32_t intern_normalized(std::string_view normalized);
  // Drops the memo of raw texts once an index is built.
  void release_memo();

  const ScoreText& text(std::uint32_t id) const { return texts_[id]; }
  std::size_t size() const { return texts_.size(); }

 private:
  std::deque<std::string> storage_;  // stable addresses for the views below
  std::vector<ScoreText> texts_;
  std::unordered_map<std::string_view, std::uint32_t> by_text_;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> by_raw_;
};

}  // namespace vo::search::detail
