// Our fontconfig rule file: written as XML requires, read back only when it is exactly ours,
// set aside (never overwritten) otherwise.
#include <gtest/gtest.h>

#include "desktop.h"
#include "vo/manage/rules.h"

namespace vo::manage::test {
namespace {

TEST(Rules, NamesSurviveTheFileWhateverTheyHold) {
  // Covers every XML-special character, right-to-left text, a colon with a backslash, and text
  // that already looks like an entity. All of it must survive render and parse unchanged.
  const std::vector<Rule> rules = {
      {"Tom's \"Display\" & <Co>", std::nullopt},
      {"خط فولمك", std::string("عريض")},
      {"A:B", std::string("C\\D")},
      {"&amp; literally", std::string("'")},
  };
  const std::string text = render_rules(rules);
  // The apostrophe and double quote are escaped as well, not only &, < and >.
  EXPECT_NE(text.find("Tom&apos;s &quot;Display&quot; &amp; &lt;Co&gt;"), std::string::npos) << text;
  // An existing "&amp;" is escaped once more, so parsing yields the literal text back rather than
  // a lone "&".
  EXPECT_NE(text.find("&amp;amp; literally"), std::string::npos) << text;
  EXPECT_EQ(text.find("<Co>"), std::string::npos);
  const auto back = parse_rules_file(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rules);
  // An empty rule list still renders a file we accept: it parses to an empty vector, which differs
  // from the no-value result for a file that is not ours.
  EXPECT_EQ(parse_rules_file(render_rules({})), std::vector<Rule>{});
}

TEST(Rules, AFileNotExactlyOursIsNotRead) {
  const std::string ours = render_rules(std::vector<Rule>{{"Family", std::string("Bold")}});
  // Each edit is small: an empty file, two bytes cut, one newline added, an undefined entity, one
  // broken tag, or the family element renamed. Every one must make parse_rules_file give no value.
  const std::string edits[] = {
      "",
      ours.substr(0, ours.size() - 2),                                     // cut short
      ours + "\n",                                                          // a byte added
      std::string(ours).replace(ours.find("Bold"), 4, "B&bogus;"),          // unknown entity
      std::string(ours).replace(ours.find("<patelt name=\"style\""), 1, " "),  // not XML any more
      std::string(ours).replace(ours.find("family"), 6, "foundry"),        // another element
  };
  for (const auto& e : edits) EXPECT_FALSE(parse_rules_file(e)) << e;
}

TEST(Rules, ParseRuleSplitsAtTheFirstUnescapedColonAndRefusesBadNames) {
  // The split happens at the first colon that has no backslash before it, so "A\:B:C" is family
  // "A:B" and style "C". rule_text escapes colons and backslashes again, so
  // rule_text(parse_rule(x)) gives back x.
  EXPECT_EQ(*parse_rule("Family"), (Rule{"Family", std::nullopt}));
  EXPECT_EQ(*parse_rule("Family:Bold Italic"), (Rule{"Family", std::string("Bold Italic")}));
  EXPECT_EQ(*parse_rule("A\\:B:C"), (Rule{"A:B", std::string("C")}));
  EXPECT_EQ(rule_text(*parse_rule("A\\:B:C\\\\")), "A\\:B:C\\\\");
  // Each refusal carries a fixed reason. Empty family, empty style, over 1024 bytes, control
  // characters and invalid UTF-8 are all refused. ":Bold" reports the family as empty, while
  // "Family:" reports the style.
  const struct {
    std::string text, reason;
  } bad[] = {
      {"", "the family name is empty"},
      {":Bold", "the family name is empty"},
      {"Family:", "the style name is empty"},
      {std::string(10'000, 'n'), "the family name is longer than 1024 bytes"},
      {"Bad\x01", "the family name holds a control character"},
      {"Bad\xff", "the family name is not valid UTF-8"},
  };
  for (const auto& b : bad) {
    auto r = parse_rule(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error(), b.reason);
  }
}

// The decision the rule file rests on, asked of the real fontconfig: a <pattern> on family and
// style rejects the faces wherever they lie (system folders too); a single file's path as a
// <glob> also rejects that file, but would miss the same face in another file.
TEST_F(DesktopTest, FontconfigRejectsByPatternAndBySingleFileGlob) {
  const std::string family = "Vofont Glob Fixture";
  const fs::path font = fixture("glob.ttf", family);
  const fs::path inputs[] = {font};
  ASSERT_EQ(install(inputs, places_).files.at(0).outcome, Outcome::Installed);
  ASSERT_TRUE(fc_lists(family));
  // Install puts the file into a folder named after the family inside the user font folder. The
  // glob below is that exact path.
  const fs::path installed = places_.fonts / family / "glob.ttf";
  fs::create_directories(places_.conf_dir);
  const fs::path conf = places_.conf_dir / "70-glob-test.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><selectfont><rejectfont><glob>" << installed.string()
                      << "</glob></rejectfont></selectfont></fontconfig>\n";
  // The hand-written glob rejects the file. Deleting the conf file makes the family listed again,
  // so the rule, not the file's state, hid it.
  EXPECT_FALSE(fc_lists(family));
  fs::remove(conf);
  EXPECT_TRUE(fc_lists(family));
  const std::string names[] = {family};
  // Passing the family name alone to change_rules hides the same face through our own rule file.
  EXPECT_TRUE(change_rules(names, true, places_).all_done());
  EXPECT_FALSE(fc_lists(family));
}

TEST_F(DesktopTest, AHandEditedFileIsSetAsideAndReported) {
  fs::create_directories(places_.conf_dir);
  const fs::path file = places_.conf_dir / kRulesFileName;
  const std::string edited = "<fontconfig><selectfont><rejectfont><pattern>broken";
  std::ofstream(file) << edited;
  const std::string names[] = {"Vofont New"};
  // The foreign file is not overwritten. It is renamed to "<rules file>.<something>.kept", the
  // single warning names the kept file, and a fresh rules file holding only the new rule is
  // written. The request itself still counts as done.
  const RulesReport r = change_rules(names, true, places_);
  EXPECT_TRUE(r.all_done());
  ASSERT_EQ(r.warnings.size(), 1u);
  std::vector<std::string> kept;
  for (const auto& n : tree(places_.conf_dir))
    if (n != kRulesFileName) kept.push_back(n);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].starts_with(std::string(kRulesFileName) + ".")) << kept[0];
  EXPECT_TRUE(kept[0].ends_with(".kept")) << kept[0];  // not *.conf: fontconfig does not read it
  EXPECT_NE(r.warnings[0].find(kept[0]), std::string::npos) << r.warnings[0];
  EXPECT_EQ(read_text(places_.conf_dir / kept[0]), edited);
  EXPECT_EQ(*parse_rules_file(read_text(file)), (std::vector<Rule>{{"Vofont New", std::nullopt}}));
  // Read without setting aside (as the scan reads it), a foreign file is left alone.
  std::ofstream(file) << edited;
  // With false, the file is only read: a file we do not accept yields an empty rule list rather
  // than an error, and stays byte for byte as it was.
  auto state = load_rules(places_, false);
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->rules.empty());
  EXPECT_EQ(read_text(file), edited);
}

TEST_F(DesktopTest, AnUnwritableConfigFolderChangesNothing) {
  // A file where the conf.d folder should be: the folder cannot be made, whoever runs this.
  fs::create_directories(places_.conf_dir.parent_path());
  std::ofstream(places_.conf_dir) << "in the way";
  const std::string names[] = {"Vofont Family"};
  // The folder cannot be created, so change_rules reports an error containing the folder's path.
  // It marks no change done and leaves the blocking file untouched.
  const RulesReport r = change_rules(names, true, places_);
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error->find(places_.conf_dir.string()), std::string::npos) << *r.error;
  EXPECT_FALSE(r.any_done());
  EXPECT_EQ(read_text(places_.conf_dir), "in the way");
}

TEST_F(DesktopTest, DisableAndEnableReportWhatChanged) {
  // Names are handled in order and each gets its own outcome. The second "Vofont A" finds the rule
  // the first one added. The empty name is refused without stopping the others. Because of that
  // refusal, any_done is true but all_done is false.
  const std::vector<std::string> names = {"Vofont A", "Vofont B:Bold", "Vofont A", ""};
  const RulesReport d = change_rules(names, true, places_);
  std::vector<std::string> outcomes;
  for (const auto& c : d.changes) outcomes.push_back(c.outcome);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"disabled", "disabled", "already_disabled", "refused"}));
  EXPECT_TRUE(d.any_done());
  EXPECT_FALSE(d.all_done());
  const std::vector<std::string> back = {"Vofont B:Bold", "Vofont B"};
  // "Vofont B:Bold" and "Vofont B" are separate rules, so enabling the family alone after its bold
  // rule is gone reports not_disabled. Only "Vofont A" is left in the file.
  const RulesReport e = change_rules(back, false, places_);
  ASSERT_EQ(e.changes.size(), 2u);
  EXPECT_EQ(e.changes[0].outcome, "enabled");
  EXPECT_EQ(e.changes[1].outcome, "not_disabled");
  auto state = load_rules(places_);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->rules, (std::vector<Rule>{{"Vofont A", std::nullopt}}));
  // No name containing ".pending" remains in the config folder after the writes.
  for (const auto& n : tree(places_.conf_dir)) EXPECT_EQ(n.find(".pending"), std::string::npos) << n;
}

TEST(Rules, MatchFacesIgnoringCaseAndBlanksAsFontconfigDoes) {
  // The face is matched by case-folded names with blanks removed. "vofont sans" alone matches the
  // typographic family. "VofontSansCondensed" with "BOLD" matches family and subfamily. "Vofont
  // Sans" with "condensed bold" matches the typographic pair. A wrong style or a mere prefix such
  // as "Vofont" does not match.
  vo::fontindex::FaceRecord face;
  face.names.family = "Vofont Sans Condensed";
  face.names.subfamily = "Bold";
  face.names.typographic_family = "Vofont Sans";
  face.names.typographic_subfamily = "Condensed Bold";
  EXPECT_TRUE(rejects({"vofont sans", std::nullopt}, face));
  EXPECT_TRUE(rejects({"VofontSansCondensed", std::string("BOLD")}, face));
  EXPECT_TRUE(rejects({"Vofont Sans", std::string("condensed bold")}, face));
  EXPECT_FALSE(rejects({"Vofont Sans", std::string("Regular")}, face));
  EXPECT_FALSE(rejects({"Vofont", std::nullopt}, face));
}

}  // namespace
}  // namespace vo::manage::test
