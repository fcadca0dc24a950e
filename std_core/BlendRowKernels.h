#pragma once

// The blend-mode row kernels, put together from the formulas of
// std_core/BlendFormulas.h: the portable clone (in CompositeKernels.cpp) runs
// them on one pixel at a time, the vector clones on one step of several pixels
// at a time, one channel per vector of doubles (structure of arrays). Each
// vector clone lives in a file of its own compiled whole for its instruction
// set (BlendRowsAvx2.cpp, BlendRowsAvx512.cpp): the formulas' helpers are
// inlined into the kernels from there, and a helper compiled for the baseline
// CPU would make GCC split the wide mask operations into single lanes. Such a
// file sets its target before including this header. Floating-point
// contraction is off for the whole build, so no clone fuses operations the
// formula keeps apart.
//
// A vector clone supplies a policy W: the double lanes D and the pixels per
// step kPixels, the steps taken side by side in one round kStepsPerRound, the
// widening conversions of qb::lanes::Widen for its lanes, samples(p, out),
// which reads sample k of a step's pixels into out[k], and store(p, out),
// which stores them as storeLanes does.
//
// The heavier formulas are long chains of dependent operations (Hue passes
// through two divisions and several conversions): one step at a time, the
// processor runs out of independent work long before it runs out of execution
// units. A round therefore carries several independent steps, and the vector
// clones' files ask GCC to schedule instructions before register allocation
// (off by default on x86), which interleaves the steps' chains. Neither changes
// any operation.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "std_core/BlendFormulas.h"
#include "std_core/CompositeKernels.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qb {
namespace rows {

using namespace qb::lanes;

template <typename Sample>
struct ScaleOf;
template <>
struct ScaleOf<uint8_t> {
  using type = blend::Scale8;
};
template <>
struct ScaleOf<uint16_t> {
  using type = blend::Scale16;
};


// A step's pixels' samples into lanes: the source as colour and alpha on 0..1
// (samples times 1/M), the destination as read.
template <typename S, typename W, typename Sample, typename D>
QB_LANE void loadLanes(const Sample* src, const Sample* dst, blend::BlendInput<D>& in) {
  D s[4], d[4];
  W::samples(src, s);
  W::samples(dst, d);
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) {
    in.cs[k] = s[k] * S::inv;
    in.P[k] = d[k];
  }
  in.a = s[3] * S::inv;
  in.A = d[3];
}

// The unsigned integer lanes that go with a step's doubles.
template <typename D>
struct LaneInts;
template <>
struct LaneInts<F64x4> {
  using U32 = U32x4;
  using U64 = U64x4;
};
template <>
struct LaneInts<F64x8> {
  using U32 = U32x8;
  using U64 = U64x8;
};

// A step's results stored, each truncated to int32 and cut to the sample's
// width, as a cast does.
template <typename D>
QB_LANE void storeLanes(uint8_t* dst, const D out[4]) {
  using U32 = typename LaneInts<D>::U32;
  U32 r = (U32)truncToInt(out[0]) & 0xFFu;
  #pragma GCC unroll 4
  for (int k = 1; k < 4; ++k) r |= ((U32)truncToInt(out[k]) & 0xFFu) << (8 * k);
  std::memcpy(dst, &r, sizeof r);
}

template <typename D>
QB_LANE void storeLanes(uint16_t* dst, const D out[4]) {
  using U32 = typename LaneInts<D>::U32;
  using U64 = typename LaneInts<D>::U64;
  U64 r = __builtin_convertvector((U32)truncToInt(out[0]) & 0xFFFFu, U64);
  #pragma GCC unroll 4
  for (int k = 1; k < 4; ++k)
    r |= __builtin_convertvector((U32)truncToInt(out[k]) & 0xFFFFu, U64) << (16 * k);
  std::memcpy(dst, &r, sizeof r);
}

// Blends one step of W::kPixels source pixels into as many destination pixels.
template <int mode, typename S, typename W, typename Sample>
QB_LANE void blendStep(Sample* dst, const Sample* src) {
  using D = typename W::D;
  blend::BlendInput<D> in;
  loadLanes<S, W>(src, dst, in);
  D out[4];
  blend::blendLanes<mode, S, W>(in, out);
  W::store(dst, out);
}

// A row: whole rounds, whole steps, then the last pixels through a padded step
// (the padding is blended too and thrown away).
template <int mode, typename S, typename W, typename Sample>
QB_LANE void blendRowBody(Sample* dst, const Sample* src, int pixels) {
  using D = typename W::D;
  constexpr int N = W::kPixels;
  constexpr int K = W::kStepsPerRound;
  int i = 0;
  for (; i + K * N <= pixels; i += K * N) {
    blend::BlendInput<D> in[K];
    D out[K][4];
    #pragma GCC unroll 8
    for (int j = 0; j < K; ++j) {
      const int at = 4 * (i + j * N);
      loadLanes<S, W>(src + at, dst + at, in[j]);
    }
    #pragma GCC unroll 8
    for (int j = 0; j < K; ++j) blend::blendLanes<mode, S, W>(in[j], out[j]);
    #pragma GCC unroll 8
    for (int j = 0; j < K; ++j) W::store(dst + 4 * (i + j * N), out[j]);
  }
  for (; i + N <= pixels; i += N) blendStep<mode, S, W>(dst + 4 * i, src + 4 * i);
  if (i < pixels) {
    Sample s[4 * N] = {}, d[4 * N] = {};
    const size_t bytes = static_cast<size_t>(pixels - i) * 4 * sizeof(Sample);
    std::memcpy(s, src + 4 * i, bytes);
    std::memcpy(d, dst + 4 * i, bytes);
    blendStep<mode, S, W>(d, s);
    std::memcpy(dst + 4 * i, d, bytes);
  }
}

// The row kernels of a vector clone's policy W, as rowOfMode takes them.
template <typename W>
struct VectorRows {
  template <int mode>
  struct Kernel {
    template <typename Sample>
    static void row(Sample* dst, const Sample* src, int pixels) {
      blendRowBody<mode, typename ScaleOf<Sample>::type, W>(dst, src, pixels);
    }
  };
};

template <typename Sample>
using BlendRow = void (*)(Sample* dst, const Sample* src, int pixels);

// The row kernel of a mode number, from Kernel<mode>::row<Sample>; numbers
// outside 1..11 give Standard.
template <template <int> class Kernel, typename Sample>
BlendRow<Sample> rowOfMode(int mode) {
  switch (mode) {
    case blend::kScreen: return Kernel<blend::kScreen>::template row<Sample>;
    case blend::kOverlay: return Kernel<blend::kOverlay>::template row<Sample>;
    case blend::kHue: return Kernel<blend::kHue>::template row<Sample>;
    case blend::kAdd: return Kernel<blend::kAdd>::template row<Sample>;
    case blend::kMultiply: return Kernel<blend::kMultiply>::template row<Sample>;
    case blend::kSoftLight: return Kernel<blend::kSoftLight>::template row<Sample>;
    case blend::kHardLight: return Kernel<blend::kHardLight>::template row<Sample>;
    case blend::kDarken: return Kernel<blend::kDarken>::template row<Sample>;
    case blend::kLighten: return Kernel<blend::kLighten>::template row<Sample>;
    case blend::kErase: return Kernel<blend::kErase>::template row<Sample>;
    case blend::kOpacityMask: return Kernel<blend::kOpacityMask>::template row<Sample>;
    default: return Kernel<blend::kStandard>::template row<Sample>;
  }
}

// The vector clones' kernels of a mode, each to be called only where its level
// is supported.
BlendRowRGBA8 avx2BlendRowRGBA8(int mode);
BlendRowRGBA16 avx2BlendRowRGBA16(int mode);
BlendRowRGBA8 avx512BlendRowRGBA8(int mode);
BlendRowRGBA16 avx512BlendRowRGBA16(int mode);

}  // namespace rows
}  // namespace qb

#pragma GCC diagnostic pop
