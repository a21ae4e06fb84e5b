#pragma once
// `vofont --scan`: runs the scan worker exactly as the window does (same data folder, roots,
// cache and profile), drains its events on this thread and prints one JSON summary, so a
// user or a test can see what was found, what was skipped and why.
#include <iosfwd>
#include <optional>
#include <string>

#include "library/worker.h"

namespace vofont {

// Prints the summary to `out`; 0, or 1 when the worker reported StartFailed.
// With a query, "families" lists only the families that the search finds for it, best first.
int run_scan_command(std::ostream& out, const std::optional<std::string>& query = std::nullopt);
// Same with an explicit data folder and roots.
int run_scan_command(std::ostream& out, const DataDir& data_dir, const ScanConfig& config,
                     const std::optional<std::string>& query = std::nullopt);

}  // namespace vofont
