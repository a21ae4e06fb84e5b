/*
 * Exercises a LibraryBuilder that turns a face list into a sorted, grouped, searchable Library
 * away from the calling thread. A later start supersedes an earlier one, and wait and take hand
 * out only the newest result, once. An old Library returned by replace_with is handed to dispose.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
  // This start supersedes the 3000-face build, which is large enough to still be running, so only
  // this two-face list may come back from wait.
  builder.start({face("Zeta", "Regular", 1), face("Alpha", "Bold", 2)}, [&] { ++ready; });
  EXPECT_TRUE(builder.pending());
  auto built = builder.wait();
  ASSERT_TRUE(built);
  EXPECT_EQ(family_names(*built), (std::vector<std::string>{"Alpha", "Zeta"})) << "sorted and grouped";
  EXPECT_EQ(built->search_index.size(), 2u);
  EXPECT_FALSE(builder.take()) << "taken once";
  // The superseded build never replaces the newest one, whenever it ends: once no build runs,
  // there is still nothing to take.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls until the superseded build ends and fails after 60 seconds; take must stay empty at
  // every step.
  while (builder.pending()) {
    ASSERT_FALSE(builder.take()) << "the superseded build was taken";
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the superseded build never ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(builder.take());
  // Only the newest build's callback is certain to have run; the superseded one may or may not
  // have run.
  EXPECT_GE(ready.load(), 1);

  Library lib;
  lib.replace_faces({face("Beta", "Regular", 3)});
  const std::uint64_t before = lib.generation;
  // replace_with hands back the library it replaced and raises the generation.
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
