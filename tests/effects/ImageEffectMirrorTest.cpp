/*
 * Tests a mirror image effect by running it on small images and comparing the pixels it leaves.
 * Helpers build a one-row or one-column image with one opaque pixel per letter, apply a fresh
 * effect at frame 0 with a chosen axis, offset and opacity, and read the letters back. plainMirror
 * redoes the version-2 copies one pixel at a time on one thread, and the parallel effect is
 * checked against it. Further tests cover parameters and the drop to version 1, opacity, quarter
 * filling, huge offsets, legacy choices through a layer matrix, and disabled keyframes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "effects/EffectMath.h"
#include "effects/ImageEffectMirror.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"
#include "support/SettableLayer.h"

using namespace qbtest;

namespace {

// One opaque pixel per letter (the letter in red), '.' transparent black; a
// row, or a column when `column` is set.
IntImage lettersImage(const std::string& letters, bool column = false) {
  const int n = int(letters.size());
  IntImage img(column ? 1 : n, column ? n : 1, RGBA, D8);
  for (int i = 0; i < n; ++i) {
    // Red holds the letter's character code so lettersOf can read it back. Green 1 and blue 2 are
    // fixed so that every letter pixel differs from the all-zero '.' pixel.
    const Samples s = letters[size_t(i)] == '.' ? Samples{0, 0, 0, 0}
                                                : Samples{letters[size_t(i)], 1, 2, 255};
    setSamples(img, column ? 0 : i, column ? i : 0, s);
  }
  return img;
}

// Reads along the only row, or along the only column when the width is 1. Any pixel with alpha 0
// reads as '.', whatever its colour.
std::string lettersOf(const IntImage& img) {
  std::string out;
  const int n = img.width * img.height;
  for (int i = 0; i < n; ++i) {
    const Samples s = samplesAt(img, img.width == 1 ? 0 : i, img.width == 1 ? i : 0);
    out += s[3] == 0 ? '.' : char(s[0]);
  }
  return out;
}

// Offset and opacity are set only from version 2 on, because a version-1 effect has just the
// "axis" parameter.
void setUp(ImageEffectMirror& e, int axis, int offset = 0, double opacity = 1.0) {
  e.getParamPointerAtFrame("axis", 0)->setChoiceValIndex(axis);
  if (e.getVersion() >= 2) {
    e.getParamPointerAtFrame("offset", 0)->setIntVal(offset);
    e.getParamPointerAtFrame("opacity", 0)->setDoubleVal(opacity);
  }
}

IntImage mirrored(const IntImage& in, int axis, int offset = 0, double opacity = 1.0) {
  ImageEffectMirror e(true);
  setUp(e, axis, offset, opacity);
  return appliedAtFrame0(e, in);
}

// The version-2 loops written out plainly: one pixel at a time, sequential,
// each map taken through MatrixOld point by point.
IntImage plainMirror(IntImage img, int axis, int offset, double opacity) {
  const int W = img.width, H = img.height;
  const IntImage::Bounds b = img.getContentBounds();
  // o is half the offset and u is o rounded up. For example, offset 3 gives o 1.5 and u 2; offset
  // -3 gives o -1.5 and u -1.
  const float o = float(offset * 0.5);
  const float u = std::ceil(o);
  // The matrix sends x to kx - x when fx is set, and y to ky - y when fy is set. For example, with
  // W 4 and offset 0, kx is 3, so pixels 0 and 1 land on 3 and 2, which gives PQQP.
  auto flip = [](bool fx, float kx, bool fy, float ky) {
    MatrixOld m;
    if (fx) m.m[0] = -1.0f, m.m[12] = kx;
    if (fy) m.m[5] = -1.0f, m.m[13] = ky;
    return m;
  };
  std::vector<MatrixOld> maps;
  long long x0 = 0, w = W, y0 = 0, h = H;
  // The document maps reflect across the image centre, moved by the offset. The content maps (kxC,
  // kyC) reflect across the content's right or bottom edge, so the last content pixel lands just
  // past that edge.
  const float kxD = float(W) - 1.0f + 2.0f * o, kyD = float(H) - 1.0f + 2.0f * o;
  const float kxC = 2.0f * float(b.x + b.width) - 1.0f + 2.0f * o;
  const float kyC = 2.0f * float(b.y + b.height) - 1.0f + 2.0f * o;
  switch (axis) {
    // Trace for axis 0, offset 2, on PQRS: o is 1, kx is 5 and w is 3. Pixels 0 and 1 map to 5 and
    // 4, which are off the image. Pixel 2 (R) maps to 3, so the result is PQRR.
    case 0: maps = {flip(true, kxD, false, 0)}; w = qb::saturatingInt(std::ceil(W / 2.0) + o); break;
    case 1:
      maps = {flip(true, float(W) - 1.0f - 2.0f * o, false, 0)};
      x0 = qb::saturatingInt(std::floor(W / 2.0) - o);
      w = W - x0;
      break;
    case 4:
      // Three maps (horizontal, vertical, both) fill the other three quarters from the top-left
      // one.
      maps = {flip(true, kxD, false, 0), flip(false, 0, true, kyD), flip(true, kxD, true, kyD)};
      w = qb::saturatingInt(std::ceil(W / 2.0) + u);
      h = qb::saturatingInt(std::ceil(H / 2.0) + u);
      break;
    case 5:
      maps = {flip(true, kxC, false, 0)};
      w = qb::saturatingInt(u + float(b.x) + float(b.width));
      y0 = b.y, h = b.height;
      break;
    case 8:
      // Reflects across the content's top edge. Rows run from u above that edge down to the bottom
      // of the image.
      maps = {flip(false, 0, true, 2.0f * float(b.y) - 1.0f - 2.0f * o)};
      x0 = b.x, w = b.width;
      y0 = qb::saturatingInt(float(b.y) - u);
      h = H - y0;
      break;
    case 9:
      maps = {flip(true, kxC, false, 0), flip(false, 0, true, kyC), flip(true, kxC, true, kyC)};
      x0 = b.x, y0 = b.y;
      w = qb::saturatingInt(b.width + double(u));
      h = qb::saturatingInt(b.height + double(u));
      break;
  }
  // A negative extent, which huge negative offsets can produce, leaves the image untouched.
  if (w < 0 || h < 0) return img;
  // The start is clamped into the image and the extent is cut to what remains. For example, W 4
  // and x0 -3 give x0 0.
  x0 = std::min<long long>(std::max<long long>(x0, 0), W - 1);
  w = std::min<long long>(w, W - x0);
  y0 = std::min<long long>(std::max<long long>(y0, 0), H - 1);
  h = std::min<long long>(h, H - y0);
  for (const MatrixOld& m : maps)
    for (long long y = y0; y < y0 + h; ++y)
      for (long long x = x0; x < x0 + w; ++x) {
        const MatrixPoint t = m.mapPoint(float(x), float(y), 0.0f);
        const int tx = qb::saturatingInt(t.x), ty = qb::saturatingInt(t.y);
        // Targets off the image are skipped rather than clamped.
        if (tx < 0 || tx >= W || ty < 0 || ty >= H) continue;
        Samples s = samplesAt(img, int(x), int(y));
        // Only four-channel images scale alpha, with truncation: 255 at opacity 0.5 becomes 127.
        if (img.channels == 4) s[3] = int(float(s[3]) * float(opacity));
        setSamples(img, tx, ty, s);
      }
  return img;
}

TEST(ImageEffectMirror, VersionsNamesAndParameters) {
  ImageEffectMirror e(false);
  EXPECT_STREQ("Mirror", e.getName());
  EXPECT_EQ(5, e.getTypeId());
  EXPECT_EQ(2, e.getVersion());
  EXPECT_TRUE(e.isEnabledAtFrame(0));  // keyframe 0 is rebuilt enabled
  ASSERT_EQ(3, e.parameterCount());
  const std::vector<LxParameter>& p = e.keyframes[0].params;
  EXPECT_EQ("axis", p[0].name);
  EXPECT_EQ("Mirror From", p[0].label);
  EXPECT_EQ(10u, p[0].getChoiceValData().choices.size());
  EXPECT_EQ("Document Top Left", p[0].getChoiceValData().choices[4]);
  EXPECT_EQ("Content Left", p[0].getChoiceValData().choices[5]);
  EXPECT_EQ("Content Top Left", p[0].getChoiceValData().choices[9]);
  EXPECT_EQ("offset", p[1].name);
  EXPECT_EQ(0, p[1].getIntVal());
  EXPECT_FALSE(p[1].getIntValData().hasMin || p[1].getIntValData().hasMax);
  EXPECT_EQ("opacity", p[2].name);
  EXPECT_EQ(1.0, p[2].getDoubleVal());
  EXPECT_EQ(1.0, p[2].getDoubleValData().max);
  EXPECT_EQ(2, p[2].displayHint);

  // setVersion(1) on several keyframes: one enabled keyframe with only "axis".
  e.setKeyframe(5, true, {});
  e.setKeyframe(9, true, {});
  e.keyframes[0].enabled = false;
  e.setVersion(1);
  EXPECT_STREQ("Mirror Legacy", e.getName());
  EXPECT_EQ(1, e.getVersion());
  ASSERT_EQ(1u, e.keyframes.size());
  EXPECT_EQ(0, e.keyframes[0].frame);
  EXPECT_TRUE(e.keyframes[0].enabled);
  ASSERT_EQ(1, e.parameterCount());
  EXPECT_EQ("axis", e.keyframes[0].params[0].name);
  const std::vector<std::string>& legacy = e.keyframes[0].params[0].getChoiceValData().choices;
  EXPECT_EQ((std::vector<std::string>{"Document Left", "Document Right", "Document Top",
                                      "Document Bottom", "Document Top Left", "Layer Left",
                                      "Layer Right", "Layer Top", "Layer Bottom",
                                      "Layer Top Left"}),
            legacy);
  // Version 0 is still reported as the legacy name.
  e.setVersion(0);
  EXPECT_STREQ("Mirror Legacy", e.getName());

  // A copy keeps the legacy version with its keyframes, and mirrors as one.
  e.setVersion(1);
  e.getParamPointerAtFrame("axis", 0)->setChoiceValIndex(1);
  // The copy is applied with axis 1 ("Document Right"), which mirrors the right half onto the
  // left: PQRS becomes SRRS.
  std::unique_ptr<ImageEffect> copy(copyEffect(e));
  EXPECT_EQ(1, copy->getVersion());
  EXPECT_STREQ("Mirror Legacy", copy->getName());
  IntImage img = lettersImage("PQRS");
  const EffectApplyParameters rec = recordAtFrame(0);
  copy->applyEffectInternal(&img, &rec);
  EXPECT_EQ("SRRS", lettersOf(img));
}

TEST(ImageEffectMirror, VersionTwoOnRowsAndColumns) {
  struct Case {
    int axis, offset;
    const char* in;
    bool column;
    const char* out;
  };
  // Choices 5 to 8 reflect across the content edges, so the transparent '.' margins show where the
  // copy lands. Offsets push the copy away from its edge, as in the gap of "..PQRS..SRQP..".
  // Choices 12 and -1 leave the image as it is.
  const Case cases[] = {
      {0, 0, "PQRS", false, "PQQP"},
      {0, 0, "PQRST", false, "PQRQP"},
      {1, 0, "PQRS", false, "SRRS"},
      {0, 2, "PQRS", false, "PQRR"},
      {2, 0, "PQRS", true, "PQQP"},
      {3, 0, "PQRST", true, "TSRST"},
      {5, 0, "..PQRS........", false, "..PQRSSRQP...."},
      {5, 2, "..PQRS........", false, "..PQRS..SRQP.."},
      {6, 0, "....PQRS......", false, "SRQPPQRS......"},
      {7, 0, ".PQ.....", true, ".PQQP..."},
      {8, 1, "....PQ..", true, ".QP.PQ.."},
      {12, 0, "PQRS", false, "PQRS"},  // no such choice
      {-1, 0, "PQRS", false, "PQRS"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.out, lettersOf(mirrored(lettersImage(c.in, c.column), c.axis, c.offset)))
        << c.axis << " " << c.offset << " " << c.in;
}

TEST(ImageEffectMirror, OpacityScalesTheCopiedAlpha) {
  // Only the copied pixels are scaled: pixel 0 keeps alpha 255, and the copies at 2 and 3 get 127.
  const IntImage out = mirrored(lettersImage("PQRS"), 0, 0, 0.5);
  EXPECT_EQ((Samples{'P', 1, 2, 255}), samplesAt(out, 0, 0));
  EXPECT_EQ((Samples{'Q', 1, 2, 127}), samplesAt(out, 2, 0));
  EXPECT_EQ((Samples{'P', 1, 2, 127}), samplesAt(out, 3, 0));
  // A 16-bit image copies whole samples and scales the 16-bit alpha.
  IntImage wide(4, 1, RGBA, D16);
  for (int x = 0; x < 4; ++x) setSamples(wide, x, 0, {1000 + x, 2000 + x, 65000 - x, 65535});
  const IntImage out16 = mirrored(wide, 0, 0, 0.5);
  // 65535 at opacity 0.5 truncates to 32767; the colour samples are copied unchanged.
  EXPECT_EQ((Samples{1001, 2001, 64999, 32767}), samplesAt(out16, 2, 0));
  EXPECT_EQ((Samples{1000, 2000, 65000, 32767}), samplesAt(out16, 3, 0));
  // Without alpha nothing is scaled.
  const IntImage rgb = converted(lettersImage("PQRS"), RGB, D8);
  EXPECT_EQ((Samples{'Q', 1, 2}), samplesAt(mirrored(rgb, 0, 0, 0.5), 2, 0));
}

TEST(ImageEffectMirror, DocumentTopLeftFillsTheOtherQuarters) {
  // In a 6 x 4 image the top-left quarter is 3 x 2, and the pixel at x, y should equal its
  // reflection at 5 - x, 3 - y.
  const IntImage in = patternImage(6, 4, RGBA, D8, 1);
  const IntImage out = mirrored(in, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(samplesAt(in, x < 3 ? x : 5 - x, y < 2 ? y : 3 - y), samplesAt(out, x, y))
          << x << "," << y;
}

// Every choice and offset, negative ones included (there copies can land on
// pixels read later, and those are read as changed), on the parallel paths
// against the sequential loops.
// A small image, and a wide one whose rows copy runs of many eight-pixel
// steps with every tail length.
TEST(ImageEffectMirror, SameAsThePlainLoops) {
  for (int width : {23, 83}) {
    const int right = width * 2 / 3;
    IntImage in = randomImage(width, 17, RGBA, D8, 7);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < width; ++x)
        if (x < 3 || x > right || y < 2 || y > 12) setSamples(in, x, y, {0, 0, 0, 0});
    // Opaque corners pin the content bounds to that box, even where the random alpha at those
    // corners would be 0.
    setSamples(in, 3, 2, {9, 9, 9, 200});
    setSamples(in, right, 12, {9, 9, 9, 200});
    for (int axis : {0, 1, 4, 5, 8, 9})
      for (int offset : {-7, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 40, -40})
        for (double opacity : {1.0, 0.6, 0.0}) {
          const IntImage want = plainMirror(in, axis, offset, opacity);
          EXPECT_TRUE(sameImage(want, mirrored(in, axis, offset, opacity)))
              << width << " " << axis << " " << offset << " " << opacity;
        }
  }
}

TEST(ImageEffectMirror, HugeOffsetsFinish) {
  const IntImage in = lettersImage("..PQRS..");
  for (int axis = 0; axis < 10; ++axis)
    for (int offset : {INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1}) {
      // Only the size is checked here: the run has to finish and keep the width.
      const IntImage out = mirrored(in, axis, offset);
      EXPECT_EQ(in.width, out.width);
    }
  // With offset INT_MAX every target is off the image, so nothing changes.
  EXPECT_EQ("..PQRS..", lettersOf(mirrored(in, 0, INT_MAX)));
}

// Version 1, with a layer whose own coordinates are the image's pixels.
struct LegacyRig {
  ImageEffectMirror effect{true};
  SettableLayer layer;
  EffectApplyParameters params;
  LegacyRig(float width, float height) {
    // Switches to version 1 before the axis is set, so run sets the only parameter the legacy
    // version keeps.
    effect.setVersion(1);
    layer.size = {width, height, 0.0f};
    params.layer = &layer;
  }
  IntImage run(int axis, IntImage img) {
    effect.getParamPointerAtFrame("axis", 0)->setChoiceValIndex(axis);
    effect.applyEffectInternal(&img, &params);
    return img;
  }
};

TEST(ImageEffectMirror, LegacyChoices) {
  struct Case {
    int axis;
    const char* in;
    bool column;
    const char* out;
  };
  const Case cases[] = {
      {0, "PQRS", false, "PQQP"},  {0, "PQRST", false, "PQRQP"}, {1, "PQRS", false, "SRRS"},
      {2, "PQRST", true, "PQRQP"}, {3, "PQRS", true, "SRRS"},    {2, "P", true, "P"},
      {5, "PQRS", false, "PQQP"},  {6, "PQRST", false, "TSRST"}, {7, "PQRS", true, "PQQP"},
      {8, "PQRST", true, "TSRST"}, {11, "PQRS", false, "PQRS"},
  };
  for (const Case& c : cases) {
    const IntImage in = lettersImage(c.in, c.column);
    LegacyRig rig(float(in.width), float(in.height));
    EXPECT_EQ(c.out, lettersOf(rig.run(c.axis, in))) << c.axis << " " << c.in;
  }
  // Document Top Left and Layer Top Left fill the other quarters.
  const IntImage in = patternImage(6, 4, RGBA, D16, 2);
  for (int axis : {4, 9}) {
    LegacyRig rig(6.0f, 4.0f);
    const IntImage out = rig.run(axis, in);
    // The legacy version fills the same quarters as version 2, here on a 16-bit image.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(samplesAt(in, x < 3 ? x : 5 - x, y < 2 ? y : 3 - y), samplesAt(out, x, y))
            << axis << " at " << x << "," << y;
  }
}

TEST(ImageEffectMirror, LegacyLayerChoicesGoThroughTheLayerMatrix) {
  // The layer is drawn at twice its size, one pixel right: layer box 0..3
  // covers pixels 1..6, its centre 1.5 at pixel 4. Pixel centres 4.5, 5.5,
  // 6.5 are at 1.75, 2.25, 2.75, mirrored to 1.25, 0.75, 0.25, back at 3.5,
  // 2.5, 1.5.
  LegacyRig rig(3.0f, 1.0f);
  rig.params.layerMatrix.m[0] = 2.0f;
  rig.params.layerMatrix.m[12] = 1.0f;
  EXPECT_EQ("ABCDDCBH", lettersOf(rig.run(5, lettersImage("ABCDEFGH"))));
  // The box runs from the origin to the size itself, not origin + size.
  rig.layer.origin = {1.0f, 0.0f, 0.0f};
  rig.layer.size = {3.0f, 1.0f, 0.0f};  // box 1..3, centre 2: pixels 5, 6
  EXPECT_EQ("ABCDEEDH", lettersOf(rig.run(5, lettersImage("ABCDEFGH"))));
  // A layer scaled to nothing cannot be inverted: the image stays.
  rig.params.layerMatrix.m[0] = 0.0f;
  EXPECT_EQ("ABCDEFGH", lettersOf(rig.run(5, lettersImage("ABCDEFGH"))));
  // The Layer Top Left choice also stops when the layer matrix is not invertible.
  EXPECT_EQ("ABCDEFGH", lettersOf(rig.run(9, lettersImage("ABCDEFGH"))));
  // No layer in the record: the Layer choices do nothing.
  rig.params.layer = nullptr;
  rig.params.layerMatrix.m[0] = 1.0f;
  // The x scale is reset to 1, so the unchanged image comes from the missing layer alone.
  EXPECT_EQ("ABCDEFGH", lettersOf(rig.run(6, lettersImage("ABCDEFGH"))));
}

TEST(ImageEffectMirror, DisabledKeyframeLeavesTheImage) {
  ImageEffectMirror e(true);
  e.keyframes[0].enabled = false;
  const IntImage in = lettersImage("PQRS");
  EXPECT_TRUE(sameImage(in, appliedAtFrame0(e, in)));
  // createNew does not carry over e's disabled keyframe: the new effect is enabled at frame 0.
  std::unique_ptr<ImageEffect> fresh(e.createNew());
  EXPECT_TRUE(fresh->isEnabledAtFrame(0));
}

}  // namespace
