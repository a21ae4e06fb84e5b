/*
 * Reads the cmap table and answers code point to glyph lookups. encoding_records lists the
 * encoding records. subtable_format and header_fits check a subtable's header and arrays before
 * anything reads them. CharMap::open turns a format 4, 12 or 13 subtable into ascending, disjoint
 * code point ranges, each pointing back at its segment or group. glyph and walk then read glyph
 * numbers from the subtable bytes kept in sub_ through glyph_in. preferred_cmap ranks the records
 * and opens the best one that parses.
 */
#include "vo/fontindex/cmap.h"

#include <algorithm>

#include "vo/base/try.h"

namespace vo::fontindex {

namespace {

constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

// Format 4 array offsets from the subtable start, for segCount n.
constexpr std::size_t kF4EndCodes = 14;
constexpr std::size_t f4_start_codes(std::size_t n) { return 16 + 2 * n; }
constexpr std::size_t f4_deltas(std::size_t n) { return 16 + 4 * n; }
constexpr std::size_t f4_range_offsets(std::size_t n) { return 16 + 6 * n; }
constexpr std::size_t kF12Groups = 16;
constexpr std::size_t kF12GroupSize = 12;

// Preference class of an encoding record: higher is better, 0 is not a character map we use.
int preference(const EncodingRecord& r) {
  // Class 3 is full-repertoire Unicode and class 2 is other Unicode or platform 3 encoding 1.
  // Class 1 is only platform 3 encoding 0. preferred_cmap never picks class 0.
  if ((r.platform_id == 0 && (r.encoding_id == 4 || r.encoding_id == 6)) ||
      (r.platform_id == 3 && r.encoding_id == 10))
    return 3;
  if ((r.platform_id == 0 && r.encoding_id <= 3) || (r.platform_id == 3 && r.encoding_id == 1))
    return 2;
  if (r.platform_id == 3 && r.encoding_id == 0) return 1;
  return 0;
}

// Whether a format 4, 12 or 13 subtable's header and arrays lie inside `sub`.
bool header_fits(const Reader& sub, std::uint16_t format) {
  // Format 4 keeps segCountX2 at offset 6, and it must be even and nonzero. Its four arrays of n
  // u16 values, plus the 2-byte pad, end at 16 + 8n. For example, segCountX2 4 gives n 2 and needs
  // 32 bytes.
  if (format == 4) {
    auto seg_x2 = sub.u16_at(6);
    if (!seg_x2 || *seg_x2 == 0 || *seg_x2 % 2 != 0) return false;
    std::size_t n = *seg_x2 / 2;
    return sub.in_bounds(0, f4_range_offsets(n) + 2 * n);
  }
  if (format == 12 || format == 13) {
    auto groups = sub.u32_at(12);
    if (!groups) return false;
    // 64-bit product: a 32-bit group count cannot overflow it.
    std::uint64_t bytes = std::uint64_t{*groups} * kF12GroupSize;
    // Groups are 12 bytes each, starting at offset 16. The size test comes first so the cast to
    // size_t cannot truncate the product.
    return bytes <= sub.size() && sub.in_bounds(kF12Groups, static_cast<std::size_t>(bytes));
  }
  return false;
}

}  // namespace

std::optional<std::uint16_t> subtable_format(std::span<const std::uint8_t> cmap,
                                             const EncodingRecord& rec) {
  auto sub = Reader(cmap).sub_from(rec.offset);
  if (!sub) return std::nullopt;
  auto format = sub->u16_at(0);
  if (!format) return std::nullopt;
  // Other formats are reported as 0, meaning readable but unused. nullopt means the record or its
  // header cannot be read.
  if (*format != 4 && *format != 12 && *format != 13) return 0;
  if (!header_fits(*sub, *format)) return std::nullopt;
  return *format;
}

std::optional<std::vector<EncodingRecord>> encoding_records(std::span<const std::uint8_t> cmap) {
  Reader r(cmap);
  auto count = r.u16_at(2);
  // Each record is 8 bytes from offset 4 (platform, encoding, subtable offset). Once the whole
  // array is in bounds, none of the dereferences below can fail.
  if (!count || !r.in_bounds(4, std::size_t{*count} * 8)) return std::nullopt;
  std::vector<EncodingRecord> out;
  out.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    std::size_t at = 4 + i * 8;
    out.push_back({*r.u16_at(at), *r.u16_at(at + 2), *r.u32_at(at + 4)});
  }
  return out;
}

std::optional<CharMap> CharMap::open(std::span<const std::uint8_t> cmap, const EncodingRecord& rec) {
  auto sub = Reader(cmap).sub_from(rec.offset);
  if (!sub) return std::nullopt;
  auto format = sub->u16_at(0);
  if (!format) return std::nullopt;

  CharMap m;
  m.rec_ = rec;
  m.format_ = *format;
  m.sub_ = *sub;

  // Claims what lies in [first, last] above everything claimed before, so the claimed
  // ranges come out ascending and disjoint, ready for binary search.
  std::uint32_t claimed_to = 0;  // exclusive end of everything claimed so far
  auto claim = [&](std::uint32_t first, std::uint32_t last, std::uint32_t index) {
    // Example: claiming [0x41, 0x5A] after [0x30, 0x4F] keeps only [0x50, 0x5A], so the earlier
    // segment or group wins any overlap.
    last = std::min(last, kMaxCodePoint);
    first = std::max(first, claimed_to);
    if (first > last) return;
    m.ranges_.push_back({first, last, index});
    claimed_to = last + 1;
  };

  // Rejects any format other than 4, 12 and 13, as well as short headers, so the loops below read
  // their arrays unchecked.
  if (!header_fits(*sub, *format)) return std::nullopt;

  if (*format == 4) {
    std::size_t n = *sub->u16_at(6) / 2;
    m.count_ = static_cast<std::uint32_t>(n);
    m.ranges_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint16_t end = *sub->u16_at(kF4EndCodes + 2 * i);
      std::uint16_t start = *sub->u16_at(f4_start_codes(n) + 2 * i);
      if (start > end) continue;
      claim(start, end, static_cast<std::uint32_t>(i));
    }
    return m;
  }
  // Formats 12 and 13.
  std::uint32_t groups = *sub->u32_at(12);
  m.count_ = groups;
  m.ranges_.reserve(groups);
  for (std::uint32_t i = 0; i < groups; ++i) {
    std::size_t at = kF12Groups + std::size_t{i} * kF12GroupSize;
    std::uint32_t start = *sub->u32_at(at);
    std::uint32_t end = *sub->u32_at(at + 4);
    // Groups that start past U+10FFFF are dropped, and groups that end past it are clipped by
    // claim.
    if (start > end || start > kMaxCodePoint) continue;
    claim(start, end, i);
  }
  return m;
}

std::uint32_t CharMap::glyph_in(const Range& r, std::uint32_t cp) const {
  if (format_ == 4) {
    std::size_t n = count_;
    std::size_t i = r.index;
    std::uint16_t start = *sub_.u16_at(f4_start_codes(n) + 2 * i);
    std::uint16_t delta = *sub_.u16_at(f4_deltas(n) + 2 * i);
    std::size_t ro_at = f4_range_offsets(n) + 2 * i;
    std::uint16_t ro = *sub_.u16_at(ro_at);
    // With idRangeOffset 0, the glyph is the code point plus idDelta modulo 65536. For example, cp
    // 0x41 with delta 0xFFE3 gives 0x24.
    if (ro == 0) return (cp + delta) & 0xFFFF;
    // The glyph index array is addressed from the idRangeOffset entry itself; an address
    // outside the table maps nothing.
    auto g = sub_.u16_at(ro_at + ro + 2 * std::size_t{cp - start});
    // A zero entry stays glyph 0 with no delta added. Example: with segment start 0x41, cp 0x43
    // reads the u16 at ro_at + ro + 4.
    if (!g || *g == 0) return 0;
    return (std::uint32_t{*g} + delta) & 0xFFFF;
  }
  std::size_t at = kF12Groups + std::size_t{r.index} * kF12GroupSize;
  std::uint32_t start = *sub_.u32_at(at);
  std::uint64_t g = *sub_.u32_at(at + 8);
  // Format 12 advances the glyph along with the code point, while format 13 maps the whole group
  // to its start glyph.
  if (format_ == 12) g += cp - start;
  // A start glyph near 0xFFFFFFFF plus the step can pass 32 bits, so the result saturates instead
  // of wrapping.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(g, 0xFFFFFFFFu));
}

std::uint32_t CharMap::glyph(char32_t cp) const {
  // upper_bound finds the first range starting above cp. Since ranges are ascending and disjoint,
  // the range just before it is the only one that can hold cp.
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), std::uint32_t{cp},
                             [](std::uint32_t c, const Range& r) { return c < r.first; });
  if (it == ranges_.begin()) return 0;
  --it;
  if (cp > it->last) return 0;
  return glyph_in(*it, cp);
}

Status CharMap::walk(const std::function<Status(char32_t, std::uint32_t)>& f) const {
  for (const Range& r : ranges_) {
    // The end test comes after the lookup, so the last code point is visited without computing
    // last + 1. Glyph 0 is skipped, and the first error from f ends the walk.
    for (std::uint32_t cp = r.first;; ++cp) {
      std::uint32_t g = glyph_in(r, cp);
      if (g != 0) {
        VO_TRY(f(static_cast<char32_t>(cp), g));
      }
      if (cp == r.last) break;
    }
  }
  return {};
}

std::optional<CharMap> preferred_cmap(std::span<const std::uint8_t> cmap) {
  auto records = encoding_records(cmap);
  if (!records) return std::nullopt;
  std::optional<CharMap> best;
  int best_class = 0;
  // From the end, so that of equal classes the last record wins without opening the others.
  for (auto it = records->rbegin(); it != records->rend(); ++it) {
    int c = preference(*it);
    // A record that fails to open is passed over. Class 0 never gets past this test because
    // best_class starts at 0, and class 3 ends the search.
    if (c <= best_class) continue;
    if (auto m = CharMap::open(cmap, *it)) {
      best = std::move(m);
      best_class = c;
      if (c == 3) break;
    }
  }
  return best;
}

}  // namespace vo::fontindex
