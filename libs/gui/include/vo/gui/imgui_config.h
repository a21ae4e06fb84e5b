#pragma once
// Dear ImGui's own build settings for everything compiled here (set through IMGUI_USER_CONFIG).
//
// Its checks stay on in every build type: NDEBUG would turn assert() off in the header code we
// compile, while the library itself keeps them. A broken pair of calls then stops the program
// where it happened instead of corrupting ImGui's stacks.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void vo_imgui_check_failed(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: ImGui check failed: %s\n", file, line, expr);
  std::fflush(stderr);
  std::abort();
}

#define IM_ASSERT(_EXPR) ((_EXPR) ? (void)0 : vo_imgui_check_failed(#_EXPR, __FILE__, __LINE__))
