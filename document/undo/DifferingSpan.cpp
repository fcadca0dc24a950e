/*
 * Scans 64-byte blocks with SSE2 byte comparisons, building a per-byte difference mask only for
 * blocks that differ, then checks the remaining tail bytes one at a time, and note records the
 * span.
 */
#include "document/undo/DifferingSpan.h"

#include <emmintrin.h>

bool differingSpan(const uint8_t* p, const uint8_t* q, size_t n, size_t& first, size_t& last) {
  auto same16 = [&](size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + at)));
  };
  // Bit k of the result set where byte at + k differs (64 bytes).
  auto differing64 = [&](size_t at) {
    const uint64_t same = uint64_t(uint32_t(_mm_movemask_epi8(same16(at)))) |
                          uint64_t(uint32_t(_mm_movemask_epi8(same16(at + 16)))) << 16 |
                          uint64_t(uint32_t(_mm_movemask_epi8(same16(at + 32)))) << 32 |
                          uint64_t(uint32_t(_mm_movemask_epi8(same16(at + 48)))) << 48;
    return ~same;
  };
  bool found = false;
  auto note = [&](size_t at, uint64_t bits) {
    // Blocks come in increasing order, so first is set once from the lowest set bit, and last
    // moves to each highest bit; bits 0b1010 at 64 give first 65 and last 67.
    if (!found) first = at + size_t(__builtin_ctzll(bits));
    last = at + size_t(63 - __builtin_clzll(bits));
    found = true;
  };
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m128i all = _mm_and_si128(_mm_and_si128(same16(i), same16(i + 16)),
                                      _mm_and_si128(same16(i + 32), same16(i + 48)));
    if (_mm_movemask_epi8(all) != 0xFFFF) note(i, differing64(i));
  }
  for (; i < n; ++i)
    if (p[i] != q[i]) note(i, 1);
  return found;
}
