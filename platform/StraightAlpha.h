#pragma once

#include <cstdint>

namespace qb {

// Premultiplied colour made straight again, rounded to the nearest sample.
// A premultiplied sample is p = c x a / M (M = 255 or 65535), so the straight
// colour is c = p x M / a; adding a / 2 before the integer division rounds it
// to the nearest integer. Valid data has p <= a, which keeps c <= M; larger
// (invalid) samples are clamped. Alpha 0 carries no colour: the sample is kept
// as it is (0 in valid data).
inline uint8_t straightSample(uint8_t p, uint8_t a) {
  if (a == 0) return p;
  const uint32_t c = (uint32_t(p) * 255u + a / 2u) / a;
  return uint8_t(c > 255u ? 255u : c);
}

inline uint16_t straightSample(uint16_t p, uint16_t a) {
  if (a == 0) return p;
  const uint32_t c = (uint32_t(p) * 65535u + a / 2u) / a;
  return uint16_t(c > 65535u ? 65535u : c);
}

}  // namespace qb
