#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/FrameImageDataBitmap.h"
#include "document/render/LayerSamplingCache.h"
#include "document/render/LeafPixelKernels.h"
#include "support/ImageTestSupport.h"

namespace {

using qbtest::randomImage;
constexpr int RGBA = IntImage::INT_IMG_RGBA;
constexpr int D8 = IntImage::INT_IMG_8;
using Cache = LayerSamplingCache;

// A compact bitmap: w x h random pixels (a quarter of them transparent and
// a quarter opaque, the corners opaque) in a transparent border of 1.
std::unique_ptr<FrameImageDataBitmap> compactBitmap(int w, int h, unsigned seed) {
  IntImage content = randomImage(w, h, RGBA, D8, seed);
  std::mt19937 rng(seed);
  for (int i = 0; i < w * h; ++i) {
    const unsigned kind = rng() % 4;
    if (kind < 2) content.data[4 * i + 3] = kind == 0 ? 0 : 255;
  }
  content.data[3] = 255;
  content.data[4 * (w * h - 1) + 3] = 255;
  IntImage image(w + 2, h + 2, RGBA, D8);
  std::memset(image.data, 0, size_t(w + 2) * size_t(h + 2) * 4);
  image.paste(content, 1, 1);
  std::unique_ptr<FrameImageDataBitmap> bitmap(new FrameImageDataBitmap(&image));
  bitmap->compact();
  return bitmap;
}

MatrixOld scaleBy(float k) {
  MatrixOld m;
  m.m[0] = k;
  m.m[5] = k;
  return m;
}

// A bitmap drawn at a scale into an output of a size, and its tag.
struct Drawn {
  std::unique_ptr<FrameImageDataBitmap> bitmap;
  MatrixOld matrix;
  int outWidth, outHeight;
  BitmapDrawPlan plan;
  Drawn(int side, float scale, unsigned seed)
      : bitmap(compactBitmap(side, side, seed)),
        matrix(scaleBy(scale)),
        outWidth(int(float(side + 2) * scale)),
        outHeight(int(float(side + 2) * scale)),
        plan(bitmap->drawPlan(outWidth, outHeight, &matrix)) {}
  Cache::Tag tag(bool finished) const {
    Cache::Tag t;
    EXPECT_TRUE(Cache::tagOf(*bitmap, matrix, outWidth, outHeight, finished, &t));
    return t;
  }
  size_t bytes() const { return size_t(plan.c1 - plan.c0 + 1) * size_t(plan.r1 - plan.r0 + 1) * 4; }
  const Cache::Sampling* keep(Cache& cache, bool finished = false) const {
    return cache.keep(tag(finished), plan, qb::bestBlendKernelLevel());
  }
};

// What a sampling must hold: every row as sampleRows gives it with `all`,
// finished as a childless layer of opacity 1 hands it on when asked. The
// colour of a pixel of alpha 0 is not compared (it may be anything).
void expectHolds(const Cache::Sampling& s, const BitmapDrawPlan& plan, bool finished) {
  const int w = plan.c1 - plan.c0 + 1;
  ASSERT_EQ(s.rect.x0, plan.c0);
  ASSERT_EQ(s.rect.x1, plan.c1 + 1);
  ASSERT_EQ(s.rect.y0, plan.r0);
  ASSERT_EQ(s.rect.y1, plan.r1 + 1);
  std::vector<uint8_t> want(size_t(w) * 4);
  for (int y = plan.r0; y <= plan.r1; ++y) {
    plan.sampleRows(y, y + 1, want.data(), want.size(), true);
    if (finished) finishLeafRow(qb::KernelLevel::Portable, want.data(), w, false, 1.0f, nullptr);
    const uint8_t* got = s.row(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* a = got + 4 * x;
      const uint8_t* b = want.data() + 4 * x;
      ASSERT_EQ(a[3], b[3]) << "row " << y << " column " << x;
      if (b[3] != 0) {
        ASSERT_EQ(std::memcmp(a, b, 3), 0) << "row " << y << " column " << x;
      }
    }
  }
}

}  // namespace

// Samplings hold the plan's pixels as they are or finished; a released
// sampling's buffer is sampled into again, old bytes and all, by the next
// sampling that fits it, and the raw and finished samplings of one bitmap
// are told apart.
TEST(LayerSamplingCacheTest, HoldsThePlansPixelsRawOrFinishedInRecycledBuffers) {
  for (bool finished : {false, true}) {
    Cache cache;
    const Drawn a(40, 0.45f, 3), b(40, 0.45f, 4), c(30, 1.0f / 3.0f, 5);
    cache.beginRender();
    const Cache::Sampling* first = a.keep(cache, finished);
    ASSERT_NE(first, nullptr);
    expectHolds(*first, a.plan, finished);
    EXPECT_EQ(cache.find(a.tag(finished)), first);
    EXPECT_EQ(cache.find(a.tag(!finished)), nullptr);
    EXPECT_EQ(cache.bytes(), a.bytes());
    cache.endRender();

    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_EQ(cache.spareBytes(), a.bytes());
    EXPECT_EQ(cache.find(a.tag(finished)), nullptr);

    // b has a's shape: it goes into a's buffer. c needs less than half of
    // it: a buffer of its own.
    cache.beginRender();
    const Cache::Sampling* second = b.keep(cache, finished);
    ASSERT_NE(second, nullptr);
    expectHolds(*second, b.plan, finished);
    EXPECT_EQ(cache.spareBytes(), 0u);
    EXPECT_EQ(cache.bytes(), a.bytes());
    cache.clear();
    ASSERT_LT(2 * c.bytes(), a.bytes());
    const Cache::Sampling* third = c.keep(cache, finished);
    ASSERT_NE(third, nullptr);
    expectHolds(*third, c.plan, finished);
    EXPECT_EQ(cache.bytes(), c.bytes());
    EXPECT_EQ(cache.spareBytes(), a.bytes());
    cache.endRender();
  }
}

// Spare buffers are freed after the idle renders; when room is needed they
// go before any sampling, then the samplings used longest ago, never those
// of the render in progress; kept and spare bytes never pass the bound.
TEST(LayerSamplingCacheTest, SpareBuffersGoWhenIdleOrWhenRoomIsNeeded) {
  Cache cache;
  const Drawn small(20, 1.0f, 1);
  cache.beginRender();
  ASSERT_NE(small.keep(cache), nullptr);
  cache.endRender();
  cache.clear();
  for (uint64_t i = 1; i < Cache::kIdleRenders; ++i) {
    cache.beginRender();
    cache.endRender();
  }
  EXPECT_EQ(cache.spareBytes(), small.bytes());
  cache.beginRender();
  cache.endRender();
  EXPECT_EQ(cache.spareBytes(), 0u);

  // Samplings of about 22, 22 and 34 MiB (a small source drawn large).
  const Drawn big1(60, 40.0f, 11), big2(60, 40.0f, 12), big3(60, 40.0f, 13), huge(60, 50.0f, 14);
  ASSERT_GT(big1.bytes() * 2 + huge.bytes(), Cache::kMaxBytes);
  ASSERT_LE(big1.bytes() + huge.bytes() + small.bytes(), Cache::kMaxBytes);
  auto withinBound = [&] { return cache.bytes() + cache.spareBytes() <= Cache::kMaxBytes; };
  cache.beginRender();
  ASSERT_NE(big1.keep(cache), nullptr);
  ASSERT_NE(big2.keep(cache), nullptr);
  cache.endRender();
  cache.clear();
  EXPECT_EQ(cache.spareBytes(), 2 * big1.bytes());

  cache.beginRender();
  ASSERT_NE(small.keep(cache), nullptr);  // fits no spare: new, there is room
  EXPECT_EQ(cache.spareBytes(), 2 * big1.bytes());
  const Cache::Sampling* reused = big3.keep(cache);  // into a spare
  ASSERT_NE(reused, nullptr);
  expectHolds(*reused, big3.plan, false);
  EXPECT_EQ(cache.spareBytes(), big1.bytes());
  ASSERT_NE(huge.keep(cache), nullptr);  // the last spare goes to make room
  EXPECT_EQ(cache.spareBytes(), 0u);
  EXPECT_EQ(cache.count(), 3);
  EXPECT_TRUE(withinBound());
  // Nothing of this render may go: big1 is not kept.
  EXPECT_EQ(big1.keep(cache), nullptr);
  EXPECT_EQ(cache.count(), 3);
  cache.endRender();

  // The next render still finds huge; the other two, used longest ago, make
  // room for big1 (small's buffer is freed, big3's takes big1).
  cache.beginRender();
  ASSERT_NE(cache.find(huge.tag(false)), nullptr);
  const Cache::Sampling* again = big1.keep(cache);
  ASSERT_NE(again, nullptr);
  expectHolds(*again, big1.plan, false);
  EXPECT_EQ(cache.count(), 2);
  EXPECT_NE(cache.find(huge.tag(false)), nullptr);
  EXPECT_EQ(cache.find(big3.tag(false)), nullptr);
  EXPECT_EQ(cache.find(small.tag(false)), nullptr);
  EXPECT_EQ(cache.bytes(), huge.bytes() + big1.bytes());
  EXPECT_TRUE(withinBound());
  cache.endRender();
  cache.freeAll();
  EXPECT_EQ(cache.bytes() + cache.spareBytes(), 0u);
}
