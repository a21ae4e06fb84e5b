#pragma once
// The window's changes to the user's fonts, each run on a thread of its own ("vofont-manage")
// so that copying, fontconfig's tools and the trash never hold up a frame. The thread sends
// progress while it installs and one result at the end, then ends.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vo/base/channel.h"
#include "vo/manage/duplicates.h"
#include "vo/manage/manage.h"
#include "vo/manage/rules.h"

namespace vofont {

struct InstallFiles {
  std::vector<std::filesystem::path> inputs;
};
struct TrashFiles {
  std::vector<std::filesystem::path> files;
};
struct ChangeRules {
  std::vector<std::string> names;  // as vo::manage::parse_rule reads them
  bool disable = true;
};
// Which file fontconfig picks now for each group.
struct AskFontconfig {
  std::vector<vo::manage::Duplicate> groups;
};
using ManageRequest = std::variant<InstallFiles, TrashFiles, ChangeRules, AskFontconfig>;

struct ManageProgress {
  std::size_t done = 0;
  std::size_t total = 0;
};
struct ManageDone {
  ManageRequest request;
  std::optional<vo::manage::Report> files;         // install and trash
  std::optional<vo::manage::RulesReport> rules;    // disable and enable
  std::vector<vo::manage::Duplicate> groups;       // fontconfig's choice marked
  // The rules in force afterwards, or why they could not be read.
  std::optional<std::vector<vo::manage::Rule>> rules_now;
  std::optional<std::string> rules_error;
};
using ManageEvent = std::variant<ManageProgress, ManageDone>;

// Runs the request against the places on a new thread. A failure to start comes back as a
// result whose report says so.
vo::base::Receiver<ManageEvent> start_manage(ManageRequest request, vo::manage::Places places,
                                             std::function<void()> repaint);

// The request run on the calling thread, progress sent to `progress` (tests, and the thread).
ManageDone run_manage(ManageRequest request, const vo::manage::Places& places,
                      const std::function<void(ManageProgress)>& progress);

}  // namespace vofont
