/*
 * Tests the command-line front end: the version banner, how find_flag matches a flag among the
 * arguments, and that run_main exits 0 for --version and --help and prints to standard output. It
 * also checks that the --help text and the roff manual page are both built from the entries of
 * flag_docs and env_docs. A final pass walks the manual page for any hyphen that has no backslash
 * before it.
 */
#include <gtest/gtest.h>

#include "cli.h"
#include "usage.h"

using vofont::find_flag;

TEST(Cli, BannerText) { EXPECT_EQ(vofont::version_banner(), "Volmek Font 0.1.0 r3 Alpha"); }

TEST(Cli, FlagsAreWholeByteStrings) {
  const std::vector<std::string> args = {"vofont", "--versio", "--VERSION", "--version=1",
                                         "x", "--version"};
  // Matching is on whole arguments: the prefix at 1, the upper-case form at 2 and the "=1" form at
  // 3 all miss, so the first exact match is index 5.
  EXPECT_EQ(find_flag(args, "--version"), 5);
  // Index 0 is never searched even when it equals the flag, so -1 means not found.
  EXPECT_EQ(find_flag({"--version"}, "--version"), -1) << "argument 0 is the program path";
  EXPECT_EQ(find_flag({"vofont", "--help"}, "--version"), -1);
}

TEST(Cli, VersionAndHelpExitZero) {
  testing::internal::CaptureStdout();
  // --version need not come first; arguments on either side still give the banner and status 0.
  EXPECT_EQ(vofont::run_main({"vofont", "x", "--version", "y"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Volmek Font 0.1.0 r3 Alpha\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(vofont::run_main({"vofont", "--help"}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("--version"), std::string::npos);
}

TEST(Cli, HelpAndManualPageComeFromOneTable) {
  const std::string help = vofont::usage_text();
  const std::string man = vofont::manual_page("0.1.0 r3", "2026-01-02");
  // Escapes each hyphen as backslash-hyphen, the form the page must hold, so "--help" becomes
  // "\-\-help".
  auto roff = [](std::string_view s) {
    std::string out;
    for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
  };
  for (const auto& f : vofont::flag_docs()) {
    // --help: the flag, padded, then its summary on the same line.
    const auto at = help.find("  " + std::string(f.usage) + " ");
    ASSERT_NE(at, std::string::npos) << f.usage;
    EXPECT_NE(help.substr(at, help.find('\n', at) - at).find(f.summary), std::string::npos) << f.usage;
    // The manual page: the option's flags in bold, with its exit statuses.
    const std::string flag(f.usage.substr(0, f.usage.find(' ')));
    EXPECT_NE(man.find(".TP\n\\fB" + roff(flag) + "\\fR"), std::string::npos) << f.usage;
    EXPECT_NE(man.find(roff(f.exits)), std::string::npos) << f.usage;
  }
  for (const auto& e : vofont::env_docs()) {
    EXPECT_NE(help.find("  " + std::string(e.name) + " "), std::string::npos) << e.name;
    EXPECT_NE(man.find(".B " + roff(e.name) + "\n"), std::string::npos) << e.name;
  }
  EXPECT_TRUE(man.starts_with(".TH VOFONT 1 \"2026-01-02\" \"Volmek Font 0.1.0 r3\""));
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS"})
    EXPECT_NE(man.find(std::string(".SH ") + section + "\n"), std::string::npos) << section;
  // Past the title line (its date), no unescaped hyphen reaches roff.
  for (std::size_t i = man.find('-', man.find('\n')); i != std::string::npos; i = man.find('-', i + 1))
    EXPECT_EQ(man[i - 1], '\\') << man.substr(i - 10, 20);
}
