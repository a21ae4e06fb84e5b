#pragma once
// `vofont --arabic-report FILE [--face N] [--language CODE]`: the Arabic script table of one
// face as JSON, and the per-language summaries the audit appends for faces that write Arabic.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vo/arabic/inspector.h"

namespace vofont {

// The whole table: letters with each form's state and glyph id, marks, ligatures, tatweel,
// digits and each language's summary.
nlohmann::ordered_json arabic_table_json(const vo::arabic::FaceTable& table);
// One language's summary: its counts and the English line.
nlohmann::ordered_json arabic_summary_json(std::string_view code, const vo::arabic::Summary& summary);

// Prints the table of face `face` of `path` (optionally one language) and returns 0, or
// writes "Cannot report Arabic script: <reason>" to `err` and returns 2.
int run_arabic_report(const std::string& path, std::uint32_t face, const std::optional<std::string>& language,
                      std::ostream& out, std::ostream& err);

}  // namespace vofont
