/*
 * Tests the auto shade effect, which gives each visible pixel a level and tints it with the
 * colour-list entry for that level. The rounded style levels pixels by how many peel-off passes
 * reach them and then pushes deeper labels along the angle; the directional style levels them by
 * position along a direction taken from the angle. literalShade recomputes this pass by pass on a
 * 16-bit map and is the reference the effect must match byte for byte, both on one thread and in
 * the default arena. Smaller tests pin the parameters, worked levels, pass-through cases and
 * non-finite angles.
 */
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/ImageEffectAutoshade.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

const Samples kClear{0, 0, 0, 0};

EffectApplyParameters atFrame(int frame) {
  EffectApplyParameters p;
  p.frame.frame = frame;
  return p;
}

// Each call uses a fresh enabled effect, sets the three parameters by name on keyframe 0 and
// applies at frame 0, so results depend only on the arguments.
IntImage shaded(const IntImage& start, int style, const std::vector<DoubleColor>& colors,
                float ax, float ay) {
  ImageEffectAutoshade effect(true);
  effect.getParamPointerAtFrame("style", 0)->setChoiceValIndex(style);
  effect.getParamPointerAtFrame("colors", 0)->setColorListValColors(colors);
  effect.getParamPointerAtFrame("angle", 0)->setPoint2DVal(ax, ay);
  IntImage img = start;
  const EffectApplyParameters p = atFrame(0);
  effect.applyEffectInternal(&img, &p);
  return img;
}

// Grey colours of the given red = green = blue values on 0..255.
std::vector<DoubleColor> greys(const std::vector<int>& values) {
  std::vector<DoubleColor> out;
  for (int v : values) out.emplace_back(v / 255.0, v / 255.0, v / 255.0, 1.0);
  return out;
}

// The shading as written: a 16-bit level map and its copy, labelled one pass
// per depth, pushed one whole-image scan per step, then levels and tint. Test
// code only, the measure of the effect's distance transform and single walk.
// (A NaN push target is skipped and a huge one saturates, as in the effect.)
IntImage literalShade(IntImage img, int style, const std::vector<DoubleColor>& colors, float ax,
                      float ay) {
  const int w = img.width;
  const int h = img.height;
  const int n = int(colors.size());
  if (n == 0 || w < 1 || h < 1) return img;
  // 65535 marks a visible pixel not yet labelled and 0 a clear one; any alpha above 0 counts as
  // visible.
  std::vector<uint16_t> map(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) map[size_t(y) * w + x] = samplesAt(img, x, y)[3] > 0 ? 65535 : 0;
  // New labels go into copy while map is only read, so a pass sees just the labels of earlier
  // passes and a pixel's label is its peel depth, not a product of scan order.
  std::vector<uint16_t> copy = map;
  auto at = [&](std::vector<uint16_t>& m, int x, int y) -> uint16_t& { return m[size_t(y) * w + x]; };
  if (style == 0) {
    int N = 0;
    for (int k = 1;; ++k) {
      bool changed = false;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (at(map, x, y) != 65535) continue;
          // Only neighbours inside the image count: a border pixel with no clear or labelled
          // neighbour stays unlabelled, so a fully opaque image labels nothing and stops at N = 1.
          if ((x > 0 && at(map, x - 1, y) != 65535) || (x + 1 < w && at(map, x + 1, y) != 65535)) {
            at(copy, x, y) = uint16_t(k);
            changed = true;
          }
        }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (at(map, x, y) != 65535) continue;
          if ((y > 0 && at(map, x, y - 1) != 65535) || (y + 1 < h && at(map, x, y + 1) != 65535)) {
            at(copy, x, y) = uint16_t(k);
            changed = true;
          }
        }
      map = copy;
      // N is the first pass that labels nothing, one more than the deepest label; the 9 x 9 square
      // below has depths 1 to 5 and N = 6.
      if (!changed) {
        N = k;
        break;
      }
    }
    // copy drops to 1 for every visible pixel, while map keeps the depths (or 65535 for
    // never-labelled pixels) to decide which pixels push.
    for (uint16_t& v : copy)
      if (v != 0) v = 1;
    if (N >= 2) {
      const float ox = float(double(ax) * std::sqrt(2.0));
      // The y offset is negated, so a positive angle y pushes toward smaller row numbers.
      const float oy = float(-double(ay) * std::sqrt(2.0));
      for (int k = 2; k <= N; ++k) {
        const float sx = float(k) * ox;
        const float sy = float(k) * oy;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // A pixel at least k deep writes k onto the visible pixel k offsets away; since k
            // rises, the deepest push that reaches a pixel wins. At angle (0, 0) each pixel lands
            // on itself and ends at its depth, or 1 at depth 1.
            if (at(map, x, y) < k) continue;
            const float tx = float(x) + sx;
            const float ty = float(y) + sy;
            // NaN targets are skipped and out-of-range ones saturate before the bounds check, so a
            // non-finite or huge angle pushes nothing.
            if (std::isnan(tx) || std::isnan(ty)) continue;
            const int ix = qb::saturatingInt(tx);
            const int iy = qb::saturatingInt(ty);
            if (ix < 0 || iy < 0 || ix >= w || iy >= h || at(copy, ix, iy) == 0) continue;
            at(copy, ix, iy) = uint16_t(k);
          }
      }
    }
    map = copy;
    for (uint16_t& v : map)
      if (v >= 1 && v <= 65534) v = uint16_t(int((1.0f / float(N)) * float(v * n) + 1.0f));
  } else {
    const qb::EffectDirection d = qb::effectDirection(ax, ay);
    int lo = 2 * (w + h);
    int hi = -2 * (w + h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (at(map, x, y) == 0) continue;
        // Position along the direction, x · cx + y · sy, is taken as a double fma of float
        // operands, rounded to float, offset by w + h and truncated.
        const int v = int(float(std::fma(double(float(x)), double(d.cx),
                                         double(float(y)) * double(d.sy))) +
                          float(w + h));
        at(map, x, y) = uint16_t(v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    for (uint16_t& v : map)
      if (v != 0) v = uint16_t(v + 1 - lo);
    const int R = hi - lo + 1;
    for (uint16_t& v : map)
      if (v >= 1 && v <= 65534) v = uint16_t(int((1.0f / float(R)) * float(v * n) + 1.0f));
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int l = at(map, x, y);
      if (l < 1 || l > 65534) continue;
      // Levels above n take the last colour.
      const DoubleColor& c = colors[size_t(std::min(l, n) - 1)];
      const double comp[3] = {c.r, c.g, c.b};
      Samples s = samplesAt(img, x, y);
      for (int ch = 0; ch < 3; ++ch) {
        const float k = float(comp[ch] * 255.0);
        const float p = float(s[ch]);
        // Above 127 the component brightens, and k = 255 gives 255; at or below 127 it scales p by
        // k / 127, so 127 keeps p and 0 gives black.
        s[ch] = k > 127.0f ? int(255.0f - (1.0f - p / 255.0f) * (510.0f - 2.0f * k))
                           : int(k / 127.0f * p);
      }
      setSamples(img, x, y, s);
    }
  return img;
}

// Random opaque colours; blobs of alpha 0 (holes), some at the image border,
// or opaque blobs on transparency.
IntImage blobImage(int w, int h, unsigned seed, bool holes) {
  std::mt19937 rng(seed);
  IntImage img = randomImage(w, h, RGBA, D8, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Samples s = samplesAt(img, x, y);
      s[3] = holes ? 255 : 0;
      setSamples(img, x, y, s);
    }
  for (int disc = 0; disc < 5; ++disc) {
    const int cx = int(rng() % unsigned(w));
    const int cy = int(rng() % unsigned(h));
    const int r = 2 + int(rng() % 8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
          Samples s = samplesAt(img, x, y);
          s[3] = holes ? 0 : 1 + int(rng() % 255);
          setSamples(img, x, y, s);
        }
  }
  return img;
}

// The colour an 8-bit sample p takes from a grey component k (0..255).
int tinted(int k, int p) {
  // k / 255 * 255 repeats the round trip a grey from greys takes through the shading's comp *
  // 255.0. Worked: tinted(200, 40) = int(255 - (1 - 40/255) · 110) = 162.
  const float kf = float(k / 255.0 * 255.0);
  return kf > 127.0f ? int(255.0f - (1.0f - p / 255.0f) * (510.0f - 2.0f * kf))
                     : int(kf / 127.0f * float(p));
}

TEST(ImageEffectAutoshadeTest, ParametersNamesAndCopies) {
  ImageEffectAutoshade effect(false);
  EXPECT_STREQ("Auto Shade", effect.getName());
  EXPECT_EQ(13, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  ASSERT_EQ(3, effect.parameterCount());
  const std::vector<LxParameter>& p = effect.keyframes[0].params;
  EXPECT_EQ("style", p[0].name);
  EXPECT_EQ("Style", p[0].label);
  EXPECT_EQ(0, p[0].getChoiceValIndex());
  EXPECT_EQ((std::vector<std::string>{"Rounded", "Directional"}),
            std::get<ChoiceValData>(p[0].value).choices);
  EXPECT_EQ("colors", p[1].name);
  EXPECT_EQ("Colors", p[1].label);
  const ColorListValData& list = p[1].getColorListValData();
  EXPECT_EQ(greys({100, 127, 200}), list.colors);
  EXPECT_TRUE(list.editable);
  EXPECT_EQ(2, list.minCount);
  EXPECT_LT(list.maxCount, 1);
  EXPECT_EQ("angle", p[2].name);
  EXPECT_EQ("Angle", p[2].label);
  EXPECT_EQ(-0.3f, p[2].getPoint2DVal().x);
  EXPECT_EQ(0.3f, p[2].getPoint2DVal().y);

  std::unique_ptr<ImageEffect> made(effect.createNew());
  EXPECT_EQ(13, made->getTypeId());
  EXPECT_FALSE(made->isEnabledAtFrame(0));
}

TEST(ImageEffectAutoshadeTest, FullyOpaqueImageTakesTheLastColour) {
  const IntImage start = filledImage(5, 4, RGBA, D8, {40, 120, 240, 255});
  // Fully opaque: N = 1 and every pixel is 1, so the level is int(1 · 3 + 1) = 4, clamped to the
  // third colour, 200.
  const Samples want{tinted(200, 40), tinted(200, 120), tinted(200, 240), 255};
  const IntImage out = shaded(start, 0, greys({100, 127, 200}), -0.3f, 0.3f);
  EXPECT_TRUE(sameImage(filledImage(5, 4, RGBA, D8, want), out));
}

TEST(ImageEffectAutoshadeTest, OnePixelLineTakesTheMiddleLevel) {
  IntImage start = filledImage(9, 5, RGBA, D8, kClear);
  for (int x = 1; x < 8; ++x) setSamples(start, x, 2, {200, 200, 200, 255});
  // n = 4: level 1 + 4/2 = 3, the third colour.
  const IntImage out = shaded(start, 0, greys({0, 50, 100, 127}), -0.3f, 0.3f);
  const int v = tinted(100, 200);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ((y == 2 && x >= 1 && x < 8 ? Samples{v, v, v, 255} : kClear), samplesAt(out, x, y));
}

TEST(ImageEffectAutoshadeTest, RoundedWithoutAngleFollowsDepth) {
  // A 9 x 9 square in an 11 x 11 image: depths 1 (edge) to 5 (centre), N = 6.
  IntImage start = filledImage(11, 11, RGBA, D8, kClear);
  for (int y = 1; y < 10; ++y)
    for (int x = 1; x < 10; ++x) setSamples(start, x, y, {254, 254, 254, 255});
  const std::vector<int> levels{10, 30, 60, 90, 110, 127};
  const IntImage out = shaded(start, 0, greys(levels), 0.0f, 0.0f);
  for (int y = 1; y < 10; ++y)
    for (int x = 1; x < 10; ++x) {
      const int depth = std::min({x, y, 10 - x, 10 - y});
      const int level = int((1.0f / 6.0f) * float(depth * 6) + 1.0f);  // depth + 1
      const int v = tinted(levels[size_t(std::min(level, 6) - 1)], 254);
      EXPECT_EQ((Samples{v, v, v, 255}), samplesAt(out, x, y)) << x << "," << y;
    }
  // The edge is darkest.
  EXPECT_LT(samplesAt(out, 1, 5)[0], samplesAt(out, 5, 5)[0]);
}

TEST(ImageEffectAutoshadeTest, DirectionalLightsTheUpperLeftAndFollowsYWithoutAngle) {
  const IntImage start = filledImage(16, 16, RGBA, D8, {100, 100, 100, 255});
  const std::vector<int> levels{0, 127, 255};
  // The top-left corner takes the last colour, 255, and the bottom-right the first, 0; (15, 0)
  // takes the middle colour 127, which leaves 100 as it was.
  const IntImage lit = shaded(start, 1, greys(levels), -0.3f, 0.3f);
  EXPECT_EQ((Samples{255, 255, 255, 255}), samplesAt(lit, 0, 0));
  EXPECT_EQ((Samples{0, 0, 0, 255}), samplesAt(lit, 15, 15));
  EXPECT_EQ((Samples{100, 100, 100, 255}), samplesAt(lit, 15, 0));

  // A zero vector gives levels that depend on y alone here: every row is one colour, row 0 the
  // first and row 15 the last.
  const IntImage down = shaded(start, 1, greys(levels), 0.0f, 0.0f);
  for (int y = 0; y < 16; ++y) {
    const Samples row = samplesAt(down, 0, y);
    for (int x = 1; x < 16; ++x) EXPECT_EQ(row, samplesAt(down, x, y)) << x << "," << y;
  }
  EXPECT_EQ((Samples{0, 0, 0, 255}), samplesAt(down, 0, 0));
  EXPECT_EQ((Samples{255, 255, 255, 255}), samplesAt(down, 0, 15));
}

TEST(ImageEffectAutoshadeTest, TransparentPixelsOtherFormatsAndEmptyListsStayAsTheyWere) {
  IntImage start = blobImage(20, 14, 5, false);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 20; ++x)
      if (samplesAt(start, x, y)[3] == 0) setSamples(start, x, y, {9, 8, 7, 0});
  for (int style : {0, 1}) {
    const IntImage out = shaded(start, style, greys({0, 255}), -0.3f, 0.3f);
    EXPECT_FALSE(sameImage(start, out));
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 20; ++x)
        if (samplesAt(start, x, y)[3] == 0) {
          EXPECT_EQ((Samples{9, 8, 7, 0}), samplesAt(out, x, y));
        }
    EXPECT_TRUE(sameImage(start, shaded(start, style, {}, -0.3f, 0.3f)));
    // RGB, MONO and 16-bit copies of the image must come back unchanged.
    for (auto [format, depth] : {std::pair{RGB, D8}, {MONO, D8}, {RGBA, D16}, {MONO, D16}}) {
      const IntImage other = converted(start, format, depth);
      EXPECT_TRUE(sameImage(other, shaded(other, style, greys({0, 255}), -0.3f, 0.3f)));
    }
  }
  // A style index no file should hold gives no levels.
  EXPECT_TRUE(sameImage(start, shaded(start, 2, greys({0, 255}), -0.3f, 0.3f)));

  // A disabled effect leaves the image as it was, and a zero-width image keeps its null data.
  ImageEffectAutoshade effect(false);
  IntImage img = start;
  const EffectApplyParameters p = atFrame(0);
  effect.applyEffectInternal(&img, &p);
  EXPECT_TRUE(sameImage(start, img));
  IntImage empty(0, 3, RGBA, D8);
  ImageEffectAutoshade on(true);
  on.applyEffectInternal(&empty, &p);
  EXPECT_EQ(nullptr, empty.data);
}

TEST(ImageEffectAutoshadeTest, NonFiniteAnglesPushNothing) {
  const IntImage start = blobImage(24, 18, 8, true);
  const std::vector<DoubleColor> colors = greys({20, 90, 127, 180, 240});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A push far outside the image leaves every opaque pixel at value 1.
  const IntImage unpushed = shaded(start, 0, colors, 1e30f, 0.0f);
  EXPECT_TRUE(sameImage(unpushed, shaded(start, 0, colors, nan, 0.0f)));
  EXPECT_TRUE(sameImage(unpushed, shaded(start, 0, colors, 0.0f, nan)));
  EXPECT_TRUE(sameImage(unpushed, shaded(start, 0, colors, inf, -inf)));
  // Directional takes a non-finite vector as (0, 0).
  const IntImage down = shaded(start, 1, colors, 0.0f, 0.0f);
  EXPECT_TRUE(sameImage(down, shaded(start, 1, colors, nan, 1.0f)));
  EXPECT_TRUE(sameImage(down, shaded(start, 1, colors, inf, 0.0f)));
}

// Random blobs and holes, shapes at the image border, both styles, several
// angles, one to many colours: the distance transform and single push walk
// give the bytes of the pass-by-pass shading, on one thread and on all.
TEST(ImageEffectAutoshadeTest, MatchesThePassByPassShading) {
  std::vector<DoubleColor> many;
  // 1100 varied colours make n large, so levels spread over many list entries.
  for (int i = 0; i < 1100; ++i) many.emplace_back((i % 97) / 96.0, (i % 31) / 30.0, 0.5, 1.0);
  const std::vector<std::vector<DoubleColor>> lists{
      greys({100, 127, 200}), greys({255}),
      {DoubleColor(0.1, 0.6, 0.9, 1.0), DoubleColor(0.8, 0.3, 0.5, 1.0)}, many};
  const std::vector<std::pair<float, float>> angles{
      {-0.3f, 0.3f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -2.5f}, {0.7f, 0.45f}, {-3.0f, -1.7f}};
  // An arena of one thread runs the effect serially, so any output that depended on how the work
  // is split would differ from want.
  tbb::task_arena single(1);
  for (unsigned seed = 1; seed <= 4; ++seed) {
    // Widths run from 32 to 41; even seeds give holes in opaque images, odd seeds give opaque
    // blobs on clear.
    const IntImage start = blobImage(29 + int(seed) * 3, 21, seed, seed % 2 == 0);
    for (int style : {0, 1})
      for (size_t a = 0; a < angles.size(); ++a) {
        const auto [ax, ay] = angles[a];
        // The colour list rotates with angle, seed and style, so each combination meets several
        // list lengths.
        const std::vector<DoubleColor>& colors = lists[(a + seed + size_t(style)) % lists.size()];
        SCOPED_TRACE(testing::Message() << "seed " << seed << " style " << style << " angle "
                                        << ax << "," << ay << " colours " << colors.size());
        const IntImage want = literalShade(start, style, colors, ax, ay);
        EXPECT_TRUE(sameImage(want, shaded(start, style, colors, ax, ay)));
        IntImage alone;
        single.execute([&] { alone = shaded(start, style, colors, ax, ay); });
        EXPECT_TRUE(sameImage(want, alone));
      }
  }
}

}  // namespace
