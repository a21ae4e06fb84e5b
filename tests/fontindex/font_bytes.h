/*
 * Builds big-endian byte buffers for test font data. ByteWriter appends values through chained
 * calls, each wider writer built from narrower ones down to u8. The free patch16 and patch32
 * overwrite bytes already written, such as an offset that is only known once later data has been
 * appended, and read16 reads a 16-bit field back. Patching indexes without growing the buffer, so
 * the position must already exist.
 */
#pragma once
// The one big-endian byte writer under the test font builders (sfnt_builder.h, cmap_builder.h,
// layout_builder.h).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vo::fontindex::test {

using Bytes = std::vector<std::uint8_t>;

// Overwrites a big-endian value already written at `at`.
inline void patch16(Bytes& b, std::size_t at, std::uint32_t v) {
  // Only the low 16 bits of v reach the buffer, because each cast keeps one byte: patch16(b, 0,
  // 0x12345) stores 0x23 then 0x45.
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void patch32(Bytes& b, std::size_t at, std::uint32_t v) {
  patch16(b, at, v >> 16);
  patch16(b, at + 2, v & 0xFFFF);
}
inline std::uint16_t read16(const Bytes& b, std::size_t at) {
  // b[at] is promoted to int before the shift, so the high byte survives instead of being shifted
  // out of an 8-bit value.
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// Appends big-endian values.
struct ByteWriter {
  Bytes b;
  ByteWriter& u8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); return *this; }
  // High byte first: u16(0x1234) appends 0x12 then 0x34, and bits above 16 are dropped by u8's
  // cast.
  ByteWriter& u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
  ByteWriter& i16(std::int32_t v) { return u16(static_cast<std::uint16_t>(v)); }
  ByteWriter& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ByteWriter& i64(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(u >> 32)).u32(static_cast<std::uint32_t>(u));
  }
  // 16.16 fixed point: fixed(1.5) writes 0x00018000, and the cast truncates any fraction finer
  // than 1/65536 toward zero.
  ByteWriter& fixed(double v) { return i32(static_cast<std::int32_t>(v * 65536.0)); }
  ByteWriter& tag(std::string_view t) { for (char c : t) u8(static_cast<std::uint8_t>(c)); return *this; }
  ByteWriter& raw(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); return *this; }
  ByteWriter& zeros(std::size_t n) { b.insert(b.end(), n, 0); return *this; }
  std::size_t size() const { return b.size(); }
  void patch16(std::size_t at, std::uint32_t v) { test::patch16(b, at, v); }
  void patch32(std::size_t at, std::uint32_t v) { test::patch32(b, at, v); }
};

}  // namespace vo::fontindex::test
