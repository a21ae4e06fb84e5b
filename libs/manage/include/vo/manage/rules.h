#pragma once
// Enabling and disabling faces for every application through fontconfig: one configuration
// file of ours in the user's conf.d holding <selectfont><rejectfont><pattern> entries on
// family and style. The real fontconfig rejects a pattern's faces from fc-list, fc-match and
// every program's menus; our own scan does not go through fontconfig, so it keeps listing them.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vo/fontindex/model.h"
#include "vo/manage/manage.h"

namespace vo::manage {

inline constexpr std::string_view kRulesFileName = "78-vofont-disabled.conf";
inline constexpr std::uint64_t kMaxRulesFileBytes = 4 << 20;
// Longer names are refused rather than written: no font's name is that long.
inline constexpr std::size_t kMaxRuleNameBytes = 1024;

// One disabled family, or one style of it.
struct Rule {
  std::string family;
  std::optional<std::string> style;
  friend bool operator==(const Rule&, const Rule&) = default;
};

// "FAMILY" or "FAMILY:STYLE"; "\:" is a colon of the name and "\\" a backslash. A reason when
// the name is empty, too long, not UTF-8 or holds a character XML cannot carry.
std::expected<Rule, std::string> parse_rule(std::string_view text);
std::string rule_text(const Rule& r);  // back to "FAMILY[:STYLE]"

// The file as we write it, names escaped as XML requires.
std::string render_rules(std::span<const Rule> rules);
// The rules of a file we wrote; nothing when the bytes are not exactly what render_rules
// writes for them (damaged, or edited by someone else).
std::optional<std::vector<Rule>> parse_rules_file(std::string_view bytes);

// Whether a rule rejects this face: family (name ID 16 or 1) and style (17 or 2) compared as
// fontconfig compares them, ignoring case and blanks.
bool rejects(const Rule& r, const vo::fontindex::FaceRecord& face);
bool is_disabled(std::span<const Rule> rules, const vo::fontindex::FaceRecord& face);

struct RulesState {
  std::vector<Rule> rules;
  // Set when our file was not ours any more and was renamed to this name, kept for the user.
  std::optional<std::filesystem::path> kept_aside;
};
// Reads our file (absent: no rules). A file that is not what we wrote is never read as rules
// and never overwritten: with `set_aside` it is renamed with the date and time in its name
// (kept_aside), otherwise it is left where it is and read as no rules.
std::expected<RulesState, std::string> load_rules(const Places& places, bool set_aside = true);

struct RuleChange {
  std::string name;     // as given
  std::string outcome;  // "disabled", "already_disabled", "enabled", "not_disabled", "refused"
  std::string reason;   // for "refused"
};
struct RulesReport {
  std::vector<RuleChange> changes;
  std::vector<std::string> warnings;
  std::optional<std::string> error;  // the file could not be read or written: nothing changed
  bool all_done() const;
  bool any_done() const;
};
// Adds (disable) or removes (enable) the rules named, then writes our file atomically. With
// `installed`, disabling FAMILY:STYLE is refused when no installed face is that style (a
// mistyped style would otherwise leave the face enabled without a word).
RulesReport change_rules(std::span<const std::string> names, bool disable, const Places& places,
                         std::optional<std::span<const vo::fontindex::FaceRecord>> installed = std::nullopt);

}  // namespace vo::manage
