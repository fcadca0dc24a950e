#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "fileio/GifColorTable.h"
#include "fileio/GifPixelMapping.h"
#include "fileio/GifLzwEncoder.h"
#include "fileio/GifTestSupport.h"
#include "fileio/GifWriter.h"
#include "platform/GifReader.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

// An RGBA frame of w x h pixels.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  Frame(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
  void set(int x, int y, uint32_t rgb, uint8_t alpha = 255) {
    uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    p[0] = uint8_t(rgb >> 16);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb);
    p[3] = alpha;
  }
  const uint8_t* at(int x, int y) const {
    return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
  }
};

Bytes writeGif(const std::vector<Frame>& frames, int delay) { return writeGifFrames(frames, delay); }

bool contains(const Bytes& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

// Pixels with alpha 0 must stay transparent; all others come back exactly.
void expectSameFrame(const QImage& decoded, const Frame& source) {
  ASSERT_EQ(decoded.width(), source.width);
  ASSERT_EQ(decoded.height(), source.height);
  int mismatches = 0;
  for (int y = 0; y < source.height; ++y) {
    const uint8_t* row = decoded.constScanLine(y);
    for (int x = 0; x < source.width; ++x) {
      const uint8_t* want = source.at(x, y);
      const uint8_t* got = row + x * 4;
      const bool same = want[3] == 0 ? got[3] == 0 : std::memcmp(want, got, 3) == 0 && got[3] == 255;
      if (!same && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " wants " << int(want[0]) << " "
                      << int(want[1]) << " " << int(want[2]) << " " << int(want[3]) << " got "
                      << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " "
                      << int(got[3]);
    }
  }
}

uint32_t rgbOf(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

}  // namespace

TEST(GifWriter, DelayFromFramesPerSecond) {
  const std::vector<std::pair<double, int>> cases = {
      {24, 4},  {4, 25}, {0.5, 200}, {100, 1},         {101, 0},      {120, 0},
      {25, 4},  {0, 0},  {-3, 0},    {NAN, 0},         {INFINITY, 0}, {1e-9, 65535},
      {30, 3},  {60, 1}, {12, 8},    {0.0015, 65535},
  };
  for (const auto& [fps, delay] : cases) EXPECT_EQ(gifDelayForFramesPerSecond(fps), delay) << fps;
}

TEST(GifWriter, FileBytes) {
  std::vector<Frame> frames(3, Frame(300, 200));
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) frames[i].set(x, y, rgbOf((x + i) % 7 * 30, y % 5 * 50, 9));
  const Bytes file = writeGif(frames, gifDelayForFramesPerSecond(24));

  const Bytes head = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x2C, 0x01, 0xC8, 0x00, 0xF0, 0x00, 0x00,
                      0, 0, 0, 0, 0, 0, 0x21, 0xFF, 0x0B};
  ASSERT_GT(file.size(), head.size() + 16);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), file.begin()));
  EXPECT_EQ(std::string(file.begin() + 22, file.begin() + 33), "NETSCAPE2.0");
  EXPECT_EQ(Bytes(file.begin() + 33, file.begin() + 38), (Bytes{0x03, 0x01, 0x00, 0x00, 0x00}));

  // Walk the frames: control block, descriptor, local table, code size 8, sub-blocks.
  size_t pos = 38;
  for (int i = 0; i < 3; ++i) {
    ASSERT_LT(pos + 8 + 10 + 768 + 1, file.size());
    EXPECT_EQ(Bytes(file.begin() + ptrdiff_t(pos), file.begin() + ptrdiff_t(pos + 8)),
              (Bytes{0x21, 0xF9, 0x04, 0x09, 0x04, 0x00, 0x00, 0x00}));
    pos += 8;
    EXPECT_EQ(Bytes(file.begin() + ptrdiff_t(pos), file.begin() + ptrdiff_t(pos + 10)),
              (Bytes{0x2C, 0, 0, 0, 0, 0x2C, 0x01, 0xC8, 0x00, 0x87}));
    pos += 10;
    EXPECT_EQ(Bytes(file.begin() + ptrdiff_t(pos), file.begin() + ptrdiff_t(pos + 3)), (Bytes{0, 0, 0}));
    pos += 768;
    EXPECT_EQ(file[pos++], 0x08);
    for (;;) {
      ASSERT_LT(pos, file.size());
      const size_t n = file[pos++];
      if (n == 0) break;
      pos += n;
    }
  }
  ASSERT_EQ(pos + 1, file.size());
  EXPECT_EQ(file[pos], 0x3B);

  // Above 100 frames per second: delay 0 and no looping block.
  const Bytes fast = writeGif({frames[0]}, gifDelayForFramesPerSecond(120));
  EXPECT_FALSE(contains(fast, "NETSCAPE2.0"));
  EXPECT_EQ(Bytes(fast.begin() + 19, fast.begin() + 27),
            (Bytes{0x21, 0xF9, 0x04, 0x09, 0x00, 0x00, 0x00, 0x00}));
}

TEST(GifWriter, RefusesBadSizesAndReportsFailures) {
  TempFolder folder;
  GifFileWriter writer;
  EXPECT_FALSE(gifWriterOpen(writer, folder.path("a.gif"), 0, 10, 4));
  EXPECT_FALSE(gifWriterOpen(writer, folder.path("a.gif"), 65536, 1, 4));
  EXPECT_FALSE(gifWriterOpen(writer, folder.path("no/such/folder/a.gif"), 4, 4, 4));
  EXPECT_FALSE(gifWriterWriteFrame(writer, Frame(4, 4).rgba.data(), 4, 4, 4));
  EXPECT_FALSE(gifWriterClose(writer));

  // A frame of another size is refused and the file is not put in place;
  // an older file there stays as it was.
  writeText(folder.path("b.gif"), "old");
  ASSERT_TRUE(gifWriterOpen(writer, folder.path("b.gif"), 4, 4, 4));
  EXPECT_TRUE(gifWriterWriteFrame(writer, Frame(4, 4).rgba.data(), 4, 4, 4));
  EXPECT_FALSE(gifWriterWriteFrame(writer, Frame(5, 4).rgba.data(), 5, 4, 4));
  EXPECT_FALSE(gifWriterClose(writer));
  EXPECT_EQ(readText(folder.path("b.gif")), "old");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    EXPECT_EQ(entry.path().filename(), "b.gif");
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(GifColorTable, ExactModeUpTo255ColoursCountingBlack) {
  std::vector<uint8_t> scratch;
  GifColorTable table;

  // A flat non-black frame: black at 1, the colour at 2.
  Frame flat(3, 2);
  for (int i = 0; i < 6; ++i) flat.set(i % 3, i / 3, 0x336699);
  gifBuildColorTable(flat.rgba.data(), 6, table, scratch);
  EXPECT_EQ(table.exactMode, 1);
  EXPECT_EQ(table.red[1] + table.green[1] + table.blue[1], 0);
  EXPECT_EQ(rgbOf(table.red[2], table.green[2], table.blue[2]), 0x336699u);
  EXPECT_EQ(rgbOf(table.red[3], table.green[3], table.blue[3]), 0u);  // unused entries black

  // 254 colours without black, or 255 with it: exact; one more: median cut.
  auto frameOf = [](int colours, bool withBlack) {
    Frame f(colours + 1, 1);
    for (int i = 0; i < colours; ++i) f.set(i, 0, rgbOf(i + 1, 255 - i, 7));
    f.set(colours, 0, withBlack ? 0 : rgbOf(1, 255, 7), 0);  // transparent pixels count too
    return f;
  };
  const struct {
    int colours;
    bool black;
    int exact;
  } cases[] = {{254, false, 1}, {254, true, 1}, {255, false, 0}, {300, true, 0}};
  for (const auto& c : cases) {
    const Frame f = frameOf(c.colours, c.black);
    gifBuildColorTable(f.rgba.data(), int64_t(f.width), table, scratch);
    EXPECT_EQ(table.exactMode, c.exact) << c.colours << " " << c.black;
  }

  // In exact mode every opaque pixel maps to its own colour's entry, sorted.
  const Frame f = frameOf(254, false);
  gifBuildColorTable(f.rgba.data(), int64_t(f.width), table, scratch);
  std::vector<uint8_t> indices(size_t(f.width));
  gifMapPixels(f.rgba.data(), f.width, 1, table, indices.data());
  for (int x = 0; x < f.width; ++x) {
    const uint8_t* p = f.at(x, 0);
    if (p[3] == 0) {
      EXPECT_EQ(indices[size_t(x)], 0);
      continue;
    }
    const int i = indices[size_t(x)];
    EXPECT_GE(i, 2);
    EXPECT_EQ(rgbOf(table.red[i], table.green[i], table.blue[i]), rgbOf(p[0], p[1], p[2]));
  }
}

TEST(GifColorTable, MedianCutTreeFindsTheNearestEntry) {
  // Many random colours fill every entry; the tree search must then find an
  // entry as near as the best of all 255 (the cut keeps each subtree's
  // entries on its side of the split).
  std::mt19937 rng(7);
  Frame f(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) f.set(x, y, rng() & 0xFFFFFF, uint8_t(rng() % 2 ? 255 : 1));
  std::vector<uint8_t> scratch;
  GifColorTable table;
  gifBuildColorTable(f.rgba.data(), 64 * 64, table, scratch);
  ASSERT_EQ(table.exactMode, 0);
  EXPECT_EQ(table.red[0] + table.green[0] + table.blue[0], 0);
  for (int q = 0; q < 2000; ++q) {
    const int r = int(rng() % 256), g = int(rng() % 256), b = int(rng() % 256);
    int index = 0, diff = 1000000;
    gifNearestPaletteIndex(table, r, g, b, index, diff, 1);
    int best = 1000000;
    for (int i = 1; i < 256; ++i)
      best = std::min(best, std::abs(r - table.red[i]) + std::abs(g - table.green[i]) +
                                std::abs(b - table.blue[i]));
    ASSERT_GE(index, 1);
    ASSERT_EQ(diff, best);
    ASSERT_EQ(std::abs(r - table.red[index]) + std::abs(g - table.green[index]) +
                  std::abs(b - table.blue[index]),
              diff);
  }
}

TEST(GifPixelMapping, AgreesWithTheTreeSearchForEveryPixel) {
  // The mapping takes shortcuts (cells of candidate entries, a colour cache);
  // every index must still be the one the tree search gives, ties included.
  std::mt19937 rng(9);
  auto searched = [](const GifColorTable& table, const uint8_t* p) {
    int index = 0, diff = 1000000;
    gifNearestPaletteIndex(table, p[0], p[1], p[2], index, diff, 1);
    return p[3] == 0 ? 0 : index;
  };
  std::vector<Frame> frames;
  Frame noise(96, 64), smooth(96, 64), blocks(96, 64), dense(96, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      noise.set(x, y, rng() & 0xFFFFFF, uint8_t(rng() % 5 == 0 ? 0 : 255));
      smooth.set(x, y, rgbOf(x * 2, y * 3, (x + y) % 256));
      // Few levels per channel: many pixels at equal distance from entries.
      blocks.set(x, y, rgbOf((x / 4) * 8, (y / 8) * 32, ((x + y) / 8 % 4) * 64));
      // Nearly all entries inside a few cells of the colour cube: cells with
      // dozens of candidates, and many ties among them.
      const uint32_t r = rng();
      dense.set(x, y, x % 17 == 0 ? r & 0xFFFFFF : rgbOf(96 + r % 20, 40 + (r >> 8) % 20, 200 + (r >> 16) % 9));
    }
  frames = {noise, smooth, blocks, dense};
  std::vector<uint8_t> scratch;
  for (size_t f = 0; f < frames.size(); ++f) {
    const Frame& frame = frames[f];
    GifColorTable table;
    gifBuildColorTable(frame.rgba.data(), int64_t(frame.width) * frame.height, table, scratch);
    EXPECT_EQ(table.exactMode, 0) << f;
    std::vector<uint8_t> mapped(size_t(frame.width) * size_t(frame.height));
    gifMapPixels(frame.rgba.data(), frame.width, frame.height, table, mapped.data());
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x)
        ASSERT_EQ(mapped[size_t(y) * size_t(frame.width) + size_t(x)],
                  searched(table, frame.at(x, y)))
            << "frame " << f << " pixel " << x << "," << y;
  }

  // A tree cut from a few pixels leaves entries unbuilt (black) on the wrong
  // side of splits; the mapping must still follow the search.
  GifColorTable sparse;
  std::vector<uint8_t> few = {200, 10, 10, 255, 10, 200, 10, 255, 10, 10, 200, 255, 90, 90, 90, 255};
  gifSplitPaletteRange(few.data(), 4, 1, 256, 128, 64, 1, sparse);
  const Frame& probe = frames[1];
  std::vector<uint8_t> mapped(size_t(probe.width) * size_t(probe.height));
  gifMapPixels(probe.rgba.data(), probe.width, probe.height, sparse, mapped.data());
  for (int y = 0; y < probe.height; ++y)
    for (int x = 0; x < probe.width; ++x)
      ASSERT_EQ(mapped[size_t(y) * size_t(probe.width) + size_t(x)], searched(sparse, probe.at(x, y)));
}

TEST(GifColorTable, MedianPartitionSplitsAroundTheCenter) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 50; ++trial) {
    const int count = 1 + int(rng() % 200);
    std::vector<uint8_t> pixels(size_t(count) * 4);
    // Few distinct values, so runs of equal pixels are common.
    for (auto& v : pixels) v = uint8_t(rng() % 6);
    std::vector<uint8_t> before = pixels;
    const int channel = int(rng() % 3);
    const int center = int(rng() % uint32_t(count));
    gifMedianPartition(pixels.data(), 0, count, channel, center);
    const uint8_t pivot = pixels[size_t(center) * 4 + size_t(channel)];
    for (int i = 0; i < count; ++i) {
      const uint8_t v = pixels[size_t(i) * 4 + size_t(channel)];
      if (i < center) {
        EXPECT_LE(v, pivot);
      } else if (i > center) {
        EXPECT_GE(v, pivot);
      }
    }
    // Whole pixels were moved, none lost.
    auto sorted = [](const std::vector<uint8_t>& p) {
      std::vector<uint32_t> words(p.size() / 4);
      std::memcpy(words.data(), p.data(), p.size());
      std::sort(words.begin(), words.end());
      return words;
    };
    EXPECT_EQ(sorted(pixels), sorted(before));
  }
}

namespace {

// The partition as a plain loop of swaps: the median cut's palette depends on
// exactly which pixels end on each side, so the writer's sweep must move the
// same pixels to the same places.
void plainMedianPartition(uint8_t* pixels, int64_t left, int64_t right, int channel,
                          int64_t neededCenter) {
  auto swapPixels = [pixels](int64_t a, int64_t b) {
    for (int c = 0; c < 4; ++c) std::swap(pixels[a * 4 + c], pixels[b * 4 + c]);
  };
  while (right - left > 1) {
    const int64_t pivotIndex = left + (right - left) / 2;
    const uint8_t pivot = pixels[pivotIndex * 4 + channel];
    swapPixels(pivotIndex, right - 1);
    int64_t store = left;
    bool sendEqual = false;
    for (int64_t i = left; i < right - 1; ++i) {
      const uint8_t value = pixels[i * 4 + channel];
      if (value < pivot) {
        swapPixels(i, store++);
      } else if (value == pivot) {
        if (sendEqual) swapPixels(i, store++);
        sendEqual = !sendEqual;
      }
    }
    swapPixels(store, right - 1);
    if (store > neededCenter) {
      right = store;
    } else if (store < neededCenter) {
      left = store + 1;
    } else {
      return;
    }
  }
}

}  // namespace

TEST(GifColorTable, MedianPartitionMovesPixelsAsThePlainSweep) {
  std::mt19937 rng(11);
  // Value ranges from two levels (long runs of equal values) to all 256;
  // sizes from 1 pixel up, with sorted and reversed inputs among them.
  const int ranges[] = {2, 3, 17, 256};
  for (int trial = 0; trial < 400; ++trial) {
    const int count = trial < 40 ? 1 + trial : 1 + int(rng() % 3000);
    const int range = ranges[trial % 4];
    std::vector<uint8_t> pixels(size_t(count) * 4);
    for (auto& v : pixels) v = uint8_t(rng() % uint32_t(range));
    if (trial % 9 == 3) {
      // Nearly every pixel on one side: long runs of swaps behind short queues.
      for (auto& v : pixels) v = uint8_t(rng() % 50 == 0 ? 200 + rng() % 50 : rng() % 150);
    }
    const int channel = int(rng() % 3);
    if (trial % 9 == 5 || trial % 9 == 7) {
      std::vector<uint32_t> words(static_cast<size_t>(count));
      std::memcpy(words.data(), pixels.data(), pixels.size());
      std::sort(words.begin(), words.end(), [&](uint32_t a, uint32_t b) {
        const uint32_t va = (a >> (channel * 8)) & 0xFF, vb = (b >> (channel * 8)) & 0xFF;
        return trial % 9 == 5 ? va < vb : va > vb;
      });
      std::memcpy(pixels.data(), words.data(), pixels.size());
    }
    const int64_t left = count > 4 ? int64_t(rng() % 3) : 0;
    const int64_t right = count - (count > 4 ? int64_t(rng() % 3) : 0);
    const int64_t center = left + int64_t(rng() % uint32_t(right - left));
    std::vector<uint8_t> expected = pixels;
    plainMedianPartition(expected.data(), left, right, channel, center);
    // The processor's own partition and the one for processors without AVX2.
    for (auto partition : {gifMedianPartition, gifMedianPartitionBaseline}) {
      std::vector<uint8_t> moved = pixels;
      partition(moved.data(), left, right, channel, center);
      ASSERT_EQ(moved, expected) << "trial " << trial;
    }
  }
}

TEST(GifLzwEncoder, TinyStreamBytes) {
  // Clear, 0, clear, end, 9 bits each, least significant bit first.
  GifLzwEncoder encoder;
  Bytes out;
  const uint8_t index = 0;
  encoder.encode(&index, 1, out);
  EXPECT_EQ(out, (Bytes{0x05, 0x00, 0x01, 0x00, 0x0C, 0x08, 0x00}));
}

TEST(GifLzwEncoder, RoundTripsThroughOurDecoder) {
  std::mt19937 rng(11);
  GifLzwEncoder encoder;
  // Noise passes code 4095 several times; runs exercise long strings; each
  // case also checks that the tree was emptied after the one before.
  std::vector<std::vector<uint8_t>> cases;
  std::vector<uint8_t> noise(60000);
  for (auto& v : noise) v = uint8_t(rng());
  cases.push_back(noise);
  cases.push_back(std::vector<uint8_t>(70000, 5));
  std::vector<uint8_t> mixed(50000);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = uint8_t((i / 37) % 3 == 0 ? rng() % 4 : i % 11);
  cases.push_back(mixed);
  cases.push_back(noise);
  for (const auto& indices : cases) {
    Bytes data = {8};
    encoder.encode(indices.data(), int64_t(indices.size()), data);
    GifLzwWorkBuffer work(int64_t(indices.size()));
    const uint8_t* cursor = data.data();
    int64_t remaining = int64_t(data.size());
    int64_t written = 0;
    EXPECT_EQ(gifReaderDecodeLzw(cursor, remaining, work.indices(), work.indicesEnd(), &written), 1);
    EXPECT_EQ(remaining, 0);
    ASSERT_EQ(written, int64_t(indices.size()));
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), work.indices()));
  }
}

// Files read back by Qt's GIF reader, a decoder we did not write.
TEST(GifWriterQt, FramesOfFewColoursComeBackExactly) {
  std::vector<Frame> frames(3, Frame(40, 30));
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool hole = (x - 10 * i) * (x - 10 * i) + (y - 15) * (y - 15) < 40;
        frames[size_t(i)].set(x, y, rgbOf(x / 4 * 20, y / 5 * 30, i * 100), hole ? 0 : 255);
      }
  // One frame of two opaque pixels, the rest transparent: an opaque pixel
  // keeps its colour in every frame.
  Frame sparse(40, 30);
  sparse.set(0, 0, 0xFFFFFF);
  sparse.set(39, 29, 0x000000);
  frames.push_back(sparse);
  frames.push_back(sparse);

  const Bytes file = writeGif(frames, gifDelayForFramesPerSecond(24));
  const QtDecodedGif qt = decodeWithQt(file);
  EXPECT_EQ(qt.size, QSize(40, 30));
  ASSERT_EQ(qt.frames.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    expectSameFrame(qt.frames[i], frames[i]);
    EXPECT_EQ(qt.delays[i], 40);
  }
  EXPECT_EQ(qt.loopCount, -1);

  // Our decoder agrees, alpha 0 read as transparent black.
  const DecodedGif ours = decodeGif(file);
  ASSERT_EQ(ours.canvases.size(), frames.size());
  EXPECT_NEAR(ours.time, 5 * 0.04, 1e-12);
  for (size_t i = 0; i < frames.size(); ++i) {
    std::vector<uint8_t> want = frames[i].rgba;
    for (size_t p = 0; p < want.size(); p += 4)
      if (want[p + 3] == 0) std::memset(&want[p], 0, 4);
    EXPECT_EQ(ours.canvases[i], want) << i;
  }

  const QtDecodedGif still = decodeWithQt(writeGif({frames[0]}, 0));
  ASSERT_EQ(still.frames.size(), 1u);
  EXPECT_EQ(still.loopCount, 0);
}

TEST(GifWriterQt, ManyColoursComeBackClose) {
  // 300 distinct colours along a ramp.
  Frame ramp(30, 10);
  for (int i = 0; i < 300; ++i) ramp.set(i % 30, i / 30, rgbOf(i * 255 / 299, 255 - i * 255 / 299, i % 3));
  const QtDecodedGif qt = decodeWithQt(writeGif({ramp}, 4));
  ASSERT_EQ(qt.frames.size(), 1u);
  int worst = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(qt.frames[0].constScanLine(y)[x * 4 + c]) - ramp.at(x, y)[c]));
  EXPECT_LE(worst, 4);
}

TEST(GifWriterQt, EqualFramesOfManyColoursDecodeEqual) {
  // 250 flat areas of distinct colours and a 60-colour gradient strip: both
  // frames build their palette from all their pixels, so they come out alike.
  // The areas are 4 x 4 pixels in a 25 x 10 grid; the strip is 4 rows of
  // 60 colours, 2 pixels wide each. A second palette built only from the
  // pixels that differ from the first frame's palette colours would come from
  // the strip alone and repaint the areas.
  Frame f(120, 44);
  for (int y = 0; y < 44; ++y)
    for (int x = 0; x < 120; ++x) {
      if (y < 40) {
        const int area = (y / 4) * 25 + std::min(x / 4, 24);
        f.set(x, y, rgbOf(area, 255 - area / 2, (area * 37) % 256));
      } else {
        f.set(x, y, rgbOf(128, (x / 2) * 4, 200));
      }
    }
  const QtDecodedGif qt = decodeWithQt(writeGif({f, f}, 4));
  ASSERT_EQ(qt.frames.size(), 2u);
  EXPECT_EQ(qt.frames[0], qt.frames[1]);
}

TEST(GifWriterQt, LongNoisyFrameDecodesAlikeInQtAndOurs) {
  // 254 colours of noise (255 with black): exact mode, and the LZW codes pass
  // 4095 many times.
  std::mt19937 rng(5);
  std::vector<uint32_t> palette(254);
  for (auto& c : palette) c = rng() & 0xFFFFFF;
  Frame f(256, 160);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 256; ++x) f.set(x, y, palette[rng() % palette.size()]);
  const Bytes file = writeGif({f}, 10);
  const QtDecodedGif qt = decodeWithQt(file);
  const DecodedGif ours = decodeGif(file);
  ASSERT_EQ(qt.frames.size(), 1u);
  ASSERT_EQ(ours.canvases.size(), 1u);
  const QImage& q = qt.frames[0];
  EXPECT_TRUE(std::equal(ours.canvases[0].begin(), ours.canvases[0].end(), q.constBits()));
  expectSameFrame(q, f);
}
