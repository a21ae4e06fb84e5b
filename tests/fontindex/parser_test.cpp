// The font file parser: containers, directories, required tables and the record it builds.
#include <gtest/gtest.h>

#include "sfnt_builder.h"
#include "vo/fontindex/index.h"
#include "vo/fontindex/parser.h"

namespace vo::fontindex {
namespace {

using namespace test;

// Parses under a fixed file name with default limits unless others are given.
Result<std::vector<FaceRecord>> parse(const Bytes& b, const Limits& limits = {}) {
  return parse_font(b, "test.ttf", limits);
}

// Returns the error message, or a "(parsed N faces)" marker when parsing succeeds, so a case that
// wrongly succeeds shows a readable mismatch instead of calling error() on a value.
std::string error_of(const Bytes& b, const Limits& limits = {}) {
  auto r = parse(b, limits);
  if (r) return "(parsed " + std::to_string(r->size()) + " faces)";
  return r.error().message();
}

// Starts from the minimal tables and replaces or adds one table.
Tables with(std::string tag, Bytes data) {
  Tables t = minimal_tables();
  set_table(t, std::move(tag), std::move(data));
  return t;
}
// Starts from the minimal tables with one table removed.
Tables without(std::string_view tag) {
  Tables t = minimal_tables();
  remove_table(t, tag);
  return t;
}

// Budget::create validates the limits; an empty expected message marks a valid set.
TEST(Limits, ValidationAndMessages) {
  struct Case {
    const char* what;
    Limits limits;
    std::string message;  // empty: valid
  };
  // Builds default Limits, then edits one field through the callback, so each case differs from
  // the defaults in only that field.
  auto make = [](auto f) { Limits l; f(l); return l; };
  // The ceilings are inclusive: 64 MiB and 65535 glyphs pass, while one more byte, one more glyph
  // or nesting 17 fail.
  const std::vector<Case> cases = {
      {"defaults", {}, ""},
      {"64 MiB file bound", make([](Limits& l) { l.max_file_bytes = 64 << 20; }), ""},
      {"file bound above 64 MiB", make([](Limits& l) { l.max_file_bytes = (64 << 20) + 1; }),
       "invalid parser limits: file bound must not exceed 64 MiB"},
      {"nesting 17", make([](Limits& l) { l.max_lookup_nesting = 17; }),
       "invalid parser limits: lookup nesting must not exceed 16"},
      {"65535 glyphs", make([](Limits& l) { l.max_glyphs = 65535; }), ""},
      {"65536 glyphs", make([](Limits& l) { l.max_glyphs = 65536; }),
       "invalid parser limits: glyph bound exceeds SFNT maximum"},
  };
  for (const auto& c : cases) {
    auto budget = Budget::create(c.limits);
    EXPECT_EQ(budget ? std::string() : budget.error().message(), c.message) << c.what;
    // The parser and the file reader refuse the same limits before any work.
    if (!c.message.empty()) {
      EXPECT_EQ(error_of(sfnt(minimal_tables()), c.limits), c.message) << c.what;
      // A nonexistent path still yields the limits error, not an I/O error, so the limits are
      // validated before the file is opened.
      auto read = read_bounded("/nonexistent/file.ttf", c.limits);
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().message(), c.message) << c.what;
    }
  }
  // The defaults: a 32 MiB file bound (33554432), half the 64 MiB ceiling, a 4 MiB metadata bound
  // (4194304) and five seconds of wall clock.
  const Limits d;
  EXPECT_EQ(d.max_file_bytes, 33554432u);
  EXPECT_EQ(d.max_tables, 256u);
  EXPECT_EQ(d.max_glyphs, 65535u);
  EXPECT_EQ(d.max_lookup_nesting, 16u);
  EXPECT_EQ(d.wall_clock_budget, std::chrono::seconds(5));
  EXPECT_EQ(d.max_faces, 256u);
  EXPECT_EQ(d.max_name_records, 8192u);
  EXPECT_EQ(d.max_work_items, 1000000u);
  EXPECT_EQ(d.max_metadata_bytes, 4194304u);
}

TEST(Errors, Messages) {
  using namespace std::chrono;
  // duration_millis truncates: 5 s + 12 ms + 999 µs is reported as 5012, not 5013.
  const std::vector<std::pair<Error, std::string>> cases = {
      {Error::io("No such file or directory"), "font I/O: No such file or directory"},
      {Error::malformed("head"), "malformed font: head"},
      {Error::unsupported_container(), "unsupported font container (M0 accepts SFNT/TTC only)"},
      {Error::invalid_limits("x"), "invalid parser limits: x"},
      {Error::limit(LimitKind::WallClock, duration_millis(seconds(5)),
                    duration_millis(seconds(5) + milliseconds(12) + microseconds(999))),
       "WallClock limit 5000 exceeded (5012)"},
      {Error::limit(LimitKind::FileBytes, 1, 2), "FileBytes limit 1 exceeded (2)"},
      {Error::limit(LimitKind::LookupNesting, 16, 17), "LookupNesting limit 16 exceeded (17)"},
      {Error::limit(LimitKind::MetadataBytes, 3, 4), "MetadataBytes limit 3 exceeded (4)"},
      {Error::index_json("bad"), "index JSON: bad"},
      {Error::unsupported_schema(7), "unsupported font index schema 7"},
      {Error::invalid_index("scan root must be an ordinary directory"),
       "invalid font index: scan root must be an ordinary directory"},
  };
  for (const auto& [e, m] : cases) EXPECT_EQ(e.message(), m);
  // A negative duration clamps to zero instead of wrapping around as an unsigned value.
  EXPECT_EQ(duration_millis(nanoseconds(-5)), 0u);
}

// tick(n) charges n work items, and metadata(n) charges bytes against a separate counter; a
// failure reports the limit and the first count past it.
TEST(Budget, WorkMetadataAndClock) {
  Limits l;
  l.max_work_items = 3;
  l.max_metadata_bytes = 10;
  auto b = Budget::create(l).value();
  // tick() then tick(2) reach exactly 3, the limit, which is still allowed; one more makes 4.
  EXPECT_TRUE(b.tick());
  EXPECT_TRUE(b.tick(2));
  auto fail = b.tick();
  ASSERT_FALSE(fail);
  EXPECT_EQ(fail.error().message(), "Work limit 3 exceeded (4)");

  // A bulk charge stops where single ticks would have.
  auto bulk = Budget::create(l).value();
  EXPECT_TRUE(bulk.tick(1));
  // After 1 item, a charge of 100 would reach 101, yet the message reports 4, the same count
  // single ticks would have failed at.
  auto over = bulk.tick(100);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "Work limit 3 exceeded (4)");

  // Ten bytes exactly fill the metadata limit of 10; the 11th fails, independent of the work
  // already charged.
  EXPECT_TRUE(b.metadata(10));
  auto meta = b.metadata(1);
  ASSERT_FALSE(meta);
  EXPECT_EQ(meta.error().message(), "MetadataBytes limit 10 exceeded (11)");

  // A zero wall-clock budget makes check() fail at once, with limit value 0.
  Limits none;
  none.wall_clock_budget = std::chrono::nanoseconds(0);
  auto spent = Budget::create(none).value();
  auto late = spent.check();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind(), Error::Kind::LimitExceeded);
  EXPECT_EQ(late.error().limit_kind(), LimitKind::WallClock);
  EXPECT_EQ(late.error().limit_value(), 0u);

  // Started long ago: the elapsed time is reported in milliseconds.
  auto old = Budget::create(Limits{}, Budget::Clock::now() - std::chrono::seconds(6)).value();
  auto slow = old.check();
  ASSERT_FALSE(slow);
  // Both values are in milliseconds: the limit is 5000, and the elapsed time is at least the 6000
  // set back at creation.
  EXPECT_EQ(slow.error().limit_value(), 5000u);
  EXPECT_GE(slow.error().actual_value(), 6000u);
  // The clock is read on every 64th unit only.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(old.tick());
  EXPECT_FALSE(old.tick());
}

// Each case is a header or directory damaged in one way, checked against its exact message.
TEST(Parser, RefusesMalformedContainersAndDirectories) {
  ByteWriter ttc_zero;
  // A collection header that declares zero faces.
  ttc_zero.tag("ttcf").u32(0x00010000).u32(0);
  ByteWriter ttc_257;
  // 257 faces and no offset list at all: the count is checked against max_faces before the list's
  // bounds.
  ttc_257.tag("ttcf").u32(0x00010000).u32(257);
  ByteWriter ttc_v3;
  // Version 3 is refused even though a complete one-entry offset list follows.
  ttc_v3.tag("ttcf").u32(0x00030000).u32(1).u32(16);
  ByteWriter ttc_short_list;
  // Two faces declared but only one 4-byte offset present, so the list runs off the end.
  ttc_short_list.tag("ttcf").u32(0x00010000).u32(2).u32(20);
  Bytes ttc_v2_no_dsig = ttc({minimal_tables()}, 0x00020000);
  ttc_v2_no_dsig.resize(16 + 8);  // the list, and only part of the signature fields
  ByteWriter ttc_far;
  // An offset of 1000 in a 16-byte file reports "table offset", not "table bounds".
  ttc_far.tag("ttcf").u32(0x00010000).u32(1).u32(1000);
  ByteWriter ttc_odd_face;
  // The face at offset 16 starts with wOFF, so each face's own flavour is checked, not only the
  // file's.
  ttc_odd_face.tag("ttcf").u32(0x00010000).u32(1).u32(16).tag("wOFF").zeros(8);

  Tables dup = minimal_tables();
  // A second head record gives the directory a duplicate tag.
  dup.push_back({"head", head()});
  Bytes past_end = sfnt(minimal_tables());
  // 12-byte header, then 12 bytes of tag, checksum and offset in the first record, plus 2, puts
  // the write inside that record's length field.
  past_end[12 + 12 + 2] = 0x7F;  // first record's length becomes huge
  Bytes bad_tag = sfnt(minimal_tables());
  // Byte 15 is the last byte of the first record's tag.
  bad_tag[12 + 3] = 0x7F;
  Bytes truncated_dir = sfnt(minimal_tables());
  // Keeps the header, three whole 16-byte records and 5 bytes of the fourth, out of seven.
  truncated_dir.resize(12 + 16 * 3 + 5);
  ByteWriter many_tables;
  // An SFNT header declaring 257 tables with no records: the count limit fires before any
  // directory bounds check.
  many_tables.u32(0x00010000).u16(257).zeros(6);

  Tables second_bad = minimal_tables();
  // The second face alone carries two name records, so collection faces are validated
  // individually.
  second_bad.push_back({"name", name_table({win_name(1, u"Dup")})});

  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty file", {}, "malformed font: table bounds"},
      {"three bytes", {0, 1, 0}, "malformed font: table bounds"},
      {"WOFF", [] { ByteWriter w; w.tag("wOFF").zeros(40); return w.b; }(),
       "unsupported font container (M0 accepts SFNT/TTC only)"},
      {"WOFF2", [] { ByteWriter w; w.tag("wOF2").zeros(40); return w.b; }(),
       "unsupported font container (M0 accepts SFNT/TTC only)"},
      {"collection of none", ttc_zero.b, "malformed font: empty collection"},
      {"collection of 257", ttc_257.b, "Faces limit 256 exceeded (257)"},
      {"collection version 3", ttc_v3.b, "malformed font: TTC version"},
      {"collection offset list cut", ttc_short_list.b, "malformed font: table bounds"},
      {"version 2 signature fields cut", ttc_v2_no_dsig, "malformed font: table bounds"},
      {"face offset past the end", ttc_far.b, "malformed font: table offset"},
      {"collection face not SFNT", ttc_odd_face.b,
       "unsupported font container (M0 accepts SFNT/TTC only)"},
      {"second face duplicate tag", ttc({minimal_tables(), second_bad}),
       "malformed font: duplicate table tag"},
      {"duplicate tag", sfnt(dup), "malformed font: duplicate table tag"},
      {"table past the end", past_end, "malformed font: table bounds"},
      {"0x7F in a tag", bad_tag, "malformed font: non-ASCII table/feature tag"},
      {"directory cut", truncated_dir, "malformed font: table bounds"},
      {"257 tables", many_tables.b, "Tables limit 256 exceeded (257)"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.what;
}

TEST(Parser, RefusesMissingOrShortTables) {
  auto head_with = [](auto f) { HeadSpec s; f(s); return head(s); };
  auto short_of = [](Bytes b, std::size_t n) { b.resize(n); return b; };
  // A version 2 OS/2 cut to 86 bytes lacks its x-height fields and reports "table bounds", unlike
  // the 77-byte table that reports "OS/2".
  Os2Spec v2_short;
  v2_short.version = 2;
  v2_short.size = 86;
  ByteWriter colr2;
  // Version 2 COLR is refused; versions 0 and 1 are accepted elsewhere.
  colr2.u16(2).zeros(12);
  struct Case {
    const char* what;
    Tables tables;
    std::string message;
  };
  // upm 16 and 16384 parse in UnitsPerEmBoundsPass, so 15 and 16385 sit just outside the accepted
  // range.
  const std::vector<Case> cases = {
      {"no head", without("head"), "malformed font: head"},
      {"short head", with("head", short_of(head(), 53)), "malformed font: head"},
      {"no maxp", without("maxp"), "malformed font: maxp"},
      {"short maxp", with("maxp", short_of(maxp(2), 5)), "malformed font: maxp"},
      {"no glyphs", with("maxp", maxp(0)), "malformed font: empty glyph repertoire"},
      {"bad magic", with("head", head_with([](HeadSpec& s) { s.magic = 0x5F0F3CF6; })),
       "malformed font: head magic or unitsPerEm"},
      {"upm 15", with("head", head_with([](HeadSpec& s) { s.upm = 15; })),
       "malformed font: head magic or unitsPerEm"},
      {"upm 16385", with("head", head_with([](HeadSpec& s) { s.upm = 16385; })),
       "malformed font: head magic or unitsPerEm"},
      {"no hhea", without("hhea"), "malformed font: hhea"},
      {"short hhea", with("hhea", short_of(hhea(), 35)), "malformed font: hhea"},
      {"short OS/2", with("OS/2", short_of(os2(), 77)), "malformed font: OS/2"},
      {"version 2 OS/2 without x-height", with("OS/2", os2(v2_short)),
       "malformed font: table bounds"},
      {"short post", with("post", short_of(post(), 31)), "malformed font: post"},
      {"no name", without("name"), "malformed font: missing required table"},
      {"no cmap", without("cmap"), "malformed font: cmap"},
      {"short cmap", with("cmap", {0, 0, 0}), "malformed font: cmap"},
      {"Macintosh cmap only", with("cmap", cmap12({{0x41, 0x41, 1}}, 1, 0)),
       "malformed font: no supported cmap"},
      {"COLR version 2", with("COLR", colr2.b), "malformed font: COLR version"},
      {"empty COLR", with("COLR", {}), "malformed font: table bounds"},
      {"no outlines", [] { Tables t = without("glyf"); remove_table(t, "loca"); return t; }(),
       "malformed font: missing outline table"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(sfnt(c.tables)), c.message) << c.what;
}

// Each limit is set just below what the minimal font needs: it has one face, seven tables and two
// glyphs.
TEST(Parser, LimitsOnTheWholeFile) {
  const Bytes font = sfnt(minimal_tables());
  Limits small;
  small.max_file_bytes = 100;
  EXPECT_EQ(error_of(font, small), "FileBytes limit 100 exceeded (" + std::to_string(font.size()) + ")");
  Limits no_faces;
  no_faces.max_faces = 0;
  // max_faces 0 refuses even a single-font file.
  EXPECT_EQ(error_of(font, no_faces), "Faces limit 0 exceeded (1)");
  Limits few_tables;
  few_tables.max_tables = 6;
  // Seven tables against a limit of 6 reports 7, the real count.
  EXPECT_EQ(error_of(font, few_tables), "Tables limit 6 exceeded (7)");
  Limits few_glyphs;
  few_glyphs.max_glyphs = 1;
  // The minimal font has two glyphs, so a limit of 1 reports 2.
  EXPECT_EQ(error_of(font, few_glyphs), "Glyphs limit 1 exceeded (2)");
  Limits little_work;
  little_work.max_work_items = 5;  // the seven table records alone exceed it
  // Work is reported at 6, the first count past 5, not the seven records in total.
  EXPECT_EQ(error_of(font, little_work), "Work limit 5 exceeded (6)");
}

// Both ends of the unitsPerEm range parse and are kept unchanged in metrics.upm.
TEST(Parser, UnitsPerEmBoundsPass) {
  for (std::uint16_t upm : {16, 16384}) {
    HeadSpec s;
    s.upm = upm;
    auto r = parse(sfnt(with("head", head(s))));
    ASSERT_TRUE(r.has_value()) << upm << ": " << r.error().message();
    EXPECT_EQ((*r)[0].metrics.upm, upm);
  }
}

// Builds the minimal font with chosen head and hhea values and checks every field of the one
// record.
TEST(Parser, MinimalFaceRecord) {
  HeadSpec hs;
  // A negative creation time must come through unchanged.
  hs.created = -86400;
  // A value above the 32-bit signed maximum must also be kept exactly.
  hs.modified = 3'700'000'000;
  // macStyle bits 0 and 1 are both set.
  hs.mac_style = 0x0003;
  Tables t = with("head", head(hs));
  set_table(t, "hhea", hhea(900, -300, 50));
  const Bytes file = sfnt(t);
  auto r = parse_font(file, "/fonts/x.ttf");
  ASSERT_TRUE(r.has_value()) << r.error().message();
  ASSERT_EQ(r->size(), 1u);
  const FaceRecord& f = (*r)[0];
  // The id digest covers the whole file, the same bytes sha256 sees.
  EXPECT_EQ(f.id.sha256, sha256(file));
  EXPECT_EQ(f.id.index, 0u);
  EXPECT_EQ(f.path, std::filesystem::path("/fonts/x.ttf"));
  EXPECT_EQ(f.format, FontFormat::Ttf);
  EXPECT_EQ(f.cmap_kind, CmapKind::unicode());
  EXPECT_EQ(f.names.family, "Test Sans");
  EXPECT_EQ(f.names.subfamily, "Regular");
  // No OS/2: weight and slope from macStyle, width 5, fsType 0.
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.width, 5);
  EXPECT_EQ(f.slope, Slope::Italic);
  EXPECT_EQ(f.fs_type, fs_type_from(0));
  EXPECT_EQ(f.metrics, (Metrics{1000, 900, -300, 50, std::nullopt, std::nullopt}));
  ASSERT_TRUE(f.preview_metrics.has_value());
  EXPECT_EQ(f.preview_metrics->hhea_ascender, 900);
  EXPECT_FALSE(f.preview_metrics->typo_ascender.has_value());
  EXPECT_EQ(f.glyph_count, 2u);
  EXPECT_EQ(f.file_size, file.size());
  EXPECT_EQ(f.created, -86400);
  EXPECT_EQ(f.modified, 3'700'000'000);
  EXPECT_FALSE(f.hinted);
  EXPECT_TRUE(f.axes.empty());
  EXPECT_TRUE(f.color.empty());
  EXPECT_TRUE(f.features.gsub.empty() && f.features.gpos.empty());
  // The directory, sorted by tag, with offsets from the start of the file.
  std::vector<std::string> tags;
  for (const auto& table : f.tables) tags.push_back(table.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"cmap", "glyf", "head", "hhea", "loca", "maxp", "name"}));
  // With tags sorted as cmap, glyf, head, the head record sits at index 2.
  const Table& head_entry = f.tables[2];
  EXPECT_EQ(head_entry.length, 54u);
  // head is the first table stored after the 7-record directory.
  EXPECT_EQ(head_entry.offset, 12u + 16 * 7);
}

// Weight and width come from OS/2 as stored, while slope and metrics depend on fsSelection,
// macStyle and the OS/2 version.
TEST(Parser, StyleAndMetricsFromOs2) {
  struct Case {
    const char* what;
    Os2Spec os2;
    std::uint16_t mac_style;
    Slope slope;
    Metrics metrics;
  };
  // Every case shares weight 350 and width 3 and varies only the version and fsSelection.
  auto spec = [](std::uint16_t version, std::uint16_t fs_selection) {
    Os2Spec s;
    s.version = version;
    s.fs_selection = fs_selection;
    s.weight = 350;
    s.width = 3;
    return s;
  };
  // 0x0201 sets both the oblique bit (9) and the italic bit (0), and oblique wins; 0x0080 switches
  // ascender, descender and line gap to the typo values 750, -250, 100; version 1 leaves both
  // heights empty; macStyle italic alone still gives Italic.
  const std::vector<Case> cases = {
      {"oblique and italic bits", spec(4, 0x0201), 0, Slope::Oblique,
       {1000, 800, -200, 0, 500, 700}},
      {"italic bit", spec(4, 0x0001), 0, Slope::Italic, {1000, 800, -200, 0, 500, 700}},
      {"macStyle italic", spec(4, 0), 0x0002, Slope::Italic, {1000, 800, -200, 0, 500, 700}},
      {"typographic metrics", spec(3, 0x0080), 0, Slope::Upright, {1000, 750, -250, 100, 500, 700}},
      {"version 1 has no x-height", spec(1, 0), 0x0001, Slope::Upright,
       {1000, 800, -200, 0, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    HeadSpec hs;
    hs.mac_style = c.mac_style;
    Tables t = with("OS/2", os2(c.os2));
    set_table(t, "head", head(hs));
    auto r = parse(sfnt(t));
    ASSERT_TRUE(r.has_value()) << c.what << ": " << r.error().message();
    const FaceRecord& f = (*r)[0];
    EXPECT_EQ(f.weight, 350) << c.what;  // as stored, macStyle bold ignored
    EXPECT_EQ(f.width, 3) << c.what;
    EXPECT_EQ(f.slope, c.slope) << c.what;
    EXPECT_EQ(f.metrics, c.metrics) << c.what;
    ASSERT_TRUE(f.preview_metrics.has_value());
    // winAscent is 900 in every case, since it comes from the OS/2 builder's defaults.
    EXPECT_EQ(f.preview_metrics->win_ascent, 900) << c.what;
  }
}

// 0x0304 has low nibble 4, giving PreviewPrint embedding, and bits 8 and 9 set, making both flags
// true.
TEST(Parser, FsTypeFromOs2) {
  Os2Spec s;
  s.fs_type = 0x0304;
  auto r = parse(sfnt(with("OS/2", os2(s))));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ((*r)[0].fs_type, (FsType{0x0304, Embedding::PreviewPrint, true, true}));
}

// The directory sorts these as CBDT, COLR, SVG , sbix, but the record lists COLRv1, SVG, CBDT,
// sbix, a fixed order independent of the directory.
TEST(Parser, ColourTechnologiesInRecordOrder) {
  ByteWriter colr1;
  colr1.u16(1).zeros(12);
  Tables t = with("sbix", {0, 1, 0, 0});
  set_table(t, "COLR", colr1.b);
  set_table(t, "CBDT", {0, 3, 0, 0});
  set_table(t, "SVG ", {0, 0});
  auto r = parse(sfnt(t));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ((*r)[0].color, (std::vector<ColorTech>{ColorTech::ColrV1, ColorTech::Svg,
                                                   ColorTech::Cbdt, ColorTech::Sbix}));
}

// A face with only bitmap glyph data and no glyf or loca is accepted, keeps format Ttf and counts
// as unhinted.
TEST(Parser, BitmapOnlyFacesHaveGlyphData) {
  for (const char* tag : {"CBDT", "sbix", "EBDT"}) {
    Tables t = without("glyf");
    remove_table(t, "loca");
    set_table(t, tag, {0, 3, 0, 0});
    auto r = parse(sfnt(t));
    ASSERT_TRUE(r.has_value()) << tag << ": " << r.error().message();
    EXPECT_EQ((*r)[0].format, FontFormat::Ttf) << tag;
    EXPECT_FALSE((*r)[0].hinted) << tag;
  }
}

// Format is decided per face: a CFF2 face in a single file is OtfCff2, but inside a collection it
// becomes Otc, while the TrueType face beside it is Ttc.
TEST(Parser, FormatsOfSingleFilesAndCollections) {
  Tables cff2 = with("CFF2", {2, 0, 5, 0, 0});
  auto single = parse(sfnt(cff2, 0x4F54544F));
  ASSERT_TRUE(single.has_value()) << single.error().message();
  EXPECT_EQ((*single)[0].format, FontFormat::OtfCff2);

  const Bytes collection = ttc({cff2, minimal_tables()});
  auto faces = parse(collection);
  ASSERT_TRUE(faces.has_value()) << faces.error().message();
  ASSERT_EQ(faces->size(), 2u);
  EXPECT_EQ((*faces)[0].format, FontFormat::Otc);
  EXPECT_EQ((*faces)[1].format, FontFormat::Ttc);
  // Faces of one collection share the file digest and file_size and differ only in index.
  EXPECT_EQ((*faces)[0].id.sha256, (*faces)[1].id.sha256);
  EXPECT_EQ((*faces)[0].id.index, 0u);
  EXPECT_EQ((*faces)[1].id.index, 1u);
  EXPECT_EQ((*faces)[0].file_size, collection.size());
  EXPECT_EQ((*faces)[1].file_size, collection.size());
  // Offsets count from the start of the collection, not the face.
  for (const auto& t : (*faces)[1].tables) EXPECT_GT(t.offset, 12u + 8u) << t.tag;

  // A version 2 collection header is also accepted.
  auto v2 = parse(ttc({minimal_tables()}, 0x00020000));
  ASSERT_TRUE(v2.has_value()) << v2.error().message();
  EXPECT_EQ((*v2)[0].format, FontFormat::Ttc);
}

// A (3, 0) symbol cmap leaves every language-related field empty.
TEST(Parser, SymbolMapFaceHasNoLanguageData) {
  auto r = parse(sfnt(with("cmap", cmap12({{0xF041, 0xF041, 1}}, 3, 0))));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const FaceRecord& f = (*r)[0];
  EXPECT_EQ(f.cmap_kind, CmapKind::symbol());
  EXPECT_TRUE(f.scripts.empty());
  EXPECT_TRUE(f.languages.empty());
  EXPECT_FALSE(f.arabic.has_value());
  EXPECT_FALSE(f.arabic_style.has_value());
}

TEST(Parser, ArabicFaceGetsReadinessAndStyle) {
  // The Arabic letters of the script probe, and "Amiri Quran" as typographic family.
  Tables t = with("cmap", cmap12({{0x41, 0x41, 1}, {0x621, 0x63A, 1}, {0x641, 0x64A, 1}}));
  set_table(t, "name", name_table({win_name(1, u"Some Face"), win_name(16, u"Amiri Quran")}));
  // 40 glyphs keep every glyph id the cmap uses below numGlyphs.
  std::vector<Bytes> glyphs(40, simple_glyph(500));
  auto gl = glyf_loca(glyphs);
  set_table(t, "maxp", maxp(40));
  set_table(t, "glyf", gl.glyf);
  set_table(t, "loca", gl.loca);
  auto r = parse(sfnt(t));
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const FaceRecord& f = (*r)[0];
  auto arab = std::find_if(f.scripts.begin(), f.scripts.end(),
                           [](const ScriptCoverage& s) { return s.script == "Arab"; });
  ASSERT_NE(arab, f.scripts.end());
  // U+0621..U+063A is 26 code points and U+0641..U+064A is 10, so 36 are counted as covered.
  EXPECT_EQ(arab->covered, 26u + 10u);
  ASSERT_TRUE(f.arabic.has_value());
  EXPECT_EQ(f.arabic->verdict, ArabicVerdict::MissingFeatures);  // no GSUB or GPOS at all
  // The style is set even though readiness fails for lack of layout tables.
  EXPECT_EQ(f.arabic_style, vo::fonts::ArabicStyle::Naskh);
  EXPECT_FALSE(f.languages.empty());

  // Latin only: neither field.
  auto latin = parse(sfnt(minimal_tables()));
  ASSERT_TRUE(latin.has_value());
  EXPECT_FALSE((*latin)[0].arabic.has_value());
  EXPECT_FALSE((*latin)[0].arabic_style.has_value());
}

// The only segment's delta pushes its glyph id past numGlyphs, and the parser refuses the whole
// face.
TEST(Parser, CoverageRefusesGlyphsOutsideMaxp) {
  // A format-4 map (slow path) pointing past numGlyphs.
  ByteWriter w;
  // cmap header: version 0, one encoding record, platform 3 encoding 1, subtable at offset 12.
  w.u16(0).u16(1).u16(3).u16(1).u32(12);
  // Format 4, length 32, language 0, segCountX2 4 (two segments), then searchRange, entrySelector
  // and rangeShift.
  w.u16(4).u16(32).u16(0).u16(4).u16(4).u16(1).u16(0);
  // 'A' maps to 0x41 + (5 - 0x41) = 5, but the minimal font has only 2 glyphs; the 0xFFFF segment
  // with delta 1 wraps to glyph 0.
  w.u16(0x41).u16(0xFFFF).u16(0).u16(0x41).u16(0xFFFF).i16(-0x41 + 5).i16(1).u16(0).u16(0);
  EXPECT_EQ(error_of(sfnt(with("cmap", w.b))), "malformed font: cmap glyph outside maxp");
}

}  // namespace
}  // namespace vo::fontindex
