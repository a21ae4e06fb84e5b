/*
 * Chooses one run mode from the command-line arguments and returns the process exit status.
 * run_main tests flags in a fixed order, so the first mode in that order wins wherever its flag
 * sits among the arguments. find_flag finds whole-argument matches, and the operands lambda
 * collects the plain arguments that follow a flag. The audit, scan, index and duplicates modes
 * call use_batch_heaps before their work. With no recognized flag it falls back to run_window_app,
 * which runs the window shell with a FontApp and turns the outcome into 0 or 1.
 */
#include "cli.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>

#include "commands/arabic_report.h"
#include "commands/audit.h"
#include "commands/index_fonts.h"
#include "commands/manage_cmd.h"
#include "commands/shape_cmd.h"
#include "commands/proof_cmd.h"
#include "ui/app.h"
#include "commands/scan_cmd.h"
#include "ui/window_icon.h"
#include "usage.h"
#include "vo/base/heap.h"
#include "vo/gui/window.h"

namespace vofont {

// Joins the name, version and channel constants with single spaces.
std::string version_banner() {
  return std::string(kAppName) + " " + std::string(kVersion) + " " + std::string(kChannel);
}

// Accepts plain decimal digits only. from_chars for an unsigned type takes no sign, and the end
// check rejects trailing text. For example, "2" gives 2 and "007" gives 7, while "-1", "+1", "2x",
// an empty string and "4294967296" (out of range) all give nullopt.
std::optional<std::uint32_t> parse_face_index(std::string_view text) {
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// Starts at 1 so the program path never matches. It returns only the first occurrence, and it
// compares whole arguments, so "--face=2" does not match "--face".
int find_flag(const std::vector<std::string>& args, std::string_view flag) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == flag) return static_cast<int>(i);
  return -1;
}

int run_main(const std::vector<std::string>& args) {
  // The audit is looked for first: with both flags, the audit runs.
  if (int i = find_flag(args, "--audit-fonts"); i >= 0) {
    vo::base::use_batch_heaps();
    const auto next = static_cast<std::size_t>(i) + 1;
    // The argument after the flag is taken as the folder whatever it holds; only when the flag is
    // last is the default folder used.
    const std::string dir = next < args.size() ? args[next] : std::string(kDefaultAuditDir);
    return audit::run_audit_command(dir, std::cout, std::cerr);
  }
  if (find_flag(args, "--version") >= 0) {
    std::cout << version_banner() << '\n';
    return 0;
  }
  if (find_flag(args, "--help") >= 0) {
    std::cout << usage_text();
    return 0;
  }
  if (find_flag(args, "--scan") >= 0) {
    vo::base::use_batch_heaps();
    std::optional<std::string> query;
    // --query is optional, but when it is the last argument the scan stops with exit 2 rather than
    // running without a query.
    if (int q = find_flag(args, "--query"); q >= 0) {
      if (static_cast<std::size_t>(q) + 1 >= args.size()) {
        std::cerr << "Cannot search: no query given\n";
        return 2;
      }
      query = args[static_cast<std::size_t>(q) + 1];
    }
    return run_scan_command(std::cout, query);
  }
  if (find_flag(args, "--arabic-report") >= 0) {
    // Returns the argument after the first occurrence of `flag`, or nullopt when the flag is
    // absent or is the last argument.
    const auto value = [&](std::string_view flag) -> std::optional<std::string> {
      const int k = find_flag(args, flag);
      if (k < 0 || static_cast<std::size_t>(k) + 1 >= args.size()) return std::nullopt;
      return args[static_cast<std::size_t>(k) + 1];
    };
    const auto file = value("--arabic-report");
    // A value starting with "--" is another flag, so "--arabic-report --face 1" counts as no file
    // given.
    if (!file || file->starts_with("--")) {
      std::cerr << "Cannot report Arabic script: no font file given\n";
      return 2;
    }
    std::uint32_t face = 0;
    // Without --face the face defaults to 0. With it, a missing or non-decimal value ends with
    // exit 2 instead of falling back to 0.
    if (find_flag(args, "--face") >= 0) {
      const auto n = value("--face");
      const auto parsed = n ? parse_face_index(*n) : std::nullopt;
      if (!parsed) {
        std::cerr << "Cannot report Arabic script: --face needs a face number\n";
        return 2;
      }
      face = *parsed;
    }
    std::optional<std::string> language;
    if (find_flag(args, "--language") >= 0) {
      // The language code is passed on as typed, with no check beyond its presence.
      language = value("--language");
      if (!language) {
        std::cerr << "Cannot report Arabic script: --language needs a language code\n";
        return 2;
      }
    }
    return run_arabic_report(*file, face, language, std::cout, std::cerr);
  }
  if (int i = find_flag(args, "--index-fonts"); i >= 0) {
    vo::base::use_batch_heaps();
    if (static_cast<std::size_t>(i) + 1 >= args.size()) {
      std::cerr << "Cannot index fonts: no folder given\n";
      return 2;
    }
    // The argument after the flag is the folder; with nothing after it the command exits 2.
    return run_index_fonts(args[static_cast<std::size_t>(i) + 1], std::cout, std::cerr);
  }
  // The arguments after the flag up to the next flag.
  auto operands = [&](int i) {
    // Example: for {"prog","--install","a.ttf","b.ttf","--x"} and i = 1 this yields
    // {"a.ttf","b.ttf"}. It stops at the first argument starting with "--".
    std::vector<std::string> out;
    for (auto k = static_cast<std::size_t>(i) + 1; k < args.size() && !args[k].starts_with("--"); ++k)
      out.push_back(args[k]);
    return out;
  };
  // Each entry pairs a flag, the message printed when no operands follow it, and its handler.
  // Captureless lambdas convert to the function pointer, so --disable and --enable share
  // run_rules_command and differ only in the bool.
  struct ListFlag {
    std::string_view flag, missing;
    int (*run)(const std::vector<std::string>&, std::ostream&, std::ostream&);
  };
  static constexpr ListFlag kListFlags[] = {
      {"--install", "Cannot install: no font file or folder given", &run_install_command},
      {"--remove", "Cannot remove: no font file given", &run_remove_command},
      {"--disable", "Cannot disable: no family given",
       [](const std::vector<std::string>& v, std::ostream& o, std::ostream& e) { return run_rules_command(v, true, o, e); }},
      {"--enable", "Cannot enable: no family given",
       [](const std::vector<std::string>& v, std::ostream& o, std::ostream& e) { return run_rules_command(v, false, o, e); }},
  };
  // Table order sets which of these flags wins when several are given. An empty operand list
  // returns kManageUsage without calling the handler.
  for (const ListFlag& f : kListFlags) {
    if (int i = find_flag(args, f.flag); i >= 0) {
      const auto items = operands(i);
      if (items.empty()) {
        std::cerr << f.missing << '\n';
        return kManageUsage;
      }
      return f.run(items, std::cout, std::cerr);
    }
  }
  if (int i = find_flag(args, "--shape"); i >= 0)
    return run_shape_command({args.begin() + i + 1, args.end()}, std::cout, std::cerr);
  if (int i = find_flag(args, "--specimen"); i >= 0)
    return run_proof_command({args.begin() + i + 1, args.end()}, std::cout, std::cerr);
  if (find_flag(args, "--disabled") >= 0) return run_disabled_command(std::cout, std::cerr);
  if (find_flag(args, "--duplicates") >= 0) {
    vo::base::use_batch_heaps();
    return run_duplicates_command(std::cout, std::cerr);
  }
  return run_window_app();
}

int run_window_app() {
  // The start time is taken before the window opens and handed to each FontApp the factory builds.
  const auto start = FontApp::Clock::now();
  vo::gui::WindowOptions options = window_options_from_env();
  options.icons = app_window_icons();
  bool capture_failed = false;
  // The factory captures capture_failed by reference and gives the app a pointer to it. That works
  // because run_window returns before the flag is read and before this frame ends.
  auto result = vo::gui::run_window(options, [start, &capture_failed](vo::gui::Context& ctx) -> std::unique_ptr<vo::gui::App> {
    auto app = std::make_unique<FontApp>(ctx, start);
    app->capture_failed = &capture_failed;
    return app;
  });
  // A window that could not start gives exit 1 with the shell's message.
  if (!result) {
    std::cerr << "Error: " << result.error().message << '\n';
    return 1;
  }
  // A finished window still exits 1 when the app set the capture flag.
  if (capture_failed) {
    std::cerr << "Error: the screenshot capture failed (see the VOFONT_CAPTURE lines)\n";
    return 1;
  }
  return 0;
}

}  // namespace vofont
