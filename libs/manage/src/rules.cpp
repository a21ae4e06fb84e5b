/*
 * Keeps the user's disabled families and styles as a list of rules in one fontconfig file, and
 * matches rules against index records the way fontconfig does. The file is read back only when its
 * bytes are exactly what render_rules writes for the rules parsed from it, so any other content is
 * never taken as rules. change_rules runs load_rules, edits the list in memory and writes the
 * whole file atomically only when something changed. Names pass check_name both when parsed from
 * text and when read from the file, which keeps every value on one XML line.
 */
#include "vo/manage/rules.h"

#include "local_time.h"

#include <algorithm>
#include <ctime>
#include <system_error>

#include "vo/base/file.h"
#include "vo/base/unicode.h"
#include "vo/base/utf8.h"

namespace vo::manage {

namespace fs = std::filesystem;

namespace {

// Bytes for bytes the start of every file we write; parse_rules_file compares against this text
// exactly, so any change to it makes files written before the change count as not ours and be set
// aside.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<!-- Written by Volmek Font: the fonts you disabled for every application.\n"
    "     Enable them again in Volmek Font; a copy of this file edited by hand is set aside. -->\n"
    "<fontconfig>\n"
    "  <selectfont>\n"
    "    <rejectfont>\n";
constexpr std::string_view kTail =
    "    </rejectfont>\n"
    "  </selectfont>\n"
    "</fontconfig>\n";

std::string xml_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Accepts only the five entities xml_escape writes; any other "&", such as a numeric character
// reference, makes the whole value unreadable and the file count as not ours.
std::optional<std::string> xml_unescape(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out += s[i++];
      continue;
    }
    bool known = false;
    for (const auto& [entity, c] : kEntities) {
      if (s.substr(i).starts_with(entity)) {
        out += c;
        i += entity.size();
        known = true;
        break;
      }
    }
    if (!known) return std::nullopt;
  }
  return out;
}

// Rejecting every control character, newline included, keeps each name on one line of the file,
// which parse_rules_file depends on when it splits on newlines.
std::optional<std::string> check_name(const std::string& name, std::string_view what) {
  if (name.empty()) return std::string(what) + " name is empty";
  if (name.size() > kMaxRuleNameBytes)
    return std::string(what) + " name is longer than " + std::to_string(kMaxRuleNameBytes) + " bytes";
  if (!vo::base::is_valid_utf8(name)) return std::string(what) + " name is not valid UTF-8";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return std::string(what) + " name holds a control character";
  return std::nullopt;
}

// Case and blanks ignored, as fontconfig compares family and style names.
std::string fold(std::string_view s) {
  std::string out = vo::base::to_lower(s);
  std::erase(out, ' ');
  return out;
}

// An absent name never matches, whatever the rule says.
bool same(const std::optional<std::string>& a, const std::string& folded) {
  return a && fold(*a) == folded;
}

}  // namespace

std::expected<Rule, std::string> parse_rule(std::string_view text) {
  Rule r;
  std::string part;
  bool in_style = false;
  // The first colon not escaped ends the family; any later colons belong to the style. Example:
  // "A\:B:Bold:X" gives family "A:B" and style "Bold:X". A backslash before any other character is
  // kept as it is.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ':' || text[i + 1] == '\\')) {
      part += text[++i];
    } else if (c == ':' && !in_style) {
      r.family = std::move(part);
      part.clear();
      in_style = true;
    } else {
      part += c;
    }
  }
  // "Foo:" gives an empty style, which check_name then refuses instead of treating it as a
  // whole-family rule.
  if (in_style) r.style = std::move(part);
  else r.family = std::move(part);
  if (auto bad = check_name(r.family, "the family")) return std::unexpected(*bad);
  if (r.style)
    if (auto bad = check_name(*r.style, "the style")) return std::unexpected(*bad);
  return r;
}

// Escapes exactly what parse_rule unescapes, so parse_rule(rule_text(r)) gives back r.
std::string rule_text(const Rule& r) {
  auto escape = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == ':' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  };
  return r.style ? escape(r.family) + ":" + escape(*r.style) : escape(r.family);
}

// Rules are written in the order given, at fixed indents, one value per line; parse_rules_file
// expects exactly this layout.
std::string render_rules(std::span<const Rule> rules) {
  std::string out(kHead);
  for (const Rule& r : rules) {
    out += "      <pattern>\n";
    out += "        <patelt name=\"family\"><string>" + xml_escape(r.family) + "</string></patelt>\n";
    if (r.style) out += "        <patelt name=\"style\"><string>" + xml_escape(*r.style) + "</string></patelt>\n";
    out += "      </pattern>\n";
  }
  out += kTail;
  return out;
}

std::optional<std::vector<Rule>> parse_rules_file(std::string_view bytes) {
  if (!bytes.starts_with(kHead) || !bytes.ends_with(kTail) || bytes.size() < kHead.size() + kTail.size())
    return std::nullopt;
  // The body ends with a newline when it is ours, since every rendered line does; a last line
  // without one makes the file not ours.
  std::string_view body = bytes.substr(kHead.size(), bytes.size() - kHead.size() - kTail.size());
  std::vector<std::string_view> lines;
  while (!body.empty()) {
    const auto nl = body.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;
    lines.push_back(body.substr(0, nl));
    body.remove_prefix(nl + 1);
  }
  auto value = [](std::string_view line, std::string_view name) -> std::optional<std::string> {
    const std::string open = "        <patelt name=\"" + std::string(name) + "\"><string>";
    constexpr std::string_view close = "</string></patelt>";
    if (!line.starts_with(open) || !line.ends_with(close) || line.size() < open.size() + close.size()) return std::nullopt;
    return xml_unescape(line.substr(open.size(), line.size() - open.size() - close.size()));
  };
  std::vector<Rule> rules;
  std::size_t i = 0;
  while (i < lines.size()) {
    // Requires at least the pattern line, the family line and one more, the closing line or a
    // style line.
    if (lines[i] != "      <pattern>" || i + 2 >= lines.size()) return std::nullopt;
    Rule r;
    auto family = value(lines[i + 1], "family");
    if (!family) return std::nullopt;
    r.family = std::move(*family);
    i += 2;
    if (auto style = value(lines[i], "style")) {
      r.style = std::move(*style);
      ++i;
    }
    if (i >= lines.size() || lines[i] != "      </pattern>") return std::nullopt;
    ++i;
    // The "" subject is never shown: here only whether a name passes counts, so a file holding an
    // empty or control-character name is not ours.
    if (check_name(r.family, "") || (r.style && check_name(*r.style, ""))) return std::nullopt;
    rules.push_back(std::move(r));
  }
  // What we would write for these rules must be the file itself, byte for byte.
  if (render_rules(rules) != bytes) return std::nullopt;
  return rules;
}

// Family is matched against name ID 1 or 16 and style against 2 or 17 independently, so a face
// whose family matches ID 1 and whose style matches ID 17 is rejected too.
bool rejects(const Rule& r, const vo::fontindex::FaceRecord& face) {
  const auto& n = face.names;
  const std::string family = fold(r.family);
  if (!same(n.family, family) && !same(n.typographic_family, family)) return false;
  if (!r.style) return true;
  const std::string style = fold(*r.style);
  return same(n.subfamily, style) || same(n.typographic_subfamily, style);
}

bool is_disabled(std::span<const Rule> rules, const vo::fontindex::FaceRecord& face) {
  return std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return rejects(r, face); });
}

std::expected<RulesState, std::string> load_rules(const Places& places, bool set_aside) {
  const fs::path file = places.conf_dir / kRulesFileName;
  RulesState state;
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as a file that is present and
  // ends up set aside, not read as absent.
  if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) return state;
  auto text = vo::base::read_bounded(file, kMaxRulesFileBytes);
  std::optional<std::vector<Rule>> rules;
  if (text) {
    rules = parse_rules_file(*text);
  } else if (text.error().kind != vo::base::IoError::Kind::InvalidData) {
    return std::unexpected("Cannot read " + file.string() + ": " + text.error().message);
  }
  if (rules) {
    state.rules = std::move(*rules);
    return state;
  }
  if (!set_aside) return state;
  // Not what we wrote: kept for the user under a name fontconfig does not read.
  const fs::path aside = free_name(places.conf_dir, std::string(kRulesFileName) + "." + local_time("%Y-%m-%d-%H%M%S") + ".kept");
  fs::rename(file, aside, ec);
  if (ec) return std::unexpected("Cannot set aside " + file.string() + ": " + ec.message());
  state.kept_aside = aside;
  return state;
}

// With no changes listed this is true, while any_done is false.
bool RulesReport::all_done() const {
  return !error && std::none_of(changes.begin(), changes.end(), [](const RuleChange& c) { return c.outcome == "refused"; });
}
bool RulesReport::any_done() const {
  // already_disabled and not_disabled count as done: the name ends in the state asked for.
  return !error && std::any_of(changes.begin(), changes.end(), [](const RuleChange& c) { return c.outcome != "refused"; });
}

namespace {

// Why no installed face is the rule's style: the family's styles, or that the family is absent.
std::optional<std::string> missing_style(const Rule& rule, std::span<const vo::fontindex::FaceRecord> installed) {
  if (!rule.style) return std::nullopt;
  const Rule family{rule.family, std::nullopt};
  std::vector<std::string> styles;
  for (const auto& face : installed) {
    // Any installed face matching both family and style means the style exists; the search stops
    // there.
    if (rejects(rule, face)) return std::nullopt;
    if (!rejects(family, face)) continue;
    const auto& n = face.names;
    // The typographic subfamily is preferred, then the subfamily; the list holds each spelling
    // once, sorted for the message.
    const std::string style = n.typographic_subfamily.value_or(n.subfamily.value_or(""));
    if (!style.empty() && std::find(styles.begin(), styles.end(), style) == styles.end()) styles.push_back(style);
  }
  if (styles.empty()) return "no installed font has the family \"" + rule.family + "\"";
  std::sort(styles.begin(), styles.end());
  std::string why = "\"" + rule.family + "\" has no style \"" + *rule.style + "\"; its styles are ";
  for (std::size_t i = 0; i < styles.size(); ++i) why += (i ? ", \"" : "\"") + styles[i] + "\"";
  return why;
}

}  // namespace

RulesReport change_rules(std::span<const std::string> names, bool disable, const Places& places,
                         std::optional<std::span<const vo::fontindex::FaceRecord>> installed) {
  RulesReport report;
  auto state = load_rules(places);
  if (!state) {
    report.error = state.error();
    return report;
  }
  if (state->kept_aside)
    report.warnings.push_back("Your copy of " + std::string(kRulesFileName) + " was not as Volmek Font wrote it; kept as " +
                              state->kept_aside->string());
  std::vector<Rule>& rules = state->rules;
  // A file set aside must be replaced, so the write happens even when no name changes the rules.
  bool changed = state->kept_aside.has_value();
  for (const std::string& name : names) {
    RuleChange change{name, "", ""};
    auto rule = parse_rule(name);
    std::optional<std::string> missing;
    // Style checking applies only when disabling with a list of installed faces; enabling never
    // needs a face to exist.
    if (rule && disable && installed) missing = missing_style(*rule, *installed);
    if (!rule) {
      change.outcome = "refused";
      change.reason = rule.error();
    } else if (missing) {
      change.outcome = "refused";
      change.reason = *missing;
    } else {
      // Rules are compared byte for byte, not folded: "foo" and "Foo" are separate rules, and
      // enabling "Foo" leaves "Foo:Bold" in place. A name given twice in one call is disabled
      // once, then reported already_disabled.
      const auto it = std::find(rules.begin(), rules.end(), *rule);
      if (disable) {
        change.outcome = it == rules.end() ? "disabled" : "already_disabled";
        if (it == rules.end()) rules.push_back(std::move(*rule));
      } else {
        change.outcome = it == rules.end() ? "not_disabled" : "enabled";
        if (it != rules.end()) rules.erase(it);
      }
      changed = changed || change.outcome == "disabled" || change.outcome == "enabled";
    }
    report.changes.push_back(std::move(change));
  }
  // Nothing is written when every name was refused or already in the state asked for.
  if (!changed) return report;
  if (auto made = vo::base::create_dir_all(places.conf_dir); !made) {
    report.error = "Cannot create " + places.conf_dir.string() + ": " + made.error().message;
    return report;
  }
  // New rules are appended, so the file keeps the order in which names were first disabled.
  if (auto written = vo::base::write_atomic(places.conf_dir / kRulesFileName, render_rules(rules)); !written) {
    report.error = "Cannot write " + (places.conf_dir / kRulesFileName).string() + ": " + written.error().message;
    return report;
  }
  return report;
}

}  // namespace vo::manage
