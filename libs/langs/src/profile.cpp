/*
 * Keeps the user's ordered language profile: a list of entries, each pairing a catalogue code with
 * a source that is either "added" by the user or detected from one of the detection sources. A
 * profile starts from detection results (optionally with a fallback), is updated by
 * redetect_merge, and is edited by add, remove, move_up and move_down, which accept either a code
 * or a language name. Codes are normalized before they are stored, and these methods keep each
 * code at most once. to_json and from_json convert a profile to and from the same JSON shape;
 * from_json checks the whole structure before it checks any code.
 */
#include "vo/langs/profile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "vo/base/json.h"
#include "vo/base/try.h"
#include "vo/base/unicode.h"
#include "vo/langs/catalogue.h"

namespace vo::langs {
namespace {

// Copies the normalized code into an owned string.
std::optional<std::string> normalized_code(std::string_view text) {
  if (auto code = normalize(text)) return std::string(*code);
  return std::nullopt;
}

// What a user typed or a button carries: a code or tag first, then a language name.
std::optional<std::string> code_of_text(std::string_view text) {
  if (auto code = normalized_code(text)) return code;
  if (auto row = find(text)) return std::string(row->code);
  return std::nullopt;
}

// Linear search for an exact code; returns the first matching position.
std::optional<std::size_t> index_of_code(const std::vector<ProfileEntry>& entries,
                                         std::string_view code) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].code == code) return i;
  return std::nullopt;
}

std::unexpected<Error> json_error(std::string description) {
  return std::unexpected(Error::json(std::move(description)));
}

std::string type_name(const nlohmann::ordered_json& v) { return v.type_name(); }

// Accepts the string "added" or an object with the single key "detected" whose value is "os",
// "input" or "locale". For example, {"detected":"input"} gives detected(Input), while
// {"detected":"os","x":1} fails the size check. In string form, only "added" is accepted.
Result<EntrySource> read_source(const nlohmann::ordered_json& v) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "added") return EntrySource::added();
    return json_error("`added` or `detected` expected, found `" + s + "`");
  }
  if (!v.is_object())
    return json_error("a source expected, found " + type_name(v));
  if (v.size() != 1 || !v.contains("detected"))
    return json_error("a source object with the single key `detected` expected");
  const auto& d = v.at("detected");
  if (!d.is_string())
    return json_error("a detection source expected, found " + type_name(d));
  const auto& s = d.get_ref<const std::string&>();
  if (auto src = detect_source_from_string(s)) return EntrySource::detected(*src);
  return json_error("one of `os`, `input`, `locale` expected, found `" + s + "`");
}

}  // namespace

std::string_view to_string(DetectSource s) {
  switch (s) {
    case DetectSource::Os: return "os";
    case DetectSource::Input: return "input";
    case DetectSource::Locale: return "locale";
  }
  // Reached only for a value outside the enumeration.
  return "os";
}

// Inverse of to_string; only the exact lowercase names match.
std::optional<DetectSource> detect_source_from_string(std::string_view s) {
  if (s == "os") return DetectSource::Os;
  if (s == "input") return DetectSource::Input;
  if (s == "locale") return DetectSource::Locale;
  return std::nullopt;
}

// Drops codes that do not normalize and any repeats; the first occurrence keeps its place and its
// source.
Profile Profile::from_detected(const std::vector<Detected>& detected) {
  Profile p;
  for (const auto& d : detected) {
    auto code = normalized_code(d.code);
    if (!code || index_of_code(p.entries, *code)) continue;
    p.entries.push_back({std::move(*code), EntrySource::detected(d.source)});
  }
  return p;
}

// Used only when detection produced nothing usable. A fallback that normalizes to a code c gives
// [c, en], one that normalizes to en gives just [en], and an unusable fallback also gives [en].
// Every entry added here is marked as detected from the OS.
Profile Profile::from_detected_with_fallback(const std::vector<Detected>& detected,
                                             std::optional<std::string_view> fallback) {
  Profile p = from_detected(detected);
  if (!p.entries.empty()) return p;
  if (fallback) {
    if (auto code = normalized_code(*fallback))
      p.entries.push_back({std::move(*code), EntrySource::detected(DetectSource::Os)});
  }
  if (!index_of_code(p.entries, "en"))
    p.entries.push_back({"en", EntrySource::detected(DetectSource::Os)});
  return p;
}

// Never removes or reorders entries. An existing detected entry takes the newest detection source,
// an added entry stays added, and new codes are appended at the end.
void Profile::redetect_merge(const std::vector<Detected>& detected) {
  for (const auto& d : detected) {
    auto code = normalized_code(d.code);
    if (!code) continue;
    if (auto i = index_of_code(entries, *code)) {
      if (!entries[*i].source.is_added()) entries[*i].source = EntrySource::detected(d.source);
    } else {
      entries.push_back({std::move(*code), EntrySource::detected(d.source)});
    }
  }
}

std::optional<std::size_t> Profile::find_entry_index(std::string_view text) const {
  const std::string_view trimmed = vo::base::trim(text);
  // An exact match on the trimmed text is tried before resolving it as a code or a name.
  if (auto i = index_of_code(entries, trimmed)) return i;
  auto code = code_of_text(trimmed);
  if (!code) return std::nullopt;
  return index_of_code(entries, *code);
}

// Adding a language already in the profile marks it as added without moving it. The error carries
// the text as given, untrimmed.
Status Profile::add(std::string_view text) {
  auto code = code_of_text(vo::base::trim(text));
  if (!code) return std::unexpected(Error::unknown_language(std::string(text)));
  if (auto i = index_of_code(entries, *code)) {
    entries[*i].source = EntrySource::added();
  } else {
    entries.push_back({std::move(*code), EntrySource::added()});
  }
  return {};
}

Status Profile::remove(std::string_view text) {
  auto i = find_entry_index(text);
  if (!i) return std::unexpected(Error::not_in_profile(std::string(text)));
  // The ptrdiff_t cast suits iterator arithmetic; *i is always a valid index from
  // find_entry_index.
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*i));
  return {};
}

Status Profile::move_up(std::string_view text) {
  auto i = find_entry_index(text);
  if (!i) return std::unexpected(Error::not_in_profile(std::string(text)));
  // Moving the first entry up succeeds without changing anything.
  if (*i > 0) std::swap(entries[*i], entries[*i - 1]);
  return {};
}

Status Profile::move_down(std::string_view text) {
  auto i = find_entry_index(text);
  if (!i) return std::unexpected(Error::not_in_profile(std::string(text)));
  // Moving the last entry down succeeds without changing anything.
  if (*i + 1 < entries.size()) std::swap(entries[*i], entries[*i + 1]);
  return {};
}

Result<std::string> Profile::to_json() const {
  try {
    // ordered_json keeps key order, so the output always lists entries, then max_sample_lines,
    // then preview_panel_width, and the last only when a width is set.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : entries) {
      nlohmann::ordered_json item;
      item["code"] = e.code;
      if (e.source.is_added()) {
        item["source"] = "added";
      } else {
        nlohmann::ordered_json src;
        src["detected"] = std::string(to_string(e.source.detected_from));
        item["source"] = std::move(src);
      }
      list.push_back(std::move(item));
    }
    nlohmann::ordered_json doc;
    doc["entries"] = std::move(list);
    doc["max_sample_lines"] = max_sample_lines;
    if (preview_panel_width) doc["preview_panel_width"] = *preview_panel_width;
    // Indented by two spaces; the shape matches what from_json reads.
    return doc.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return json_error(vo::base::json_problem(e));
  }
}

Result<Profile> Profile::from_json(std::string_view text) {
  auto parsed = vo::base::parse_json_strict(text);
  if (!parsed) return json_error(std::move(parsed.error().message));
  const nlohmann::ordered_json& doc = *parsed;
  if (!doc.is_object())
    return json_error("a profile object expected, found " + type_name(doc));

  // Decode the whole document before any code is looked at, so that a malformed file is
  // always a JSON error whatever its codes are.
  struct Raw {
    std::string code;
    EntrySource source;
  };
  std::vector<Raw> raw;
  // When the key is absent, the default line count is used.
  std::uint8_t lines = kDefaultSampleLines;
  // A missing "entries" key gives an empty profile rather than an error.
  if (auto it = doc.find("entries"); it != doc.end()) {
    if (!it->is_array())
      return json_error("an array of entries expected, found " + type_name(*it));
    for (const auto& item : *it) {
      if (!item.is_object())
        return json_error("an entry object expected, found " + type_name(item));
      auto code = item.find("code");
      if (code == item.end()) return json_error("the key `code` is missing");
      if (!code->is_string())
        return json_error("a string expected for `code`, found " + type_name(*code));
      auto src = item.find("source");
      if (src == item.end()) return json_error("the key `source` is missing");
      VO_TRY_LET(source, read_source(*src));
      raw.push_back({code->get<std::string>(), *source});
    }
  }
  if (auto it = doc.find("max_sample_lines"); it != doc.end()) {
    if (!it->is_number_integer())
      return json_error("an integer expected for `max_sample_lines`, found " + type_name(*it));
    // The sign is checked first, so a negative value is never read as unsigned. For example, -1
    // and 256 are rejected, and 0 is accepted here but replaced by the default below.
    const bool negative = it->is_number_integer() && !it->is_number_unsigned() &&
                          it->get<std::int64_t>() < 0;
    if (negative || it->get<std::uint64_t>() > 255)
      return json_error("an integer from 0 to 255 expected for `max_sample_lines`, found " + it->dump());
    lines = static_cast<std::uint8_t>(it->get<std::uint64_t>());
  }

  // Older profiles have no width: the panel opens at its default.
  std::optional<float> panel_width;
  if (auto it = doc.find("preview_panel_width"); it != doc.end()) {
    if (!it->is_number())
      return json_error("a number expected for `preview_panel_width`, found " + type_name(*it));
    const double w = it->get<double>();
    // Rejects NaN, infinities, zero, negatives and values above kMaxPanelWidth.
    if (!std::isfinite(w) || w <= 0.0 || w > kMaxPanelWidth)
      return json_error("a width above 0 and up to 100000 expected for `preview_panel_width`, found " + it->dump());
    // Stored as float, so the width is narrowed from the parsed double.
    panel_width = static_cast<float>(w);
  }

  Profile p;
  p.max_sample_lines = lines == 0 ? kDefaultSampleLines : lines;
  p.preview_panel_width = panel_width;
  // Codes are normalized only after the whole document has passed its checks. An unknown code is
  // reported as unknown_language, not as a JSON error.
  for (auto& r : raw) {
    auto code = normalized_code(r.code);
    if (!code) return std::unexpected(Error::unknown_language(r.code));
    // A repeated code keeps the first entry's position; if any copy is added, that entry becomes
    // added.
    if (auto i = index_of_code(p.entries, *code)) {
      if (r.source.is_added()) p.entries[*i].source = EntrySource::added();
      continue;
    }
    p.entries.push_back({std::move(*code), r.source});
  }
  return p;
}

// Codes in profile order.
std::vector<std::string> Profile::codes() const {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.code);
  return out;
}

}  // namespace vo::langs
