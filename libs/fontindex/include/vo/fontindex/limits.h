#pragma once
// Parser limits and the per-file work and time budget. Every size a font file claims is capped
// by one of these before it costs memory or time.
#include <chrono>
#include <cstdint>

#include "vo/fontindex/error.h"

namespace vo::fontindex {

struct Limits {
  std::uint64_t max_file_bytes = 33'554'432;  // 32 MiB: largest file accepted
  std::uint16_t max_tables = 256;             // largest numTables of one face
  std::uint32_t max_glyphs = 65'535;          // largest maxp numGlyphs
  std::uint16_t max_lookup_nesting = 16;      // deepest layout lookup nesting followed
  std::chrono::nanoseconds wall_clock_budget = std::chrono::seconds(5);  // per file
  std::uint32_t max_faces = 256;              // most faces in one file
  std::uint32_t max_name_records = 8'192;     // most name records
  std::uint64_t max_work_items = 1'000'000;   // work units (table records, glyphs, lookups, ...)
  std::uint64_t max_metadata_bytes = 4'194'304;  // 4 MiB of decoded names and the like

  // Hard ceilings no caller may raise a limit beyond.
  static constexpr std::uint64_t kFileBytesCeiling = 67'108'864;  // 64 MiB
  static constexpr std::uint16_t kLookupNestingCeiling = 16;
  static constexpr std::uint32_t kGlyphsCeiling = 65'536;  // exclusive: SFNT glyph ids are 16-bit

  // Fails with the invalid-limits error when a field is beyond its ceiling.
  Status validate() const;
};

// One per file: the limits, the work and metadata counted so far, and when the parse began.
class Budget {
 public:
  using Clock = std::chrono::steady_clock;

  // Validates the limits and starts the clock.
  static Result<Budget> create(const Limits& limits);
  // Same, with an explicit start instant (lets callers account time already spent).
  static Result<Budget> create(const Limits& limits, Clock::time_point start);

  // One work unit; fails with Work past max_work_items; reads the clock every 64 units.
  Status tick();
  // n work units at once: the same outcome as n calls of tick() (a Work failure reports
  // max_work_items + 1), with one clock read when a multiple of 64 is passed.
  Status tick(std::uint64_t n);
  // n decoded metadata bytes; fails with MetadataBytes past the limit, else checks the clock.
  Status metadata(std::uint64_t n);
  // The clock only: WallClock (budget ms, elapsed ms) once the budget is spent.
  Status check() const;

  const Limits& limits() const { return limits_; }
  std::uint64_t work_used() const { return work_; }
  std::uint64_t metadata_used() const { return metadata_; }
  Clock::time_point started() const { return start_; }

 private:
  Budget(const Limits& limits, Clock::time_point start) : limits_(limits), start_(start) {}

  Limits limits_;
  std::uint64_t work_ = 0;
  std::uint64_t metadata_ = 0;
  Clock::time_point start_;
};

// Milliseconds of a duration as limit messages give them: seconds * 1000 + nanos / 1e6,
// saturating; negative durations count as 0.
std::uint64_t duration_millis(std::chrono::nanoseconds d);

}  // namespace vo::fontindex
