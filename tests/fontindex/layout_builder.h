#pragma once
// Builds GSUB and GPOS tables byte by byte for tests: a script list, a feature list and a
// lookup list laid out one after another, with subtables given as raw blobs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vo::fontindex::layout_test {

using Blob = std::vector<std::uint8_t>;

inline void u16(Blob& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void u32(Blob& b, std::uint32_t v) {
  u16(b, v >> 16);
  u16(b, v & 0xFFFF);
}
inline void tag(Blob& b, const std::string& t) {
  for (char c : t) b.push_back(static_cast<std::uint8_t>(c));
}
inline void set16(Blob& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void append(Blob& b, const Blob& tail) { b.insert(b.end(), tail.begin(), tail.end()); }

struct LangSys {
  std::vector<std::uint16_t> features;
  std::uint16_t required = 0xFFFF;
};
struct Script {
  std::string tag;
  std::optional<LangSys> default_lang_sys;
  std::vector<LangSys> lang_systems = {};
};
struct Feature {
  std::string tag;
  std::vector<std::uint16_t> lookups;
};
struct Lookup {
  std::uint16_t type;
  std::vector<Blob> subtables;
  std::uint16_t flag = 0;
  std::optional<std::uint16_t> mark_filtering_set = std::nullopt;
};
struct TableSpec {
  std::vector<Script> scripts;
  std::vector<Feature> features;
  std::vector<Lookup> lookups;
  std::uint16_t major = 1;
  std::uint16_t minor = 0;
};

inline Blob lang_sys(const LangSys& l) {
  Blob b;
  u16(b, 0);  // lookupOrder
  u16(b, l.required);
  u16(b, static_cast<std::uint32_t>(l.features.size()));
  for (auto f : l.features) u16(b, f);
  return b;
}

inline Blob script_list(const std::vector<Script>& scripts) {
  Blob head, body;
  const std::size_t head_size = 2 + 6 * scripts.size();
  u16(head, static_cast<std::uint32_t>(scripts.size()));
  for (auto& s : scripts) {
    tag(head, s.tag);
    u16(head, static_cast<std::uint32_t>(head_size + body.size()));
    Blob st, tail;
    const std::size_t st_size = 4 + 6 * s.lang_systems.size();
    if (s.default_lang_sys) {
      u16(st, static_cast<std::uint32_t>(st_size + tail.size()));
      append(tail, lang_sys(*s.default_lang_sys));
    } else {
      u16(st, 0);
    }
    u16(st, static_cast<std::uint32_t>(s.lang_systems.size()));
    for (auto& l : s.lang_systems) {
      tag(st, "dflt");
      u16(st, static_cast<std::uint32_t>(st_size + tail.size()));
      append(tail, lang_sys(l));
    }
    append(st, tail);
    append(body, st);
  }
  append(head, body);
  return head;
}

inline Blob feature_list(const std::vector<Feature>& features) {
  Blob head, body;
  const std::size_t head_size = 2 + 6 * features.size();
  u16(head, static_cast<std::uint32_t>(features.size()));
  for (auto& f : features) {
    tag(head, f.tag);
    u16(head, static_cast<std::uint32_t>(head_size + body.size()));
    u16(body, 0);  // featureParams
    u16(body, static_cast<std::uint32_t>(f.lookups.size()));
    for (auto l : f.lookups) u16(body, l);
  }
  append(head, body);
  return head;
}

inline Blob lookup(const Lookup& l) {
  Blob b;
  u16(b, l.type);
  u16(b, l.flag);
  u16(b, static_cast<std::uint32_t>(l.subtables.size()));
  const std::size_t head_size = 6 + 2 * l.subtables.size() + (l.mark_filtering_set ? 2 : 0);
  Blob tail;
  for (auto& s : l.subtables) {
    u16(b, static_cast<std::uint32_t>(head_size + tail.size()));
    append(tail, s);
  }
  if (l.mark_filtering_set) u16(b, *l.mark_filtering_set);
  append(b, tail);
  return b;
}

inline Blob lookup_list(const std::vector<Lookup>& lookups) {
  Blob head, body;
  const std::size_t head_size = 2 + 2 * lookups.size();
  u16(head, static_cast<std::uint32_t>(lookups.size()));
  for (auto& l : lookups) {
    u16(head, static_cast<std::uint32_t>(head_size + body.size()));
    append(body, lookup(l));
  }
  append(head, body);
  return head;
}

// Header, then ScriptList, FeatureList and LookupList in that order.
inline Blob table(const TableSpec& t) {
  Blob scripts = script_list(t.scripts);
  Blob features = feature_list(t.features);
  Blob lookups = lookup_list(t.lookups);
  const std::size_t header = t.minor == 1 ? 14 : 10;
  Blob b;
  u16(b, t.major);
  u16(b, t.minor);
  u16(b, static_cast<std::uint32_t>(header));
  u16(b, static_cast<std::uint32_t>(header + scripts.size()));
  u16(b, static_cast<std::uint32_t>(header + scripts.size() + features.size()));
  if (t.minor == 1) u32(b, 0);  // no FeatureVariations
  append(b, scripts);
  append(b, features);
  append(b, lookups);
  return b;
}

// Where the header says the LookupList starts.
inline std::size_t lookup_list_at(const Blob& table) { return (table[8] << 8) | table[9]; }
inline std::size_t feature_list_at(const Blob& table) { return (table[6] << 8) | table[7]; }
inline std::size_t script_list_at(const Blob& table) { return (table[4] << 8) | table[5]; }

// --- Subtables -------------------------------------------------------------------------

// Coverage format 1 over the given glyphs.
inline Blob coverage(std::vector<std::uint16_t> glyphs = {1}) {
  Blob b;
  u16(b, 1);
  u16(b, static_cast<std::uint32_t>(glyphs.size()));
  for (auto g : glyphs) u16(b, g);
  return b;
}

// A leaf with `header` bytes (format first, coverage offset second, the rest zero) and a
// coverage table right after the header.
inline Blob leaf(std::uint16_t format, std::size_t header, Blob cov = coverage()) {
  Blob b(header, 0);
  set16(b, 0, format);
  set16(b, 2, static_cast<std::uint32_t>(header));
  append(b, cov);
  return b;
}
inline Blob single_subst() { return leaf(1, 6); }   // GSUB 1
inline Blob ligature_subst() { return leaf(1, 6); }  // GSUB 4
inline Blob mark_to_base() { return leaf(1, 12); }  // GPOS 4
inline Blob pair_pos() { return leaf(1, 10); }      // GPOS 2

struct SeqLookup {
  std::uint16_t sequence_index;
  std::uint16_t lookup_index;
};

// Context format 3 with `glyphs` input positions.
inline Blob context3(std::uint16_t glyphs, const std::vector<SeqLookup>& records) {
  Blob b;
  u16(b, 3);
  u16(b, glyphs);
  u16(b, static_cast<std::uint32_t>(records.size()));
  const std::size_t cov_at = 6 + 2 * glyphs + 4 * records.size();
  for (std::uint16_t i = 0; i < glyphs; ++i) u16(b, static_cast<std::uint32_t>(cov_at));
  for (auto r : records) {
    u16(b, r.sequence_index);
    u16(b, r.lookup_index);
  }
  append(b, coverage());
  return b;
}

// Chaining context format 3: one backtrack, `input` input and one lookahead coverage.
inline Blob chain3(std::uint16_t input, const std::vector<SeqLookup>& records) {
  Blob b;
  const std::size_t cov_at = 2 + 4 + 2 + 2 * input + 4 + 2 + 4 * records.size();
  u16(b, 3);
  u16(b, 1);
  u16(b, static_cast<std::uint32_t>(cov_at));
  u16(b, input);
  for (std::uint16_t i = 0; i < input; ++i) u16(b, static_cast<std::uint32_t>(cov_at));
  u16(b, 1);
  u16(b, static_cast<std::uint32_t>(cov_at));
  u16(b, static_cast<std::uint32_t>(records.size()));
  for (auto r : records) {
    u16(b, r.sequence_index);
    u16(b, r.lookup_index);
  }
  append(b, coverage());
  return b;
}

// Context format 1: one rule set holding one rule of `glyphs` input glyphs.
inline Blob context1(std::uint16_t glyphs, const std::vector<SeqLookup>& records) {
  Blob rule;
  u16(rule, glyphs);
  u16(rule, static_cast<std::uint32_t>(records.size()));
  for (std::uint16_t i = 1; i < glyphs; ++i) u16(rule, 1);
  for (auto r : records) {
    u16(rule, r.sequence_index);
    u16(rule, r.lookup_index);
  }
  Blob b;
  u16(b, 1);
  u16(b, 0);  // coverage, patched below
  u16(b, 2);  // two rule sets; the first is null and skipped
  u16(b, 0);
  u16(b, 10);
  u16(b, 1);  // rule set: one rule at 4
  u16(b, 4);
  append(b, rule);
  set16(b, 2, static_cast<std::uint32_t>(b.size()));
  append(b, coverage());
  return b;
}

// Chaining context format 2 (classes): one class rule set with one rule.
inline Blob chain2(std::uint16_t input, const std::vector<SeqLookup>& records) {
  Blob rule;
  u16(rule, 1);  // backtrack class
  u16(rule, 0);
  u16(rule, input);
  for (std::uint16_t i = 1; i < input; ++i) u16(rule, 0);
  u16(rule, 0);  // no lookahead
  u16(rule, static_cast<std::uint32_t>(records.size()));
  for (auto r : records) {
    u16(rule, r.sequence_index);
    u16(rule, r.lookup_index);
  }
  Blob b;
  u16(b, 2);
  u16(b, 0);  // coverage, unchecked by the walk
  u16(b, 0);
  u16(b, 0);
  u16(b, 0);  // class definitions, unchecked by the walk
  u16(b, 1);  // one class rule set at 14
  u16(b, 14);
  u16(b, 1);  // rule set: one rule at 4
  u16(b, 4);
  append(b, rule);
  return b;
}

// Extension subtable pointing right after itself.
inline Blob extension(std::uint16_t inner_type, const Blob& inner, std::uint16_t format = 1,
                      std::uint32_t offset = 8) {
  Blob b;
  u16(b, format);
  u16(b, inner_type);
  u32(b, offset);
  append(b, inner);
  return b;
}

}  // namespace vo::fontindex::layout_test
