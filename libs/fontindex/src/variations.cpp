/*
 * Reads the axis and named-instance records of the fvar table after checking its header, record
 * sizes and total extent. Each name ID is turned into text through the name table. Every axis and
 * instance costs a budget tick and every label is charged by variation_label, so a large fvar uses
 * up the budget rather than running unbounded.
 */
#include "variations.h"

#include "vo/base/utf8.h"
#include "names.h"
#include "vo/fontindex/reader.h"
#include "vo/base/try.h"

namespace vo::fontindex {

namespace {
constexpr std::size_t kHeader = 16;
constexpr std::size_t kAxisSize = 20;

// 16.16 fixed point: 0x00018000 (98304) gives 1.5, and 0xFFFF0000 gives -1.0.
float fixed_to_float(std::int32_t v) { return static_cast<float>(static_cast<double>(v) / 65536.0); }

// Tag bytes as text; bytes outside ASCII are taken as Latin-1 so the text stays valid UTF-8.
std::string tag_text(Bytes b) {
  std::string out;
  for (auto c : b) vo::base::append_utf8(out, c);
  return out;
}
}  // namespace

Result<std::optional<std::string>> variation_label(const Font& font, std::uint16_t name_id,
                                                   Budget& budget) {
  // A missing or unreadable name table, or a missing or undecodable record, gives no label rather
  // than an error; only the budget can make this call fail.
  auto bytes = font.table("name");
  if (!bytes) return std::optional<std::string>();
  auto table = NameTable::parse(*bytes);
  if (!table) return std::optional<std::string>();
  auto rec = table->pick(name_id);
  if (!rec) return std::optional<std::string>();
  auto text = table->decode(*rec);
  if (!text) return std::optional<std::string>();
  VO_TRY(budget.tick(vo::base::count_chars(*text)));
  VO_TRY(budget.metadata(text->size()));
  return std::optional<std::string>(std::move(*text));
}

Result<Variations> variations(const Font& font, Budget& budget) {
  Variations out;
  if (!font.has("fvar")) return out;
  auto fvar = font.table("fvar");
  if (!fvar || fvar->size() < kHeader) return malformed("fvar");
  const Reader r(*fvar);
  // These reads cannot fail, because the size check above proved the 16-byte header present.
  const std::uint16_t axes_offset = *r.u16_at(4);
  const std::uint16_t axis_count = *r.u16_at(8);
  const std::uint16_t axis_size = *r.u16_at(10);
  const std::uint16_t instance_count = *r.u16_at(12);
  const std::uint16_t instance_size = *r.u16_at(14);
  // Only the axis array is bounded here; the record sizes are checked next and the whole extent
  // after that.
  if (!r.in_bounds(axes_offset, std::size_t{axis_count} * kAxisSize)) return malformed("fvar arrays");

  const std::size_t coords = std::size_t{axis_count} * 4;
  // Axis records must be exactly 20 bytes. An instance record holds a 2-byte name ID, 2 more
  // bytes, one 4-byte coordinate per axis and optionally a 2-byte PostScript name ID, so with 2
  // axes it is 12 or 14 bytes.
  if (axis_size != kAxisSize || (instance_size != coords + 4 && instance_size != coords + 6))
    return malformed("fvar record size");
  // With the axes at offset 16, 2 axes and 3 instances of 14 bytes, the table must hold 16 + 40 +
  // 42 = 98 bytes. Once this passes, every later read is in bounds.
  const std::size_t needed = std::size_t{axes_offset} + kAxisSize * axis_count +
                             std::size_t{instance_size} * instance_count;
  VO_TRY(r.need(0, needed));

  out.axes.reserve(axis_count);
  for (std::size_t i = 0; i < axis_count; ++i) {
    VO_TRY(budget.tick());
    // An axis record holds its tag at 0, minimum, default and maximum at 4, 8 and 12, and its name
    // ID at 18; bytes 16 and 17 are not read.
    const std::size_t at = axes_offset + i * kAxisSize;
    Axis axis;
    axis.tag = tag_text(*r.bytes_at(at, 4));
    axis.min = fixed_to_float(*r.i32_at(at + 4));
    axis.default_ = fixed_to_float(*r.i32_at(at + 8));
    axis.max = fixed_to_float(*r.i32_at(at + 12));
    // The default must lie between the minimum and the maximum, ends included.
    if (!(axis.min <= axis.default_ && axis.default_ <= axis.max)) return malformed("fvar axis range");
    VO_TRY_LET(label, variation_label(font, *r.u16_at(at + 18), budget));
    axis.name = std::move(*label);
    out.axes.push_back(std::move(axis));
  }
  if (out.axes.size() != axis_count) return malformed("fvar axis count");

  // The record size has already chosen between the two layouts, so the trailing PostScript name ID
  // is read only in the longer one.
  const bool has_postscript = instance_size == coords + 6;
  // Instance records are taken to start right after the last axis record.
  const std::size_t first = axes_offset + kAxisSize * std::size_t{axis_count};
  out.instances.reserve(instance_count);
  for (std::size_t i = 0; i < instance_count; ++i) {
    VO_TRY(budget.tick());
    const std::size_t at = first + i * instance_size;
    Instance inst;
    inst.coordinates.reserve(axis_count);
    for (std::size_t a = 0; a < axis_count; ++a) {
      const float v = fixed_to_float(*r.i32_at(at + 4 + 4 * a));
      // Each coordinate must lie inside the range of its axis, ends included.
      if (!(out.axes[a].min <= v && v <= out.axes[a].max))
        return malformed("fvar instance coordinates");
      inst.coordinates.push_back(v);
    }
    if (inst.coordinates.size() != out.axes.size()) return malformed("fvar instance coordinates");
    VO_TRY_LET(name, variation_label(font, *r.u16_at(at), budget));
    inst.name = std::move(*name);
    if (has_postscript) {
      VO_TRY_LET(ps, variation_label(font, *r.u16_at(at + 4 + coords), budget));
      inst.postscript = std::move(*ps);
    }
    // Each instance costs 4 metadata bytes per coordinate, on top of what its labels cost.
    VO_TRY(budget.metadata(4 * std::uint64_t{axis_count}));
    out.instances.push_back(std::move(inst));
  }
  if (out.instances.size() != instance_count) return malformed("fvar instance count");
  return out;
}

}  // namespace vo::fontindex
