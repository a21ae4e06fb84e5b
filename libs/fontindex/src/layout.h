#pragma once
// OpenType layout inspection: walks a GSUB or GPOS table once, refusing structures a shaper
// could overrun or loop on, and reports its feature tags and the tags the `arab` script uses.
// Arabic readiness is derived from the two `arab` sets.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vo/fontindex/error.h"
#include "vo/fontindex/limits.h"
#include "vo/fontindex/model.h"

namespace vo::fontindex {

struct LayoutInspection {
  // Every FeatureList tag, sorted by bytes, without duplicates.
  std::vector<std::string> features;
  // Tags reachable from the `arab` script's language systems whose features have lookups;
  // sorted, without duplicates.
  std::vector<std::string> arab;
  // GSUB only: the UI name IDs of stylistic sets and character variants, sorted by tag.
  std::vector<FeatureName> names;
  friend bool operator==(const LayoutInspection&, const LayoutInspection&) = default;
};

// Walks one table's raw bytes. `is_gsub` picks the GSUB (true) or GPOS (false) lookup types.
// Every record loop charges `budget`; any structural fault is a malformed-font error, and too
// deep or cyclic lookup nesting the LookupNesting limit error.
Result<LayoutInspection> inspect(std::span<const std::uint8_t> table, bool is_gsub,
                                 Budget& budget);

// What a face's layout tables give its record.
struct FaceLayout {
  Features features;
  std::vector<std::string> gsub_arab;
  std::vector<std::string> gpos_arab;
  friend bool operator==(const FaceLayout&, const FaceLayout&) = default;
};

// GSUB first, then GPOS. A table that is not in the face's directory is nullopt and gives an
// empty list and set; a table that is present is inspected even when it is empty (and then
// fails), so a zero-length GSUB is not mistaken for an absent one.
Result<FaceLayout> inspect_layout(std::optional<std::span<const std::uint8_t>> gsub,
                                  std::optional<std::span<const std::uint8_t>> gpos,
                                  Budget& budget);

// Readiness from the GSUB `arab` set and the GPOS `arab` set.
ArabicReadiness arabic_readiness(std::span<const std::string> gsub_arab,
                                 std::span<const std::string> gpos_arab);

// The record's `arabic` field: readiness when the face's script coverage has an "Arab" entry
// with covered characters, otherwise nothing.
std::optional<ArabicReadiness> arabic_for_face(const FaceLayout& layout,
                                               std::span<const ScriptCoverage> scripts);

}  // namespace vo::fontindex
