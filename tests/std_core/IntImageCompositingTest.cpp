#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "std_core/BlendModes.h"
#include "std_core/CompositeKernels.h"
#include "std_core/IntImage.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

struct Format {
  int format;
  int depth;
};

// Each (source, destination) pair picks one drawImage path.
const std::vector<std::pair<Format, Format>> kPathPairs = {
    {{RGBA, D8}, {RGBA, D8}},    // 8-bit RGBA path
    {{RGBA, D16}, {RGBA, D16}},  // 16-bit RGBA path
    {{RGB, D8}, {RGBA, D8}},     // general path, source without alpha
    {{RGBA, D8}, {RGBA, D16}},   // general path, mixed depths
    {{MONO, D16}, {RGB, D8}},    // general path
};

// Source pixel (i, r) of an opaque source must land on destination pixel
// (x + i, y + r) and nothing else may change, whatever the offset, for both
// drawImage and paste on every path.
TEST(IntImageCompositing, OnlyTheOverlapChangesAtAnyOffset) {
  struct Case {
    int srcW, srcH, x, y;
  };
  const Case cases[] = {
      {10, 10, -5, -5}, {10, 10, 10, 0}, {10, 10, 0, 10},  {10, 10, 0, 0},
      {4, 3, 7, 8},     {4, 3, -3, 9},   {12, 2, -1, 4},   {10, 10, -10, 0},
      {3, 3, INT_MAX, 0}, {3, 3, INT_MIN, INT_MIN}, {3, 3, 2, INT_MAX}, {3, 3, 2, INT_MIN},
  };
  for (const auto& [sf, df] : kPathPairs) {
    for (const Case& c : cases) {
      for (bool paste : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "src " << sf.format << "/" << sf.depth << " dst "
                                          << df.format << "/" << df.depth << " at " << c.x
                                          << "," << c.y << (paste ? " paste" : " draw"));
        IntImage src = randomImage(c.srcW, c.srcH, sf.format, sf.depth, 7);
        if (src.channels == 4)
          for (int r = 0; r < c.srcH; ++r)
            for (int i = 0; i < c.srcW; ++i) {
              Samples s = samplesAt(src, i, r);
              s[3] = fullScale(sf.depth);
              setSamples(src, i, r, s);
            }
        const IntImage before = randomImage(10, 10, df.format, df.depth, 8);
        IntImage dst = before;
        if (paste) {
          dst.paste(src, c.x, c.y);
        } else {
          dst.drawImage(src, c.x, c.y, 0);
        }
        const IntImage srcWide = converted(src, df.format, df.depth);
        for (int py = 0; py < 10; ++py)
          for (int px = 0; px < 10; ++px) {
            const long long i = static_cast<long long>(px) - c.x;
            const long long r = static_cast<long long>(py) - c.y;
            const bool covered = i >= 0 && i < c.srcW && r >= 0 && r < c.srcH;
            const Samples expected = covered ? samplesAt(srcWide, int(i), int(r))
                                             : samplesAt(before, px, py);
            ASSERT_EQ(samplesAt(dst, px, py), expected) << px << "," << py;
          }
      }
    }
  }
}

TEST(IntImageCompositing, StandardModeCases) {
  IntImage dst = filledImage(3, 1, RGBA, D8, {0, 0, 0, 255});
  setSamples(dst, 1, 0, {10, 20, 30, 40});
  setSamples(dst, 2, 0, {10, 20, 30, 40});
  IntImage src(3, 1, RGBA, D8);
  setSamples(src, 0, 0, {255, 0, 0, 128});  // half over opaque black
  setSamples(src, 1, 0, {1, 2, 3, 255});    // opaque: copied exactly
  setSamples(src, 2, 0, {90, 90, 90, 0});   // transparent: untouched
  dst.drawImage(src, 0, 0, 0);
  EXPECT_EQ(samplesAt(dst, 0, 0), (Samples{128, 0, 0, 255}));
  EXPECT_EQ(samplesAt(dst, 1, 0), (Samples{1, 2, 3, 255}));
  EXPECT_EQ(samplesAt(dst, 2, 0), (Samples{10, 20, 30, 40}));
}

// Random images through every mode of both RGBA paths, clipped at an offset,
// against the per-pixel reference: blendPixelRGBA8/16 with the source as a
// colour on 0..1 for modes other than 0 (12 and -1 behave as Standard there),
// and the single-precision Standard pixel for mode 0.
TEST(IntImageCompositing, RgbaPathsAgreeWithThePixelReferences) {
  const int x = -3, y = 2;
  for (int depth : {D8, D16}) {
    const IntImage src = randomImage(61, 37, RGBA, depth, 11);
    const IntImage base = randomImage(50, 40, RGBA, depth, 12);
    for (int mode = -1; mode <= 12; ++mode) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << " mode " << mode);
      IntImage drawn = base;
      drawn.drawImage(src, x, y, mode);
      IntImage expected = base;
      for (int r = 0; r < src.height; ++r)
        for (int i = 0; i < src.width; ++i) {
          const int px = x + i, py = y + r;
          if (px < 0 || py < 0 || px >= base.width || py >= base.height) continue;
          if (depth == D8) {
            const uint8_t* s = src.data + src.sampleOffset(i, r);
            uint8_t* d = expected.data + expected.sampleOffset(px, py);
            const double k = 0.00392156862745098;
            if (mode == 0) {
              qb::standardOverPixel<qb::StandardRGBA8Traits>(d, s);
            } else {
              blendPixelRGBA8(d, DoubleColor(s[0] * k, s[1] * k, s[2] * k, s[3] * k), mode);
            }
          } else {
            const uint16_t* s = src.data16() + src.sampleOffset(i, r);
            uint16_t* d = expected.data16() + expected.sampleOffset(px, py);
            const double k = 1.5259021896696422e-05;
            if (mode == 0) {
              qb::standardOverPixel<qb::StandardRGBA16Traits>(d, s);
            } else {
              blendPixelRGBA16(d, DoubleColor(s[0] * k, s[1] * k, s[2] * k, s[3] * k), mode);
            }
          }
        }
      EXPECT_TRUE(sameImage(drawn, expected));
    }
  }
}

// The single-precision Standard arithmetic stays within one step of the
// double-precision "Standard" blend.
TEST(IntImageCompositing, StandardModeAgreesWithTheStandardBlendWithinOneStep) {
  const IntImage src = randomImage(64, 64, RGBA, D8, 21);
  const IntImage base = randomImage(64, 64, RGBA, D8, 22);
  IntImage drawn = base;
  drawn.drawImage(src, 0, 0, 0);
  IntImage blended = base;
  blended.drawImage(src, 0, 0, 12);  // an unknown mode blends as "Standard"
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Samples a = samplesAt(drawn, x, y), b = samplesAt(blended, x, y);
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(a[k], b[k], 1) << x << "," << y << " " << k;
    }
}

// The general path works on wide values: for mode 0 it gives what widening
// both images to 16-bit RGBA, drawing there and converting back gives.
TEST(IntImageCompositing, GeneralPathStandardBlendsInSixteenBits) {
  const Format formats[] = {{RGBA, D8}, {RGBA, D16}, {RGB, D8}, {RGB, D16}, {MONO, D8}};
  for (const Format& sf : formats)
    for (const Format& df : formats) {
      if (sf.format == RGBA && df.format == RGBA && sf.depth == df.depth) continue;
      SCOPED_TRACE(::testing::Message() << sf.format << "/" << sf.depth << " onto "
                                        << df.format << "/" << df.depth);
      const IntImage src = randomImage(9, 7, sf.format, sf.depth, 31);
      const IntImage base = randomImage(8, 8, df.format, df.depth, 32);
      IntImage drawn = base;
      drawn.drawImage(src, -1, 2, 0);
      IntImage wide = converted(base, RGBA, D16);
      wide.drawImage(converted(src, RGBA, D16), -1, 2, 0);
      EXPECT_TRUE(sameImage(drawn, converted(wide, df.format, df.depth)));
    }

  // An 8-bit source onto a 16-bit destination keeps 16-bit results.
  const IntImage src = filledImage(1, 1, RGBA, D8, {200, 100, 50, 100});
  IntImage dst = filledImage(1, 1, RGBA, D16, {1000, 40000, 65535, 30000});
  dst.drawImage(src, 0, 0, 0);
  int notFromEightBits = 0;
  for (int v : samplesAt(dst, 0, 0)) notFromEightBits += v % 257 != 0;
  EXPECT_GT(notFromEightBits, 0);
}

TEST(IntImageCompositing, GeneralPathOtherModesBlendAWidePixel) {
  // "Erase" with an opaque source clears alpha and keeps colour.
  const IntImage opaque = filledImage(2, 2, RGBA, D8, {9, 9, 9, 255});
  for (int depth : {D8, D16}) {
    IntImage dst = randomImage(2, 2, RGBA, depth, 41);
    const IntImage before = dst;
    dst.drawImage(opaque, 0, 0, 10);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        Samples expected = samplesAt(before, x, y);
        expected[3] = 0;
        EXPECT_EQ(samplesAt(dst, x, y), expected);
      }
  }
  // A destination without alpha is blended as opaque and keeps no alpha; the
  // source colour is its wide samples times 1/65535 in single precision.
  const IntImage src = randomImage(6, 5, RGBA, D8, 42);
  const IntImage base = randomImage(6, 5, RGB, D16, 43);
  for (int mode : {1, 2, 5, 7, 9, 11}) {
    IntImage drawn = base;
    drawn.drawImage(src, 0, 0, mode);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        uint16_t s[4], d[4];
        src.getPixelWide(x, y, s);
        base.getPixelWide(x, y, d);
        const float k = 1.5259022e-5f;
        blendPixelRGBA16(d, DoubleColor(s[0] * k, s[1] * k, s[2] * k, s[3] * k), mode);
        EXPECT_EQ(samplesAt(drawn, x, y), (Samples{d[0], d[1], d[2]})) << mode;
      }
  }
}

TEST(IntImageCompositing, PasteReplacesAlphaIncluded) {
  IntImage dst = filledImage(2, 1, RGBA, D16, {1, 2, 3, 65535});
  dst.paste(filledImage(1, 1, RGBA, D8, {200, 100, 50, 128}), 1, 0);
  EXPECT_EQ(samplesAt(dst, 0, 0), (Samples{1, 2, 3, 65535}));
  EXPECT_EQ(samplesAt(dst, 1, 0), (Samples{200 * 257, 100 * 257, 50 * 257, 128 * 257}));
}

// Drawing or pasting an image onto itself reads the image as it was before.
TEST(IntImageCompositing, SelfDrawWorksFromACopy) {
  for (int depth : {D8, D16}) {
    IntImage img = filledImage(40, 300, RGBA, depth, {0, 0, 0, 0});
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 40; ++x)
        setSamples(img, x, y, {y % 256 * (depth == D8 ? 1 : 257), x, 7, fullScale(depth) / 2});
    // -1 stands for paste; the modes take the single-precision Standard kernel
    // and two of the blend-mode kernels.
    for (int mode : {-1, 0, 3, 5}) {
      IntImage self = img;
      IntImage other = img;
      const IntImage copy = img;
      if (mode < 0) {
        self.paste(self, 1, 1);
        other.paste(copy, 1, 1);
      } else {
        self.drawImage(self, 1, 1, mode);
        other.drawImage(copy, 1, 1, mode);
      }
      EXPECT_TRUE(sameImage(self, other)) << depth << " " << mode;
    }
  }
}

// copyRegionTo copies the part of dst's rectangle that lies inside the source
// and leaves the rest of dst; negative offsets are clipped at the source's
// left and top (and must not read before its buffer under AddressSanitizer).
TEST(IntImageCompositing, CopyRegionToClipsOnEverySide) {
  const IntImage src = randomImage(10, 8, RGBA, D8, 51);
  const int offsets[][2] = {{7, 0}, {0, 0}, {-2, -3}, {-4, 5}, {8, -1}, {-5, -5},
                            {10, 0}, {0, 8}, {INT_MIN, 0}, {0, INT_MIN}, {INT_MAX, 2}};
  for (const Format& df : {Format{RGBA, D8}, Format{RGB, D16}}) {
    for (const auto& off : offsets) {
      const int x = off[0], y = off[1];
      SCOPED_TRACE(::testing::Message() << x << "," << y << " into " << df.format);
      const IntImage before = randomImage(5, 5, df.format, df.depth, 52);
      IntImage dst = before;
      src.copyRegionTo(dst, x, y);
      const IntImage srcConv = converted(src, df.format, df.depth);
      for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 5; ++i) {
          const long long sx = static_cast<long long>(x) + i;
          const long long sy = static_cast<long long>(y) + r;
          const bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
          EXPECT_EQ(samplesAt(dst, i, r),
                    inside ? samplesAt(srcConv, int(sx), int(sy)) : samplesAt(before, i, r))
              << i << "," << r;
        }
    }
  }
}

TEST(IntImageCompositing, CopyScaledFromSamplesNearest) {
  // A source whose pixels name their own position.
  auto positions = [](int w, int h, int format, int depth) {
    IntImage img(w, h, format, depth);
    const int scale = depth == D8 ? 1 : 257;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Samples s = {x * scale, y * scale, 0, 255 * scale};
        s.resize(img.channels);
        setSamples(img, x, y, s);
      }
    return img;
  };
  // Integer factors: shrinking by k takes source k i + k / 2, enlarging by k
  // repeats each source pixel k times.
  struct Case {
    int srcW, srcH, dstW, dstH;
  };
  const Case cases[] = {{4, 4, 2, 2}, {2, 2, 4, 4}, {9, 4, 3, 2}, {3, 2, 12, 6}, {6, 2, 3, 6}};
  for (const Case& c : cases)
    for (const Format& df : {Format{RGBA, D8}, Format{RGBA, D16}, Format{RGB, D8}}) {
      SCOPED_TRACE(::testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x"
                                        << c.dstH << " format " << df.format << "/" << df.depth);
      const IntImage src = positions(c.srcW, c.srcH, RGBA, D8);
      IntImage dst(c.dstW, c.dstH, df.format, df.depth);
      dst.copyScaledFrom(src);
      const IntImage srcConv = converted(src, df.format, df.depth);
      auto pick = [](int from, int to, int i) {
        return from >= to ? (from / to) * i + (from / to) / 2 : i / (to / from);
      };
      for (int j = 0; j < c.dstH; ++j)
        for (int i = 0; i < c.dstW; ++i)
          ASSERT_EQ(samplesAt(dst, i, j),
                    samplesAt(srcConv, pick(c.srcW, c.dstW, i), pick(c.srcH, c.dstH, j)))
              << i << "," << j;
    }

  // Halving 4 x 4 to 2 x 2 takes the lower-right pixel of each 2 x 2 block.
  IntImage small(2, 2, RGBA, D8);
  small.copyScaledFrom(positions(4, 4, RGBA, D8));
  EXPECT_EQ(samplesAt(small, 0, 0), (Samples{1, 1, 0, 255}));
  EXPECT_EQ(samplesAt(small, 1, 1), (Samples{3, 3, 0, 255}));

  // Equal shapes copy exactly; equal sizes convert each pixel.
  for (const Format& f : {Format{RGBA, D16}, Format{MONO, D8}}) {
    const IntImage src = randomImage(7, 5, f.format, f.depth, 61);
    IntImage same(7, 5, f.format, f.depth);
    same.copyScaledFrom(src);
    EXPECT_TRUE(sameImage(same, src));
    IntImage other(7, 5, RGB, f.depth == D8 ? D16 : D8);
    other.copyScaledFrom(src);
    EXPECT_TRUE(sameImage(other, converted(src, RGB, other.bitDepth)));
  }

  // Widths above 2^24 can differ although their float ratio is exactly 1: the
  // source is then resampled, and the extra column repeats the last one.
  const int wide = 1 << 24;
  IntImage src(wide, 1, MONO, D8);
  for (int x = 0; x < wide; ++x) src.data[x] = static_cast<uint8_t>(x % 251);
  IntImage dst(wide + 1, 1, MONO, D8);
  dst.copyScaledFrom(src);
  for (const int x : {0, wide - 2, wide - 1})
    EXPECT_EQ(dst.data[x], src.data[x]) << x;
  EXPECT_EQ(dst.data[wide], src.data[wide - 1]);
}

TEST(IntImageCompositing, ImagesWithoutPixelsAreLeftAlone) {
  IntImage empty;
  IntImage img = randomImage(4, 4, RGBA, D8, 71);
  const IntImage before = img;
  img.drawImage(empty, 0, 0, 0);
  img.paste(empty, 0, 0);
  img.copyScaledFrom(empty);
  img.copyRegionTo(empty, 0, 0);
  empty.drawImage(img, 0, 0, 3);
  empty.paste(img, 0, 0);
  empty.copyScaledFrom(img);
  EXPECT_TRUE(sameImage(img, before));
  EXPECT_EQ(empty.data, nullptr);
}

}  // namespace
