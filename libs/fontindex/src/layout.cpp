// Sections: constants · the walker · lookups · nesting · features and scripts · entry points
#include "layout.h"

#include <cctype>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "vo/fontindex/reader.h"
#include "vo/base/try.h"

namespace vo::fontindex {
namespace {

// ---- constants ----------------------------------------------------------------------------------

// The lookup types the walk treats specially; everything else up to max_type is a leaf.
struct LookupTypes {
  std::uint16_t max_type;
  std::uint16_t context;
  std::uint16_t chaining;
  std::uint16_t extension;
};
constexpr LookupTypes kGsubTypes{8, 5, 6, 7};
constexpr LookupTypes kGposTypes{9, 7, 8, 9};

constexpr std::uint16_t kUseMarkFilteringSet = 0x0010;
constexpr std::uint16_t kNoRequiredFeature = 0xFFFF;

// Loops that are not charged per item (rule sets, rules, feature lookup indices, language
// systems) still read the clock this often: their counts multiply, and a hostile table could
// otherwise spend far longer than the wall-clock budget between two charged items.
constexpr std::uint32_t kClockStride = 4096;

std::unexpected<Error> fail(const char* description) {
  return std::unexpected(Error::malformed(description));
}

struct Lookup {
  std::uint32_t depth = 1;             // 1 + extension hops to the deepest subtable
  std::vector<std::uint16_t> refs;     // lookups its context rules call, sorted, unique
};

// ---- the walker ---------------------------------------------------------------------------------

class Walker {
 public:
  Walker(std::span<const std::uint8_t> bytes, bool is_gsub, Budget& budget)
      : r_(bytes),
        is_gsub_(is_gsub),
        types_(is_gsub ? kGsubTypes : kGposTypes),
        budget_(budget),
        limit_(budget.limits().max_lookup_nesting) {}

  Result<LayoutInspection> run();

 private:
  // Position of `offset` counted from `base`; it may point at the end but not past it.
  Result<std::size_t> target(std::size_t base, std::uint64_t offset) const {
    if (offset > std::numeric_limits<std::size_t>::max() - base) return fail("offset overflow");
    const std::size_t pos = base + static_cast<std::size_t>(offset);
    if (pos > r_.size()) return fail("table offset");
    return pos;
  }
  // Same, for an offset the structure cannot do without.
  Result<std::size_t> required(std::size_t base, std::uint64_t offset) const {
    if (offset == 0) return fail("null required layout offset");
    return target(base, offset);
  }
  Result<std::string> tag(std::size_t at) const {
    VO_TRY_LET(b, r_.bytes_at(at, 4));
    for (std::uint8_t c : *b)
      if (c < 0x20 || c > 0x7E) return fail("non-ASCII table/feature tag");
    return std::string(b->begin(), b->end());
  }
  Status nesting_error(std::uint64_t reached) const {
    return std::unexpected(Error::limit(LimitKind::LookupNesting, limit_, reached));
  }
  Status pulse() {
    if (++pulse_ % kClockStride == 0) return budget_.check();
    return {};
  }

  Status walk_lookups(std::uint16_t offset);
  Result<std::uint32_t> walk_subtable(std::size_t at, std::uint16_t type, std::uint32_t depth,
                                      Lookup& lookup);
  Status walk_context(std::size_t at, bool chaining, Lookup& lookup);
  Status walk_rule(std::size_t at, bool chaining, Lookup& lookup);
  Status walk_records(std::size_t at, std::uint16_t count, std::uint16_t input_count,
                      Lookup& lookup);
  Status walk_leaf(std::size_t at, std::uint16_t type);
  Status check_nesting();
  Result<std::uint32_t> nest(std::size_t index, std::uint32_t above);
  Status walk_features(std::uint16_t offset);
  void ui_name(const std::string& tag, std::size_t feature);
  Status walk_scripts(std::uint16_t offset);
  Status walk_lang_sys(std::size_t at, bool arab);

  Reader r_;
  bool is_gsub_;
  LookupTypes types_;
  Budget& budget_;
  std::uint32_t limit_;
  std::uint32_t pulse_ = 0;

  std::vector<Lookup> lookups_;
  std::vector<bool> ref_seen_;  // lookups already in the current lookup's refs
  std::vector<std::optional<std::uint32_t>> memo_;
  std::vector<bool> visiting_;

  std::vector<std::string> feature_tags_;
  std::vector<bool> feature_has_lookups_;
  std::vector<bool> feature_in_arab_;
  std::vector<FeatureName> names_;
};

Result<LayoutInspection> Walker::run() {
  Reader header(r_.data());
  VO_TRY_LET(major, header.u16());
  if (*major != 1) return fail("layout version");
  VO_TRY_LET(minor, header.u16());
  if (*minor > 1) return fail("layout version");
  // A 1.1 table's FeatureVariations can only swap in features the FeatureList already holds.
  std::uint16_t script_list = 0, feature_list = 0, lookup_list = 0;
  VO_TRY(header.read(script_list, feature_list, lookup_list));

  VO_TRY(walk_lookups(lookup_list));
  VO_TRY(check_nesting());
  VO_TRY(walk_features(feature_list));
  VO_TRY(walk_scripts(script_list));

  LayoutInspection out;
  out.features = feature_tags_;
  std::sort(out.features.begin(), out.features.end());
  out.features.erase(std::unique(out.features.begin(), out.features.end()), out.features.end());
  for (std::size_t i = 0; i < feature_tags_.size(); ++i)
    if (feature_in_arab_[i]) out.arab.push_back(feature_tags_[i]);
  out.names = std::move(names_);
  std::sort(out.names.begin(), out.names.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
  std::sort(out.arab.begin(), out.arab.end());
  out.arab.erase(std::unique(out.arab.begin(), out.arab.end()), out.arab.end());
  return out;
}

// ---- lookups ------------------------------------------------------------------------------------

Status Walker::walk_lookups(std::uint16_t offset) {
  // Fonts without lookups (stub tables of many Noto fonts) leave the LookupList offset null;
  // they are read as an empty list, and a feature that still names a lookup fails below.
  if (offset == 0) return {};
  VO_TRY_LET(list, target(0, offset));
  VO_TRY_LET(count, r_.u16_at(*list));
  lookups_.resize(*count);
  ref_seen_.assign(std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1, false);
  for (std::size_t i = 0; i < *count; ++i) {
    VO_TRY(budget_.tick());
    VO_TRY_LET(lookup_offset, r_.u16_at(*list + 2 + 2 * i));
    VO_TRY_LET(at, required(*list, *lookup_offset));
    VO_TRY(r_.need(*at, 6));
    const std::uint16_t type = *r_.u16_at(*at);
    const std::uint16_t flag = *r_.u16_at(*at + 2);
    const std::uint16_t subtables = *r_.u16_at(*at + 4);
    if (subtables == 0) return fail("empty layout lookup");
    if (flag & kUseMarkFilteringSet) {
      VO_TRY(r_.need(*at + 6 + 2 * std::size_t{subtables}, 2));
    }
    Lookup& lookup = lookups_[i];
    std::uint32_t depth = 1;
    for (std::size_t j = 0; j < subtables; ++j) {
      VO_TRY_LET(sub_offset, r_.u16_at(*at + 6 + 2 * j));
      VO_TRY_LET(sub, required(*at, *sub_offset));
      VO_TRY_LET(reached, walk_subtable(*sub, type, 1, lookup));
      depth = std::max(depth, *reached);
    }
    lookup.depth = depth;
    for (std::uint16_t ref : lookup.refs) ref_seen_[ref] = false;
    std::sort(lookup.refs.begin(), lookup.refs.end());
    for (std::uint16_t ref : lookup.refs)
      if (ref >= *count) return fail("context lookup index");
  }
  return {};
}

Result<std::uint32_t> Walker::walk_subtable(std::size_t at, std::uint16_t type,
                                            std::uint32_t depth, Lookup& lookup) {
  VO_TRY(budget_.tick());
  if (depth > limit_) return std::unexpected(nesting_error(depth).error());
  if (type == 0 || type > types_.max_type) return fail("lookup type");

  if (type == types_.extension) {
    VO_TRY_LET(format, r_.u16_at(at));
    if (*format != 1) return fail("extension format");
    VO_TRY_LET(inner_type, r_.u16_at(at + 2));
    if (*inner_type == types_.extension) return fail("nested extension lookup");
    VO_TRY_LET(offset, r_.u32_at(at + 4));
    if (*offset < 8) return fail("extension offset");
    VO_TRY_LET(inner, target(at, *offset));
    VO_TRY(budget_.tick());
    return walk_subtable(*inner, *inner_type, depth + 1, lookup);
  }

  VO_TRY((type == types_.context || type == types_.chaining)
             ? walk_context(at, type == types_.chaining, lookup)
             : walk_leaf(at, type));
  return depth;
}

Status Walker::walk_context(std::size_t at, bool chaining, Lookup& lookup) {
  VO_TRY_LET(format, r_.u16_at(at));
  std::size_t count_at = 0;
  switch (*format) {
    case 1:
      count_at = at + 4;
      break;
    case 2:
      count_at = at + (chaining ? 10 : 6);
      break;
    case 3: {
      if (!chaining) {
        VO_TRY_LET(glyphs, r_.u16_at(at + 2));
        if (*glyphs == 0) return fail("empty context");
        VO_TRY_LET(records, r_.u16_at(at + 4));
        return walk_records(at + 6 + 2 * std::size_t{*glyphs}, *records, *glyphs, lookup);
      }
      VO_TRY_LET(backtrack, r_.u16_at(at + 2));
      std::size_t q = at + 4 + 2 * std::size_t{*backtrack};
      VO_TRY_LET(input, r_.u16_at(q));
      if (*input == 0) return fail("empty chaining context");
      q += 2 + 2 * std::size_t{*input};
      VO_TRY_LET(lookahead, r_.u16_at(q));
      q += 2 + 2 * std::size_t{*lookahead};
      VO_TRY_LET(records, r_.u16_at(q));
      return walk_records(q + 2, *records, *input, lookup);
    }
    default:
      return fail("context format");
  }

  VO_TRY_LET(sets, r_.u16_at(count_at));
  for (std::size_t k = 0; k < *sets; ++k) {
    VO_TRY(pulse());
    VO_TRY_LET(set_offset, r_.u16_at(count_at + 2 + 2 * k));
    if (*set_offset == 0) continue;  // glyphs or classes without rules
    VO_TRY_LET(set, target(at, *set_offset));
    VO_TRY_LET(rules, r_.u16_at(*set));
    for (std::size_t m = 0; m < *rules; ++m) {
      VO_TRY(pulse());
      VO_TRY_LET(rule_offset, r_.u16_at(*set + 2 + 2 * m));
      VO_TRY_LET(rule, required(*set, *rule_offset));
      VO_TRY(walk_rule(*rule, chaining, lookup));
    }
  }
  return {};
}

Status Walker::walk_rule(std::size_t at, bool chaining, Lookup& lookup) {
  if (!chaining) {
    VO_TRY_LET(glyphs, r_.u16_at(at));
    if (*glyphs == 0) return fail("empty context");
    VO_TRY_LET(records, r_.u16_at(at + 2));
    // The first input glyph is the one the coverage or class matched, so it is not stored.
    return walk_records(at + 4 + 2 * (std::size_t{*glyphs} - 1), *records, *glyphs, lookup);
  }
  VO_TRY_LET(backtrack, r_.u16_at(at));
  std::size_t q = at + 2 + 2 * std::size_t{*backtrack};
  VO_TRY_LET(input, r_.u16_at(q));
  if (*input == 0) return fail("empty chaining context");
  q += 2 + 2 * (std::size_t{*input} - 1);
  VO_TRY_LET(lookahead, r_.u16_at(q));
  q += 2 + 2 * std::size_t{*lookahead};
  VO_TRY_LET(records, r_.u16_at(q));
  return walk_records(q + 2, *records, *input, lookup);
}

Status Walker::walk_records(std::size_t at, std::uint16_t count, std::uint16_t input_count,
                            Lookup& lookup) {
  for (std::size_t i = 0; i < count; ++i) {
    VO_TRY(budget_.tick());
    VO_TRY(r_.need(at + 4 * i, 4));
    const std::uint16_t sequence_index = *r_.u16_at(at + 4 * i);
    const std::uint16_t lookup_index = *r_.u16_at(at + 4 * i + 2);
    if (sequence_index >= input_count) return fail("context sequence index");
    // Rules of one lookup call the same few lookups over and over; keep each once.
    if (!ref_seen_[lookup_index]) {
      ref_seen_[lookup_index] = true;
      lookup.refs.push_back(lookup_index);
    }
  }
  return {};
}

Status Walker::walk_leaf(std::size_t at, std::uint16_t type) {
  const std::size_t avail = r_.size() - at;
  const std::uint16_t format = r_.u16_at(at).value_or(0);
  const bool one_or_two = format == 1 || format == 2;
  // The smallest header each leaf type can have, and the formats it may take.
  std::size_t header = 0;
  bool known = false;
  if (is_gsub_) {
    switch (type) {
      case 1:  // single substitution: delta or substitute array, both 6-byte headers
        known = avail >= 4 && one_or_two;
        header = 6;
        break;
      case 2:
      case 3:
      case 4:
        known = avail >= 6 && format == 1;
        header = 6;
        break;
      default:  // 8, reverse chaining single
        known = avail >= 10 && format == 1;
        header = 10;
        break;
    }
  } else {
    switch (type) {
      case 1:  // single adjustment: one value format, then (format 2) a value count
        known = avail >= 4 && one_or_two;
        header = format == 1 ? 6 : 8;
        break;
      case 2:  // pair adjustment: pair sets (format 1) or two class definitions (format 2)
        known = avail >= 4 && one_or_two;
        header = format == 1 ? 10 : 16;
        break;
      case 3:
        known = avail >= 6 && format == 1;
        header = 6;
        break;
      default:  // 4, 5, 6: mark attachment
        known = avail >= 12 && format == 1;
        header = 12;
        break;
    }
  }
  if (!known || avail < header) return fail("layout leaf header");

  const std::uint16_t coverage_offset = *r_.u16_at(at + 2);
  VO_TRY_LET(coverage, required(at, coverage_offset));
  VO_TRY_LET(coverage_format, r_.u16_at(*coverage));
  if (*coverage_format != 1 && *coverage_format != 2) return fail("layout coverage format");
  VO_TRY_LET(items, r_.u16_at(*coverage + 2));
  const std::size_t item_size = *coverage_format == 1 ? 2 : 6;
  if (!r_.in_bounds(*coverage, 4 + item_size * *items)) return fail("layout coverage format");
  return {};
}

// ---- nesting ------------------------------------------------------------------------------------

Status Walker::check_nesting() {
  memo_.assign(lookups_.size(), std::nullopt);
  visiting_.assign(lookups_.size(), false);
  for (std::size_t i = 0; i < lookups_.size(); ++i)
    VO_TRY(nest(i, 0));
  return {};
}

// Depth of lookup `index` with its callees; `above` is the depth of the callers on this path.
// A memoised depth is checked against the path too, so the verdict does not depend on which
// lookup happened to be reached first.
Result<std::uint32_t> Walker::nest(std::size_t index, std::uint32_t above) {
  VO_TRY(budget_.tick());
  if (index >= lookups_.size()) return fail("lookup index");
  if (visiting_[index]) return std::unexpected(nesting_error(std::uint64_t{limit_} + 1).error());
  if (memo_[index]) {
    const std::uint32_t reached = above + *memo_[index];
    if (reached > limit_) return std::unexpected(nesting_error(reached).error());
    return *memo_[index];
  }
  const Lookup& lookup = lookups_[index];
  const std::uint32_t here = above + lookup.depth;
  if (here > limit_) return std::unexpected(nesting_error(here).error());
  visiting_[index] = true;
  std::uint32_t deepest = 0;
  for (std::uint16_t ref : lookup.refs) {
    VO_TRY_LET(d, nest(ref, here));
    deepest = std::max(deepest, *d);
  }
  visiting_[index] = false;
  memo_[index] = lookup.depth + deepest;
  return *memo_[index];
}

// ---- features and scripts -----------------------------------------------------------------------

Status Walker::walk_features(std::uint16_t offset) {
  VO_TRY_LET(list, required(0, offset));
  VO_TRY_LET(count, r_.u16_at(*list));
  for (std::size_t i = 0; i < *count; ++i) {
    VO_TRY(budget_.tick());
    const std::size_t record = *list + 2 + 6 * i;
    VO_TRY_LET(feature_tag, tag(record));
    VO_TRY_LET(feature_offset, r_.u16_at(record + 4));
    VO_TRY_LET(feature, required(*list, *feature_offset));
    VO_TRY_LET(indices, r_.u16_at(*feature + 2));
    for (std::size_t k = 0; k < *indices; ++k) {
      VO_TRY(pulse());
      VO_TRY_LET(index, r_.u16_at(*feature + 4 + 2 * k));
      if (*index >= lookups_.size()) return fail("feature lookup index");
    }
    if (is_gsub_) ui_name(*feature_tag, *feature);
    feature_tags_.push_back(std::move(*feature_tag));
    feature_has_lookups_.push_back(*indices != 0);
  }
  feature_in_arab_.assign(feature_tags_.size(), false);
  return {};
}

// A stylistic set's or character variant's FeatureParams: a version or format of 0, then the UI
// name ID (font-specific IDs are 256 to 32767). Damaged parameters only lose the name: shapers
// ignore them too.
void Walker::ui_name(const std::string& tag, std::size_t feature) {
  const bool digits = std::isdigit(static_cast<unsigned char>(tag[2])) && std::isdigit(static_cast<unsigned char>(tag[3]));
  const int number = digits ? (tag[2] - '0') * 10 + (tag[3] - '0') : 0;
  const bool ss = tag.starts_with("ss") && number >= 1 && number <= 20;
  const bool cv = tag.starts_with("cv") && number >= 1;
  if (!ss && !cv) return;
  const auto params_offset = r_.u16_at(feature);
  if (!params_offset || *params_offset == 0) return;
  const auto params = target(feature, *params_offset);
  if (!params) return;
  const auto version = r_.u16_at(*params);
  const auto name_id = r_.u16_at(*params + 2);
  if (!version || !name_id || *version != 0 || *name_id < 256 || *name_id > 32767) return;
  for (const FeatureName& n : names_)
    if (n.tag == tag) return;
  names_.push_back({tag, *name_id});
}

Status Walker::walk_scripts(std::uint16_t offset) {
  VO_TRY_LET(list, required(0, offset));
  VO_TRY_LET(count, r_.u16_at(*list));
  for (std::size_t i = 0; i < *count; ++i) {
    VO_TRY(budget_.tick());
    const std::size_t record = *list + 2 + 6 * i;
    VO_TRY_LET(script_tag, tag(record));
    VO_TRY_LET(script_offset, r_.u16_at(record + 4));
    VO_TRY_LET(script, required(*list, *script_offset));
    const bool arab = *script_tag == "arab";

    VO_TRY_LET(default_lang_sys, r_.u16_at(*script));
    if (*default_lang_sys != 0) {
      VO_TRY_LET(at, target(*script, *default_lang_sys));
      VO_TRY(walk_lang_sys(*at, arab));
    }
    VO_TRY_LET(lang_systems, r_.u16_at(*script + 2));
    for (std::size_t j = 0; j < *lang_systems; ++j) {
      VO_TRY(pulse());
      VO_TRY_LET(lang_offset, r_.u16_at(*script + 4 + 6 * j + 4));
      VO_TRY_LET(at, required(*script, *lang_offset));
      VO_TRY(walk_lang_sys(*at, arab));
    }
  }
  return {};
}

Status Walker::walk_lang_sys(std::size_t at, bool arab) {
  VO_TRY_LET(indices, r_.u16_at(at + 4));
  VO_TRY(r_.need(at, 6 + 2 * std::size_t{*indices}));
  const std::uint16_t required_index = *r_.u16_at(at + 2);
  auto visit = [&](std::uint16_t index) -> Status {
    VO_TRY(budget_.tick());
    if (index >= feature_tags_.size()) return fail("language feature index");
    if (arab && feature_has_lookups_[index]) feature_in_arab_[index] = true;
    return {};
  };
  for (std::size_t k = 0; k < *indices; ++k)
    VO_TRY(visit(*r_.u16_at(at + 6 + 2 * k)));
  if (required_index != kNoRequiredFeature) return visit(required_index);
  return {};
}

// ---- entry points -------------------------------------------------------------------------------

bool contains(std::span<const std::string> set, std::string_view tag) {
  return std::find(set.begin(), set.end(), tag) != set.end();
}

}  // namespace

Result<LayoutInspection> inspect(std::span<const std::uint8_t> table, bool is_gsub,
                                 Budget& budget) {
  return Walker(table, is_gsub, budget).run();
}

Result<FaceLayout> inspect_layout(std::optional<std::span<const std::uint8_t>> gsub,
                                  std::optional<std::span<const std::uint8_t>> gpos,
                                  Budget& budget) {
  FaceLayout out;
  if (gsub) {
    VO_TRY_LET(r, inspect(*gsub, true, budget));
    out.features.gsub = std::move(r->features);
    out.features.names = std::move(r->names);
    out.gsub_arab = std::move(r->arab);
  }
  if (gpos) {
    VO_TRY_LET(r, inspect(*gpos, false, budget));
    out.features.gpos = std::move(r->features);
    out.gpos_arab = std::move(r->arab);
  }
  return out;
}

ArabicReadiness arabic_readiness(std::span<const std::string> gsub_arab,
                                 std::span<const std::string> gpos_arab) {
  ArabicReadiness r;
  r.init_medi_fina = contains(gsub_arab, "init") && contains(gsub_arab, "medi") &&
                     contains(gsub_arab, "fina");
  r.joining = r.init_medi_fina;
  r.rlig = contains(gsub_arab, "rlig");
  r.mark = contains(gpos_arab, "mark");
  r.verdict = r.rlig && r.init_medi_fina && r.mark ? ArabicVerdict::Ready
                                                    : ArabicVerdict::MissingFeatures;
  return r;
}

std::optional<ArabicReadiness> arabic_for_face(const FaceLayout& layout,
                                               std::span<const ScriptCoverage> scripts) {
  const bool covers_arabic = std::any_of(scripts.begin(), scripts.end(), [](const auto& s) {
    return s.script == "Arab" && s.covered > 0;
  });
  if (!covers_arabic) return std::nullopt;
  return arabic_readiness(layout.gsub_arab, layout.gpos_arab);
}

}  // namespace vo::fontindex
