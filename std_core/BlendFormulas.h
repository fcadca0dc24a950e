#pragma once

// The arithmetic of the twelve blend modes, written once over the lanes of
// std_core/PixelLanes.h: blendPixelRGBA8/16 run it on one pixel in double
// precision, the row kernels of IntImage::drawImage on four pixels per step.
// Both perform the same operations in the same order, so they agree bit for
// bit. Each mode turns a source colour (0..1, straight alpha) and the samples
// of a destination pixel into the four values to store; a value is stored as
// its integer part (truncation toward zero).

#include "std_core/PixelLanes.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace qb {
namespace blend {

using namespace qb::lanes;

enum Mode {
  kStandard = 0,
  kScreen = 1,
  kOverlay = 2,
  kHue = 3,
  kAdd = 4,
  kMultiply = 5,
  kSoftLight = 6,
  kHardLight = 7,
  kDarken = 8,
  kLighten = 9,
  kErase = 10,
  kOpacityMask = 11,
};

// The loops over channels are unrolled, so that the per-channel arrays stay in
// registers instead of going through memory.

// Full scale M of a sample type and the double 1/M used for every division by M.
struct Scale8 {
  static constexpr double M = 255.0;
  static constexpr double inv = 0.00392156862745098;
};
struct Scale16 {
  static constexpr double M = 65535.0;
  static constexpr double inv = 1.5259021896696422e-05;
};

// One pixel (or one per lane): the source colour and alpha on 0..1 and the
// destination samples as read (0..M).
template <typename D>
struct BlendInput {
  D cs[3];
  D a;
  D P[3];
  D A;
};

// The destination is kept where the mask is set.
template <typename D, typename Mask>
QB_LANE void keepWhere(Mask m, const BlendInput<D>& in, D out[4]) {
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) out[k] = select(m, in.P[k], out[k]);
  out[3] = select(m, in.A, out[3]);
}

// ---- Compositing modes ----------------------------------------------------------
// They work on premultiplied values on 0..1:
//   da = A / M, Dc = da x D / M, Sc = a x cs, outA = a + da - a x da,
// and store each colour sample as trunc(X x M / outA) for the mode's
// premultiplied result X, and alpha as trunc(outA x M). X x M / outA is formed
// as X x (M / outA): one division per pixel. outA is 0 only when both alphas
// are 0; the modes keep or clear such pixels. compositeSamples does the set-up
// and stores sample(Sc, Dc, a, da, scale, D) for each colour sample, D being
// the sample as read, so a mode that needs more than X x scale (soft light)
// shares it too.
template <typename S, typename D, typename Sample>
QB_LANE void compositeSamples(const BlendInput<D>& in, D out[4], Sample sample) {
  const D a = in.a;
  const D da = in.A * S::inv;
  const D outA = a + da - a * da;
  const D scale = S::M / outA;
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) {
    const D Dc = da * in.P[k] * S::inv;
    const D Sc = a * in.cs[k];
    out[k] = sample(Sc, Dc, a, da, scale, in.P[k]);
  }
  out[3] = outA * S::M;
}

// The sample of a mode whose stored value is X x scale. Samples are function
// objects rather than lambdas so that they can be forced inline.
template <typename Mix>
struct ScaledMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D da, D scale, D) const {
    return Mix()(Sc, Dc, a, da) * scale;
  }
};

template <typename S, typename D, typename Mix>
QB_LANE void composite(const BlendInput<D>& in, D out[4], Mix) {
  compositeSamples<S>(in, out, ScaledMix<Mix>());
}

// The mixes give X.
struct StandardMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D) const {
    return Sc + Dc * (1.0 - a);
  }
};

struct ScreenMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D, D) const {
    return Sc + Dc - Sc * Dc;
  }
};

struct MultiplyMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D da) const {
    return Sc * Dc + Sc * (1.0 - da) + Dc * (1.0 - a);
  }
};

// Overlay tests the destination, hard light the source; both are the
// premultiplied forms of multiply-or-screen with the doubled operand.
struct OverlayMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D da) const {
    return select(2.0 * Dc > da, Sc * (1.0 + da - 2.0 * Dc) + Dc * (1.0 + a) - a * da,
                  Dc * (2.0 * Sc + 1.0 - a) + Sc * (1.0 - da));
  }
};

struct HardLightMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D da) const {
    return select(2.0 * Sc > a, Dc * (1.0 + a - 2.0 * Sc) + Sc * (1.0 + da) - a * da,
                  Dc * (2.0 * Sc + 1.0 - a) + Sc * (1.0 - da));
  }
};

struct DarkenMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D da) const {
    return minOf(Dc * a, Sc * da) + Dc * (1.0 - a) + Sc * (1.0 - da);
  }
};

struct LightenMix {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D da) const {
    return maxOf(Dc * a, Sc * da) + Dc * (1.0 - a) + Sc * (1.0 - da);
  }
};

// Source over; an opaque source is written exactly: trunc(cs x M), alpha M.
template <typename S, typename D>
QB_LANE void standard(const BlendInput<D>& in, D out[4]) {
  composite<S>(in, out, StandardMix());
  const auto opaque = in.a == 1.0;
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) out[k] = select(opaque, in.cs[k] * S::M, out[k]);
  out[3] = select(opaque, splat<D>(S::M), out[3]);
}

// Darken and lighten also run for a transparent source; with both alphas 0
// there is nothing to divide by and the pixel becomes (0, 0, 0, 0).
template <typename S, typename D, typename Mix>
QB_LANE void compositeAllowingEmpty(const BlendInput<D>& in, D out[4], Mix mix) {
  composite<S>(in, out, mix);
  const auto empty = both(in.a == 0.0, in.A == 0.0);
  #pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) out[k] = select(empty, splat<D>(0.0), out[k]);
}

// Soft light weights the stored Multiply result P and Screen result Q by the
// destination's own straight value: trunc(P + (Q - P) x D / M).
template <typename S, typename W>
struct SoftLightSample {
  template <typename D>
  QB_LANE D operator()(D Sc, D Dc, D a, D da, D scale, D Dv) const {
    const D P = W::truncated(MultiplyMix()(Sc, Dc, a, da) * scale);
    const D Q = W::truncated(ScreenMix()(Sc, Dc, a, da) * scale);
    return P + (Q - P) * Dv * S::inv;
  }
};

template <typename S, typename W, typename D>
QB_LANE void softLight(const BlendInput<D>& in, D out[4]) {
  compositeSamples<S>(in, out, SoftLightSample<S, W>());
}

// Add sums premultiplied colours and alphas, each converted to single
// precision and clamped to 0..1: outA' = A / M + a, X = Sc + Dc. A pixel whose
// outA' is 0 (a source alpha too small for single precision) is kept.
template <typename F>
QB_LANE F clamp01(F v) {
  return select(v > 1.0f, splat<F>(1.0), select(v > 0.0f, v, splat<F>(0.0)));
}

template <typename S, typename W, typename D>
QB_LANE void add(const BlendInput<D>& in, D out[4]) {
  using F = typename FloatOf<D>::type;
  const D a = in.a;
  const D da = in.A * S::inv;
  const D outA = W::fromFloat(clamp01(toFloat(da + a)));
  const D scale = S::M / outA;
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) {
    const F X = clamp01(toFloat(a * in.cs[k] + da * in.P[k] * S::inv));
    out[k] = W::fromFloat(X) * scale;
  }
  out[3] = outA * S::M;
  keepWhere(outA <= 0.0, in, out);
}

// ---- HSL and "Hue" ----------------------------------------------------------------
// Hue of a colour on 0..1 in degrees, in double precision: 0 for greys, else
// from the largest component's sextant, in 0..360.
template <typename D>
QB_LANE D sourceHue(const D cs[3]) {
  const D r = cs[0], g = cs[1], b = cs[2];
  const D mx = maxOf(r, maxOf(g, b));
  const D mn = minOf(r, minOf(g, b));
  const D d = mx - mn;
  const auto grey = d == 0.0;
  const auto rMax = r == mx;
  const auto gMax = g == mx;
  const D q = select(rMax, (g - b) * 60.0, select(gMax, (b - r) * 60.0, (r - g) * 60.0)) /
              select(grey, splat<D>(1.0), d);
  D h = select(rMax, q, select(gMax, 120.0 + q, 240.0 + q));
  h = select(grey, splat<D>(0.0), h);
  h = select(h < 0.0, h + 360.0, h);
  return select(h >= 360.0, h - 360.0, h);
}

// Saturation of components whose largest and smallest are mx and mn, with
// lightness l = (mx + mn) x 0.5: d / (2 - (mx + mn)) above lightness 0.5,
// d / (mx + mn) otherwise, 0 for black and for greys. Single precision.
template <typename F>
QB_LANE F hslSaturation(F mx, F mn, F l) {
  const F d = mx - mn;
  const F sum = mx + mn;
  return select(both(l > 0.0f, d > 0.0f), d / select(l > 0.5f, 2.0f - sum, sum),
                splat<F>(0.0));
}

// Colour on 0..1 from a hue h in degrees, saturation and lightness. The
// sextant t = h x (1/60) (the double constant, rounded to single precision)
// has a whole part and a fraction f = t - trunc(t); m2 and m1 are the largest
// and smallest component and the sextant says which component takes which of
// m2, m1 and the ramps between them. Sextants 0 to 6 (360 degrees counts as
// 0); a negative hue, a hue of 420 or more (or NaN) and m2 <= 0 give the grey l.
template <typename W, typename F>
QB_LANE void hslToRgbLanes(F h, F s, F l, F rgb[3]) {
  const F t = toFloat(W::fromFloat(h) * 0.016666666666666666);
  const F whole = W::truncatedFloat(t);
  const F f = t - whole;
  const F m2 = select(l > 0.5f, l + s - l * s, l * (1.0f + s));
  const F m1 = 2.0f * l - m2;
  const auto valid = both(both(t >= 0.0f, t < 7.0f), m2 > 0.0f);
  const F span = (m2 - m1) * f;
  const F up = m1 + span;
  const F down = m2 - span;
  const auto s1 = whole == 1.0f, s2 = whole == 2.0f, s3 = whole == 3.0f;
  const auto s4 = whole == 4.0f, s5 = whole == 5.0f;
  // Sextant 0 and 6: (m2, up, m1); 1: (down, m2, m1); 2: (m1, m2, up);
  // 3: (m1, down, m2); 4: (up, m1, m2); 5: (m2, m1, down).
  const F r = select(s1, down, select(s2, m1, select(s3, m1, select(s4, up, m2))));
  const F g = select(s1, m2, select(s2, m2, select(s3, down, select(s4, m1, select(s5, m1, up)))));
  const F b = select(s1, m1, select(s2, up, select(s3, m2, select(s4, m2, select(s5, down, m1)))));
  rgb[0] = select(valid, r, l);
  rgb[1] = select(valid, g, l);
  rgb[2] = select(valid, b, l);
}

// The destination keeps its saturation and lightness (single precision, as
// rgbToHsl forms them from sample x 1/M; its own hue is not needed) and takes
// the source's hue: new = trunc(c x M) for the colour c of hslToRgb, and each
// colour sample becomes trunc(D + (new - D) x a) in double precision. Alpha is
// untouched.
template <typename S, typename W, typename D>
QB_LANE void hue(const BlendInput<D>& in, D out[4]) {
  using F = typename FloatOf<D>::type;
  const F r = toFloat(in.P[0] * S::inv);
  const F g = toFloat(in.P[1] * S::inv);
  const F b = toFloat(in.P[2] * S::inv);
  const F mx = maxOf(r, maxOf(g, b));
  const F mn = minOf(r, minOf(g, b));
  const F l = (mx + mn) * 0.5f;
  F c[3];
  hslToRgbLanes<W>(toFloat(sourceHue(in.cs)), hslSaturation(mx, mn, l), l, c);
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) {
    const D target = W::truncated(W::fromFloat(c[k]) * S::M);
    out[k] = in.P[k] + (target - in.P[k]) * in.a;
  }
  out[3] = in.A;
}

// ---- Alpha modes -------------------------------------------------------------------
// Erase: alpha A - a x A; colour kept.
template <typename S, typename D>
QB_LANE void erase(const BlendInput<D>& in, D out[4]) {
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) out[k] = in.P[k];
  out[3] = in.A - in.a * in.A;
}

// Opacity mask: alpha scaled by source alpha and luminance; a transparent
// mask clears it.
template <typename S, typename D>
QB_LANE void opacityMask(const BlendInput<D>& in, D out[4]) {
  #pragma GCC unroll 4
  for (int k = 0; k < 3; ++k) out[k] = in.P[k];
  out[3] = select(in.a == 0.0, splat<D>(0.0),
                  in.a * in.A * (0.299 * in.cs[0] + 0.587 * in.cs[1] + 0.114 * in.cs[2]));
}

// ---- One mode -------------------------------------------------------------------------
// Every mode but Darken, Lighten and Opacity Mask keeps the pixel under a
// transparent source. Numbers outside 0..11 are Standard.
constexpr bool keepsUnderTransparentSource(int mode) {
  return mode != kDarken && mode != kLighten && mode != kOpacityMask;
}

// W supplies the widening conversions (qb::lanes::Widen, or a kernel's own).
template <int mode, typename S, typename W, typename D>
QB_LANE void blendLanes(const BlendInput<D>& in, D out[4]) {
  if constexpr (mode == kScreen) {
    composite<S>(in, out, ScreenMix());
  } else if constexpr (mode == kOverlay) {
    composite<S>(in, out, OverlayMix());
  } else if constexpr (mode == kHue) {
    hue<S, W>(in, out);
  } else if constexpr (mode == kAdd) {
    add<S, W>(in, out);
  } else if constexpr (mode == kMultiply) {
    composite<S>(in, out, MultiplyMix());
  } else if constexpr (mode == kSoftLight) {
    softLight<S, W>(in, out);
  } else if constexpr (mode == kHardLight) {
    composite<S>(in, out, HardLightMix());
  } else if constexpr (mode == kDarken) {
    compositeAllowingEmpty<S>(in, out, DarkenMix());
  } else if constexpr (mode == kLighten) {
    compositeAllowingEmpty<S>(in, out, LightenMix());
  } else if constexpr (mode == kErase) {
    erase<S>(in, out);
  } else if constexpr (mode == kOpacityMask) {
    opacityMask<S>(in, out);
  } else {
    standard<S>(in, out);
  }
  if constexpr (keepsUnderTransparentSource(mode)) keepWhere(in.a == 0.0, in, out);
}

}  // namespace blend
}  // namespace qb

#pragma GCC diagnostic pop
