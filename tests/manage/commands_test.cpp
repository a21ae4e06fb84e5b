// The commands' exit statuses: success, partial success, failure and a missing operand.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "cli.h"
#include "commands/manage_cmd.h"
#include "desktop.h"

namespace vo::manage::test {
namespace {

using Json = nlohmann::ordered_json;

TEST_F(DesktopTest, ExitStatusTellsSuccessPartialAndFailureApart) {
  places_.refresh = false;
  const std::string good = fixture("good.ttf", "Vofont Good").string();
  const std::string other = fixture("other.ttf", "Vofont Other").string();
  const std::string bad = (root_ / "in" / "missing.ttf").string();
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
    EXPECT_EQ(vofont::run_install_command(c.paths, places_, out), c.status) << out.str();
    const Json report = Json::parse(out.str());
    std::vector<std::string> outcomes;
    for (const auto& f : report["files"]) outcomes.push_back(f["outcome"]);
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(report["counts"]["refused"], c.outcomes.back() == "refused" ? 1 : 0);
  }
  std::ostringstream out;
  EXPECT_EQ(vofont::run_rules_command({"Vofont Good", ""}, true, places_, out), vofont::kManagePartial) << out.str();
  for (const char* flag : {"--install", "--remove", "--disable", "--enable"})
    EXPECT_EQ(vofont::run_main({"vofont", flag}), vofont::kManageUsage) << flag;
  EXPECT_EQ(vofont::run_main({"vofont", "--install", "--disabled"}), vofont::kManageUsage);
}

}  // namespace
}  // namespace vo::manage::test
