#pragma once
// --specimen OUT.pdf FILE|FAMILY... [--text TEXT] [--size N] [--language CODE]: a PDF specimen
// of each face of the files and families named, and a JSON report of what it holds.
#include <iosfwd>
#include <string>
#include <vector>

namespace vofont {

// Written, and every face drew every line.
inline constexpr int kProofDone = 0;
// Nothing written: the PDF could not be made or saved, or no name gave a face.
inline constexpr int kProofFailed = 1;
// The arguments are wrong: the message says which.
inline constexpr int kProofUsage = 2;
// Written, but some face could not be read or cannot draw the text: the PDF and the report
// name its missing letters.
inline constexpr int kProofRefused = 3;

// `args`: the arguments after "--specimen".
int run_proof_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vofont
