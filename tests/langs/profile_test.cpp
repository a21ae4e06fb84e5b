/*
 * Tests Profile, the ordered list of languages kept per user: each entry holds a catalogue code
 * and whether the user added it or which source detected it, next to max_sample_lines (default 4)
 * and an optional preview_panel_width. The tests cover building a profile from detected codes with
 * a fallback, merging a later detection without losing user choices, editing by code or language
 * name, and the exact JSON text with its strict reading rules. Edits and reads return a result
 * that is either success or an Error whose kind and message the tests check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vo/langs/profile.h"

using vo::langs::Detected;
using vo::langs::DetectSource;
using vo::langs::EntrySource;
using vo::langs::Error;
using vo::langs::Profile;
using vo::langs::ProfileEntry;

namespace {

// Builds an entry the user added by hand.
ProfileEntry added(std::string code) { return {std::move(code), EntrySource::added()}; }
// Builds an entry tagged with the detection source that found it.
ProfileEntry det(std::string code, DetectSource s) {
  return {std::move(code), EntrySource::detected(s)};
}

}  // namespace

// Codes are normalised (en_GB.UTF-8 gives en, ar-SA gives ar, zh_TW gives zh-Hant), xx is not in
// the catalogue and is dropped, and the later en from Locale is dropped, so the first one's Os
// source is kept.
TEST(ProfileBuild, FromDetectedNormalisesAndKeepsFirst) {
  const Profile p = Profile::from_detected({{"en_GB.UTF-8", DetectSource::Os},
                                            {"xx", DetectSource::Os},
                                            {"ar-SA", DetectSource::Input},
                                            {"en", DetectSource::Locale},
                                            {"zh_TW", DetectSource::Locale}});
  const std::vector<ProfileEntry> want = {det("en", DetectSource::Os), det("ar", DetectSource::Input),
                                          det("zh-Hant", DetectSource::Locale)};
  EXPECT_EQ(p.entries, want);
  EXPECT_EQ(p.max_sample_lines, 4);
  EXPECT_TRUE(Profile::from_detected({}).entries.empty());
}

// The fallback applies only when nothing usable was detected; a lone unknown xx counts as nothing.
// A fallback other than en is followed by en, and a missing fallback or one with no language, such
// as C.UTF-8, gives en alone.
TEST(ProfileBuild, FallbackOnlyWhenNothingDetected) {
  struct Case {
    std::vector<Detected> detected;
    std::optional<std::string_view> fallback;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {{}, "en", {"en"}},
      {{}, "fr_FR", {"fr", "en"}},
      {{}, std::nullopt, {"en"}},
      {{}, "C.UTF-8", {"en"}},
      {{{"de", DetectSource::Locale}}, "fr", {"de"}},
      {{{"xx", DetectSource::Os}}, "ja_JP", {"ja", "en"}},
  };
  for (const auto& c : cases) {
    const Profile p = Profile::from_detected_with_fallback(c.detected, c.fallback);
    EXPECT_EQ(p.codes(), c.codes);
    EXPECT_EQ(p.max_sample_lines, 4);
  }
  const Profile p = Profile::from_detected_with_fallback({}, "en");
  ASSERT_EQ(p.entries.size(), 1u);
  // Fallback entries are tagged as found by os.
  EXPECT_EQ(p.entries[0], det("en", DetectSource::Os));
}

// Trace: ar's source is updated from Os to Locale; fr stays added even though fr-CA was detected;
// de is kept although not detected again; the new ja is appended; the unknown qq is dropped.
TEST(ProfileMerge, RedetectKeepsUserChoices) {
  Profile p;
  p.entries = {det("ar", DetectSource::Os), added("fr"), det("de", DetectSource::Input)};
  p.redetect_merge({{"fr-CA", DetectSource::Os},
                    {"ar", DetectSource::Locale},
                    {"ja", DetectSource::Input},
                    {"qq", DetectSource::Os}});
  const std::vector<ProfileEntry> want = {det("ar", DetectSource::Locale), added("fr"),
                                          det("de", DetectSource::Input),
                                          det("ja", DetectSource::Input)};
  EXPECT_EQ(p.entries, want);
}

TEST(ProfileEdit, AddRemoveMove) {
  Profile p;
  p.entries = {det("fr", DetectSource::Os), det("en", DetectSource::Locale)};

  // Adding a language that was already detected turns that entry into an added one at its old
  // position rather than appending a copy.
  ASSERT_TRUE(p.add("French"));
  EXPECT_EQ(p.entries[0], added("fr")) << "becomes added in place";
  // Spaces and the region are removed, so " ar_EG " adds ar.
  ASSERT_TRUE(p.add(" ar_EG "));
  EXPECT_EQ(p.codes(), (std::vector<std::string>{"fr", "en", "ar"}));
  // A native name for a language already present succeeds without a second entry.
  ASSERT_TRUE(p.add("العربية"));
  EXPECT_EQ(p.entries.size(), 3u);

  auto bad = p.add("Klingon ");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), Error::Kind::UnknownLanguage);
  // The message repeats the input exactly as given, trailing space included.
  EXPECT_EQ(bad.error().message(), "unknown catalogue language: Klingon ");

  // Moving the first entry up or the last one down is a successful no-op.
  ASSERT_TRUE(p.move_up("fr"));  // first stays first
  ASSERT_TRUE(p.move_down("Arabic"));  // last stays last
  EXPECT_EQ(p.codes(), (std::vector<std::string>{"fr", "en", "ar"}));
  // Trace: fr,en,ar becomes fr,ar,en after ar moves up, then ar,fr,en after fr moves down.
  ASSERT_TRUE(p.move_up("ar"));
  ASSERT_TRUE(p.move_down("fr"));
  EXPECT_EQ(p.codes(), (std::vector<std::string>{"ar", "fr", "en"}));

  const Profile before = p;
  // All three edits share one signature, so they are called through member pointers. German is a
  // catalogue language that is not in the profile, which gives the not-in-profile error.
  for (auto op : {&Profile::remove, &Profile::move_up, &Profile::move_down}) {
    auto r = (p.*op)("German");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "language not in profile: German");
    EXPECT_EQ(p, before) << "a failed edit changes nothing";
  }
  // A regional code finds the entry holding the base code en.
  ASSERT_TRUE(p.remove("en-US"));
  ASSERT_TRUE(p.remove("ar"));
  ASSERT_TRUE(p.remove("fr"));
  EXPECT_TRUE(p.entries.empty());
}

TEST(ProfileEdit, FindEntryIndex) {
  Profile p;
  p.entries = {added("en"), det("zh-Hant", DetectSource::Os)};
  // Each form resolves to the same entry: the code, a locale spelling, the English name, and the
  // native name with spaces around it.
  for (const char* text : {"zh-Hant", "zh_TW", "Chinese (Traditional)", "  繁體中文 "})
    EXPECT_EQ(p.find_entry_index(text), 1u) << text;
  EXPECT_EQ(p.find_entry_index("zh-Hans"), std::nullopt);
  // "Chinese" alone does not select the Traditional entry.
  EXPECT_EQ(p.find_entry_index("Chinese"), std::nullopt);
  EXPECT_EQ(p.find_entry_index(""), std::nullopt);
  // Name matching ignores case.
  EXPECT_EQ(p.find_entry_index("ENGLISH"), 0u);
}

// The output format is fixed: two-space indent, entries in profile order, added written as a plain
// string and a detected source as an object naming it. Reading that text back must give an equal
// profile.
TEST(ProfileJson, WrittenExactly) {
  Profile p;
  p.entries = {det("ar", DetectSource::Os), added("en"), det("zh-Hans", DetectSource::Input),
               det("fr", DetectSource::Locale)};
  p.max_sample_lines = 6;
  auto text = p.to_json();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "{\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"code\": \"ar\",\n"
            "      \"source\": {\n"
            "        \"detected\": \"os\"\n"
            "      }\n"
            "    },\n"
            "    {\n"
            "      \"code\": \"en\",\n"
            "      \"source\": \"added\"\n"
            "    },\n"
            "    {\n"
            "      \"code\": \"zh-Hans\",\n"
            "      \"source\": {\n"
            "        \"detected\": \"input\"\n"
            "      }\n"
            "    },\n"
            "    {\n"
            "      \"code\": \"fr\",\n"
            "      \"source\": {\n"
            "        \"detected\": \"locale\"\n"
            "      }\n"
            "    }\n"
            "  ],\n"
            "  \"max_sample_lines\": 6\n"
            "}");
  // An empty profile still writes both keys, including the default line count.
  EXPECT_EQ(Profile{}.to_json().value(), "{\n  \"entries\": [],\n  \"max_sample_lines\": 4\n}");

  auto back = Profile::from_json(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, p);
}

// Missing keys take their defaults and unknown top-level keys are ignored. A max_sample_lines of 0
// reads as 4, while 1 and 255 are kept.
TEST(ProfileJson, ReadingRules) {
  struct Case {
    const char* json;
    std::vector<ProfileEntry> entries;
    int lines;
  };
  const Case cases[] = {
      {R"({"entries": []})", {}, 4},
      {R"({})", {}, 4},
      {R"({"max_sample_lines": 0})", {}, 4},
      {R"({"max_sample_lines": 255, "extra": [1, {"x": 2}]})", {}, 255},
      {R"({"entries": [{"code": "en", "source": {"detected": "os"}},
                       {"code": "en-US", "source": "added"}]})",
       {added("en")}, 4},
      {R"({"entries": [{"code": "en", "source": "added", "note": 1},
                       {"code": "en_GB", "source": {"detected": "input"}}]})",
       {added("en")}, 4},
      {R"({"entries": [{"code": "iw", "source": {"detected": "locale"}}], "max_sample_lines": 1})",
       {det("he", DetectSource::Locale)}, 1},
  };
  for (const auto& c : cases) {
    auto p = Profile::from_json(c.json);
    ASSERT_TRUE(p) << c.json << ": " << p.error().message();
    EXPECT_EQ(p->entries, c.entries) << c.json;
    EXPECT_EQ(p->max_sample_lines, c.lines) << c.json;
  }
}

// When the width is unset the key is left out, so a file without it is rewritten byte for byte; a
// width that was set round-trips as a float.
TEST(ProfileJson, PreviewPanelWidthRoundTripsAndOlderFilesLoadUnchanged) {
  // A profile written before the width existed reads as it did, with no width.
  const char* older = R"({"entries": [{"code": "ar", "source": "added"}], "max_sample_lines": 3})";
  auto old = Profile::from_json(older);
  ASSERT_TRUE(old) << old.error().message();
  EXPECT_EQ(old->entries, std::vector<ProfileEntry>{added("ar")});
  EXPECT_EQ(old->max_sample_lines, 3);
  EXPECT_FALSE(old->preview_panel_width);
  // Written back, it is the same text: the key appears only once a width was chosen.
  EXPECT_EQ(old->to_json().value(),
            "{\n  \"entries\": [\n    {\n      \"code\": \"ar\",\n      \"source\": \"added\"\n    }\n  ],\n"
            "  \"max_sample_lines\": 3\n}");
  Profile p = *old;
  p.preview_panel_width = 512.5f;
  const auto text = p.to_json();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\"preview_panel_width\": 512.5"), std::string::npos) << *text;
  auto back = Profile::from_json(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, p);
  // Values no window could have are refused like any other malformed value.
  for (const char* bad : {R"({"preview_panel_width": "wide"})", R"({"preview_panel_width": 0})",
                          R"({"preview_panel_width": -40})", R"({"preview_panel_width": 1e9})",
                          R"({"preview_panel_width": null})"}) {
    // A wrong type, zero, a negative, an oversized value or null all fail as Json errors.
    auto r = Profile::from_json(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().kind(), Error::Kind::Json) << bad;
  }
}

// Each text fails as a Json error with the common prefix and a non-empty detail, covering bad
// syntax, a non-object root, out-of-range or non-integer line counts, missing or mistyped fields,
// unknown sources, an extra key inside a detected source, and duplicate keys.
TEST(ProfileJson, ReadingErrors) {
  const char* json_errors[] = {
      "",
      "{",
      "[]",
      R"({"max_sample_lines": 300})",
      R"({"max_sample_lines": -1})",
      R"({"max_sample_lines": 4.5})",
      R"({"max_sample_lines": "4"})",
      R"({"entries": {}})",
      R"({"entries": [{"code": "en"}]})",
      R"({"entries": [{"source": "added"}]})",
      R"({"entries": [{"code": 1, "source": "added"}]})",
      R"({"entries": [{"code": "en", "source": "user"}]})",
      R"({"entries": [{"code": "en", "source": {"detected": "mouse"}}]})",
      R"({"entries": [{"code": "en", "source": {"detected": "os", "x": 1}}]})",
      R"({"entries": [], "entries": []})",
      R"({"entries": [{"code": "en", "code": "fr", "source": "added"}]})",
      R"({"entries": [{"code": "xx", "source": "added"}], "max_sample_lines": 999})",
  };
  for (const char* json : json_errors) {
    auto p = Profile::from_json(json);
    ASSERT_FALSE(p) << json;
    EXPECT_EQ(p.error().kind(), Error::Kind::Json) << json;
    EXPECT_TRUE(p.error().message().starts_with("profile JSON error: ")) << json;
    EXPECT_GT(p.error().text().size(), 0u) << json;
  }
  // Well-formed JSON with an unknown code fails with the unknown-language message instead of a
  // Json error.
  auto unknown = Profile::from_json(R"({"entries": [{"code": "en", "source": "added"},
                                                   {"code": "xx", "source": "added"}]})");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "unknown catalogue language: xx");
  auto duplicate = Profile::from_json(R"({"entries": [], "entries": []})");
  // The detail for a duplicate key names that key.
  EXPECT_NE(duplicate.error().text().find("entries"), std::string::npos);
}

// Each error kind adds its own prefix before the text.
TEST(ProfileJson, ErrorDisplayTexts) {
  EXPECT_EQ(Error::unknown_language("a").message(), "unknown catalogue language: a");
  EXPECT_EQ(Error::not_in_profile("b").message(), "language not in profile: b");
  EXPECT_EQ(Error::json("c").message(), "profile JSON error: c");
  EXPECT_EQ(Error::io("d").message(), "profile I/O error: d");
}
