/*
 * Blends one straight-alpha colour into a single RGBA pixel, 8 or 16 bits per sample, by mode
 * number, converts colours between RGB and HSL, and lists the modes with their names. Both pixel
 * entry points pick a sample scale and share one template. That template maps the run-time mode
 * number onto a compile-time instantiation of the shared formulas. It then writes all four samples
 * back together.
 */
#include "std_core/BlendModes.h"

#include <algorithm>

#include "std_core/BlendFormulas.h"

// Indexed by mode number; getBlendModeList reads names from here, so the order must match the
// qb::blend mode constants.
const char* const blendModeNames[kBlendModeCount] = {
    "Standard", "Screen",     "Overlay",    "Hue",    "Add",   "Multiply",
    "Soft Light", "Hard Light", "Darken", "Lighten", "Erase", "Opacity Mask"};

namespace {

using qb::blend::BlendInput;

// Runs the mode's formula on one pixel. The source colour is taken as given;
// a mode that keeps the pixel under a transparent source returns at once.
template <typename S, typename T>
void blendPixel(T* p, const DoubleColor& color, int mode) {
  namespace b = qb::blend;
  // An exactly zero alpha under such a mode leaves the pixel untouched, with no rounding pass
  // through the formula.
  if (color.a == 0.0 && b::keepsUnderTransparentSource(mode)) return;
  const BlendInput<double> in{{color.r, color.g, color.b},
                              color.a,
                              {double(p[0]), double(p[1]), double(p[2])},
                              double(p[3])};
  double out[4];
  switch (mode) {
    case b::kScreen: b::blendLanes<b::kScreen, S, qb::lanes::Widen>(in, out); break;
    case b::kOverlay: b::blendLanes<b::kOverlay, S, qb::lanes::Widen>(in, out); break;
    case b::kHue: b::blendLanes<b::kHue, S, qb::lanes::Widen>(in, out); break;
    case b::kAdd: b::blendLanes<b::kAdd, S, qb::lanes::Widen>(in, out); break;
    case b::kMultiply: b::blendLanes<b::kMultiply, S, qb::lanes::Widen>(in, out); break;
    case b::kSoftLight: b::blendLanes<b::kSoftLight, S, qb::lanes::Widen>(in, out); break;
    case b::kHardLight: b::blendLanes<b::kHardLight, S, qb::lanes::Widen>(in, out); break;
    case b::kDarken: b::blendLanes<b::kDarken, S, qb::lanes::Widen>(in, out); break;
    case b::kLighten: b::blendLanes<b::kLighten, S, qb::lanes::Widen>(in, out); break;
    case b::kErase: b::blendLanes<b::kErase, S, qb::lanes::Widen>(in, out); break;
    case b::kOpacityMask: b::blendLanes<b::kOpacityMask, S, qb::lanes::Widen>(in, out); break;
    // Mode 0 and every number outside 1..11 land here as Standard.
    default: b::blendLanes<b::kStandard, S, qb::lanes::Widen>(in, out); break;
  }
  // Written once at the end: a store through a sample pointer may alias
  // anything, so interleaved stores would make the compiler reload.
  T stored[4];
  #pragma GCC unroll 4
  // Each result is truncated toward zero and then cut to the sample width, so 127.9 stores as 127.
  for (int k = 0; k < 4; ++k) stored[k] = static_cast<T>(qb::lanes::truncToInt(out[k]));
  #pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) p[k] = stored[k];
}

}  // namespace

void blendPixelRGBA8(uint8_t* pixel, const DoubleColor& color, int blendMode) {
  blendPixel<qb::blend::Scale8>(pixel, color, blendMode);
}

void blendPixelRGBA16(uint16_t* pixel, const DoubleColor& color, int blendMode) {
  blendPixel<qb::blend::Scale16>(pixel, color, blendMode);
}

void rgbToHsl(const float rgb[3], float* h, float* s, float* l) {
  const float r = rgb[0], g = rgb[1], b = rgb[2];
  const float mx = std::max(r, std::max(g, b));
  const float mn = std::min(r, std::min(g, b));
  const float d = mx - mn;
  *h = 0.0f;
  *l = (mx + mn) * 0.5f;
  *s = qb::blend::hslSaturation(mx, mn, *l);
  // Black, or any grey where all three components are equal, keeps hue 0 and the saturation
  // already computed.
  if (!(*l > 0.0f && d > 0.0f)) return;
  // Sextant of the hue from the distances of each component to the largest.
  // Red with green smallest takes 5 + bb, so pure red gives 6, i.e. 360.
  const float rr = (mx - r) / d, gg = (mx - g) / d, bb = (mx - b) / d;
  float sextant;
  if (r == mx) {
    // For r=1, g=0.5, b=0, blue is smallest, so sextant = 1 - gg = 1 - 0.5 = 0.5, which gives a
    // hue of 30 degrees.
    sextant = g == mn ? 5.0f + bb : 1.0f - gg;
  } else if (g == mx) {
    sextant = b == mn ? 1.0f + rr : 3.0f - bb;
  } else {
    sextant = r == mn ? 3.0f + gg : 5.0f - rr;
  }
  *h = sextant * 60.0f;
}

void rgbToHsl(const uint8_t rgb[3], float* h, float* s, float* l) {
  // Each byte is scaled by 1/255 in double precision and only then narrowed to float.
  const float v[3] = {static_cast<float>(rgb[0] * 0.00392156862745098),
                      static_cast<float>(rgb[1] * 0.00392156862745098),
                      static_cast<float>(rgb[2] * 0.00392156862745098)};
  rgbToHsl(v, h, s, l);
}

void hslToRgb(float rgb[3], float h, float s, float l) {
  qb::blend::hslToRgbLanes<qb::lanes::Widen>(h, s, l, rgb);
}

void hslToRgb(uint8_t rgb[3], float h, float s, float l) {
  float v[3];
  hslToRgb(v, h, s, l);
  // The product is truncated, not rounded, so 0.5 gives 127.5, which stores as 127.
  for (int k = 0; k < 3; ++k)
    rgb[k] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(v[k]) * 255.0));
}

std::vector<int> getBlendModeList(std::vector<std::string>* names, bool omitAlphaModes) {
  std::vector<int> modes;
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    // A skipped mode adds neither a number nor a name, so every kept mode appends one entry to
    // each list.
    if (omitAlphaModes && (mode == qb::blend::kErase || mode == qb::blend::kOpacityMask)) continue;
    modes.push_back(mode);
    if (names) names->push_back(blendModeNames[mode]);
  }
  return modes;
}
