#pragma once
// The commands that change the user's fonts for every application: --install, --remove,
// --disable, --enable, --disabled and --duplicates. Each prints one JSON report; the exit
// status tells success, partial success and failure apart.
#include <iosfwd>
#include <string>
#include <vector>

#include "vo/manage/manage.h"

namespace vofont {

// Every item done (or already so).
inline constexpr int kManageDone = 0;
// Nothing done: each item refused or failed, or the places could not be found.
inline constexpr int kManageFailed = 1;
// No item given.
inline constexpr int kManageUsage = 2;
// Some items done, others refused or failed.
inline constexpr int kManagePartial = 3;

int run_install_command(const std::vector<std::string>& paths, std::ostream& out, std::ostream& err);
int run_remove_command(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);
int run_rules_command(const std::vector<std::string>& names, bool disable, std::ostream& out, std::ostream& err);
int run_disabled_command(std::ostream& out, std::ostream& err);
int run_duplicates_command(std::ostream& out, std::ostream& err);

// The same with the places given (tests).
int run_install_command(const std::vector<std::string>& paths, const vo::manage::Places& places, std::ostream& out);
int run_remove_command(const std::vector<std::string>& files, const vo::manage::Places& places, std::ostream& out);
int run_rules_command(const std::vector<std::string>& names, bool disable, const vo::manage::Places& places,
                      std::ostream& out);

}  // namespace vofont
