/*
 * Checks the Ground Shadow effect: a flat black ellipse drawn under the content, with the content
 * drawn back over it. The fixed tests trace exact row spans on a red sprite to check height,
 * offsets, width scale and the soft ring. plainGroundShadow is a step-by-step reference built from
 * IntImage operations and a Glow effect. Randomized sprites are compared against it for any soft
 * radius. Separate tests cover out-of-range stored values, empty or disabled layers, and a death
 * test for formats other than 8-bit RGBA.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "effects/ImageEffectGlow.h"
#include "effects/ImageEffectGroundShadow.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// 64 x 64 transparent white with an opaque red sprite 20 pixels wide
// (columns x0..x0+19) on rows 10..29.
IntImage spriteImage(int x0 = 22) {
  IntImage img = filledImage(64, 64, RGBA, D8, {255, 255, 255, 0});
  for (int y = 10; y < 30; ++y)
    for (int x = x0; x < x0 + 20; ++x) setSamples(img, x, y, {200, 0, 0, 255});
  return img;
}

// Writes a double parameter of keyframe 0 by key.
void set(ImageEffectGroundShadow& effect, const char* key, double v) {
  effect.getParamPointerAtFrame(key, 0)->setDoubleVal(v);
}

// First and last column of row y whose pixel is (0, 0, 0, alpha); (-1, -1)
// when there is none. Checks that the run has no gaps.
std::pair<int, int> shadowSpan(const IntImage& img, int y, int alpha) {
  // Only exact black pixels with the given alpha count, so pixels from the sprite or from the soft
  // ring at another alpha are ignored.
  int first = -1;
  int last = -1;
  for (int x = 0; x < img.width; ++x) {
    if (samplesAt(img, x, y) == Samples{0, 0, 0, alpha}) {
      if (first < 0) first = x;
      EXPECT_TRUE(last < 0 || last == x - 1) << "gap in row " << y;
      last = x;
    }
  }
  return {first, last};
}

TEST(ImageEffectGroundShadow, StoredFormat) {
  ImageEffectGroundShadow effect(true);
  EXPECT_STREQ("Ground Shadow", effect.getName());
  EXPECT_EQ(25, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  const char* keys[] = {"opacity", "widthscale", "height", "offsetx", "offsety", "softradius"};
  // Defaults for the first five parameters only; the soft radius is an int and is checked
  // separately.
  const double defaults[] = {0.2, 0.5, 0.1, 0.5, 0.0};
  ASSERT_EQ(6, effect.parameterCount());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(i, effect.parameterIndex(keys[i]));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(defaults[i], effect.getParamAtFrame(i, 0).getDoubleVal());
  EXPECT_EQ(0, effect.getParamAtFrame(5, 0).getIntVal());
  std::unique_ptr<ImageEffect> fresh(ImageEffectGroundShadow(false).createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

TEST(ImageEffectGroundShadow, DefaultsDrawAnEllipseOnTheBottomRows) {
  ImageEffectGroundShadow effect(true);
  const IntImage src = spriteImage();
  const IntImage out = appliedAtFrame0(effect, src);
  // sh = 6: rows 58..63 about row 60.5, half 3.5. Widths 12, 18, 20, 20, 18,
  // 12 (parity kept), centred on the sprite's columns 22..41.
  EXPECT_EQ(std::make_pair(-1, -1), shadowSpan(out, 57, 51));
  EXPECT_EQ(std::make_pair(26, 37), shadowSpan(out, 58, 51));
  EXPECT_EQ(std::make_pair(23, 40), shadowSpan(out, 59, 51));
  EXPECT_EQ(std::make_pair(22, 41), shadowSpan(out, 60, 51));
  EXPECT_EQ(std::make_pair(22, 41), shadowSpan(out, 61, 51));
  EXPECT_EQ(std::make_pair(23, 40), shadowSpan(out, 62, 51));
  EXPECT_EQ(std::make_pair(26, 37), shadowSpan(out, 63, 51));
  // Elsewhere the layer is as it was.
  for (int y = 0; y < 58; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(samplesAt(src, x, y), samplesAt(out, x, y));
  // Column 10 lies on a shadow row but outside the ellipse, so it keeps its input value.
  EXPECT_EQ(samplesAt(src, 10, 60), samplesAt(out, 10, 60));
}

TEST(ImageEffectGroundShadow, OffsetsAndWidth) {
  {
    ImageEffectGroundShadow effect(true);
    set(effect, "offsety", 1.0);
    const IntImage out = appliedAtFrame0(effect, spriteImage());
    EXPECT_EQ(std::make_pair(22, 41), shadowSpan(out, 2, 51));
    EXPECT_EQ(std::make_pair(26, 37), shadowSpan(out, 5, 51));
    EXPECT_EQ(std::make_pair(-1, -1), shadowSpan(out, 63, 51));
  }
  {
    // Image-wide and centred on the content: from -20 to 43, clipped.
    ImageEffectGroundShadow effect(true);
    set(effect, "widthscale", 1.0);
    const IntImage out = appliedAtFrame0(effect, spriteImage(2));
    EXPECT_EQ(std::make_pair(0, 43), shadowSpan(out, 60, 51));
  }
  {
    ImageEffectGroundShadow effect(true);
    set(effect, "widthscale", 0.25);
    set(effect, "offsetx", 0.75);  // 0.25 x 2 x 64 = 32 to the right
    const IntImage out = appliedAtFrame0(effect, spriteImage());
    EXPECT_EQ(std::make_pair(59, 63), shadowSpan(out, 60, 51));  // 10 wide from 59
  }
}

TEST(ImageEffectGroundShadow, SoftRadiusOneAddsAFaintRing) {
  ImageEffectGroundShadow effect(true);
  // Radius 1 softens with glow alpha r x opacity / (r + 1) = 0.1, which is 25 in 8 bits.
  effect.getParamPointerAtFrame("softradius", 0)->setIntVal(1);
  const IntImage out = appliedAtFrame0(effect, spriteImage());
  // Alpha 0.1 x 255 = 25 on the four neighbours of the ellipse.
  EXPECT_EQ(std::make_pair(26, 37), shadowSpan(out, 57, 25));
  EXPECT_EQ((Samples{0, 0, 0, 25}), samplesAt(out, 25, 58));
  EXPECT_EQ((Samples{0, 0, 0, 25}), samplesAt(out, 21, 60));
  EXPECT_EQ(samplesAt(spriteImage(), 25, 57), samplesAt(out, 25, 57));  // diagonal: d = 2
  EXPECT_EQ(std::make_pair(26, 37), shadowSpan(out, 58, 51));
}

TEST(ImageEffectGroundShadow, TheSpriteCoversTheShadow) {
  ImageEffectGroundShadow effect(true);
  IntImage src = spriteImage();
  // Opaque pixels placed on the shadow rows end up over the shadow, because the layer is drawn
  // last.
  for (int y = 58; y < 64; ++y)
    for (int x = 30; x < 34; ++x) setSamples(src, x, y, {1, 2, 3, 255});
  const IntImage out = appliedAtFrame0(effect, src);
  EXPECT_EQ((Samples{1, 2, 3, 255}), samplesAt(out, 31, 60));
  EXPECT_EQ((Samples{0, 0, 0, 51}), samplesAt(out, 29, 60));
}

TEST(ImageEffectGroundShadow, StoredValuesBeyondTheirRangeStayInTheImage) {
  {
    ImageEffectGroundShadow effect(true);
    set(effect, "offsety", 1.5);  // the ellipse lies above the image
    EXPECT_TRUE(sameImage(spriteImage(), appliedAtFrame0(effect, spriteImage())));
  }
  {
    ImageEffectGroundShadow effect(true);
    set(effect, "height", 2.0);  // rows -64..63, drawn from 0
    const IntImage out = appliedAtFrame0(effect, spriteImage());
    EXPECT_EQ(std::make_pair(22, 41), shadowSpan(out, 0, 51));
    // Row 63 is 63.5 from the centre row -0.5 with half 64.5: 3 -> 2 wide.
    EXPECT_EQ(std::make_pair(31, 32), shadowSpan(out, 63, 51));
  }
  // NaN and huge widths, offsets and heights are only checked for staying inside the image buffer.
  for (double bad : {std::nan(""), 1e300, -1e300}) {
    ImageEffectGroundShadow effect(true);
    set(effect, "widthscale", bad);
    set(effect, "offsetx", bad);
    set(effect, "height", bad);
    appliedAtFrame0(effect, spriteImage());  // AddressSanitizer watches the writes
  }
}

TEST(ImageEffectGroundShadow, EmptyOrDisabledLayersStay) {
  // A layer with no opaque content gets no shadow, even with a soft radius and full width.
  const IntImage empty = filledImage(16, 16, RGBA, D8, {5, 6, 7, 0});
  ImageEffectGroundShadow effect(true);
  effect.getParamPointerAtFrame("softradius", 0)->setIntVal(3);
  set(effect, "widthscale", 1.0);
  EXPECT_TRUE(sameImage(empty, appliedAtFrame0(effect, empty)));
  ImageEffectGroundShadow disabled(false);
  EXPECT_TRUE(sameImage(spriteImage(), appliedAtFrame0(disabled, spriteImage())));
}

// The plain form of the effect, step by step on the whole image: copy, clear
// the alpha, draw the ellipse, soften it with a glow over the whole image and
// draw the copy over it. Parameters stay inside 0..1.
IntImage plainGroundShadow(const IntImage& src, float opacity, float ws, double height,
                           double offsetX, double offsetY, int softRadius) {
  IntImage img = src;
  const int W = img.width;
  const int H = img.height;
  const IntImage::Bounds content = img.getContentBounds();
  int cx = content.x;
  int cw = content.width;
  // A width scale of 0.5 keeps the content width. Above 0.5 it grows linearly towards the image
  // width, reaching it at 1; below 0.5 it scales the content width by 2 x ws.
  if (ws != 0.5f) {
    const float f = ws > 0.5f ? float(1.0 + (double(float(W) / float(cw)) - 1.0) * (2.0 * ws - 1.0))
                              : 2.0f * ws;
    const int nw = int(f * float(cw));
    cx += (cw - nw) / 2;
    cw = nw;
  }
  // The band is always at least one row tall.
  const int sh = std::max(int(height * H), 1);
  // offsetY 0 puts the band on the bottom rows and offsetY 1 on the top rows.
  const int top = int((1.0 - offsetY) * (H - sh));
  const int bottom = top + sh - 1;
  const int last = std::min(bottom, H - 1);
  // The layer is copied before its alpha is cleared, and the copy is drawn back over the shadow at
  // the end.
  const IntImage layer = img;
  img.clearAlpha();
  const float m = float(top + bottom) / 2.0f;
  // One is added so the outermost row stays inside the ellipse. With top 58 and centre 60.5, half
  // is 3.5.
  const float half = std::fabs(float(top) - m) + 1.0f;
  const int alpha = int(opacity * 255.0f);
  const int x0 = int((offsetX - 0.5) * 2.0 * W) + cx;
  for (int y = top; y <= last; ++y) {
    const float d = std::fabs(float(y) - m);
    const float q = d / half;
    // Rows within one pixel of the centre keep the full content width.
    int w = d < 1.0f ? cw : int(std::sqrt(1.0 - double(q * q)) * cw);
    // The width keeps the parity of cw so that (cw - w) / 2 centres exactly. For example, cw 20
    // and a computed width of 13 give 12.
    if ((w - cw) % 2 != 0) w -= 1;
    const int start = x0 + (cw - w) / 2;
    for (int x = std::max(start, 0); x < std::min(start + w, W); ++x)
      setSamples(img, x, y, {0, 0, 0, alpha});
  }
  if (softRadius >= 1) {
    ImageEffectGlow glow(true);
    const float r = float(softRadius);
    // The glow's alpha is r x opacity / (r + 1); for radius 1 at opacity 0.2 that is 0.1.
    glow.setColorAtFrame(-1, 0.0, 0.0, 0.0, r * opacity / (r + 1.0f));
    // The radius setter takes the value first, then frame -1.
    glow.setRadiusAtFrame(softRadius, -1);
    glow.setDivisionsAtFrame(-1, 1.0f);
    img = appliedAtFrame0(glow, img);
  }
  // The original layer goes on top of the shadow and its glow.
  img.drawImage(layer, 0, 0, 0);
  return img;
}

TEST(ImageEffectGroundShadow, SoftEdgeMatchesThePlainFormOnRandomSprites) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 24; ++round) {
    // A blob of random pixels (partial alphas included) on transparency.
    const int W = 40 + round % 5 * 7;
    const int H = 30 + round % 3 * 11;
    IntImage src = randomImage(W, H, RGBA, D8, 100 + round);
    const int bx = int(unit(rng) * W * 0.6);
    const int by = int(unit(rng) * H * 0.6);
    const int bw = 1 + int(unit(rng) * (W - bx - 1));
    const int bh = 1 + int(unit(rng) * (H - by - 1));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (x < bx || x >= bx + bw || y < by || y >= by + bh) {
          Samples s = samplesAt(src, x, y);
          s[3] = 0;
          setSamples(src, x, y, s);
        }
    const float opacity = float(unit(rng));
    // Every fourth round keeps width scale 0.5, which skips the rescale branch, and every third
    // round keeps the horizontal offset centred.
    const float ws = round % 4 == 0 ? 0.5f : float(unit(rng));
    const double height = unit(rng) * 0.6;
    const double offsetX = round % 3 == 0 ? 0.5 : unit(rng);
    const double offsetY = unit(rng);
    // Rounds 0..15 use radii 0..7, and from round 16 on the radius is 40 or more.
    const int softRadius = round % 8 + (round >= 16 ? 40 : 0);
    ImageEffectGroundShadow effect(true);
    set(effect, "opacity", opacity);
    set(effect, "widthscale", ws);
    set(effect, "height", height);
    set(effect, "offsetx", offsetX);
    set(effect, "offsety", offsetY);
    effect.getParamPointerAtFrame("softradius", 0)->setIntVal(softRadius);
    EXPECT_TRUE(sameImage(plainGroundShadow(src, opacity, ws, height, offsetX, offsetY, softRadius),
                          appliedAtFrame0(effect, src)))
        << "round " << round;
  }
}

TEST(ImageEffectGroundShadowDeathTest, EnabledEffectsStopOnOtherFormats) {
  IntImage rgb(4, 4, RGB, D8);
  const EffectApplyParameters rec = recordAtFrame(0);
  ImageEffectGroundShadow disabled(false);
  // A disabled effect returns before the format check, so RGB input does not stop it.
  disabled.applyEffectInternal(&rgb, &rec);  // no check before the disabled test
  ImageEffectGroundShadow effect(true);
  // The enabled effect must stop with the combined 8-bit and RGBA assertion.
  EXPECT_DEATH(effect.applyEffectInternal(&rgb, &rec),
               literalRegex("Assertion failed: (img->getBitDepth() == IntImage::INT_IMG_8 && "
                            "img->getPixelFormat() == IntImage::INT_IMG_RGBA)"));
}

}  // namespace
