#pragma once
// The one failure idiom for std::expected: VO_TRY(expr) returns the error of an
// expected-valued expression from the enclosing function, and goes on otherwise.
#include <expected>
#include <utility>

#define VO_TRY(expr)                                                                   \
  do {                                                                                 \
    if (auto vo_try_ = (expr); !vo_try_) return std::unexpected(std::move(vo_try_.error())); \
  } while (0)

// VO_TRY_LET(x, expr): `auto x = expr;` that returns expr's error, leaving x holding a value.
#define VO_TRY_LET(var, expr) \
  auto var = (expr);          \
  if (!var) return std::unexpected(std::move(var.error()))
