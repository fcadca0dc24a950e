#pragma once

// One alpha sample scaled by a layer or image opacity: trunc(factor x a) in
// single precision, clamped to 0..M; a NaN product stores 0. The opacity pass
// of IntImage::multiplyAlpha and the renderer's fused compositing share it,
// so both give the same bytes.
namespace qb {

template <typename T>
inline T scaledAlpha(T a, float factor) {
  constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
  const float v = factor * static_cast<float>(a);
  const float c = v > kMax ? kMax : (v > 0.0f ? v : 0.0f);
  return static_cast<T>(c);
}

}  // namespace qb
