/*
 * Checks the compact JSON forms that face records use for names, language coverage, tables and
 * scripts. Names are written as one shared string table, a fixed list of 19 field slots and a list
 * of localized entries, and the slots and entries hold indexes into that table, so each distinct
 * string is stored once. Each test writes a value with a *_to_json function, reads it back with
 * the matching *_from_json, and compares either the value or the exact error text, which here
 * always begins with "index JSON: ". The damaged-input cases pin the limits the readers enforce:
 * slot count, entry count, index range, total referenced bytes and number of missing letters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vo/fontcache/names_wire.h"

namespace vo::fontcache {
using namespace vo::fontindex;
namespace {

using Json = nlohmann::ordered_json;

// Unwraps the message so that failures compare plain strings with the expected text.
std::string message_of(const Error& e) { return e.message(); }

TEST(CompactNames, EqualStringsAreStoredOnce) {
  Names n;
  n.family = "Amiri";
  n.typographic_family = "Amiri";
  n.full_name = "Amiri";
  n.subfamily = "Regular";
  n.description = "";
  n.localized = {{"en", 1, "Amiri"}, {"en-US", 1, "Amiri"}, {"en", 2, "Regular"}};
  // Strings are numbered by first use, going through the slots in order and then the localized
  // entries: "Amiri" is 0, "Regular" is 1, the empty description is 2, "en" is 3 and "en-US" is 4.
  // An empty string gets its own entry, an unset slot is null, and a localized entry is [language
  // index, number, text index].
  Json j = names_to_json(n);
  EXPECT_EQ(j.dump(),
            R"({"strings":["Amiri","Regular","","en","en-US"],)"
            R"("fields":[0,1,0,null,null,null,0,null,null,null,null,null,null,null,null,null,null,null,2],)"
            R"("localized":[[3,1,0],[4,1,0],[3,2,1]]})");
  auto back = names_from_json(j);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, n);
  // The same three members as an array are accepted too.
  Json as_array = Json::array({j["strings"], j["fields"], j["localized"]});
  auto back2 = names_from_json(as_array);
  ASSERT_TRUE(back2.has_value()) << back2.error().message();
  EXPECT_EQ(*back2, n);
}

TEST(CompactNames, EveryFieldLandsInItsPosition) {
  Names n;
  auto slots = n.fields();
  // Giving each slot a different string makes the string index equal to the slot index, so a slot
  // written in the wrong place shows up in the loop below.
  for (std::size_t i = 0; i < Names::kFieldCount; ++i) *slots[i] = "v" + std::to_string(i);
  Json j = names_to_json(n);
  for (std::size_t i = 0; i < Names::kFieldCount; ++i) EXPECT_EQ(j["fields"][i], i);
  auto back = names_from_json(j);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->postscript_name, "v7");
  EXPECT_EQ(back->copyright, "v16");
  EXPECT_EQ(*back, n);
}

TEST(CompactNames, ReaderRefusesDamagedTables) {
  // Builds a slot list of n copies of one value; the default, null, leaves every slot unset.
  auto fields = [](std::size_t n, Json value = nullptr) {
    Json f = Json::array();
    for (std::size_t i = 0; i < n; ++i) f.push_back(value);
    return f;
  };
  auto names = [](Json strings, Json f, Json localized) {
    Json o = Json::object();
    o["strings"] = std::move(strings);
    o["fields"] = std::move(f);
    o["localized"] = std::move(localized);
    return o;
  };
  // With seven strings, 6 is the last valid index and 7 is the first index outside the table.
  Json seven = Json::array({"a", "b", "c", "d", "e", "f", "g"});
  Json many = Json::array();
  // 65,536 entries is one more than the reader allows; removing one later gives the largest count
  // it accepts.
  for (int i = 0; i < 65536; ++i) many.push_back(Json::array({0, 1, 0}));
  Json f19_7 = fields(19);
  f19_7[3] = 7;
  Json f19_6 = fields(19);
  f19_6[3] = 6;
  struct Case {
    Json value;
    std::string message;
  };
  // A slot count other than 19 and a localized list longer than 65,535 give the same message. An
  // index past the table gives a second message, whether it sits in a slot or in either index of a
  // localized entry.
  const std::vector<Case> cases = {
      {names(seven, fields(18), Json::array()), "name record count"},
      {names(seven, fields(20), Json::array()), "name record count"},
      {names(seven, fields(19), many), "name record count"},
      {names(seven, f19_7, Json::array()), "name string index"},
      {names(seven, fields(19), Json::array({Json::array({0, 1, 7})})), "name string index"},
      {names(seven, fields(19), Json::array({Json::array({9, 1, 0})})), "name string index"},
      {names(seven, fields(19), Json::array({Json::array({0, 65536, 0})})),
       "an integer from 0 to 65535 expected, found `65536`"},
      {names(seven, fields(19), Json::array({Json::array({0, 1})})),
       "an array of 3 elements expected, found 2"},
      {Json::array({seven, fields(19)}), "names as an array of 3 elements expected, found 2"},
  };
  for (const auto& c : cases) {
    auto r = names_from_json(c.value);
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(message_of(r.error()), "index JSON: " + c.message);
  }
  // 65,535 localized entries and an index just inside the table are fine.
  many.erase(many.begin());
  EXPECT_TRUE(names_from_json(names(seven, f19_6, many)).has_value());
  Json no_fields = Json::object();
  no_fields["strings"] = seven;
  no_fields["localized"] = Json::array();
  EXPECT_EQ(message_of(names_from_json(no_fields).error()), "index JSON: the key `fields` is missing");
}

TEST(CompactNames, ReferencedBytesAreBoundedBeforeCopying) {
  // The limit counts a string once for each reference to it, not once for its table entry. Slot 0
  // alone refers to 40,000,000 bytes and is accepted; a second reference from slot 2 doubles that
  // and fails. The limit is therefore at least 40,000,000 bytes and below 80,000,000.
  Json strings = Json::array({std::string(40'000'000, 'x'), "en"});
  Json f = Json::array();
  for (int i = 0; i < 19; ++i) f.push_back(nullptr);
  f[0] = 0;
  Json o = Json::object();
  o["strings"] = strings;
  o["fields"] = f;
  o["localized"] = Json::array();
  // One reference: 40,000,000 bytes, within the limit.
  EXPECT_TRUE(names_from_json(o).has_value());
  o["fields"][2] = 0;  // 80,000,000 bytes referenced
  auto r = names_from_json(o);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(message_of(r.error()), "index JSON: decoded name byte limit");
  // Localized references count too.
  o["fields"][2] = nullptr;
  // This entry refers to "en" and to the large text, adding 40,000,002 bytes to the 40,000,000
  // that slot 0 already refers to.
  o["localized"] = Json::array({Json::array({1, 1, 0})});
  r = names_from_json(o);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(message_of(r.error()), "index JSON: decoded name byte limit");
}

TEST(CompactLanguages, RowShapesAndChecks) {
  // Every badly shaped row gets this one message. A row with the right shape but the wrong missing
  // list for its grade gets "invalid language coverage row" instead.
  const char* kRowShape = "a language row of [code, grade] or [code, \"Partial\", missing] expected";
  struct Case {
    const char* row;
    const char* error;  // nullptr: accepted
  };
  // A missing list belongs only to Partial rows, may be empty there, and holds one-character
  // strings; Full and None rows have exactly two elements.
  const std::vector<Case> cases = {
      {R"(["fr", "Partial", []])", nullptr},
      {R"(["fr", "Partial", ["é", "œ"]])", nullptr},
      {R"(["fr", "Full"])", nullptr},
      {R"(["fr", "None"])", nullptr},
      {R"(["fr", "Partial"])", "invalid language coverage row"},
      {R"(["fr", "Full", ["é"]])", "invalid language coverage row"},
      {R"(["fr", "None", []])", "invalid language coverage row"},
      {R"(["fr", "Full", "x"])", kRowShape},
      {R"(["fr", "Most"])", kRowShape},
      {R"(["fr"])", kRowShape},
      {R"(["fr", "Partial", ["ab"]])", kRowShape},
      {R"(["fr", "Partial", [""]])", kRowShape},
      {R"(["fr", "Partial", [1]])", kRowShape},
      {R"(["fr", "Partial", [], 1])", kRowShape},
      {R"({"code": "fr", "grade": "Full"})", kRowShape},
      {R"([1, "Full"])", kRowShape},
  };
  for (const auto& c : cases) {
    Json rows = Json::array({Json::parse(c.row)});
    auto r = languages_from_json(rows);
    if (!c.error) {
      ASSERT_TRUE(r.has_value()) << c.row << ": " << r.error().message();
      // An accepted row must be written back exactly as it was read, including an empty missing
      // list.
      EXPECT_EQ(languages_to_json(*r), rows) << c.row;
    } else {
      ASSERT_FALSE(r.has_value()) << c.row;
      EXPECT_EQ(message_of(r.error()), std::string("index JSON: ") + c.error) << c.row;
    }
  }
  EXPECT_FALSE(languages_from_json(Json::object()).has_value());
}

TEST(CompactLanguages, AtMost32MissingCharacters) {
  LanguageSupport l{"zh-Hans", Grade::Partial, {}};
  for (char32_t c = 0x4E00; c < 0x4E00 + 40; ++c) l.missing.push_back(c);
  Json rows = languages_to_json({l});
  ASSERT_EQ(rows[0][2].size(), 32u);
  EXPECT_EQ(rows[0][2][31], "\u4E1F");
  auto back = languages_from_json(rows);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ((*back)[0].missing.size(), 32u);

  // The reader refuses a 33rd missing letter as a coverage error; it does not cut the list down to
  // 32.
  Json row33 = Json::array({"zh-Hans", "Partial", Json::array()});
  for (int i = 0; i < 33; ++i) row33[2].push_back("x");
  auto r = languages_from_json(Json::array({row33}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(message_of(r.error()), "index JSON: invalid language coverage row");
}

TEST(CompactTablesAndScripts, RoundTripAndShapes) {
  // A table row is a tag plus three unsigned 32-bit numbers, and a script row is a tag, two counts
  // and a grade. 0xFFFFFFFF checks that the top of the range is written as 4294967295.
  std::vector<Table> tables = {{"GDEF", 1, 2, 3}, {"cmap", 0xFFFFFFFF, 0, 4}};
  Json tj = tables_to_json(tables);
  EXPECT_EQ(tj.dump(), R"([["GDEF",1,2,3],["cmap",4294967295,0,4]])");
  EXPECT_EQ(tables_from_json(tj).value(), tables);
  std::vector<ScriptCoverage> scripts = {{"Arab", 58, 58, Grade::Full}, {"Latn", 52, 145, Grade::Partial}};
  Json sj = scripts_to_json(scripts);
  EXPECT_EQ(sj.dump(), R"([["Arab",58,58,"Full"],["Latn",52,145,"Partial"]])");
  EXPECT_EQ(scripts_from_json(sj).value(), scripts);

  struct Case {
    bool tables;
    const char* json;
    const char* error;
  };
  const std::vector<Case> cases = {
      {true, R"([["GDEF",1,2]])", "an array of 4 elements expected, found 3"},
      {true, R"([["GDEF",1,2,4294967296]])", "an integer from 0 to 4294967295 expected, found `4294967296`"},
      {true, R"({"GDEF":1})", "an array expected, found an object"},
      {false, R"([["Arab",1,2,"Some"]])",
       "one of `Full`, `Partial`, `None` expected, found `Some`"},
      {false, R"([["Arab",-1,2,"None"]])", "an integer from 0 to 4294967295 expected, found `-1`"},
  };
  for (const auto& c : cases) {
    Json j = Json::parse(c.json);
    // Every case is meant to fail, so the error is taken from whichever reader the case selects.
    auto err = c.tables ? tables_from_json(j).error() : scripts_from_json(j).error();
    EXPECT_EQ(message_of(err), std::string("index JSON: ") + c.error) << c.json;
  }
}

}  // namespace
}  // namespace vo::fontcache
