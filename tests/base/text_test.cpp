/*
 * Checks the text helpers: UTF-8 decoding with replacement of ill-formed bytes, encoding and
 * counting, Unicode property lookups, full lowercasing with context, whitespace trimming, and path
 * ordering. For paths it compares compare_paths, is_within and sort_paths with reference answers
 * built from std::filesystem components. It tries every pair from a shared list, including empty
 * components, trailing separators and long shared starts.
 */
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "vo/base/path.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"

using namespace vo::base;

TEST(Utf8, DecodesValidAndReplacesInvalid) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  // Each ill-formed stretch becomes one U+FFFD per maximal subpart: "\xE2\x82" is a cut-short
  // valid start and gives one, while "\xC0\xAF" gives two because C0 never starts a sequence.
  const Case cases[] = {
      {"a\xC3\xA9", U"a\u00E9"},
      {"\xD8\xB9", U"\u0639"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xC3", U"\uFFFD"},                       // truncated
      {"\xC0\xAF", U"\uFFFD\uFFFD"},             // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},   // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82x", U"\uFFFDx"},                 // maximal subpart then ASCII
      {"\xFF", U"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_u32(c.in), c.out) << c.in;
}

TEST(Utf8, EncodeRoundTripsAndRejectsSurrogates) {
  const std::u32string s = U"x\u00DF\u0628\uFFFF\U00010000\U0010FFFF";
  EXPECT_EQ(to_u32(to_utf8(s)), s);
  // A lone surrogate cannot be encoded and comes out as the replacement character's three bytes.
  EXPECT_EQ(to_utf8(char32_t{0xD800}), "\xEF\xBF\xBD");
  EXPECT_TRUE(is_valid_utf8(to_utf8(s)));
  EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));
  EXPECT_FALSE(is_valid_utf8("a\x80"));
  // The truncated trailing byte still counts as one character: two bytes for one letter, 'x', then
  // "\xC3" make 3.
  EXPECT_EQ(count_chars("\xD8\xB9x\xC3"), 3u);
  // Well-formed text of one- to four-byte characters: the byte count agrees with decoding.
  for (const std::string& t :
       std::vector<std::string>{"", "x", "Caf\xC3\xA9", "\xD8\xB9\xD8\xB1\xD8\xA8", "\xE0\xA4\x95x", to_utf8(s)})
    EXPECT_EQ(count_valid_chars(t), count_chars(t)) << t;
}

TEST(Unicode, Properties) {
  EXPECT_TRUE(is_alphabetic(U'\u0639'));
  EXPECT_FALSE(is_alphabetic(U'5'));
  EXPECT_TRUE(is_alphanumeric(U'\u0665'));  // Arabic-Indic five
  EXPECT_TRUE(is_alphanumeric(U'\u00BD'));  // vulgar fraction one half is numeric
  EXPECT_FALSE(is_alphanumeric(U'-'));
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  // The bidi class separates Arabic letters (AL) from Hebrew (R) and Arabic-Indic digits (AN) from
  // Latin letters (L).
  EXPECT_EQ(bidi_class(U'\u0628'), BidiClass::AL);
  EXPECT_EQ(bidi_class(U'\u05D0'), BidiClass::R);
  EXPECT_EQ(bidi_class(U'a'), BidiClass::L);
  EXPECT_EQ(bidi_class(U'\u0661'), BidiClass::AN);
  EXPECT_EQ(bidi_class(U'\u2067'), BidiClass::RLI);
  // Arabic-range edges: each block's first and last character in, their neighbours out.
  for (char32_t c : {U'\u0600', U'\u06FF', U'\u0750', U'\u077F', U'\u08A0', U'\u08FF', U'\uFB50', U'\uFDFF',
                     U'\uFE70', U'\uFEFF'})
    EXPECT_TRUE(is_arabic_range(c)) << std::hex << static_cast<unsigned>(c);
  // Each value sits just outside one of the blocks tested above, so an off-by-one at either end
  // fails.
  for (char32_t c : {U'\u05FF', U'\u0700', U'\u074F', U'\u0780', U'\u089F', U'\u0900', U'\uFB4F', U'\uFE00',
                     U'\uFE6F', U'\uFF00'})
    EXPECT_FALSE(is_arabic_range(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Unicode, FullLowerCasing) {
  EXPECT_EQ(to_lower("FRENCH"), "french");
  // The explicit length keeps the embedded NUL; only A to Z change, and the neighbouring bytes
  // '@', '[', '`' and '{' stay as they are.
  EXPECT_EQ(to_lower(std::string_view("A\tZ@[`{\0Q", 10)), std::string_view("a\tz@[`{\0q", 10));
  EXPECT_EQ(to_lower("Français"), "français");
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");  // U+0130 -> i + combining dot
  EXPECT_EQ(to_lower(U'\u0130'), U"i\u0307");
  // Only the last sigma, which ends a word, lowers to the final form.
  EXPECT_EQ(to_lower("ΣΑΣ"), "σας");             // final sigma in context
  // Arabic has no case, so the bytes come back unchanged.
  EXPECT_EQ(to_lower("\xD8\xB9"), "\xD8\xB9");
  // ascii_lower touches only A to Z and leaves the multi-byte Ä alone.
  EXPECT_EQ(ascii_lower("ÄB"), "Äb");
}

TEST(Unicode, Trim) {
  EXPECT_EQ(trim("  Fran\xC3\xA7" "ais \t\n"), "Fran\xC3\xA7" "ais");
  // Non-ASCII spaces, the ideographic space and the no-break space, are trimmed too.
  EXPECT_EQ(trim("\xE3\x80\x80x\xC2\xA0"), "x");
  EXPECT_EQ(trim(" \t "), "");
}

TEST(Path, ComponentOrderAndDisplay) {
  EXPECT_LT(compare_paths("/a/b", "/a/b/c"), 0);
  // As bytes '-' (0x2D) is below '/' (0x2F), but here the separator ranks lowest, so the longer
  // path "/a/b/c" comes first.
  EXPECT_LT(compare_paths("/a/b/c", "/a/b-c"), 0);  // plain string order would say otherwise
  EXPECT_GT(compare_paths("/a/b-c", "/a/b/c"), 0);
  EXPECT_EQ(compare_paths("/x/y", "/x/y"), 0);
  // Uppercase sorts first because 'Z' is 0x5A and 'a' is 0x61.
  EXPECT_LT(compare_paths("/a/Z", "/a/a"), 0);
  EXPECT_GT(compare_paths("/a/\xC3\xA9", "/a/z"), 0);  // bytes compare unsigned
  // Byte order with the separator lowest agrees with comparing component by component, for
  // plain paths and for ones with empty components alike.
  const char* const kPaths[] = {"/",      "/a",     "/a/b",  "/a/b/c", "/a/b-c", "/a/bc", "/a/b.c", "/ab",
                                "/a/",    "/a//b",  "a",     "a/b",    "a-b",    "",      "/a/b/",  "/a/\xC3\xA9",
                                "//a",    "/a/./b", "/a/..", "-",      "/a//c", "/a//b",  "/a///b", "/a/b//",
                                // long shared starts: the first difference past a word or two
                                "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
                                "/usr/share/fonts/truetype/noto/NotoSans/Bold.ttf",
                                "/usr/share/fonts/truetype/noto-x/a", "/usr/share/fonts/truetype/noto",
                                "/usr/share/fonts/truetype/noto//NotoSans.ttf", "/usr/share/fonts/truetype/noto/"};
  // The reference order compares components' native strings one by one, with no special rank for
  // the separator.
  auto by_components = [](const std::filesystem::path& x, const std::filesystem::path& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](const auto& p, const auto& q) { return p.native() < q.native(); });
  };
  for (const char* x : kPaths) {
    for (const char* y : kPaths) {
      // Maps the strict-less reference onto the -1, 0 or 1 that compare_paths is expected to
      // return.
      const int want = by_components(x, y) ? -1 : by_components(y, x) ? 1 : 0;
      EXPECT_EQ(compare_paths(x, y), want) << x << " vs " << y;
    }
  }
  // Within: the root's components start the path's (a root's trailing separator adds none).
  auto within_by_components = [](const std::filesystem::path& p, const std::filesystem::path& r) {
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri, ++pi) {
      // Empty root components, such as the one a trailing separator produces, are skipped, so
      // "/a/" acts as root "/a".
      if (ri->empty()) continue;
      if (pi == p.end() || pi->native() != ri->native()) return false;
    }
    return true;
  };
  for (const char* x : kPaths) {
    for (const char* root : kPaths) {
      EXPECT_EQ(is_within(x, root), within_by_components(x, root)) << x << " within " << root;
    }
  }
  // Sorting: plain paths by their keys, a list with any other by components; both as
  // compare_paths orders them.
  auto by_compare = [](std::vector<std::filesystem::path> v) {
    std::stable_sort(v.begin(), v.end(), PathLess{});
    return v;
  };
  std::vector<std::filesystem::path> plain_ones, all;
  for (const char* x : kPaths) {
    all.emplace_back(x);
    const std::string_view t(x);
    // A path is plain when it has no "//" and no trailing separator, "/" itself excepted.
    if (t.find("//") == std::string_view::npos && !(t.size() > 1 && t.back() == '/')) plain_ones.emplace_back(x);
  }
  for (auto list : {plain_ones, all}) {
    // Reversing first gives the sort real work to do on each list.
    std::reverse(list.begin(), list.end());
    const auto want = by_compare(list);
    sort_paths(list);
    // The result must be ordered as compare_paths sees it and equal, element by element, to the
    // stable sort by PathLess.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) EXPECT_LE(compare_paths(list[i], list[i + 1]), 0) << list[i];
    ASSERT_EQ(list.size(), want.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(compare_paths(list[i], want[i]), 0) << i;
  }
  EXPECT_TRUE(is_within("/usr/share/fonts/a.ttf", "/usr/share/fonts"));
  // A shared byte prefix is not enough: "fonts-extra" is a different component from "fonts".
  EXPECT_FALSE(is_within("/usr/share/fonts-extra/a.ttf", "/usr/share/fonts"));
  // The invalid byte shows as the replacement character, so the displayed path stays valid UTF-8.
  EXPECT_EQ(display(std::filesystem::path("/f/\xFF.ttf")), "/f/\xEF\xBF\xBD.ttf");
}
