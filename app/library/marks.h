#pragma once
// What the library knows of each face beyond its records: whether the user installed it (it
// lies in the user's own font folders), whether our fontconfig rules disable it, and whether
// another file holds the same face. Pure functions of the faces, the rules and the folders.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "library/model.h"
#include "vo/manage/duplicates.h"
#include "vo/manage/manage.h"
#include "vo/manage/rules.h"

namespace vofont {

inline constexpr std::uint8_t kMarkOwn = 1;        // under the user's own font folders
inline constexpr std::uint8_t kMarkDisabled = 2;   // rejected by our rule file
inline constexpr std::uint8_t kMarkDuplicate = 4;  // one of a group of vo::manage::find_duplicates

// One byte of marks per face, in the order of `faces`.
std::vector<std::uint8_t> face_marks(std::span<const FaceRecord> faces, std::span<const vo::manage::Rule> rules,
                                     const vo::manage::Places& places,
                                     std::span<const vo::manage::Duplicate> duplicates);

// The marks of any of the family's faces.
std::uint8_t family_marks(const Family& family, std::span<const std::uint8_t> marks);
// Whether every face of the family carries the mark.
bool every_face(const Family& family, std::span<const std::uint8_t> marks, std::uint8_t mark);

// The duplicate groups that hold one of the family's faces, as positions in `duplicates`.
std::vector<std::size_t> family_duplicates(const Family& family, std::span<const FaceRecord> faces,
                                           std::span<const vo::manage::Duplicate> duplicates);

// "FAMILY" when the rules should cover the whole family, else one "FAMILY:STYLE" per face, in
// the form vo::manage::parse_rule reads (colons and backslashes escaped).
std::vector<std::string> rule_names(const Family& family, std::span<const FaceRecord> faces);

}  // namespace vofont
