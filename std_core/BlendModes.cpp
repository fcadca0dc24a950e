#include "std_core/BlendModes.h"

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

// The compositing modes work on premultiplied values on 0..1:
//   da = A / M, Dc = da x D / M, Sc = a x cs, outA = a + da - a x da,
// and store each colour sample as trunc(X x M / outA) for the mode's
// premultiplied result X, and alpha as trunc(outA x M). mix(Sc, Dc, a, da)
// gives X. outA is 0 only when both alphas are 0, which callers rule out.
template <typename T, typename Mix>
inline void composite(T* p, const DoubleColor& c, Mix mix) {
  constexpr double M = Scale<T>::M;
  constexpr double inv = Scale<T>::inv;
  const double a = c.a;
  const double da = p[3] * inv;
  const double outA = a + da - a * da;
  const double cs[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k) {
    const double Dc = da * p[k] * inv;
    const double Sc = a * cs[k];
    p[k] = store<T>(mix(Sc, Dc, a, da) * M / outA);
  }
  p[3] = store<T>(outA * M);
}

// Source over: X = Sc + Dc (1 - a); an opaque source is written exactly.
template <typename T>
inline void standard(T* p, const DoubleColor& c) {
  constexpr double M = Scale<T>::M;
  if (c.a == 1.0) {
    p[0] = store<T>(c.r * M);
    p[1] = store<T>(c.g * M);
    p[2] = store<T>(c.b * M);
    p[3] = static_cast<T>(M);
    return;
  }
  composite(p, c, [](double Sc, double Dc, double a, double) { return Sc + Dc * (1.0 - a); });
}

inline double screenMix(double Sc, double Dc, double, double) { return Sc + Dc - Sc * Dc; }

inline double multiplyMix(double Sc, double Dc, double a, double da) {
  return Sc * Dc + Sc * (1.0 - da) + Dc * (1.0 - a);
}

// Overlay tests the destination, hard light the source; both are the
// premultiplied forms of multiply-or-screen with the doubled operand.
inline double overlayMix(double Sc, double Dc, double a, double da) {
  return 2.0 * Dc > da ? Sc * (1.0 + da - 2.0 * Dc) + Dc * (1.0 + a) - a * da
                       : Dc * (2.0 * Sc + 1.0 - a) + Sc * (1.0 - da);
}

inline double hardLightMix(double Sc, double Dc, double a, double da) {
  return 2.0 * Sc > a ? Dc * (1.0 + a - 2.0 * Sc) + Sc * (1.0 + da) - a * da
                      : Dc * (2.0 * Sc + 1.0 - a) + Sc * (1.0 - da);
}

inline double darkenMix(double Sc, double Dc, double a, double da) {
  return std::min(Dc * a, Sc * da) + Dc * (1.0 - a) + Sc * (1.0 - da);
}

inline double lightenMix(double Sc, double Dc, double a, double da) {
  return std::max(Dc * a, Sc * da) + Dc * (1.0 - a) + Sc * (1.0 - da);
}

// Darken and lighten also run for a transparent source; with both alphas 0
// there is nothing to divide by and the pixel becomes (0, 0, 0, 0).
template <typename T, typename Mix>
inline void compositeAllowingEmpty(T* p, const DoubleColor& c, Mix mix) {
  if (c.a == 0.0 && p[3] == 0) {
    p[0] = p[1] = p[2] = 0;
    return;
  }
  composite(p, c, mix);
}

// Soft light weights the stored Multiply result P and Screen result Q by the
// destination's own straight value: trunc(P + (Q - P) x D / M).
template <typename T>
inline void softLight(T* p, const DoubleColor& c) {
  constexpr double M = Scale<T>::M;
  constexpr double inv = Scale<T>::inv;
  const double a = c.a;
  const double da = p[3] * inv;
  const double outA = a + da - a * da;
  const double cs[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k) {
    const double D = p[k];
    const double Dc = da * D * inv;
    const double Sc = a * cs[k];
    const double P = static_cast<int32_t>(multiplyMix(Sc, Dc, a, da) * M / outA);
    const double Q = static_cast<int32_t>(screenMix(Sc, Dc, a, da) * M / outA);
    p[k] = store<T>(P + (Q - P) * D * inv);
  }
  p[3] = store<T>(outA * M);
}

// Add sums premultiplied colours and alphas, each converted to single
// precision and clamped to 0..1: outA' = A / M + a, X = Sc + Dc.
inline float clamp01(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

template <typename T>
inline void add(T* p, const DoubleColor& c) {
  constexpr double M = Scale<T>::M;
  constexpr double inv = Scale<T>::inv;
  const double a = c.a;
  const double da = p[3] * inv;
  const float outA = clamp01(static_cast<float>(da + a));
  // A source alpha too small for single precision adds nothing.
  if (!(outA > 0.0f)) return;
  const double cs[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k) {
    const float X = clamp01(static_cast<float>(a * cs[k] + da * p[k] * inv));
    p[k] = store<T>(static_cast<double>(X) * M / static_cast<double>(outA));
  }
  p[3] = store<T>(static_cast<double>(outA) * M);
}

// Hue of a colour on 0..1 in degrees, in double precision.
inline double sourceHue(const DoubleColor& c) {
  const double mx = std::max(c.r, std::max(c.g, c.b));
  const double mn = std::min(c.r, std::min(c.g, c.b));
  const double d = mx - mn;
  if (d == 0.0) return 0.0;
  double h;
  if (c.r == mx) {
    h = (c.g - c.b) * 60.0 / d;
  } else if (c.g == mx) {
    h = 120.0 + (c.b - c.r) * 60.0 / d;
  } else {
    h = 240.0 + (c.r - c.g) * 60.0 / d;
  }
  if (h < 0.0) h += 360.0;
  if (h >= 360.0) h -= 360.0;
  return h;
}

// The destination keeps its saturation and lightness (single precision) and
// takes the source's hue, mixed in by the source alpha; alpha is untouched.
template <typename T>
inline void hue(T* p, const DoubleColor& c) {
  constexpr double M = Scale<T>::M;
  constexpr double inv = Scale<T>::inv;
  const float dst[3] = {static_cast<float>(p[0] * inv), static_cast<float>(p[1] * inv),
                        static_cast<float>(p[2] * inv)};
  float h, s, l;
  rgbToHsl(dst, &h, &s, &l);
  float mixed[3];
  hslToRgb(mixed, static_cast<float>(sourceHue(c)), s, l);
  for (int k = 0; k < 3; ++k) {
    const double D = p[k];
    const double target = static_cast<int32_t>(static_cast<double>(mixed[k]) * M);
    p[k] = store<T>(D + (target - D) * c.a);
  }
}

template <typename T>
inline void blendPixel(T* p, const DoubleColor& c, int mode) {
  switch (mode) {
    case kDarken: compositeAllowingEmpty(p, c, darkenMix); return;
    case kLighten: compositeAllowingEmpty(p, c, lightenMix); return;
    case kOpacityMask:
      // Alpha scaled by source alpha and luminance; a transparent mask clears.
      p[3] = c.a == 0.0 ? T(0) : store<T>(c.a * p[3] * (0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
      return;
    default: break;
  }
  if (c.a == 0.0) return;
  switch (mode) {
    case kScreen: composite(p, c, screenMix); return;
    case kOverlay: composite(p, c, overlayMix); return;
    case kHue: hue(p, c); return;
    case kAdd: add(p, c); return;
    case kMultiply: composite(p, c, multiplyMix); return;
    case kSoftLight: softLight(p, c); return;
    case kHardLight: composite(p, c, hardLightMix); return;
    case kErase: p[3] = store<T>(p[3] - c.a * p[3]); return;
    default: standard(p, c); return;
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
  *s = 0.0f;
  *l = (mx + mn) * 0.5f;
  if (!(*l > 0.0f && d > 0.0f)) return;
  *s = *l > 0.5f ? d / (2.0f - (mx + mn)) : d / (mx + mn);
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
  const float m2 = l > 0.5f ? l + s - l * s : l * (1.0f + s);
  const float m1 = 2.0f * l - m2;
  const float t = static_cast<float>(h * 0.016666666666666666);
  // Sextants 0 to 6 (360 degrees counts as 0); a negative hue, a hue of 420
  // or more (or NaN) and m2 <= 0 give the grey l.
  if (!(m2 > 0.0f && t >= 0.0f && t < 7.0f)) {
    rgb[0] = rgb[1] = rgb[2] = l;
    return;
  }
  const int sextant = static_cast<int>(t);
  const float f = t - static_cast<float>(sextant);
  const float up = m1 + (m2 - m1) * f;
  const float down = m2 - (m2 - m1) * f;
  float r, g, b;
  switch (sextant) {
    case 1: r = down, g = m2, b = m1; break;
    case 2: r = m1, g = m2, b = up; break;
    case 3: r = m1, g = down, b = m2; break;
    case 4: r = up, g = m1, b = m2; break;
    case 5: r = m2, g = m1, b = down; break;
    default: r = m2, g = up, b = m1; break;  // 0 and 6
  }
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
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
