// `--arabic-report FILE [--face N] [--language CODE]`: the table of one face as JSON, and the
// refusals, each with its reason and exit status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/temp_folder.h"
#include "cli.h"
#include "commands/arabic_report.h"
#include "vo/langs/catalogue.h"

namespace vofont {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Fixed install paths of two system fonts; each test that needs one skips when it is absent, and
// the collection is used for its face 1.
const fs::path kAmiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
const fs::path kWqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Outcome {
  int status;
  std::string out, err;
};

// Puts the program name in front as argv[0], captures both streams around run_main and returns the
// status with everything written to stdout and stderr.
Outcome run_cli(std::vector<std::string> args) {
  args.insert(args.begin(), "vofont");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = run_main(args);
  std::string out = testing::internal::GetCapturedStdout();
  return {status, std::move(out), testing::internal::GetCapturedStderr()};
}

TEST(ArabicReport, AmiriPersianTable) {
  if (!fs::exists(kAmiri)) GTEST_SKIP() << "fonts-hosny-amiri not installed";
  const Outcome o = run_cli({"--arabic-report", kAmiri.string(), "--language", "fa"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const Json j = Json::parse(o.out);
  std::vector<std::string> keys;
  // ordered_json keeps the printed key order, so this list checks the order of the report's fields
  // as well as their names.
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "face_index", "units_per_em", "mark_positioning",
                                            "forms_forced_with", "tatweel", "lam_alef", "allah", "mark_orders",
                                            "languages"}));
  EXPECT_EQ(j["path"], kAmiri.string());
  EXPECT_EQ(j["forms_forced_with"], "tatweel");
  EXPECT_TRUE(j["mark_positioning"]);
  EXPECT_TRUE(j["tatweel"]["present"]);
  EXPECT_GT(j["tatweel"]["advance"], 0);
  // The report holds eight lam-alef entries; each must pass at least one of the two checks below.
  ASSERT_EQ(j["lam_alef"].size(), 8u);
  // Amiri draws lam-alef as forms of the pair rather than one glyph.
  for (const Json& l : j["lam_alef"]) EXPECT_TRUE(l["ligates"] || l["contextual"]) << l.dump();
  for (const Json& m : j["mark_orders"]) EXPECT_TRUE(m["alike"]) << m.dump();
  ASSERT_EQ(j["languages"].size(), 1u);
  const Json& fa = j["languages"][0];
  EXPECT_EQ(fa["code"], "fa");
  EXPECT_EQ(fa["name"], "Persian");
  // Every Persian letter of the exemplar set, each with the forms of its joining type.
  const auto* ex = vo::langs::get_exemplar("fa");
  ASSERT_NE(ex, nullptr);
  // The summary's letter count must match the letter rows actually listed.
  EXPECT_EQ(fa["letters"].size(), fa["summary"]["letters"].get<std::size_t>());
  // Forms expected per joining value: dual-joining letters four, right- and left-joining two,
  // non-joining one; at() throws on any other value, failing the test.
  std::map<std::string, std::size_t> forms = {{"dual", 4}, {"right", 2}, {"left", 2}, {"none", 1}};
  bool peh = false;
  for (const Json& l : fa["letters"]) {
    EXPECT_EQ(l["forms"].size(), forms.at(l["joining"])) << l.dump();
    // Peh, a Persian letter outside the basic Arabic alphabet, must appear, be dual-joining and
    // have every form present.
    if (l["code_point"] == "U+067E") {
      peh = true;
      EXPECT_EQ(l["joining"], "dual");
      for (const auto& [form, cell] : l["forms"].items()) EXPECT_EQ(cell["state"], "present") << form;
    }
  }
  EXPECT_TRUE(peh);
  // Persian's own digits are the extended set, ten of them.
  EXPECT_EQ(fa["digits"]["own"], "extended");
  EXPECT_EQ(fa["digits"]["extended"].size(), 10u);
  EXPECT_TRUE(fa["summary"]["digits"]);
  EXPECT_TRUE(fa["summary"]["text"].get<std::string>().starts_with("Persian: "));
  EXPECT_EQ(fa["summary"]["missing_forms"], 0);
}

TEST(ArabicReport, Refusals) {
  vo::test::TempDir dir;
  // A .ttf name over plain text, so the parser, not the file reader, refuses it.
  dir.write("notes.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  const std::string notes = (dir.path() / "notes.ttf").string();
  struct Case {
    std::vector<std::string> args;
    std::string err_starts;
  };
  // Each case must exit with status 2, write nothing to stdout and put on stderr one line starting
  // with the given prefix; for the absent file only the common prefix is fixed, since the system's
  // error text follows it. A --face given before any file still counts as no file.
  std::vector<Case> cases = {
      {{"--arabic-report"}, "Cannot report Arabic script: no font file given"},
      {{"--arabic-report", "--face", "1"}, "Cannot report Arabic script: no font file given"},
      {{"--arabic-report", notes, "--face", "x"}, "Cannot report Arabic script: --face needs a face number"},
      {{"--arabic-report", notes, "--face", "-1"}, "Cannot report Arabic script: --face needs a face number"},
      {{"--arabic-report", notes, "--language"}, "Cannot report Arabic script: --language needs a language code"},
      {{"--arabic-report", (dir.path() / "absent.ttf").string()}, "Cannot report Arabic script: "},
      {{"--arabic-report", notes}, "Cannot report Arabic script: parser refused file: "},
  };
  // Cases needing a real single-face font: a face number past its only face, and a catalogue
  // language outside Arabic script.
  if (fs::exists(kAmiri)) {
    cases.push_back({{"--arabic-report", kAmiri.string(), "--face", "1"},
                     "Cannot report Arabic script: no face 1 in this file"});
    cases.push_back({{"--arabic-report", kAmiri.string(), "--language", "de"},
                     "Cannot report Arabic script: not an Arabic-script catalogue language: de"});
  }
  for (const Case& c : cases) {
    const Outcome o = run_cli(c.args);
    EXPECT_EQ(o.status, 2) << c.err_starts;
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(o.err.starts_with(c.err_starts)) << o.err;
    EXPECT_TRUE(o.err.ends_with("\n"));
  }
}

TEST(ArabicReport, FaceOfACollection) {
  if (!fs::exists(kWqy)) GTEST_SKIP() << "fonts-wqy-microhei not installed";
  // Face 1 of the collection, read for Urdu; the JSON must report that index.
  const Outcome o = run_cli({"--arabic-report", kWqy.string(), "--face", "1", "--language", "ur"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json j = Json::parse(o.out);
  EXPECT_EQ(j["face_index"], 1);
  // A Chinese face writes no Urdu letter: every form missing, none reported present.
  const Json& s = j["languages"][0]["summary"];
  EXPECT_EQ(s["missing_forms"], s["forms"]);
  EXPECT_TRUE(s["something_missing"]);
}

TEST(ArabicReport, FaceNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> n;
  };
  // Only plain decimal digits parse: empty text, trailing letters, either sign and a value above
  // the 32-bit range (4294967295) all give nullopt.
  for (const Case& c : {Case{"0", 0u}, Case{"12", 12u}, Case{"", std::nullopt}, Case{"1x", std::nullopt},
                        Case{"-1", std::nullopt}, Case{"+1", std::nullopt}, Case{"99999999999", std::nullopt}})
    EXPECT_EQ(parse_face_index(c.text), c.n) << c.text;
}

}  // namespace
}  // namespace vofont
