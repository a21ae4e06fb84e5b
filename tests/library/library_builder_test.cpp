#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "library/library_builder.h"
#include "library/model_fixtures.h"

using fixtures::face;
using namespace vofont;

namespace {

std::vector<std::string> family_names(const Library& lib) {
  std::vector<std::string> out;
  for (const auto& f : lib.families) out.push_back(f.name);
  return out;
}

}  // namespace

TEST(LibraryBuilderTest, TheNewestListWins) {
  LibraryBuilder builder;
  std::atomic<int> ready{0};
  std::vector<vo::fontindex::FaceRecord> big;
  for (int i = 0; i < 3000; ++i) big.push_back(face("Old " + std::to_string(i), "Regular", static_cast<std::uint8_t>(i)));
  builder.start(std::move(big), [&] { ++ready; });
  builder.start({face("Zeta", "Regular", 1), face("Alpha", "Bold", 2)}, [&] { ++ready; });
  EXPECT_TRUE(builder.pending());
  auto built = builder.wait();
  ASSERT_TRUE(built);
  EXPECT_EQ(family_names(*built), (std::vector<std::string>{"Alpha", "Zeta"})) << "sorted and grouped";
  EXPECT_EQ(built->search_index.size(), 2u);
  EXPECT_FALSE(builder.take()) << "taken once";
  // The superseded build never replaces the newest one, whenever it ends.
  for (int i = 0; i < 200 && builder.pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(builder.take());
  EXPECT_GE(ready.load(), 1);

  Library lib;
  lib.replace_faces({face("Beta", "Regular", 3)});
  const std::uint64_t before = lib.generation;
  Library old = lib.replace_with(std::move(*built));
  EXPECT_EQ(family_names(old), std::vector<std::string>{"Beta"}) << "the old library comes back";
  EXPECT_GT(lib.generation, before);
  builder.dispose(std::move(old));
}

TEST(LibraryBuilderTest, ABuildSupersededIsNeverTaken) {
  LibraryBuilder builder;
  builder.start({face("Late", "Regular", 1)});
  builder.supersede();
  EXPECT_FALSE(builder.wait());
  EXPECT_FALSE(builder.take());
  EXPECT_FALSE(builder.pending());
}
