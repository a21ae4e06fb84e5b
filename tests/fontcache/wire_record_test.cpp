/*
 * Checks how a FaceRecord is written to JSON text and read back from it: exact key order,
 * byte-identical round trips, optional fields, enum spellings, float formatting and the limits of
 * the strict parser. Two helpers build a record with every field set and a minimal one. Tests
 * write them with write_record and compare either the decoded record or the exact error text from
 * read_record. The parse rejects repeated keys and deep nesting before any field is checked. After
 * that every key is required except cmap_kind, preview_metrics, arabic and arabic_style. The last
 * tests cover the model helpers that derive embedding, slope, weight and color technologies from
 * raw font bits, and the ordering of FaceId.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vo/fontindex/model.h"
#include "vo/fontcache/record_wire.h"

namespace vo::fontcache {
using namespace vo::fontindex;
namespace {

using Json = nlohmann::ordered_json;

// These are the top-level keys in the order write_record emits them; comparing key lists checks
// their order as well as their presence.
const std::vector<std::string> kKeys = {
    "id",        "path",        "format",   "cmap_kind",       "names",       "weight",
    "width",     "slope",       "axes",     "instances",       "metrics",     "preview_metrics",
    "fs_type",   "glyph_count", "tables",   "features",        "color",       "hinted",
    "scripts",   "languages",   "arabic",   "arabic_style",    "file_size",   "created",
    "modified"};

// Sets every field, several of them at extremes: a glyph count of 65535, a file size just over 32
// bits, a negative creation time, a modification time beyond the signed 32-bit range, non-ASCII
// path and name text, and an instance with no names.
FaceRecord full_record() {
  FaceRecord r;
  // Digest byte i is i*7+3, so byte 1 is 10; a later test reads that value back.
  for (std::size_t i = 0; i < 32; ++i) r.id.sha256[i] = static_cast<std::uint8_t>(i * 7 + 3);
  r.id.index = 2;
  r.path = "/usr/share/fonts/x/Noto Naskh Arabic – Test.ttc";
  r.format = FontFormat::Otc;
  r.cmap_kind = CmapKind::legacy_codepage(1256);
  r.names.family = "Noto Naskh Arabic";
  r.names.typographic_family = "Noto Naskh Arabic";
  r.names.subfamily = "Regular";
  r.names.description = "";
  r.names.localized = {{"ar", 1, "نوتو نسخ"}, {"en-US", 1, "Noto Naskh Arabic"},
                       {"en-US", 25, "Noto Naskh Arabic"}};
  r.weight = 450;
  r.width = 3;
  r.slope = Slope::Oblique;
  r.axes = {{"wght", 400.0f, 400.0f, 700.0f, "Weight"}, {"wdth", 62.5f, 100.0f, 100.1f, std::nullopt}};
  r.instances = {{"Bold", "NotoNaskh-Bold", {700.0f, 100.0f}}, {std::nullopt, std::nullopt, {0.1f, -2.5f}}};
  r.metrics = {2048, 1900, -600, 0, 1100, -1400};
  r.preview_metrics = PreviewMetrics{1900, -600, 1800, -500, 2100, 700, 1000, 1200};
  // 0x0308 combines the Editable bit 0x0008 with 0x0100 and 0x0200, which the derivation test maps
  // to no_subsetting and bitmap_only.
  r.fs_type = fs_type_from(0x0308);
  r.glyph_count = 65535;
  r.tables = {{"GSUB", 0xDEADBEEF, 1024, 20000}, {"OS/2", 1, 400, 96}, {"cmap", 0xFFFFFFFF, 0, 0}};
  r.features = {{"ccmp", "init", "medi", "fina", "rlig"}, {"kern", "mark", "mkmk"}, {{"cv01", 300}, {"ss01", 256}}};
  r.color = {ColorTech::ColrV1, ColorTech::Svg, ColorTech::Cbdt, ColorTech::Sbix};
  r.hinted = true;
  r.scripts = {{"Arab", 58, 58, Grade::Full}, {"Latn", 52, 145, Grade::Partial}, {"Thai", 0, 73, Grade::None}};
  r.languages = {{"ar", Grade::Full, {}},
                 {"fr", Grade::Partial, {U'à', U'œ', U'\U0001F600'}},
                 {"th", Grade::None, {}}};
  r.arabic = ArabicReadiness{true, true, false, true, ArabicVerdict::MissingFeatures};
  r.arabic_style = ArabicStyle::Naskh;
  r.file_size = 0x1'0000'0001ULL;
  r.created = -1234567890123LL;
  r.modified = 3'700'000'000LL;
  return r;
}

// Leaves preview_metrics, arabic, arabic_style, x_height, cap_height and every name slot unset;
// tests use it to check nulls and left-out keys.
FaceRecord sparse_record() {
  FaceRecord r;
  r.path = "a.ttf";
  r.axes = {{"wght", 100, 400, 900, std::nullopt}};
  r.metrics = {1000, 800, -200, 90, std::nullopt, std::nullopt};
  r.glyph_count = 1;
  return r;
}

// If writing fails, this records a test failure and returns an empty string, so the caller keeps
// going and fails at its own comparison.
std::string write(const FaceRecord& r) {
  auto text = write_record(r);
  EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message());
  return text.value_or("");
}

// ordered_json keeps keys in document order, so this lists them exactly as they were written.
std::vector<std::string> keys_of(const std::string& text) {
  std::vector<std::string> keys;
  const Json j = Json::parse(text);
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

// If the text reads successfully, this records a failure and returns an empty string, so an
// unexpected success can never match an expected message.
std::string read_error(const std::string& text) {
  auto r = read_record(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().message();
}

TEST(RecordJson, FullRecordRoundTripsToTheSameBytes) {
  FaceRecord r = full_record();
  std::string first = write(r);
  auto back = read_record(first);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, r);
  EXPECT_EQ(write(*back), first);
  EXPECT_EQ(keys_of(first), kKeys);
}

// The text is written straight from the record, exactly as the JSON library writes the same
// document: compact, and indented in place at a depth of a larger document. Strings with every
// kind of escape, floats, nulls and empty lists included; a string that is not UTF-8 fails.
TEST(RecordJson, TextIsWrittenAsTheJsonLibraryWritesIt) {
  FaceRecord edge = full_record();
  // Covers the quote, backslash, slash, the short escapes, low control characters, DEL, two- and
  // four-byte UTF-8 and an embedded NUL. The NUL is appended separately because building a string
  // from a literal would stop at it.
  edge.names.copyright = std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xC3\xA9 \xF0\x9F\x98\x80") + '\0' + "end";
  // Adds a tiny value, negative zero, a value near the float maximum and an empty axis name.
  edge.axes.push_back({"x", 1e-10f, -0.0f, 3.4e38f, ""});
  edge.instances.push_back({"", "", {}});
  for (const FaceRecord& r : {full_record(), sparse_record(), edge}) {
    const std::string compact = write(r);
    const Json doc = Json::parse(compact);
    EXPECT_EQ(compact, doc.dump());
    // Depth 0 must match the library's pretty form with steps of two spaces.
    EXPECT_EQ(write_record_indented(r, 0).value(), doc.dump(2));
    std::string in_place;  // as an element of an array inside an object: indented 4, in place
    // The library serializer with a step of 2 and a starting indent of 4 gives the text expected
    // for depth 2, so each level of depth adds two spaces.
    nlohmann::detail::serializer<Json>(nlohmann::detail::output_adapter<char>(in_place), ' ')
        .dump(doc, true, false, 2, 4);
    EXPECT_EQ(write_record_indented(r, 2).value(), in_place);
  }
  // A single invalid byte in any string makes the whole write fail; no text is produced.
  edge.names.family = std::string("bad \xFF byte");
  EXPECT_FALSE(write_record(edge).has_value());
}

TEST(RecordJson, AbsentOptionalsAreNullExceptPreviewMetrics) {
  FaceRecord r = sparse_record();
  std::string text = write(r);
  std::vector<std::string> want = kKeys;
  // An absent preview_metrics removes its key entirely, while every other absent optional is
  // written as null.
  std::erase(want, "preview_metrics");
  EXPECT_EQ(keys_of(text), want);
  Json j = Json::parse(text);
  EXPECT_TRUE(j["arabic"].is_null());
  EXPECT_TRUE(j["arabic_style"].is_null());
  EXPECT_TRUE(j["axes"][0]["name"].is_null());
  EXPECT_TRUE(j["metrics"]["x_height"].is_null());
  EXPECT_TRUE(j["metrics"]["cap_height"].is_null());
  // The slot list keeps all 19 entries even when every one is unset.
  EXPECT_EQ(j["names"]["fields"].size(), 19u);
  for (const auto& f : j["names"]["fields"]) EXPECT_TRUE(f.is_null());
  auto back = read_record(text);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, r);
  EXPECT_EQ(write(*back), text);
}

TEST(RecordJson, NestedObjectsKeepTheirFieldOrder) {
  Json j = Json::parse(write(full_record()));
  auto keys = [](const Json& o) {
    std::vector<std::string> k;
    for (const auto& [key, v] : o.items()) k.push_back(key);
    return k;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(keys(j["id"]), (V{"sha256", "index"}));
  EXPECT_EQ(keys(j["axes"][0]), (V{"tag", "min", "default", "max", "name"}));
  EXPECT_EQ(keys(j["instances"][0]), (V{"name", "postscript", "coordinates"}));
  EXPECT_EQ(keys(j["metrics"]), (V{"upm", "ascender", "descender", "line_gap", "x_height", "cap_height"}));
  EXPECT_EQ(keys(j["preview_metrics"]),
            (V{"hhea_ascender", "hhea_descender", "typo_ascender", "typo_descender", "win_ascent",
               "win_descent", "latin_body", "arabic_body"}));
  EXPECT_EQ(keys(j["fs_type"]), (V{"raw", "embedding", "no_subsetting", "bitmap_only"}));
  EXPECT_EQ(keys(j["features"]), (V{"names", "gsub", "gpos"}));
  // Feature names are written as objects with tag and name_id, not as the compact arrays used for
  // names, tables and scripts.
  EXPECT_EQ(j["features"]["names"], Json::parse(R"([{"tag":"cv01","name_id":300},{"tag":"ss01","name_id":256}])"));
  EXPECT_EQ(keys(j["arabic"]), (V{"joining", "rlig", "mark", "init_medi_fina", "verdict"}));
  EXPECT_EQ(keys(j["names"]), (V{"strings", "fields", "localized"}));
  // A legacy cmap is written as an object keyed by its variant, with the code page as the value.
  EXPECT_EQ(j["cmap_kind"], Json::parse(R"({"LegacyCodepage":1256})"));
  // The Arabic style is spelled in lower case, unlike the capitalised spellings of the other
  // enumerations.
  EXPECT_EQ(j["arabic_style"], "naskh");
  EXPECT_EQ(j["fs_type"]["embedding"], "Editable");
  EXPECT_EQ(j["color"], Json::parse(R"(["ColrV1","Svg","Cbdt","Sbix"])"));
  EXPECT_EQ(j["id"]["sha256"].size(), 32u);
  EXPECT_EQ(j["id"]["sha256"][1], 10);
}

// A font that names no stylistic set writes its features as records did before the names were
// kept, and such a record reads back without names.
TEST(RecordJson, FeatureNamesOnlyWhenTheFontHasSome) {
  FaceRecord r = full_record();
  r.features.names.clear();
  const Json j = Json::parse(write(r));
  EXPECT_EQ(j["features"], Json::parse(R"({"gsub":["ccmp","init","medi","fina","rlig"],"gpos":["kern","mark","mkmk"]})"));
  auto back = read_record(j.dump());
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, r);
}

TEST(RecordJson, KeysInAnyOrderAndUnknownKeysAreAccepted) {
  Json j = Json::parse(write(full_record()));
  Json reversed = Json::object();
  // An unknown key goes first, all other keys follow in reverse order, and an extra key is placed
  // inside metrics. Reading must ignore both extra keys and still give the same record.
  reversed["future_field"] = Json::parse(R"({"anything": [1, 2]})");
  for (auto it = kKeys.rbegin(); it != kKeys.rend(); ++it) reversed[*it] = j[*it];
  reversed["metrics"]["extra"] = true;
  auto back = read_record(reversed.dump());
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, full_record());
}

TEST(RecordJson, EveryRequiredKeyMissingFailsNamingIt) {
  const std::string text = write(full_record());
  for (const auto& key : kKeys) {
    Json j = Json::parse(text);
    j.erase(key);
    auto r = read_record(j.dump());
    // A missing cmap_kind reads as Unicode instead of failing.
    if (key == "cmap_kind") {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(r->cmap_kind, CmapKind::unicode());
    } else if (key == "preview_metrics" || key == "arabic" || key == "arabic_style") {
      ASSERT_TRUE(r.has_value()) << key << ": " << r.error().message();
      EXPECT_FALSE(key == "preview_metrics" ? r->preview_metrics.has_value()
                   : key == "arabic"        ? r->arabic.has_value()
                                            : r->arabic_style.has_value());
    } else {
      ASSERT_FALSE(r.has_value()) << key;
      EXPECT_EQ(r.error().message(), "index JSON: the key `" + key + "` is missing");
    }
  }
  // Nested required fields are named the same way.
  Json j = Json::parse(text);
  j["metrics"].erase("upm");
  EXPECT_EQ(read_error(j.dump()), "index JSON: the key `upm` is missing");
}

TEST(RecordJson, RepeatedKeysFailNamingThem) {
  const std::string text = write(sparse_record());
  struct Case {
    std::string text;
    std::string key;
  };
  const std::vector<Case> cases = {
      {R"({"names":{},)" + text.substr(1), "names"},
      {text.substr(0, text.size() - 1) + R"(,"weight":400})", "weight"},
      {R"({"id":{"index":1,"index":2}})", "index"},
      {R"({"zzz":1,"zzz":1})", "zzz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_error(c.text), "index JSON: the key `" + c.key + "` appears twice") << c.text;
  // The same key in two different objects is no repetition.
  EXPECT_TRUE(parse_json_strict(R"({"a":{"k":1},"b":{"k":2},"c":[{"k":1},{"k":2}]})").has_value());
}

TEST(RecordJson, UnknownEnumerationSpellingsFail) {
  const Json base = Json::parse(write(full_record()));
  struct Case {
    std::vector<std::string> path;
    Json value;
    std::string variant;
  };
  const std::vector<Case> cases = {
      {{"format"}, "TTF", "TTF"},
      {{"cmap_kind"}, "unicode", "unicode"},
      {{"cmap_kind"}, Json::parse(R"({"Codepage": 1256})"), "Codepage"},
      {{"slope"}, "Bold", "Bold"},
      {{"fs_type", "embedding"}, "Preview", "Preview"},
      {{"color"}, Json::parse(R"(["COLR"])"), "COLR"},
      {{"arabic", "verdict"}, "ready", "ready"},
      {{"arabic_style"}, "Naskh", "Naskh"},
      {{"scripts"}, Json::parse(R"([["Latn", 1, 2, "full"]])"), "full"},
  };
  for (const auto& c : cases) {
    Json j = base;
    Json* at = &j;
    // Walks the path by pointer so that nested places such as fs_type.embedding can be replaced in
    // the copy.
    for (const auto& p : c.path) at = &(*at)[p];
    *at = c.value;
    std::string msg = read_error(j.dump());
    // Only the prefix and the found value are checked, not the list of choices. Matching is
    // case-sensitive, as "unicode", "Naskh" and "full" show.
    EXPECT_TRUE(msg.starts_with("index JSON: one of ") && msg.ends_with(" expected, found `" + c.variant + "`"))
        << msg;
  }
}

TEST(RecordJson, WrongValueKindsAndRangesFail) {
  const Json base = Json::parse(write(full_record()));
  struct Case {
    std::string key;
    Json value;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"weight", 70000, "an integer from 0 to 65535 expected, found `70000`"},
      {"weight", -1, "an integer from 0 to 65535 expected, found `-1`"},
      {"weight", 400.0, "an integer from 0 to 65535 expected, found `400.0`"},
      {"glyph_count", "1", "an integer from 0 to 4294967295 expected, found the string \"1\""},
      {"hinted", 1, "a boolean expected, found `1`"},
      {"cmap_kind", "LegacyCodepage", "`LegacyCodepage` without its code page"},
      {"names", nullptr, "a names object expected, found null"},
  };
  for (const auto& c : cases) {
    Json j = base;
    j[c.key] = c.value;
    EXPECT_EQ(read_error(j.dump()), "index JSON: " + c.message) << c.key;
  }
  Json j = base;
  // Removing one byte leaves a 31-byte digest, and a byte above 255 fails its own range check.
  j["id"]["sha256"].erase(0);
  EXPECT_EQ(read_error(j.dump()), "index JSON: a digest of 32 bytes expected, found 31");
  j = base;
  j["id"]["sha256"][0] = 256;
  EXPECT_EQ(read_error(j.dump()), "index JSON: an integer from 0 to 255 expected, found `256`");
}

TEST(RecordJson, CmapKindForms) {
  struct Case {
    CmapKind kind;
    std::string json;
  };
  const std::vector<Case> cases = {{CmapKind::unicode(), R"("Unicode")"},
                                   {CmapKind::symbol(), R"("Symbol")"},
                                   {CmapKind::legacy_codepage(874), R"({"LegacyCodepage":874})"}};
  for (const auto& c : cases) {
    FaceRecord r = sparse_record();
    r.cmap_kind = c.kind;
    Json j = Json::parse(write(r));
    EXPECT_EQ(j["cmap_kind"].dump(), c.json);
    auto back = read_record(j.dump());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->cmap_kind, c.kind);
  }
}

TEST(RecordJson, FloatsAreWrittenInTheirShortest32BitForm) {
  struct Case {
    float value;
    std::string text;
  };
  // Each float is written as the shortest decimal that reads back to the same 32-bit value. So
  // 0.1f gives 0.1 rather than its longer double expansion, and whole values keep a trailing .0.
  const std::vector<Case> cases = {
      {0.1f, "0.1"},         {-0.5f, "-0.5"},       {400.0f, "400.0"},   {62.5f, "62.5"},
      {1.0f / 3.0f, "0.33333334"}, {100.1f, "100.1"}, {-32768.0f, "-32768.0"},
      {32767.998f, "32767.998"},   {0.0f, "0.0"},
  };
  for (const auto& c : cases) {
    FaceRecord r = sparse_record();
    r.axes[0].min = c.value;
    Json j = Json::parse(write(r));
    EXPECT_EQ(j["axes"][0]["min"].dump(), c.text) << c.value;
  }
  // Whatever the value, reading gives back exactly the same float.
  for (float f : {1e-7f, 3.4028235e38f, 1.17549435e-38f, 16777217.0f, 0.3f, 123456.79f}) {
    FaceRecord r = sparse_record();
    r.instances = {{std::nullopt, std::nullopt, {f}}};
    auto back = read_record(write(r));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->instances[0].coordinates[0], f);
  }
}

TEST(RecordJson, PathThatIsNotUtf8CannotBeWritten) {
  FaceRecord r = sparse_record();
  r.path = std::string("/fonts/\xff\xfe.ttf");
  auto text = write_record(r);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message(), "index JSON: path contains invalid UTF-8 characters");
}

TEST(RecordJson, MalformedAndTooDeepTextFails) {
  EXPECT_TRUE(read_error("{\"id\":").starts_with("index JSON: "));
  // The top level must be an object; an array fails, and the message names what was found.
  EXPECT_TRUE(read_error("[1, 2]").starts_with("index JSON: a face record object expected, found an array"));
  // 200 levels is over the limit of 128, while exactly 128 nested arrays still parse.
  std::string deep(200, '[');
  deep += std::string(200, ']');
  auto r = parse_json_strict(deep);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "index JSON: nested more than 128 levels deep");
  EXPECT_TRUE(parse_json_strict(std::string(128, '[') + std::string(128, ']')).has_value());
}

TEST(RecordModel, EnumerationSpellingsRoundTrip) {
  // For each enumeration, to_string must give the listed spelling and the parser must map that
  // spelling back. The parser must refuse the empty string.
  auto check = [](auto values, auto parse, std::vector<std::string> spellings) {
    ASSERT_EQ(values.size(), spellings.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(to_string(values[i]), spellings[i]);
      EXPECT_EQ(parse(spellings[i]), values[i]);
    }
    EXPECT_FALSE(parse("").has_value());
  };
  check(std::vector{FontFormat::Ttf, FontFormat::OtfCff, FontFormat::OtfCff2, FontFormat::Ttc,
                    FontFormat::Otc},
        font_format_from_string, {"Ttf", "OtfCff", "OtfCff2", "Ttc", "Otc"});
  check(std::vector{Slope::Upright, Slope::Italic, Slope::Oblique}, slope_from_string,
        {"Upright", "Italic", "Oblique"});
  check(std::vector{Embedding::Installable, Embedding::Restricted, Embedding::PreviewPrint,
                    Embedding::Editable, Embedding::Unknown},
        embedding_from_string, {"Installable", "Restricted", "PreviewPrint", "Editable", "Unknown"});
  check(std::vector{ColorTech::ColrV0, ColorTech::ColrV1, ColorTech::Svg, ColorTech::Cbdt,
                    ColorTech::Sbix},
        color_tech_from_string, {"ColrV0", "ColrV1", "Svg", "Cbdt", "Sbix"});
  check(std::vector{Grade::Full, Grade::Partial, Grade::None}, grade_from_string,
        {"Full", "Partial", "None"});
  check(std::vector{ArabicVerdict::Ready, ArabicVerdict::MissingFeatures},
        arabic_verdict_from_string, {"Ready", "MissingFeatures"});
}

TEST(RecordModel, Derivations) {
  struct FsCase {
    std::uint16_t raw;
    Embedding embedding;
    bool no_subsetting, bitmap_only;
  };
  // Bits 0x0002, 0x0004 and 0x0008 each select one embedding level, any two of them together give
  // Unknown, and bit 0x0001 is ignored. 0x0100 sets no_subsetting and 0x0200 sets bitmap_only,
  // each on its own.
  for (const FsCase& c : std::vector<FsCase>{{0x0000, Embedding::Installable, false, false},
                                             {0x0002, Embedding::Restricted, false, false},
                                             {0x0004, Embedding::PreviewPrint, false, false},
                                             {0x0008, Embedding::Editable, false, false},
                                             {0x0006, Embedding::Unknown, false, false},
                                             {0x000A, Embedding::Unknown, false, false},
                                             {0x000C, Embedding::Unknown, false, false},
                                             {0x000E, Embedding::Unknown, false, false},
                                             {0x0001, Embedding::Installable, false, false},
                                             {0x0300, Embedding::Installable, true, true},
                                             {0x0104, Embedding::PreviewPrint, true, false}}) {
    FsType f = fs_type_from(c.raw);
    EXPECT_EQ(f.raw, c.raw);
    EXPECT_EQ(f.embedding, c.embedding) << c.raw;
    EXPECT_EQ(f.no_subsetting, c.no_subsetting) << c.raw;
    EXPECT_EQ(f.bitmap_only, c.bitmap_only) << c.raw;
  }
  struct SlopeCase {
    std::uint16_t fs_selection, mac_style;
    Slope slope;
  };
  // Italic comes from fs_selection bit 0x0001 or mac_style bit 0x0002. Bit 0x0200 in fs_selection
  // makes the slope Oblique even when an italic bit is set, and the bits 0x0020 and 0x0001 in the
  // last case leave it Upright.
  for (const SlopeCase& c : std::vector<SlopeCase>{{0x0000, 0x0000, Slope::Upright},
                                                   {0x0001, 0x0000, Slope::Italic},
                                                   {0x0000, 0x0002, Slope::Italic},
                                                   {0x0201, 0x0000, Slope::Oblique},
                                                   {0x0200, 0x0002, Slope::Oblique},
                                                   {0x0020, 0x0001, Slope::Upright}})
    EXPECT_EQ(slope_from(c.fs_selection, c.mac_style), c.slope) << c.fs_selection;
  // Without an OS/2 table the weight comes from mac_style: bit 0x0001 gives 700, otherwise it is
  // 400, as 0x0002 alone shows.
  EXPECT_EQ(weight_without_os2(0x0003), 700);
  EXPECT_EQ(weight_without_os2(0x0002), 400);
  using C = std::vector<ColorTech>;
  // The optional first argument picks ColrV0 or ColrV1 by its number and adds nothing when unset.
  // The three flags add Svg, Cbdt and Sbix, with any COLR entry listed first.
  EXPECT_EQ(color_techs(0, false, false, false), C{ColorTech::ColrV0});
  EXPECT_EQ(color_techs(1, true, false, true), (C{ColorTech::ColrV1, ColorTech::Svg, ColorTech::Sbix}));
  EXPECT_EQ(color_techs(std::nullopt, false, true, false), C{ColorTech::Cbdt});
  EXPECT_EQ(color_techs(std::nullopt, false, false, false), C{});
}

TEST(RecordModel, FaceIdOrdersByDigestThenIndex) {
  // The digest decides first: a has the larger index but the smaller first digest byte, and it
  // still sorts first. The index only breaks ties between equal digests.
  FaceId a, b;
  a.sha256[0] = 1;
  b.sha256[0] = 2;
  a.index = 5;
  b.index = 0;
  EXPECT_LT(a, b);
  FaceId c = a;
  c.index = 6;
  EXPECT_LT(a, c);
  EXPECT_NE(a, c);
  c.index = 5;
  EXPECT_EQ(a, c);
}

}  // namespace
}  // namespace vo::fontcache
