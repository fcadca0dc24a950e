/*
 * Prints a printf-formatted diagnostic to standard output and flushes it immediately.
 */
#include "fileio/ConsoleLine.h"

#include <cstdarg>
#include <cstdio>

void printConsoleLine(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  // Flushing right away means the line appears even when stdout is buffered.
  std::fflush(stdout);
}
