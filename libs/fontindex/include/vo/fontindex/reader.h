#pragma once
// The one bounds-checked cursor through which every byte of a font file is read.
// Every check has the overflow-safe form `size < n || off > size - n`.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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
  bool seek(std::size_t off) {
    if (off > data_.size()) return false;
    pos_ = off;
    return true;
  }
  bool skip(std::size_t n) {
    if (!in_bounds(pos_, n)) return false;
    pos_ += n;
    return true;
  }

  // Absolute reads (big-endian), none when out of bounds.
  std::optional<std::uint8_t> u8_at(std::size_t off) const {
    if (!in_bounds(off, 1)) return std::nullopt;
    return data_[off];
  }
  std::optional<std::uint16_t> u16_at(std::size_t off) const {
    if (!in_bounds(off, 2)) return std::nullopt;
    return static_cast<std::uint16_t>((data_[off] << 8) | data_[off + 1]);
  }
  std::optional<std::int16_t> i16_at(std::size_t off) const {
    auto v = u16_at(off);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
  }
  std::optional<std::uint32_t> u24_at(std::size_t off) const {
    if (!in_bounds(off, 3)) return std::nullopt;
    return (std::uint32_t{data_[off]} << 16) | (std::uint32_t{data_[off + 1]} << 8) |
           std::uint32_t{data_[off + 2]};
  }
  std::optional<std::uint32_t> u32_at(std::size_t off) const {
    if (!in_bounds(off, 4)) return std::nullopt;
    return (std::uint32_t{data_[off]} << 24) | (std::uint32_t{data_[off + 1]} << 16) |
           (std::uint32_t{data_[off + 2]} << 8) | std::uint32_t{data_[off + 3]};
  }
  std::optional<std::int32_t> i32_at(std::size_t off) const {
    auto v = u32_at(off);
    if (!v) return std::nullopt;
    return static_cast<std::int32_t>(*v);
  }
  std::optional<std::span<const std::uint8_t>> bytes_at(std::size_t off, std::size_t n) const {
    if (!in_bounds(off, n)) return std::nullopt;
    return data_.subspan(off, n);
  }
  // A reader over [off, off + n), positioned at its start.
  std::optional<Reader> sub(std::size_t off, std::size_t n) const {
    auto b = bytes_at(off, n);
    if (!b) return std::nullopt;
    return Reader(*b);
  }
  // A reader over [off, end).
  std::optional<Reader> sub_from(std::size_t off) const {
    if (off > data_.size()) return std::nullopt;
    return Reader(data_.subspan(off));
  }

  // Sequential reads: advance only on success.
  std::optional<std::uint8_t> u8() { return advance(u8_at(pos_), 1); }
  std::optional<std::uint16_t> u16() { return advance(u16_at(pos_), 2); }
  std::optional<std::int16_t> i16() { return advance(i16_at(pos_), 2); }
  std::optional<std::uint32_t> u24() { return advance(u24_at(pos_), 3); }
  std::optional<std::uint32_t> u32() { return advance(u32_at(pos_), 4); }
  std::optional<std::int32_t> i32() { return advance(i32_at(pos_), 4); }
  std::optional<std::span<const std::uint8_t>> bytes(std::size_t n) {
    return advance(bytes_at(pos_, n), n);
  }

 private:
  template <typename T>
  std::optional<T> advance(std::optional<T> v, std::size_t n) {
    if (v) pos_ += n;
    return v;
  }
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

}  // namespace vo::fontindex
