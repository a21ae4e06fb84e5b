#include <gtest/gtest.h>

#include <string>

#include "vo/base/json.h"

namespace {

TEST(StrictJson, RefusesRepeatedKeysAndDeepNesting) {
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"a":{"k":1},"b":{"k":2},"c":[{"k":1},{"k":2}]})", ""},
      {R"({"a":1,"b":{"x":1,"x":2}})", "the key `x` appears twice"},
      {std::string(128, '[') + std::string(128, ']'), ""},
      {std::string(129, '[') + std::string(129, ']'), "nested more than 128 levels deep"},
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
  auto bad = vo::base::parse_json_strict("{\"a\":");
  ASSERT_FALSE(bad);
  EXPECT_FALSE(bad.error().message.empty());
}

}  // namespace
