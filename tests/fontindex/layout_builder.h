#pragma once
// Builds GSUB and GPOS tables byte by byte for tests: a script list, a feature list and a
// lookup list laid out one after another, with subtables given as raw blobs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font_bytes.h"

namespace vo::fontindex::test {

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
  Bytes params = {};                              // FeatureParams, placed after the lookup indices
  std::optional<std::uint16_t> params_offset = {};  // written instead of the real offset
};
struct Lookup {
  std::uint16_t type;
  std::vector<Bytes> subtables;
  std::uint16_t flag = 0;
  std::optional<std::uint16_t> mark_filtering_set = std::nullopt;
};
struct LayoutSpec {
  std::vector<Script> scripts;
  std::vector<Feature> features;
  std::vector<Lookup> lookups;
  std::uint16_t major = 1;
  std::uint16_t minor = 0;
};

inline Bytes lang_sys(const LangSys& l) {
  ByteWriter w;
  w.u16(0).u16(l.required);  // lookupOrder, required feature
  w.u16(static_cast<std::uint32_t>(l.features.size()));
  for (auto f : l.features) w.u16(f);
  return w.b;
}

// A list of `count` records of `record` bytes, each record's last field the offset (from the
// list's start) of an item of the body; `put` writes record i's leading fields and the item.
template <class Put>
inline Bytes offset_list(std::size_t count, std::size_t record, Put put) {
  ByteWriter head, body;
  const std::size_t head_size = 2 + record * count;
  head.u16(static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = head_size + body.size();
    put(i, head, body);
    head.u16(static_cast<std::uint32_t>(at));
  }
  return head.raw(body.b).b;
}

inline Bytes script_list(const std::vector<Script>& scripts) {
  return offset_list(scripts.size(), 6, [&](std::size_t i, ByteWriter& head, ByteWriter& body) {
    const Script& s = scripts[i];
    head.tag(s.tag);
    ByteWriter st, tail;
    const std::size_t st_size = 4 + 6 * s.lang_systems.size();
    if (s.default_lang_sys) {
      st.u16(static_cast<std::uint32_t>(st_size + tail.size()));
      tail.raw(lang_sys(*s.default_lang_sys));
    } else {
      st.u16(0);
    }
    st.u16(static_cast<std::uint32_t>(s.lang_systems.size()));
    for (auto& l : s.lang_systems) {
      st.tag("dflt").u16(static_cast<std::uint32_t>(st_size + tail.size()));
      tail.raw(lang_sys(l));
    }
    body.raw(st.b).raw(tail.b);
  });
}

inline Bytes feature_list(const std::vector<Feature>& features) {
  return offset_list(features.size(), 6, [&](std::size_t i, ByteWriter& head, ByteWriter& body) {
    const Feature& f = features[i];
    head.tag(f.tag);
    const std::size_t params_at = 4 + 2 * f.lookups.size();
    body.u16(f.params_offset ? *f.params_offset : f.params.empty() ? 0 : static_cast<std::uint32_t>(params_at));
    body.u16(static_cast<std::uint32_t>(f.lookups.size()));
    for (auto l : f.lookups) body.u16(l);
    body.raw(f.params);
  });
}

inline Bytes lookup(const Lookup& l) {
  ByteWriter w, tail;
  w.u16(l.type).u16(l.flag).u16(static_cast<std::uint32_t>(l.subtables.size()));
  const std::size_t head_size = 6 + 2 * l.subtables.size() + (l.mark_filtering_set ? 2 : 0);
  for (auto& s : l.subtables) {
    w.u16(static_cast<std::uint32_t>(head_size + tail.size()));
    tail.raw(s);
  }
  if (l.mark_filtering_set) w.u16(*l.mark_filtering_set);
  return w.raw(tail.b).b;
}

inline Bytes lookup_list(const std::vector<Lookup>& lookups) {
  return offset_list(lookups.size(), 2, [&](std::size_t i, ByteWriter&, ByteWriter& body) {
    body.raw(lookup(lookups[i]));
  });
}

// Header, then ScriptList, FeatureList and LookupList in that order.
inline Bytes layout_table(const LayoutSpec& t) {
  const Bytes scripts = script_list(t.scripts);
  const Bytes features = feature_list(t.features);
  const Bytes lookups = lookup_list(t.lookups);
  const std::size_t header = t.minor == 1 ? 14 : 10;
  ByteWriter w;
  w.u16(t.major).u16(t.minor).u16(static_cast<std::uint32_t>(header));
  w.u16(static_cast<std::uint32_t>(header + scripts.size()));
  w.u16(static_cast<std::uint32_t>(header + scripts.size() + features.size()));
  if (t.minor == 1) w.u32(0);  // no FeatureVariations
  return w.raw(scripts).raw(features).raw(lookups).b;
}

// Where the header says the LookupList starts.
inline std::size_t lookup_list_at(const Bytes& table) { return read16(table, 8); }
inline std::size_t feature_list_at(const Bytes& table) { return read16(table, 6); }
inline std::size_t script_list_at(const Bytes& table) { return read16(table, 4); }

// --- Subtables -------------------------------------------------------------------------

// Coverage format 1 over the given glyphs.
inline Bytes coverage(std::vector<std::uint16_t> glyphs = {1}) {
  ByteWriter w;
  w.u16(1).u16(static_cast<std::uint32_t>(glyphs.size()));
  for (auto g : glyphs) w.u16(g);
  return w.b;
}

// A leaf with `header` bytes (format first, coverage offset second, the rest zero) and a
// coverage table right after the header.
inline Bytes leaf(std::uint16_t format, std::size_t header, Bytes cov = coverage()) {
  ByteWriter w;
  w.u16(format).u16(static_cast<std::uint32_t>(header)).zeros(header - 4);
  return w.raw(cov).b;
}
inline Bytes single_subst() { return leaf(1, 6); }   // GSUB 1
inline Bytes ligature_subst() { return leaf(1, 6); }  // GSUB 4
inline Bytes mark_to_base() { return leaf(1, 12); }  // GPOS 4
inline Bytes pair_pos() { return leaf(1, 10); }      // GPOS 2

struct SeqLookup {
  std::uint16_t sequence_index;
  std::uint16_t lookup_index;
};

inline void seq_lookups(ByteWriter& w, const std::vector<SeqLookup>& records) {
  for (auto r : records) w.u16(r.sequence_index).u16(r.lookup_index);
}

// Context format 3 with `glyphs` input positions.
inline Bytes context3(std::uint16_t glyphs, const std::vector<SeqLookup>& records) {
  ByteWriter w;
  w.u16(3).u16(glyphs).u16(static_cast<std::uint32_t>(records.size()));
  const std::size_t cov_at = 6 + 2 * glyphs + 4 * records.size();
  for (std::uint16_t i = 0; i < glyphs; ++i) w.u16(static_cast<std::uint32_t>(cov_at));
  seq_lookups(w, records);
  return w.raw(coverage()).b;
}

// Chaining context format 3: one backtrack, `input` input and one lookahead coverage.
inline Bytes chain3(std::uint16_t input, const std::vector<SeqLookup>& records) {
  ByteWriter w;
  const auto cov_at = static_cast<std::uint32_t>(2 + 4 + 2 + 2 * input + 4 + 2 + 4 * records.size());
  w.u16(3).u16(1).u16(cov_at).u16(input);
  for (std::uint16_t i = 0; i < input; ++i) w.u16(cov_at);
  w.u16(1).u16(cov_at).u16(static_cast<std::uint32_t>(records.size()));
  seq_lookups(w, records);
  return w.raw(coverage()).b;
}

// Context format 1: one rule set holding one rule of `glyphs` input glyphs.
inline Bytes context1(std::uint16_t glyphs, const std::vector<SeqLookup>& records) {
  ByteWriter rule;
  rule.u16(glyphs).u16(static_cast<std::uint32_t>(records.size()));
  for (std::uint16_t i = 1; i < glyphs; ++i) rule.u16(1);
  seq_lookups(rule, records);
  ByteWriter w;
  w.u16(1).u16(0);        // format, coverage (patched below)
  w.u16(2).u16(0).u16(10);  // two rule sets; the first is null and skipped
  w.u16(1).u16(4);        // rule set: one rule at 4
  w.raw(rule.b);
  w.patch16(2, static_cast<std::uint32_t>(w.size()));
  return w.raw(coverage()).b;
}

// Chaining context format 2 (classes): one class rule set with one rule.
inline Bytes chain2(std::uint16_t input, const std::vector<SeqLookup>& records) {
  ByteWriter rule;
  rule.u16(1).u16(0);  // one backtrack class
  rule.u16(input);
  for (std::uint16_t i = 1; i < input; ++i) rule.u16(0);
  rule.u16(0);  // no lookahead
  rule.u16(static_cast<std::uint32_t>(records.size()));
  seq_lookups(rule, records);
  ByteWriter w;
  w.u16(2).u16(0);          // format, coverage (unchecked by the walk)
  w.u16(0).u16(0).u16(0);   // class definitions, unchecked by the walk
  w.u16(1).u16(14);         // one class rule set at 14
  w.u16(1).u16(4);          // rule set: one rule at 4
  return w.raw(rule.b).b;
}

// Extension subtable pointing right after itself.
inline Bytes extension(std::uint16_t inner_type, const Bytes& inner, std::uint16_t format = 1,
                       std::uint32_t offset = 8) {
  ByteWriter w;
  w.u16(format).u16(inner_type).u32(offset);
  return w.raw(inner).b;
}

}  // namespace vo::fontindex::test
