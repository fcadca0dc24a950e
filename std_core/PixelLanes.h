#pragma once

// Lanes for pixel arithmetic that is written once and run on one pixel or on
// four or eight at a time. A formula templated on its value type D (double,
// F64x4 or F64x8, with F the matching float, F32x4 or F32x8) uses the ordinary
// operators plus the helpers below; every lane then performs exactly the IEEE operations the
// scalar form performs, in the same order, so both give the same bits.
//
// Choices are made with select rather than branches, so the four lanes stay
// in step: both sides are evaluated and the mask picks one per lane. A side
// that is not picked may hold anything (a division by zero, say); it never
// reaches a store.
//
// The lane types are GCC vector types, meant for functions compiled for AVX2
// (four lanes, an F64x4 is one register) or AVX-512 (eight lanes, an F64x8 is
// one register). (Without AVX the compiler splits them
// and makes comparisons and choices lane by lane, with branches.) Every helper
// is forced inline, so the vectors never cross a call (whose ABI would depend
// on the target).

#include <emmintrin.h>

#include <cstdint>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qb {
namespace lanes {

typedef double F64x4 __attribute__((vector_size(32)));
typedef float F32x4 __attribute__((vector_size(16)));
typedef int64_t M64x4 __attribute__((vector_size(32)));  // masks of F64x4 compares
typedef int32_t I32x4 __attribute__((vector_size(16)));  // also masks of F32x4 compares
typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint64_t U64x4 __attribute__((vector_size(32)));
typedef double F64x8 __attribute__((vector_size(64)));
typedef float F32x8 __attribute__((vector_size(32)));
typedef int64_t M64x8 __attribute__((vector_size(64)));  // masks of F64x8 compares
typedef int32_t I32x8 __attribute__((vector_size(32)));  // also masks of F32x8 compares
typedef uint32_t U32x8 __attribute__((vector_size(32)));
typedef uint64_t U64x8 __attribute__((vector_size(64)));

#define QB_LANE inline __attribute__((always_inline))

// The float type that goes with a double type.
template <typename D>
struct FloatOf;
template <>
struct FloatOf<double> {
  using type = float;
};
template <>
struct FloatOf<F64x4> {
  using type = F32x4;
};
template <>
struct FloatOf<F64x8> {
  using type = F32x8;
};

// A constant in every lane.
template <typename V>
QB_LANE V splat(double v);
template <>
QB_LANE double splat<double>(double v) {
  return v;
}
template <>
QB_LANE float splat<float>(double v) {
  return static_cast<float>(v);
}
template <>
QB_LANE F64x4 splat<F64x4>(double v) {
  return F64x4{v, v, v, v};
}
template <>
QB_LANE F32x4 splat<F32x4>(double v) {
  const float f = static_cast<float>(v);
  return F32x4{f, f, f, f};
}
template <>
QB_LANE F64x8 splat<F64x8>(double v) {
  return F64x8{v, v, v, v, v, v, v, v};
}
template <>
QB_LANE F32x8 splat<F32x8>(double v) {
  const float f = static_cast<float>(v);
  return F32x8{f, f, f, f, f, f, f, f};
}

// a where the mask is set, else b.
QB_LANE double select(bool m, double a, double b) { return m ? a : b; }
QB_LANE float select(bool m, float a, float b) { return m ? a : b; }
QB_LANE F64x4 select(M64x4 m, F64x4 a, F64x4 b) { return m ? a : b; }
QB_LANE F32x4 select(I32x4 m, F32x4 a, F32x4 b) { return m ? a : b; }
QB_LANE F64x8 select(M64x8 m, F64x8 a, F64x8 b) { return m ? a : b; }
QB_LANE F32x8 select(I32x8 m, F32x8 a, F32x8 b) { return m ? a : b; }

// Mask logic.
// (A template for the lane masks, whose element type is whatever the compiler
// gives a comparison: overloads would be ambiguous where vectors of one size
// convert into each other.)
QB_LANE bool both(bool a, bool b) { return a && b; }
template <typename Mask>
QB_LANE Mask both(Mask a, Mask b) {
  return a & b;
}

// The larger and the smaller of two values as (b < a ? ...) picks them: equal
// values give the second and the first operand, like std::max and std::min.
template <typename V>
QB_LANE V maxOf(V a, V b) {
  return select(a < b, b, a);
}
template <typename V>
QB_LANE V minOf(V a, V b) {
  return select(b < a, b, a);
}

// Rounding a double to single precision (to nearest, as a cast does).
QB_LANE float toFloat(double v) { return static_cast<float>(v); }
QB_LANE F32x4 toFloat(F64x4 v) { return __builtin_convertvector(v, F32x4); }
QB_LANE F32x8 toFloat(F64x8 v) { return __builtin_convertvector(v, F32x8); }

// Truncation toward zero through a 32-bit integer, the way results become
// samples. The scalar forms use the conversion instruction itself, which is
// defined for every input (values outside the int32 range give INT32_MIN) where
// a C++ cast is not; the lanes use the same instruction.
QB_LANE int32_t truncToInt(double v) { return _mm_cvttsd_si32(_mm_set_sd(v)); }
QB_LANE I32x4 truncToInt(F64x4 v) { return __builtin_convertvector(v, I32x4); }
QB_LANE I32x8 truncToInt(F64x8 v) { return __builtin_convertvector(v, I32x8); }
QB_LANE int32_t truncToInt(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }

// Widening to double (exact) from int32 and from float, and values truncated
// toward zero back in their own precision. Formulas take these from a policy
// W, so that a kernel built for a wider instruction set can supply its own
// instructions for its lanes. Widen is the policy of one pixel: a truncation
// goes through int32, as results become samples.
struct Widen {
  static QB_LANE double fromInt(int32_t v) { return static_cast<double>(v); }
  static QB_LANE double fromFloat(float v) { return static_cast<double>(v); }
  static QB_LANE double truncated(double v) { return static_cast<double>(truncToInt(v)); }
  static QB_LANE float truncatedFloat(float v) { return static_cast<float>(truncToInt(v)); }
};

}  // namespace lanes
}  // namespace qb

#pragma GCC diagnostic pop
