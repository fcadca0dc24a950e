#pragma once

#include <cmath>
#include <cstdint>

// Row kernels of "Standard" compositing between two straight-alpha RGBA images
// of equal depth: the inner loop of IntImage::drawImage for mode 0, which every
// layer of every rendered frame goes through.
//
// The arithmetic is single precision and fixed operation by operation, so that
// every implementation (portable, FMA, AVX2) gives the same bits on every
// machine. With M the full-scale sample value, s and d the source and
// destination samples and sA, dA their alphas:
//   sA == 0: the destination is left alone.
//   sA == M: the destination becomes the source (alpha M).
//   otherwise, with c = 1/M as a float constant:
//     fa   = sA * c                  source alpha on 0..1
//     da   = dA * c                  destination alpha on 0..1
//     k    = da - fa * da            weight of the destination colour, da (1 - fa)
//     outA = da * (1 - fa) + fa      composite alpha (source over)
//     colour = trunc(fmaf(k, d, fa * s) * (1 / outA))   un-premultiplied
//     alpha  = trunc(outA * M)
// k and outA are the same product formed two ways; they are kept as they are
// because results are compared bit for bit.
// Marks a function compiled for AVX2 and FMA whatever the build flags say. Such
// a function may only be called after kernelLevelSupported(Avx2Fma) (or
// bestKernelLevel() == Avx2Fma) has said yes. Hot pixel kernels come as a
// portable clone and one marked with this, chosen once with bestKernelLevel();
// both perform the same operations in the same order, so their results are
// bit-identical (std::fmaf rounds exactly as the FMA instruction does).
#define QB_AVX2_FMA __attribute__((target("avx2,fma")))

namespace qb {

struct StandardRGBA8Traits {
  using Sample = uint8_t;
  static constexpr uint32_t kFull = 255;
  static constexpr float kFullF = 255.0f;
  static constexpr float kInv = 0.003921569f;
};

struct StandardRGBA16Traits {
  using Sample = uint16_t;
  static constexpr uint32_t kFull = 65535;
  static constexpr float kFullF = 65535.0f;
  static constexpr float kInv = 1.5259022e-5f;
};

// Composites one source pixel s over one destination pixel d (four samples each).
// Inlined into each kernel clone, where std::fmaf becomes one instruction when
// the clone is compiled for FMA; the result is the same either way.
template <typename Traits>
inline void standardOverPixel(typename Traits::Sample* d, const typename Traits::Sample* s) {
  using Sample = typename Traits::Sample;
  const uint32_t sA = s[3];
  if (sA == 0) return;
  if (sA == Traits::kFull) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = static_cast<Sample>(Traits::kFull);
    return;
  }
  const float fa = static_cast<float>(sA) * Traits::kInv;
  const float da = static_cast<float>(d[3]) * Traits::kInv;
  const float k = da - fa * da;
  const float outA = da * (1.0f - fa) + fa;
  const float inv = 1.0f / outA;
  for (int c = 0; c < 3; ++c) {
    const float v =
        std::fmaf(k, static_cast<float>(d[c]), fa * static_cast<float>(s[c])) * inv;
    d[c] = static_cast<Sample>(static_cast<int32_t>(v));
  }
  d[3] = static_cast<Sample>(static_cast<int32_t>(outA * Traits::kFullF));
}

using StandardRowRGBA8 = void (*)(uint8_t* dst, const uint8_t* src, int pixels);
using StandardRowRGBA16 = void (*)(uint16_t* dst, const uint16_t* src, int pixels);

// Implementations of the row kernels. Every level gives identical results;
// higher levels only run faster.
enum class KernelLevel {
  Portable,  // plain code; std::fmaf may be a library call
  Avx2Fma,   // AVX2 vectors with fused multiply-add
  Avx512,    // AVX-512 (F, BW, DQ, VL) besides AVX2 and FMA
};

// True when this CPU can run the level (Portable always).
bool kernelLevelSupported(KernelLevel level);

// The fastest of Portable and Avx2Fma this CPU supports, decided once: the
// level of kernels that come in those two clones.
KernelLevel bestKernelLevel();

// The fastest level this CPU supports, Avx512 included, decided once. Only the
// blend-mode row kernels have an AVX-512 clone; every other getter below takes
// Avx512 as Avx2Fma.
KernelLevel bestBlendKernelLevel();

// Row kernels at a level the CPU supports: composite `pixels` source pixels over
// as many destination pixels, left to right.
StandardRowRGBA8 standardRowRGBA8(KernelLevel level);
StandardRowRGBA16 standardRowRGBA16(KernelLevel level);

// Row kernels of every blend mode through the blend functions' arithmetic:
// each source pixel, its samples times 1/M in double precision, is blended into
// the destination pixel exactly as blendPixelRGBA8/16 blend that colour with
// the mode (a transparent source pixel included). Mode numbers outside 1..11,
// 0 among them, give that arithmetic's "Standard", not the single-precision
// one above. Four pixels per step at Avx2Fma, eight at Avx512; the kernel is
// chosen once per mode.
using BlendRowRGBA8 = void (*)(uint8_t* dst, const uint8_t* src, int pixels);
using BlendRowRGBA16 = void (*)(uint16_t* dst, const uint16_t* src, int pixels);
BlendRowRGBA8 blendRowRGBA8(KernelLevel level, int blendMode);
BlendRowRGBA16 blendRowRGBA16(KernelLevel level, int blendMode);

// The row kernel IntImage::drawImage composites RGBA 8-bit rows with: the
// single-precision "Standard" for mode 0, the blend arithmetic for every other
// number (unknown ones included). Code compositing rows of its own goes
// through this, so its bytes cannot drift from drawImage's.
BlendRowRGBA8 compositeRowRGBA8(KernelLevel level, int blendMode);

}  // namespace qb
