// --specimen read back with Poppler's own tools (Debian's poppler-utils): the faces embedded,
// the text extractable, the pages drawable; the glyphs drawn are HarfBuzz's own (hb-shape),
// and a face that cannot draw the text is refused with its missing letters named.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/temp_folder.h"
#include "commands/proof_cmd.h"
#include "vo/base/utf8.h"

namespace vofont {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
using vo::test::TempDir;

constexpr const char* kAmiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
constexpr const char* kQuranColoured = "/usr/share/fonts/opentype/fonts-hosny-amiri/AmiriQuranColored.ttf";
constexpr const char* kNastaliq = "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf";

bool have_tools() {
  return std::system("command -v pdffonts >/dev/null 2>&1 && command -v pdftotext >/dev/null 2>&1 && "
                     "command -v pdftoppm >/dev/null 2>&1") == 0;
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Standard output of a shell command, or nothing when it fails.
std::optional<std::string> output_of(const std::string& cmd) {
  std::FILE* p = ::popen(("LC_ALL=C.UTF-8 " + cmd).c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  if (::pclose(p) != 0) return std::nullopt;
  return out;
}

struct Outcome {
  int status;
  Json report;
  std::string err;
};
Outcome make_proof(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = run_proof_command(args, out, err);
  return {status, out.str().empty() ? Json() : Json::parse(out.str()), err.str()};
}

// The letters of a text: no white space, no bidi controls, which extraction adds or drops.
std::u32string letters(const std::string& utf8) {
  std::u32string out;
  for (const char32_t c : vo::base::to_u32(utf8)) {
    if (c == U' ' || c == U'\n' || c == U'\f' || c == U'\t' || (c >= 0x200B && c <= 0x200F) ||
        (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      continue;
    out.push_back(c);
  }
  return out;
}

// Dark pixels of page 1 rendered in grey at 20 dpi; -1 when pdftoppm fails or complains.
long dark_pixels(const fs::path& pdf, const fs::path& dir) {
  const fs::path stem = dir / "page";
  if (std::system(("pdftoppm -q -r 20 -gray -f 1 -l 1 " + quoted(pdf) + " " + quoted(stem) + " 2>" +
                   quoted(dir / "pdftoppm.err")).c_str()) != 0 || fs::file_size(dir / "pdftoppm.err") != 0)
    return -1;
  fs::path pgm;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".pgm") pgm = e.path();
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P5" || w <= 0 || h <= 0) return -1;
  long dark = 0;
  for (long i = 0; i < static_cast<long>(w) * h; ++i)
    if (in.get() < 128) ++dark;
  return in ? dark : -1;
}

TEST(ProofCommand, PopplerFindsTheFacesEmbeddedTheTextAndAPage) {
  if (!have_tools()) GTEST_SKIP() << "poppler-utils is not installed";
  const struct {
    const char* font;
    const char* postscript;  // as pdffonts names the subset
    std::vector<std::string> options;
    const char* text;  // what pdftotext must give back, letter for letter
  } cases[] = {
      {kDejaVu, "DejaVuSans", {"--text", "Sphinx of black quartz, judge my vow"}, "Sphinx of black quartz, judge my vow"},
      {kNotoSans, "NotoSans-Regular", {"--language", "fr"}, "Portez ce vieux whisky au juge blond qui fume"},
      {kAmiri, "Amiri-Regular", {"--text", "بسم الله الرحمن الرحيم"}, "بسم الله الرحمن الرحيم"},
      {kAmiri, "Amiri-Regular", {"--language", "ar"}, "نص حكيم له سر قاطع"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.text);
    if (!fs::exists(c.font)) GTEST_SKIP() << c.font;
    TempDir dir;
    const fs::path pdf = dir.path() / "out.pdf";
    std::vector<std::string> args = {pdf.string(), c.font};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome o = make_proof(args);
    ASSERT_EQ(o.status, kProofDone) << o.err;
    ASSERT_TRUE(fs::exists(pdf));

    // Every font of the face is embedded (the shaped text, and the subset cairo keeps for
    // the names is the label face, not this one).
    const auto fonts = output_of("pdffonts " + quoted(pdf));
    ASSERT_TRUE(fonts) << "pdffonts failed";
    std::istringstream rows(*fonts);
    std::string row;
    int of_face = 0;
    while (std::getline(rows, row)) {
      std::istringstream cols(row);
      std::string name, type, encoding, emb;
      if (!(cols >> name) || name.find('+') == std::string::npos) continue;
      if (name.substr(name.find('+') + 1) != c.postscript) continue;
      ++of_face;
      // The type may be two words ("CID TrueType"); emb is the third column from the right's left.
      std::vector<std::string> words;
      for (std::string w; cols >> w;) words.push_back(w);
      ASSERT_GE(words.size(), 6u) << row;
      EXPECT_EQ(words[words.size() - 5], "yes") << "embedded: " << row;
    }
    EXPECT_GE(of_face, 1) << *fonts;

    const auto text = output_of("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
    ASSERT_TRUE(text) << "pdftotext failed";
    EXPECT_NE(letters(*text).find(letters(c.text)), std::u32string::npos) << *text;

    EXPECT_GT(dark_pixels(pdf, dir.path()), 100) << "pdftoppm draws the page";
  }
}

// The glyphs the PDF holds are those HarfBuzz's own shaper gives for the same text and language,
// and a line of both directions puts its runs in reading order: Arabic digits read left to right
// at the left end of a right-to-left line.
TEST(ProofCommand, GlyphsDrawnAreHarfBuzzOwn) {
  if (std::system("command -v hb-shape >/dev/null 2>&1") != 0) GTEST_SKIP() << "hb-shape is not installed";
  struct Piece {
    const char* text;
    const char* direction;  // "" for hb-shape's guess
  };
  const struct {
    const char* font;
    const char* text;
    const char* language;        // "" for none
    std::vector<Piece> visual;   // the line's runs from left to right
  } cases[] = {
      {kDejaVu, "office AV fifty", "", {{"office AV fifty", ""}}},
      {kAmiri, "بسم الله الرحمن الرحيم", "", {{"بسم الله الرحمن الرحيم", ""}}},
      {kAmiri, "لأ لإ لآ الله", "ur", {{"لأ لإ لآ الله", ""}}},
      {kNastaliq, "پاکستان زندہ باد", "ur", {{"پاکستان زندہ باد", ""}}},
      {kAmiri, "لأ لإ لآ ۴۶۷", "ur", {{"۴۶۷", "ltr"}, {"لأ لإ لآ ", "rtl"}}},
      {kDejaVu, "abc بسم xyz", "", {{"abc ", "ltr"}, {"بسم", "rtl"}, {" xyz", "ltr"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.text);
    if (!fs::exists(c.font)) GTEST_SKIP() << c.font;
    TempDir dir;
    std::vector<std::string> args = {(dir.path() / "out.pdf").string(), c.font, "--text", c.text};
    std::string hb = "hb-shape --output-format=json --no-glyph-names";
    if (*c.language != 0) {
      args.insert(args.end(), {"--language", c.language});
      hb += std::string(" --language=") + c.language;
    }
    const Outcome o = make_proof(args);
    ASSERT_EQ(o.status, kProofDone) << o.err;
    std::vector<std::uint32_t> expected;
    for (const Piece& p : c.visual) {
      std::string cmd = hb;
      if (*p.direction != 0) cmd += std::string(" --direction=") + p.direction;
      const auto theirs = output_of(cmd + " " + quoted(c.font) + " " + quoted(p.text));
      ASSERT_TRUE(theirs) << "hb-shape failed";
      for (const auto& g : Json::parse(*theirs)) expected.push_back(g["g"]);
    }
    // The text's own line and the waterfall's lines of it: each the same glyphs.
    int checked = 0;
    for (const auto& line : o.report["faces"][0]["lines"]) {
      if (line["text"] != c.text) continue;
      EXPECT_EQ(line["glyphs"].get<std::vector<std::uint32_t>>(), expected) << line["size"];
      ++checked;
    }
    EXPECT_GE(checked, 2);
  }
}

// Never a substitute: the face that lacks letters of the text is refused on its page and in the
// report, its missing letters named, and the other face still draws it.
TEST(ProofCommand, AFaceThatCannotDrawTheTextIsRefusedWithItsMissingLetters) {
  if (!have_tools()) GTEST_SKIP() << "poppler-utils is not installed";
  for (const char* f : {kNotoSans, kAmiri})
    if (!fs::exists(f)) GTEST_SKIP() << f;
  TempDir dir;
  const fs::path pdf = dir.path() / "out.pdf";
  const Outcome o = make_proof({pdf.string(), kNotoSans, kAmiri, "--text", "Hamburg بسم"});
  ASSERT_EQ(o.status, kProofRefused) << o.err;
  ASSERT_EQ(o.report["faces"].size(), 2u);
  const Json& refused = o.report["faces"][0];
  EXPECT_EQ(refused["family"], "Noto Sans");
  ASSERT_EQ(refused["lines"].size(), 1u) << "no waterfall of a text it cannot draw";
  EXPECT_EQ(refused["lines"][0]["drawn"], false);
  EXPECT_EQ(refused["lines"][0]["glyphs"], Json::array());
  EXPECT_EQ(refused["lines"][0]["missing"], Json::array({"U+0628", "U+0633", "U+0645"}));
  const Json& drawn = o.report["faces"][1];
  EXPECT_EQ(drawn["lines"][0]["drawn"], true);
  EXPECT_EQ(o.report["pages"], 2);

  const auto text = output_of("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Cannot draw this text in Noto Sans Regular"), std::string::npos) << *text;
  for (const char* named : {"U+0628", "U+0633", "U+0645"}) EXPECT_NE(text->find(named), std::string::npos) << named;
  // The text appears once, in the face that can draw it (the waterfall cuts its lines to the width
  // of the page, so count its first line only: the text's own and the waterfall's 7 sizes).
  const auto first_page = output_of("pdftotext -f 1 -l 1 -enc UTF-8 " + quoted(pdf) + " -");
  ASSERT_TRUE(first_page);
  EXPECT_EQ(first_page->find("Hamburg"), std::string::npos) << "nothing drawn in another face: " << *first_page;
  const auto fonts = output_of("pdffonts -f 1 -l 1 " + quoted(pdf));
  ASSERT_TRUE(fonts);
  EXPECT_EQ(fonts->find("NotoSans"), std::string::npos) << *fonts;
}

// A line break parts paragraphs rather than being a character the face lacks; a face that lacks
// letters of any paragraph is refused once, naming them all.
TEST(ProofCommand, LineBreaksPartParagraphs) {
  for (const char* f : {kDejaVu, kNotoSans})
    if (!fs::exists(f)) GTEST_SKIP() << f;
  TempDir dir;
  const std::string pdf = (dir.path() / "out.pdf").string();
  const Outcome drawn = make_proof({pdf, kDejaVu, "--text", "First line\r\n\nSecond line\n"});
  ASSERT_EQ(drawn.status, kProofDone) << drawn.err;
  const Json& lines = drawn.report["faces"][0]["lines"];
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["text"], "First line");
  EXPECT_EQ(lines[1]["text"], "Second line");
  EXPECT_EQ(lines[2]["text"], "First line") << "the waterfall shows the first paragraph";

  const Outcome refused = make_proof({pdf, kNotoSans, "--text", "First ب\nSecond س"});
  ASSERT_EQ(refused.status, kProofRefused) << refused.err;
  const Json& one = refused.report["faces"][0]["lines"];
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["missing"], Json::array({"U+0628", "U+0633"}));
}

// A colour face, whose glyphs cairo draws as images: its samples are drawn, and the texts the
// report names are those asked for (cairo 1.16 writes into the characters it is handed there).
TEST(ProofCommand, AColourFaceIsDrawnAndItsTextsKept) {
  if (!fs::exists(kQuranColoured)) GTEST_SKIP() << kQuranColoured;
  TempDir dir;
  const std::string pdf = (dir.path() / "out.pdf").string();
  const Outcome text = make_proof({pdf, kQuranColoured, "--text", "بسم الله"});
  ASSERT_EQ(text.status, kProofDone) << text.err;
  for (const auto& line : text.report["faces"][0]["lines"]) {
    EXPECT_EQ(line["text"], "بسم الله");
    EXPECT_FALSE(line["glyphs"].empty());
  }
  const Outcome samples = make_proof({pdf, kQuranColoured});
  EXPECT_NE(samples.status, kProofFailed) << samples.err;
  EXPECT_TRUE(fs::exists(pdf));
}

TEST(ProofCommand, FamilyNamesEveryStyleOfTheLibrary) {
  if (!have_tools()) GTEST_SKIP() << "poppler-utils is not installed";
  if (!fs::exists(kAmiri)) GTEST_SKIP() << kAmiri;
  TempDir home, dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  for (const char* v : {"HOME", "XDG_DATA_HOME", "VOFONT_DATA_DIR"}) {
    const char* s = std::getenv(v);
    env.emplace_back(v, s ? std::optional<std::string>(s) : std::nullopt);
    ::setenv(v, home.path().c_str(), 1);
  }
  const Outcome o = make_proof({(dir.path() / "out.pdf").string(), "amiri", "--language", "ar"});
  for (const auto& [k, v] : env) {
    if (v) ::setenv(k.c_str(), v->c_str(), 1);
    else ::unsetenv(k.c_str());
  }
  ASSERT_EQ(o.status, kProofDone) << o.err;
  ASSERT_TRUE(fs::exists(dir.path() / "out.pdf"));
  std::vector<std::string> styles;
  unsigned page = 0;
  for (const auto& f : o.report["faces"]) {
    EXPECT_EQ(f["family"], "Amiri");
    styles.push_back(f["style"]);
    // Each face starts a page of its own, which opens with its names.
    EXPECT_GT(f["first_page"].get<unsigned>(), page);
    page = f["first_page"];
    const auto text = output_of("pdftotext -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " " + quoted(dir.path() / "out.pdf") + " -");
    ASSERT_TRUE(text);
    EXPECT_TRUE(letters(*text).starts_with(letters("Amiri " + f["style"].get<std::string>()))) << *text;
  }
  EXPECT_LE(page, o.report["pages"].get<unsigned>());
  ASSERT_GE(styles.size(), 2u);
  EXPECT_EQ(styles.front(), "Regular") << "upright and lightest first";
}

TEST(ProofCommand, WrongArgumentsAndFailuresWriteNothing) {
  if (!fs::exists(kDejaVu)) GTEST_SKIP() << kDejaVu;
  TempDir dir;
  const fs::path out = dir.path() / "out.pdf";
  const fs::path notes = dir.write("notes.txt", {'n', 'o'});
  const std::string o = out.string();
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{o}, kProofUsage, "give the PDF to write and at least one font file or family"},
      {{(dir.path() / "out.png").string(), kDejaVu}, kProofUsage, "does not end in .pdf"},
      {{o, kDejaVu, "--size", "0"}, kProofUsage, "--size: \"0\" is not a size"},
      {{o, kDejaVu, "--size", "12pt"}, kProofUsage, "--size: \"12pt\""},
      {{o, kDejaVu, "--language", "klingon"}, kProofUsage, "not a language of the catalogue"},
      {{o, kDejaVu, "--text"}, kProofUsage, "--text needs a value"},
      {{o, kDejaVu, "--text", "\xff"}, kProofUsage, "--text is not UTF-8"},
      {{o, kDejaVu, "--paper", "a4"}, kProofUsage, "unknown option --paper"},
      {{o, notes.string()}, kProofFailed, "is not a font file"},
      {{(dir.path() / "no-such-folder" / "out.pdf").string(), kDejaVu}, kProofFailed, "Cannot write"},
  };
  // An older specimen in the output's place is kept whole by every failure.
  std::ofstream(out) << "older";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const Outcome r = make_proof(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.report.is_null()) << "no report";
  }
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older");
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left.size(), 2u) << "no temporary left beside the output";
}

}  // namespace
}  // namespace vofont
