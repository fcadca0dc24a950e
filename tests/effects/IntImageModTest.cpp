#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "effects/IntImageModContrast.h"
#include "effects/IntImageModExposure.h"
#include "effects/IntImageModHueShift.h"
#include "effects/IntImageModSaturation.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// ---- The adjustments written out step by step, one sample or pixel at a time,
// without tables, vectors or shared helpers: what the fast paths must match.

int stored(double v, int full) {
  if (!(v > 0.0)) return 0;
  if (v >= full) return full;
  return static_cast<int>(v);
}

double unitScale(int depth) { return depth == D8 ? 0.00392156862745098 : 1.5259021896696422e-5; }

void refHueShiftPixel(int* px, double a, int depth) {
  const int full = fullScale(depth);
  const double d = a * 0.02 - 1.0;
  const float r = static_cast<float>(px[0] * unitScale(depth));
  const float g = static_cast<float>(px[1] * unitScale(depth));
  const float b = static_cast<float>(px[2] * unitScale(depth));
  const float V = std::max(r, std::max(g, b));
  const float D = V - std::min(r, std::min(g, b));
  float S = 0.0f, H = 0.0f;
  if (D != 0.0f) {
    S = D / V;
    const float k = 1.0f / D;
    const float rc = (V - r) * 60.0f * k;
    const float gc = (V - g) * 60.0f * k;
    const float bc = (V - b) * 60.0f * k;
    if (V == r)
      H = bc - gc;
    else if (V == g)
      H = 120.0f - bc + rc;
    else
      H = 240.0f - rc + gc;
    if (H < 0.0f) H += 360.0f;
  }
  float hue = std::fmod(static_cast<float>(H + 360.0 + d * 180.0), 360.0f);
  if (hue < 0.0f) hue += 360.0f + 360.0f * std::trunc(-hue / 360.0f);
  if (hue >= 360.0f) hue -= 360.0f * std::trunc(hue / 360.0f);
  const float M = static_cast<float>(full);
  if (S == 0.0f) {
    px[0] = px[1] = px[2] = stored(V * M, full);
    return;
  }
  const float h6 = static_cast<float>(hue / 360.0) * 6.0f;
  const float i = std::floor(h6);
  const float f = h6 - i;
  const float p = V * (1.0f - S), q = V * (1.0f - f * S), t = V * (1.0f - (1.0f - f) * S);
  float out[3];
  if (i == 0.0f) {
    out[0] = V, out[1] = t, out[2] = p;
  } else if (i == 1.0f) {
    out[0] = q, out[1] = V, out[2] = p;
  } else if (i == 2.0f) {
    out[0] = p, out[1] = V, out[2] = t;
  } else if (i == 3.0f) {
    out[0] = p, out[1] = q, out[2] = V;
  } else if (i == 4.0f) {
    out[0] = t, out[1] = p, out[2] = V;
  } else {
    out[0] = V, out[1] = p, out[2] = q;
  }
  for (int c = 0; c < 3; ++c) px[c] = stored(out[c] * M, full);
}

void refSaturationPixel(int* px, double a, int depth) {
  const int full = fullScale(depth);
  double s = a * 0.02;
  if (s > 1.0) s = 1.0 / (2.0 - static_cast<float>(std::min(s, 1.99999)));
  const double r = px[0], g = px[1], b = px[2];
  const double L = std::sqrt(0.299 * (r * r) + 0.587 * (g * g) + 0.114 * (b * b));
  for (int c = 0; c < 3; ++c) px[c] = stored(L + (px[c] - L) * s, full);
}

int refExposureSample(int x, double a, int depth) {
  const int M = fullScale(depth);
  const double e = a * 0.02;
  const double g = e >= 1.0 ? 1.0 / (2.0 - e) : 1.0 / e;
  const float Mf = static_cast<float>(M);
  if (e == 0.0) return 0;
  if (e > 1.0)
    return stored(Mf - Mf * std::pow(static_cast<float>(M - std::max(x, 1)) / Mf,
                                     static_cast<float>(g)), M);
  return stored(Mf * std::pow(static_cast<float>(std::min(x, M - 1)) / Mf, static_cast<float>(g)),
                M);
}

int refContrastSample(int x, double a, double origin, int depth) {
  const int M = fullScale(depth);
  double k = a * 0.02;
  if (k > 1.0) k = 1.0 / (2.0 - static_cast<float>(std::min(k, 1.99999)));
  const int o = static_cast<int>(origin * (depth == D8 ? 2.5500000000000003 : 655.35));
  const int H = M - o;
  if (x > o) return stored(M - H * std::pow(static_cast<double>(M - x) / H, k), M);
  if (x < o) return stored(o * std::pow(static_cast<double>(x) / o, k), M);
  return x;
}

// The whole adjustment on every pixel of a region of an image, by the
// reference above.
enum class Kind { HueShift, Saturation, Exposure, Contrast };

void refApply(IntImage& img, Kind kind, double a, const IntImage::Bounds& r) {
  if (!std::isfinite(a)) return;
  const int depth = img.bitDepth;
  const int colour = std::min(img.channels, 3);
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      const size_t o = img.sampleOffset(x, y);
      int s[4];
      for (int c = 0; c < colour; ++c) s[c] = depth == D8 ? img.data[o + c] : img.data16()[o + c];
      switch (kind) {
        case Kind::HueShift: refHueShiftPixel(s, a, depth); break;
        case Kind::Saturation: refSaturationPixel(s, a, depth); break;
        case Kind::Exposure:
          if (a * 0.02 != 1.0)
            for (int c = 0; c < colour; ++c) s[c] = refExposureSample(s[c], a, depth);
          break;
        case Kind::Contrast:
          if (a != 50.0)
            for (int c = 0; c < colour; ++c) s[c] = refContrastSample(s[c], a, 35.0, depth);
          break;
      }
      for (int c = 0; c < colour; ++c) {
        if (depth == D8)
          img.data[o + c] = static_cast<uint8_t>(s[c]);
        else
          img.data16()[o + c] = static_cast<uint16_t>(s[c]);
      }
    }
  if (kind == Kind::Exposure && a * 0.02 < 1.0) {
    const double amount =
        50.0 * std::pow(static_cast<float>(1.0 - std::fabs(a * 0.02 - 1.0)), 0.4f);
    refApply(img, Kind::Saturation, amount, r);
  }
}

// The adjustment under test, at a kernel level where the adjustment has one.
void modApply(IntImage& img, Kind kind, double a, const IntImage::Bounds* region,
              const qb::KernelLevel* level = nullptr) {
  switch (kind) {
    case Kind::HueShift: {
      IntImageModHueShift mod(a);
      level ? mod.applyAtLevel(&img, region, *level) : mod.apply(&img, region);
      break;
    }
    case Kind::Saturation: {
      IntImageModSaturation mod(a);
      level ? mod.applyAtLevel(&img, region, *level) : mod.apply(&img, region);
      break;
    }
    case Kind::Exposure: IntImageModExposure(a).apply(&img, region); break;
    case Kind::Contrast: IntImageModContrast(a, 35.0).apply(&img, region); break;
  }
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::HueShift: return "hue shift";
    case Kind::Saturation: return "saturation";
    case Kind::Exposure: return "exposure";
    case Kind::Contrast: return "contrast";
  }
  return "";
}

// Random pixels with plenty of ties: a channel is often 0, full scale or the
// same value as another channel, so greys, primaries and equal maxima (the
// hue's sector choice) all occur at both depths.
IntImage tiedRandomImage(int w, int h, int format, int depth, unsigned seed) {
  IntImage img(w, h, format, depth);
  std::mt19937 rng(seed);
  const int full = fullScale(depth);
  std::uniform_int_distribution<int> sample(0, full), pick(0, 7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Samples s(size_t(img.channels));
      const int shared = sample(rng);
      for (int& v : s) {
        const int p = pick(rng);
        v = p == 0 ? 0 : p == 1 ? full : p == 2 ? shared : sample(rng);
      }
      setSamples(img, x, y, s);
    }
  return img;
}

std::vector<qb::KernelLevel> supportedLevels() {
  std::vector<qb::KernelLevel> levels{qb::KernelLevel::Portable};
  if (qb::kernelLevelSupported(qb::KernelLevel::Avx2Fma)) levels.push_back(qb::KernelLevel::Avx2Fma);
  return levels;
}

// ---- Every adjustment against the reference, bit for bit ----

// 200,000 pixels per depth (a row width that leaves a tail after the
// eight-pixel steps): hue shift and saturation through each kernel level the
// CPU has (portable and the AVX2 clone), exposure and contrast through their
// sample tables (more samples than table entries; smaller regions compute
// each sample, which the region and one-channel tests below compare).
TEST(IntImageModTest, EveryPathMatchesTheStepByStepArithmetic) {
  const std::vector<std::pair<Kind, std::vector<double>>> cases = {
      {Kind::HueShift, {0.0, 37.3, 100.0}},
      {Kind::Saturation, {0.0, 37.3, 100.0}},
      {Kind::Exposure, {0.0, 25.0, 81.7, 100.0}},
      {Kind::Contrast, {30.0, 100.0}},
  };
  for (int depth : {D8, D16}) {
    const IntImage in = tiedRandomImage(501, 400, RGBA, depth, 5 + unsigned(depth));
    const IntImage::Bounds whole{0, 0, in.width, in.height};
    for (const auto& c : cases)
      for (double a : c.second) {
        SCOPED_TRACE(std::string(kindName(c.first)) + " " + std::to_string(a) + " depth " +
                     std::to_string(depth));
        IntImage expected = in;
        refApply(expected, c.first, a, whole);
        if (c.first == Kind::HueShift || c.first == Kind::Saturation) {
          for (qb::KernelLevel level : supportedLevels()) {
            IntImage out = in;
            modApply(out, c.first, a, nullptr, &level);
            ASSERT_TRUE(sameImage(expected, out)) << "level " << int(level);
          }
        } else {
          IntImage out = in;
          modApply(out, c.first, a, nullptr);
          ASSERT_TRUE(sameImage(expected, out));
        }
      }
  }
}

// Pixel art repeats a few colours: at both depths most pixels of a hue shift
// or a darkening are answered from the per-colour memo, which must give what
// converting each pixel gives, and must not carry results from one amount or
// adjustment over to the next.
TEST(IntImageModTest, RepeatedColoursThroughTheMemo) {
  for (int depth : {D8, D16}) {
    const IntImage palette = tiedRandomImage(7, 1, RGBA, depth, 31);
    for (int format : {RGBA, RGB}) {
      SCOPED_TRACE("depth " + std::to_string(depth) + " format " + std::to_string(format));
      IntImage img(300, 40, format, depth);
      std::mt19937 rng(2);
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          Samples s = samplesAt(palette, int(rng() % 7), 0);
          s.resize(size_t(img.channels));
          setSamples(img, x, y, s);
        }
      // Hue shift, and exposure darker with its saturation pass.
      for (Kind kind : {Kind::HueShift, Kind::Exposure})
        for (double a : {20.0, 70.0, 20.0, 3.0})
          for (qb::KernelLevel level : supportedLevels()) {
            IntImage expected = img, out = img;
            refApply(expected, kind, a, {0, 0, img.width, img.height});
            modApply(out, kind, a, nullptr, &level);
            EXPECT_TRUE(sameImage(expected, out)) << kindName(kind) << " " << a;
          }
    }
  }
}

// Three-channel images take the per-pixel path; amounts beyond the limits
// (-50, 150, and far beyond, where the hue sum leaves the vector kernel's
// range) are applied as written without undefined behaviour, and a NaN amount
// changes nothing.
TEST(IntImageModTest, RgbImagesAndAmountsOutsideTheLimits) {
  for (int depth : {D8, D16}) {
    const IntImage rgba = tiedRandomImage(37, 23, RGBA, depth, 11);
    const IntImage rgb = tiedRandomImage(37, 23, RGB, depth, 12);
    for (Kind kind : {Kind::HueShift, Kind::Saturation, Kind::Exposure, Kind::Contrast}) {
      for (double a : {-50.0, 150.0, 1e6, -1e300, 62.5}) {
        for (const IntImage* in : {&rgba, &rgb}) {
          SCOPED_TRACE(std::string(kindName(kind)) + " " + std::to_string(a) + " channels " +
                       std::to_string(in->channels));
          IntImage expected = *in;
          refApply(expected, kind, a, {0, 0, in->width, in->height});
          for (qb::KernelLevel level : supportedLevels()) {
            IntImage out = *in;
            modApply(out, kind, a, nullptr, &level);
            EXPECT_TRUE(sameImage(expected, out));
          }
        }
      }
      IntImage out = rgba;
      modApply(out, kind, std::numeric_limits<double>::quiet_NaN(), nullptr);
      EXPECT_TRUE(sameImage(rgba, out)) << kindName(kind);
      modApply(out, kind, std::numeric_limits<double>::infinity(), nullptr);
      EXPECT_TRUE(sameImage(rgba, out)) << kindName(kind);
    }
  }
}

}  // namespace

namespace {

IntImage greyRamp(int depth) {
  IntImage img(256, 1, RGBA, depth);
  const int step = depth == D8 ? 1 : 257;
  for (int x = 0; x < 256; ++x) setSamples(img, x, 0, {x * step, x * step, x * step, 255 - x});
  return img;
}

Samples colourOf(const IntImage& img, int x, int y) {
  Samples s = samplesAt(img, x, y);
  s.resize(3);
  return s;
}

TEST(IntImageModTest, NamesItemsAndOwnership) {
  IntImageModContrast contrast(12.5, 35.0);
  EXPECT_EQ("Contrast", contrast.name);
  ASSERT_EQ(2u, contrast.parameters.size());
  EXPECT_EQ(contrast.amountItem, contrast.parameters[0]);
  EXPECT_EQ(contrast.originItem, contrast.parameters[1]);
  EXPECT_EQ("Contrast Origin", contrast.originItem->name);
  EXPECT_EQ(0.299, contrast.lumaWeights[0]);
  EXPECT_EQ(0.587, contrast.lumaWeights[1]);
  EXPECT_EQ(0.114, contrast.lumaWeights[2]);
  EXPECT_EQ(1, contrast.ownsParameters);
  struct Case {
    IntImageMod* mod;
    MultiData* amount;
    const char* name;
  };
  IntImageModHueShift hue(10.0);
  IntImageModSaturation saturation(20.0);
  IntImageModExposure exposure(30.0);
  for (const Case& c : {Case{&hue, hue.amountItem, "Hue Shift"},
                        Case{&saturation, saturation.amountItem, "Saturation"},
                        Case{&exposure, exposure.amountItem, "Exposure"},
                        Case{&contrast, contrast.amountItem, "Contrast"}}) {
    EXPECT_EQ(c.name, c.mod->name);
    EXPECT_EQ(c.amount, c.mod->parameters[0]);
    EXPECT_EQ("Amount", c.amount->name);
    EXPECT_FALSE(c.amount->hidden);
    const auto* v = std::get_if<MultiDataDoubleWithLimits>(&c.amount->value);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(0.0, v->min);
    EXPECT_EQ(100.0, v->max);
  }
  EXPECT_EQ(12.5, std::get<MultiDataDoubleWithLimits>(contrast.amountItem->value).value);
  EXPECT_EQ(35.0, std::get<MultiDataDoubleWithLimits>(contrast.originItem->value).value);

  // Added items are appended and deleted with the adjustment (the leak checker
  // watches); without ownership they outlive it.
  MultiData* extra = new MultiData("Extra", true);
  EXPECT_EQ(extra, hue.addParameter(extra));
  EXPECT_EQ(extra, hue.parameters.back());
  MultiData kept("Kept", false);
  {
    IntImageModSaturation borrowed(50.0);
    borrowed.addParameter(&kept);
    delete borrowed.parameters[0];
    borrowed.parameters.erase(borrowed.parameters.begin());
    borrowed.ownsParameters = 0;
  }
  EXPECT_EQ("Kept", kept.name);
}

TEST(IntImageModTest, NeutralAmountsKeepGreysAndTheExtremesBehave) {
  for (int depth : {D8, D16}) {
    SCOPED_TRACE(depth);
    const int M = fullScale(depth);
    const IntImage ramp = greyRamp(depth);
    for (Kind kind : {Kind::HueShift, Kind::Saturation, Kind::Exposure, Kind::Contrast}) {
      IntImage out = ramp;
      modApply(out, kind, 50.0, nullptr);
      EXPECT_TRUE(sameImage(ramp, out)) << kindName(kind);
    }

    const IntImage colours = tiedRandomImage(13, 5, RGBA, depth, 3);
    IntImage dark = colours, bright = colours;
    modApply(dark, Kind::Exposure, 0.0, nullptr);
    modApply(bright, Kind::Exposure, 100.0, nullptr);
    for (int y = 0; y < colours.height; ++y)
      for (int x = 0; x < colours.width; ++x) {
        const int alpha = samplesAt(colours, x, y)[3];
        EXPECT_EQ((Samples{0, 0, 0, alpha}), samplesAt(dark, x, y));
        EXPECT_EQ((Samples{M, M, M, alpha}), samplesAt(bright, x, y));
      }

    // Red turns half way round to cyan either way.
    for (double a : {0.0, 100.0}) {
      IntImage red = filledImage(9, 2, RGBA, depth, {M, 0, 0, 7});
      modApply(red, Kind::HueShift, a, nullptr);
      EXPECT_EQ((Samples{0, M, M, 7}), samplesAt(red, 8, 1)) << a;
    }

    // Contrast 100 splits at the pivot of origin 35 (an exponent of about
    // 100000 sends everything an 8-bit step away from it to the ends).
    const int pivot = depth == D8 ? 89 : 22937;
    const int step = depth == D8 ? 1 : 257;
    IntImage split(5, 1, RGB, depth);
    for (int x = 0; x < 5; ++x) setSamples(split, x, 0, {pivot - step, pivot, pivot + step});
    setSamples(split, 4, 0, {0, M, 1});
    modApply(split, Kind::Contrast, 100.0, nullptr);
    EXPECT_EQ((Samples{0, pivot, M}), samplesAt(split, 0, 0));
    EXPECT_EQ((Samples{0, M, 0}), samplesAt(split, 4, 0));

    // Saturation 0: the luma grey, truncated.
    IntImage grey = filledImage(3, 1, RGBA, depth, {M, M / 2, M / 5, 1});
    modApply(grey, Kind::Saturation, 0.0, nullptr);
    const double r = M, g = M / 2, b = M / 5;
    const int luma = int(std::sqrt(0.299 * (r * r) + 0.587 * (g * g) + 0.114 * (b * b)));
    EXPECT_EQ((Samples{luma, luma, luma, 1}), samplesAt(grey, 2, 0));
  }
}

// The worked values at 8 bits: white darkened by exposure 25 is taken as 254
// and becomes trunc(255 (254/255)^2) = 253; saturation 0 sends the grey
// levels 1, 2 and 4 one lower.
TEST(IntImageModTest, WorkedValuesAtEightBits) {
  IntImage white = filledImage(2, 2, RGBA, D8, {255, 255, 255, 255});
  modApply(white, Kind::Exposure, 25.0, nullptr);
  EXPECT_EQ((Samples{253, 253, 253, 255}), samplesAt(white, 1, 1));

  IntImage greys = greyRamp(D8);
  modApply(greys, Kind::Saturation, 0.0, nullptr);
  EXPECT_EQ((Samples{0, 0, 0}), colourOf(greys, 1, 0));
  EXPECT_EQ((Samples{1, 1, 1}), colourOf(greys, 2, 0));
  EXPECT_EQ((Samples{3, 3, 3}), colourOf(greys, 4, 0));
}

// Only the region changes; a region reaching outside the image is clipped to
// it, and one wholly outside or empty changes nothing.
TEST(IntImageModTest, RegionsAreClippedToTheImage) {
  for (int depth : {D8, D16}) {
    const IntImage in = tiedRandomImage(20, 12, RGBA, depth, 21);
    for (Kind kind : {Kind::HueShift, Kind::Saturation, Kind::Exposure, Kind::Contrast}) {
      SCOPED_TRACE(kindName(kind));
      const double a = 80.0;
      const IntImage::Bounds inside{4, 3, 9, 5};
      IntImage expected = in, out = in;
      refApply(expected, kind, a, inside);
      modApply(out, kind, a, &inside);
      EXPECT_TRUE(sameImage(expected, out));

      const IntImage::Bounds reaching{-5, 8, 30, 100};
      expected = in, out = in;
      refApply(expected, kind, a, {0, 8, 20, 4});
      modApply(out, kind, a, &reaching);
      EXPECT_TRUE(sameImage(expected, out));

      const int32_t big = std::numeric_limits<int32_t>::max();
      for (const IntImage::Bounds& none : {IntImage::Bounds{20, 0, 5, 5},
                                           IntImage::Bounds{-8, 2, 8, 3},
                                           IntImage::Bounds{2, 2, 0, 3},
                                           IntImage::Bounds{big, big, big, big}}) {
        out = in;
        modApply(out, kind, a, &none);
        EXPECT_TRUE(sameImage(in, out));
      }
    }
  }
}

// Grey images hold one sample per pixel: hue shift and saturation leave them
// alone, exposure and contrast work on the one channel.
TEST(IntImageModTest, OneChannelImages) {
  for (int depth : {D8, D16}) {
    const IntImage in = tiedRandomImage(7, 5, MONO, depth, 8);
    for (Kind kind : {Kind::HueShift, Kind::Saturation, Kind::Exposure, Kind::Contrast}) {
      IntImage out = in;
      modApply(out, kind, 20.0, nullptr);
      if (kind == Kind::HueShift || kind == Kind::Saturation) {
        EXPECT_TRUE(sameImage(in, out)) << kindName(kind);
      } else {
        IntImage expected = in;
        for (int y = 0; y < in.height; ++y)
          for (int x = 0; x < in.width; ++x) {
            const int v = samplesAt(in, x, y)[0];
            setSamples(expected, x, y,
                       {kind == Kind::Exposure ? refExposureSample(v, 20.0, depth)
                                               : refContrastSample(v, 20.0, 35.0, depth)});
          }
        EXPECT_TRUE(sameImage(expected, out)) << kindName(kind);
        EXPECT_FALSE(sameImage(in, out)) << kindName(kind);
      }
    }
  }
  IntImage empty;
  modApply(empty, Kind::HueShift, 10.0, nullptr);
  EXPECT_EQ(nullptr, empty.data);
}

}  // namespace
