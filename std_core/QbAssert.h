#pragma once

// The project's assertion. Unlike assert() it stays on in release builds: a
// broken type or pixel-format precondition must stop the program rather than
// corrupt memory. The message names the expression as written, the function
// and the file, so tests can match it exactly.
#define QB_ASSERT(expr)                                                        \
  ((expr) ? static_cast<void>(0)                                               \
          : ::qb::assertionFailed(#expr, __func__, __FILE__, __LINE__))

// Checks only in debug builds, for per-pixel hot paths.
#ifdef NDEBUG
#define QB_DEBUG_ASSERT(expr) static_cast<void>(0)
#else
#define QB_DEBUG_ASSERT(expr) QB_ASSERT(expr)
#endif

namespace qb {
[[noreturn]] void assertionFailed(const char* expression, const char* function,
                                  const char* file, int line);
}
