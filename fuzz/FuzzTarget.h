#pragma once
// One fuzzing harness per reader of outside input. A harness file holds
//
//   QB_FUZZ_HARNESS(name) { ... use data and size ... }
//
// and checks what the reader must do with QB_FUZZ_CHECK. Built for libFuzzer
// (make fuzz) each harness is a program of its own; built for the tests
// (make test) every harness registers itself and the replay test runs it on
// each file of fuzz/corpus/<name>/.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qbfuzz {

using Harness = void (*)(const uint8_t* data, size_t size);

struct HarnessEntry {
  const char* name;
  Harness run;
};

// The harnesses linked into this program.
std::vector<HarnessEntry>& harnesses();

struct Registration {
  Registration(const char* name, Harness run) { harnesses().push_back({name, run}); }
};

// A broken expectation. Under libFuzzer it prints what failed and aborts, so
// that the input is kept as a finding; in the replay test it throws.
[[noreturn]] void fail(const char* file, int line, const char* what);

// A file of this process's own scratch folder (made on first use, removed at
// exit) holding the bytes; for readers that take a path.
std::string scratchFile(const std::string& name, const uint8_t* data, size_t size);

// The whole file as bytes; empty when it cannot be read.
std::string fileBytes(const std::string& path);

// The input cut at every NUL byte: at least one piece, each a C string, so
// that one input gives a list of texts (items, values).
std::vector<std::string> piecesBetweenNuls(const uint8_t* data, size_t size);

// While a pattern (0 to 255) is set, every new heap block whose size is one
// of `sizes` is filled with it before its owner sees it; -1 stops. Two
// decodes under two patterns then differ exactly where a decoder left bytes
// unwritten. Blocks from calloc are left as calloc owes them, all zero.
// Does nothing, and returns false, without AddressSanitizer.
bool fillNewBlocks(int pattern, const std::vector<size_t>& sizes);

}  // namespace qbfuzz

#define QB_FUZZ_CHECK(condition)                                          \
  do {                                                                    \
    if (!(condition)) ::qbfuzz::fail(__FILE__, __LINE__, #condition);     \
  } while (0)

#ifdef QB_LIBFUZZER
#define QB_FUZZ_HARNESS(name)                                                   \
  static void qbFuzzHarness_##name(const uint8_t* data, size_t size);           \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {     \
    qbFuzzHarness_##name(data, size);                                           \
    return 0;                                                                   \
  }                                                                             \
  static void qbFuzzHarness_##name(const uint8_t* data, size_t size)
#else
#define QB_FUZZ_HARNESS(name)                                                   \
  static void qbFuzzHarness_##name(const uint8_t* data, size_t size);           \
  static const ::qbfuzz::Registration qbFuzzRegistration_##name(#name,          \
                                                               qbFuzzHarness_##name); \
  static void qbFuzzHarness_##name(const uint8_t* data, size_t size)
#endif
