#pragma once
// The details sheet of the preview panel: a face record's facts as (label, value) rows in the
// interface language. Pure functions of the record.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ui/text_table.h"
#include "vo/fontindex/model.h"

namespace vofont::details {

// Text from pieces: strings as they are, integers in decimal.
namespace text_detail {
inline void append(std::string& out, std::string_view s) { out += s; }
inline void append(std::string& out, const std::string& s) { out += s; }
inline void append(std::string& out, const char* s) { out += s; }
template <class T>
  requires std::is_integral_v<T>
void append(std::string& out, T v) {
  out += std::to_string(v);
}
}  // namespace text_detail
template <class... A>
std::string cat(const A&... parts) {
  std::string out;
  (text_detail::append(out, parts), ...);
  return out;
}

struct Fact {
  Text label;
  std::string value;
  friend bool operator==(const Fact&, const Fact&) = default;
};

// A row whose label has no key in the text table (format, tables, axes, instances).
struct TechnicalFact {
  std::string_view label;
  std::string value;
  friend bool operator==(const TechnicalFact&, const TechnicalFact&) = default;
};

// Names, embedding, encoding, weight, glyphs, path, coverage and Arabic readiness, in that order.
std::vector<Fact> facts(const vo::fontindex::FaceRecord& face, Lang lang);
// Container format, table tags, variation axes and named instances.
std::vector<TechnicalFact> technical(const vo::fontindex::FaceRecord& face, Lang lang);

// "Unicode", "Symbols", or the legacy label with its code page: "… (1256)".
std::string encoding(const vo::fontindex::FaceRecord& face, Lang lang);
// The fsType summary: level with the raw flags, then the restrictions, then the note.
std::string embedding(std::uint16_t fs_type, Lang lang);

// Whether a text holds a right-to-left letter (Hebrew to Arabic Extended, presentation forms).
bool has_rtl_letter(std::string_view text);

// "0041", "1F600", "0006": at least four uppercase hexadecimal digits.
std::string hex4(std::uint32_t v);

}  // namespace vofont::details
