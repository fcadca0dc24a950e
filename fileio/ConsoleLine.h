#pragma once

// Diagnostic lines of the file readers and writers: printed to standard
// output as printf would and flushed at once. They never stop an operation.
void printConsoleLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
