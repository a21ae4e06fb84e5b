#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/marks.h"
#include "library/model_fixtures.h"
#include "library/rows.h"

using fixtures::face;
using vo::fontindex::FaceRecord;
using namespace vofont;

namespace {

FaceRecord at(FaceRecord r, const std::string& path, const std::string& postscript = "") {
  r.path = path;
  if (!postscript.empty()) r.names.postscript_name = postscript;
  return r;
}

// Families: Amiri (system), Mine (the user's, two styles), Twin (the same face in the user's
// folder and the system's), Old (system, disabled by a rule).
Library sample(const std::vector<vo::manage::Rule>& rules, const vo::manage::Places& places) {
  Library lib;
  lib.replace_faces({
      at(face("Amiri", "Regular", 1), "/usr/share/fonts/amiri.ttf", "Amiri-Regular"),
      at(face("Mine", "Regular", 2), "/home/u/.local/share/fonts/Mine/Mine-Regular.ttf", "Mine-Regular"),
      at(face("Mine", "Bold", 3), "/home/u/.local/share/fonts/Mine/Mine-Bold.ttf", "Mine-Bold"),
      at(face("Twin", "Regular", 4), "/home/u/.fonts/twin.ttf", "Twin-Regular"),
      at(face("Twin", "Regular", 5), "/usr/share/fonts/twin.otf", "twin-regular"),
      at(face("Old", "Regular", 6), "/usr/share/fonts/old.ttf", "Old-Regular"),
  });
  lib.marks = face_marks(lib.faces, rules, places, lib.duplicates);
  return lib;
}

vo::manage::Places places() {
  vo::manage::Places p;
  p.own = {"/home/u/.local/share/fonts", "/home/u/.fonts"};
  return p;
}

std::vector<std::string> names(const Library& lib, const std::vector<std::size_t>& fams) {
  std::vector<std::string> out;
  for (std::size_t f : fams) out.push_back(lib.families[f].name);
  return out;
}

TEST(FaceMarks, FiltersByOwnFoldersRulesAndDuplicates) {
  const std::vector<vo::manage::Rule> rules = {{"Old", std::nullopt}, {"Mine", "Bold"}};
  const Library lib = sample(rules, places());
  std::vector<std::size_t> all(lib.families.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  struct Case {
    Filter::Kind kind;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {Filter::Kind::Installed, {"Mine", "Twin"}},
      {Filter::Kind::Disabled, {"Mine", "Old"}},
      // Twin's two files share a PostScript name that differs only in case.
      {Filter::Kind::Duplicates, {"Twin"}},
      {Filter::Kind::All, {"Amiri", "Mine", "Old", "Twin"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(lib, apply_filter({c.kind, {}}, all, lib.families, lib.faces, {}, lib.marks)), c.kept)
        << static_cast<int>(c.kind);
  // Without marks (a window that could not read the user's folders) the new views are empty.
  EXPECT_TRUE(apply_filter({Filter::Kind::Installed, {}}, all, lib.families, lib.faces, {}, {}).empty());
}

TEST(FaceMarks, WholeFamilyOrSomeOfItsFaces) {
  const Library lib = sample({{"Mine", "Bold"}, {"Old", std::nullopt}}, places());
  auto family = [&](const std::string& name) -> const Family& {
    for (const auto& f : lib.families)
      if (f.name == name) return f;
    throw std::runtime_error(name);
  };
  EXPECT_TRUE(every_face(family("Old"), lib.marks, kMarkDisabled));
  EXPECT_FALSE(every_face(family("Mine"), lib.marks, kMarkDisabled));
  EXPECT_NE(family_marks(family("Mine"), lib.marks) & kMarkDisabled, 0);
  EXPECT_TRUE(every_face(family("Mine"), lib.marks, kMarkOwn));
  // One of Twin's files is the user's, the other the system's.
  EXPECT_FALSE(every_face(family("Twin"), lib.marks, kMarkOwn));
  EXPECT_EQ(family_duplicates(family("Twin"), lib.faces, lib.duplicates).size(), 1u);
  EXPECT_TRUE(family_duplicates(family("Amiri"), lib.faces, lib.duplicates).empty());
}

TEST(RuleNames, DisablingAFamilyCoversEveryFaceAndReadsBackAsRules) {
  struct Case {
    const char* label;
    std::vector<FaceRecord> faces;
    std::vector<std::string> want;
  };
  FaceRecord typographic = face("Noto Sans Light", "Regular", 2);
  typographic.names.typographic_family = "Noto Sans";
  typographic.names.typographic_subfamily = "Light";
  const Case cases[] = {
      {"one name", {face("Amiri", "Regular", 1), face("Amiri", "Bold", 2)}, {"Amiri"}},
      // Colons and backslashes are escaped, so that the name is not cut into family and style.
      {"colon and backslash", {face("A:B\\C", "Regular", 1)}, {"A\\:B\\\\C"}},
      // A face grouped by its typographic name is covered by that name too (fontconfig
      // lists both), so one rule does.
      {"typographic", {face("Noto Sans", "Regular", 1), typographic}, {"Noto Sans"}},
  };
  for (const auto& c : cases) {
    Library lib;
    lib.replace_faces(c.faces);
    ASSERT_EQ(lib.families.size(), 1u) << c.label;
    const auto got = rule_names(lib.families[0], lib.faces);
    EXPECT_EQ(got, c.want) << c.label;
    // Each name parses back, and together they disable every face of the family.
    std::vector<vo::manage::Rule> rules;
    for (const auto& n : got) {
      auto r = vo::manage::parse_rule(n);
      ASSERT_TRUE(r) << c.label << ": " << n;
      rules.push_back(*r);
    }
    for (const auto& f : lib.faces) EXPECT_TRUE(vo::manage::is_disabled(rules, f)) << c.label;
  }
}

}  // namespace
