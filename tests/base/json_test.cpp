#include <gtest/gtest.h>

#include <string>

#include "vo/base/json.h"

namespace {

TEST(StrictJson, RefusesMalformedTextRepeatedKeysAndDeepNesting) {
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"a":{"k":1},"b":{"k":2},"c":[{"k":1},{"k":2}]})", ""},
      {R"({"a":1,"b":{"x":1,"x":2}})", "the key `x` appears twice"},
      {std::string(128, '[') + std::string(128, ']'), ""},
      {std::string(129, '[') + std::string(129, ']'), "nested more than 128 levels deep"},
      // Malformed text: where, in lines and characters, and what was found there.
      {"{\"a\":", "not valid JSON at line 1, column 6: the text ends before the JSON does"},
      {"", "not valid JSON at line 1, column 1: the text ends before the JSON does"},
      {"[1,]", "not valid JSON at line 1, column 4: unexpected `]`"},
      {"{\n  \"اسم\": nul }", "not valid JSON at line 2, column 13: unexpected ` }`"},
      {"[1] \xff\x01", "not valid JSON at line 1, column 5: unexpected `\\xFF\\x01`"},
  };
  for (const auto& c : cases) {
    auto doc = vo::base::parse_json_strict(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(doc.has_value()) << c.text.substr(0, 40) << ": " << doc.error().message;
    } else {
      ASSERT_FALSE(doc.has_value()) << c.text.substr(0, 40);
      EXPECT_EQ(doc.error().message, c.error);
    }
  }
  // Many keys in one object (past the linear search) are still checked, and kept in order.
  std::string many = "{";
  for (int i = 0; i < 100; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  auto ok = vo::base::parse_json_strict(many.substr(0, many.size() - 1) + "}");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->begin().key(), "k0");
  EXPECT_EQ(vo::base::parse_json_strict(many + "\"k57\":0}").error().message, "the key `k57` appears twice");
  // Errors of the JSON library itself are put in our words too.
  try {
    (void)nlohmann::json(std::string("\xff")).dump();
    ADD_FAILURE() << "invalid UTF-8 was written";
  } catch (const nlohmann::json::exception& e) {
    EXPECT_EQ(vo::base::json_problem(e), "a string is not valid UTF-8");
  }
  try {
    (void)nlohmann::json(1).get<std::string>();
    ADD_FAILURE() << "a number was read as text";
  } catch (const nlohmann::json::exception& e) {
    EXPECT_EQ(vo::base::json_problem(e), "a value has the wrong type");
  }
}

}  // namespace
