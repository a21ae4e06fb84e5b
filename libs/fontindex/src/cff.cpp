/*
 * Decides whether a CFF table's programs carry hints. CffIndex locates INDEX structures through
 * their offset arrays, and DictReader splits a DICT into operator entries with their operands.
 * cff_hints chains them: the header, the four leading INDEXes, the Top DICT and any Font DICTs
 * from an FDArray, each Private DICT and its Subrs, then CharStrings and finally the global
 * subroutines. Every dictionary entry and program byte costs a Budget work unit, and scanning
 * stops at the first hint operator.
 */
#include "cff.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "metrics.h"
#include "vo/base/try.h"

namespace vo::fontindex {

// An INDEX is a count, an offset size, count + 1 offsets, then data. Offsets are 1-based from the
// byte just before the data, hence data_ = first data byte - 1. Example: at offset 10 with count
// 2, offSize 1 and offsets 1, 4, 6, offsets_ is 13 and data_ is 15. Item 0 spans 16–18, item 1
// spans 19–20, and end_ is 21.
std::optional<CffIndex> CffIndex::parse(Bytes table, std::size_t offset) {
  const Reader r(table);
  auto count = r.u16_at(offset);
  if (!count) return std::nullopt;
  CffIndex idx;
  idx.table_ = r;
  idx.count_ = *count;
  // An empty INDEX is only its two-byte count, with no offset size or offsets.
  if (*count == 0) {
    idx.end_ = offset + 2;
    return idx;
  }
  auto off_size = r.u8_at(offset + 2);
  if (!off_size || *off_size < 1 || *off_size > 4) return std::nullopt;
  idx.off_size_ = *off_size;
  idx.offsets_ = offset + 3;
  const std::size_t array = (std::size_t{*count} + 1) * *off_size;
  if (!r.in_bounds(idx.offsets_, array)) return std::nullopt;
  idx.data_ = idx.offsets_ + array - 1;
  auto read = [&](std::size_t i) -> std::uint32_t {
    std::uint32_t v = 0;
    // The whole offset array was checked just above, so each byte read here is in bounds.
    for (std::size_t k = 0; k < idx.off_size_; ++k) v = (v << 8) | *r.u8_at(idx.offsets_ + i * idx.off_size_ + k);
    return v;
  };
  const std::uint32_t last = read(*count);
  // Only the last offset is checked against the data here; inner offsets are checked per item.
  if (last < 1 || !r.in_bounds(idx.data_ + 1, last - 1)) return std::nullopt;
  idx.end_ = idx.data_ + last;
  return idx;
}

std::optional<Bytes> CffIndex::item(std::uint32_t i) const {
  if (i >= count_) return std::nullopt;
  auto read = [&](std::size_t k) -> std::uint32_t {
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < off_size_; ++b) v = (v << 8) | *table_.u8_at(offsets_ + k * off_size_ + b);
    return v;
  };
  const std::uint32_t start = read(i);
  const std::uint32_t stop = read(std::size_t{i} + 1);
  // An out-of-order or oversized pair of offsets fails only the item that uses it.
  if (start < 1 || stop < start || data_ + stop > end_) return std::nullopt;
  auto item = table_.bytes_at(data_ + start, stop - start);
  if (!item) return std::nullopt;
  return *item;
}

DictReader::Step DictReader::next(DictEntry& out) {
  out.count = 0;
  // End is reported only at an entry boundary; operands left without an operator run out of data
  // and give Bad.
  if (r_.remaining() == 0) return Step::End;
  while (true) {
    auto b0 = r_.u8();
    if (!b0) return Step::Bad;  // operands without an operator
    const std::uint8_t b = *b0;
    // Bytes 0–21 are operators. Escape 12 takes a second byte, mapped to 1200 + that byte so
    // two-byte operators get distinct codes.
    if (b <= 21) {
      if (b == 12) {
        auto b1 = r_.u8();
        if (!b1) return Step::Bad;
        out.op = static_cast<std::uint16_t>(1200 + *b1);
      } else {
        out.op = b;
      }
      return Step::Entry;
    }
    double v = 0;
    if (b >= 32 && b <= 246) {
      // 139 encodes 0, 32 encodes -107 and 246 encodes 107.
      v = int{b} - 139;
    } else if (b >= 247 && b <= 250) {
      auto b1 = r_.u8();
      if (!b1) return Step::Bad;
      // 247 followed by 0 gives 108; 250 followed by 255 gives 3 * 256 + 255 + 108 = 1131.
      v = (int{b} - 247) * 256 + *b1 + 108;
    } else if (b >= 251 && b <= 254) {
      auto b1 = r_.u8();
      if (!b1) return Step::Bad;
      // The mirror of the case above: 251 followed by 0 gives -108, and 254 followed by 255 gives
      // -1131.
      v = -(int{b} - 251) * 256 - *b1 - 108;
    } else if (b == 28) {
      auto x = r_.i16();
      if (!x) return Step::Bad;
      v = *x;
    } else if (b == 29) {
      auto x = r_.i32();
      if (!x) return Step::Bad;
      v = *x;
    } else if (b == 30) {
      // Real number: nibbles up to an 0xF nibble.
      std::string text;
      bool done = false;
      while (!done) {
        auto byte = r_.u8();
        // The length cap stops a long run of nibbles that never reaches the 0xF terminator.
        if (!byte || text.size() > 64) return Step::Bad;
        // Each byte holds two nibbles, high first, and nibbles after 0xF are ignored; bytes 2A 5F
        // read as "2.5".
        for (int nib : {*byte >> 4, *byte & 0xF}) {
          if (done) break;
          if (nib <= 9) text.push_back(static_cast<char>('0' + nib));
          else if (nib == 0xA) text.push_back('.');
          else if (nib == 0xB) text.push_back('E');
          else if (nib == 0xC) text += "E-";
          else if (nib == 0xE) text.push_back('-');
          else if (nib == 0xF) done = true;
          else return Step::Bad;
        }
      }
      char* end = nullptr;
      v = std::strtod(text.c_str(), &end);
      // strtod must consume all the text, so "E" alone or "1.2.3" gives Bad.
      if (text.empty() || end != text.c_str() + text.size()) return Step::Bad;
    } else {
      return Step::Bad;  // reserved
    }
    // More operands than DictEntry holds fail the entry rather than being dropped.
    if (out.count == DictEntry::kMaxOperands) return Step::Bad;
    out.operands[out.count++] = v;
  }
}

namespace {

// A DICT offset or size operand as a table position; nothing unless a whole number >= 0.
std::optional<std::uint64_t> whole(double v) {
  // The negated comparison also rejects NaN; 4294967295 is the largest 32-bit unsigned value, and
  // 12.5 fails as fractional.
  if (!(v >= 0) || v > 4294967295.0 || std::floor(v) != v) return std::nullopt;
  return static_cast<std::uint64_t>(v);
}

// The one-byte charstring operators for stem hints and hint masks.
bool is_hint_op(std::uint8_t b) {
  return b == 1 || b == 3 || b == 18 || b == 19 || b == 20 || b == 23;
}

// Scans every program of an INDEX for a hint operator until one is found.
Result<bool> scan_programs(const CffIndex& index, Budget& budget) {
  for (std::uint32_t i = 0; i < index.count(); ++i) {
    VO_TRY(budget.tick());
    auto program = index.item(i);
    if (!program) return malformed("CFF program index");
    const Reader r(*program);
    std::size_t at = 0;
    // Bytes are skipped by encoded length, not interpreted, so the bytes after 28, 12, 247–254 or
    // 255 are never taken for operators. A truncated final operand fails the bounds check.
    while (at < r.size()) {
      VO_TRY(budget.tick());
      const std::uint8_t b = *r.u8_at(at);
      if (is_hint_op(b)) return true;
      std::size_t step = 1;
      if (b == 28) step = 3;
      else if (b == 12 || (b >= 247 && b <= 254)) step = 2;
      else if (b == 255) step = 5;
      VO_TRY(r.need(at, step));
      at += step;
    }
  }
  return false;
}

}  // namespace

Result<bool> cff_hints(const Font&, Bytes cff, std::uint32_t glyph_count, Budget& budget) {
  const Reader r(cff);
  // The header's third byte is its size, which is where the Name INDEX begins. At least four
  // header bytes must exist.
  auto header_size = r.u8_at(2);
  if (!header_size || !r.in_bounds(0, 4)) return malformed("CFF");
  // The Name, Top DICT, String and Global Subr INDEXes follow one another, each starting at the
  // previous one's end.
  auto names = CffIndex::parse(cff, *header_size);
  if (!names) return malformed("CFF");
  auto top = CffIndex::parse(cff, names->end());
  if (!top) return malformed("CFF");
  auto strings = CffIndex::parse(cff, top->end());
  if (!strings) return malformed("CFF");
  auto global = CffIndex::parse(cff, strings->end());
  if (!global) return malformed("CFF");
  // Exactly one Top DICT is accepted.
  if (top->count() != 1) return malformed("CFF top dictionary count");
  auto top_dict = top->item(0);
  if (!top_dict) return malformed("CFF top dictionary");

  bool hinted = false;
  bool has_charstrings = false;
  // work holds the DICTs to read: the Top DICT first, then Font DICTs queued from an FDArray.
  // privates records Private ranges already read, and fd_arrays records FDArray offsets, so a
  // repeat ends with a cyclic error.
  std::vector<Bytes> work{*top_dict};
  std::set<std::pair<std::uint64_t, std::uint64_t>> privates;
  std::set<std::uint64_t> fd_arrays;

  auto scan = [&](const CffIndex& index) -> Status {
    if (hinted) return {};  // the answer is known; nothing more to learn from programs
    VO_TRY_LET(found, scan_programs(index, budget));
    hinted = *found;
    return {};
  };

  // An index loop is used because Font DICTs are appended while it runs.
  for (std::size_t w = 0; w < work.size(); ++w) {
    DictReader entries(work[w]);
    DictEntry e;
    while (true) {
      const auto step = entries.next(e);
      if (step == DictReader::Step::End) break;
      if (step == DictReader::Step::Bad) return malformed("CFF dictionary");
      VO_TRY(budget.tick());
      if (e.op == kCffCharStrings) {
        if (e.count < 1) return malformed("CFF dictionary");
        // An operator uses its last operand, so extra leading operands are ignored.
        auto off = whole(e.operands[e.count - 1]);
        if (!off || *off > cff.size()) return malformed("table offset");
        auto index = CffIndex::parse(cff, *off);
        if (!index) return malformed("CFF index");
        // The CharStrings count must match the glyph count passed in.
        if (index->count() != glyph_count) return malformed("CFF glyph count");
        has_charstrings = true;
        VO_TRY(scan(*index));
      } else if (e.op == kCffPrivate) {
        if (e.count < 2) return malformed("CFF dictionary");
        // Private takes a size, then an offset. The range must end inside the table; size 40 at
        // offset 500 needs at least 540 bytes.
        const double size = e.operands[e.count - 2];
        const double offset = e.operands[e.count - 1];
        auto start = whole(offset);
        if (!start) return malformed("table offset");
        if (!(size >= 0) || std::floor(size) != size) return malformed("CFF private range");
        const double end_value = offset + size;
        if (end_value > static_cast<double>(cff.size())) return malformed("table bounds");
        const auto end = static_cast<std::uint64_t>(end_value);
        // A Private range already read is skipped without error, so Font DICTs sharing one are
        // scanned once.
        if (!privates.insert({*start, end}).second) continue;
        const Bytes priv = cff.subspan(*start, end - *start);
        DictReader pentries(priv);
        DictEntry pe;
        while (true) {
          const auto pstep = pentries.next(pe);
          if (pstep == DictReader::Step::End) break;
          if (pstep == DictReader::Step::Bad) return malformed("CFF private dictionary");
          VO_TRY(budget.tick());
          if (pe.op != kCffSubrs) continue;
          if (pe.count < 1) return malformed("CFF private dictionary");
          // The Subrs offset counts from the Private DICT's start: Subrs 40 in a Private at 500 is
          // an INDEX at 540.
          const double at = static_cast<double>(*start) + pe.operands[pe.count - 1];
          auto subrs = whole(at);
          if (!subrs || std::floor(pe.operands[pe.count - 1]) != pe.operands[pe.count - 1])
            return malformed("CFF subroutine offset");
          if (*subrs > cff.size()) return malformed("table offset");
          auto index = CffIndex::parse(cff, *subrs);
          if (!index) return malformed("CFF index");
          VO_TRY(scan(*index));
        }
      } else if (e.op == kCffFdArray) {
        if (e.count < 1) return malformed("CFF dictionary");
        auto off = whole(e.operands[e.count - 1]);
        if (!off || *off > cff.size()) return malformed("table offset");
        if (!fd_arrays.insert(*off).second) return malformed("cyclic CFF dictionary");
        auto index = CffIndex::parse(cff, *off);
        if (!index) return malformed("CFF index");
        for (std::uint32_t i = 0; i < index->count(); ++i) {
          auto fd = index->item(i);
          if (!fd) return malformed("CFF font dictionary");
          // Empty dictionaries cost no metadata; the work unit bounds how many are queued.
          VO_TRY(budget.tick());
          // Each Font DICT's size counts against the metadata budget before it is queued.
          VO_TRY(budget.metadata(fd->size()));
          work.push_back(*fd);
        }
      }
    }
  }
  // A font without CharStrings fails even when a hint was already found in its subroutines.
  if (!has_charstrings) return malformed("missing CFF charstrings");
  // Global subroutines are scanned last, and only when nothing was found earlier.
  VO_TRY(scan(*global));
  return hinted;
}

}  // namespace vo::fontindex
