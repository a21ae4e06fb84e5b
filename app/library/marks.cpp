/*
 * Builds one byte of marks per face from the user's folders, the rule file and the duplicate
 * groups. It also derives family-level answers by reading those bytes at the family's record
 * positions. A face is matched to a duplicate file by its path together with its face index in
 * that file. The rule names it produces are what disabling a family passes on.
 */
#include "library/marks.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace vofont {

namespace {

// A backslash goes before each ':' and '\', so "A:B" becomes "A\:B" and the name cannot be read as
// FAMILY:STYLE.
std::string escaped(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> face_marks(std::span<const FaceRecord> faces, std::span<const vo::manage::Rule> rules,
                                     const vo::manage::Places& places,
                                     std::span<const vo::manage::Duplicate> duplicates) {
  // Keyed by (path, face index), so each face is one lookup rather than a scan of every group.
  std::map<std::pair<std::filesystem::path, std::uint32_t>, bool> duplicated;
  for (const auto& group : duplicates)
    for (const auto& f : group.files) duplicated[{f.path, f.index}] = true;
  std::vector<std::uint8_t> marks(faces.size(), 0);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const FaceRecord& face = faces[i];
    if (vo::manage::in_own_folder(face.path, places)) marks[i] |= kMarkOwn;
    if (vo::manage::is_disabled(rules, face)) marks[i] |= kMarkDisabled;
    if (duplicated.contains({face.path, face.id.index})) marks[i] |= kMarkDuplicate;
  }
  return marks;
}

std::uint8_t family_marks(const Family& family, std::span<const std::uint8_t> marks) {
  std::uint8_t out = 0;
  // Positions outside `marks` are skipped, so marks from a shorter list read as unmarked.
  for (std::size_t r : family.records)
    if (r < marks.size()) out |= marks[r];
  return out;
}

bool every_face(const Family& family, std::span<const std::uint8_t> marks, std::uint8_t mark) {
  // An empty family gives false rather than the vacuous true of all_of.
  return !family.records.empty() && std::all_of(family.records.begin(), family.records.end(), [&](std::size_t r) {
    return r < marks.size() && (marks[r] & mark) != 0;
  });
}

std::vector<std::size_t> family_duplicates(const Family& family, std::span<const FaceRecord> faces,
                                           std::span<const vo::manage::Duplicate> duplicates) {
  std::vector<std::size_t> out;
  // Group positions come out ascending, each at most once however many of the family's faces it
  // holds.
  for (std::size_t g = 0; g < duplicates.size(); ++g) {
    const bool holds = std::any_of(duplicates[g].files.begin(), duplicates[g].files.end(), [&](const auto& f) {
      return std::any_of(family.records.begin(), family.records.end(), [&](std::size_t r) {
        return r < faces.size() && faces[r].path == f.path && faces[r].id.index == f.index;
      });
    });
    if (holds) out.push_back(g);
  }
  return out;
}

// Starts with the whole family name. It adds "family:subfamily" for each face that the
// whole-family rule does not reject, using the face's own family name or the window's name when it
// has none. Names already listed are skipped. For example, a face named "Foo Light" / "Regular"
// grouped under "Foo" adds "Foo Light:Regular".
std::vector<std::string> rule_names(const Family& family, std::span<const FaceRecord> faces) {
  // The family as the window names it covers most faces; a face whose own names differ (a
  // family grouped by its typographic name) gets a rule of its own.
  const vo::manage::Rule whole{family.name, std::nullopt};
  std::vector<std::string> out{escaped(family.name)};
  for (std::size_t r : family.records) {
    if (r >= faces.size() || vo::manage::rejects(whole, faces[r])) continue;
    const auto& n = faces[r].names;
    const std::string fam = n.family.value_or(family.name);
    std::string name = escaped(fam);
    if (n.subfamily) name += ":" + escaped(*n.subfamily);
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

}  // namespace vofont
