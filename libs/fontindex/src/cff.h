#pragma once
// CFF structures: INDEX and DICT, read through Reader.
#include <array>
#include <cstdint>
#include <optional>

#include "vo/fontindex/reader.h"
#include "vo/fontindex/sfnt.h"

namespace vo::fontindex {

// A CFF (version 1) INDEX: count, offset size, offsets and object data.
class CffIndex {
 public:
  // The INDEX at `offset` of `table`; nothing when its header, offset array or data do not
  // fit or its offset size is not 1 to 4.
  static std::optional<CffIndex> parse(Bytes table, std::size_t offset);

  std::uint32_t count() const { return count_; }
  // Offset just past the INDEX within the table.
  std::size_t end() const { return end_; }
  // Object i; nothing when i >= count() or its offsets are out of order or out of the data.
  std::optional<Bytes> item(std::uint32_t i) const;

 private:
  Reader table_;
  std::uint32_t count_ = 0;
  std::uint8_t off_size_ = 0;
  std::size_t offsets_ = 0;  // start of the offset array
  std::size_t data_ = 0;     // start of the object data, minus 1 (offsets count from 1)
  std::size_t end_ = 0;
};

// One DICT entry: an operator (12 xx operators as 1200 + xx) and its operands.
struct DictEntry {
  static constexpr std::size_t kMaxOperands = 48;
  std::uint16_t op = 0;
  std::array<double, kMaxOperands> operands{};
  std::size_t count = 0;
};

// Steps through the entries of a DICT.
class DictReader {
 public:
  explicit DictReader(Bytes dict) : r_(dict) {}
  enum class Step { Entry, End, Bad };
  // Bad: a reserved byte, an operand running past the data, too many operands, or trailing
  // operands without an operator.
  Step next(DictEntry& out);

 private:
  Reader r_;
};

inline constexpr std::uint16_t kCffCharStrings = 17;
inline constexpr std::uint16_t kCffPrivate = 18;
inline constexpr std::uint16_t kCffSubrs = 19;
inline constexpr std::uint16_t kCffFdArray = 1236;

}  // namespace vo::fontindex
