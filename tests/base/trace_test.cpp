/*
 * Checks tracing by component: parse turns a comma-separated list of names into a bit mask, set
 * switches those components on, redirect sends each written line to a callback, and emit builds
 * its text only for a component that is on. The fixture gathers lines in `lines`; TearDown drops
 * the callback and clears the list so one test's tracing never reaches the next.
 */
#include "vo/base/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vo::base::trace::Component;
namespace trace = vo::base::trace;

namespace {

// ORs each component's bit, so the expected masks below can be written as lists of components.
constexpr unsigned bits(std::initializer_list<Component> cs) {
  unsigned out = 0;
  for (auto c : cs) out |= static_cast<unsigned>(c);
  return out;
}

// Lines of the components `list` turns on, gathered while the test runs.
class Traced : public testing::Test {
 protected:
  void start(std::string_view list) {
    trace::set(list);
    trace::redirect([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    trace::redirect({});
    trace::set("");
  }
  std::vector<std::string> lines;
};

}  // namespace

TEST(Trace, ComponentsAsTheVariableSpellsThem) {
  struct Case {
    const char* list;
    unsigned on;
  } cases[] = {
      {"", 0},
      {"cache", bits({Component::Cache})},
      {"cache,parse", bits({Component::Cache, Component::Parse})},
      {" scan , preview ", bits({Component::Scan, Component::Preview})},
      {"all", bits({Component::Cache, Component::Scan, Component::Parse, Component::Preview})},
      {"Cache,caches,,x", 0},
      {"parse,bogus", bits({Component::Parse})},
  };
  for (const auto& c : cases) EXPECT_EQ(trace::parse(c.list), c.on) << '"' << c.list << '"';
}

TEST_F(Traced, OnlyTheComponentsAskedForWriteAndTheirTextIsMadeOnlyThen) {
  start("cache,preview");
  int made = 0;
  auto text = [&] {
    ++made;
    return std::string("declined");
  };
  trace::emit(Component::Cache, text);
  trace::emit(Component::Parse, text);
  trace::emit(Component::Scan, text);
  trace::emit(Component::Preview, text);
  // Only Cache and Preview are on, so the builder ran twice and each line begins with its
  // component's name.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"cache: declined", "preview: declined"}));
  trace::set("");
  trace::emit(Component::Cache, text);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(lines.size(), 2u);
}
