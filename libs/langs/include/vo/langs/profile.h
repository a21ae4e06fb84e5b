#pragma once
// The user's ordered list of languages, each with where it came from, plus the number of
// sample lines a family card shows. Every code is spelled as the catalogue spells it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vo/langs/error.h"

namespace vo::langs {

// Where a detected language came from, in this order of precedence.
enum class DetectSource : std::uint8_t { Os, Input, Locale };

// "os", "input", "locale"
std::string_view to_string(DetectSource s);
std::optional<DetectSource> detect_source_from_string(std::string_view s);

// Either added by the user, or detected from one of the sources.
struct EntrySource {
  enum class Kind : std::uint8_t { Added, Detected };
  Kind kind = Kind::Added;
  DetectSource detected_from = DetectSource::Os;  // meaningful when kind is Detected

  static constexpr EntrySource added() { return {}; }
  static constexpr EntrySource detected(DetectSource s) { return {Kind::Detected, s}; }
  constexpr bool is_added() const { return kind == Kind::Added; }
  friend bool operator==(const EntrySource& a, const EntrySource& b) {
    return a.kind == b.kind && (a.kind == Kind::Added || a.detected_from == b.detected_from);
  }
};

struct ProfileEntry {
  std::string code;
  EntrySource source;
  friend bool operator==(const ProfileEntry&, const ProfileEntry&) = default;
};

// One detected language: a catalogue code and the source that named it first.
struct Detected {
  std::string code;
  DetectSource source = DetectSource::Os;
  friend bool operator==(const Detected&, const Detected&) = default;
};

struct Profile {
  static constexpr std::uint8_t kDefaultSampleLines = 4;
  // Largest serialised profile that storage accepts; kept here so the two agree.
  static constexpr std::size_t kMaxJsonBytes = 262'144;

  std::vector<ProfileEntry> entries;
  std::uint8_t max_sample_lines = kDefaultSampleLines;
  // The preview panel's width as the user dragged it (points); none: the window's default.
  std::optional<float> preview_panel_width;
  static constexpr float kMaxPanelWidth = 100'000.0f;

  // Codes in detection order, duplicates and unknown codes passed over; may be empty.
  static Profile from_detected(const std::vector<Detected>& detected);
  // As from_detected, but never empty: the fallback locale's language, then "en".
  static Profile from_detected_with_fallback(const std::vector<Detected>& detected,
                                             std::optional<std::string_view> fallback);

  // Detected codes refresh the source of existing entries (added ones stay added) or are
  // appended; nothing is removed or reordered.
  void redetect_merge(const std::vector<Detected>& detected);

  // The entry a typed code, tag or language name refers to.
  std::optional<std::size_t> find_entry_index(std::string_view text) const;

  Status add(std::string_view text);
  Status remove(std::string_view text);
  Status move_up(std::string_view text);
  Status move_down(std::string_view text);

  // Two-space pretty JSON, "entries" before "max_sample_lines", then "preview_panel_width"
  // when set; no final line break.
  Result<std::string> to_json() const;
  // Duplicate keys, wrong types and out-of-range values fail with the JSON kind; a code
  // outside the catalogue fails with unknown language.
  static Result<Profile> from_json(std::string_view text);

  std::vector<std::string> codes() const;

  friend bool operator==(const Profile&, const Profile&) = default;
};

}  // namespace vo::langs
