// Real fonts damaged in the ways hostile or broken files are (font_damage.h). Every result is
// a fixed-form error or records that survive a JSON round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_damage.h"
#include "targets/arabic_check.h"
#include "targets/fuzz_check.h"
#include "vo/fontindex/parser.h"
#include "vo/fontcache/record_wire.h"

namespace {

using vo::fontindex::FaceRecord;
using vo::fontindex::parse_font;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
namespace damage = vo::fuzz::damage;
using damage::Kind;
using damage::Layout;

// Parses `bytes`; a failure must be a fixed-form error, a success records that read back.
// Returns whether the parse succeeded.
bool expect_sound(const Bytes& bytes, const std::string& what) {
  auto faces = parse_font(bytes, "/fonts/mutated.ttf");
  if (!faces) {
    EXPECT_EQ(vo::fuzz::font_error_problem(faces.error()), std::nullopt) << what;
    return false;
  }
  EXPECT_FALSE(faces->empty()) << what;
  for (const FaceRecord& rec : *faces) {
    EXPECT_EQ(rec.file_size, bytes.size()) << what;
    auto text = vo::fontcache::write_record(rec);
    if (!text) {
      ADD_FAILURE() << what << ": " << text.error().message();
      continue;
    }
    auto back = vo::fontcache::read_record(*text);
    if (!back) {
      ADD_FAILURE() << what << ": " << back.error().message();
      continue;
    }
    EXPECT_EQ(*back, rec) << what;
    // The Arabic script table of whatever parses: built with sound states, or refused. One
    // language keeps the run short; the fuzz target builds them all.
    static constexpr std::string_view kUrdu[] = {"ur"};
    if (auto table = vo::arabic::build_table(bytes, rec.id.index, kUrdu)) vo::fuzz::check_arabic_table(*table);
  }
  return true;
}

struct FontCase {
  const char* name;
  fs::path path;
};

std::vector<FontCase> font_cases() {
  const fs::path corpus = fs::path(VO_SOURCE_DIR) / "tests/fuzz/corpus/font_parse";
  std::vector<FontCase> cases = {
      {"dejavu_subset", corpus / "dejavu-subset.ttf"},
      {"naskh_subset", corpus / "naskh-subset.ttf"},
      {"cff", corpus / "built-cff.otf"},
      {"variable", corpus / "built-variable.ttf"},
      {"collection", corpus / "collection-ttf-cff.ttc"},
  };
  return cases;
}

class MutationTest : public ::testing::TestWithParam<FontCase> {
 protected:
  void SetUp() override {
    original_ = damage::read_file(GetParam().path);
    ASSERT_FALSE(original_.empty()) << GetParam().path;
    // The undamaged font parses: the damage below is what makes a difference.
    ASSERT_TRUE(expect_sound(original_, "original"));
    layout_ = damage::layout_of(original_);
    ASSERT_FALSE(layout_.tables.empty());
  }
  Bytes original_;
  Layout layout_;
};

TEST_P(MutationTest, TruncationAtEveryTableBoundaryFailsWithTableBounds) {
  damage::for_each(original_, layout_, Kind::Cut, [](const std::string& what, const Bytes& cut_bytes) {
    auto faces = parse_font(cut_bytes, "/fonts/cut.ttf");
    ASSERT_FALSE(faces.has_value()) << what;
    // The whole directory is checked against the data before any table is read; in a
    // collection a later face may start beyond the cut.
    EXPECT_TRUE(faces.error().is_malformed("table bounds") ||
                faces.error().is_malformed("table offset"))
        << what << ": " << faces.error().message();
  });
}

TEST_P(MutationTest, BitFlipsInTheDirectory) {
  damage::for_each(original_, layout_, Kind::DirectoryFlip,
                   [](const std::string& what, const Bytes& b) { expect_sound(b, what); });
}

TEST_P(MutationTest, BitFlipsInTableHeaders) {
  damage::for_each(original_, layout_, Kind::HeaderFlip,
                   [](const std::string& what, const Bytes& b) { expect_sound(b, what); });
}

TEST_P(MutationTest, SwappedTableOffsets) {
  damage::for_each(original_, layout_, Kind::SwappedTables,
                   [](const std::string& what, const Bytes& b) { expect_sound(b, what); });
}

TEST_P(MutationTest, HugeCounts) {
  damage::for_each(original_, layout_, Kind::HugeCount,
                   [](const std::string& what, const Bytes& b) { expect_sound(b, what); });
  // numTables and numFonts themselves.
  for (std::size_t face : layout_.face_offsets) {
    Bytes b = original_;
    b[face + 4] = b[face + 5] = 0xFF;
    auto faces = parse_font(b, "/fonts/huge.ttf");
    ASSERT_FALSE(faces.has_value());
    EXPECT_EQ(faces.error().kind(), vo::fontindex::Error::Kind::LimitExceeded)
        << faces.error().message();
    EXPECT_EQ(faces.error().limit_kind(), vo::fontindex::LimitKind::Tables);
    EXPECT_EQ(faces.error().actual_value(), 0xFFFFu);
  }
}

INSTANTIATE_TEST_SUITE_P(RealFonts, MutationTest, ::testing::ValuesIn(font_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
