#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "document/FrameImageDataBitmap.h"
#include "document/undo/ImageBufferPool.h"
#include "support/ImageTestSupport.h"

using qbtest::D8;
using qbtest::RGBA;
using qbtest::Samples;
using qbtest::samplesAt;
using qbtest::sameImage;
using qbtest::setSamples;

namespace {

IntImage clearImage(int w, int h) { return qbtest::filledImage(w, h, RGBA, D8, {0, 0, 0, 0}); }

struct Bounds4 {
  int minX, maxX, minY, maxY;
};

Bounds4 boundsOf(const FrameImageDataBitmap& f) { return {f.minX, f.maxX, f.minY, f.maxY}; }

void expectBounds(const FrameImageDataBitmap& f, Bounds4 b) {
  EXPECT_EQ(f.minX, b.minX);
  EXPECT_EQ(f.maxX, b.maxX);
  EXPECT_EQ(f.minY, b.minY);
  EXPECT_EQ(f.maxY, b.maxY);
}

void expectFloat3(Float3 v, float x, float y) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, 0.0f);
}

MatrixOld affine(float m0, float m1, float m4, float m5, float m12, float m13) {
  MatrixOld m;
  m.m[0] = m0;
  m.m[1] = m1;
  m.m[4] = m4;
  m.m[5] = m5;
  m.m[12] = m12;
  m.m[13] = m13;
  return m;
}

// The drawing rule written out pixel by pixel over the whole target, without
// the visited range or the tables: every target pixel whose centre maps into
// the content takes the source pixel when its alpha is not 0.
void referenceDraw(const FrameImageDataBitmap& f, IntImage& target, const MatrixOld& m) {
  const IntImage* src = f.compactImage ? f.compactImage : f.fullImage;
  if (!src || f.minX < 0 || f.maxX < 0 || f.minY < 0 || f.maxY < 0) return;
  MatrixOld inv = m;
  if (!inv.invert()) return;
  const int ox = f.compactImage ? f.compactX : 0;
  const int oy = f.compactImage ? f.compactY : 0;
  for (int r = 0; r < target.height; ++r) {
    for (int c = 0; c < target.width; ++c) {
      const float x = float(c) + 0.5f, y = float(r) + 0.5f;
      const float sx = inv.m[0] * x + inv.m[4] * y + inv.m[12];
      const float sy = inv.m[1] * x + inv.m[5] * y + inv.m[13];
      if (!(float(f.minX) <= sx && sx < float(f.maxX + 1))) continue;
      if (!(float(f.minY) <= sy && sy < float(f.maxY + 1))) continue;
      const int ix = int(sx - float(ox)), iy = int(sy - float(oy));
      const Samples p = samplesAt(*src, ix, iy);
      if (p[3] != 0) setSamples(target, c, r, p);
    }
  }
}

}  // namespace

// The states of the frame image through compaction and rebuilding.
TEST(FrameImageDataBitmapTest, ContentScanCompactAndRebuild) {
  {  // Fully transparent.
    IntImage img = clearImage(20, 10);
    FrameImageDataBitmap f(&img);
    expectBounds(f, {-1, -1, -1, -1});
    EXPECT_FALSE(f.hasContent());
    expectFloat3(f.getContentMax(), -1, -1);
    IntImage target = qbtest::filledImage(20, 10, RGBA, D8, {9, 8, 7, 6});
    const IntImage before = target;
    f.draw(&target, nullptr);
    EXPECT_TRUE(sameImage(target, before));
    f.compact();
    ASSERT_NE(f.compactImage, nullptr);
    EXPECT_EQ(f.fullImage, nullptr);
    EXPECT_EQ(f.compactImage->width, 1);
    EXPECT_EQ(f.compactImage->height, 1);
    EXPECT_EQ(samplesAt(*f.compactImage, 0, 0), (Samples{0, 0, 0, 0}));
    EXPECT_EQ(f.compactX, 0);
    EXPECT_EQ(f.compactY, 0);
    expectBounds(f, {0, -1, 0, -1});
    expectFloat3(f.getSize(), 20, 10);
    EXPECT_FALSE(f.hasContent());
    f.draw(&target, nullptr);
    EXPECT_TRUE(sameImage(target, before));
  }
  {  // Content touching all four edges stays full.
    IntImage img = clearImage(6, 5);
    setSamples(img, 0, 2, {1, 2, 3, 255});
    setSamples(img, 5, 0, {1, 2, 3, 1});
    setSamples(img, 3, 4, {1, 2, 3, 9});
    FrameImageDataBitmap f(&img);
    expectBounds(f, {0, 5, 0, 4});
    f.compact();
    EXPECT_NE(f.fullImage, nullptr);
    EXPECT_EQ(f.compactImage, nullptr);
    EXPECT_EQ(f.fullWidth, -1);
    EXPECT_TRUE(sameImage(*f.fullImage, img));
  }
  {  // One pixel at (5, 7) of 32 x 32.
    IntImage img = clearImage(32, 32);
    // Colour under alpha 0 is not kept by compaction.
    setSamples(img, 20, 20, {50, 60, 70, 0});
    setSamples(img, 5, 7, {10, 20, 30, 200});
    FrameImageDataBitmap f(&img);
    expectBounds(f, {5, 5, 7, 7});
    EXPECT_TRUE(f.hasContent());
    f.compact();
    ASSERT_NE(f.compactImage, nullptr);
    EXPECT_EQ(f.fullImage, nullptr);
    EXPECT_EQ(f.compactImage->width, 1);
    EXPECT_EQ(f.compactImage->height, 1);
    EXPECT_EQ(f.compactX, 5);
    EXPECT_EQ(f.compactY, 7);
    EXPECT_EQ(f.fullWidth, 32);
    EXPECT_EQ(f.fullHeight, 32);
    expectFloat3(f.getContentMax(), 6, 8);
    expectFloat3(f.getContentMin(), 5, 7);
    expectFloat3(f.getSize(), 32, 32);
    expectFloat3(f.getCenter(), 16, 16);
    f.compact();  // already compact: nothing
    EXPECT_EQ(f.compactX, 5);
    f.rebuildFullImage();
    ASSERT_NE(f.fullImage, nullptr);
    EXPECT_EQ(f.compactImage, nullptr);
    EXPECT_EQ(f.compactX, -1);
    EXPECT_EQ(f.compactY, -1);
    EXPECT_EQ(f.fullWidth, -1);
    EXPECT_EQ(f.fullHeight, -1);
    expectBounds(f, {5, 5, 7, 7});
    IntImage expected = clearImage(32, 32);
    setSamples(expected, 5, 7, {10, 20, 30, 200});
    EXPECT_TRUE(sameImage(*f.fullImage, expected));
    f.rebuildFullImage();  // already full: nothing
    EXPECT_TRUE(sameImage(*f.fullImage, expected));
  }
  {  // A rectangle compacts to exactly its region.
    IntImage img = qbtest::randomImage(9, 7, RGBA, D8, 3);
    IntImage framed = clearImage(30, 20);
    framed.paste(img, 11, 4);
    setSamples(framed, 11, 4, {1, 1, 1, 255});
    setSamples(framed, 19, 10, {1, 1, 1, 255});
    FrameImageDataBitmap f(&framed);
    expectBounds(f, {11, 19, 4, 10});
    f.compact();
    ASSERT_NE(f.compactImage, nullptr);
    EXPECT_EQ(f.compactImage->width, 9);
    EXPECT_EQ(f.compactImage->height, 7);
    IntImage region(9, 7, RGBA, D8);
    framed.copyRegionTo(region, 11, 4);
    EXPECT_TRUE(sameImage(*f.compactImage, region));
    f.rebuildFullImage();
    // Transparent pixels come back as (0, 0, 0, 0) only outside the region.
    EXPECT_TRUE(sameImage(*f.fullImage, framed));
  }
}

// Compacting into a pool hands the full image's buffer over, and rebuilding
// from a pool reuses a buffer full of old pixels: the rebuilt image equals
// the one rebuilt into fresh memory, for content in the middle, at each
// edge, nearly everywhere and nowhere.
TEST(FrameImageDataBitmapTest, PooledCompactAndRebuildMatchThePlainOnes) {
  struct Case {
    const char* name;
    int x, y, w, h;  // the content rectangle (w 0: no content)
  };
  const Case cases[] = {{"middle", 11, 4, 9, 7},      {"top left", 0, 0, 5, 3},
                        {"bottom right", 25, 17, 5, 3}, {"left column", 0, 2, 1, 15},
                        {"nearly all", 0, 0, 30, 19},   {"empty", 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntImage framed = clearImage(30, 20);
    if (c.w > 0) framed.paste(qbtest::randomImage(c.w, c.h, RGBA, D8, 7), c.x, c.y);
    ImageBufferPool pool;
    FrameImageDataBitmap pooled(&framed);
    const IntImage* buffer = pooled.fullImage;
    pooled.compact(&pool);
    ASSERT_NE(pooled.compactImage, nullptr);
    ASSERT_EQ(pool.heldCount(), 1);
    FrameImageDataBitmap plain(&framed);
    plain.compact();
    // The buffer held now carries stale pixels everywhere.
    IntImage* stale = pool.take(30, 20, RGBA, D8);
    EXPECT_EQ(stale, buffer);
    const IntImage noise = qbtest::randomImage(30, 20, RGBA, D8, 99);
    std::memcpy(stale->data, noise.data, size_t(30) * 20 * 4);
    pool.give(stale);
    pooled.rebuildFullImage(&pool);
    plain.rebuildFullImage();
    EXPECT_EQ(pool.heldCount(), 0);
    EXPECT_EQ(pooled.fullImage, buffer);
    ASSERT_NE(pooled.fullImage, nullptr);
    EXPECT_TRUE(sameImage(*pooled.fullImage, *plain.fullImage));
    EXPECT_TRUE(sameImage(*pooled.fullImage, framed));
    expectBounds(pooled, boundsOf(plain));
    EXPECT_EQ(pooled.compactImage, nullptr);
    EXPECT_EQ(pooled.compactX, -1);
    EXPECT_EQ(pooled.fullWidth, -1);
  }
}

TEST(FrameImageDataBitmapTest, ConstructorCopiesAndAnswers) {
  IntImage img = clearImage(8, 6);
  setSamples(img, 2, 3, {1, 2, 3, 4});
  FrameImageDataBitmap f(&img);
  setSamples(img, 2, 3, {0, 0, 0, 0});
  ASSERT_NE(f.fullImage, nullptr);
  EXPECT_NE(f.fullImage, &img);
  EXPECT_EQ(samplesAt(*f.fullImage, 2, 3), (Samples{1, 2, 3, 4}));
  EXPECT_EQ(f.compactImage, nullptr);
  EXPECT_EQ(f.getType(), FrameImageData::TYPE_BITMAP);
  expectFloat3(f.getOrigin(), 0, 0);
  expectFloat3(f.getCenter(), 4, 3);
  EXPECT_FALSE(f.canTween());
  EXPECT_EQ(f.createTween(&f, 0.5f), nullptr);

  FrameImageDataBitmap blank;
  expectFloat3(blank.getSize(), 0, 0);
  expectFloat3(blank.getCenter(), 0, 0);
  EXPECT_FALSE(blank.hasContent());
  FrameImageDataBitmap fromNull(nullptr);
  EXPECT_EQ(fromNull.fullImage, nullptr);
}

TEST(FrameImageDataBitmapTest, CloneOfEachState) {
  IntImage img = clearImage(16, 12);
  setSamples(img, 3, 4, {10, 20, 30, 40});
  setSamples(img, 6, 9, {11, 21, 31, 255});

  FrameImageDataBitmap full(&img);
  {
    std::unique_ptr<FrameImageDataBitmap> c(
        static_cast<FrameImageDataBitmap*>(full.clone(true)));
    ASSERT_NE(c->fullImage, nullptr);
    EXPECT_NE(c->fullImage, full.fullImage);
    EXPECT_TRUE(sameImage(*c->fullImage, img));
    expectBounds(*c, {3, 6, 4, 9});
    std::unique_ptr<FrameImageDataBitmap> e(
        static_cast<FrameImageDataBitmap*>(full.clone(false)));
    ASSERT_NE(e->fullImage, nullptr);
    EXPECT_TRUE(sameImage(*e->fullImage, clearImage(16, 12)));
    expectBounds(*e, {-1, -1, -1, -1});
  }
  FrameImageDataBitmap compacted(&img);
  compacted.compact();
  ASSERT_NE(compacted.compactImage, nullptr);
  {
    std::unique_ptr<FrameImageDataBitmap> c(
        static_cast<FrameImageDataBitmap*>(compacted.clone(true)));
    EXPECT_EQ(c->fullImage, nullptr);
    ASSERT_NE(c->compactImage, nullptr);
    EXPECT_NE(c->compactImage, compacted.compactImage);
    EXPECT_TRUE(sameImage(*c->compactImage, *compacted.compactImage));
    EXPECT_EQ(c->compactX, 3);
    EXPECT_EQ(c->compactY, 4);
    EXPECT_EQ(c->fullWidth, 16);
    EXPECT_EQ(c->fullHeight, 12);
    expectBounds(*c, boundsOf(compacted));
    std::unique_ptr<FrameImageDataBitmap> e(
        static_cast<FrameImageDataBitmap*>(compacted.clone(false)));
    EXPECT_EQ(e->fullImage, nullptr);
    ASSERT_NE(e->compactImage, nullptr);
    EXPECT_TRUE(sameImage(*e->compactImage, clearImage(1, 1)));
    EXPECT_EQ(e->compactX, 0);
    EXPECT_EQ(e->compactY, 0);
    expectFloat3(e->getSize(), 16, 12);
    expectBounds(*e, {0, -1, 0, -1});
  }
  FrameImageDataBitmap blank;
  for (bool withContent : {true, false}) {
    std::unique_ptr<FrameImageDataBitmap> c(
        static_cast<FrameImageDataBitmap*>(blank.clone(withContent)));
    EXPECT_EQ(c->fullImage, nullptr);
    EXPECT_EQ(c->compactImage, nullptr);
    expectBounds(*c, {-1, -1, -1, -1});
  }
}

TEST(FrameImageDataBitmapTest, DrawReplacesWithoutBlending) {
  IntImage img = clearImage(6, 5);
  setSamples(img, 1, 1, {200, 100, 50, 255});
  setSamples(img, 4, 3, {10, 20, 30, 77});  // semi-transparent: copied as is
  setSamples(img, 2, 2, {90, 91, 92, 0});   // alpha 0: never written
  FrameImageDataBitmap f(&img);

  // Identity into a target of the same size, pre-filled.
  IntImage target = qbtest::filledImage(6, 5, RGBA, D8, {1, 2, 3, 128});
  f.draw(&target, nullptr);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      const Samples s = samplesAt(img, x, y);
      EXPECT_EQ(samplesAt(target, x, y), (s[3] != 0 ? s : Samples{1, 2, 3, 128})) << x << "," << y;
    }
  }

  // Scale 2: each source pixel over a 2 x 2 block.
  IntImage big = clearImage(12, 10);
  const MatrixOld scale2 = affine(2, 0, 0, 2, 0, 0);
  f.draw(&big, &scale2);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const Samples s = samplesAt(img, x / 2, y / 2);
      EXPECT_EQ(samplesAt(big, x, y), (s[3] != 0 ? s : Samples{0, 0, 0, 0})) << x << "," << y;
    }
  }
}

// The visited range, the one-pixel margin, the column and row tables and the
// compact offsets give exactly what the rule gives over the whole target.
TEST(FrameImageDataBitmapTest, DrawMatchesThePerPixelRule) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  IntImage sprite = qbtest::randomImage(13, 9, RGBA, D8, 5);
  IntImage framed = clearImage(40, 30);
  framed.paste(sprite, 14, 11);
  for (int trial = 0; trial < 40; ++trial) {
    FrameImageDataBitmap f(&framed);
    if (trial % 2) f.compact();
    MatrixOld m;
    switch (trial % 4) {
      case 0:  // translation and scale (axis-aligned inverse)
        m = affine(0.5f + 2.0f * std::fabs(unit(rng)), 0, 0, 0.5f + 2.0f * std::fabs(unit(rng)),
                   20.0f * unit(rng), 20.0f * unit(rng));
        break;
      case 1:  // flips
        m = affine(-1.5f, 0, 0, -0.75f, 60.0f + 5.0f * unit(rng), 40.0f);
        break;
      default: {  // rotation and scale
        const float a = 3.14159f * unit(rng);
        const float s = 0.7f + std::fabs(unit(rng));
        m = affine(s * std::cos(a), s * std::sin(a), -s * std::sin(a), s * std::cos(a),
                   25.0f + 10.0f * unit(rng), 20.0f + 10.0f * unit(rng));
      }
    }
    IntImage got = qbtest::randomImage(37, 29, RGBA, D8, 100 + trial);
    IntImage want = got;
    f.draw(&got, &m);
    referenceDraw(f, want, m);
    EXPECT_TRUE(sameImage(got, want)) << "trial " << trial;
  }
}

// Bounds widened past a compact image, singular, non-finite and huge
// matrices: nothing is read or written outside the images (the sanitizers
// watch), and nothing is drawn where nothing can be sampled.
TEST(FrameImageDataBitmapTest, DrawStaysInsideTheImages) {
  IntImage img = clearImage(32, 32);
  setSamples(img, 5, 7, {10, 20, 30, 255});
  FrameImageDataBitmap f(&img);
  f.compact();
  ASSERT_EQ(f.compactImage->width, 1);
  // What a stroke helper does to a compacted frame: bounds of the full size.
  f.minX = 0;
  f.maxX = 31;
  f.minY = 0;
  f.maxY = 31;
  IntImage target = clearImage(32, 32);
  f.draw(&target, nullptr);
  IntImage expected = clearImage(32, 32);
  setSamples(expected, 5, 7, {10, 20, 30, 255});
  EXPECT_TRUE(sameImage(target, expected));

  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  FrameImageDataBitmap full(&img);
  const MatrixOld cases[] = {
      affine(0, 0, 0, 0, 3, 3),                // zero scale: singular
      affine(nan, 0, 0, 1, 0, 0),              // NaN
      affine(1, 0, 0, 1, inf, 0),              // infinite offset
      affine(1, 0, 0, 1, 3e38f, -3e38f),       // huge offsets
      affine(1e30f, 0, 0, 1e30f, 0, 0),        // huge scale
      affine(1e-30f, 0, 0, 1e-30f, 16, 16),    // tiny scale
      affine(1, 0, 0, 1, -2147483648.0f, 5),   // offset at the int limit
  };
  for (const MatrixOld& m : cases) {
    for (FrameImageDataBitmap* frame : {&f, &full}) {
      IntImage t = qbtest::filledImage(16, 16, RGBA, D8, {1, 1, 1, 1});
      const IntImage before = t;
      frame->draw(&t, &m);
      // Only the tiny scale maps anything in; it may set at most one pixel.
      int changed = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) changed += samplesAt(t, x, y) != samplesAt(before, x, y);
      EXPECT_LE(changed, 1);
    }
  }
}

// The content scan finds the exact rectangle wherever the few non-transparent
// pixels lie (row ends, chunk borders, one column, one row).
TEST(FrameImageDataBitmapTest, ContentScanFindsTheExactRectangle) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 200; ++trial) {
    const int w = 1 + int(rng() % 70), h = 1 + int(rng() % 9);
    IntImage img = clearImage(w, h);
    // Colour under alpha 0 is no content.
    setSamples(img, int(rng() % unsigned(w)), int(rng() % unsigned(h)), {9, 9, 9, 0});
    int minX = w, maxX = -1, minY = h, maxY = -1;
    const int dots = int(rng() % 4);
    for (int d = 0; d < dots; ++d) {
      const int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
      setSamples(img, x, y, {0, 0, 0, 1 + int(rng() % 255)});
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
    FrameImageDataBitmap f(&img);
    if (dots == 0) {
      expectBounds(f, {-1, -1, -1, -1});
    } else {
      expectBounds(f, {minX, maxX, minY, maxY});
    }
  }
}

// The vector row kernels against the plain ones, byte for byte: every way of
// sampling rows (replacing, writing every pixel, bands of rows) for
// translations (one run of source columns), reductions by 2, 3 and 4 (every
// k-th source column, read with plain loads up to the end of the source
// row), other scales and flips (column tables) and rotations, full and
// compacted frames, and target widths giving every tail length of an
// eight-pixel step.
TEST(FrameImageDataBitmapTest, VectorSamplingMatchesPlainSampling) {
  if (!qb::kernelLevelSupported(qb::KernelLevel::Avx2Fma)) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int trial = 0; trial < 128; ++trial) {
    // Opaque, transparent (with colour) and partly transparent pixels; wide
    // enough for a few steps of eight when reduced.
    const bool reduced = trial % 8 == 4;
    const int sw = reduced ? 24 + int(rng() % 72) : 1 + int(rng() % 40);
    const int sh = 1 + int(rng() % 24);
    IntImage sprite = qbtest::randomImage(sw, sh, RGBA, D8, 300 + unsigned(trial));
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) {
        const unsigned kind = rng() % 3;
        if (kind < 2) sprite.data[sprite.sampleOffset(x, y) + 3] = kind == 0 ? 0 : 255;
      }
    }
    IntImage framed = clearImage(128, 48);
    framed.paste(sprite, int(rng() % 24), int(rng() % 24));
    FrameImageDataBitmap f(&framed);
    if (trial % 2 || trial % 16 == 12) f.compact();
    MatrixOld m;
    switch (trial % 4) {
      case 0:
        if (reduced) {
          const float k = 1.0f / float(2 + (trial / 8) % 3);
          m = affine(k, 0, 0, k, std::round(8.0f * unit(rng)), 4.0f * unit(rng));
          break;
        }
        m = affine(1, 0, 0, 1, std::round(20.0f * unit(rng)), 10.0f * unit(rng));
        break;
      case 1:
        m = affine((trial % 8 == 1 ? -1.0f : 1.0f) * (0.3f + 2.0f * std::fabs(unit(rng))), 0, 0,
                   0.3f + 2.0f * std::fabs(unit(rng)), 40.0f * unit(rng), 10.0f * unit(rng));
        break;
      default: {
        const float a = 3.14159f * unit(rng);
        const float s = 0.5f + std::fabs(unit(rng));
        m = affine(s * std::cos(a), s * std::sin(a), -s * std::sin(a), s * std::cos(a),
                   30.0f + 20.0f * unit(rng), 20.0f + 10.0f * unit(rng));
      }
    }
    const int tw = 1 + int(rng() % 70), th = 1 + int(rng() % 40);
    BitmapDrawPlan plan = f.drawPlan(tw, th, &m);
    if (plan.empty()) continue;
    const int n = plan.c1 - plan.c0 + 1, rows = plan.r1 - plan.r0 + 1;
    const size_t stride = size_t(n) * 4;
    // Rows sampled one by one and in bands, over pre-filled buffers.
    auto sampled = [&](qb::KernelLevel level) {
      plan.setKernelLevel(level);
      IntImage out = qbtest::randomImage(n, rows * 4, RGBA, D8, 900 + unsigned(trial));
      for (int r = plan.r0; r <= plan.r1; ++r) {
        plan.sampleRow(r, out.data + out.sampleOffset(0, r - plan.r0));
        plan.sampleRowAll(r, out.data + out.sampleOffset(0, rows + r - plan.r0));
      }
      plan.sampleRows(plan.r0, plan.r1 + 1, out.data + out.sampleOffset(0, 2 * rows), stride,
                      false);
      plan.sampleRows(plan.r0, plan.r1 + 1, out.data + out.sampleOffset(0, 3 * rows), stride,
                      true);
      return out;
    };
    const IntImage plain = sampled(qb::KernelLevel::Portable);
    const IntImage vectors = sampled(qb::KernelLevel::Avx2Fma);
    EXPECT_TRUE(sameImage(vectors, plain)) << "trial " << trial;

    // Rows sampled with their steps listed: the same pixels, and every
    // partly transparent one before the offset returned lies in one of the
    // listed steps (increasing, whole, inside the row).
    std::vector<uint8_t> row(stride);
    std::vector<int> listed(size_t(n) / 8 + 1);
    for (int r = plan.r0; r <= plan.r1; ++r) {
      int count = -1;
      const int done = plan.sampleRowAllListed(r, row.data(), listed.data(), &count);
      ASSERT_TRUE(done >= 0 && done <= n && count >= 0 && count <= n / 8) << "trial " << trial;
      const uint8_t* want = plain.data + plain.sampleOffset(0, rows + r - plan.r0);
      std::vector<bool> inStep(size_t(n), false);
      for (int l = 0; l < count; ++l) {
        ASSERT_TRUE(listed[size_t(l)] >= 0 && listed[size_t(l)] + 8 <= n);
        if (l > 0) ASSERT_GE(listed[size_t(l)], listed[size_t(l) - 1] + 8);
        for (int i = 0; i < 8; ++i) inStep[size_t(listed[size_t(l)] + i)] = true;
      }
      for (int i = 0; i < n; ++i) {
        const uint8_t a = row[4 * size_t(i) + 3];
        // Colour bytes under alpha 0 are not defined.
        EXPECT_EQ(a, want[4 * i + 3]) << "trial " << trial << " row " << r << " pixel " << i;
        if (a != 0) EXPECT_EQ(0, std::memcmp(&row[4 * size_t(i)], want + 4 * i, 4));
        if (i < done && a != 0 && a != 255) EXPECT_TRUE(inStep[size_t(i)]) << "trial " << trial;
      }
    }
  }
}

// alphaAt answers what reading the alpha after rebuilding the full image
// answers, for every pixel of the image and a margin around it, in each
// state, and leaves the state as it was.
TEST(FrameImageDataBitmapTest, AlphaAtAgreesWithRebuildThenRead) {
  IntImage sprite = qbtest::randomImage(7, 5, RGBA, D8, 11);
  setSamples(sprite, 0, 0, {1, 1, 1, 255});
  setSamples(sprite, 6, 4, {1, 1, 1, 1});
  setSamples(sprite, 3, 2, {9, 9, 9, 0});
  IntImage framed = clearImage(19, 13);
  framed.paste(sprite, 9, 6);
  IntImage edgeToEdge = qbtest::randomImage(6, 4, RGBA, D8, 12);
  setSamples(edgeToEdge, 0, 0, {1, 1, 1, 255});
  setSamples(edgeToEdge, 5, 3, {1, 1, 1, 255});
  const IntImage empty = clearImage(10, 8);

  // alpha of (x, y) after rebuilding a copy: 0 outside the image.
  auto rebuiltAlpha = [](const FrameImageDataBitmap& f, int x, int y) {
    std::unique_ptr<FrameImageData> copy(f.clone(true));
    auto* b = static_cast<FrameImageDataBitmap*>(copy.get());
    b->rebuildFullImage();
    if (!b->fullImage || x < 0 || y < 0 || x >= b->fullImage->width || y >= b->fullImage->height)
      return 0;
    return int(samplesAt(*b->fullImage, x, y)[3]);
  };
  struct Case {
    const char* name;
    const IntImage* image;  // null: blank
    bool compact;
  };
  const Case cases[] = {{"full", &framed, false},          {"compact", &framed, true},
                        {"edge to edge", &edgeToEdge, true}, {"empty full", &empty, false},
                        {"empty compact", &empty, true},   {"blank", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameImageDataBitmap f(c.image);
    if (c.compact) f.compact();
    const IntImage* heldFull = f.fullImage;
    const IntImage* heldCompact = f.compactImage;
    const int w = c.image ? c.image->width : 0, h = c.image ? c.image->height : 0;
    int opaque = 0;
    for (int y = -2; y < h + 2; ++y)
      for (int x = -2; x < w + 2; ++x) {
        const int a = f.alphaAt(x, y);
        ASSERT_EQ(a, rebuiltAlpha(f, x, y)) << x << "," << y;
        opaque += a != 0;
      }
    EXPECT_EQ(f.fullImage, heldFull);
    EXPECT_EQ(f.compactImage, heldCompact);
    if (c.image == &framed) {
      EXPECT_GT(opaque, 10);
    }
  }
  FrameImageDataBitmap far(&framed);
  far.compact();
  const int extremes[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  for (int v : extremes) {
    EXPECT_EQ(far.alphaAt(v, 7), 0);
    EXPECT_EQ(far.alphaAt(10, v), 0);
  }
}

// Writing the full image into rows of a larger buffer (as a file writer
// does) gives the rebuilt image's rows there, over whatever the buffer held,
// leaves the other rows and the frame's state alone; the visible-pixel scan
// agrees with the rebuilt image's content, in every state.
TEST(FrameImageDataBitmapTest, FullImageWrittenAtARowWithoutRebuilding) {
  IntImage framed = clearImage(19, 13);
  framed.paste(qbtest::randomImage(7, 5, RGBA, D8, 11), 9, 6);
  setSamples(framed, 9, 6, {1, 2, 3, 255});
  setSamples(framed, 15, 10, {4, 5, 6, 255});
  IntImage edgeToEdge = qbtest::randomImage(6, 4, RGBA, D8, 12);
  setSamples(edgeToEdge, 0, 0, {1, 1, 1, 255});
  setSamples(edgeToEdge, 5, 3, {1, 1, 1, 255});
  IntImage corner = clearImage(12, 9);
  setSamples(corner, 11, 8, {7, 7, 7, 1});
  IntImage hidden = clearImage(10, 8);
  setSamples(hidden, 4, 4, {200, 100, 50, 0});
  IntImage deep = qbtest::filledImage(8, 6, RGBA, qbtest::D16, {0, 0, 0, 0});
  setSamples(deep, 2, 3, {100, 20000, 65535, 4000});
  struct Case {
    const char* name;
    const IntImage* image;  // null: blank
    bool compact;
    bool visible;
  };
  const Case cases[] = {{"full", &framed, false, true},        {"compact", &framed, true, true},
                        {"edge to edge", &edgeToEdge, true, true}, {"corner", &corner, true, true},
                        {"hidden full", &hidden, false, false},  {"hidden compact", &hidden, true, false},
                        {"16-bit compact", &deep, true, true},   {"blank", nullptr, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameImageDataBitmap f(c.image);
    if (c.compact) f.compact();
    EXPECT_EQ(f.hasVisiblePixel(), c.visible);
    if (!c.image) continue;
    const IntImage* heldFull = f.fullImage;
    const IntImage* heldCompact = f.compactImage;
    const uint64_t serial = f.compactSerial;

    std::unique_ptr<FrameImageData> copy(f.clone(true));
    auto* rebuilt = static_cast<FrameImageDataBitmap*>(copy.get());
    rebuilt->rebuildFullImage();
    ASSERT_NE(rebuilt->fullImage, nullptr);
    const IntImage& expected = *rebuilt->fullImage;
    const int w = expected.width, h = expected.height;
    // A buffer of noise, three rows taller; the image goes in at row 2.
    IntImage target = qbtest::randomImage(w, h + 3, RGBA, c.image->bitDepth, 5);
    const IntImage before = target;
    f.writeFullImageInto(target, 2);
    for (int y = 0; y < h + 3; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = y >= 2 && y < h + 2;
        ASSERT_EQ(samplesAt(target, x, y), inside ? samplesAt(expected, x, y - 2) : samplesAt(before, x, y))
            << x << "," << y;
      }
    EXPECT_EQ(f.fullImage, heldFull);
    EXPECT_EQ(f.compactImage, heldCompact);
    EXPECT_EQ(f.compactSerial, serial);
    EXPECT_EQ(rebuilt->fullImage->getContentBounds().width > 0, c.visible);
  }
}
