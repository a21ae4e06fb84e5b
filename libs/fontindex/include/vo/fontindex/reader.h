#pragma once
// The one bounds-checked cursor through which every byte of a font file is read.
// Every check has the overflow-safe form `size < n || off > size - n`; a read that does not
// fit fails with OutOfBounds, which callers propagate with VO_TRY and which becomes the
// library's malformed "table bounds" error in their Result.
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "vo/fontindex/error.h"

namespace vo::fontindex {

class Reader {
 public:
  Reader() = default;
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  std::size_t pos() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  std::span<const std::uint8_t> data() const { return data_; }

  bool in_bounds(std::size_t off, std::size_t n) const {
    return !(data_.size() < n || off > data_.size() - n);
  }
  // [off, off + n) lies inside the data.
  ReadStatus need(std::size_t off, std::size_t n) const {
    if (!in_bounds(off, n)) return out_of_bounds();
    return {};
  }
  ReadStatus seek(std::size_t off) {
    if (off > data_.size()) return out_of_bounds();
    pos_ = off;
    return {};
  }
  ReadStatus skip(std::size_t n) {
    if (!in_bounds(pos_, n)) return out_of_bounds();
    pos_ += n;
    return {};
  }

  // Absolute reads (big-endian).
  ReadResult<std::uint8_t> u8_at(std::size_t off) const {
    if (!in_bounds(off, 1)) return out_of_bounds();
    return data_[off];
  }
  ReadResult<std::uint16_t> u16_at(std::size_t off) const {
    if (!in_bounds(off, 2)) return out_of_bounds();
    return load<std::uint16_t>(off);
  }
  ReadResult<std::int16_t> i16_at(std::size_t off) const {
    if (!in_bounds(off, 2)) return out_of_bounds();
    return load<std::int16_t>(off);
  }
  ReadResult<std::uint32_t> u24_at(std::size_t off) const {
    if (!in_bounds(off, 3)) return out_of_bounds();
    return (std::uint32_t{data_[off]} << 16) | (std::uint32_t{data_[off + 1]} << 8) |
           std::uint32_t{data_[off + 2]};
  }
  ReadResult<std::uint32_t> u32_at(std::size_t off) const {
    if (!in_bounds(off, 4)) return out_of_bounds();
    return load<std::uint32_t>(off);
  }
  ReadResult<std::int32_t> i32_at(std::size_t off) const {
    if (!in_bounds(off, 4)) return out_of_bounds();
    return load<std::int32_t>(off);
  }
  ReadResult<std::int64_t> i64_at(std::size_t off) const {
    if (!in_bounds(off, 8)) return out_of_bounds();
    return load<std::int64_t>(off);
  }
  ReadResult<std::span<const std::uint8_t>> bytes_at(std::size_t off, std::size_t n) const {
    if (!in_bounds(off, n)) return out_of_bounds();
    return data_.subspan(off, n);
  }
  // A reader over [off, off + n), positioned at its start.
  ReadResult<Reader> sub(std::size_t off, std::size_t n) const {
    if (!in_bounds(off, n)) return out_of_bounds();
    return Reader(data_.subspan(off, n));
  }
  // A reader over [off, end).
  ReadResult<Reader> sub_from(std::size_t off) const {
    if (off > data_.size()) return out_of_bounds();
    return Reader(data_.subspan(off));
  }

  // Sequential reads: advance only on success.
  ReadResult<std::uint8_t> u8() { return advance(u8_at(pos_), 1); }
  ReadResult<std::uint16_t> u16() { return advance(u16_at(pos_), 2); }
  ReadResult<std::int16_t> i16() { return advance(i16_at(pos_), 2); }
  ReadResult<std::uint32_t> u24() { return advance(u24_at(pos_), 3); }
  ReadResult<std::uint32_t> u32() { return advance(u32_at(pos_), 4); }
  ReadResult<std::int32_t> i32() { return advance(i32_at(pos_), 4); }
  ReadResult<std::int64_t> i64() { return advance(i64_at(pos_), 8); }
  ReadResult<std::span<const std::uint8_t>> bytes(std::size_t n) {
    return advance(bytes_at(pos_, n), n);
  }

  // A frame: the fields in the order they are stored, each read as its own type (8, 16, 32
  // or 64 bits, signed or not). Reads all or none and advances past them.
  template <typename... Fields>
  ReadStatus read(Fields&... fields) {
    static_assert((std::is_integral_v<Fields> && ...));
    constexpr std::size_t total = (sizeof(Fields) + ... + 0);
    if (!in_bounds(pos_, total)) return out_of_bounds();
    std::size_t at = pos_;
    ((fields = load<Fields>(at), at += sizeof(Fields)), ...);
    pos_ = at;
    return {};
  }

 private:
  static std::unexpected<OutOfBounds> out_of_bounds() { return std::unexpected(OutOfBounds{}); }

  // A big-endian value whose bytes are known to be in bounds.
  template <typename T>
  T load(std::size_t off) const {
    std::make_unsigned_t<T> v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<decltype(v)>((v << 8) | data_[off + i]);
    return static_cast<T>(v);
  }
  template <typename T>
  ReadResult<T> advance(ReadResult<T> v, std::size_t n) {
    if (v) pos_ += n;
    return v;
  }
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

}  // namespace vo::fontindex
