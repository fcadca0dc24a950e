/*
 * Tests IntImage's core behaviour. This covers channel counts and defaults, images without pixels,
 * content bounds, and copyFrom's conversion through a 16-bit wide pixel with its format and depth
 * flags. It also covers fill truncation, setPixel, the alpha operations and how reshaping,
 * assignment and moves keep or replace the buffer. It further checks that oversized sizes throw
 * std::bad_alloc and leave an empty image, and how copyToQImage and copyFromQImage pack and unpack
 * 32-bit QImage words.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <climits>
#include <new>
#include <utility>
#include <vector>

#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/IntImageBlockCopy.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// The ASSERT stops this helper at the first mismatch, so one bad image reports one pixel, not
// thousands.
void expectEveryPixel(const IntImage& img, const Samples& expected) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      ASSERT_EQ(samplesAt(img, x, y), expected) << "pixel " << x << "," << y;
}

// A pattern computed from each sample's position, so that expected values can
// be worked out; it differs in every sample, so swapped or shifted rows show.
int positionPatternSample(int x, int y, int k, int depth) {
  const int v = x * 7 + y * 131 + k * 53;
  return depth == D8 ? v & 255 : (v * 977) & 65535;
}

IntImage positionPatternImage(int w, int h, int format, int depth) {
  IntImage img(w, h, format, depth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Samples s;
      for (int k = 0; k < img.channels; ++k) s.push_back(positionPatternSample(x, y, k, depth));
      setSamples(img, x, y, s);
    }
  return img;
}

}  // namespace

TEST(IntImage, DefaultAndChannelCountsFollowTheFormat) {
  IntImage empty;
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
  EXPECT_EQ(empty.channels, 0);
  EXPECT_EQ(empty.colorChannels, 0);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.getBitDepth(), D8);
  // A default image has no buffer but reports 8-bit RGB.
  EXPECT_EQ(empty.getPixelFormat(), RGB);

  struct Case {
    int format, channels, colorChannels;
  } cases[] = {{RGBA, 4, 3}, {RGB, 3, 3}, {MONO, 1, 1}, {7, 3, 3}};
  for (const Case& c : cases) {
    IntImage img(2, 3, c.format, D16);
    EXPECT_EQ(img.channels, c.channels) << c.format;
    EXPECT_EQ(img.colorChannels, c.colorChannels) << c.format;
    ASSERT_NE(img.data, nullptr);
    EXPECT_EQ(img.sampleOffset(1, 2), static_cast<size_t>(5 * c.channels));
  }
}

TEST(IntImage, ImagesWithoutPixelsAreInert) {
  struct Case {
    int w, h, format, depth;
  } cases[] = {{0, 5, RGBA, D8}, {5, 0, MONO, D16}, {-3, 4, RGB, D8}, {4, 4, RGBA, 2}};
  for (const Case& c : cases) {
    IntImage img(c.w, c.h, c.format, c.depth);
    EXPECT_EQ(img.data, nullptr);
    img.fill(DoubleColor(1, 1, 1, 1), false);
    img.clearAlpha();
    img.multiplyAlpha(0.5f);
    img.premultiplyAlpha();
    const uint8_t px[4] = {1, 2, 3, 4};
    img.setPixel(0, 0, px);
    EXPECT_EQ(img.getContentBounds(), IntImage::Bounds{});

    IntImage target = filledImage(2, 2, RGBA, D8, {9, 9, 9, 9});
    target.copyFrom(img, false, false);
    EXPECT_EQ(target.width, c.w);
    EXPECT_EQ(target.height, c.h);
    // The depth-2 source is 4 x 4, so the target keeps its own 8-bit depth and gets a buffer; the
    // other sources are empty.
    EXPECT_EQ(target.data == nullptr, c.w < 1 || c.h < 1);  // the target keeps its depth

    IntImage copy(img);
    EXPECT_EQ(copy.data, nullptr);
    QImage q;
    copyToQImage(q, img);
  }
}

TEST(IntImage, ContentBounds) {
  struct Case {
    const char* name;
    int format, depth;
    std::vector<Samples> opaque;  // x, y, alpha of each visible pixel
    IntImage::Bounds expected;
  } cases[] = {
      {"transparent", RGBA, D8, {}, {0, 0, 0, 0}},
      {"single pixel", RGBA, D8, {{3, 7, 255}}, {3, 7, 1, 1}},
      {"two corners", RGBA, D8, {{6, 1, 1}, {2, 5, 9}}, {2, 1, 5, 5}},
      {"whole width", RGBA, D8, {{0, 4, 1}, {9, 4, 1}}, {0, 4, 10, 1}},
      // At 16 bits every bit of the alpha sample counts, the low byte too.
      {"16-bit low byte", RGBA, D16, {{8, 9, 1}, {1, 2, 256}}, {1, 2, 8, 8}},
      {"rgb", RGB, D8, {}, {0, 0, 10, 10}},
      {"grey", MONO, D16, {}, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    IntImage img = filledImage(10, 10, c.format, c.depth, {50, 60, 70, 0});
    for (const Samples& p : c.opaque) setSamples(img, p[0], p[1], {50, 60, 70, p[2]});
    EXPECT_EQ(img.getContentBounds(), c.expected) << c.name;
  }
}

TEST(IntImage, CopyFromConvertsThroughTheWidePixel) {
  struct Case {
    int srcFormat, srcDepth;
    Samples src;
    int dstFormat, dstDepth;
    Samples expected;
  } cases[] = {
      {RGBA, D8, {10, 20, 30, 128}, RGBA, D16, {2570, 5140, 7710, 32896}},
      {RGBA, D16, {2570, 5140, 7710, 32896}, RGBA, D8, {10, 20, 30, 128}},
      // 16 -> 8 keeps the high byte and never rounds.
      {RGBA, D16, {0x12FF, 0x00FF, 0xFF00, 0x8080}, RGBA, D8, {0x12, 0x00, 0xFF, 0x80}},
      {MONO, D8, {77}, RGBA, D8, {77, 77, 77, 255}},
      {RGBA, D8, {10, 20, 30, 0}, MONO, D8, {10}},
      {RGB, D8, {1, 2, 3}, RGBA, D16, {257, 514, 771, 65535}},
      {RGB, D8, {1, 2, 3}, RGBA, D8, {1, 2, 3, 255}},
      {MONO, D16, {1000}, RGB, D16, {1000, 1000, 1000}},
      {RGB, D16, {0xABCD, 2, 3}, MONO, D8, {0xAB}},
      {RGBA, D16, {1, 2, 3, 4}, RGB, D16, {1, 2, 3}},
      {RGBA, D8, {1, 2, 3, 4}, RGBA, D8, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const IntImage src = filledImage(3, 2, c.srcFormat, c.srcDepth, c.src);
    IntImage dst(3, 2, c.dstFormat, c.dstDepth);
    uint8_t* buffer = dst.data;
    dst.copyFrom(src, false, false);
    EXPECT_EQ(dst.data, buffer) << "same size keeps the buffer";
    EXPECT_EQ(dst.getPixelFormat(), c.dstFormat);
    EXPECT_EQ(dst.getBitDepth(), c.dstDepth);
    SCOPED_TRACE(::testing::Message() << c.srcFormat << "/" << c.srcDepth << " -> "
                                      << c.dstFormat << "/" << c.dstDepth);
    expectEveryPixel(dst, c.expected);
  }
}

TEST(IntImage, CopyFromReshapesAndConvertsWholeRows) {
  // Wider than one conversion step and several rows, at every depth pairing.
  for (int srcDepth : {D8, D16}) {
    const IntImage src = positionPatternImage(300, 5, RGBA, srcDepth);
    for (int dstDepth : {D8, D16}) {
      IntImage dst(300, 5, RGBA, dstDepth);
      dst.copyFrom(src, false, false);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 300; ++x)
          for (int k = 0; k < 4; ++k) {
            const int v = positionPatternSample(x, y, k, srcDepth);
            // The expected value passes through the wide pixel: an 8-bit v widens to v * 257 and
            // narrows back with >> 8, so 8 to 8 returns v unchanged.
            const int wide = srcDepth == D8 ? v * 257 : v;
            const int expected = dstDepth == D8 ? wide >> 8 : wide;
            ASSERT_EQ(samplesAt(dst, x, y)[k], expected) << x << "," << y << "," << k;
          }
    }
  }

  // The format and depth flags: the target's own unless asked.
  const IntImage src = filledImage(3, 4, RGB, D16, {1, 2, 3});
  struct Case {
    bool useFormat, useDepth;
    int format, depth;
  } cases[] = {{false, false, RGBA, D8}, {true, false, RGB, D8}, {false, true, RGBA, D16},
               {true, true, RGB, D16}};
  for (const Case& c : cases) {
    IntImage dst(2, 2, RGBA, D8);
    dst.copyFrom(src, c.useFormat, c.useDepth);
    EXPECT_EQ(dst.width, 3);
    EXPECT_EQ(dst.height, 4);
    EXPECT_EQ(dst.getPixelFormat(), c.format);
    EXPECT_EQ(dst.getBitDepth(), c.depth);
    EXPECT_EQ(samplesAt(dst, 2, 3).back(), c.format == RGBA ? (c.depth == D8 ? 255 : 65535)
                                                            : (c.depth == D8 ? 0 : 3));
  }
}

TEST(IntImage, FillTruncates) {
  struct Case {
    int format, depth;
    DoubleColor color;
    bool colorOnly;
    Samples expected;  // from a start of 1234 (or 123 at 8 bits) everywhere
  } cases[] = {
      {RGBA, D16, {1, 0.5, 0, 0.25}, false, {65535, 32767, 0, 16383}},
      {RGBA, D16, {1, 0.5, 0, 0.25}, true, {65535, 32767, 0, 1234}},
      {RGBA, D8, {1, 0.5, 0, 0.25}, false, {255, 127, 0, 63}},
      {RGBA, D8, {0.25, 0.5, 0.75, 1}, true, {63, 127, 191, 123}},
      {RGB, D8, {0.25, 0.5, 0.75, 0}, false, {63, 127, 191}},
      {RGB, D16, {0.25, 0.5, 0.75, 0}, true, {16383, 32767, 49151}},
      {MONO, D8, {0.5, 1, 1, 1}, false, {127}},
      {MONO, D16, {0.5, 1, 1, 1}, true, {32767}},
  };
  for (const Case& c : cases) {
    const int start = c.depth == D8 ? 123 : 1234;
    IntImage img = filledImage(7, 5, c.format, c.depth, {start, start, start, start});
    img.fill(c.color, c.colorOnly);
    SCOPED_TRACE(::testing::Message() << c.format << "/" << c.depth << " " << c.colorOnly);
    expectEveryPixel(img, c.expected);
  }
}

TEST(IntImage, SetPixel) {
  // setPixel always reads four 8-bit bytes; 16-bit images scale each by 257, and MONO keeps only
  // the first.
  const uint8_t px[4] = {200, 1, 2, 3};
  struct Case {
    int format, depth;
    Samples expected;
  } cases[] = {
      {RGBA, D8, {200, 1, 2, 3}},
      {RGB, D8, {200, 1, 2}},
      {MONO, D8, {200}},
      {RGBA, D16, {200 * 257, 257, 514, 771}},
      {MONO, D16, {200 * 257}},
  };
  for (const Case& c : cases) {
    IntImage img = filledImage(4, 3, c.format, c.depth, {9, 9, 9, 9});
    img.setPixel(3, 2, px);
    EXPECT_EQ(samplesAt(img, 3, 2), c.expected);
    EXPECT_EQ(samplesAt(img, 2, 2), Samples(static_cast<size_t>(img.channels), 9));
  }
}

#ifndef NDEBUG
TEST(IntImageDeathTest, SetPixelOutsideTheImageAsserts) {
  IntImage img(4, 3, RGBA, D8);
  const uint8_t px[4] = {1, 2, 3, 4};
  const char* message =
      "Assertion failed: \\(x >= 0 && x < width && y >= 0 && y < height\\), function setPixel";
  EXPECT_DEATH(img.setPixel(4, 0, px), message);
  EXPECT_DEATH(img.setPixel(0, -1, px), message);
}
#endif

TEST(IntImage, AlphaOperations) {
  struct Case {
    const char* name;
    int format, depth;
    Samples start;
    void (*op)(IntImage&);
    Samples expected;
  } cases[] = {
      {"half of 255", RGBA, D8, {1, 2, 3, 255}, [](IntImage& i) { i.multiplyAlpha(0.5f); },
       {1, 2, 3, 127}},
      {"half of 65535", RGBA, D16, {1, 2, 3, 65535}, [](IntImage& i) { i.multiplyAlpha(0.5f); },
       {1, 2, 3, 32767}},
      {"factor above 1 clamps", RGBA, D8, {1, 2, 3, 200},
       [](IntImage& i) { i.multiplyAlpha(2.0f); }, {1, 2, 3, 255}},
      {"factor above 1 clamps 16", RGBA, D16, {1, 2, 3, 60000},
       [](IntImage& i) { i.multiplyAlpha(1.5f); }, {1, 2, 3, 65535}},
      {"negative factor clamps", RGBA, D8, {1, 2, 3, 200},
       [](IntImage& i) { i.multiplyAlpha(-1.0f); }, {1, 2, 3, 0}},
      {"rgb has no alpha", RGB, D8, {1, 2, 3}, [](IntImage& i) { i.multiplyAlpha(0.5f); },
       {1, 2, 3}},
      {"clear alpha", RGBA, D16, {1, 2, 3, 4}, [](IntImage& i) { i.clearAlpha(); }, {1, 2, 3, 0}},
      {"clear alpha grey", MONO, D8, {7}, [](IntImage& i) { i.clearAlpha(); }, {7}},
      {"premultiply", RGBA, D8, {200, 100, 50, 128}, [](IntImage& i) { i.premultiplyAlpha(); },
       {100, 50, 25, 128}},
      {"premultiply opaque", RGBA, D8, {200, 100, 50, 255},
       [](IntImage& i) { i.premultiplyAlpha(); }, {200, 100, 50, 255}},
      {"premultiply transparent", RGBA, D16, {200, 100, 50, 0},
       [](IntImage& i) { i.premultiplyAlpha(); }, {0, 0, 0, 0}},
      {"premultiply opaque 16", RGBA, D16, {65535, 40000, 1, 65535},
       [](IntImage& i) { i.premultiplyAlpha(); }, {65535, 40000, 1, 65535}},
      {"premultiply rgb", RGB, D16, {65535, 40000, 1}, [](IntImage& i) { i.premultiplyAlpha(); },
       {65535, 40000, 1}},
  };
  for (const Case& c : cases) {
    // 300 pixels wide so row-wide processing covers many pixels per row.
    IntImage img = filledImage(300, 3, c.format, c.depth, c.start);
    c.op(img);
    SCOPED_TRACE(c.name);
    expectEveryPixel(img, c.expected);
  }
}

TEST(IntImage, ReshapingKeepsOrReplacesTheBuffer) {
  IntImage img = positionPatternImage(4, 4, RGBA, D8);
  const IntImage original = img;
  uint8_t* buffer = img.data;

  // Same-size recreate and resize keep both the buffer and its contents.
  img.recreate(4, 4, RGBA, D8);
  EXPECT_EQ(img.data, buffer);
  img.resize(4, 4);
  EXPECT_EQ(img.data, buffer);
  for (int k = 0; k < 64; ++k) ASSERT_EQ(img.data[k], original.data[k]);

  IntImage same = positionPatternImage(4, 4, RGBA, D8);
  same.data[0] = 99;
  uint8_t* sameBuffer = same.data;
  // Copy assignment into a same-size image reuses its buffer, and self-assignment changes nothing.
  same = img;
  EXPECT_EQ(same.data, sameBuffer);
  for (int k = 0; k < 64; ++k) ASSERT_EQ(same.data[k], original.data[k]);
  same = same;
  EXPECT_EQ(same.data, sameBuffer);
  EXPECT_EQ(same.data[0], original.data[0]);

  IntImage small(2, 2, RGBA, D8);
  // A smaller target takes the source's size and contents.
  small = img;
  EXPECT_EQ(small.width, 4);
  EXPECT_EQ(small.height, 4);
  for (int k = 0; k < 64; ++k) ASSERT_EQ(small.data[k], original.data[k]);

  const IntImage copy(img);
  EXPECT_NE(copy.data, img.data);
  for (int k = 0; k < 64; ++k) ASSERT_EQ(copy.data[k], original.data[k]);

  // Moving hands the buffer over and leaves the source empty.
  IntImage moved(std::move(small));
  EXPECT_EQ(small.data, nullptr);
  EXPECT_EQ(small.width, 0);
  uint8_t* movedBuffer = moved.data;
  IntImage target(2, 2, RGB, D16);
  target = std::move(moved);
  EXPECT_EQ(target.data, movedBuffer);
  EXPECT_EQ(target.width, 4);
  EXPECT_EQ(target.getPixelFormat(), RGBA);
  EXPECT_EQ(moved.data, nullptr);

  img.recreate(3, 2, MONO, D16);
  EXPECT_EQ(img.channels, 1);
  EXPECT_EQ(img.width * img.height, 6);
  img.resize(5, 1);
  EXPECT_EQ(img.getPixelFormat(), MONO);
  EXPECT_EQ(img.getBitDepth(), D16);
  EXPECT_NE(img.data, nullptr);

  // freePixels drops the size and buffer but keeps the format, depth and channel count for a later
  // create.
  img.freePixels();
  EXPECT_EQ(img.data, nullptr);
  EXPECT_EQ(img.width, 0);
  EXPECT_EQ(img.height, 0);
  EXPECT_EQ(img.getPixelFormat(), MONO);
  EXPECT_EQ(img.getBitDepth(), D16);
  EXPECT_EQ(img.channels, 1);
  img.create(2, 2, RGBA, D8);
  EXPECT_EQ(img.channels, 4);
  EXPECT_NE(img.data, nullptr);
}

TEST(IntImage, SizesBeyondTheLimitFailAndLeaveAnEmptyImage) {
  // 2^14 on each side is exactly kMaxImagePixels, so one extra column in the second case exceeds
  // it.
  const int side = 1 << 14;  // side x side is exactly the limit
  static_assert(int64_t(side) * side == kMaxImagePixels, "limit");
  struct Case {
    int w, h, format, depth;
  } cases[] = {{70000, 70000, RGBA, D8},
               {side + 1, side, MONO, D8},
               {INT_MAX, 2, RGBA, D16},
               {2, INT_MAX, RGB, D8},
               {65536, 65536, RGBA, D16}};  // wraps to 0 samples in 32 bits
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    auto expectEmpty = [&](const IntImage& img) {
      EXPECT_EQ(img.width, 0);
      EXPECT_EQ(img.height, 0);
      EXPECT_EQ(img.data, nullptr);
      EXPECT_EQ(img.getPixelFormat(), c.format);
    };
    // Each allocating path must throw std::bad_alloc and leave width and height 0 and data null,
    // while keeping the requested format.
    EXPECT_THROW(IntImage(c.w, c.h, c.format, c.depth), std::bad_alloc);
    IntImage img;
    EXPECT_THROW(img.create(c.w, c.h, c.format, c.depth), std::bad_alloc);
    expectEmpty(img);
    img = IntImage(3, 3, c.format, c.depth);
    EXPECT_THROW(img.recreate(c.w, c.h, c.format, c.depth), std::bad_alloc);
    expectEmpty(img);
    img = IntImage(3, 3, c.format, c.depth);
    EXPECT_THROW(img.resize(c.w, c.h), std::bad_alloc);
    expectEmpty(img);
    // An empty image stays usable.
    img.resize(2, 2);
    ASSERT_NE(img.data, nullptr);
    img.fill(DoubleColor(1, 1, 1, 1), false);
  }
}

TEST(IntImage, CopyToQImageWords) {
  struct Case {
    int format, depth;
    Samples pixel;
    QRgb expected;
  } cases[] = {
      {MONO, D8, {90}, 0xFF5A5A5A},
      {MONO, D16, {0x5A01}, 0xFF5A5A5A},
      {RGBA, D16, {65535, 256, 0, 32768}, 0x80FF0100},
      {RGBA, D8, {1, 2, 3, 4}, 0x04010203},
      {RGB, D8, {1, 2, 3}, 0xFF010203},
      {RGB, D16, {0x01FF, 0x0280, 0x0300}, 0xFF010203},
  };
  for (const Case& c : cases) {
    const IntImage img = filledImage(5, 300, c.format, c.depth, c.pixel);
    QImage q;
    copyToQImage(q, img);
    ASSERT_EQ(q.format(), QImage::Format_ARGB32);
    ASSERT_EQ(q.size(), QSize(5, 300));
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(q.pixel(x, y), c.expected) << x << "," << y;
  }
}

TEST(IntImage, CopyToQImageKeepsOrReplacesTheTarget) {
  const IntImage img = filledImage(3, 2, RGBA, D8, {1, 2, 3, 4});
  struct Case {
    QImage target;
    QImage::Format expected;
  } cases[] = {
      {QImage(), QImage::Format_ARGB32},
      {QImage(3, 2, QImage::Format_Grayscale8), QImage::Format_ARGB32},
      {QImage(8, 8, QImage::Format_RGB888), QImage::Format_ARGB32},
      {QImage(3, 2, QImage::Format_RGB32), QImage::Format_RGB32},
      {QImage(9, 1, QImage::Format_ARGB32_Premultiplied), QImage::Format_ARGB32_Premultiplied},
  };
  for (Case& c : cases) {
    // The copy shares the pixels implicitly, so writing must detach the target first; the bits
    // pointers then differ.
    QImage shared = c.target;  // writing must not reach another QImage's pixels
    copyToQImage(c.target, img);
    EXPECT_EQ(c.target.format(), c.expected);
    ASSERT_EQ(c.target.size(), QSize(3, 2));
    const QRgb word = reinterpret_cast<const QRgb*>(c.target.constScanLine(1))[2];
    EXPECT_EQ(word, 0x04010203u);
    if (!shared.isNull() && shared.size() == QSize(3, 2) && shared.format() == c.expected) {
      EXPECT_NE(shared.constBits(), c.target.constBits());
    }
  }
}

TEST(IntImage, CopyToQImageAtAnOffsetWritesOnlyTheOverlap) {
  struct Case {
    int format, depth, x, y;
  } cases[] = {
      {RGBA, D8, 2, 1},  {RGBA, D8, -3, 4}, {RGBA, D8, 8, -2}, {RGBA, D8, 40, 0},
      {RGB, D8, 1, 1},   {MONO, D16, -1, -1}, {RGBA, D16, 3, 3},
  };
  for (const Case& c : cases) {
    // Odd widths reach the pixels after the last group of four.
    const IntImage block = positionPatternImage(11, 5, c.format, c.depth);
    QImage whole;
    copyToQImage(whole, block);
    QImage target(13, 9, QImage::Format_ARGB32);
    target.fill(0xDEADBEEFu);
    copyToQImage(target, block, c.x, c.y);
    ASSERT_EQ(target.size(), QSize(13, 9));
    ASSERT_EQ(target.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 13; ++x) {
        const int bx = x - c.x, by = y - c.y;
        const bool inside = bx >= 0 && by >= 0 && bx < 11 && by < 5;
        ASSERT_EQ(target.pixel(x, y), inside ? whole.pixel(bx, by) : 0xDEADBEEFu)
            << c.format << "/" << c.depth << " at " << c.x << "," << c.y << ": " << x << "," << y;
      }
  }
  // A QImage of another kind is left alone.
  QImage grey(4, 4, QImage::Format_Grayscale8);
  grey.fill(7);
  // The greyscale target of another format is left unchanged, with neither a conversion nor a
  // write.
  copyToQImage(grey, filledImage(2, 2, RGBA, D8, {1, 2, 3, 4}), 0, 0);
  EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(grey.pixelColor(0, 0).red(), 7);
}

TEST(IntImage, CopyFromQImage) {
  QImage q(2, 3, QImage::Format_ARGB32);
  q.fill(Qt::transparent);
  // 0x80402010 unpacks to alpha 128, red 64, green 32 and blue 16; MONO takes the red value.
  reinterpret_cast<QRgb*>(q.scanLine(2))[1] = 0x80402010;
  struct Case {
    int format, depth;
    Samples expected;
  } cases[] = {
      {RGBA, D8, {64, 32, 16, 128}},
      {RGB, D8, {64, 32, 16}},
      {MONO, D16, {64 * 257}},
      {RGBA, D16, {64 * 257, 32 * 257, 16 * 257, 128 * 257}},
  };
  for (const Case& c : cases) {
    // The target keeps its format and depth and takes the QImage's 2 x 3 size.
    IntImage img(1, 1, c.format, c.depth);
    copyFromQImage(img, q);
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 3);
    EXPECT_EQ(img.getPixelFormat(), c.format);
    EXPECT_EQ(img.getBitDepth(), c.depth);
    EXPECT_EQ(samplesAt(img, 1, 2), c.expected);
    EXPECT_EQ(samplesAt(img, 0, 2), Samples(static_cast<size_t>(img.channels), 0));
  }

  // Other formats are converted to straight ARGB first.
  QImage rgb(1, 1, QImage::Format_RGB888);
  rgb.setPixel(0, 0, qRgb(7, 8, 9));
  IntImage img(1, 1, RGBA, D8);
  copyFromQImage(img, rgb);
  EXPECT_EQ(samplesAt(img, 0, 0), (Samples{7, 8, 9, 255}));

  // A round trip through the QImage keeps every 8-bit RGBA pixel.
  const IntImage pattern = positionPatternImage(37, 23, RGBA, D8);
  QImage through;
  copyToQImage(through, pattern);
  IntImage back(1, 1, RGBA, D8);
  copyFromQImage(back, through);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(samplesAt(back, x, y), samplesAt(pattern, x, y));
}
