// Every road that turns GIF bytes into one still picture (the image decoder
// on bytes, image files by path as the sprite-sheet import reads them, a
// pasted "image/gif" or an unnamed picture entry, palettes from an image)
// gives the first frame the program shows when the file is opened, and no
// byte of it comes from memory no decoder wrote. It runs in the corpus
// replay program for the harnesses' filling of new heap blocks.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include "fileio/GifTestSupport.h"
#include "fileio/PaletteColors.h"
#include "fileio/PaletteFile.h"
#include "fuzz/FuzzTarget.h"
#include "interface/app/ClipboardImage.h"
#include "interface/app/OpenedFrames.h"
#include "platform/ImageCodecs.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A 4 x 4 screen with a two-colour global table and one 1 x 1 frame at
// (100, 100), far outside it, with a local table of its own; the frame
// holds one pixel, or no image data at all (its code size byte and the
// terminator only).
Bytes frameOffTheScreen(bool withData) {
  GifBuilder gif(4, 4, {0x0A141E, 0x28323C});
  if (withData) return gif.image(100, 100, 1, 1, {1}, {0x46505A, 0x646E78}).trailer().bytes;
  return gif.descriptor(100, 100, 1, 1, {0x46505A, 0x646E78}).append({2, 0}).trailer().bytes;
}

// The picture a road gave; `read` false when it gave none.
struct Still {
  bool read = false;
  int width = 0, height = 0, channels = 0, bitDepth = 0;
  std::vector<uint8_t> rgba;  // the sample bytes, rows from the top

  bool operator==(const Still& other) const {
    return read == other.read && width == other.width && height == other.height &&
           channels == other.channels && bitDepth == other.bitDepth && rgba == other.rgba;
  }
};

Still stillOf(bool read, const IntImage& image) {
  Still still;
  if (!read || !image.data) return still;
  EXPECT_EQ(image.pixelFormat, IntImage::INT_IMG_RGBA);
  EXPECT_EQ(image.bitDepth, IntImage::INT_IMG_8);
  still.read = true;
  still.width = image.width;
  still.height = image.height;
  still.channels = image.channels;
  still.bitDepth = image.bitDepth;
  // Rows follow each other without padding.
  const size_t bytes = size_t(image.width) * size_t(image.height) * size_t(image.channels) *
                       (image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1);
  still.rgba.assign(image.data, image.data + bytes);
  return still;
}

// One GIF through every road, written to a file of its own.
struct Roads {
  Still opened, decoded, loaded, pasted, pastedUnnamed;
  bool paletteRead = false;
  std::vector<uint32_t> palette;
};

std::vector<uint32_t> colorsOf(const GrowArray<LxRGBColor>& colors) {
  std::vector<uint32_t> out;
  for (int i = 0; i < colors.count; ++i)
    out.push_back(uint32_t(colors[i].r) << 24 | uint32_t(colors[i].g) << 16 |
                  uint32_t(colors[i].b) << 8 | uint32_t(colors[i].a));
  return out;
}

Still pasted(const char* entry, const Bytes& file) {
  QMimeData mime;
  mime.setData(QString::fromLatin1(entry),
               QByteArray(reinterpret_cast<const char*>(file.data()), int(file.size())));
  const ClipboardImage read = readClipboardImage(&mime);
  return stillOf(read.status == ClipboardImage::READ, read.image);
}

Roads throughEveryRoad(const Bytes& file, const std::string& path) {
  writeFileBytes(path, file);
  Roads roads;
  const OpenedFrames opened = readGifFrames(path, 1 << 15, uint64_t(1) << 30);
  roads.opened = opened.frames.empty() ? Still() : stillOf(true, *opened.frames[0]);
  IntImage decoded;
  roads.decoded =
      stillOf(qb::decodeImage(qb::ImageFileType::Gif, file.data(), file.size(), &decoded), decoded);
  IntImage loaded;
  roads.loaded = stillOf(loadImageFile(path, &loaded), loaded);
  roads.pasted = pasted("image/gif", file);
  roads.pastedUnnamed = pasted("image/x-unknown", file);
  GrowArray<LxRGBColor> colors;
  roads.paletteRead = paletteFromImageFile(path, colors, nullptr);
  roads.palette = colorsOf(colors);
  return roads;
}

uint32_t pixelAt(const Still& still, int x, int y) {
  const uint8_t* p = still.rgba.data() + (size_t(y) * size_t(still.width) + size_t(x)) * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t opaque(uint32_t rgb) { return rgb << 8 | 0xFF; }

}  // namespace

TEST(GifStillRoads, EveryRoadGivesTheOpenedFirstFrame) {
  const std::vector<uint32_t> table = {kRed, kGreen, kBlue, kWhite};
  // Interlaced rows come in the order 0, 4, 2, 1, 3 for a frame 5 high.
  std::vector<int> interlaced;
  for (int row : {0, 4, 2, 1, 3})
    for (int x = 0; x < 2; ++x) interlaced.push_back((row + x) % 4);
  GifBuilder shortData(3, 2, table);
  shortData.descriptor(0, 0, 3, 2).append({2}).append(subBlocks(literalLzwCodes({2, 1}, 2, true)));

  struct Case {
    const char* name;
    Bytes file;
    // Pixels checked against values worked out by hand (0xRRGGBBAA); a
    // case with none gives no picture on any road.
    std::vector<std::pair<std::pair<int, int>, uint32_t>> pixels;
  };
  const Case cases[] = {
      {"valid", GifBuilder(3, 2, table).image(0, 0, 3, 2, {0, 1, 2, 3, 2, 1}).trailer().bytes,
       {{{0, 0}, opaque(kRed)}, {{2, 0}, opaque(kBlue)}, {{0, 1}, opaque(kWhite)}}},
      {"local table",
       GifBuilder(2, 2, table).image(0, 0, 2, 2, {1, 0, 0, 1}, {0x123456, 0xE0C020}).trailer().bytes,
       {{{0, 0}, opaque(0xE0C020)}, {{1, 0}, opaque(0x123456)}}},
      {"interlaced", GifBuilder(2, 5, table).image(0, 0, 2, 5, interlaced, {}, true).trailer().bytes,
       {{{0, 1}, opaque(kGreen)}, {{1, 3}, opaque(kRed)}, {{0, 4}, opaque(kRed)}}},
      {"partly outside",
       GifBuilder(4, 4, table).image(2, 2, 3, 3, std::vector<int>(9, 2)).trailer().bytes,
       {{{3, 3}, opaque(kBlue)}, {{2, 2}, opaque(kBlue)}, {{1, 1}, 0}, {{3, 0}, 0}}},
      {"outside", frameOffTheScreen(true), {{{0, 0}, 0}, {{3, 3}, 0}}},
      {"without data", frameOffTheScreen(false), {}},
      {"data inside the screen cut short", shortData.trailer().bytes,
       {{{0, 0}, opaque(kBlue)}, {{1, 0}, opaque(kGreen)}, {{2, 0}, 0}, {{2, 1}, 0}}},
      {"transparent index, two frames",
       GifBuilder(2, 1, table)
           .control(0, 10, 1)
           .image(0, 0, 2, 1, {0, 1})
           .control(0, 10)
           .image(0, 0, 2, 1, {3, 3})
           .trailer()
           .bytes,
       {{{0, 0}, opaque(kRed)}, {{1, 0}, 0}}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Roads roads = throughEveryRoad(c.file, folder.path("picture.gif"));
    EXPECT_EQ(roads.opened.read, !c.pixels.empty());
    for (const auto& [at, rgba] : c.pixels)
      if (roads.opened.read) EXPECT_EQ(pixelAt(roads.opened, at.first, at.second), rgba);
    EXPECT_TRUE(roads.decoded == roads.opened);
    EXPECT_TRUE(roads.loaded == roads.opened);
    EXPECT_TRUE(roads.pasted == roads.opened);
    EXPECT_TRUE(roads.pastedUnnamed == roads.opened);
    // The palette holds the colours of the opened frame.
    GrowArray<LxRGBColor> expected;
    bool expectedRead = false;
    if (roads.opened.read) {
      IntImage frame(roads.opened.width, roads.opened.height, IntImage::INT_IMG_RGBA,
                     IntImage::INT_IMG_8);
      for (int y = 0; y < frame.height; ++y)
        std::memcpy(frame.data + frame.sampleOffset(0, y),
                    roads.opened.rgba.data() + size_t(y) * size_t(frame.width) * 4,
                    size_t(frame.width) * 4);
      expectedRead = collectImageColors(frame, expected);
    }
    EXPECT_EQ(roads.paletteRead, expectedRead);
    if (expectedRead) EXPECT_EQ(roads.palette, colorsOf(expected));
  }
}

// A frame with its own colour table drawn outside the screen left Qt's
// reader's picture as whatever the heap held. Each road now reads the file
// three times the same, while new blocks of the picture's sizes hold zeros,
// then ones: the opened file's first frame, or, without image data, nothing.
TEST(GifStillRoads, NoPixelComesFromTheHeap) {
  TempFolder folder;
  for (bool withData : {true, false}) {
    SCOPED_TRACE(withData ? "one pixel of data" : "no image data");
    const Bytes file = frameOffTheScreen(withData);
    if (!withData) EXPECT_EQ(file.size(), 38u);
    const std::string path = folder.path("off_screen.gif");
    const Roads plain = throughEveryRoad(file, path);
    ASSERT_EQ(plain.opened.read, withData);
    if (withData) {
      EXPECT_EQ(plain.opened.width, 4);
      EXPECT_EQ(plain.opened.height, 4);
      EXPECT_EQ(plain.opened.rgba, std::vector<uint8_t>(64, 0));
    }
    // The sizes of a 4 x 4 picture's blocks: RGB, RGBA and 64-bit pixels.
    ASSERT_TRUE(qbfuzz::fillNewBlocks(0x00, {48, 64, 128}));
    const Roads zeros = throughEveryRoad(file, path);
    qbfuzz::fillNewBlocks(0xFF, {48, 64, 128});
    const Roads ones = throughEveryRoad(file, path);
    qbfuzz::fillNewBlocks(-1, {});
    for (const Roads* roads : {&plain, &zeros, &ones}) {
      EXPECT_TRUE(roads->decoded == plain.opened);
      EXPECT_TRUE(roads->loaded == plain.opened);
      EXPECT_TRUE(roads->pasted == plain.opened);
      EXPECT_TRUE(roads->pastedUnnamed == plain.opened);
      EXPECT_TRUE(roads->opened == plain.opened);
    }
  }
}
