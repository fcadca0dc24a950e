#include "std_core/BlendModes.h"

#include <emmintrin.h>

#include <algorithm>

const char* const blendModeNames[kBlendModeCount] = {
    "Standard", "Screen",     "Overlay",    "Hue",    "Add",   "Multiply",
    "Soft Light", "Hard Light", "Darken", "Lighten", "Erase", "Opacity Mask"};

namespace {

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

// Full scale M of a sample type and the double 1/M used for every division by M.
template <typename T>
struct Scale;
template <>
struct Scale<uint8_t> {
  static constexpr double M = 255.0;
  static constexpr double inv = 0.00392156862745098;
};
template <>
struct Scale<uint16_t> {
  static constexpr double M = 65535.0;
  static constexpr double inv = 1.5259021896696422e-05;
};

// Results are stored by truncation toward zero. The int32 step keeps a value
// from an out-of-range caller colour defined instead of undefined behaviour.
template <typename T>
inline T store(double v) {
  return static_cast<T>(static_cast<int32_t>(v));
}

// Every mode reads the pixel and the colour into locals first and writes the
// pixel once at the end: a store through a byte pointer may alias anything,
// so interleaved loads and stores would make the compiler reload the colour.
template <typename T>
struct Px {
  double D[3];  // colour samples as read
  double A;     // alpha sample as read
  explicit Px(const T* p) : D{double(p[0]), double(p[1]), double(p[2])}, A(double(p[3])) {}
};

struct Src {
  double cs[3];
  double a;
  explicit Src(const DoubleColor& c) : cs{c.r, c.g, c.b}, a(c.a) {}
};

template <typename T>
inline void put(T* p, T r, T g, T b, T a) {
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = a;
}

// The compositing modes work on premultiplied values on 0..1:
//   da = A / M, Dc = da x D / M, Sc = a x cs, outA = a + da - a x da,
// and store each colour sample as trunc(X x M / outA) for the mode's
// premultiplied result X, and alpha as trunc(outA x M). mix(Sc, Dc, a, da)
// gives X. outA is 0 only when both alphas are 0, which callers rule out.
// X x M / outA is formed as X x (M / outA): one division per pixel.
// compositeSamples does this set-up and stores each colour sample as
// trunc(sample(Sc, Dc, a, da, scale, D)), D being the sample as read, so a
// mode that needs more than X x scale (soft light) shares it too.
template <typename T, typename Sample>
inline void compositeSamples(T* p, const Src& s, Sample sample) {
  constexpr double M = Scale<T>::M;
  constexpr double inv = Scale<T>::inv;
  const Px<T> px(p);
  const double a = s.a;
  const double da = px.A * inv;
  const double outA = a + da - a * da;
  const double scale = M / outA;
  T out[3];
  for (int k = 0; k < 3; ++k) {
    const double Dc = da * px.D[k] * inv;
    const double Sc = a * s.cs[k];
    out[k] = store<T>(sample(Sc, Dc, a, da, scale, px.D[k]));
  }
  put(p, out[0], out[1], out[2], store<T>(outA * M));
}

template <typename T, typename Mix>
inline void composite(T* p, const Src& s, Mix mix) {
  compositeSamples(p, s, [mix](double Sc, double Dc, double a, double da, double scale, double) {
    return mix(Sc, Dc, a, da) * scale;
  });
}

// Source over: X = Sc + Dc (1 - a); an opaque source is written exactly.
template <typename T>
inline void standard(T* p, const Src& s) {
  constexpr double M = Scale<T>::M;
  if (s.a == 1.0) {
    put(p, store<T>(s.cs[0] * M), store<T>(s.cs[1] * M), store<T>(s.cs[2] * M), T(M));
    return;
  }
  composite(p, s, [](double Sc, double Dc, double a, double) { return Sc + Dc * (1.0 - a); });
}

// The mixes are function objects, not functions: wrapped in composite's
// lambda, a function pointer would no longer be inlined into the pixel loop.
constexpr auto screenMix = [](double Sc, double Dc, double, double) { return Sc + Dc - Sc * Dc; };

constexpr auto multiplyMix = [](double Sc, double Dc, double a, double da) {
  return Sc * Dc + Sc * (1.0 - da) + Dc * (1.0 - a);
};

// Overlay tests the destination, hard light the source; both are the
// premultiplied forms of multiply-or-screen with the doubled operand.
constexpr auto overlayMix = [](double Sc, double Dc, double a, double da) {
  return 2.0 * Dc > da ? Sc * (1.0 + da - 2.0 * Dc) + Dc * (1.0 + a) - a * da
                       : Dc * (2.0 * Sc + 1.0 - a) + Sc * (1.0 - da);
};

constexpr auto hardLightMix = [](double Sc, double Dc, double a, double da) {
  return 2.0 * Sc > a ? Dc * (1.0 + a - 2.0 * Sc) + Sc * (1.0 + da) - a * da
                      : Dc * (2.0 * Sc + 1.0 - a) + Sc * (1.0 - da);
};

constexpr auto darkenMix = [](double Sc, double Dc, double a, double da) {
  return std::min(Dc * a, Sc * da) + Dc * (1.0 - a) + Sc * (1.0 - da);
};

constexpr auto lightenMix = [](double Sc, double Dc, double a, double da) {
  return std::max(Dc * a, Sc * da) + Dc * (1.0 - a) + Sc * (1.0 - da);
};

// Darken and lighten also run for a transparent source; with both alphas 0
// there is nothing to divide by and the pixel becomes (0, 0, 0, 0).
template <typename T, typename Mix>
inline void compositeAllowingEmpty(T* p, const Src& s, Mix mix) {
  if (s.a == 0.0 && p[3] == 0) {
    put(p, T(0), T(0), T(0), T(0));
    return;
  }
  composite(p, s, mix);
}

// Soft light weights the stored Multiply result P and Screen result Q by the
// destination's own straight value: trunc(P + (Q - P) x D / M). P and Q are
// truncated side by side in one packed conversion, which stays in the vector
// unit (both lie within 0..M, where it is exact).
template <typename T>
inline void softLight(T* p, const Src& s) {
  compositeSamples(p, s, [](double Sc, double Dc, double a, double da, double scale, double D) {
    const __m128d products =
        _mm_mul_pd(_mm_setr_pd(multiplyMix(Sc, Dc, a, da), screenMix(Sc, Dc, a, da)),
                   _mm_set1_pd(scale));
    const __m128d PQ = _mm_cvtepi32_pd(_mm_cvttpd_epi32(products));
    const double P = _mm_cvtsd_f64(PQ);
    const double Q = _mm_cvtsd_f64(_mm_unpackhi_pd(PQ, PQ));
    return P + (Q - P) * D * Scale<T>::inv;
  });
}

// Add sums premultiplied colours and alphas, each converted to single
// precision and clamped to 0..1: outA' = A / M + a, X = Sc + Dc.
inline float clamp01(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

template <typename T>
inline void add(T* p, const Src& s) {
  constexpr double M = Scale<T>::M;
  constexpr double inv = Scale<T>::inv;
  const Px<T> px(p);
  const double a = s.a;
  const double da = px.A * inv;
  const float outA = clamp01(static_cast<float>(da + a));
  // A source alpha too small for single precision adds nothing.
  if (!(outA > 0.0f)) return;
  const double scale = M / static_cast<double>(outA);
  T out[3];
  for (int k = 0; k < 3; ++k) {
    const float X = clamp01(static_cast<float>(a * s.cs[k] + da * px.D[k] * inv));
    out[k] = store<T>(static_cast<double>(X) * scale);
  }
  put(p, out[0], out[1], out[2], store<T>(static_cast<double>(outA) * M));
}

// Hue of a colour on 0..1 in degrees, in double precision.
inline double sourceHue(const Src& s) {
  const double r = s.cs[0], g = s.cs[1], b = s.cs[2];
  const double mx = std::max(r, std::max(g, b));
  const double mn = std::min(r, std::min(g, b));
  const double d = mx - mn;
  if (d == 0.0) return 0.0;
  double h;
  if (r == mx) {
    h = (g - b) * 60.0 / d;
  } else if (g == mx) {
    h = 120.0 + (b - r) * 60.0 / d;
  } else {
    h = 240.0 + (r - g) * 60.0 / d;
  }
  if (h < 0.0) h += 360.0;
  if (h >= 360.0) h -= 360.0;
  return h;
}

// ---- HSL and "Hue" -------------------------------------------------------------
// The HSL arithmetic runs on single floats held in lane 0 of SSE registers
// (the other lanes are ignored). Each step is the scalar single- or double-
// precision operation of the formulas, in their order; what changes is only
// how choices and truncations are made: choices are bit masks instead of
// branches or trips through integer registers, and truncations use the packed
// conversions, which stay in the vector unit. Per pixel this is a long chain
// of dependent operations, so every cycle taken off it counts.

inline __m128 lane(float v) { return _mm_set_ss(v); }
inline float value(__m128 v) { return _mm_cvtss_f32(v); }

// a where mask is set, else b.
inline __m128 pick(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Saturation of components whose largest and smallest are mx and mn, with
// lightness l = (mx + mn) x 0.5: d / (2 - (mx + mn)) above lightness 0.5,
// d / (mx + mn) otherwise, 0 for black and for greys (the division is made
// anyway and masked).
inline __m128 hslSaturation(__m128 mx, __m128 mn, __m128 l) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 d = _mm_sub_ss(mx, mn);
  const __m128 sum = _mm_add_ss(mx, mn);
  const __m128 chroma = _mm_and_ps(_mm_cmpgt_ss(l, zero), _mm_cmpgt_ss(d, zero));
  const __m128 light = _mm_cmpgt_ss(l, lane(0.5f));
  return _mm_and_ps(chroma, _mm_div_ss(d, pick(light, _mm_sub_ss(lane(2.0f), sum), sum)));
}

struct HslColor {
  __m128 r, g, b;
};

// The hue h in degrees as a sextant t = h x (1/60) (the double constant,
// stored in single precision), with its whole part and the fraction f = t -
// trunc(t).
struct Sextant {
  __m128 t, f;
  __m128i whole;
};

inline Sextant hueSextant(__m128 h) {
  Sextant x;
  x.t = _mm_cvtsd_ss(_mm_setzero_ps(), _mm_mul_sd(_mm_cvtss_sd(_mm_setzero_pd(), h),
                                                  _mm_set_sd(0.016666666666666666)));
  x.whole = _mm_cvttps_epi32(x.t);
  x.f = _mm_sub_ss(x.t, _mm_cvtepi32_ps(x.whole));
  return x;
}

// Colour on 0..1 from a hue sextant, saturation and lightness. m2 and m1 are
// the largest and smallest component; the sextant says which component takes
// which of m2, m1 and the ramps between them. Sextants 0 to 6 (360 degrees
// counts as 0); a negative hue, a hue of 420 or more (or NaN) and m2 <= 0 give
// the grey l.
inline HslColor hslToRgbLanes(const Sextant& x, __m128 s, __m128 l) {
  const __m128 light = _mm_cmpgt_ss(l, lane(0.5f));
  const __m128 m2 = pick(light, _mm_sub_ss(_mm_add_ss(l, s), _mm_mul_ss(l, s)),
                         _mm_mul_ss(l, _mm_add_ss(lane(1.0f), s)));
  const __m128 m1 = _mm_sub_ss(_mm_mul_ss(lane(2.0f), l), m2);
  if (!(value(x.t) >= 0.0f && value(x.t) < 7.0f && value(m2) > 0.0f)) return {l, l, l};
  const __m128 span = _mm_mul_ss(_mm_sub_ss(m2, m1), x.f);
  const __m128 up = _mm_add_ss(m1, span);
  const __m128 down = _mm_sub_ss(m2, span);
  switch (_mm_cvtsi128_si32(x.whole)) {
    case 1: return {down, m2, m1};
    case 2: return {m1, m2, up};
    case 3: return {m1, down, m2};
    case 4: return {up, m1, m2};
    case 5: return {m2, m1, down};
    default: return {m2, up, m1};  // 0 and 6
  }
}

// A sample on 0..M as a component on 0..1 in single precision: the sample
// times 1/M in double precision, rounded.
template <typename T>
inline __m128 unitLane(int32_t v) {
  return _mm_cvtsd_ss(_mm_setzero_ps(),
                      _mm_mul_sd(_mm_cvtsi32_sd(_mm_setzero_pd(), v), _mm_set_sd(Scale<T>::inv)));
}

// The destination keeps its saturation and lightness (single precision, as
// rgbToHsl forms them; its own hue is not needed) and takes the source's hue:
// new = trunc(c x M) for the colour c of hslToRgb, and each colour sample
// becomes trunc(D + (new - D) x a) in double precision. Alpha is untouched.
template <typename T>
inline void hue(T* p, const Src& s) {
  // The source's part first: it does not depend on the pixel.
  const Sextant x = hueSextant(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(sourceHue(s))));
  const int32_t R = p[0], G = p[1], B = p[2];
  const __m128 r = unitLane<T>(R), g = unitLane<T>(G), b = unitLane<T>(B);
  const __m128 mx = _mm_max_ss(r, _mm_max_ss(g, b));
  const __m128 mn = _mm_min_ss(r, _mm_min_ss(g, b));
  const __m128 l = _mm_mul_ss(_mm_add_ss(mx, mn), lane(0.5f));
  const HslColor c = hslToRgbLanes(x, hslSaturation(mx, mn, l), l);
  // Red and green in one packed double, blue in another. All values lie well
  // inside the int32 range, where the packed truncations are exact.
  const __m128d full = _mm_set1_pd(Scale<T>::M);
  const __m128d a = _mm_set1_pd(s.a);
  const __m128d dRG = _mm_cvtepi32_pd(_mm_setr_epi32(R, G, 0, 0));
  const __m128d dB = _mm_cvtepi32_pd(_mm_cvtsi32_si128(B));
  const __m128d newRG =
      _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_unpacklo_ps(c.r, c.g)), full)));
  const __m128d newB = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_sd(_mm_cvtps_pd(c.b), full)));
  const __m128i outRG = _mm_cvttpd_epi32(_mm_add_pd(dRG, _mm_mul_pd(_mm_sub_pd(newRG, dRG), a)));
  const __m128i outB = _mm_cvttpd_epi32(_mm_add_sd(dB, _mm_mul_sd(_mm_sub_sd(newB, dB), a)));
  p[0] = static_cast<T>(_mm_cvtsi128_si32(outRG));
  p[1] = static_cast<T>(_mm_cvtsi128_si32(_mm_shuffle_epi32(outRG, 1)));
  p[2] = static_cast<T>(_mm_cvtsi128_si32(outB));
}

template <typename T>
inline void blendPixel(T* p, const DoubleColor& color, int mode) {
  const Src s(color);
  switch (mode) {
    case kDarken: compositeAllowingEmpty(p, s, darkenMix); return;
    case kLighten: compositeAllowingEmpty(p, s, lightenMix); return;
    case kOpacityMask:
      // Alpha scaled by source alpha and luminance; a transparent mask clears.
      p[3] = s.a == 0.0
                 ? T(0)
                 : store<T>(s.a * p[3] * (0.299 * s.cs[0] + 0.587 * s.cs[1] + 0.114 * s.cs[2]));
      return;
    default: break;
  }
  if (s.a == 0.0) return;
  switch (mode) {
    case kScreen: composite(p, s, screenMix); return;
    case kOverlay: composite(p, s, overlayMix); return;
    case kHue: hue(p, s); return;
    case kAdd: add(p, s); return;
    case kMultiply: composite(p, s, multiplyMix); return;
    case kSoftLight: softLight(p, s); return;
    case kHardLight: composite(p, s, hardLightMix); return;
    case kErase: p[3] = store<T>(p[3] - s.a * p[3]); return;
    default: standard(p, s); return;
  }
}

}  // namespace

void blendPixelRGBA8(uint8_t* pixel, const DoubleColor& color, int blendMode) {
  blendPixel(pixel, color, blendMode);
}

void blendPixelRGBA16(uint16_t* pixel, const DoubleColor& color, int blendMode) {
  blendPixel(pixel, color, blendMode);
}

void rgbToHsl(const float rgb[3], float* h, float* s, float* l) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float mx = std::max(r, std::max(g, b));
  const float mn = std::min(r, std::min(g, b));
  const float d = mx - mn;
  *h = 0.0f;
  *l = (mx + mn) * 0.5f;
  *s = value(hslSaturation(lane(mx), lane(mn), lane(*l)));
  if (!(*l > 0.0f && d > 0.0f)) return;
  // Sextant of the hue from the distances of each component to the largest.
  // Red with green smallest takes 5 + bb, so pure red gives 6, i.e. 360.
  const float rr = (mx - r) / d, gg = (mx - g) / d, bb = (mx - b) / d;
  float sextant;
  if (r == mx) {
    sextant = g == mn ? 5.0f + bb : 1.0f - gg;
  } else if (g == mx) {
    sextant = b == mn ? 1.0f + rr : 3.0f - bb;
  } else {
    sextant = r == mn ? 3.0f + gg : 5.0f - rr;
  }
  *h = sextant * 60.0f;
}

void rgbToHsl(const uint8_t rgb[3], float* h, float* s, float* l) {
  const float v[3] = {static_cast<float>(rgb[0] * 0.00392156862745098),
                      static_cast<float>(rgb[1] * 0.00392156862745098),
                      static_cast<float>(rgb[2] * 0.00392156862745098)};
  rgbToHsl(v, h, s, l);
}

void hslToRgb(float rgb[3], float h, float s, float l) {
  const HslColor c = hslToRgbLanes(hueSextant(lane(h)), lane(s), lane(l));
  rgb[0] = value(c.r);
  rgb[1] = value(c.g);
  rgb[2] = value(c.b);
}

void hslToRgb(uint8_t rgb[3], float h, float s, float l) {
  float v[3];
  hslToRgb(v, h, s, l);
  for (int k = 0; k < 3; ++k)
    rgb[k] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(v[k]) * 255.0));
}

std::vector<int> getBlendModeList(std::vector<std::string>* names, bool omitAlphaModes) {
  std::vector<int> modes;
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    if (omitAlphaModes && (mode == kErase || mode == kOpacityMask)) continue;
    modes.push_back(mode);
    if (names) names->push_back(blendModeNames[mode]);
  }
  return modes;
}
