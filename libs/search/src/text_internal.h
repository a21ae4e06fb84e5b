#pragma once
// Scoring helpers shared by text_score and the index's fast path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/base/utf8.h"

namespace vo::search::detail {

inline constexpr std::int32_t kNoScore = INT32_MIN;

// Count of code points in valid UTF-8.
inline std::uint32_t char_count(std::string_view s) {
  return static_cast<std::uint32_t>(vo::base::count_valid_chars(s));
}

// Bloom mask of the non-space characters of a text: a candidate that lacks a bit of the
// query's mask cannot match it in any way.
std::uint64_t char_mask(std::string_view s);

// A normalized text with what scoring needs precomputed.
struct ScoreText {
  std::string_view text;
  std::uint32_t chars = 0;
  std::uint64_t mask = 0;
};

struct ScoreQuery {
  std::string_view text;
  std::uint32_t chars = 0;
  std::uint64_t mask = 0;
  std::vector<std::string_view> words;
  std::uint32_t nonspace_chars = 0;
  explicit ScoreQuery(std::string_view q);
};

// text_score over precomputed forms; kNoScore when there is no match.
std::int32_t score(const ScoreQuery& q, const ScoreText& c);

}  // namespace vo::search::detail
