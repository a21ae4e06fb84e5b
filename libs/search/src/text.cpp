/*
 * Produces the normalized search form of texts, scores a normalized query against normalized
 * candidates in tiers, and maps text between the US and Arabic PC keyboard layouts. Normalization
 * walks UTF-8 with an ASCII fast path and decodes code points only for the rest. Scoring uses a
 * ScoreQuery built once per query and ScoreText values that carry a precomputed character mask.
 * Most non-matching candidates are therefore rejected by one bit test before any string search.
 */
#include "vo/search/text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "text_internal.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"

namespace vo::search {
namespace {

using vo::base::append_utf8;
using vo::base::decode_utf8;

// Code points in these ranges are removed without leaving a word break, so a mark or tatweel
// inside a word keeps the word joined.
bool dropped(char32_t c) {
  return (c >= 0x0610 && c <= 0x061A) || c == 0x061C || c == 0x0640 ||
         (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
         (c >= 0x06DF && c <= 0x06E4) || (c >= 0x06E7 && c <= 0x06E8) ||
         (c >= 0x06EA && c <= 0x06ED) || (c >= 0x08D3 && c <= 0x08FF) ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// Both digit ranges map to ASCII by offset; for example, 0x0663 becomes '0' + 3 = '3'. The letter
// cases give the alef, teh marbuta and alef maksura folds.
char32_t fold(char32_t c) {
  if (c >= 0x0660 && c <= 0x0669) return U'0' + (c - 0x0660);
  if (c >= 0x06F0 && c <= 0x06F9) return U'0' + (c - 0x06F0);
  switch (c) {
    case 0x0622: case 0x0623: case 0x0625: case 0x0671: return 0x0627;
    case 0x0629: return 0x0647;
    case 0x0649: return 0x064A;
    default: return c;
  }
}

// Full lower-casing of one character. Only U+0130 has an unconditional multi-character
// lower-case form; the sharp s forms are folded to "ss" for search.
void append_lower(std::string& out, char32_t c) {
  if (c == 0x00DF || c == 0x1E9E) {
    out += "ss";
  } else if (c == 0x0130) {
    out += 'i';
    append_utf8(out, 0x0307);
  } else {
    append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  }
}

// Byte length of a UTF-8 sequence from its lead byte. Continuation and invalid bytes count as 1,
// so scanning always advances.
std::size_t utf8_len(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

struct Key {
  char key;
  std::u32string_view arabic;
};
// Each key maps to its text on the Arabic layout. 'b' is the only entry that produces two code
// points, and arabic_to_qwerty handles it separately.
constexpr Key kLayout[] = {
    {'`', U"\u0630"}, {'q', U"\u0636"}, {'w', U"\u0635"}, {'e', U"\u062B"}, {'r', U"\u0642"},
    {'t', U"\u0641"}, {'y', U"\u063A"}, {'u', U"\u0639"}, {'i', U"\u0647"}, {'o', U"\u062E"},
    {'p', U"\u062D"}, {'[', U"\u062C"}, {']', U"\u062F"}, {'a', U"\u0634"}, {'s', U"\u0633"},
    {'d', U"\u064A"}, {'f', U"\u0628"}, {'g', U"\u0644"}, {'h', U"\u0627"}, {'j', U"\u062A"},
    {'k', U"\u0646"}, {'l', U"\u0645"}, {';', U"\u0643"}, {'\'', U"\u0637"}, {'z', U"\u0626"},
    {'x', U"\u0621"}, {'c', U"\u0624"}, {'v', U"\u0631"}, {'b', U"\u0644\u0627"},
    {'n', U"\u0649"}, {'m', U"\u0629"}, {',', U"\u0648"}, {'.', U"\u0632"}, {'/', U"\u0638"},
};

}  // namespace

std::string normalize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A break is recorded, not written. It becomes one space only before the next kept character,
  // and only when output is non-empty, so there are never leading, trailing or doubled spaces. For
  // example, "  Crop-Tool! " gives "crop tool".
  bool pending_space = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      ++pos;
      const bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
      if (!alnum) {
        pending_space = true;
        continue;
      }
      if (pending_space && !out.empty()) out += ' ';
      pending_space = false;
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
      continue;
    }
    const auto d = decode_utf8(text.substr(pos));
    pos += d.len;
    // Dropped characters neither emit text nor set a pending break.
    if (dropped(d.cp)) continue;
    // Folding happens before the alphanumeric test, so folded digits count as characters.
    const char32_t c = fold(d.cp);
    if (!vo::base::is_alphanumeric(c)) {
      pending_space = true;
      continue;
    }
    if (pending_space && !out.empty()) out += ' ';
    pending_space = false;
    append_lower(out, c);
  }
  return out;
}

namespace detail {

// Bits 0 to 25 mark ASCII letters, 26 to 35 digits, 36 any other ASCII except space, and 37 to 63
// a hashed bucket of non-ASCII code points. Distinct code points may share a bucket, so the mask
// can only rule a match out.
std::uint64_t char_mask(std::string_view s) {
  std::uint64_t mask = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
      ++pos;
      if (b == ' ') continue;
      if (b >= 'a' && b <= 'z') mask |= std::uint64_t{1} << (b - 'a');
      else if (b >= '0' && b <= '9') mask |= std::uint64_t{1} << (26 + (b - '0'));
      else mask |= std::uint64_t{1} << 36;
      continue;
    }
    const auto d = decode_utf8(s.substr(pos));
    pos += d.len;
    mask |= std::uint64_t{1} << (37 + (static_cast<std::uint32_t>(d.cp) * 2654435761u >> 7) % 27);
  }
  return mask;
}

// Splits on single spaces and skips empty pieces. nonspace_chars counts UTF-8 lead bytes other
// than space, that is, non-space characters.
ScoreQuery::ScoreQuery(std::string_view q) : text(q), chars(char_count(q)), mask(char_mask(q)) {
  std::size_t start = 0;
  while (start < q.size()) {
    std::size_t end = q.find(' ', start);
    if (end == std::string_view::npos) end = q.size();
    if (end > start) words.push_back(q.substr(start, end - start));
    start = end + 1;
  }
  for (unsigned char c : q) nonspace_chars += (c & 0xC0) != 0x80 && c != ' ';
}

namespace {

// True when every query word begins some word of the candidate, in any order and possibly the same
// word; "tool cr" matches "crop tool". A query with no words never matches.
bool word_prefixes(const ScoreQuery& q, std::string_view c) {
  for (std::string_view w : q.words) {
    bool found = false;
    for (std::size_t start = 0; start < c.size();) {
      if (c.size() - start >= w.size() && c.compare(start, w.size(), w) == 0) {
        found = true;
        break;
      }
      const std::size_t sp = c.find(' ', start);
      if (sp == std::string_view::npos) break;
      start = sp + 1;
    }
    if (!found) return false;
  }
  return !q.words.empty();
}

// Greedy in-order match of the query's non-space characters; gaps counts the candidate
// characters passed over before the last matched one. Negative when there is no match.
std::int64_t subsequence_gaps(std::string_view q, std::string_view c) {
  std::size_t qi = 0, ci = 0;
  std::int64_t skipped = 0;
  while (qi < q.size() && q[qi] == ' ') ++qi;
  // For example, "cpt" against "crop tool" matches c, passes r and o before p, passes the space
  // before t, and returns 3. Characters are compared as whole UTF-8 sequences.
  while (qi < q.size()) {
    const std::size_t qlen = std::min(utf8_len(static_cast<unsigned char>(q[qi])), q.size() - qi);
    bool matched = false;
    while (ci < c.size()) {
      const std::size_t clen = std::min(utf8_len(static_cast<unsigned char>(c[ci])), c.size() - ci);
      const bool same = clen == qlen && std::memcmp(c.data() + ci, q.data() + qi, qlen) == 0;
      ci += clen;
      if (same) {
        matched = true;
        break;
      }
      ++skipped;
    }
    if (!matched) return -1;
    qi += qlen;
    while (qi < q.size() && q[qi] == ' ') ++qi;
  }
  return skipped;
}

}  // namespace

// Tiers from best to worst are exact 10000, prefix 8000, word prefixes 6000, substring 4000 and
// subsequence 2000. Each is lowered by how many characters longer the candidate is (at most 200),
// and the subsequence tier also by its gaps (at most 200).
std::int32_t score(const ScoreQuery& q, const ScoreText& c) {
  if (c.text.empty()) return kNoScore;
  // A query character whose mask bit the candidate lacks rules out every tier, since each tier
  // needs all non-space query characters in the candidate.
  if ((q.mask & ~c.mask) != 0) return kNoScore;
  if (c.text == q.text) return 10000;
  // For example, query "crop" (4 characters) against "crop tool" (9) has extra 5 and scores 7995
  // as a prefix, while "cpt" against it scores 2000 - 6 - 3 = 1991.
  const std::int32_t extra =
      static_cast<std::int32_t>(std::min<std::uint32_t>(c.chars > q.chars ? c.chars - q.chars : 0, 200));
  if (c.text.starts_with(q.text)) return 8000 - extra;
  if (word_prefixes(q, c.text)) return 6000 - extra;
  if (c.text.find(q.text) != std::string_view::npos) return 4000 - extra;
  // A query of only spaces would match any candidate as a subsequence, so it scores nothing.
  if (q.nonspace_chars == 0) return kNoScore;
  const std::int64_t gaps = subsequence_gaps(q.text, c.text);
  if (gaps < 0) return kNoScore;
  return 2000 - extra - static_cast<std::int32_t>(std::min<std::int64_t>(gaps, 200));
}

}  // namespace detail

// Both arguments are expected in normalized form, and none of the pool caching applies.
std::optional<std::int32_t> text_score(std::string_view query, std::string_view candidate) {
  const detail::ScoreQuery q(query);
  const detail::ScoreText c{candidate, detail::char_count(candidate), detail::char_mask(candidate)};
  const std::int32_t s = detail::score(q, c);
  if (s == detail::kNoScore) return std::nullopt;
  return s;
}

std::string qwerty_to_arabic(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Upper-case letters are lowered first so they map like their lower-case keys. Characters that
  // lower to something with no key pass through unchanged.
  for (const char32_t c : vo::base::to_u32(text)) {
    std::u32string lower;
    if (c < 0x80) lower = std::u32string(1, c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
    else lower = vo::base::to_lower(c);
    for (const char32_t l : lower) {
      const Key* hit = nullptr;
      for (const Key& k : kLayout)
        if (static_cast<char32_t>(k.key) == l) hit = &k;
      if (hit) {
        for (const char32_t a : hit->arabic) append_utf8(out, a);
      } else {
        append_utf8(out, l);
      }
    }
  }
  return out;
}

std::string arabic_to_qwerty(std::string_view text) {
  const std::u32string s = vo::base::to_u32(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    // 0x0644 followed by 0x0622, 0x0623, 0x0625 or 0x0627 becomes one 'b' and consumes both code
    // points. This covers the 'b' entry's output and its variants.
    if (c == 0x0644 && i + 1 < s.size() &&
        (s[i + 1] == 0x0622 || s[i + 1] == 0x0623 || s[i + 1] == 0x0625 || s[i + 1] == 0x0627)) {
      out += 'b';
      ++i;
      continue;
    }
    const Key* hit = nullptr;
    for (const Key& k : kLayout)
      if (k.arabic.size() == 1 && k.arabic[0] == c) hit = &k;
    if (hit) out += hit->key;
    else append_utf8(out, c);
  }
  return out;
}

std::string folded_name(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  bool gap = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = vo::base::decode_utf8(text.substr(pos));
    // ASCII white space is space plus 0x09 to 0x0D; other code points use
    // vo::base::is_white_space.
    const bool space = d.cp < 0x80 ? (d.cp == ' ' || (d.cp >= 0x09 && d.cp <= 0x0D))
                                   : vo::base::is_white_space(d.cp);
    if (space) {
      gap = true;
    } else {
      if (gap && !joined.empty()) joined += ' ';
      gap = false;
      // Non-space characters, punctuation included, are copied as their original bytes. For
      // example, " Noto  Sans\tArabic " gives "noto sans arabic".
      joined.append(text.substr(pos, d.len));
    }
    pos += d.len;
  }
  return vo::base::to_lower(joined);  // ASCII names take its fast path
}

}  // namespace vo::search
