#pragma once
// `vofont --index-fonts DIR`: parses every font file under DIR with the default limits and
// prints the face records and the skipped files as one pretty JSON object.
#include <iosfwd>
#include <string>

namespace vofont {

// Writes the report to `out`; returns 0 when DIR could be walked (skipped files included),
// or 2 after writing "Cannot index fonts: <reason>" to `err`. `threads` 0 means one per
// hardware thread; the output does not depend on it.
int run_index_fonts(const std::string& dir, std::ostream& out, std::ostream& err,
                    unsigned threads = 0);

}  // namespace vofont
