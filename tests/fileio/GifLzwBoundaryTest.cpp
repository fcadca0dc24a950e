// The LZW codes around every code-size boundary, read back by our decoder,
// by giflib and by Qt's GIF reader: the end of the data (the last code, the clear code and the
// end-of-information code) is written at the sizes a reader uses there.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fileio/GifLzwEncoder.h"
#include "fileio/GifTestSupport.h"
#include "fileio/GifWriter.h"
#include "fileio/GiflibDecoder.h"
#include "platform/GifReader.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

// n indices in which no two neighbours repeat a pair seen before: the
// encoder finds no string longer than one index, so it writes n codes.
std::vector<uint8_t> codesOfOneIndexEach(int n) {
  std::set<std::pair<int, int>> seen;
  std::vector<uint8_t> indices;
  int previous = -1;
  for (int i = 0; i < n; ++i) {
    int next = 0;
    if (previous >= 0) {
      next = (previous * 7 + i) % 256;
      while (seen.count({previous, next})) next = (next + 1) % 256;
      seen.insert({previous, next});
    }
    indices.push_back(uint8_t(next));
    previous = next;
  }
  return indices;
}

// A GIF of frames of indices, each a width x 1 picture at (0, 0) with a
// 256-entry local table of greys and a delay of 2 + its number
// centiseconds, the image data from our encoder. The screen is as wide as
// the widest frame.
Bytes framesGif(const std::vector<std::vector<uint8_t>>& frames, GifLzwEncoder& encoder) {
  std::vector<uint32_t> table(256);
  for (int i = 0; i < 256; ++i) table[size_t(i)] = uint32_t(i) * 0x010101;
  size_t width = 0;
  for (const std::vector<uint8_t>& f : frames) width = std::max(width, f.size());
  GifBuilder gif(int(width), 1);
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<uint8_t>& indices = frames[i];
    gif.control(1, int(2 + i));
    gif.descriptor(0, 0, int(indices.size()), 1, table);
    Bytes data = {8};
    encoder.encode(indices.data(), int64_t(indices.size()), data);
    gif.append(data);
  }
  gif.trailer();
  return gif.bytes;
}

// Pixel x of Qt's frame as 0xRRGGBBAA.
uint32_t qtPixel(const QImage& frame, int x) {
  const uint8_t* p = frame.constScanLine(0) + 4 * x;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t greyOf(uint8_t index) { return uint32_t(index) * 0x01010100u | 0xFF; }

// Each frame of the file read back the same by our decoder, giflib and Qt's
// reader: as many frames, each frame's pixels (the first frames[i].size()
// of the canvas in the composing decoders), and Qt's delays.
void expectEveryDecoderReads(const Bytes& file, const std::vector<std::vector<uint8_t>>& frames) {
  const DecodedGif ours = decodeGif(file);
  const GiflibDecoded theirs = decodeWithGiflib(file);
  const QtDecodedGif qt = decodeWithQt(file);
  ASSERT_EQ(ours.canvases.size(), frames.size());
  ASSERT_TRUE(theirs.ok);
  ASSERT_EQ(theirs.frames.size(), frames.size());
  ASSERT_EQ(qt.frames.size(), frames.size());
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const std::vector<uint8_t>& indices = frames[f];
    EXPECT_EQ(theirs.frames[f].width, int(indices.size()));
    EXPECT_EQ(theirs.frames[f].indices, indices);
    EXPECT_EQ(qt.frames[f].size(), QSize(ours.width, 1));
    EXPECT_EQ(qt.delays[f], 10 * int(2 + f));
    for (int x = 0; x < int(indices.size()); ++x) {
      ASSERT_EQ(canvasPixel(ours, f, x, 0), greyOf(indices[size_t(x)])) << x;
      ASSERT_EQ(qtPixel(qt.frames[f], x), greyOf(indices[size_t(x)])) << x;
    }
  }
}

const int kCodeCounts[] = {1,    2,    254,  255,  256,  257,  766,  767,  768,
                           769,  1790, 1791, 1792, 1793, 3836, 3837, 3838, 3839,
                           3840, 4094, 4095, 4096, 4097, 5000, 7676, 7677, 7678};

}  // namespace

TEST(GifLzwBoundaries, EveryCodeCountAroundTheSizeBoundariesReadsBack) {
  GifLzwEncoder encoder;
  // One file per code count, and one file of them all as frames in turn.
  std::vector<std::vector<uint8_t>> all;
  for (const int n : kCodeCounts) {
    SCOPED_TRACE(n);
    all.push_back(codesOfOneIndexEach(n));
    expectEveryDecoderReads(framesGif({all.back()}, encoder), {all.back()});
  }
  expectEveryDecoderReads(framesGif(all, encoder), all);
}

// The writer's frames of 255 greys (exact palette, one code per pixel): the
// frame, and the frames after it, read back in the three decoders.
TEST(GifLzwBoundaries, FramesOfTwoHundredFiftyFiveGreysReadBack) {
  for (const int frameCount : {1, 3}) {
    SCOPED_TRACE(frameCount);
    TempFolder folder;
    const std::string path = folder.path("greys.gif");
    GifFileWriter writer;
    ASSERT_TRUE(gifWriterOpen(writer, path, 255, 1, 10));
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < frameCount; ++f) {
      std::vector<uint8_t> rgba(255 * 4);
      for (int x = 0; x < 255; ++x) {
        const uint8_t grey = uint8_t((x * 7 + f * 13) % 255);
        rgba[size_t(x) * 4] = rgba[size_t(x) * 4 + 1] = rgba[size_t(x) * 4 + 2] = grey;
        rgba[size_t(x) * 4 + 3] = 255;
      }
      ASSERT_TRUE(gifWriterWriteFrame(writer, rgba.data(), 255, 1, 10));
      frames.push_back(rgba);
    }
    ASSERT_TRUE(gifWriterClose(writer));
    const Bytes file = readFileBytes(path);

    const DecodedGif ours = decodeGif(file);
    ASSERT_EQ(ours.canvases.size(), size_t(frameCount));
    const GiflibDecoded theirs = decodeWithGiflib(file);
    ASSERT_TRUE(theirs.ok);
    ASSERT_EQ(theirs.frames.size(), size_t(frameCount));
    const QtDecodedGif qt = decodeWithQt(file);
    EXPECT_EQ(qt.size, QSize(255, 1));
    ASSERT_EQ(qt.frames.size(), size_t(frameCount));
    for (int f = 0; f < frameCount; ++f) {
      const QImage& q = qt.frames[size_t(f)];
      ASSERT_EQ(q.size(), QSize(255, 1));
      EXPECT_TRUE(std::equal(frames[size_t(f)].begin(), frames[size_t(f)].end(), q.constBits()))
          << "frame " << f;
      EXPECT_EQ(qt.delays[size_t(f)], 100) << "frame " << f;

      EXPECT_EQ(ours.canvases[size_t(f)], frames[size_t(f)]) << "frame " << f;
      const GiflibFrame& frame = theirs.frames[size_t(f)];
      for (int x = 0; x < 255; ++x) {
        const uint8_t index = frame.indices[size_t(x)];
        EXPECT_EQ(frame.colors[size_t(index) * 3], frames[size_t(f)][size_t(x) * 4]) << x;
      }
    }
  }
}
