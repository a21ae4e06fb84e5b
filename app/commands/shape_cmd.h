#pragma once
// --shape FILE TEXT [--features LIST] [--variations LIST] [--language LANG] [--face N]: the
// text shaped in one face as the preview shapes it, printed as JSON.
#include <iosfwd>
#include <string>
#include <vector>

namespace vofont {

// Shaped, and the face maps every character of the text.
inline constexpr int kShapeDone = 0;
// The file cannot be read, is not a font, has no such face, or has no such axis.
inline constexpr int kShapeFailed = 1;
// The arguments are wrong: the message says which.
inline constexpr int kShapeUsage = 2;
// Shaped, but the face does not map some characters of the text: the preview refuses such a
// text, and the glyphs printed hold the face's missing glyph for them.
inline constexpr int kShapeMissing = 3;

// `args`: the arguments after "--shape".
int run_shape_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vofont
