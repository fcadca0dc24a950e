#pragma once

#include <cstdint>

namespace qb {

// A computed value stored into an 8-bit sample: truncated toward zero and
// clamped to 0..255; NaN gives 0. For values already in range this is the
// plain truncation of the pixel conventions.
inline uint8_t storeByte(float v) {
  if (!(v > 0.0f)) return 0;  // negatives, -0 and NaN
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}
inline uint8_t storeByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// The 16-bit twin of storeByte: truncated toward zero and clamped to
// 0..65535; NaN gives 0.
inline uint16_t storeSample16(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(static_cast<int32_t>(v));
}

}  // namespace qb
