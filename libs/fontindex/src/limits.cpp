#include "vo/fontindex/limits.h"
#include "vo/base/try.h"

#include <limits>

namespace vo::fontindex {

Status Limits::validate() const {
  if (max_file_bytes > kFileBytesCeiling)
    return std::unexpected(Error::invalid_limits("file bound must not exceed 64 MiB"));
  if (max_lookup_nesting > kLookupNestingCeiling)
    return std::unexpected(Error::invalid_limits("lookup nesting must not exceed 16"));
  if (max_glyphs >= kGlyphsCeiling)
    return std::unexpected(Error::invalid_limits("glyph bound exceeds SFNT maximum"));
  return {};
}

std::uint64_t duration_millis(std::chrono::nanoseconds d) {
  const auto ns = d.count();
  if (ns <= 0) return 0;
  // nanoseconds::rep is 64-bit signed, so the millisecond value always fits.
  const auto secs = static_cast<std::uint64_t>(ns / 1'000'000'000);
  const auto sub = static_cast<std::uint64_t>(ns % 1'000'000'000);
  return secs * 1000 + sub / 1'000'000;
}

Result<Budget> Budget::create(const Limits& limits) { return create(limits, Clock::now()); }

Result<Budget> Budget::create(const Limits& limits, Clock::time_point start) {
  VO_TRY(limits.validate());
  return Budget(limits, start);
}

Status Budget::tick() {
  if (work_ != std::numeric_limits<std::uint64_t>::max()) ++work_;
  if (work_ > limits_.max_work_items)
    return std::unexpected(Error::limit(LimitKind::Work, limits_.max_work_items, work_));
  if (work_ % 64 == 0) return check();
  return {};
}

Status Budget::tick(std::uint64_t n) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  if (n == 0) return {};
  const std::uint64_t max = limits_.max_work_items;
  const std::uint64_t before = work_;
  if (work_ > max) {
    if (work_ != kMax) ++work_;
    return std::unexpected(Error::limit(LimitKind::Work, max, work_));
  }
  if (n > max - work_) {
    if (max == kMax) {
      work_ = kMax;  // saturated, never past an unlimited budget
      return check();
    }
    // The single-step walk stops at the first unit past the limit.
    work_ = max + 1;
    return std::unexpected(Error::limit(LimitKind::Work, max, work_));
  }
  work_ += n;
  if (work_ / 64 != before / 64) return check();
  return {};
}

Status Budget::metadata(std::uint64_t n) {
  const auto room = std::numeric_limits<std::uint64_t>::max() - metadata_;
  metadata_ = n > room ? std::numeric_limits<std::uint64_t>::max() : metadata_ + n;
  if (metadata_ > limits_.max_metadata_bytes)
    return std::unexpected(
        Error::limit(LimitKind::MetadataBytes, limits_.max_metadata_bytes, metadata_));
  return check();
}

Status Budget::check() const {
  const auto elapsed = Clock::now() - start_;
  if (elapsed >= limits_.wall_clock_budget)
    return std::unexpected(Error::limit(LimitKind::WallClock,
                                        duration_millis(limits_.wall_clock_budget),
                                        duration_millis(elapsed)));
  return {};
}

}  // namespace vo::fontindex
