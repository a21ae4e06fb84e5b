#pragma once
// The library as the user browses it: families of faces, their order and languages, and
// the language sections of the "By language" view. Pure functions of the records, the
// language catalogue and the profile's codes; faces and families are referred to by index.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <array>
#include <bit>

#include "vo/fontindex/model.h"
#include "vo/langs/catalogue.h"

namespace vofont {

using vo::fontindex::FaceId;
using vo::fontindex::FaceRecord;
using vo::fontindex::LanguageSupport;
using vo::langs::LanguageEntry;

// A set of catalogue languages, iterated in catalogue order.
class LanguageSet {
 public:
  // False (and nothing added) for a code the catalogue does not know.
  bool insert(std::string_view code);
  void insert_index(std::size_t catalogue_index);
  bool contains(std::string_view code) const;
  bool contains_index(std::size_t catalogue_index) const {
    return catalogue_index < vo::langs::kLanguageCount &&
           (words_[catalogue_index / 64] >> (catalogue_index % 64) & 1u) != 0;
  }
  std::vector<std::string_view> codes() const;
  std::size_t size() const;
  bool empty() const;
  // How many members come before the row: its position in a list kept per member.
  std::size_t rank(std::size_t catalogue_index) const;
  // Members of both sets.
  std::size_t common(const LanguageSet& other) const;
  void insert_all(const LanguageSet& other);
  // Calls f(catalogue_index) for every member, in catalogue order.
  template <typename F>
  void for_each(F&& f) const {
    for (std::size_t w = 0; w < kWords; ++w)
      for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1)
        f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  friend bool operator==(const LanguageSet&, const LanguageSet&) = default;

 private:
  static constexpr std::size_t kWords = (vo::langs::kLanguageCount + 63) / 64;
  std::array<std::uint64_t, kWords> words_{};  // bit i: catalogue row i
};

struct Family {
  std::string name;                          // display family name of the first record, trimmed
  std::vector<std::size_t> faces;            // one per distinct FaceId, in face order
  std::vector<std::filesystem::path> paths;  // every file, in path order, unique
  std::vector<std::size_t> records;          // every record that joined, in input order
  std::size_t representative = 0;            // faces.front(): the most regular face
  std::size_t style_count = 0;
  std::size_t max_claims = 1;  // most different files claiming one style
  LanguageSet languages;       // supported (Full or Partial) by a Unicode face
  // Per member of `languages`, in catalogue order, the sort key of its best face's support (not
  // Full first, then missing characters), or kNoSupport; measured by families() so that grouping
  // the grid by language need not visit every face again. Empty when not measured.
  std::vector<std::uint32_t> support_keys;
  static constexpr std::uint32_t kNoSupport = 0xFFFFFFFF;
};

struct LanguageSection {
  std::vector<std::size_t> families;        // display order
  const LanguageEntry* language = nullptr;  // none for the closing section
};

// Display family name; "Unnamed font" when no name field holds anything but white space.
std::string family(const FaceRecord& face);
// Style name; "<weight> <width> <slope>" when the face names none.
std::string style(const FaceRecord& face);

// Smaller is more regular; compared member by member.
struct RegularRank {
  bool not_upright = false;
  unsigned weight_distance = 0;  // |weight - 400|
  unsigned width_distance = 0;   // |width - 5|
  bool not_regular_name = false;
  friend auto operator<=>(const RegularRank&, const RegularRank&) = default;
};
RegularRank regular_rank(const FaceRecord& face);

// Whether the first alphabetic character is an Arabic letter.
bool arabic_name(std::string_view text);

// Latin and other names before Arabic names; Arabic names by Arabic collation; then folded
// names and finally the texts themselves, byte by byte.
std::strong_ordering compare_family_names(std::string_view a, std::string_view b);

// Positions of `names` sorted by compare_family_names, stable.
std::vector<std::size_t> name_order(std::span<const std::string_view> names);

std::vector<Family> families(std::span<const FaceRecord> records);
// The same over records in place elsewhere; positions are those in `records`.
std::vector<Family> families(std::span<const FaceRecord* const> records);

// The family's best support for the language (Full over Partial, then fewer missing),
// from its Unicode faces; null when none supports it. Points into `records`.
const LanguageSupport* family_support(const Family& family, std::span<const FaceRecord> records,
                                      std::string_view code);
// Whether the family supports at least two of the codes.
bool family_international(const Family& family, std::span<const FaceRecord> records,
                          std::span<const std::string> codes);
const LanguageEntry* main_language(const FaceRecord& face);

std::vector<LanguageSection> language_sections(std::span<const Family> families,
                                               std::span<const FaceRecord> records,
                                               std::span<const std::string> profile_codes,
                                               std::span<const std::size_t> visible);

// Rank of each family's name under compare_family_names; equal names share a rank.
std::vector<std::uint32_t> name_ranks(std::span<const Family> families);
// The same, with the ranks of name_ranks (computed once per family list).
std::vector<LanguageSection> language_sections(std::span<const Family> families,
                                               std::span<const FaceRecord> records,
                                               std::span<const std::string> profile_codes,
                                               std::span<const std::size_t> visible,
                                               std::span<const std::uint32_t> ranks);

// The order in which the interface keeps faces: lower-cased display family name (bytes),
// then digest, then face index; stable.
void sort_faces(std::vector<FaceRecord>& faces);
// The positions of `faces` in that order.
std::vector<std::size_t> face_order(std::span<const FaceRecord> faces);

// Where a face is now: its record position and the family that holds it.
struct FaceLocation {
  std::size_t record = 0;
  std::size_t family = 0;
};
std::optional<FaceLocation> locate_face(std::span<const Family> families,
                                        std::span<const FaceRecord> records, const FaceId& id);

}  // namespace vofont
