// Real fonts damaged in the ways hostile or broken files are: cut short at every table
// boundary, bits flipped in the directory and in table headers, table offsets swapped, counts
// set huge. Every result is a fixed-form error or records that survive a JSON round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets/fuzz_check.h"
#include "vo/fontindex/parser.h"
#include "vo/fontindex/record_wire.h"

namespace {

using vo::fontindex::FaceRecord;
using vo::fontindex::parse_font;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t be16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// One directory record as stored, with where it sits in the file.
struct DirEntry {
  std::size_t record_at;  // file position of the 16-byte record
  std::uint32_t offset;
  std::uint32_t length;
};

struct Layout {
  std::vector<std::size_t> face_offsets;
  std::vector<std::size_t> directory_ends;  // one past each face's last directory record
  std::vector<DirEntry> tables;             // of every face

  // Faces of a collection share tables; each shared table counts once.
  std::vector<DirEntry> distinct_tables() const {
    std::vector<DirEntry> out;
    for (const auto& t : tables)
      if (std::none_of(out.begin(), out.end(), [&](const DirEntry& o) { return o.offset == t.offset; }))
        out.push_back(t);
    return out;
  }
};

// The container read independently of the parser (the fixtures are well formed).
Layout layout_of(const Bytes& b) {
  Layout l;
  if (be32(b, 0) == 0x74746366) {  // "ttcf"
    const std::uint32_t n = be32(b, 8);
    for (std::uint32_t i = 0; i < n; ++i) l.face_offsets.push_back(be32(b, 12 + 4 * i));
  } else {
    l.face_offsets.push_back(0);
  }
  for (std::size_t face : l.face_offsets) {
    const std::uint16_t n = be16(b, face + 4);
    for (std::uint16_t i = 0; i < n; ++i) {
      const std::size_t at = face + 12 + 16 * std::size_t{i};
      l.tables.push_back({at, be32(b, at + 8), be32(b, at + 12)});
    }
    l.directory_ends.push_back(face + 12 + 16 * std::size_t{n});
  }
  return l;
}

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
    auto text = vo::fontindex::write_record(rec);
    if (!text) {
      ADD_FAILURE() << what << ": " << text.error().message();
      continue;
    }
    auto back = vo::fontindex::read_record(*text);
    if (!back) {
      ADD_FAILURE() << what << ": " << back.error().message();
      continue;
    }
    EXPECT_EQ(*back, rec) << what;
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
    original_ = read_file(GetParam().path);
    ASSERT_FALSE(original_.empty()) << GetParam().path;
    // The undamaged font parses: the damage below is what makes a difference.
    ASSERT_TRUE(expect_sound(original_, "original"));
    layout_ = layout_of(original_);
    ASSERT_FALSE(layout_.tables.empty());
  }
  Bytes original_;
  Layout layout_;
};

TEST_P(MutationTest, TruncationAtEveryTableBoundaryFailsWithTableBounds) {
  std::size_t furthest = 0;
  for (const auto& t : layout_.tables) furthest = std::max<std::size_t>(furthest, t.offset + t.length);
  std::vector<std::size_t> cuts;
  for (const auto& t : layout_.tables) {
    cuts.push_back(t.offset);
    if (t.length > 0) cuts.push_back(t.offset + t.length - 1);
  }
  for (std::size_t end : layout_.directory_ends) cuts.push_back(end - 1);
  for (std::size_t cut : cuts) {
    if (cut >= furthest) continue;
    const Bytes cut_bytes(original_.begin(), original_.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string what = "cut at " + std::to_string(cut);
    auto faces = parse_font(cut_bytes, "/fonts/cut.ttf");
    ASSERT_FALSE(faces.has_value()) << what;
    // The whole directory is checked against the data before any table is read; in a
    // collection a later face may start beyond the cut.
    EXPECT_TRUE(faces.error().is_malformed("table bounds") ||
                faces.error().is_malformed("table offset"))
        << what << ": " << faces.error().message();
  }
}

TEST_P(MutationTest, BitFlipsInTheDirectory) {
  for (std::size_t f = 0; f < layout_.face_offsets.size(); ++f) {
    for (std::size_t at = layout_.face_offsets[f]; at < layout_.directory_ends[f]; ++at) {
      for (int bit : {0, 7}) {
        Bytes b = original_;
        b[at] ^= static_cast<std::uint8_t>(1u << bit);
        expect_sound(b, "flip bit " + std::to_string(bit) + " of byte " + std::to_string(at));
      }
    }
  }
}

TEST_P(MutationTest, BitFlipsInTableHeaders) {
  // Offsets and counts sit in the first bytes of every table and subtable header.
  for (const auto& t : layout_.distinct_tables()) {
    const std::size_t span = std::min<std::size_t>(t.length, 32);
    for (std::size_t at = t.offset; at < t.offset + span; ++at) {
      for (int bit : {0, 7}) {
        Bytes b = original_;
        b[at] ^= static_cast<std::uint8_t>(1u << bit);
        expect_sound(b, "flip bit " + std::to_string(bit) + " of byte " + std::to_string(at));
      }
    }
  }
}

TEST_P(MutationTest, SwappedTableOffsets) {
  const auto& tables = layout_.tables;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    for (std::size_t j = i + 1; j < tables.size(); ++j) {
      Bytes b = original_;
      put32(b, tables[i].record_at + 8, tables[j].offset);
      put32(b, tables[i].record_at + 12, tables[j].length);
      put32(b, tables[j].record_at + 8, tables[i].offset);
      put32(b, tables[j].record_at + 12, tables[i].length);
      expect_sound(b, "swapped tables " + std::to_string(i) + " and " + std::to_string(j));
    }
  }
}

TEST_P(MutationTest, HugeCounts) {
  // Every aligned 16-bit and 32-bit field of each table's header set to its largest value.
  for (const auto& t : layout_.distinct_tables()) {
    const std::size_t span = std::min<std::size_t>(t.length, 48);
    for (std::size_t at = t.offset; at + 2 <= t.offset + span; at += 2) {
      Bytes b = original_;
      b[at] = b[at + 1] = 0xFF;
      expect_sound(b, "0xFFFF at " + std::to_string(at));
      if (at + 4 <= t.offset + span && at % 4 == t.offset % 4) {
        Bytes c = original_;
        put32(c, at, 0x7FFF'FFFF);
        expect_sound(c, "0x7FFFFFFF at " + std::to_string(at));
      }
    }
  }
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
