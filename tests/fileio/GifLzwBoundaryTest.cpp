// The LZW codes around every code-size boundary, read back by our decoder
// and by giflib: the end of the data (the last code, the clear code and the
// end-of-information code) is written at the sizes a reader uses there.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "fileio/GifLzwEncoder.h"
#include "fileio/GifReader.h"
#include "fileio/GifTestSupport.h"
#include "fileio/GifWriter.h"
#include "fileio/GiflibDecoder.h"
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

// A one-frame GIF of the indices as a width x 1 picture with a 256-entry
// local table, the image data from our encoder.
Bytes oneFrameGif(const std::vector<uint8_t>& indices, GifLzwEncoder& encoder) {
  std::vector<uint32_t> table(256);
  for (int i = 0; i < 256; ++i) table[size_t(i)] = uint32_t(i) * 0x010101;
  GifBuilder gif(int(indices.size()), 1);
  gif.descriptor(0, 0, int(indices.size()), 1, table);
  Bytes data = {8};
  encoder.encode(indices.data(), int64_t(indices.size()), data);
  gif.append(data);
  gif.trailer();
  return gif.bytes;
}

}  // namespace

TEST(GifLzwBoundaries, EveryCodeCountAroundTheSizeBoundariesReadsBack) {
  GifLzwEncoder encoder;
  for (const int n : {1, 2, 254, 255, 256, 257, 766, 767, 768, 769, 1790, 1791, 1792, 1793, 3836,
                      3837, 3838, 3839, 3840, 4094, 4095, 4096, 4097, 5000, 7676, 7677, 7678}) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> indices = codesOfOneIndexEach(n);
    const Bytes file = oneFrameGif(indices, encoder);

    const DecodedGif ours = decodeGif(file);
    ASSERT_EQ(ours.canvases.size(), 1u);
    for (int x = 0; x < n; ++x) ASSERT_EQ(canvasPixel(ours, 0, x, 0), uint32_t(indices[size_t(x)]) * 0x01010100u | 0xFF) << x;

    const GiflibDecoded theirs = decodeWithGiflib(file);
    ASSERT_TRUE(theirs.ok);
    ASSERT_EQ(theirs.frames.size(), 1u);
    EXPECT_EQ(theirs.frames[0].indices, indices);
  }
}

// The writer's frames of 255 greys (exact palette, one code per pixel): the
// frame, and the frames after it, read back in both decoders.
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
    for (int f = 0; f < frameCount; ++f) {
      EXPECT_EQ(ours.canvases[size_t(f)], frames[size_t(f)]) << "frame " << f;
      const GiflibFrame& frame = theirs.frames[size_t(f)];
      for (int x = 0; x < 255; ++x) {
        const uint8_t index = frame.indices[size_t(x)];
        EXPECT_EQ(frame.colors[size_t(index) * 3], frames[size_t(f)][size_t(x) * 4]) << x;
      }
    }
  }
}
