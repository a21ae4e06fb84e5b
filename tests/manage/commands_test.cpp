// The commands' exit statuses: success, partial success, failure and a missing operand.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "commands/manage_cmd.h"
#include "desktop.h"
#include "vo/manage/rules.h"

namespace vo::manage::test {
namespace {

using Json = nlohmann::ordered_json;

TEST_F(DesktopTest, ExitStatusTellsSuccessPartialAndFailureApart) {
  places_.refresh = false;
  const std::string good = fixture("good.ttf", "Vofont Good").string();
  const std::string other = fixture("other.ttf", "Vofont Other").string();
  // The path lies in the test's input folder, but no file is ever written there, so installing it
  // is refused.
  const std::string bad = (root_ / "in" / "missing.ttf").string();
  // The cases run in order on one desktop. The first installs good, so the second reports it
  // already_installed. Successes mixed with a refusal give partial, and a refusal alone gives
  // failure.
  const struct {
    std::vector<std::string> paths;
    int status;
    std::vector<std::string> outcomes;
  } cases[] = {
      {{good}, vofont::kManageDone, {"installed"}},
      {{good, other, bad}, vofont::kManagePartial, {"already_installed", "installed", "refused"}},
      {{bad}, vofont::kManageFailed, {"refused"}},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // The output is streamed into the failure message, so a wrong status shows the report that
    // came with it.
    EXPECT_EQ(vofont::run_install_command(c.paths, places_, out), c.status) << out.str();
    const Json report = Json::parse(out.str());
    std::vector<std::string> outcomes;
    // The files are listed in input order, each with its outcome.
    for (const auto& f : report["files"]) outcomes.push_back(f["outcome"]);
    EXPECT_EQ(outcomes, c.outcomes);
    // Each case has at most one refusal, and it is always last, so the refused count is 1 exactly
    // when the last outcome is refused.
    EXPECT_EQ(report["counts"]["refused"], c.outcomes.back() == "refused" ? 1 : 0);
  }
  std::ostringstream out;
  // The family installed above is accepted and the empty name is not, so the status is partial.
  EXPECT_EQ(vofont::run_rules_command({"Vofont Good", ""}, true, places_, out), vofont::kManagePartial) << out.str();
  // Each action flag given with no operand is a usage error.
  for (const char* flag : {"--install", "--remove", "--disable", "--enable"})
    EXPECT_EQ(vofont::run_main({"vofont", flag}), vofont::kManageUsage) << flag;
  // A second flag in the operand's place still leaves --install without a path.
  EXPECT_EQ(vofont::run_main({"vofont", "--install", "--disabled"}), vofont::kManageUsage);
}

// Disabling a style is checked against the faces the scan finds: a style the family does not
// have, or a family not installed, is refused with the reason and written into no rule.
TEST_F(DesktopTest, DisablingAStyleNeedsSuchAFace) {
  places_.refresh = false;
  const std::string font = fixture("styled.ttf", "Vofont Styled", "Regular").string();
  std::ostringstream installed;
  ASSERT_EQ(vofont::run_install_command({font}, places_, installed), vofont::kManageDone) << installed.str();
  std::ostringstream out;
  // Bold is not a style of the Regular-only fixture, and Nobody is not installed. The lower-case
  // regular is accepted, as the expected outcomes below show.
  EXPECT_EQ(vofont::run_rules_command({"Vofont Styled:Bold", "Vofont Styled:regular", "Vofont Nobody:Bold"}, true,
                                      places_, out),
            vofont::kManagePartial)
      << out.str();
  const Json report = Json::parse(out.str());
  const struct {
    const char* outcome;
    const char* reason;
  } want[] = {
      {"refused", "\"Vofont Styled\" has no style \"Bold\"; its styles are \"Regular\""},
      {"disabled", ""},
      {"refused", "no installed font has the family \"Vofont Nobody\""},
  };
  ASSERT_EQ(report["changes"].size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(report["changes"][i]["outcome"], want[i].outcome) << i;
    // value() reads a missing reason as empty, so the accepted change may leave it out.
    EXPECT_EQ(report["changes"][i].value("reason", ""), want[i].reason) << i;
  }
  auto state = load_rules(places_);
  ASSERT_TRUE(state);
  // Only the accepted change is written, with the style spelled as it was given.
  EXPECT_EQ(state->rules, (std::vector<Rule>{{"Vofont Styled", "regular"}}));
  // A family alone may be disabled before it is installed.
  std::ostringstream ahead;
  EXPECT_EQ(vofont::run_rules_command({"Vofont Later"}, true, places_, ahead), vofont::kManageDone) << ahead.str();
}

}  // namespace
}  // namespace vo::manage::test
