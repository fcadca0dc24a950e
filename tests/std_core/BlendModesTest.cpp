/*
 * Checks BlendModes' pixel blending on 8- and 16-bit RGBA pixels. Hand-worked tables go through
 * blended<T>, which copies the pixel into a T[4] and dispatches on sizeof(T). Other tests cover a
 * fully transparent source, the mode name list and both HSL conversions at chosen points.
 * Randomized cross-checks then compare Hue, Soft Light and the HSL conversions bit for bit against
 * reference code in this file. Those use fixed seeds, so each run draws the same inputs, and they
 * report at most three mismatches in full.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "std_core/BlendModes.h"

// Expected values are worked out from each mode's formula in exact arithmetic
// (1/M taken as exact). Cases are chosen so that the exact result is not within
// rounding distance of the next integer, except where the arithmetic involved
// is exact (0, 0.5, 1, full alpha).

namespace {

using Pixel = std::array<int, 4>;

// One table row: what names the row in failure output, color is the source, pixel is the RGBA
// destination before blending, and expected is what the destination must hold afterwards.
struct BlendCase {
  const char* what;
  int mode;
  DoubleColor color;
  Pixel pixel;
  Pixel expected;
};

template <typename T>
Pixel blended(const BlendCase& c) {
  T p[4];
  for (int k = 0; k < 4; ++k) p[k] = static_cast<T>(c.pixel[k]);
  // A one-byte T selects the 8-bit function; any wider T selects the 16-bit one.
  if constexpr (sizeof(T) == 1) {
    blendPixelRGBA8(p, c.color, c.mode);
  } else {
    blendPixelRGBA16(p, c.color, c.mode);
  }
  return {p[0], p[1], p[2], p[3]};
}

// kMixed has distinct components and partial alpha, so each channel tests its own arithmetic;
// kHalfRed and kGreen give answers at half and full alpha.
const DoubleColor kMixed(0.57, 0.19, 0.87, 0.73);
const DoubleColor kHalfRed(1, 0, 0, 0.5);
const DoubleColor kGreen(0, 1, 0, 1);

const BlendCase kCases8[] = {
    {"standard opaque writes exactly", 0, {1, 0.5, 0, 1}, {10, 20, 30, 40}, {255, 127, 0, 255}},
    {"standard over transparent", 0, kHalfRed, {0, 0, 0, 0}, {255, 0, 0, 127}},
    {"standard over white", 0, kHalfRed, {255, 255, 255, 255}, {255, 127, 127, 255}},
    {"mode 12 is standard", 12, kHalfRed, {255, 255, 255, 255}, {255, 127, 127, 255}},
    {"mode -1 is standard", -1, kHalfRed, {255, 255, 255, 255}, {255, 127, 127, 255}},
    {"standard", 0, kMixed, {200, 60, 128, 255}, {160, 51, 196, 255}},
    {"standard half alpha", 0, kMixed, {200, 60, 128, 101}, {152, 49, 209, 213}},
    {"screen", 1, kMixed, {200, 60, 128, 255}, {222, 87, 208, 255}},
    {"screen half alpha", 1, kMixed, {200, 60, 128, 101}, {182, 66, 215, 213}},
    {"overlay", 2, kMixed, {200, 60, 128, 255}, {205, 32, 196, 255}},
    {"overlay half alpha", 2, kMixed, {200, 60, 128, 101}, {173, 41, 209, 213}},
    {"multiply", 5, kMixed, {200, 60, 128, 255}, {137, 24, 115, 255}},
    {"multiply half alpha", 5, kMixed, {200, 60, 128, 101}, {141, 37, 171, 213}},
    {"soft light", 6, kMixed, {200, 60, 128, 255}, {203, 38, 161, 255}},
    {"soft light half alpha", 6, kMixed, {200, 60, 128, 101}, {173, 43, 193, 213}},
    {"hard light", 7, kMixed, {200, 60, 128, 255}, {205, 32, 196, 255}},
    {"hard light half alpha", 7, kMixed, {200, 60, 128, 101}, {173, 41, 209, 213}},
    // Overlay tests the destination and hard light the source: a dark
    // destination under a light source takes different branches.
    {"overlay dark", 2, kMixed, {40, 220, 100, 255}, {44, 204, 154, 255}},
    {"hard light dark", 7, kMixed, {40, 220, 100, 255}, {61, 120, 183, 255}},
    {"overlay dark half alpha", 2, kMixed, {40, 220, 100, 101}, {97, 122, 189, 213}},
    {"hard light dark half alpha", 7, kMixed, {40, 220, 100, 101}, {105, 82, 203, 213}},
    {"darken", 8, kMixed, {200, 60, 128, 255}, {160, 51, 128, 255}},
    {"darken half alpha", 8, kMixed, {200, 60, 128, 101}, {152, 49, 177, 213}},
    {"lighten", 9, kMixed, {200, 60, 128, 255}, {200, 60, 196, 255}},
    {"lighten half alpha", 9, kMixed, {200, 60, 128, 101}, {171, 53, 209, 213}},
    {"hue of green on red", 3, kGreen, {255, 0, 0, 255}, {0, 255, 0, 255}},
    {"hue of blue on red", 3, {0, 0, 1, 1}, {255, 0, 0, 255}, {0, 0, 255, 255}},
    {"hue mixed by alpha", 3, {0, 1, 0, 0.5}, {255, 0, 0, 77}, {127, 127, 0, 77}},
    {"hue on grey", 3, kGreen, {128, 128, 128, 200}, {128, 128, 128, 200}},
    {"hue of a grey source is 0", 3, {0.5, 0.5, 0.5, 1}, {255, 0, 0, 9}, {255, 0, 0, 9}},
    {"add white", 4, {1, 1, 1, 1}, {10, 20, 30, 40}, {255, 255, 255, 255}},
    {"add", 4, {0.5, 0.25, 0, 0.5}, {100, 50, 0, 255}, {163, 81, 0, 255}},
    {"add over transparent", 4, {0.5, 0.25, 0, 0.5}, {0, 0, 0, 0}, {127, 63, 0, 127}},
    {"add half alpha", 4, {0.6, 0.2, 0.9, 0.3}, {200, 60, 128, 101}, {179, 56, 171, 177}},
    {"erase", 10, {0.3, 0.6, 0.9, 0.25}, {10, 20, 30, 200}, {10, 20, 30, 150}},
    {"erase opaque", 10, {0.3, 0.6, 0.9, 1}, {10, 20, 30, 200}, {10, 20, 30, 0}},
    {"mask black", 11, {0, 0, 0, 1}, {10, 20, 30, 200}, {10, 20, 30, 0}},
    // 0.299 + 0.587 + 0.114 is just below 1 in double precision.
    {"mask white", 11, {1, 1, 1, 1}, {10, 20, 30, 255}, {10, 20, 30, 254}},
    {"mask half red", 11, kHalfRed, {10, 20, 30, 200}, {10, 20, 30, 29}},
};

const BlendCase kCases16[] = {
    {"standard opaque writes exactly", 0, {1, 0.5, 0, 1}, {10, 20, 30, 40},
     {65535, 32767, 0, 65535}},
    {"standard over transparent", 0, kHalfRed, {0, 0, 0, 0}, {65535, 0, 0, 32767}},
    {"standard over white", 0, kHalfRed, {65535, 65535, 65535, 65535},
     {65535, 32767, 32767, 65535}},
    {"mode 12 is standard", 12, kHalfRed, {65535, 65535, 65535, 65535},
     {65535, 32767, 32767, 65535}},
    {"mode -1 is standard", -1, kHalfRed, {65535, 65535, 65535, 65535},
     {65535, 32767, 32767, 65535}},
    {"standard", 0, kMixed, {51400, 15420, 32896, 65535}, {41147, 13253, 50503, 65535}},
    {"standard half alpha", 0, kMixed, {51400, 15420, 32896, 25957},
     {39149, 12830, 53933, 54848}},
    {"screen", 1, kMixed, {51400, 15420, 32896, 65535}, {57281, 22370, 53625, 65535}},
    {"screen half alpha", 1, kMixed, {51400, 15420, 32896, 25957}, {46785, 17145, 55410, 54848}},
    {"overlay", 2, kMixed, {51400, 15420, 32896, 65535}, {52844, 8440, 50527, 65535}},
    {"overlay half alpha", 2, kMixed, {51400, 15420, 32896, 25957},
     {44685, 10553, 53945, 54848}},
    {"multiply", 5, kMixed, {51400, 15420, 32896, 65535}, {35265, 6302, 29774, 65535}},
    {"multiply half alpha", 5, kMixed, {51400, 15420, 32896, 25957},
     {36366, 9541, 44123, 54848}},
    {"soft light", 6, kMixed, {51400, 15420, 32896, 65535}, {52532, 10082, 41746, 65535}},
    {"soft light half alpha", 6, kMixed, {51400, 15420, 32896, 25957},
     {44537, 11330, 49788, 54848}},
    {"hard light", 7, kMixed, {51400, 15420, 32896, 65535}, {52844, 8440, 50527, 65535}},
    {"hard light half alpha", 7, kMixed, {51400, 15420, 32896, 25957},
     {44685, 10553, 53945, 54848}},
    {"overlay dark", 2, kMixed, {10280, 56540, 25700, 65535}, {11330, 52468, 39583, 65535}},
    {"hard light dark", 7, kMixed, {10280, 56540, 25700, 65535}, {15927, 30949, 47218, 65535}},
    {"overlay dark half alpha", 2, kMixed, {10280, 56540, 25700, 25957},
     {25039, 31389, 48765, 54848}},
    {"hard light dark half alpha", 7, kMixed, {10280, 56540, 25700, 25957},
     {27214, 21205, 52379, 54848}},
    {"darken", 8, kMixed, {51400, 15420, 32896, 65535}, {41147, 13253, 32896, 65535}},
    {"darken half alpha", 8, kMixed, {51400, 15420, 32896, 25957}, {39149, 12830, 45601, 54848}},
    {"lighten", 9, kMixed, {51400, 15420, 32896, 65535}, {51400, 15420, 50503, 65535}},
    {"lighten half alpha", 9, kMixed, {51400, 15420, 32896, 25957},
     {44001, 13856, 53933, 54848}},
    {"hue of green on red", 3, kGreen, {65535, 0, 0, 65535}, {0, 65535, 0, 65535}},
    {"hue mixed by alpha", 3, {0, 1, 0, 0.5}, {65535, 0, 0, 77}, {32767, 32767, 0, 77}},
    {"hue on grey", 3, kGreen, {32896, 32896, 32896, 5}, {32896, 32896, 32896, 5}},
    // The lightness of grey 1000 in single precision is just below 1000 / 65535.
    {"hue on dark grey", 3, kGreen, {1000, 1000, 1000, 5}, {999, 999, 999, 5}},
    {"add white", 4, {1, 1, 1, 1}, {10, 20, 30, 40}, {65535, 65535, 65535, 65535}},
    {"add", 4, {0.5, 0.25, 0, 0.5}, {25700, 12850, 0, 65535}, {42083, 21041, 0, 65535}},
    {"add over transparent", 4, {0.5, 0.25, 0, 0.5}, {0, 0, 0, 0}, {32767, 16383, 0, 32767}},
    {"add half alpha", 4, {0.6, 0.2, 0.9, 0.3}, {51400, 15420, 32896, 25957},
     {46194, 14423, 44138, 45617}},
    {"erase", 10, {0.3, 0.6, 0.9, 0.25}, {10, 20, 30, 51400}, {10, 20, 30, 38550}},
    {"mask black", 11, {0, 0, 0, 1}, {10, 20, 30, 51400}, {10, 20, 30, 0}},
    {"mask white", 11, {1, 1, 1, 1}, {10, 20, 30, 65535}, {10, 20, 30, 65534}},
    {"mask half red", 11, kHalfRed, {10, 20, 30, 51400}, {10, 20, 30, 7684}},
};

}  // namespace

TEST(BlendModes, EightBitPixels) {
  // Comparing std::array values checks all four channels at once; the row's label names the
  // failing case.
  for (const BlendCase& c : kCases8) EXPECT_EQ(blended<uint8_t>(c), c.expected) << c.what;
}

TEST(BlendModes, SixteenBitPixels) {
  for (const BlendCase& c : kCases16) EXPECT_EQ(blended<uint16_t>(c), c.expected) << c.what;
}

TEST(BlendModes, TransparentSourceLeavesThePixelExceptDarkenLightenAndMask) {
  const DoubleColor clear(0.3, 0.6, 0.9, 0);
  for (int depth : {8, 16}) {
    // s scales 8-bit values to 16-bit, so one set of literals serves both depths.
    const int s = depth == 8 ? 1 : 257;
    auto blend = [&](int mode, const Pixel& p) {
      const BlendCase c = {"", mode, clear, p, {}};
      return depth == 8 ? blended<uint8_t>(c) : blended<uint16_t>(c);
    };
    // Runs from -1 to 12 so that the out-of-range modes on both sides are covered too.
    for (int mode = -1; mode <= 12; ++mode) {
      SCOPED_TRACE(::testing::Message() << depth << "-bit mode " << mode);
      // Opaque: Darken and Lighten give back the destination by their formula.
      const Pixel opaque = {50 * s, 100 * s, 150 * s, 255 * s};
      Pixel expected = opaque;
      // Mask multiplies the alpha by the source alpha, here 0, so only the alpha is cleared.
      if (mode == 11) expected[3] = 0;
      EXPECT_EQ(blend(mode, opaque), expected);

      // Transparent: Darken and Lighten have nothing to divide by and clear it.
      const Pixel empty = {7 * s, 8 * s, 9 * s, 0};
      const Pixel cleared = {0, 0, 0, 0};
      EXPECT_EQ(blend(mode, empty), (mode == 8 || mode == 9) ? cleared : empty);

      // Half transparent: every other mode returns before any arithmetic.
      if (mode == 8 || mode == 9 || mode == 11) continue;
      const Pixel half = {50 * s, 100 * s, 150 * s, 200 * s};
      EXPECT_EQ(blend(mode, half), half);
    }
  }
}

TEST(BlendModes, ModeList) {
  const std::vector<std::string> all = {"Standard", "Screen",     "Overlay",    "Hue",
                                        "Add",      "Multiply",   "Soft Light", "Hard Light",
                                        "Darken",   "Lighten",    "Erase",      "Opacity Mask"};
  // Names are indexed by mode number, so entry m of the list is the name of mode m.
  for (int m = 0; m < kBlendModeCount; ++m) EXPECT_EQ(blendModeNames[m], all[m]);

  // The pre-filled entry shows that getBlendModeList appends to the list and does not clear it.
  std::vector<std::string> names = {"kept"};
  // With true, the list stops before Erase and Opacity Mask, giving modes 0 to 9.
  EXPECT_EQ(getBlendModeList(&names, true), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names.front(), "kept");
  EXPECT_EQ(std::vector<std::string>(names.begin() + 1, names.end()),
            std::vector<std::string>(all.begin(), all.begin() + 10));

  names.clear();
  EXPECT_EQ(getBlendModeList(&names, false),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(names, all);
  // A null name list is accepted, and only the mode numbers come back.
  EXPECT_EQ(getBlendModeList(nullptr, false).size(), 12u);
}

TEST(BlendModes, RgbToHsl) {
  struct Case {
    std::array<uint8_t, 3> rgb;
    float h, s, l;
  } cases[] = {
      {{255, 0, 0}, 360, 1, 0.5f},  // red with green smallest: 5 + bb
      {{0, 255, 0}, 120, 1, 0.5f},     {{0, 0, 255}, 240, 1, 0.5f},
      {{255, 255, 0}, 60, 1, 0.5f},    {{255, 0, 255}, 300, 1, 0.5f},
      {{0, 0, 0}, 0, 0, 0},            {{255, 255, 255}, 0, 0, 1},
      {{255, 0, 127}, 330.11765f, 1, 0.5f},  // 5 + bb with bb = 128 / 255
      {{255, 255, 127}, 60, 1, 0.74901962f},  // lightness above 0.5
  };
  for (const auto& c : cases) {
    // Starting at -1 makes an output that was never written show up as a mismatch.
    float h = -1, s = -1, l = -1;
    // Hue is in degrees. For 255,0,127, (5 + 128/255) x 60 = 330.11765; lightness for 255,255,127
    // is (1 + 127/255) / 2 = 0.74901962.
    rgbToHsl(c.rgb.data(), &h, &s, &l);
    SCOPED_TRACE(::testing::Message() << int(c.rgb[0]) << "," << int(c.rgb[1]) << ","
                                      << int(c.rgb[2]));
    EXPECT_FLOAT_EQ(h, c.h);
    EXPECT_FLOAT_EQ(s, c.s);
    EXPECT_FLOAT_EQ(l, c.l);
  }
  // The float overload takes components on 0..1 and must give exactly 360 for pure red as well.
  const float red[3] = {1, 0, 0};
  float h, s, l;
  rgbToHsl(red, &h, &s, &l);
  EXPECT_EQ(h, 360.0f);
}

TEST(BlendModes, HslToRgb) {
  struct Case {
    float h, s, l;
    std::array<uint8_t, 3> rgb;
  } cases[] = {
      {120, 1, 0.5f, {0, 255, 0}},
      {0, 1, 0.5f, {255, 0, 0}},
      {360, 1, 0.5f, {255, 0, 0}},      // sextant 6 acts as 0
      {419, 1, 0.5f, {255, 250, 0}},    // still sextant 6: f = 0.98333
      {60, 1, 0.5f, {255, 255, 0}},     {240, 1, 0.5f, {0, 0, 255}},
      {0, 0.5f, 0.75f, {223, 159, 159}},  // m2 = l + s - l s above 0.5
      {-30, 1, 0.5f, {127, 127, 127}},  // negative hue: grey l
      {420, 1, 0.5f, {127, 127, 127}},  // 420 or more: grey l
      {200, 1, 0, {0, 0, 0}},           // m2 = 0
  };
  for (const auto& c : cases) {
    // The 1, 2, 3 preset shows when a channel is left unwritten.
    std::array<uint8_t, 3> rgb = {1, 2, 3};
    // For hue 419: t = 6.98333 lands in sextant 6, whose row {m2, up, m1} gives green 0.98333 x
    // 255 = 250.75, so 250. For 0, 0.5, 0.75: m2 = 0.875 and m1 = 0.625, giving 223 and 159.
    hslToRgb(rgb.data(), c.h, c.s, c.l);
    EXPECT_EQ(rgb, c.rgb) << c.h << " " << c.s << " " << c.l;
  }
  // The float overload writes components on 0..1, and they must be exact at the corners.
  float green[3];
  hslToRgb(green, 120, 1, 0.5f);
  EXPECT_EQ(green[0], 0.0f);
  EXPECT_EQ(green[1], 1.0f);
  EXPECT_EQ(green[2], 0.0f);
}

// ---- randomized cross-checks --------------------------------------------------
// "Hue" and "Soft Light" are spelled out plainly: Hue as the HSL round trip
// below (scalar code, step by step as the mode is defined) with the source hue
// in double precision, Soft Light through the values Multiply and Screen
// store. The blend functions and the public HSL conversions must give those
// bits exactly, on values that hit every branch: greys, black, white, ties
// between components, opaque and faint sources.

namespace {

template <typename T>
struct Depth {
  // M is the full-scale component value, and inv is 1/M written out, which the references multiply
  // by.
  static constexpr double M = sizeof(T) == 1 ? 255.0 : 65535.0;
  static constexpr double inv = sizeof(T) == 1 ? 0.00392156862745098 : 1.5259021896696422e-05;
};

template <typename T>
void blendAt(T* p, const DoubleColor& c, int mode) {
  // Same dispatch as blended(), but in place on a caller's array.
  if constexpr (sizeof(T) == 1) {
    blendPixelRGBA8(p, c, mode);
  } else {
    blendPixelRGBA16(p, c, mode);
  }
}

// The source hue is computed in double and is 0 for any grey. For kMixed, blue is largest: 240 +
// (0.57 - 0.19) x 60 / 0.68 = 273.53. Pure red gives 0 here, where rgbToHsl gives 360; table rows
// 0 and 6 match, so both give the same colour.
double sourceHueDegrees(const DoubleColor& c) {
  const double mx = std::max(c.r, std::max(c.g, c.b));
  const double mn = std::min(c.r, std::min(c.g, c.b));
  const double d = mx - mn;
  if (d == 0.0) return 0.0;
  double h = c.r == mx   ? (c.g - c.b) * 60.0 / d
             : c.g == mx ? 120.0 + (c.b - c.r) * 60.0 / d
                         : 240.0 + (c.r - c.g) * 60.0 / d;
  // A red maximum with blue above green gives a negative angle, which is wrapped into 0..360.
  if (h < 0.0) h += 360.0;
  if (h >= 360.0) h -= 360.0;
  return h;
}

// Saturation and lightness of three components on 0..1, single precision.
void saturationReference(const float rgb[3], float* s, float* l) {
  const float mx = std::max(rgb[0], std::max(rgb[1], rgb[2]));
  const float mn = std::min(rgb[0], std::min(rgb[1], rgb[2]));
  *l = (mx + mn) * 0.5f;
  *s = 0.0f;
  // Saturation stays 0 for black and for greys; above half lightness the divisor is 2 - (mx + mn).
  if (*l > 0.0f && mx - mn > 0.0f) *s = (mx - mn) / (*l > 0.5f ? 2.0f - (mx + mn) : mx + mn);
}

void hslToRgbReference(float rgb[3], float h, float s, float l) {
  const float m2 = l > 0.5f ? l + s - l * s : l * (1.0f + s);
  const float m1 = 2.0f * l - m2;
  const float t = static_cast<float>(h * 0.016666666666666666);
  // The negated comparisons also send NaN to the grey branch, as well as hues outside 0..420 and
  // m2 of 0 or less.
  if (!(m2 > 0.0f) || !(t >= 0.0f) || !(t < 7.0f)) {
    rgb[0] = rgb[1] = rgb[2] = l;
    return;
  }
  const int sextant = static_cast<int>(t);
  const float f = t - static_cast<float>(sextant);
  const float up = m1 + (m2 - m1) * f;
  const float down = m2 - (m2 - m1) * f;
  // Row 6 repeats row 0, so hues from 360 up to 420 wrap around without a modulo.
  const float table[7][3] = {{m2, up, m1}, {down, m2, m1}, {m1, m2, up}, {m1, down, m2},
                             {up, m1, m2}, {m2, m1, down}, {m2, up, m1}};
  for (int k = 0; k < 3; ++k) rgb[k] = table[sextant][k];
}

template <typename T>
std::array<T, 4> hueReference(std::array<T, 4> p, const DoubleColor& c) {
  // A transparent source leaves the whole pixel as it is, alpha included.
  if (c.a == 0.0) return p;
  float rgb[3];
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<float>(p[k] * Depth<T>::inv);
  float s, l;
  saturationReference(rgb, &s, &l);
  float mixed[3];
  hslToRgbReference(mixed, static_cast<float>(sourceHueDegrees(c)), s, l);
  for (int k = 0; k < 3; ++k) {
    const double D = p[k];
    // The HSL result is scaled to full range and truncated before mixing; the mix D + (target - D)
    // x a is truncated again, and alpha is never touched.
    const double target = static_cast<int32_t>(static_cast<double>(mixed[k]) * Depth<T>::M);
    p[k] = static_cast<T>(static_cast<int32_t>(D + (target - D) * c.a));
  }
  return p;
}

template <typename T>
std::array<T, 4> softLightReference(const std::array<T, 4>& p, const DoubleColor& c) {
  if (c.a == 0.0) return p;
  std::array<T, 4> P = p, Q = p, out = p;
  blendAt(P.data(), c, 5);  // Multiply
  blendAt(Q.data(), c, 1);  // Screen
  for (int k = 0; k < 3; ++k)
    out[k] = static_cast<T>(static_cast<int32_t>(
        P[k] + (static_cast<double>(Q[k]) - P[k]) * p[k] * Depth<T>::inv));
  out[3] = P[3];
  return out;
}

template <typename T>
void crossCheck(int mode, std::array<T, 4> (*reference)(std::array<T, 4>, const DoubleColor&)) {
  // The seed depends on mode and depth, so each pair draws its own fixed sequence.
  std::mt19937 rng(2024 + mode + static_cast<int>(sizeof(T)));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> sample(0, static_cast<int>(Depth<T>::M)), kind(0, 7);
  auto component = [&] {
    const int k = kind(rng);
    // One draw in eight is exactly 0 and one is exactly 1, so edge values come up often.
    return k == 0 ? 0.0 : k == 1 ? 1.0 : unit(rng);
  };
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    DoubleColor c(component(), component(), component(), component());
    // Copying components forces ties between the largest and smallest, which pick different hue
    // branches.
    if (kind(rng) == 0) c.g = c.r;
    if (kind(rng) == 0) c.b = kind(rng) < 4 ? c.r : c.g;
    std::array<T, 4> p;
    for (T& v : p) v = static_cast<T>(sample(rng));
    if (kind(rng) == 0) p[1] = p[0];
    if (kind(rng) == 0) p[2] = kind(rng) < 4 ? p[0] : p[1];
    // One pixel in eight becomes pure black or pure white, after the ties above.
    if (kind(rng) == 0) p[0] = p[1] = p[2] = kind(rng) < 4 ? T(0) : static_cast<T>(Depth<T>::M);
    const std::array<T, 4> expected = reference(p, c);
    std::array<T, 4> got = p;
    blendAt(got.data(), c, mode);
    // Every mismatch is counted, but only the first three are printed.
    if (got != expected && ++mismatches <= 3) {
      ADD_FAILURE() << "mode " << mode << " colour (" << c.r << ", " << c.g << ", " << c.b
                    << ", " << c.a << ") pixel (" << +p[0] << ", " << +p[1] << ", " << +p[2]
                    << ", " << +p[3] << "): got (" << +got[0] << ", " << +got[1] << ", "
                    << +got[2] << "), expected (" << +expected[0] << ", " << +expected[1]
                    << ", " << +expected[2] << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// These wrappers give softLightReference the by-value signature that crossCheck's function pointer
// needs.
std::array<uint8_t, 4> softLight8(std::array<uint8_t, 4> p, const DoubleColor& c) {
  return softLightReference(p, c);
}
std::array<uint16_t, 4> softLight16(std::array<uint16_t, 4> p, const DoubleColor& c) {
  return softLightReference(p, c);
}

}  // namespace

TEST(BlendModes, HueIsTheHslRoundTripWithTheSourceHue) {
  crossCheck<uint8_t>(3, hueReference<uint8_t>);
  crossCheck<uint16_t>(3, hueReference<uint16_t>);
}

TEST(BlendModes, SoftLightWeighsTheStoredMultiplyAndScreenResults) {
  crossCheck<uint8_t>(6, softLight8);
  crossCheck<uint16_t>(6, softLight16);
}

TEST(BlendModes, HslConversionsMatchTheirStepsOnRandomValues) {
  std::mt19937 rng(77);
  // Hues from -90 to 500 reach the grey fallback on both sides of 0..420.
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), degrees(-90.0f, 500.0f);
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 7);
  int mismatches = 0;
  for (int i = 0; i < 100000; ++i) {
    float rgb[3] = {unit(rng), unit(rng), unit(rng)};
    if (kind(rng) == 0) rgb[1] = rgb[0];
    if (kind(rng) == 0) rgb[2] = byte(rng) / 255.0f;
    float h, s, l, sRef, lRef;
    rgbToHsl(rgb, &h, &s, &l);
    saturationReference(rgb, &sRef, &lRef);
    // 60 x byte / 32 gives hues on exact 1/32-sextant steps, including whole sextant boundaries at
    // multiples of 32.
    const float hue = kind(rng) == 0 ? 60.0f * byte(rng) / 32.0f : degrees(rng);
    const float sat = kind(rng) == 0 ? 0.0f : unit(rng);
    const float light = kind(rng) == 0 ? byte(rng) / 255.0f : unit(rng);
    float out[3], ref[3];
    hslToRgb(out, hue, sat, light);
    hslToRgbReference(ref, hue, sat, light);
    // Only saturation and lightness of rgbToHsl are compared here; its hue is covered by the table
    // test above.
    const bool same = s == sRef && l == lRef && out[0] == ref[0] && out[1] == ref[1] &&
                      out[2] == ref[2];
    if (!same && ++mismatches <= 3)
      ADD_FAILURE() << "rgb (" << rgb[0] << ", " << rgb[1] << ", " << rgb[2] << ") s " << s
                    << " vs " << sRef << "; hsl (" << hue << ", " << sat << ", " << light
                    << ") gives (" << out[0] << ", " << out[1] << ", " << out[2] << ") vs ("
                    << ref[0] << ", " << ref[1] << ", " << ref[2] << ")";
  }
  EXPECT_EQ(mismatches, 0);
}
