/*
 * Swaps two byte ranges in 8-byte words through memcpy, then swaps the remaining bytes one by one.
 */
#include "document/undo/SwapBytes.h"

#include <cstring>
#include <utility>

void swapBytes(uint8_t* a, uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t u, v;
    std::memcpy(&u, a + i, 8);
    std::memcpy(&v, b + i, 8);
    std::memcpy(a + i, &v, 8);
    std::memcpy(b + i, &u, 8);
  }
  for (; i < n; ++i) std::swap(a[i], b[i]);
}
