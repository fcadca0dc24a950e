/*
 * Tests the Dither effect (type 11, version 2). It picks, for every pixel, a cell of a repeating
 * pattern: five fixed patterns, a hash-based "Random", or a custom picture whose alphas act as
 * weights. It mixes the one or two list colours by that cell, blends the result over the pixel
 * through blendPixelRGBA8 at the pixel's alpha, then mixes back toward the pixel by amount.
 * "isrelative" anchors the pattern at the content's smallest visible column and row. Choosing the
 * last style starts a file request: wantsFile reports it, and fileChosen stores the loaded picture
 * as 8-bit RGBA in the asking keyframe. Version 1, checked at the end, allows an empty colour list
 * and writes colours over RGB while keeping alpha.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/ImageEffectDither2.h"
#include "std_core/BlendModes.h"
#include "std_core/ImageFile.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"
#include "support/PixelRowSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

const DoubleColor kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1);

// The frame argument lets tests fill the colour list of a later keyframe.
void setColors(ImageEffect& e, const std::vector<DoubleColor>& colors, int frame = 0) {
  e.getParamPointerAtFrame("color", frame)->setColorListValColors(colors);
}
void setStyle(ImageEffect& e, int style) {
  e.getParamPointerAtFrame("style", 0)->setChoiceValIndex(style);
}
void setBlend(ImageEffect& e, int mode) { e.getParamPointerAtFrame("blend", 0)->setChoiceValIndex(mode); }
void setAmount(ImageEffect& e, double amount) {
  e.getParamPointerAtFrame("amount", 0)->setDoubleVal(amount);
}
void setRelative(ImageEffect& e, bool on) { e.getParamPointerAtFrame("isrelative", 0)->setBoolVal(on); }
// Stores the picture in the "customimage" parameter in force at the given frame.
void setCustom(ImageEffect& e, const IntImage& picture, int frame = 0) {
  e.getParamPointerAtFrame("customimage", frame)->setImageVal(picture);
}
// Returns a reference into the effect's own parameter, so it reflects later changes.
const IntImage& customAt(ImageEffect& e, int frame) {
  return e.getParamPointerAtFrame("customimage", frame)->getImageVal();
}

Samples pixel(const IntImage& img, int x, int y) { return samplesAt(img, x, y); }

// Set cells of the five built-in patterns, as (w, h, rows of '#' set / '.' clear).
struct PatternCase {
  int style;
  int w, h;
  std::vector<std::string> rows;
};
// Set-cell counts match the style names: 2/8 = 25%, 6/16 = 37.5%, 2/4 = 50%, 10/16 = 62.5% and 6/8
// = 75%.
const std::vector<PatternCase> kPatterns = {
    {0, 4, 2, {"..#.", "#..."}},
    {1, 4, 4, {"#.#.", ".#..", "#.#.", "...#"}},
    {2, 2, 2, {"#.", ".#"}},
    {3, 4, 4, {".#.#", "#.##", ".#.#", "###."}},
    {4, 4, 2, {"##.#", ".###"}},
};
bool isSet(const PatternCase& p, int x, int y) {
  // Tiles from (0, 0) by taking y % h and x % w; only valid for non-negative coordinates.
  return p.rows[size_t(y % p.h)][size_t(x % p.w)] == '#';
}

// An image of opaque and partly transparent pixels of differing colours.
IntImage visiblePattern(int w, int h, unsigned seed) {
  IntImage img = randomImage(w, h, RGBA, D8, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (img.data[img.sampleOffset(x, y) + 3] == 0) img.data[img.sampleOffset(x, y) + 3] = 77;
  return img;
}

}  // namespace

TEST(ImageEffectDither2Test, StoredForm) {
  ImageEffectDither2 e(false);
  EXPECT_EQ(11, e.getTypeId());
  EXPECT_STREQ("Dither", e.getName());
  EXPECT_EQ(2, e.getVersion());
  // No file request is pending at construction, and the request frame starts at 0.
  EXPECT_FALSE(e.fileRequested);
  EXPECT_EQ(0, e.fileKeyframeFrame);
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), e.blendModeIds);
  const std::vector<std::string> styles = {"25%", "37%",    "50%",    "63%",
                                           "75%", "Random", "Custom", "Choose Custom File..."};
  EXPECT_EQ(styles, e.styleNames);

  // The six parameters are checked by index below, so their order is part of the stored form.
  ASSERT_EQ(6, e.parameterCount());
  const std::vector<LxParameter>& p = e.keyframes[0].params;
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"color", "Colors"},  {"style", "Dither Style"},     {"blend", "Color Blend Mode"},
      {"amount", "Amount"}, {"isrelative", "Position Relative"}, {"customimage", "customimage"}};
  const std::vector<int> types = {LxParameter::TYPE_COLOR_LIST, LxParameter::TYPE_CHOICE,
                                  LxParameter::TYPE_CHOICE,     LxParameter::TYPE_DOUBLE,
                                  LxParameter::TYPE_BOOL,       LxParameter::TYPE_IMAGE};
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].first, p[i].name);
    EXPECT_EQ(keys[i].second, p[i].label);
    EXPECT_EQ(types[i], p[i].myType) << keys[i].first;
  }
  const ColorListValData& colors = p[0].getColorListValData();
  EXPECT_EQ(std::vector<DoubleColor>{kWhite}, colors.colors);
  EXPECT_TRUE(colors.editable);
  EXPECT_EQ(1, colors.minCount);
  // At most two colours, the set colour and the clear colour.
  EXPECT_EQ(2, colors.maxCount);
  EXPECT_EQ(styles, p[1].getChoiceValData().choices);
  EXPECT_EQ(0, p[1].getChoiceValIndex());
  std::vector<std::string> blendNames(blendModeNames, blendModeNames + kBlendModeCount);
  EXPECT_EQ(blendNames, p[2].getChoiceValData().choices);
  // The default blend choice reads "Opacity Mask", mode 11 in the test below.
  EXPECT_EQ("Opacity Mask", p[2].getChoiceValString());
  const DoubleValData& amount = p[3].getDoubleValData();
  EXPECT_EQ(1.0, amount.value);
  EXPECT_TRUE(amount.hasMin && amount.hasMax);
  EXPECT_EQ(0.0, amount.min);
  EXPECT_EQ(1.0, amount.max);
  EXPECT_EQ(2, p[3].displayHint);
  EXPECT_FALSE(p[4].getBoolVal());
  const IntImage& custom = p[5].getImageVal();
  // The empty custom picture still declares 4 channels at 8 bits, and its parameter is hidden.
  EXPECT_EQ(0, custom.width);
  EXPECT_EQ(0, custom.height);
  EXPECT_EQ(4, custom.channels);
  EXPECT_EQ(D8, custom.bitDepth);
  EXPECT_TRUE(p[5].hidden);

  // createNew returns an owned effect; it matches e in being disabled at frame 0 and in version.
  std::unique_ptr<ImageEffect> fresh(e.createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
  EXPECT_EQ(2, fresh->getVersion());
}

// Defaults ("25%", white, "Opacity Mask"): clear cells lose their alpha, set
// cells keep their colour and take the alpha the blend gives white at the
// pixel's own alpha.
TEST(ImageEffectDither2Test, DefaultsThinTheLayer) {
  // Alpha 1 covers nearly transparent input alongside 200 and fully opaque 255.
  for (int alpha : {255, 200, 1}) {
    SCOPED_TRACE(alpha);
    ImageEffectDither2 e(true);
    IntImage img = randomImage(9, 5, RGBA, D8, 3);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) img.data[img.sampleOffset(x, y) + 3] = uint8_t(alpha);
    const IntImage out = appliedAtFrame0(e, img);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 9; ++x) {
        Samples expected = pixel(img, x, y);
        // Set cells keep RGB and take the alpha that mode 11 gives white at the pixel's alpha;
        // clear cells drop to alpha 0.
        if (isSet(kPatterns[0], x, y)) {
          uint8_t p[4] = {uint8_t(expected[0]), uint8_t(expected[1]), uint8_t(expected[2]),
                          uint8_t(alpha)};
          blendPixelRGBA8(p, DoubleColor(1, 1, 1, alpha / 255.0), 11);
          expected[3] = p[3];
        } else {
          expected[3] = 0;
        }
        EXPECT_EQ(expected, pixel(out, x, y)) << x << "," << y;
      }
    }
    if (alpha == 255) {
      // (2, 0) is a set cell of "25%" ("..#." in row 0), so an opaque pixel keeps alpha 254 or
      // more there.
      EXPECT_GE(pixel(out, 2, 0)[3], 254);
    }
  }
}

// Every built-in pattern's set cells: with opaque red as set colour and a
// transparent clear colour in "Standard", set cells of an opaque image turn red
// and clear cells stay.
TEST(ImageEffectDither2Test, BuiltInPatternCells) {
  const IntImage img = filledImage(9, 9, RGBA, D8, {40, 90, 140, 255});
  for (const PatternCase& pc : kPatterns) {
    SCOPED_TRACE(pc.style);
    ImageEffectDither2 e(true);
    setStyle(e, pc.style);
    setBlend(e, 0);
    // With a single colour the clear colour is transparent, so in "Standard" the clear cells come
    // back unchanged.
    setColors(e, {kRed});
    const IntImage out = appliedAtFrame0(e, img);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x)
        EXPECT_EQ(isSet(pc, x, y) ? Samples({255, 0, 0, 255}) : Samples({40, 90, 140, 255}),
                  pixel(out, x, y))
            << x << "," << y;
  }
}

// Rows longer than the effect's runs of pixels keep the pattern going: a
// picture 3 cells wide over 600 columns, anchored at column 2.
TEST(ImageEffectDither2Test, PatternContinuesAlongLongRows) {
  IntImage picture = filledImage(3, 1, RGBA, D8, {0, 0, 0, 0});
  // data[3] is the alpha of cell 0; cells 1 and 2 stay at alpha 0.
  picture.data[3] = 255;  // cell 0 set
  ImageEffectDither2 e(true);
  setStyle(e, ImageEffectDither2::kStyleCustom);
  setCustom(e, picture);
  setBlend(e, 0);
  setColors(e, {kRed});
  setRelative(e, true);
  IntImage img = filledImage(600, 2, RGBA, D8, {40, 90, 140, 255});
  for (int y = 0; y < 2; ++y) {
    // Columns 0 and 1 are made transparent, so with isrelative the anchor is column 2 and set
    // cells fall at x = 2, 5, 8, … up to 599.
    setSamples(img, 0, y, {0, 0, 0, 0});
    setSamples(img, 1, y, {0, 0, 0, 0});
  }
  const IntImage out = appliedAtFrame0(e, img);
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 600; ++x)
      ASSERT_EQ((x - 2) % 3 == 0 ? Samples({255, 0, 0, 255}) : Samples({40, 90, 140, 255}),
                pixel(out, x, y))
          << x << "," << y;
}

// With a second colour the clear cells take it; colours mix by the weight
// t = cell alpha / 255 of a chosen picture, read repeated over the image.
TEST(ImageEffectDither2Test, CustomPatternWeightsMixTheTwoColours) {
  IntImage picture = filledImage(3, 2, RGBA, D8, {9, 9, 9, 0});
  // Cell alphas become the weights t = alpha / 255; for example 128 gives t ≈ 0.502.
  const int weights[2][3] = {{0, 128, 255}, {64, 255, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.data[picture.sampleOffset(x, y) + 3] = uint8_t(weights[y][x]);
  ImageEffectDither2 e(true);
  setStyle(e, ImageEffectDither2::kStyleCustom);
  setCustom(e, picture);
  // The clear colour is blue at half alpha, so the mixed alpha is t × 1 + (1 − t) × 0.5.
  setColors(e, {kRed, DoubleColor(0, 0, 1, 0.5)});
  setBlend(e, 0);
  const IntImage img = visiblePattern(7, 5, 8);
  const IntImage out = appliedAtFrame0(e, img);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const double t = weights[y % 2][x % 3] / 255.0;
      const Samples s = pixel(img, x, y);
      uint8_t p[4] = {uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2]), uint8_t(s[3])};
      // For t ≈ 0.502 the colour is (0.502, 0, 0.498) at alpha ≈ 0.751 × pixel alpha, blended in
      // Standard.
      blendPixelRGBA8(p, DoubleColor(t, 0, 1 - t, (t + 0.5 * (1 - t)) * (s[3] / 255.0)), 0);
      EXPECT_EQ(Samples({p[0], p[1], p[2], p[3]}), pixel(out, x, y)) << x << "," << y;
    }
  }
}

// "isrelative" anchors the pattern at the smallest visible column and,
// separately, the smallest visible row: moving the content moves the result
// with it. Without it the pattern stays put, and "Random" never moves.
TEST(ImageEffectDither2Test, RelativePositionFollowsTheContent) {
  // An L of visible pixels whose top row and left column come from different
  // pixels; everything else transparent.
  auto scene = [](int dx, int dy) {
    IntImage img = filledImage(16, 12, RGBA, D8, {0, 0, 0, 0});
    const IntImage content = visiblePattern(7, 6, 5);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 7; ++x)
        if (y == 0 ? x >= 4 : x < 3 || y == 5) setSamples(img, x + dx, y + dy, pixel(content, x, y));
    return img;
  };
  for (int style : {0, 1, 5, 6}) {
    SCOPED_TRACE(style);
    for (bool relative : {true, false}) {
      ImageEffectDither2 e(true);
      setStyle(e, style);
      setRelative(e, relative);
      setBlend(e, 0);
      setColors(e, {kRed, kBlue});
      setCustom(e, visiblePattern(3, 5, 9));
      const IntImage still = appliedAtFrame0(e, scene(0, 0));
      // The shift (3, 1) is not a multiple of any tile size used, so a pattern that stays put must
      // give a different result.
      const IntImage moved = appliedAtFrame0(e, scene(3, 1));
      bool same = true;
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) same = same && pixel(still, x, y) == pixel(moved, x + 3, y + 1);
      // Random hashes absolute coordinates, so it differs even when relative.
      EXPECT_EQ(relative && style != 5, same) << relative;
    }
  }
  // A layer without content keeps working (the anchor lies past the image).
  ImageEffectDither2 e(true);
  setRelative(e, true);
  setStyle(e, ImageEffectDither2::kStyleCustom);
  setCustom(e, visiblePattern(5, 3, 2));
  const IntImage empty = filledImage(6, 4, RGBA, D8, {1, 2, 3, 0});
  // With every pixel at alpha 0 there is no visible content to anchor to, and the image comes back
  // unchanged.
  EXPECT_TRUE(sameImage(empty, appliedAtFrame0(e, empty)));
}

// "Random": hit when the unit hash of x + 2939 y is above one half, the same
// at every frame and call.
TEST(ImageEffectDither2Test, RandomDependsOnlyOnXPlus2939Y) {
  ImageEffectDither2 e(true);
  setStyle(e, ImageEffectDither2::kStyleRandom);
  setBlend(e, 0);
  setColors(e, {kRed});
  // The second keyframe at frame 5 means frame 9 is read from a different keyframe than frame 0.
  e.setKeyframe(5, true, {});
  // 2945 is wider than 2939, so row 1 repeats the first six hashes of row 0 shifted by 2939, which
  // the loop after the scan checks.
  const IntImage img = filledImage(2945, 2, RGBA, D8, {40, 90, 140, 255});
  IntImage out = appliedAtFrame0(e, img);
  IntImage later = img;
  applyAt(e, later, 9);
  EXPECT_TRUE(sameImage(out, later));
  int hits = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2945; ++x) {
      const bool hit = qb::hashUnit(qb::hash31(uint32_t(x + 2939 * y))) > 0.5f;
      hits += hit;
      ASSERT_EQ(hit ? Samples({255, 0, 0, 255}) : Samples({40, 90, 140, 255}), pixel(out, x, y))
          << x << "," << y;
    }
  for (int x = 0; x < 6; ++x) EXPECT_EQ(pixel(out, x + 2939, 0), pixel(out, x, 1));
  // Of the 5890 pixels, between 1963 and 3926 (a third to two thirds) must be hits.
  EXPECT_GT(hits, 2 * 2945 / 3);
  EXPECT_LT(hits, 2 * 2 * 2945 / 3);
}

// amount 0 leaves the image; 0.5 gives trunc(0.5 blended + 0.5 copied) in
// every channel; values from files outside the ranges are tamed.
TEST(ImageEffectDither2Test, AmountMixesBackTowardsThePixel) {
  const IntImage img = visiblePattern(8, 4, 21);
  for (int mode : {0, 2, 5, 10, 11}) {
    SCOPED_TRACE(mode);
    ImageEffectDither2 e(true);
    setBlend(e, mode);
    // Style 2 is the checkerboard, so both colours occur.
    setStyle(e, 2);
    setColors(e, {DoubleColor(0.9, 0.3, 0.6, 0.8), DoubleColor(0.1, 0.7, 0.2, 0.6)});
    const IntImage full = appliedAtFrame0(e, img);
    setAmount(e, 0.0);
    EXPECT_TRUE(sameImage(img, appliedAtFrame0(e, img)));
    setAmount(e, 0.5);
    const IntImage half = appliedAtFrame0(e, img);
    // Amount 2 must equal amount 1.
    setAmount(e, 2.0);  // only an amount below 1 mixes
    EXPECT_TRUE(sameImage(full, appliedAtFrame0(e, img)));
    setAmount(e, -1.0);
    const IntImage negative = appliedAtFrame0(e, img);
    for (size_t i = 0; i < 8 * 4 * 4; ++i) {
      // Truncation, not rounding: full 200 and pixel 101 give 150.5 → 150.
      ASSERT_EQ(int(0.5 * full.data[i] + 0.5 * img.data[i]), half.data[i]) << i;
      // A negative amount extrapolates as 2 × pixel − full before qb::storeByte stores it.
      ASSERT_EQ(qb::storeByte(-1.0 * full.data[i] + 2.0 * img.data[i]), negative.data[i]) << i;
    }
  }
}

// Every blend mode gives, pixel by pixel, what blendPixelRGBA8 gives for the
// cell's colour at the pixel's alpha: transparent pixels and transparent clear
// colours included.
TEST(ImageEffectDither2Test, EveryModeBlendsTheCellColour) {
  // Random pixels include transparent ones, so the pixel's alpha scales the cell colour down to
  // zero.
  const IntImage img = randomImage(8, 6, RGBA, D8, 31);  // a quarter transparent
  const DoubleColor set(0.9, 0.3, 0.6, 0.8);
  for (const DoubleColor& clear : {DoubleColor(0.1, 0.7, 0.2, 0.0), DoubleColor(0.1, 0.7, 0.2, 0.6)})
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " clear alpha " << clear.a);
      ImageEffectDither2 e(true);
      setStyle(e, 2);
      setBlend(e, mode);
      setColors(e, {set, clear});
      const IntImage out = appliedAtFrame0(e, img);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
          const Samples s = pixel(img, x, y);
          uint8_t p[4] = {uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2]), uint8_t(s[3])};
          // Style 2 sets cells where x + y is even; odd cells take the clear colour.
          DoubleColor c = (x + y) % 2 ? clear : set;
          c.a = c.a * (s[3] / 255.0);
          blendPixelRGBA8(p, c, mode);
          ASSERT_EQ(Samples({p[0], p[1], p[2], p[3]}), pixel(out, x, y)) << x << "," << y;
        }
    }
}

TEST(ImageEffectDither2Test, StoredValuesOutsideTheirRanges) {
  const IntImage img = visiblePattern(8, 4, 4);
  ImageEffectDither2 e(true);
  setColors(e, {DoubleColor(0.9, 0.3, 0.6, 0.8)});
  setBlend(e, 0);
  const IntImage standard = appliedAtFrame0(e, img);
  // Blend ids outside 0..11 must act as Standard.
  for (int mode : {-1, 12, 99}) {
    setBlend(e, mode);
    EXPECT_TRUE(sameImage(standard, appliedAtFrame0(e, img))) << mode;
  }
  // Style 7 ("Choose Custom File..."), out-of-list and negative styles leave the image alone.
  for (int style : {-1, 7, 8, 1000}) {
    setStyle(e, style);
    EXPECT_TRUE(sameImage(img, appliedAtFrame0(e, img))) << style;
  }
  // NaN from a file: the amount is not below 1 (no mix) and NaN colours go
  // through the blend without faults.
  setStyle(e, 0);
  setBlend(e, 0);
  // A NaN amount is not below 1, so no mix back happens and the result equals the Standard output.
  setAmount(e, std::nan(""));
  EXPECT_TRUE(sameImage(standard, appliedAtFrame0(e, img)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  setColors(e, {DoubleColor(nan, nan, nan, nan), DoubleColor(nan, 0, 0, 1)});
  setAmount(e, 0.5);
  const IntImage once = appliedAtFrame0(e, img);
  // Only determinism is checked for NaN colours: two runs must give the same bytes.
  EXPECT_TRUE(sameImage(once, appliedAtFrame0(e, img)));
}

// Images and patterns the effect leaves alone.
TEST(ImageEffectDither2Test, UnchangedCases) {
  const IntImage rgba = visiblePattern(6, 3, 1);
  for (int version : {2, 1}) {
    SCOPED_TRACE(version);
    {
      ImageEffectDither2 e(true);
      e.setVersion(version);
      // RGB and 16-bit RGBA images and an empty image pass through unchanged in both versions.
      EXPECT_TRUE(sameImage(converted(rgba, RGB, D8), appliedAtFrame0(e, converted(rgba, RGB, D8))));
      EXPECT_TRUE(sameImage(converted(rgba, RGBA, D16), appliedAtFrame0(e, converted(rgba, RGBA, D16))));
      const IntImage none(0, 0, RGBA, D8);
      EXPECT_TRUE(sameImage(none, appliedAtFrame0(e, none)));
    }
    {
      ImageEffectDither2 off(false);
      off.setVersion(version);
      EXPECT_TRUE(sameImage(rgba, appliedAtFrame0(off, rgba)));
    }
    // "Custom" with no picture, or with one not stored as 8-bit RGBA.
    for (const IntImage& picture : {IntImage(0, 0, RGBA, D8), converted(visiblePattern(3, 3, 2), RGB, D8),
                                    converted(visiblePattern(3, 3, 2), RGBA, D16)}) {
      ImageEffectDither2 e(true);
      e.setVersion(version);
      setStyle(e, ImageEffectDither2::kStyleCustom);
      // Custom with an empty, RGB or 16-bit picture gives no pattern and leaves the image alone.
      setCustom(e, picture);
      EXPECT_TRUE(sameImage(rgba, appliedAtFrame0(e, rgba)));
    }
  }
}

// The picture of the keyframe in force is the pattern.
TEST(ImageEffectDither2Test, CustomPatternOfTheKeyframeInForce) {
  ImageEffectDither2 e(true);
  setStyle(e, ImageEffectDither2::kStyleCustom);
  setBlend(e, 0);
  setColors(e, {kRed});
  // An opaque 1 × 1 picture makes every cell set (t = 1), so frame 0 paints red.
  setCustom(e, filledImage(1, 1, RGBA, D8, {0, 0, 0, 255}));
  e.setKeyframe(10, true, {});
  // Keyframe 10 gets a transparent cell (t = 0): the clear colour of a one-colour list, so frame
  // 10 leaves the image.
  setCustom(e, filledImage(1, 1, RGBA, D8, {0, 0, 0, 0}), 10);
  const IntImage img = filledImage(2, 2, RGBA, D8, {40, 90, 140, 255});
  IntImage early = img, late = img;
  applyAt(e, early, 9);
  applyAt(e, late, 10);
  EXPECT_TRUE(sameImage(filledImage(2, 2, RGBA, D8, {255, 0, 0, 255}), early));
  EXPECT_TRUE(sameImage(img, late));
}

// ---- the file request -------------------------------------------------------

class DitherFileRequestTest : public ::testing::Test {
 protected:
  // Gives the saved picture files a folder of their own.
  TempFolder folder;
  ImageEffectDither2 e{true};
  // Counts calls to the style parameter's onChange.
  int callbacks = 0;

  // Picks "Choose Custom File..." in the style of keyframe k.
  void chooseFileIn(size_t k) {
    LxParameter& style = e.keyframes[k].params[1];
    style.onChange = [this] { ++callbacks; };
    // Writes index 7 straight into the value, so parameterChanged sees "Choose Custom File...".
    style.value = ChoiceValData{style.getChoiceValData().choices, 7};
    e.parameterChanged(&style);
  }
};

TEST_F(DitherFileRequestTest, ChoosingAFileAsksForOneAndCancelEmptiesThePattern) {
  setCustom(e, visiblePattern(2, 2, 3));
  // Without a pending request, wantsFile returns false and leaves the filter list as it was.
  std::vector<std::string> types = {"kept"};
  EXPECT_FALSE(e.wantsFile(&types));
  EXPECT_EQ(std::vector<std::string>{"kept"}, types);

  // Other parameters and other styles start nothing.
  LxParameter& blend = e.keyframes[0].params[2];
  // A blend change and a switch to "Random" must not start a request.
  blend.setChoiceValIndex(7);
  e.parameterChanged(&blend);
  e.keyframes[0].params[1].setChoiceValIndex(5);
  e.parameterChanged(&e.keyframes[0].params[1]);
  EXPECT_FALSE(e.wantsFile(nullptr));

  chooseFileIn(0);
  // After the request the style falls back to Custom (6), and onChange has fired once.
  EXPECT_EQ(6, e.keyframes[0].params[1].getChoiceValIndex());
  EXPECT_EQ(1, callbacks);
  EXPECT_EQ(0, e.fileKeyframeFrame);
  EXPECT_TRUE(e.wantsFile(nullptr));
  EXPECT_TRUE(e.wantsFile(&types));
  std::vector<std::string> expected = {"kept"};
  // The expected list is the caller's entries followed by the image filters.
  getImageFileTypeFilters(&expected, nullptr);
  EXPECT_EQ(expected, types);

  // An empty path cancels: the request ends, the picture is emptied with null data, and the style
  // stays Custom.
  e.fileChosen("");
  EXPECT_FALSE(e.wantsFile(nullptr));
  EXPECT_EQ(0, customAt(e, 0).width);
  EXPECT_EQ(0, customAt(e, 0).height);
  EXPECT_EQ(nullptr, customAt(e, 0).data);
  EXPECT_EQ(6, e.keyframes[0].params[1].getChoiceValIndex());
  const IntImage img = visiblePattern(5, 5, 6);
  // An empty Custom picture gives an unchanged image.
  EXPECT_TRUE(sameImage(img, appliedAtFrame0(e, img)));
}

// A picture goes to the keyframe whose style asked for it, as 8-bit RGBA,
// whatever its own format and depth; one that does not load changes nothing.
TEST_F(DitherFileRequestTest, ChosenPictureBecomesAn8BitRgbaPattern) {
  // Keyframes at frames 0, 10 and 20, so keyframes[1] is frame 10.
  e.setKeyframe(10, true, {});
  e.setKeyframe(20, true, {});
  const IntImage rgb = converted(visiblePattern(5, 3, 11), RGB, D8);
  const IntImage deep = visiblePattern(4, 2, 12);
  const IntImage deep16 = converted(deep, RGBA, D16);
  ImageSaveOptions sixteen;
  sixteen.bitsPerChannel = 16;
  ASSERT_TRUE(saveImageFile(folder.path("rgb.png"), &rgb, nullptr, 100));
  ASSERT_TRUE(saveImageFile(folder.path("deep.png"), &deep16, &sixteen, 100));
  // A file with the right extension but no image in it.
  std::ofstream(folder.path("broken.png")) << "not a picture";

  struct Case {
    std::string file;
    IntImage expected;
  };
  // deep.png loads back as deep because the 16-bit file came from 8-bit values. broken and missing
  // keep the picture from the case before, so the case order matters.
  const std::vector<Case> cases = {{"rgb.png", converted(rgb, RGBA, D8)},
                                   {"deep.png", deep},
                                   {"broken.png", deep},
                                   {"missing.png", deep}};
  {
    IntImage check;
    ASSERT_TRUE(loadImageFile(folder.path("rgb.png"), &check));
    ASSERT_EQ(RGB, check.pixelFormat);
    // Confirms the files really load as RGB and as 16-bit, so the conversion to 8-bit RGBA is
    // exercised.
    ASSERT_TRUE(loadImageFile(folder.path("deep.png"), &check));
    ASSERT_EQ(D16, check.bitDepth);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    chooseFileIn(1);
    EXPECT_EQ(10, e.fileKeyframeFrame);
    e.fileChosen(folder.path(c.file));
    EXPECT_FALSE(e.wantsFile(nullptr));
    EXPECT_TRUE(sameImage(c.expected, customAt(e, 10)));
    EXPECT_EQ(0, customAt(e, 0).width);
    // The other keyframes' pictures stay empty.
    EXPECT_EQ(0, customAt(e, 20).width);
  }
  // The stored picture works as a pattern (its alphas are all 255 for RGB).
  chooseFileIn(1);
  e.fileChosen(folder.path("rgb.png"));
  setColors(e, {kRed}, 10);
  // keyframes[1].params[2] is the blend of frame 10; 0 is Standard.
  e.keyframes[1].params[2].setChoiceValIndex(0);
  const IntImage img = filledImage(6, 4, RGBA, D8, {1, 2, 3, 255});
  IntImage out = img;
  applyAt(e, out, 10);
  // An RGB picture converts with every alpha 255, so every cell is set and the whole image turns
  // red.
  EXPECT_TRUE(sameImage(filledImage(6, 4, RGBA, D8, {255, 0, 0, 255}), out));
}

// ---- version 1 --------------------------------------------------------------

TEST(ImageEffectDither2Test, Version1TakesAnEmptyColourListInEveryKeyframe) {
  ImageEffectDither2 e(true);
  e.setKeyframe(4, true, {});
  // setVersion(1) prints a line, captured here and compared.
  testing::internal::CaptureStdout();
  e.setVersion(1);
  EXPECT_EQ("set dither version to 1\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, e.getVersion());
  for (const EffectKeyframe& k : e.keyframes) {
    const LxParameter& color = k.params[0];
    EXPECT_EQ("color", color.name);
    EXPECT_EQ("Colors", color.label);
    const ColorListValData& list = color.getColorListValData();
    EXPECT_TRUE(list.colors.empty());
    EXPECT_TRUE(list.editable);
    // Version 1 allows zero colours (minCount 0) and empties the list in each keyframe.
    EXPECT_EQ(0, list.minCount);
    EXPECT_EQ(2, list.maxCount);
  }
  // The copy keeps version 1 and the empty list.
  std::unique_ptr<ImageEffect> copy(copyEffect(e));
  EXPECT_EQ(1, copy->getVersion());
  EXPECT_TRUE(copy->keyframes[0].params[0].getColorListValColors().empty());
}

// No colours and "50%": a checkerboard of cleared pixels, the rest exact.
TEST(ImageEffectDither2Test, Version1WithoutColoursClearsAlpha) {
  ImageEffectDither2 e(true);
  e.setVersion(1);
  setStyle(e, 2);
  const IntImage img = visiblePattern(7, 5, 13);
  const IntImage out = appliedAtFrame0(e, img);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      Samples expected = pixel(img, x, y);
      // Odd x + y are the clear cells of "50%", so only they lose alpha.
      if ((x + y) % 2) expected[3] = 0;
      EXPECT_EQ(expected, pixel(out, x, y)) << x << "," << y;
    }
}

// Patterns with colours: the first colour on clear cells, the own colour (one
// colour) or the second (two) on set cells, weights in between mixed in
// single precision; alpha stays.
TEST(ImageEffectDither2Test, Version1PatternsPutTheFirstColourOnClearCells) {
  IntImage picture = filledImage(2, 1, RGBA, D8, {0, 0, 0, 0});
  // data[7] is the alpha of cell 1, weight 100; cell 0 stays at weight 0.
  picture.data[7] = 100;
  const IntImage img = visiblePattern(6, 3, 14);
  for (size_t count : {1u, 2u}) {
    SCOPED_TRACE(count);
    ImageEffectDither2 e(true);
    e.setVersion(1);
    // The first colour's alpha is 0, yet clear cells take its RGB (0.2 × 255 = 51 …) and keep the
    // pixel's alpha.
    const std::vector<DoubleColor> colors = {DoubleColor(0.2, 0.4, 0.6, 0.0), kBlue};
    setColors(e, std::vector<DoubleColor>(colors.begin(), colors.begin() + count));
    setStyle(e, 0);
    IntImage out = appliedAtFrame0(e, img);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) {
        Samples expected = pixel(img, x, y);
        if (!isSet(kPatterns[0], x, y))
          expected = {51, 102, 153, expected[3]};
        else if (count == 2)
          expected = {0, 0, 255, expected[3]};
        EXPECT_EQ(expected, pixel(out, x, y)) << x << "," << y;
      }
    setStyle(e, ImageEffectDither2::kStyleCustom);
    setCustom(e, picture);
    out = appliedAtFrame0(e, img);
    // t = 100 / 255 ≈ 0.392 for the odd columns checked below.
    const float t = 100.0f / 255.0f;
    const float a[3] = {qb::colorTo255(0.2), qb::colorTo255(0.4), qb::colorTo255(0.6)};
    const float b[3] = {0, 0, 255};
    for (int y = 0; y < 3; ++y)
      for (int x = 1; x < 6; x += 2) {
        const Samples s = pixel(img, x, y);
        Samples expected = s;
        for (int k = 0; k < 3; ++k)
          expected[size_t(k)] = int((1.0f - t) * a[k] + t * (count == 1 ? float(s[size_t(k)]) : b[k]));
        EXPECT_EQ(expected, pixel(out, x, y)) << x << "," << y;
      }
  }
}

// "Random" touches visible pixels only: hits take A (or lose alpha without
// colours); with two colours the other pixels take B.
TEST(ImageEffectDither2Test, Version1Random) {
  IntImage img = visiblePattern(40, 3, 15);
  // Every third pixel in row 1 is made transparent, and such pixels must stay unchanged for every
  // colour count.
  for (int x = 0; x < 40; x += 3) img.data[img.sampleOffset(x, 1) + 3] = 0;
  for (size_t count : {0u, 1u, 2u}) {
    SCOPED_TRACE(count);
    ImageEffectDither2 e(true);
    e.setVersion(1);
    // The second colour's alpha of 0 is ignored; non-hits take green and keep their own alpha.
    const std::vector<DoubleColor> colors = {kRed, DoubleColor(0, 1, 0, 0)};
    setColors(e, std::vector<DoubleColor>(colors.begin(), colors.begin() + count));
    setStyle(e, ImageEffectDither2::kStyleRandom);
    const IntImage out = appliedAtFrame0(e, img);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 40; ++x) {
        Samples expected = pixel(img, x, y);
        const bool hit = qb::hashUnit(qb::hash31(uint32_t(x + 2939 * y))) > 0.5f;
        if (expected[3] != 0) {
          if (count == 0 && hit) expected[3] = 0;
          if (count >= 1 && hit) expected = {255, 0, 0, expected[3]};
          if (count == 2 && !hit) expected = {0, 255, 0, expected[3]};
        }
        EXPECT_EQ(expected, pixel(out, x, y)) << x << "," << y;
      }
  }
}
