// fvar axes and instances, preview metrics, and TrueType and CFF hinting facts.
#include <gtest/gtest.h>

#include "sfnt_builder.h"
#include "cff.h"
#include "metrics.h"
#include "vo/fontindex/parser.h"
#include "variations.h"

namespace vo::fontindex {
namespace {

using namespace test;
using Bytes = test::Bytes;

// Each test gets a fresh budget built from the given limits, so counters such as work_used start
// at zero; value() throws if the limits are refused.
Budget budget(Limits l = {}) { return Budget::create(l).value(); }

// --- fvar ------------------------------------------------------------------------------

struct AxisSpec {
  std::string tag;
  double min, def, max;
  std::uint16_t name_id;
};
struct InstanceSpec {
  std::uint16_t name_id;
  std::vector<double> coords;
  // 0xFFFF names no record, so an instance with this default resolves to no PostScript name.
  std::uint16_t ps_id = 0xFFFF;
};
struct FvarSpec {
  std::vector<AxisSpec> axes;
  std::vector<InstanceSpec> instances;
  // When set, each instance record carries a trailing postScriptNameID, which also grows the
  // derived instance size by two bytes.
  bool postscript = false;
  // The size written into the header; records are always written at their natural 20 bytes, so any
  // other value makes the header disagree with the data.
  int axis_size = 20;
  int instance_size = -1;  // -1: from the axes and `postscript`
};
// Writes the table as a 16-byte header, then the axis records, then the instance records.
// Overriding axis_size or instance_size changes only the header fields, never the bytes written.
// Example with kTwoAxes and postscript set: instance size 4*2+6 = 14, total 16 + 2*20 + 2*14 = 84
// bytes.
Bytes fvar(const FvarSpec& s) {
  const int inst = s.instance_size >= 0 ? s.instance_size
                                        : 4 * static_cast<int>(s.axes.size()) + (s.postscript ? 6 : 4);
  ByteWriter w;
  // Header fields in order: version 1.0, axes array offset 16, a reserved 2, axis count, axis
  // size, then instance count and instance size on the next line.
  w.u16(1).u16(0).u16(16).u16(2).u16(static_cast<std::uint32_t>(s.axes.size())).u16(s.axis_size);
  w.u16(static_cast<std::uint32_t>(s.instances.size())).u16(inst);
  // Flags are always zero; name_id links the axis to a name record.
  for (const auto& a : s.axes) w.tag(a.tag).fixed(a.min).fixed(a.def).fixed(a.max).u16(0).u16(a.name_id);
  for (const auto& i : s.instances) {
    w.u16(i.name_id).u16(0);
    for (double c : i.coords) w.fixed(c);
    // Emitted only in the postscript layout, which is why the derived instance size adds 6 instead
    // of 4.
    if (s.postscript) w.u16(i.ps_id);
  }
  return w.b;
}

// The width axis names ID 257, for which variable_tables writes no record. The first instance has
// PostScript ID 260; the second has 0xFFFF and so none.
const FvarSpec kTwoAxes = {
    {{"wght", 100, 400, 900, 256}, {"wdth", 62.5, 100, 100, 257}},
    {{258, {100, 62.5}, 260}, {259, {900, 100}, 0xFFFF}},
};

Tables variable_tables(const Bytes& fvar_table) {
  Tables t = minimal_tables();
  // ID 256 appears first in German, then in English. ID 259 is a Macintosh record (platform 1,
  // encoding 0) holding Latin-1 bytes.
  set_table(t, "name",
            name_table({win_name(1, u"Test Sans"), win_name(256, u"Gewicht", 0x0407),
                        win_name(256, u"Weight"), win_name(258, u"Thin Condensed"),
                        NameSpec{1, 0, 0, 259, latin1("Black")}, win_name(260, u"TestSans-ThinCn")}));
  set_table(t, "fvar", fvar_table);
  return t;
}

TEST(Variations, AxesAndInstancesWithLabels) {
  // Runs both instance layouts, 12 and 14 bytes per record, so names and coordinates must come out
  // the same whichever size is read.
  for (bool postscript : {true, false}) {
    FvarSpec spec = kTwoAxes;
    spec.postscript = postscript;
    auto r = parse_font(sfnt(variable_tables(fvar(spec))), "v.ttf");
    ASSERT_TRUE(r.has_value()) << r.error().message();
    const FaceRecord& f = (*r)[0];
    const std::vector<Axis> axes = {{"wght", 100, 400, 900, "Weight"},
                                    {"wdth", 62.5f, 100, 100, std::nullopt}};
    EXPECT_EQ(f.axes, axes);
    ASSERT_EQ(f.instances.size(), 2u);
    EXPECT_EQ(f.instances[0].name, "Thin Condensed");
    EXPECT_EQ(f.instances[1].name, "Black");  // a Macintosh Roman record
    EXPECT_EQ(f.instances[0].coordinates, (std::vector<float>{100, 62.5f}));
    EXPECT_EQ(f.instances[1].coordinates, (std::vector<float>{900, 100}));
    const std::optional<std::string> ps =
        postscript ? std::optional<std::string>("TestSans-ThinCn") : std::nullopt;
    EXPECT_EQ(f.instances[0].postscript, ps);
    EXPECT_FALSE(f.instances[1].postscript.has_value());  // name ID 0xFFFF resolves to nothing
  }
}

TEST(Variations, NoFvarGivesEmptyLists) {
  const Bytes file = sfnt(minimal_tables());
  auto font = Font::open(file, 0).value();
  auto b = budget();
  // Without an fvar table the call succeeds with two empty lists; it does not report a missing
  // table.
  auto v = variations(font, b);
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->axes.empty() && v->instances.empty());
}

TEST(Variations, RefusesInconsistentTables) {
  auto spec_with = [](auto f) { FvarSpec s = kTwoAxes; f(s); return fvar(s); };
  // Cut to 46 bytes: the header survives, but the two 20-byte axis records need 40 bytes and only
  // 30 follow it.
  Bytes arrays_past_end = fvar(kTwoAxes);
  arrays_past_end.resize(16 + 30);
  Bytes instances_cut = fvar(kTwoAxes);
  // Dropping a single byte leaves the axes intact and truncates only the last instance record. The
  // expected message below is a plain bounds error, not the arrays message.
  instances_cut.pop_back();
  struct Case {
    const char* what;
    Bytes table;
    std::string message;
  };
  // Range cases use kTwoAxes values. The default of 50 is below the minimum of 100; a minimum of
  // 101 exceeds the maximum of 100; 900.5 exceeds the weight maximum of 900; 62 is below the width
  // minimum of 62.5. An instance size of 10 equals 4*2+2 for two axes.
  const std::vector<Case> cases = {
      {"default below minimum", spec_with([](FvarSpec& s) { s.axes[0].def = 50; }),
       "malformed font: fvar axis range"},
      {"minimum above maximum", spec_with([](FvarSpec& s) { s.axes[1] = {"wdth", 101, 100, 100, 257}; }),
       "malformed font: fvar axis range"},
      {"coordinate above maximum", spec_with([](FvarSpec& s) { s.instances[1].coords[0] = 900.5; }),
       "malformed font: fvar instance coordinates"},
      {"coordinate below minimum", spec_with([](FvarSpec& s) { s.instances[0].coords[1] = 62; }),
       "malformed font: fvar instance coordinates"},
      {"axis record of 24 bytes", spec_with([](FvarSpec& s) { s.axis_size = 24; }),
       "malformed font: fvar record size"},
      {"instance record of 4n+2 bytes", spec_with([](FvarSpec& s) { s.instance_size = 10; }),
       "malformed font: fvar record size"},
      {"15-byte header", Bytes(15, 0), "malformed font: fvar"},
      {"axes past the end", arrays_past_end, "malformed font: fvar arrays"},
      {"instances cut", instances_cut, "malformed font: table bounds"},
  };
  // Each broken fvar is placed in the same otherwise sound face, so the message can only come from
  // fvar checks.
  for (const auto& c : cases) {
    auto r = parse_font(sfnt(variable_tables(c.table)), "v.ttf");
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
}

TEST(Variations, FixedPointAndTagText) {
  // -1.25, 0 and 0.5 are exact binary fractions, so the float comparisons below are exact. ID 9999
  // has no name record, and the second axis has an empty range (min = default = max = 0), which is
  // accepted.
  FvarSpec s{{{"XOPQ", -1.25, 0, 0.5, 9999}, {"\xA9xyz", 0, 0, 0, 9999}}, {}};
  const Bytes file = sfnt(variable_tables(fvar(s)));
  auto font = Font::open(file, 0).value();
  auto b = budget();
  auto v = variations(font, b);
  ASSERT_TRUE(v.has_value()) << v.error().message();
  EXPECT_EQ(v->axes[0].min, -1.25f);
  EXPECT_EQ(v->axes[0].max, 0.5f);
  EXPECT_FALSE(v->axes[0].name.has_value());
  EXPECT_EQ(v->axes[1].tag, "\u00A9xyz");  // a stray byte stays valid text
}

TEST(Variations, LabelsChargeTheBudget) {
  const Bytes file = sfnt(variable_tables(fvar(kTwoAxes)));
  auto font = Font::open(file, 0).value();
  auto b = budget();
  auto label = variation_label(font, 256, b);
  ASSERT_TRUE(label.has_value());
  EXPECT_EQ(*label, "Weight");  // English before the German record that comes first
  // Both counters are charged the 6 bytes of the returned label "Weight", not the bytes of the
  // German record that was passed over.
  EXPECT_EQ(b.work_used(), 6u);
  EXPECT_EQ(b.metadata_used(), 6u);
  Limits tight;
  tight.max_metadata_bytes = 5;
  auto small = budget(tight);
  auto fail = variation_label(font, 256, small);
  ASSERT_FALSE(fail.has_value());
  EXPECT_EQ(fail.error().message(), "MetadataBytes limit 5 exceeded (6)");
  // Reuses the already charged budget b; an ID with no record is a successful empty result, not an
  // error.
  auto none = variation_label(font, 999, b);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

// --- Preview metrics ---------------------------------------------------------------------

struct Measured {
  Bytes file;
  // The placeholder error is always overwritten by measure.
  Result<PreviewMetrics> result = std::unexpected(Error::malformed("unset"));
};

// A face whose cmap maps each (code point, glyph height) pair to its own glyph.
Measured measure(const std::vector<std::pair<char32_t, std::int16_t>>& glyphs,
                 std::optional<Bytes> os2_table, CmapKind kind = CmapKind::unicode(),
                 std::optional<std::int16_t> x_height = std::nullopt, bool outlines = true) {
  // Glyph 0 is an empty .notdef, so each pair's glyph id is its position in the list plus one.
  std::vector<Bytes> g{Bytes{}};
  std::vector<CmapGroup> groups;
  for (const auto& [cp, height] : glyphs) {
    groups.push_back({cp, cp, static_cast<std::uint32_t>(g.size())});
    // A height of 0 becomes an empty glyph with no outline at all; any other height becomes a
    // one-point glyph whose yMax is that height.
    g.push_back(height == 0 ? Bytes{} : simple_glyph(height));
  }
  // Groups are sorted by code point as format 12 requires, but glyph ids keep input order.
  // Example: 0x633, 0x647, 0x645 get ids 1, 2, 3, stored as 0x633→1, 0x645→3, 0x647→2.
  std::sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.first < b.first; });
  auto gl = glyf_loca(g);
  Tables t = minimal_tables();
  set_table(t, "cmap", cmap12(groups));
  // The glyph count includes .notdef.
  set_table(t, "maxp", maxp(static_cast<std::uint16_t>(g.size())));
  // Without outlines, glyf and loca are dropped while head stays, so heights cannot be measured
  // and only the OS/2 x-height remains.
  if (outlines) {
    set_table(t, "glyf", gl.glyf);
    set_table(t, "loca", gl.loca);
  } else {
    remove_table(t, "glyf");
    remove_table(t, "loca");
  }
  Measured m;
  m.file = sfnt(t);
  auto font = Font::open(m.file, 0).value();
  auto cmap = preferred_cmap(*font.table("cmap"));
  EXPECT_TRUE(cmap.has_value());
  auto b = budget();
  // The hhea bytes passed here (810/-190) differ from the face's own (800/-200), so the
  // expectations show which table the ascender and descender are read from.
  m.result = preview_metrics(font, hhea(810, -190), os2_table, kind, &*cmap, x_height, b);
  return m;
}

TEST(PreviewMetrics, BodyHeights) {
  using Glyphs = std::vector<std::pair<char32_t, std::int16_t>>;
  struct Case {
    const char* what;
    Glyphs glyphs;
    CmapKind kind;
    std::optional<std::int16_t> x_height;
    bool outlines;
    std::optional<std::uint16_t> latin, arabic;
  };
  const CmapKind uni = CmapKind::unicode();
  // Order of preference for the Latin height: the measured x glyph, then the OS/2 x-height, else
  // none. An x-height of 0, an empty glyph or a negative yMax yields none. Arabic takes the median
  // of three heights (900, 1000, 1100 → 1000) and the larger of two.
  const std::vector<Case> cases = {
      {"measured x wins over OS/2", {{U'x', 1062}}, uni, 500, true, 1062, std::nullopt},
      {"no x: OS/2 x-height", {{U'y', 900}}, uni, 480, true, 480, std::nullopt},
      {"no outlines: OS/2 x-height", {{U'x', 1062}}, uni, 480, false, 480, std::nullopt},
      {"symbol map: OS/2 x-height", {{U'x', 1062}}, CmapKind::symbol(), 480, true, 480, std::nullopt},
      {"x-height 0 and no x", {}, uni, 0, true, std::nullopt, std::nullopt},
      {"empty x glyph", {{U'x', 0}}, uni, std::nullopt, true, std::nullopt, std::nullopt},
      {"negative x height", {{U'x', -20}}, uni, std::nullopt, true, std::nullopt, std::nullopt},
      {"three Arabic heights: median", {{0x633, 1100}, {0x647, 900}, {0x645, 1000}}, uni,
       std::nullopt, true, std::nullopt, 1000},
      {"two Arabic heights: the larger", {{0x633, 900}, {0x645, 1100}}, uni, std::nullopt, true,
       std::nullopt, 1100},
      {"one Arabic height", {{0x647, 950}}, uni, std::nullopt, true, std::nullopt, 950},
  };
  for (const auto& c : cases) {
    auto m = measure(c.glyphs, std::nullopt, c.kind, c.x_height, c.outlines);
    ASSERT_TRUE(m.result.has_value()) << c.what << ": " << m.result.error().message();
    EXPECT_EQ(m.result->latin_body, c.latin) << c.what;
    EXPECT_EQ(m.result->arabic_body, c.arabic) << c.what;
    EXPECT_EQ(m.result->hhea_ascender, 810) << c.what;
    EXPECT_EQ(m.result->hhea_descender, -190) << c.what;
    // No OS/2 table is passed, so every typo and win value is absent.
    EXPECT_FALSE(m.result->typo_ascender.has_value()) << c.what;
    EXPECT_FALSE(m.result->win_descent.has_value()) << c.what;
  }
}

TEST(PreviewMetrics, Os2Values) {
  Os2Spec s;
  s.typo_ascender = 1100;
  s.typo_descender = -400;
  s.win_ascent = 1300;
  s.win_descent = 600;
  auto m = measure({}, os2(s));
  ASSERT_TRUE(m.result.has_value());
  EXPECT_EQ(m.result->typo_ascender, 1100);
  EXPECT_EQ(m.result->typo_descender, -400);
  EXPECT_EQ(m.result->win_ascent, 1300);
  EXPECT_EQ(m.result->win_descent, 600);

  Bytes short_os2 = os2(s);
  // 72 bytes hold typoAscender (offset 68) and typoDescender (70) but cut off typoLineGap at 72
  // and the win fields at 74–77. The whole call fails instead of returning partial values.
  short_os2.resize(72);
  auto bad = measure({}, short_os2);
  ASSERT_FALSE(bad.result.has_value());
  EXPECT_EQ(bad.result.error().message(), "malformed font: table bounds");
}

// --- TrueType hinting --------------------------------------------------------------------

Result<bool> tt_hints(const Tables& t, std::uint32_t glyphs) {
  const Bytes file = sfnt(t);
  auto font = Font::open(file, 0).value();
  auto b = budget();
  return has_hints(font, glyphs, b);
}

// A face whose glyf and loca hold the given glyphs.
Tables with_glyphs(const std::vector<Bytes>& g, bool long_loca = false) {
  auto gl = glyf_loca(g, long_loca);
  Tables t = minimal_tables();
  set_table(t, "glyf", gl.glyf);
  set_table(t, "loca", gl.loca);
  HeadSpec h;
  // head's loca format must match the width of the loca written, or the offsets would be read at
  // the wrong size.
  h.loca_format = long_loca ? 1 : 0;
  set_table(t, "head", head(h));
  return t;
}

TEST(Hinting, TrueTypeInstructions) {
  // fpgm and prep are present but zero-length, which does not count as hinting.
  Tables empty_programs = with_glyphs({Bytes{}, simple_glyph(700)});
  set_table(empty_programs, "fpgm", {});
  set_table(empty_programs, "prep", {});
  Tables with_prep = empty_programs;
  set_table(with_prep, "prep", {0xB0, 0x01});
  Tables with_fpgm = empty_programs;
  set_table(with_fpgm, "fpgm", {0xB0});
  Tables cff2_only = minimal_tables();
  remove_table(cff2_only, "glyf");
  remove_table(cff2_only, "loca");
  set_table(cff2_only, "CFF2", {2, 0, 5, 0, 0});
  struct Case {
    const char* what;
    Tables tables;
    std::uint32_t glyphs;
    bool hinted;
  };
  // One instruction byte anywhere is enough. Only glyphs below the given count are scanned, so the
  // third glyph's instructions are ignored when the count is 2. A face with only CFF2 and no glyf
  // reports unhinted without error.
  const std::vector<Case> cases = {
      {"empty fpgm and prep, no instructions", empty_programs, 2, false},
      {"two-byte prep", with_prep, 2, true},
      {"one-byte fpgm", with_fpgm, 2, true},
      {"simple glyph with instructions", with_glyphs({Bytes{}, simple_glyph(700, 3)}), 2, true},
      {"long loca", with_glyphs({simple_glyph(1), simple_glyph(700, 1)}, true), 2, true},
      {"instructions beyond the glyph count are not looked at",
       with_glyphs({Bytes{}, simple_glyph(700), simple_glyph(700, 1)}), 2, false},
      {"composite with instructions",
       with_glyphs({Bytes{}, simple_glyph(700), composite_glyph({1}, 2)}), 3, true},
      {"composite of three without",
       with_glyphs({Bytes{}, simple_glyph(700), composite_glyph({1, 1, 1})}), 3, false},
      {"CFF2 only", cff2_only, 2, false},
  };
  for (const auto& c : cases) {
    auto r = tt_hints(c.tables, c.glyphs);
    ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error().message();
    EXPECT_EQ(*r, c.hinted) << c.what;
  }
}

TEST(Hinting, TrueTypeFailures) {
  // loca of [0, 16, 8]: the second glyph ends before it starts.
  Tables backwards = with_glyphs({simple_glyph(1), simple_glyph(1)});
  // Short loca stores half-offsets, so 0, 8, 4 mean byte offsets 0, 16, 8.
  set_table(backwards, "loca", [] { ByteWriter w; w.u16(0).u16(8).u16(4); return w.b; }());
  Tables past_glyf = with_glyphs({simple_glyph(1)});
  // The half-offset 200 means byte 400, but glyf holds one 19-byte glyph padded to 20.
  set_table(past_glyf, "loca", [] { ByteWriter w; w.u16(0).u16(200); return w.b; }());
  Tables one_byte = with_glyphs({simple_glyph(1)});
  set_table(one_byte, "glyf", Bytes(4, 0));
  // Long offsets 0 and 1 describe a one-byte glyph, too short even for its contour count; head is
  // switched to format 1 to match.
  set_table(one_byte, "loca", [] { ByteWriter w; w.u32(0).u32(1); return w.b; }());
  HeadSpec long_head;
  long_head.loca_format = 1;
  set_table(one_byte, "head", head(long_head));
  HeadSpec bad_format;
  // Only formats 0 and 1 are accepted.
  bad_format.loca_format = 2;
  Tables format2 = with_glyphs({simple_glyph(1)});
  set_table(format2, "head", head(bad_format));
  // One glyph gives a loca of two entries, but the case asks for three glyphs, which needs four.
  Tables short_loca = with_glyphs({simple_glyph(1)});
  // Contours claim 40 end points that the 20-byte glyph does not hold.
  Bytes many_contours = simple_glyph(1);
  // Byte 1 is the low byte of the big-endian contour count.
  many_contours[1] = 40;
  Tables contours = with_glyphs({many_contours});
  Bytes cut_composite = composite_glyph({1, 1});
  // The glyph goes from 26 to 24 bytes, losing the last component's second argument.
  cut_composite.resize(cut_composite.size() - 2);
  Tables composite = with_glyphs({simple_glyph(1), cut_composite});
  Tables short_head = with_glyphs({simple_glyph(1)});
  Bytes head51 = head();
  // indexToLocFormat occupies bytes 50–51, so 51 bytes cut it in half.
  head51.resize(51);
  set_table(short_head, "head", head51);
  struct Case {
    const char* what;
    Tables tables;
    std::uint32_t glyphs;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"loca order", backwards, 2, "malformed font: loca order"},
      {"glyph past glyf", past_glyf, 1, "malformed font: table bounds"},
      {"one-byte glyph", one_byte, 1, "malformed font: table bounds"},
      {"loca format 2", format2, 1, "malformed font: loca format"},
      {"loca shorter than the glyph count", short_loca, 3, "malformed font: table bounds"},
      {"end points past the glyph", contours, 1, "malformed font: table bounds"},
      {"component past the glyph", composite, 2, "malformed font: table bounds"},
      {"51-byte head", short_head, 1, "malformed font: table bounds"},
  };
  for (const auto& c : cases) {
    auto r = tt_hints(c.tables, c.glyphs);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
}

// --- CFF hinting ------------------------------------------------------------------------

Bytes cff_index(const std::vector<Bytes>& items) {
  ByteWriter w;
  w.u16(static_cast<std::uint32_t>(items.size()));
  if (items.empty()) return w.b;
  w.u8(4);
  std::uint32_t off = 1;
  w.u32(off);
  for (const auto& i : items) w.u32(off += static_cast<std::uint32_t>(i.size()));
  for (const auto& i : items) w.raw(i);
  return w.b;
}
// A DICT integer operand in its 5-byte form, so dictionary sizes do not depend on values.
void dict_int(ByteWriter& w, std::int32_t v) { w.u8(29).i32(v); }

struct CffSpec {
  // Two charstrings that are each just endchar, matching the default glyph count of 2 in
  // cff_hinted.
  std::vector<Bytes> charstrings = {{0x0E}, {0x0E}};
  std::vector<Bytes> local_subrs;
  std::vector<Bytes> global_subrs;
  bool charstrings_entry = true;
  int top_dicts = 1;
  // Adds an FDArray whose only font dictionary points back at the same FDArray offset.
  bool fdarray_cycle = false;
  std::optional<std::int32_t> private_size;  // the real size when absent
  Bytes top_prefix;                // raw bytes placed before the top dictionary's entries
};
// Lays out header, Name, Top DICT, String and Global Subr INDEXes, then CharStrings, Private,
// local Subrs and an optional FDArray. Offsets in the top dictionary are absolute within the
// table.
Bytes cff(const CffSpec& s) {
  const Bytes name = cff_index({latin1("Test")});
  const Bytes strings = cff_index({});
  const Bytes global = cff_index(s.global_subrs);
  const Bytes chars = cff_index(s.charstrings);
  const Bytes locals = cff_index(s.local_subrs);
  // Private: Subrs right after the dictionary itself (6 bytes).
  ByteWriter priv;
  // Operator 19 (Subrs) takes an offset relative to the start of the Private dictionary.
  if (!s.local_subrs.empty()) { dict_int(priv, 6); priv.u8(19); }
  auto top_dict = [&](std::size_t chars_at, std::size_t priv_at, std::size_t fd_at) {
    ByteWriter d;
    d.raw(s.top_prefix);
    if (s.charstrings_entry) { dict_int(d, static_cast<std::int32_t>(chars_at)); d.u8(17); }
    // Operator 18 (Private) takes the size, then the offset.
    dict_int(d, s.private_size.value_or(static_cast<std::int32_t>(priv.size())));
    dict_int(d, static_cast<std::int32_t>(priv_at));
    d.u8(18);
    // Operator 12 36 is FDArray.
    if (s.fdarray_cycle) { dict_int(d, static_cast<std::int32_t>(fd_at)); d.u8(12).u8(36); }
    return d.b;
  };
  auto layout = [&](std::size_t chars_at, std::size_t priv_at, std::size_t fd_at) {
    const Bytes dict = top_dict(chars_at, priv_at, fd_at);
    ByteWriter w;
    w.u8(1).u8(0).u8(4).u8(4).raw(name);
    w.raw(cff_index(std::vector<Bytes>(static_cast<std::size_t>(s.top_dicts), dict)));
    w.raw(strings).raw(global);
    return w;
  };
  // A first pass with zero offsets measures the prefix. Because dict_int always takes five bytes,
  // the second pass has the same length, so the computed offsets stay valid.
  ByteWriter first = layout(0, 0, 0);
  const std::size_t chars_at = first.size();
  const std::size_t priv_at = chars_at + chars.size();
  const std::size_t fd_at = priv_at + priv.size() + locals.size();
  ByteWriter w = layout(chars_at, priv_at, fd_at);
  w.raw(chars).raw(priv.b).raw(locals);
  // The font dictionary's FDArray entry points at fd_at, the start of this INDEX, closing the
  // cycle.
  if (s.fdarray_cycle) {
    ByteWriter font_dict;
    dict_int(font_dict, static_cast<std::int32_t>(fd_at));
    font_dict.u8(12).u8(36);
    w.raw(cff_index({font_dict.b}));
  }
  return w.b;
}

// The CFF bytes are passed straight to cff_hints; the face itself is the minimal TrueType one,
// used only to open a Font.
Result<bool> cff_hinted(const CffSpec& s, std::uint32_t glyphs = 2) {
  const Bytes table = cff(s);
  Tables t = minimal_tables();
  const Bytes file = sfnt(t);
  auto font = Font::open(file, 0).value();
  auto b = budget();
  return cff_hints(font, table, glyphs, b);
}

TEST(Hinting, CffPrograms) {
  // 0x8B encodes the operand 0; 0x01 is hstem, 0x15 rmoveto and 0x0E endchar.
  const Bytes hstem = {0x8B, 0x8B, 0x01, 0x0E};
  const Bytes plain = {0x8B, 0x8B, 0x15, 0x0E};
  auto spec = [](std::vector<Bytes> chars, std::vector<Bytes> locals = {},
                 std::vector<Bytes> globals = {}) {
    CffSpec s;
    s.charstrings = std::move(chars);
    s.local_subrs = std::move(locals);
    s.global_subrs = std::move(globals);
    return s;
  };
  struct Case {
    const char* what;
    CffSpec spec;
    bool hinted;
  };
  // 0x0A calls a local subroutine and 0x0B returns; 0x12, 0x17 and 0x13 are hstemhm, vstemhm and
  // hintmask. The global subroutine is never called, yet its stem counts. In the last case, the
  // bytes after 0x1C, 0xF7 and 0xFF, and the byte after the 0x0C escape, are operand or operator
  // data and must not be read as stem operators.
  const std::vector<Case> cases = {
      {"hstem in a charstring", spec({plain, hstem}), true},
      {"no stems", spec({plain, plain}), false},
      {"hint in a local subroutine", spec({{0x8B, 0x0A, 0x0E}, plain}, {{0x8B, 0x8B, 0x12, 0x0B}}), true},
      {"hint in a global subroutine", spec({plain, plain}, {}, {{0x8B, 0x8B, 0x17, 0x0B}}), true},
      {"hintmask", spec({{0x13, 0x80, 0x0E}, plain}), true},
      {"operand bytes are skipped",
       spec({{0x1C, 0x01, 0x03, 0x0E}, {0xF7, 0x01, 0xFF, 0x01, 0x03, 0x12, 0x17, 0x0E}},
            {}, {{0x0C, 0x14, 0x0B}}), false},
  };
  for (const auto& c : cases) {
    auto r = cff_hinted(c.spec);
    ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error().message();
    EXPECT_EQ(*r, c.hinted) << c.what;
  }
}

TEST(Hinting, CffFailures) {
  auto spec = [](auto f) { CffSpec s; f(s); return s; };
  struct Case {
    const char* what;
    CffSpec spec;
    std::uint32_t glyphs;
    std::string message;
  };
  // Byte 22 is a reserved DICT operator. A Private size of 100000 points past the table's end. A
  // trailing 0x1C needs two operand bytes but has none.
  const std::vector<Case> cases = {
      {"no CharStrings", spec([](CffSpec& s) { s.charstrings_entry = false; }), 2,
       "malformed font: missing CFF charstrings"},
      {"glyph count differs", spec([](CffSpec&) {}), 3, "malformed font: CFF glyph count"},
      {"two top dictionaries", spec([](CffSpec& s) { s.top_dicts = 2; }), 2,
       "malformed font: CFF top dictionary count"},
      {"FDArray that names itself", spec([](CffSpec& s) { s.fdarray_cycle = true; }), 2,
       "malformed font: cyclic CFF dictionary"},
      {"reserved byte in the top dictionary", spec([](CffSpec& s) { s.top_prefix = {22}; }), 2,
       "malformed font: CFF dictionary"},
      {"negative Private size", spec([](CffSpec& s) { s.private_size = -4; }), 2,
       "malformed font: CFF private range"},
      {"Private past the table", spec([](CffSpec& s) { s.private_size = 100000; }), 2,
       "malformed font: table bounds"},
      {"operand past the program", spec([](CffSpec& s) { s.charstrings = {{0x8B}, {0x1C, 0x00}}; }),
       2, "malformed font: table bounds"},
  };
  for (const auto& c : cases) {
    auto r = cff_hinted(c.spec, c.glyphs);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
  }
  // Truncated header and INDEX structures.
  const Bytes file = sfnt(minimal_tables());
  auto font = Font::open(file, 0).value();
  // 0 and 3 bytes give no full header; 4 bytes end right after it; 9 bytes cut the Name INDEX
  // inside its offset array, which ends at byte 15. All four report the same generic message.
  for (std::size_t n : {0, 3, 4, 9}) {
    Bytes table = cff({});
    table.resize(n);
    auto b = budget();
    auto r = cff_hints(font, table, 2, b);
    ASSERT_FALSE(r.has_value()) << n;
    EXPECT_EQ(r.error().message(), "malformed font: CFF") << n;
  }
}

TEST(Hinting, CffFaceThroughTheParser) {
  CffSpec s;
  // 0x03 is vstem, so the second glyph is hinted.
  s.charstrings = {{0x0E}, {0x8B, 0x8B, 0x03, 0x0E}};
  Tables t = minimal_tables();
  remove_table(t, "glyf");
  remove_table(t, "loca");
  set_table(t, "CFF ", cff(s));
  // 0x4F54544F is the OTTO version used for CFF-flavoured OpenType.
  auto r = parse_font(sfnt(t, 0x4F54544F), "c.otf");
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ((*r)[0].format, FontFormat::OtfCff);
  EXPECT_TRUE((*r)[0].hinted);
  // "CFF " decides even beside a glyf table.
  set_table(t, "CFF ", cff(CffSpec{}));
  auto gl = glyf_loca({Bytes{}, simple_glyph(700, 4)});
  set_table(t, "glyf", gl.glyf);
  set_table(t, "loca", gl.loca);
  auto both = parse_font(sfnt(t, 0x4F54544F), "c.otf");
  ASSERT_TRUE(both.has_value()) << both.error().message();
  EXPECT_FALSE((*both)[0].hinted);
}

}  // namespace
}  // namespace vo::fontindex
