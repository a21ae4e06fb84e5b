#include <gtest/gtest.h>

#include "cli.h"

using vofont::find_flag;

TEST(Cli, BannerText) { EXPECT_EQ(vofont::version_banner(), "Volmek Font 0.1.0 r3 Alpha"); }

TEST(Cli, FlagsAreWholeByteStrings) {
  const std::vector<std::string> args = {"vofont", "--versio", "--VERSION", "--version=1",
                                         "x", "--version"};
  EXPECT_EQ(find_flag(args, "--version"), 5);
  EXPECT_EQ(find_flag({"--version"}, "--version"), -1) << "argument 0 is the program path";
  EXPECT_EQ(find_flag({"vofont", "--help"}, "--version"), -1);
}

TEST(Cli, VersionAndHelpExitZero) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(vofont::run_main({"vofont", "x", "--version", "y"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Volmek Font 0.1.0 r3 Alpha\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(vofont::run_main({"vofont", "--help"}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("--version"), std::string::npos);
}
