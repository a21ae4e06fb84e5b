// --shape against HarfBuzz's own command-line shaper (hb-shape, Debian's libharfbuzz-bin) on
// real fonts: the same glyphs, clusters and positions for the same features, coordinates
// and language.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/shape_cmd.h"

namespace vofont {
namespace {

using Json = nlohmann::json;

// Each test skips as soon as one of the fonts it needs is missing.
constexpr const char* kInter = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
constexpr const char* kAmiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
constexpr const char* kNastaliq = "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf";
constexpr const char* kScheherazade = "/usr/share/fonts/truetype/scheherazade/Scheherazade-Regular.ttf";
// A font collection; the case that uses it selects its second face with face number 1.
constexpr const char* kCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Wraps a string in single quotes for the shell. Each embedded quote becomes '\'', which closes
// the quote, adds an escaped quote and reopens it. For example, it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// hb-shape's glyphs as {g, cl, ax, ay, dx, dy}; a UTF-8 locale so that it reads the text as given.
Json hb_shape(const std::vector<std::string>& options, const std::string& file, const std::string& text) {
  // With --no-glyph-names, g holds numeric glyph ids, which are compared with our glyph field.
  std::string cmd = "LC_ALL=C.UTF-8 hb-shape --output-format=json --no-glyph-names";
  for (const auto& o : options) cmd += " " + quoted(o);
  cmd += " " + quoted(file) + " " + quoted(text);
  std::FILE* p = ::popen(cmd.c_str(), "r");
  // Returns null when the pipe cannot be opened or hb-shape exits non-zero. Unparseable output
  // yields a discarded value, so callers check is_array.
  if (p == nullptr) return nullptr;
  std::string out;
  char buf[4096];
  while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  if (::pclose(p) != 0) return nullptr;
  return Json::parse(out, nullptr, false);
}

struct Shaped {
  int status;
  Json report;
  std::string err;
};
Shaped shape(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_shape_command(args, out, err);
  // Usage errors may print no report, so empty standard output gives a null Json instead of a
  // parse exception.
  return {status, out.str().empty() ? Json() : Json::parse(out.str()), err.str()};
}

TEST(ShapeCommand, SameGlyphsAsHarfBuzzOwnShaper) {
  // command -v exits non-zero when hb-shape is not on the PATH.
  if (std::system("command -v hb-shape >/dev/null 2>&1") != 0) GTEST_SKIP() << "hb-shape is not installed";
  const struct {
    const char* font;
    const char* text;
    const char* features;    // "" for none
    const char* variations;  // "" for none
    const char* language;    // "" for none
    const char* face;        // "" for the first
  } cases[] = {
      {kInter, "AV 1a0 office", "", "", "", ""},
      {kInter, "AV 1a0 office", "-kern,tnum,zero", "", "", ""},
      {kInter, "AV 1a0 office", "", "wght=730", "", ""},
      {kInter, "AV 1a0 office", "ss01,cv05", "wght=100", "", ""},
      {kAmiri, "بسم الله الرحمن الرحيم", "", "", "", ""},
      {kAmiri, "لا محمد", "-calt", "", "", ""},
      {kAmiri, "لأ لإ لآ الله", "", "", "ur", ""},
      {kAmiri, "۴۶۷", "", "", "ur", ""},
      {kAmiri, "۴۶۷", "", "", "sd", ""},
      {kNastaliq, "۴۶۷", "", "", "ur", ""},
      {kNastaliq, "۴۶۷", "", "", "fa", ""},
      {kNastaliq, "پاکستان زندہ باد", "", "", "ur", ""},
      {kScheherazade, "ۓ ٹ ڈ ۓے", "", "", "ur", ""},
      {kCollection, "中文 abc", "", "", "", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " \"" + c.text + "\" " + c.features + " " + c.variations + " " + c.language);
    // GTEST_SKIP returns from the whole test, so a missing font also leaves the later cases unrun.
    if (!std::filesystem::exists(c.font)) GTEST_SKIP() << c.font;
    std::vector<std::string> args = {c.font, c.text}, hb;
    // An empty value adds nothing. Otherwise our command gets the option and value as two
    // arguments, while hb-shape gets one --name=value argument.
    auto option = [&](const char* ours, const char* theirs, const char* value) {
      if (*value == 0) return;
      args.insert(args.end(), {ours, value});
      hb.push_back(std::string(theirs) + "=" + value);
    };
    option("--features", "--features", c.features);
    option("--variations", "--variations", c.variations);
    option("--language", "--language", c.language);
    // Our --face corresponds to hb-shape's --face-index.
    option("--face", "--face-index", c.face);

    const Shaped ours = shape(args);
    ASSERT_EQ(ours.status, kShapeDone) << ours.err;
    // One direction throughout: one run, compared glyph by glyph with hb-shape in the run's
    // direction (hb-shape guesses right to left for Arabic digits alone, which read left to right).
    ASSERT_EQ(ours.report["runs"].size(), 1u);
    // hb-shape is forced to our run's direction so that both glyph orders line up.
    hb.push_back("--direction=" + ours.report["runs"][0]["direction"].get<std::string>());
    const Json theirs = hb_shape(hb, c.font, c.text);
    ASSERT_TRUE(theirs.is_array()) << "hb-shape failed";
    const Json& glyphs = ours.report["runs"][0]["glyphs"];
    // The sizes must match before the loop, so that indexing theirs stays in range.
    ASSERT_EQ(glyphs.size(), theirs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      EXPECT_EQ(glyphs[i]["glyph"], theirs[i]["g"]) << i;
      EXPECT_EQ(glyphs[i]["cluster"], theirs[i]["cl"]) << i;
      EXPECT_EQ(glyphs[i]["x_advance"], theirs[i]["ax"]) << i;
      EXPECT_EQ(glyphs[i]["y_advance"], theirs[i]["ay"]) << i;
      EXPECT_EQ(glyphs[i]["x_offset"], theirs[i]["dx"]) << i;
      EXPECT_EQ(glyphs[i]["y_offset"], theirs[i]["dy"]) << i;
    }
  }
}

// The settings reach the shaper: each of these changes the glyphs or their advances.
TEST(ShapeCommand, FeaturesCoordinatesAndLanguageChangeTheResult) {
  for (const char* f : {kInter, kAmiri})
    if (!std::filesystem::exists(f)) GTEST_SKIP() << f;
  // Returns the first run's glyphs; a failed status is reported before indexing.
  const auto glyphs = [](const std::vector<std::string>& args) {
    const Shaped s = shape(args);
    EXPECT_EQ(s.status, kShapeDone) << s.err;
    return s.report["runs"][0]["glyphs"];
  };
  const Json plain = glyphs({kInter, "1a0"});
  EXPECT_NE(glyphs({kInter, "1a0", "--features", "tnum"}), plain);
  EXPECT_NE(glyphs({kInter, "1a0", "--variations", "wght=900"}), plain);
  // Urdu language selection changes the Arabic digits' glyphs in Amiri.
  EXPECT_NE(glyphs({kAmiri, "۴۶۷", "--language", "ur"}), glyphs({kAmiri, "۴۶۷"}));
}

TEST(ShapeCommand, ArgumentsAreChecked) {
  if (!std::filesystem::exists(kInter)) GTEST_SKIP() << kInter;
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;  // in the message on standard error, or in the report's notes
  } cases[] = {
      {{kInter}, kShapeUsage, "give a font file and a text"},
      {{kInter, "a", "b"}, kShapeUsage, "give a font file and a text"},
      {{kInter, "a", "--features"}, kShapeUsage, "--features needs a value"},
      {{kInter, "a", "--features", "stylistic1"}, kShapeUsage, "one to four letters"},
      {{kInter, "a", "--variations", "wght:700"}, kShapeUsage, "tag=value"},
      {{kInter, "a", "--language", "ur;rm"}, kShapeUsage, "not a language code"},
      {{kInter, "a", "--face", "x"}, kShapeUsage, "not a face number"},
      {{kInter, "a", "--colour", "red"}, kShapeUsage, "unknown option --colour"},
      {{"/nonexistent/font.ttf", "a"}, kShapeFailed, "cannot read /nonexistent/font.ttf"},
      {{kInter, "a", "--face", "2"}, kShapeFailed, "no face 2"},
      {{kInter, "a", "--variations", "opsz=12"}, kShapeFailed, "no variation axis \"opsz\""},
      {{kInter, "a", "--variations", "wght=2000"}, kShapeDone, "\"wght\" is outside the axis's range; 900 was used"},
      {{kInter, "a", "--features", "ss99"}, kShapeDone, "the face has no feature \"ss99\""},
      {{kInter, "aب"}, kShapeMissing, ""},
  };
  // Each case checks the status and looks for the expected text in standard error plus the
  // report's notes.
  for (const auto& c : cases) {
    const Shaped s = shape(c.args);
    std::string where = s.err;
    if (s.report.is_object())
      for (const auto& n : s.report["notes"]) where += n.get<std::string>() + "\n";
    EXPECT_EQ(s.status, c.status) << c.args.back() << ": " << where;
    // For the last case says is empty, and find of an empty string always succeeds.
    EXPECT_NE(where.find(c.says), std::string::npos) << c.args.back() << ": " << where;
  }
  // The face's missing letters are named.
  const Shaped s = shape({kInter, "aب"});
  // Missing characters are listed as U+ code points.
  EXPECT_EQ(s.report["missing"], Json::array({"U+0628"}));
}

}  // namespace
}  // namespace vofont
