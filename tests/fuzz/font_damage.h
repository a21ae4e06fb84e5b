#pragma once
// Real fonts damaged in the ways hostile or broken files are: cut short at every table
// boundary, bits flipped in the directory and in table headers, table offsets swapped, counts
// set huge. Shared by the mutation test (through the parser) and the damaged-font folder that
// the sanitizer build audits (through the preview).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vo::fuzz::damage {

using Bytes = std::vector<std::uint8_t>;

inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t be32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
inline std::uint16_t be16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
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
inline Layout layout_of(const Bytes& b) {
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

enum class Kind { Cut, DirectoryFlip, HeaderFlip, SwappedTables, HugeCount };

// Calls f(what, damaged bytes) for every damaged copy of one kind, in a fixed order.
template <class F>
void for_each(const Bytes& original, const Layout& layout, Kind kind, F&& f) {
  switch (kind) {
    case Kind::Cut: {
      // Only cuts that lose some table's bytes.
      std::size_t furthest = 0;
      for (const auto& t : layout.tables) furthest = std::max<std::size_t>(furthest, t.offset + t.length);
      std::vector<std::size_t> cuts;
      for (const auto& t : layout.tables) {
        cuts.push_back(t.offset);
        if (t.length > 0) cuts.push_back(t.offset + t.length - 1);
      }
      for (std::size_t end : layout.directory_ends) cuts.push_back(end - 1);
      for (std::size_t cut : cuts) {
        if (cut >= furthest) continue;
        f("cut at " + std::to_string(cut),
          Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut)));
      }
      break;
    }
    case Kind::DirectoryFlip:
      for (std::size_t face = 0; face < layout.face_offsets.size(); ++face)
        for (std::size_t at = layout.face_offsets[face]; at < layout.directory_ends[face]; ++at)
          for (int bit : {0, 7}) {
            Bytes b = original;
            b[at] ^= static_cast<std::uint8_t>(1u << bit);
            f("flip bit " + std::to_string(bit) + " of byte " + std::to_string(at), std::move(b));
          }
      break;
    case Kind::HeaderFlip:
      // Offsets and counts sit in the first bytes of every table and subtable header.
      for (const auto& t : layout.distinct_tables()) {
        const std::size_t span = std::min<std::size_t>(t.length, 32);
        for (std::size_t at = t.offset; at < t.offset + span; ++at)
          for (int bit : {0, 7}) {
            Bytes b = original;
            b[at] ^= static_cast<std::uint8_t>(1u << bit);
            f("flip bit " + std::to_string(bit) + " of byte " + std::to_string(at), std::move(b));
          }
      }
      break;
    case Kind::SwappedTables: {
      const auto& tables = layout.tables;
      for (std::size_t i = 0; i < tables.size(); ++i)
        for (std::size_t j = i + 1; j < tables.size(); ++j) {
          Bytes b = original;
          put32(b, tables[i].record_at + 8, tables[j].offset);
          put32(b, tables[i].record_at + 12, tables[j].length);
          put32(b, tables[j].record_at + 8, tables[i].offset);
          put32(b, tables[j].record_at + 12, tables[i].length);
          f("swapped tables " + std::to_string(i) + " and " + std::to_string(j), std::move(b));
        }
      break;
    }
    case Kind::HugeCount:
      // Every aligned 16-bit and 32-bit field of each table's header set to its largest value.
      for (const auto& t : layout.distinct_tables()) {
        const std::size_t span = std::min<std::size_t>(t.length, 48);
        for (std::size_t at = t.offset; at + 2 <= t.offset + span; at += 2) {
          Bytes b = original;
          b[at] = b[at + 1] = 0xFF;
          f("0xFFFF at " + std::to_string(at), std::move(b));
          if (at + 4 <= t.offset + span && at % 4 == t.offset % 4) {
            Bytes c = original;
            put32(c, at, 0x7FFF'FFFF);
            f("0x7FFFFFFF at " + std::to_string(at), std::move(c));
          }
        }
      }
      break;
  }
}

inline constexpr Kind kKinds[] = {Kind::Cut, Kind::DirectoryFlip, Kind::HeaderFlip,
                                  Kind::SwappedTables, Kind::HugeCount};

}  // namespace vo::fuzz::damage
