#pragma once
// Shared checks of the fuzz targets. A broken invariant aborts, which libFuzzer reports as a
// finding and the corpus replay test as a failure.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "vo/fontindex/error.h"

namespace vo::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  const std::string text(detail);  // never a null pointer, whatever the view held
  std::fprintf(stderr, "fuzz invariant broken: %s%s%s\n", what, detail.empty() ? "" : ": ", text.c_str());
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// Every description a malformed-font error may carry: the container, directory and table
// checks, name decoding, variations, metrics and hinting, layout inspection and coverage.
inline constexpr auto kMalformedDescriptions = std::to_array<std::string_view>({
    // container and directory
    "TTC version", "empty collection", "SFNT directory", "duplicate table tag",
    "missing required table", "head magic or unitsPerEm", "empty glyph repertoire",
    "no supported cmap", "COLR version", "missing outline table", "built-in Arabic style data",
    "head", "hhea", "maxp", "OS/2", "post", "cmap",
    // the bounded reader
    "table offset", "offset overflow", "table bounds", "non-ASCII table/feature tag",
    // names
    "name", "name records", "name string",
    // fvar, loca/glyf, CFF
    "fvar", "fvar arrays", "fvar record size", "fvar axis range", "fvar axis count",
    "fvar instance coordinates", "fvar instance count", "loca format", "loca order", "CFF",
    "CFF top dictionary count", "CFF top dictionary", "CFF dictionary", "CFF index",
    "CFF glyph count", "CFF private range", "CFF private dictionary", "CFF subroutine offset",
    "cyclic CFF dictionary", "CFF font dictionary", "missing CFF charstrings",
    "CFF program index",
    // layout
    "layout version", "null required layout offset", "empty layout lookup",
    "context lookup index", "lookup index", "feature lookup index", "language feature index",
    "lookup type", "extension format", "nested extension lookup", "extension offset",
    "context format", "empty context", "empty chaining context", "context sequence index",
    "layout leaf header", "layout coverage format",
});
inline constexpr std::string_view kGlyphOutsideMaxp = "cmap glyph outside maxp";

inline bool known_malformed(std::string_view d) {
  return d == kGlyphOutsideMaxp ||
         std::find(kMalformedDescriptions.begin(), kMalformedDescriptions.end(), d) !=
             kMalformedDescriptions.end();
}

// What is wrong with a font-parsing error (not an index one), or nothing when its message is
// one of the fixed forms.
inline std::optional<std::string> font_error_problem(const fontindex::Error& e) {
  using K = fontindex::Error::Kind;
  const std::string msg = e.message();
  switch (e.kind()) {
    case K::Malformed:
      if (!known_malformed(e.detail())) return "unknown malformed-font description: " + msg;
      if (msg != "malformed font: " + e.detail()) return "malformed message form: " + msg;
      return std::nullopt;
    case K::UnsupportedContainer:
      if (msg != "unsupported font container (M0 accepts SFNT/TTC only)")
        return "unsupported-container message: " + msg;
      return std::nullopt;
    case K::LimitExceeded: {
      const std::string want = std::string(fontindex::limit_kind_name(e.limit_kind())) +
                               " limit " + std::to_string(e.limit_value()) + " exceeded (" +
                               std::to_string(e.actual_value()) + ")";
      if (msg != want) return "limit message form: " + msg;
      if (e.actual_value() <= e.limit_value() &&
          e.limit_kind() != fontindex::LimitKind::WallClock)
        return "limit error whose value does not exceed its limit: " + msg;
      return std::nullopt;
    }
    default:
      return "font error of an unexpected kind: " + msg;
  }
}

inline void check_font_error(const fontindex::Error& e) {
  if (auto problem = font_error_problem(e)) fail("font error", *problem);
}

// An error of the record and index readers: the index JSON kind with a reader message.
inline void check_index_error(const fontindex::Error& e) {
  const std::string msg = e.message();
  check(e.kind() == fontindex::Error::Kind::IndexJson, "index error of an unexpected kind", msg);
  check(!e.detail().empty(), "index JSON error without a message");
  check(msg == "index JSON: " + e.detail(), "index JSON message form", msg);
}

}  // namespace vo::fuzz
