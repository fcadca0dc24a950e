/*
 * Prints a failed assertion's expression, function, file and line to stderr, flushes it, and
 * aborts.
 */
#include "std_core/QbAssert.h"

#include <cstdio>
#include <cstdlib>

namespace qb {

void assertionFailed(const char* expression, const char* function, const char* file,
                     int line) {
  std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", expression,
               function, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace qb
