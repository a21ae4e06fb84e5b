#pragma once
// The command line's own description: one table that both `--help` and the manual page
// (vofont.1, made at build time by tools/manpage) are written from, so the two cannot drift.
// A new flag or variable is one row here.
#include <span>
#include <string>
#include <string_view>

namespace vofont {

struct FlagDoc {
  std::string_view usage;    // as typed: "--index-fonts DIR"
  std::string_view summary;  // one line for --help
  std::string_view details;  // the manual page's paragraph (summary when empty)
  std::string_view exits;    // exit statuses in this mode
};

struct EnvDoc {
  std::string_view name;
  std::string_view summary;  // --help; may hold '\n' for a continuation line
};

std::span<const FlagDoc> flag_docs();
std::span<const EnvDoc> env_docs();

// The --help text.
std::string usage_text();
// The manual page in roff (man(7)); `date` is the page's date, e.g. "2026-12-12".
std::string manual_page(std::string_view version, std::string_view date);

}  // namespace vofont
