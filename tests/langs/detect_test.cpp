/*
 * Tests language detection: the HIToolbox plist scan, the XKB layout table and keyboard-file
 * reader, and the os, input and locale sources that detect() merges from the environment. The
 * DetectEnv fixture saves and clears every variable detection reads, sets an unknown keyboard
 * layout and points HOME at a fresh per-test directory, so each TEST_F decides every source
 * itself. TearDown puts the saved values back and deletes the directory. The detect() cases show
 * os codes first, then input, then locale, with each code kept only where it first appears and
 * tagged with that source.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vo/langs/detect.h"

namespace fs = std::filesystem;
using vo::langs::Detected;
using vo::langs::DetectSource;
using Codes = std::vector<std::string>;
using namespace std::string_literals;

namespace {

// Sets the detection environment for one test and puts the old values back afterwards.
class DetectEnv : public testing::Test {
 protected:
  // Every variable SetUp saves and clears; HOME and XKB_DEFAULT_LAYOUT are here so the plist path
  // and keyboard layouts are under the test's control too.
  static constexpr const char* kVars[] = {"HOME",     "LANGUAGE", "LC_ALL",
                                          "LC_MESSAGES", "LC_CTYPE", "LANG", "XKB_DEFAULT_LAYOUT"};
  void SetUp() override {
    for (const char* v : kVars) {
      const char* old = std::getenv(v);
      // A variable that was unset is saved as nullopt, so TearDown unsets it again instead of
      // leaving it set to an empty string.
      saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
      unsetenv(v);
    }
    // An unknown layout keeps the machine's own keyboard file out of the tests.
    setenv("XKB_DEFAULT_LAYOUT", "zz", 1);
    // The pid and test name keep runs and tests apart, e.g.
    // "detect-home-1234-ThreeSourcesInOrder".
    home_ = fs::temp_directory_path() /
            ("detect-home-" + std::to_string(getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that had the same pid, so no stale plist is read.
    fs::remove_all(home_);
    fs::create_directories(home_);
    // Detection reads the plist below HOME, so write_plist's file is the one it sees.
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [k, v] : saved_) {
      if (v) setenv(k.c_str(), v->c_str(), 1);
      else unsetenv(k.c_str());
    }
    fs::remove_all(home_);
  }
  // Writes raw bytes in binary mode, so binary property list content reaches the parser unchanged.
  void write_plist(std::string_view bytes) {
    const fs::path dir = home_ / "Library" / "Preferences";
    fs::create_directories(dir);
    std::ofstream(dir / "com.apple.HIToolbox.plist", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fs::path home_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

// The cases show case-insensitive matching ("FRENCH", "us"), codes merged when two identifiers
// give the same language (French, Ukrainian), and a suffix after a hyphen still mapping to the
// base layout (Arabic-PC, CanadianFrench-CSA).
TEST(Hitoolbox, TextScan) {
  struct Case {
    std::string bytes;
    Codes codes;
  };
  // The binary case ends with the s literal so its embedded zero byte stays in the std::string;
  // built from a plain char pointer it would stop at that byte.
  const Case cases[] = {
      {"<string>com.apple.keylayout.Arabic-PC</string><string>com.apple.inputmethod.SCIM.ITABC</string>",
       {"ar", "zh-Hans"}},
      // Input methods are listed after layouts whatever the text order.
      {"com.apple.inputmethod.Kotoeri.RomajiTyping.Japanese com.apple.keylayout.German",
       {"de", "ja"}},
      {"com.apple.keylayout.FRENCH com.apple.keylayout.french-numerical com.apple.keylayout.US",
       {"fr", "en"}},
      {"com.apple.keylayout.CanadianFrench-CSA", {"fr"}},  // 14 letters: the longest accepted
      {"com.apple.keylayout.2SetHangul", {"ko"}},
      {"com.apple.keylayout.A", {}},                  // 1 letter
      {"com.apple.keylayout.ABCDEFGHIJKL", {}},       // 12, not in the table
      {"com.apple.keylayout.ABCDEFGHIJKLM", {}},      // 13
      {"com.apple.keylayout.swissfrenchxx", {}},      // 15
      {"com.apple.keylayout.Klingon", {}},
      {"com.apple.keylayout.", {}},
      {"com.apple.keylayout", {}},
      {"com.apple.keylayout.us", {"en"}},
      // Binary property lists hold the identifiers as plain ASCII between other bytes.
      {"bplist00\xd4\x01\x02_\x10\x1a" "com.apple.keylayout.Hebrew\x00\xff\xfe"
       "com.apple.keylayout.Persian\x08\x80"s,
       {"he", "fa"}},
      {"com.apple.keylayout.Ukrainian-PC com.apple.keylayout.Ukrainian", {"uk"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vo::langs::parse_hitoolbox_bytes(c.bytes), c.codes) << c.bytes;
}

// xkb_layout_language ignores case and outer spaces. A variant in parentheses can change the
// language (in(tam) gives ta, ch(fr) gives fr) or keep the base one (us(intl) gives en). Text with
// no base layout, such as "(us)", gives nullopt.
TEST(Xkb, LayoutTable) {
  struct Case {
    const char* layout;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"us", "en"},      {"gb", "en"},       {"ara", "ar"},     {"ir", "fa"},
      {"pk", "ur"},      {"il", "he"},       {"ua", "uk"},      {"gr", "el"},
      {"cn", "zh-Hans"}, {"tw", "zh-Hant"},  {"jp", "ja"},      {"kr", "ko"},
      {"et", "am"},      {"am", "hy"},       {"ge", "ka"},      {"fr", "fr"},
      {"de", "de"},      {"es", "es"},       {"it", "it"},      {"br", "pt"},
      {"pt", "pt"},      {"tr", "tr"},       {"ru", "ru"},      {"in", "hi"},
      {"bd", "bn"},      {"th", "th"},       {"my", "ms"},      {"id", "id"},
      {"ke", "sw"},      {"vn", "vi"},       {"pl", "pl"},      {"nl", "nl"},
      {"US", "en"},      {" us(intl) ", "en"}, {"ara(digits)", "ar"}, {"in(tam)", "ta"},
      {"in(ben_probhat)", "bn"}, {"ch(fr)", "fr"}, {"ch", "de"},  {"zz", std::nullopt},
      {"", std::nullopt}, {"(us)", std::nullopt},
      // Layouts of the languages beyond the first 31; Kurdish in Arabic letters is Sorani.
      {"af", "fa"},      {"af(ps)", "ps"},   {"af(olpc-ps)", "ps"}, {"af(uz)", "uz-Arab"},
      {"iq", "ar"},      {"iq(ku_ara)", "ckb"}, {"iq(ku)", "ku"}, {"iq(ku_f)", "ku"},
      {"ir(ku_ara)", "ckb"}, {"tr(ku_alt)", "ku"}, {"pk(snd)", "sd-Arab"}, {"pk(urd-phonetic)", "ur"},
      {"cn(ug)", "ug"},  {"cn(tib)", "bo"},  {"in(guj)", "gu"},  {"in(guru)", "pa"},
      {"in(kan)", "kn"}, {"in(mal)", "ml"},  {"in(tel)", "te"},  {"in(olck)", "sat"},
      {"mm", "my"},      {"kh", "km"},       {"lk", "si"},       {"lk(tam_unicode)", "ta"},
      {"np", "ne"},      {"la", "lo"},       {"bt", "dz"},       {"mn", "mn"},
  };
  for (const auto& c : cases) EXPECT_EQ(vo::langs::xkb_layout_language(c.layout), c.code) << c.layout;
  // Trace: us gives en, ara gives ar, gb repeats en and is dropped, zz is unknown and dropped, and
  // ir(pes_keypad) falls back to fa.
  EXPECT_EQ(vo::langs::xkb_languages("us,ara,gb,zz,ir(pes_keypad)"), (Codes{"en", "ar", "fa"}));
}

TEST(Xkb, KeyboardFile) {
  // Only the XKBLAYOUT value is taken, with its quotes stripped; XKBMODEL and XKBVARIANT are
  // skipped.
  EXPECT_EQ(vo::langs::keyboard_file_layouts("# comment\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"us,ara\"\n"
                                             "XKBVARIANT=\",\"\n"),
            "us,ara");
  // Unquoted values lose the trailing comment and the carriage return.
  EXPECT_EQ(vo::langs::keyboard_file_layouts("XKBLAYOUT=de # German\r\n"), "de");
  // Single quotes are stripped too, and a later assignment replaces an earlier one.
  EXPECT_EQ(vo::langs::keyboard_file_layouts("XKBLAYOUT='fr'\nXKBLAYOUT=\"il\"\n"), "il");
  // A commented-out line and a longer name that only starts with XKBLAYOUT both give nothing.
  EXPECT_EQ(vo::langs::keyboard_file_layouts("#XKBLAYOUT=\"us\"\nXKBLAYOUTS=x\n"), std::nullopt);
}

// os_languages returns LANGUAGE's colon-separated entries as written; locale_languages returns the
// raw value, where LC_CTYPE wins over LANG. Only detect() reduces them to base codes, so de never
// shows up.
TEST_F(DetectEnv, ThreeSourcesInOrder) {
  setenv("LANGUAGE", "en_GB:ar_SA", 1);
  setenv("LANG", "de_DE.UTF-8", 1);  // shadowed for os by LANGUAGE, for locale by LC_CTYPE
  setenv("LC_CTYPE", "fr_FR.UTF-8", 1);
  EXPECT_EQ(vo::langs::os_languages(), (Codes{"en_GB", "ar_SA"}));
  EXPECT_EQ(vo::langs::locale_languages(), (Codes{"fr_FR.UTF-8"}));
  EXPECT_EQ(vo::langs::detect(), (std::vector<Detected>{{"en", DetectSource::Os},
                                                        {"ar", DetectSource::Os},
                                                        {"fr", DetectSource::Locale}}));
}

// With LANGUAGE unset, os_languages falls back to LC_MESSAGES and returns it whole; detect() then
// splits it on ';', ',', spaces and ':' to get de, es and it.
TEST_F(DetectEnv, OsFallsBackThroughLocaleVariables) {
  setenv("LC_MESSAGES", "de_DE;es, it :", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(vo::langs::os_languages(), (Codes{"de_DE;es, it :"}));
  EXPECT_EQ(vo::langs::detect(), (std::vector<Detected>{{"de", DetectSource::Os},
                                                        {"es", DetectSource::Os},
                                                        {"it", DetectSource::Os},
                                                        {"ja", DetectSource::Locale}}));
  setenv("LC_ALL", "C", 1);  // wins over both and names no language
  EXPECT_EQ(vo::langs::detect(), std::vector<Detected>{});
  setenv("LANGUAGE", " : ", 1);  // blank: as if unset
  // The blank LANGUAGE is skipped, so the fallback reaches LC_ALL's "C".
  EXPECT_EQ(vo::langs::os_languages(), (Codes{"C"}));
}

TEST_F(DetectEnv, InputSourcesFromFileAndKeyboard) {
  setenv("LANG", "en_US.UTF-8", 1);
  // The plist gives ar from Arabic-PC, en from ABC and ja from the Kotoeri input method.
  write_plist(
      "<?xml version=\"1.0\"?><plist><dict><key>AppleEnabledInputSources</key><array>"
      "<dict><key>Bundle ID</key><string>com.apple.inputmethod.Kotoeri</string></dict>"
      "<dict><key>KeyboardLayout Name</key><string>com.apple.keylayout.Arabic-PC</string></dict>"
      "<dict><key>KeyboardLayout Name</key><string>com.apple.keylayout.ABC</string></dict>"
      "</array></dict></plist>");
  setenv("XKB_DEFAULT_LAYOUT", "ir,ara", 1);
  // Trace: plist layouts ar, en, then plist input method ja, then XKB ir gives fa, while ara
  // repeats ar and is dropped.
  EXPECT_EQ(vo::langs::input_languages(), (Codes{"ar", "en", "ja", "fa"}));
  // "en" came from the os list first; the keyboard cannot claim it again.
  EXPECT_EQ(vo::langs::detect(), (std::vector<Detected>{{"en", DetectSource::Os},
                                                        {"ar", DetectSource::Input},
                                                        {"ja", DetectSource::Input},
                                                        {"fa", DetectSource::Input}}));
}

// With HOME unset no plist can be found and the zz layout names nothing, so input is empty; ko
// reaches os through LANG, and its locale copy is a duplicate.
TEST_F(DetectEnv, MissingSourcesContributeNothing) {
  unsetenv("HOME");
  setenv("LANG", "ko_KR.UTF-8", 1);
  EXPECT_EQ(vo::langs::input_languages(), Codes{});
  EXPECT_EQ(vo::langs::detect(), (std::vector<Detected>{{"ko", DetectSource::Os}}));
  unsetenv("LANG");
  EXPECT_EQ(vo::langs::detect(), std::vector<Detected>{});
  EXPECT_EQ(vo::langs::locale_languages(), Codes{});
}

// ckb is tagged Input, not Locale, because input sources are merged before the locale; by the time
// LC_CTYPE's ckb is read it is a duplicate. af(ps) repeats the os code ps, so only ckb and en
// count as input.
TEST_F(DetectEnv, PashtoLocaleAndSoraniKeyboard) {
  setenv("LANGUAGE", "ps", 1);
  setenv("LC_CTYPE", "ckb_IQ.UTF-8", 1);
  setenv("XKB_DEFAULT_LAYOUT", "af(ps),iq(ku_ara),us", 1);
  EXPECT_EQ(vo::langs::input_languages(), (Codes{"ps", "ckb", "en"}));
  EXPECT_EQ(vo::langs::detect(), (std::vector<Detected>{{"ps", DetectSource::Os},
                                                        {"ckb", DetectSource::Input},
                                                        {"en", DetectSource::Input}}));
  // A Sorani locale alone is found too.
  setenv("LANGUAGE", "ckb_IQ.UTF-8", 1);
  setenv("XKB_DEFAULT_LAYOUT", "zz", 1);
  // LANGUAGE's ckb_IQ.UTF-8 is reduced to ckb; the zz layout adds nothing and LC_CTYPE repeats it.
  EXPECT_EQ(vo::langs::detect(), (std::vector<Detected>{{"ckb", DetectSource::Os}}));
}
