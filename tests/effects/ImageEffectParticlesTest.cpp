#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "effects/ImageEffectParticles.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

IntImage applied(ImageEffectParticles& effect, IntImage image, float time, int frame = 0) {
  EffectApplyParameters params = recordAtFrame(frame);
  params.frame.time = time;
  effect.applyEffectInternal(&image, &params);
  return image;
}

// Pixels whose alpha is not 0.
PixelSet opaquePixels(const IntImage& image) {
  PixelSet set;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (samplesAt(image, x, y)[3] != 0) set.insert({x, y});
  return set;
}

bool allZero(const IntImage& image) {
  for (int v : samplesOf(image))
    if (v != 0) return false;
  return true;
}

// A transparent w x h RGBA image with opaque pixels put at the given places.
IntImage spriteOn(int w, int h, const std::vector<std::pair<Pixel, Samples>>& pixels,
                  int depth = D8) {
  IntImage img = filledImage(w, h, RGBA, depth, {0, 0, 0, 0});
  for (const auto& p : pixels) setSamples(img, p.first.first, p.first.second, p.second);
  return img;
}

const Samples kA{200, 10, 20, 255};
const Samples kB{30, 220, 40, 255};
const Samples kC{50, 60, 230, 255};
const Samples kD{90, 100, 110, 255};

}  // namespace

TEST(ImageEffectParticles, IdentityDefaultsAndCopies) {
  ImageEffectParticles effect(true);
  EXPECT_STREQ("Particles", effect.getName());
  EXPECT_EQ(17, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  ASSERT_EQ(1u, effect.keyframes.size());
  EXPECT_TRUE(effect.keyframes[0].params.empty());
  EXPECT_EQ(20, effect.pNumParticles);
  EXPECT_EQ(0.0f, effect.pDirection.x);
  EXPECT_EQ(1.0f, effect.pDirection.y);
  EXPECT_EQ(1.0f, effect.pOpacityStartAmt);
  EXPECT_EQ(0u, effect.pParticleType);
  EXPECT_EQ(0, effect.pRandomSeed);
  EXPECT_EQ(0.0f, effect.pLifetime);

  effect.pNumParticles = 5;
  effect.keyframes[0].enabled = false;
  effect.keyframes.push_back({4, true, {}});
  std::unique_ptr<ImageEffect> made(effect.createNew());
  auto* fresh = dynamic_cast<ImageEffectParticles*>(made.get());
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(20, fresh->pNumParticles);
  ASSERT_EQ(1u, fresh->keyframes.size());
  EXPECT_FALSE(fresh->keyframes[0].enabled);
}

TEST(ImageEffectParticles, RandomChainCheckValues) {
  ImageEffectParticles effect(true);
  // Seed 0: the reset draw, then the particles' draws.
  effect.resetRandom();
  EXPECT_EQ(0.6408954858779907f, effect.randomState);
  EXPECT_EQ(696688653u, effect.drawRandom());
  EXPECT_EQ(1404452109u, effect.drawRandom());
  EXPECT_EQ(711278605u, effect.drawRandom());
  // The reset's own value, and an angle: value x 360 / 2^31.
  effect.randomState = 0.0f;
  EXPECT_EQ(1376312589u, effect.drawRandom());
  effect.randomState = 0.0f;
  EXPECT_EQ(float(1376312589.0 * 360.0 / 2147483648.0), effect.drawAngle());

  effect.pRandomSeed = 7;
  effect.randomState = 0.0f;
  EXPECT_EQ(1334197969u, effect.drawRandom());
  effect.resetRandom();
  EXPECT_EQ(1703362769u, effect.drawRandom());
  EXPECT_EQ(983055569u, effect.drawRandom());

  // The largest values round to a state of exactly 1.0; the next prev is
  // 2^31, which wraps through 32 bits (not INT32_MAX).
  EXPECT_EQ(2147483601u, qb::hash31(68759517u));
  EXPECT_EQ(1.0f, qb::hashUnit(2147483601u));
  effect.pRandomSeed = 0;
  effect.randomState = 1.0f;
  EXPECT_EQ(1376312589u, effect.drawRandom());  // hash(2^31)
  effect.pRandomSeed = 7;
  effect.randomState = 1.0f;
  EXPECT_EQ(1334197969u, effect.drawRandom());  // hash(7 x 2939 + 2^31)
  EXPECT_NE(qb::hash31(7u * 2939u + 2147483647u), 1334197969u);
}

// Burst particles of a one-pixel sprite placed by angle aK and uL only (speed
// 0), checked against the chain replayed by hand: conditional draws shift
// every later particle.
TEST(ImageEffectParticles, DrawOrderPlacesBurstParticles) {
  struct Case {
    const char* name;
    float directionRange;
    float wobbleWidth;  // wobble speed 1 when > 0; shifts x by -0.5 x width at t = 0
    int seed;
  };
  const Case cases[] = {{"plain", 0, 0, 0},
                        {"direction range", 30, 0, 0},
                        {"wobble", 0, 2, 0},
                        {"other seed", 0, 0, 3}};
  const IntImage start = spriteOn(64, 64, {{{32, 32}, kA}});
  std::set<PixelSet> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageEffectParticles effect(true);
    effect.pParticleType = ImageEffectParticles::kBurst;
    effect.pNumParticles = 6;
    effect.pEmitterRandomness = 0.25f;
    effect.pRandomSeed = c.seed;
    effect.pDirectionRange = c.directionRange;
    effect.pWobbleWidth = c.wobbleWidth;
    effect.pWobbleSpeed = c.wobbleWidth > 0 ? 1.0f : 0.0f;
    const IntImage out = applied(effect, start, 0.0f);

    ImageEffectParticles chain(true);
    chain.pRandomSeed = c.seed;
    chain.resetRandom();
    PixelSet expected;
    for (int i = 0; i < 6; ++i) {
      for (int k = 0; k < (c.directionRange != 0 ? 6 : 5); ++k) chain.drawRandom();  // uA..uF
      const float aK = chain.drawAngle();
      const float uL = chain.drawUnit();
      for (int k = 0; k < (c.wobbleWidth > 0 ? 4 : 3); ++k) chain.drawRandom();  // uM..uP
      const float reach = 0.25f * 64.0f * uL;
      const float x = 32.0f + reach * std::cos(aK * (3.14159265358979f / 180.0f)) -
                      0.5f * c.wobbleWidth;
      const float y = 32.0f + reach * std::sin(aK * (3.14159265358979f / 180.0f));
      expected.insert({int(x + 0.5f), int(y + 0.5f)});
    }
    EXPECT_EQ(expected, opaquePixels(out));
    EXPECT_TRUE(sameImage(out, applied(effect, start, 0.0f)));
    pictures.insert(opaquePixels(out));
  }
  EXPECT_EQ(4u, pictures.size());
}

// Defaults: a Field of 20 unmoving copies. On a 32 x 32 image with a 2 x 2
// sprite the field area is 40 x 40 with margins 4, a grid of 4 x 5 cells of
// 8.944 x 8; with randomness 1 the copies sit on the wrapped grid points,
// x -1, 8, 17, 26 (trunc(-0.5) = 0) and y -3, 5, 13, 21, 29 (the first row
// lies above the image).
TEST(ImageEffectParticles, FieldDefaultsDrawUnmovingCopies) {
  const IntImage start =
      spriteOn(32, 32, {{{10, 12}, kA}, {{11, 12}, kB}, {{10, 13}, kC}, {{11, 13}, kD}});
  ImageEffectParticles effect(true);
  const IntImage atZero = applied(effect, start, 0.0f);
  EXPECT_EQ(20, effect.lastCounts.processed);
  for (float t : {1.5f, 100.0f, -3.0f}) EXPECT_TRUE(sameImage(atZero, applied(effect, start, t)));
  EXPECT_FALSE(sameImage(atZero, start));

  effect.pEmitterRandomness = 1.0f;
  IntImage expected = filledImage(32, 32, RGBA, D8, {0, 0, 0, 0});
  for (int x : {0, 8, 17, 26})
    for (int y : {5, 13, 21, 29}) {
      setSamples(expected, x, y, kA);
      setSamples(expected, x + 1, y, kB);
      setSamples(expected, x, y + 1, kC);
      setSamples(expected, x + 1, y + 1, kD);
    }
  for (float t : {0.0f, 7.25f}) EXPECT_TRUE(sameImage(expected, applied(effect, start, t)));
}

// A Stream of 10 per second moving down at 10 pixels per second: particle i
// has age 1 - i / 10 at t = 1 and sits at row 2 + 10 x age.
TEST(ImageEffectParticles, StreamCountsAgesAndLifetime) {
  const IntImage start = spriteOn(16, 24, {{{5, 2}, kA}});
  ImageEffectParticles effect(true);
  effect.pParticleType = ImageEffectParticles::kStream;
  effect.pNumParticles = 10;
  effect.pDirection = {0.0f, -1.0f};
  effect.pSpeed = 10.0f;

  auto column = [](int from, int to) {
    PixelSet s;
    for (int y = from; y <= to; ++y) s.insert({5, y});
    return s;
  };
  EXPECT_EQ(column(2, 12), opaquePixels(applied(effect, start, 1.0f)));
  EXPECT_EQ(11, effect.lastCounts.processed);
  EXPECT_EQ(11, effect.lastCounts.drawn);

  // Older than the lifetime: hidden.
  effect.pLifetime = 0.45f;
  EXPECT_EQ(column(2, 6), opaquePixels(applied(effect, start, 1.0f)));
  EXPECT_EQ(5, effect.lastCounts.drawn);
  effect.pLifetime = 0.0f;

  // Before the start time: the content is cleared, nothing drawn.
  effect.pStartTime = 0.5f;
  EXPECT_TRUE(allZero(applied(effect, start, 0.25f)));
  EXPECT_EQ(0, effect.lastCounts.drawn);
  effect.pStartTime = 0.0f;

  // A negative spread makes some of the 11 ages negative: those are not drawn.
  effect.pEmitterRandomness = -1.0f;
  applied(effect, start, 1.0f);
  ImageEffectParticles chain(true);
  chain.resetRandom();
  int nonNegative = 0;
  for (int i = 0; i < 11; ++i) {
    const float u0 = chain.drawUnit();
    for (int k = 0; k < 8; ++k) chain.drawRandom();
    if (1.0f + (5.0f * u0 * -1.0f - float(i)) / 10.0f - 0.0f >= 0.0f) ++nonNegative;
  }
  EXPECT_EQ(11, effect.lastCounts.processed);
  EXPECT_EQ(nonNegative, effect.lastCounts.drawn);
  EXPECT_LT(nonNegative, 11);
}

TEST(ImageEffectParticles, FlickerShowsTheFirstHalfOfEverySecond) {
  const IntImage start = spriteOn(32, 32, {{{10, 12}, kA}, {{11, 13}, kB}});
  ImageEffectParticles steady(true);
  steady.pEmitterRandomness = 1.0f;
  const IntImage shown = applied(steady, start, 0.0f);
  ImageEffectParticles effect(true);
  effect.pEmitterRandomness = 1.0f;
  effect.pFlickerOnTime = 0.5f;
  effect.pFlickerOffTime = 0.5f;
  for (float t : {0.0f, 0.25f, 1.25f, 3.49f}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(sameImage(shown, applied(effect, start, t)));
  }
  for (float t : {0.5f, 0.75f, 2.5f, 3.99f}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(allZero(applied(effect, start, t)));
  }
}

TEST(ImageEffectParticles, EdgesClipAndTheFieldWraps) {
  // A 2 x 2 sprite at (6, 3) of an 8 x 8 image, moved by one Burst particle.
  const IntImage block = spriteOn(8, 8, {{{6, 3}, kA}, {{7, 3}, kB}, {{6, 4}, kC}, {{7, 4}, kD}});
  ImageEffectParticles burst(true);
  burst.pParticleType = ImageEffectParticles::kBurst;
  burst.pNumParticles = 1;
  burst.pDirection = {1.0f, 0.0f};
  burst.pSpeed = 1.0f;  // x = 7: only the sprite's left column is inside
  IntImage out = applied(burst, block, 1.0f);
  EXPECT_EQ((PixelSet{{7, 3}, {7, 4}}), opaquePixels(out));
  EXPECT_EQ(kA, samplesAt(out, 7, 3));
  EXPECT_EQ(kC, samplesAt(out, 7, 4));
  burst.pDirection = {-1.0f, 0.0f};
  burst.pSpeed = 7.5f;  // x = -1.5 -> -1: only the right column is inside
  out = applied(burst, block, 1.0f);
  EXPECT_EQ((PixelSet{{0, 3}, {0, 4}}), opaquePixels(out));
  EXPECT_EQ(kB, samplesAt(out, 0, 3));
  EXPECT_EQ(kD, samplesAt(out, 0, 4));

  // One Field particle of a 1 x 1 sprite on 16 x 16: area 20 x 20, margins 2,
  // grid point (8.5, 8.5); moving along x it wraps by a mathematical modulo.
  const IntImage dot = spriteOn(16, 16, {{{3, 5}, kA}});
  ImageEffectParticles field(true);
  field.pNumParticles = 1;
  field.pEmitterRandomness = 1.0f;
  field.pSpeed = 1.0f;
  struct Case {
    float dx, t;
    PixelSet expected;
  };
  const Case cases[] = {{1, 0, {{6, 6}}},   {1, 7, {{13, 6}}},  {1, 10, {}},
                        {1, 12, {}},        {1, 13, {{0, 6}}},  {-1, 7, {{0, 6}}},
                        {-1, 10, {}},       {-1, 12, {{15, 6}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx * c.t);
    field.pDirection = {c.dx, 0.0f};
    EXPECT_EQ(c.expected, opaquePixels(applied(field, dot, c.t)));
  }
}

// Scaling turns about the image centre; positive angles turn clockwise.
TEST(ImageEffectParticles, ScaleAndAngleTurnAboutTheImageCentre) {
  ImageEffectParticles effect(true);
  effect.pParticleType = ImageEffectParticles::kBurst;
  effect.pNumParticles = 1;

  // Scale 2 (speed 1 at t = 1) of a 2 x 1 sprite at the centre of 16 x 16:
  // each sprite pixel becomes a 2 x 2 block from the centre on.
  effect.pScaleSpeed = 1.0f;
  IntImage out = applied(effect, spriteOn(16, 16, {{{8, 8}, kA}, {{9, 8}, kB}}), 1.0f);
  PixelSet expected;
  for (int y : {8, 9})
    for (int x = 8; x < 12; ++x) {
      expected.insert({x, y});
      EXPECT_EQ(x < 10 ? kA : kB, samplesAt(out, x, y));
    }
  EXPECT_EQ(expected, opaquePixels(out));
  // Off-centre, a pixel at (2, 3) of 10 x 10 scaled by 2 about (5, 5) covers
  // (-1..0, 1..2); the sample points (0, 1) and (0, 2) fall in it.
  out = applied(effect, spriteOn(10, 10, {{{2, 3}, kA}}), 1.0f);
  EXPECT_EQ((PixelSet{{0, 1}, {0, 2}}), opaquePixels(out));

  // A 3 x 1 sprite A B C at the centre, scale 1.5, turned +90 and -90
  // degrees: a column reading A to C downwards, or upwards. The row where the
  // sample point falls on the B-C edge may take either.
  const IntImage abc = spriteOn(16, 16, {{{8, 8}, kA}, {{9, 8}, kB}, {{10, 8}, kC}});
  effect.pScaleSpeed = 0.5f;
  effect.pRotationSpeed = 90.0f;
  out = applied(effect, abc, 1.0f);
  EXPECT_EQ((PixelSet{{7, 8}, {7, 9}, {7, 10}, {7, 11}, {7, 12}}), opaquePixels(out));
  EXPECT_EQ(kA, samplesAt(out, 7, 8));
  EXPECT_EQ(kA, samplesAt(out, 7, 9));
  EXPECT_EQ(kB, samplesAt(out, 7, 10));
  EXPECT_EQ(kC, samplesAt(out, 7, 12));
  effect.pRotationSpeed = -90.0f;
  out = applied(effect, abc, 1.0f);
  // The rectangle's left edge lands just below 8 and truncates to 7, where
  // the sample points map to v = -0.67, which truncates toward zero into
  // sprite row 0: the column is drawn twice.
  EXPECT_EQ((PixelSet{{7, 4}, {7, 5}, {7, 6}, {7, 7}, {8, 4}, {8, 5}, {8, 6}, {8, 7}}),
            opaquePixels(out));
  for (int x : {7, 8}) {
    EXPECT_EQ(kC, samplesAt(out, x, 4));
    EXPECT_EQ(kB, samplesAt(out, x, 6));
    EXPECT_EQ(kA, samplesAt(out, x, 7));
  }
}

// An RGB layer is all content: it is cleared and its copies replace the
// pixels, whatever the opacity.
TEST(ImageEffectParticles, RgbLayerIsOneOpaqueSprite) {
  for (int depth : {D8, D16}) {
    SCOPED_TRACE(depth);
    const IntImage start = patternImage(6, 4, RGB, depth);
    ImageEffectParticles effect(true);
    effect.pParticleType = ImageEffectParticles::kBurst;
    effect.pNumParticles = 2;
    effect.pDirection = {1.0f, 0.0f};
    effect.pSpeed = 2.0f;
    effect.pOpacityStartAmt = 0.3f;
    const IntImage out = applied(effect, start, 1.0f);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ((x < 2 ? Samples{0, 0, 0} : samplesAt(start, x - 2, y)), samplesAt(out, x, y))
            << x << "," << y;
  }
}

// Two Burst particles on one spot: the first goes over the cleared pixels,
// the second over the first, by the wide straight-alpha rule, on sprites of
// random colours and alphas; an 8-bit image keeps the high bytes.
TEST(ImageEffectParticles, WideStraightAlphaOver) {
  using Wide = std::vector<float>;
  // One particle's composite of wide sprite sample src onto wide dst.
  auto composite = [](Wide dst, const Wide& src, float opacity, int depth) {
    const int a = int(opacity * src[3]);
    if (a == 0) return dst;
    if (a == 65535) {
      dst = {src[0], src[1], src[2], 65535.0f};
    } else {
      const float sa = float(a) / 65535.0f;
      const float da = dst[3] / 65535.0f;
      const float k = da * (1.0f - sa);
      const float outA = k + sa;
      for (int c = 0; c < 3; ++c) dst[c] = float(int((k * dst[c] + sa * src[c]) / outA));
      dst[3] = float(int(outA * 65535.0f));
    }
    if (depth == D8)
      for (float& v : dst) v = float((int(v) >> 8) * 257);
    return dst;
  };
  for (int depth : {D8, D16})
    for (float opacity : {0.5f, 0.93f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << depth << " " << opacity);
      IntImage sprite = randomImage(5, 4, RGBA, depth, 77);
      IntImage start = filledImage(10, 8, RGBA, depth, {0, 0, 0, 0});
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
          Samples px = samplesAt(sprite, x, y);
          if (px[3] == 0) px = {0, 0, 0, 0};
          setSamples(sprite, x, y, px);
          setSamples(start, 3 + x, 2 + y, px);
        }
      ImageEffectParticles effect(true);
      effect.pParticleType = ImageEffectParticles::kBurst;
      effect.pNumParticles = 2;
      effect.pOpacityStartAmt = opacity;
      const IntImage out = applied(effect, start, 0.0f);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
          Wide src;
          for (int v : samplesAt(sprite, x, y)) src.push_back(float(depth == D8 ? v * 257 : v));
          const Wide once = composite({0, 0, 0, 0}, src, opacity, depth);
          Samples expected;
          for (float v : composite(once, src, opacity, depth))
            expected.push_back(depth == D16 ? int(v) : int(v) >> 8);
          EXPECT_EQ(expected, samplesAt(out, 3 + x, 2 + y)) << x << "," << y;
        }
    }
}

TEST(ImageEffectParticles, LeavesImagesItCannotUseAlone) {
  struct Case {
    const char* name;
    IntImage image;
    void (*setup)(ImageEffectParticles&);
    int frame;
  };
  const IntImage content = spriteOn(8, 8, {{{2, 2}, kA}});
  const Case cases[] = {
      {"no particles", content, [](ImageEffectParticles& e) { e.pNumParticles = 0; }, 0},
      {"unknown type", content, [](ImageEffectParticles& e) { e.pParticleType = 7; }, 0},
      {"disabled key", content,
       [](ImageEffectParticles& e) { e.keyframes.push_back({5, false, {}}); }, 6},
      {"one channel", patternImage(8, 8, MONO, D8), [](ImageEffectParticles&) {}, 0},
      {"no content", filledImage(8, 8, RGBA, D8, {9, 9, 9, 0}), [](ImageEffectParticles&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageEffectParticles effect(true);
    effect.pEmitterRandomness = 1.0f;
    c.setup(effect);
    EXPECT_TRUE(sameImage(c.image, applied(effect, c.image, 1.0f, c.frame)));
  }
}

// Batches of any size, drawn row-parallel, skipping the columns that map
// outside the sprite and taking eight pixels at a time, give the pixels of
// drawing one particle after another, pixel by pixel, over its whole rectangle.
TEST(ImageEffectParticles, BatchedDrawingEqualsParticleByParticle) {
  std::mt19937 rng(26);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    ImageEffectParticles effect(true);
    effect.pParticleType = uint32_t(round % 3);
    effect.pNumParticles = 20 + int(unit(rng) * 60);
    effect.pRandomSeed = int(rng() % 1000);
    effect.pEmitterRandomness = unit(rng);
    effect.pDirection = {unit(rng) - 0.5f, unit(rng) - 0.5f};
    effect.pDirectionRange = unit(rng) * 90;
    effect.pSpeed = unit(rng) * 20;
    effect.pSpeedRange = unit(rng) * 10;
    effect.pScaleStartRange = unit(rng);
    effect.pScaleSpeed = unit(rng) * 0.5f - 0.1f;
    effect.pRotationStartRange = unit(rng) * 360;
    effect.pRotationSpeed = unit(rng) * 200 - 100;
    effect.pWobbleWidth = unit(rng) * 4;
    effect.pWobbleSpeed = unit(rng) * 5;
    effect.pOpacityStartAmt = 0.4f + unit(rng);
    effect.pOpacityStartAmtRange = unit(rng);
    effect.pOpacitySpeed = -unit(rng) * 0.2f;
    const int depth = round % 2 == 0 ? D8 : D16;
    IntImage start = filledImage(64, 48, RGBA, depth, {0, 0, 0, 0});
    const IntImage sprite = randomImage(7, 5, RGBA, depth, unsigned(round));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) setSamples(start, 20 + x, 18 + y, samplesAt(sprite, x, y));
    const float t = 0.5f + unit(rng) * 3;

    IntImage reference;
    effect.drawBatchSize = 1;
    effect.clipColumns = false;
    effect.vectorRows = false;
    tbb::task_arena(1).execute([&] { reference = applied(effect, start, t); });
    effect.clipColumns = true;
    effect.vectorRows = true;
    EXPECT_GT(effect.lastCounts.drawn, 5);
    for (int threads : {1, 2})
      for (int batch : {3, 4096}) {
        effect.drawBatchSize = batch;
        IntImage out;
        tbb::task_arena(threads).execute([&] { out = applied(effect, start, t); });
        EXPECT_TRUE(sameImage(reference, out)) << threads << " threads, batch " << batch;
      }
  }
}

// Settings that used to overflow, divide by zero or never finish end quickly
// and leave a sound image.
TEST(ImageEffectParticles, HostileSettingsFinishQuickly) {
  const IntImage start = spriteOn(12, 10, {{{4, 4}, kA}, {{5, 4}, kB}});
  // A negative start-scale range shrinks the field area to nothing: cleared.
  {
    ImageEffectParticles effect(true);
    effect.pScaleStartRange = -5.0f;
    EXPECT_TRUE(allZero(applied(effect, start, 1.0f)));
  }
  // A zero direction does not move.
  {
    ImageEffectParticles moving(true);
    moving.pParticleType = ImageEffectParticles::kBurst;
    moving.pDirection = {0.0f, 0.0f};
    moving.pSpeed = 30.0f;
    ImageEffectParticles resting(true);
    resting.pParticleType = ImageEffectParticles::kBurst;
    const IntImage out = applied(moving, start, 2.0f);
    EXPECT_TRUE(sameImage(applied(resting, start, 2.0f), out));
    EXPECT_TRUE(sameImage(start, out));
  }
  // Huge counts are capped; hidden particles still take their draws.
  {
    ImageEffectParticles effect(true);
    effect.pNumParticles = 2147483647;
    effect.pFlickerOffTime = 1.0f;  // on-time 0: never shown
    EXPECT_TRUE(allZero(applied(effect, start, 0.5f)));
    EXPECT_EQ(ImageEffectParticles::kMaxParticles, effect.lastCounts.processed);
  }
  {
    ImageEffectParticles effect(true);
    effect.pParticleType = ImageEffectParticles::kStream;
    effect.pLifetime = 2.0f;
    applied(effect, start, 1e9f);
    EXPECT_EQ(ImageEffectParticles::kMaxParticles, effect.lastCounts.processed);
    EXPECT_EQ(0, effect.lastCounts.drawn);
  }
  // Positions, scales and angles beyond every range are skipped.
  {
    ImageEffectParticles effect(true);
    effect.pParticleType = ImageEffectParticles::kBurst;
    effect.pNumParticles = 50;
    effect.pSpeed = 3e38f;
    effect.pScaleSpeed = 3e38f;
    effect.pRotationSpeed = INFINITY;
    effect.pWobbleWidth = NAN;
    for (float t : {1e30f, 1.0f, -1.0f}) applied(effect, start, t);
    effect.pSpeed = 0.0f;
    effect.pWobbleWidth = 0.0f;
    effect.pRotationSpeed = 0.0f;
    applied(effect, start, 1e30f);
    EXPECT_EQ(0, effect.lastCounts.drawn);
  }
}
