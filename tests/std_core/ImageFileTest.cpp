/*
 * Tests the raw ".kfi" road of saveImageFile and loadImageFile, and the in-memory encodeRawImage
 * and decodeRawImage that must match it byte for byte. A raw file is a 12-byte tag, then width and
 * height as 32-bit little-endian values, then 8-bit RGBA rows from the top; rawHeader builds that
 * 20-byte header for expected output and for hand-made bad files. The tests cover round trips, the
 * conversion of other formats and depths to 8-bit RGBA, refused headers that leave the target
 * image unchanged, and short data that still loads. They also check that only a final ".kfi"
 * extension, in any case, selects this road.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

// The 12 tag bytes every raw file starts with; the array's terminating null is never copied, since
// only the first 12 bytes are used.
const char kTag[] = "RGBA8XXXXXXX";

// Gives the tag followed by width and height, each as four bytes with the lowest first: width 258
// (0x102) gives 2, 1, 0, 0.
std::vector<uint8_t> rawHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes(kTag, kTag + 12);
  for (uint32_t v : {width, height})
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  return bytes;
}

}  // namespace

TEST(RawImageFile, WritesTagLittleEndianSizeAndRowsFromTheTop) {
  TempFolder folder;
  // 258 = 0x102 shows the byte order of the width.
  const IntImage image = patternImage(258, 3, RGBA, D8);
  const std::string path = folder.path("layer.kfi");
  // Null options and quality 100; the raw writer uses neither.
  ASSERT_TRUE(saveImageFile(path, &image, nullptr, 100));

  std::vector<uint8_t> expected = rawHeader(258, 3);
  // The samples follow the header unchanged: 258 x 3 pixels x 4 bytes, in the order image.data
  // holds them.
  expected.insert(expected.end(), image.data, image.data + 258 * 3 * 4);
  EXPECT_EQ(readFileBytes(path), expected);
  // Bytes 12 to 19 are width 258 as 2, 1, 0, 0 and height 3 as 3, 0, 0, 0.
  EXPECT_EQ(std::vector<uint8_t>(expected.begin() + 12, expected.begin() + 20),
            (std::vector<uint8_t>{2, 1, 0, 0, 3, 0, 0, 0}));

  // Starts as a 1 x 1 16-bit MONO image, so a passing load must replace size, format and depth.
  IntImage loaded(1, 1, MONO, D16);
  ASSERT_TRUE(loadImageFile(path, &loaded));
  EXPECT_TRUE(sameImage(loaded, image));
}

TEST(RawImageFile, OtherFormatsAndDepthsReadBackAsEightBitRgba) {
  TempFolder folder;
  const std::string path = folder.path("layer.kfi");
  const ImageSaveOptions sixteenBits{{}, "", {}, 16};
  for (int format : {RGBA, RGB, MONO}) {
    for (int depth : {D8, D16}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " depth " << depth);
      // The seed differs for each format and depth pair, so each pass writes different pixels.
      const IntImage image = patternImage(5, 4, format, depth, format * 2 + depth);
      // Options and quality are not used by the raw writer.
      ASSERT_TRUE(saveImageFile(path, &image, &sixteenBits, 3));
      // High bytes, A = 255 without alpha, grey as R = G = B: the wide-pixel rule.
      IntImage expected(5, 4, RGBA, D8);
      // Converting the source into an 8-bit RGBA image gives what the file should hold.
      expected.copyFrom(image, false, false);
      IntImage loaded;
      ASSERT_TRUE(loadImageFile(path, &loaded));
      EXPECT_TRUE(sameImage(loaded, expected));
    }
  }
}

TEST(RawImageFile, EmptyImageWritesTheHeaderAloneWhichTheReaderRefuses) {
  TempFolder folder;
  const std::string path = folder.path("empty.kfi");
  // Both the default image and a 0 x 5 image save as a header alone, carrying their own sizes.
  for (const IntImage& empty : {IntImage(), IntImage(0, 5, RGBA, D8)}) {
    ASSERT_TRUE(saveImageFile(path, &empty, nullptr, 100));
    EXPECT_EQ(readFileBytes(path), rawHeader(uint32_t(empty.width), uint32_t(empty.height)));
    IntImage image = patternImage(2, 2, RGB, D16);
    EXPECT_FALSE(loadImageFile(path, &image));
    // A refused load leaves the target's pixels, size and format as they were.
    EXPECT_TRUE(sameImage(image, patternImage(2, 2, RGB, D16)));
  }
}

TEST(RawImageFile, BadFilesFailAndLeaveTheImageAsItWas) {
  TempFolder folder;
  std::vector<uint8_t> wrongTag = rawHeader(1, 1);
  // Changing the sixth tag byte leaves a full header and one pixel of data, so only the tag is
  // wrong.
  wrongTag[5] = 'Y';
  wrongTag.insert(wrongTag.end(), 4, 9);
  std::vector<uint8_t> zeroWidth = rawHeader(0, 1);
  // Four bytes of data make one pixel, so only the zero width can cause the refusal.
  zeroWidth.insert(zeroWidth.end(), 4, 9);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"wrong tag", wrongTag},
      {"zero width", zeroWidth},
      {"zero height", rawHeader(1, 0)},
      {"header cut short", std::vector<uint8_t>(kTag, kTag + 12)},
      {"tag cut short", std::vector<uint8_t>(kTag, kTag + 5)},
      // Sizes past the limit must be refused before any allocation: the
      // 32-bit product of 65536 x 65536 wraps to 0, 4294967295 squared is
      // far beyond memory, and 32768 x 8193 is just over 2^28 pixels.
      {"65536 x 65536", rawHeader(65536, 65536)},
      {"4294967295 x 4294967295", rawHeader(0xFFFFFFFFu, 0xFFFFFFFFu)},
      {"32768 x 8193", rawHeader(32768, 8193)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path("bad.kfi");
    writeFileBytes(path, c.bytes);
    // Each load starts from the same known pattern, which shows that a failing load writes
    // nothing.
    IntImage image = patternImage(3, 2, RGBA, D8);
    EXPECT_FALSE(loadImageFile(path, &image));
    EXPECT_TRUE(sameImage(image, patternImage(3, 2, RGBA, D8)));
  }
  IntImage image = patternImage(3, 2, RGBA, D8);
  // A file that does not exist fails the same way and leaves the image alone.
  EXPECT_FALSE(loadImageFile(folder.path("missing.kfi"), &image));
  EXPECT_TRUE(sameImage(image, patternImage(3, 2, RGBA, D8)));
}

TEST(RawImageFile, ShortFileLoadsWithMissingSamplesAt255) {
  TempFolder folder;
  const std::string path = folder.path("short.kfi");
  std::vector<uint8_t> bytes = rawHeader(2, 2);
  // A 2 x 2 RGBA image needs 16 samples; only 5 are present, so the other 11 must read as 255.
  const std::vector<uint8_t> present = {10, 20, 30, 40, 50};
  bytes.insert(bytes.end(), present.begin(), present.end());
  writeFileBytes(path, bytes);

  IntImage image;
  ASSERT_TRUE(loadImageFile(path, &image));
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  ASSERT_EQ(image.pixelFormat, RGBA);
  ASSERT_EQ(image.bitDepth, D8);
  std::vector<int> expected(present.begin(), present.end());
  expected.resize(16, 255);
  EXPECT_EQ(samplesOf(image), expected);
}

TEST(RawImageFile, OnlyAThreeLetterKfiExtensionTakesTheRawRoad) {
  TempFolder folder;
  const IntImage image = patternImage(3, 2, RGBA, D8);
  // The extension is matched without regard to case, and only the last one counts, so
  // "dir.png.kfi" is raw.
  for (const char* name : {"a.KFI", "b.Kfi", "c.kfI", "dir.png.kfi"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.path(name);
    ASSERT_TRUE(saveImageFile(path, &image, nullptr, 100));
    const std::vector<uint8_t> bytes = readFileBytes(path);
    // Checked first so that memcmp never reads past a file shorter than the tag.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::memcmp(bytes.data(), kTag, 12), 0);
    IntImage loaded;
    EXPECT_TRUE(loadImageFile(path, &loaded));
    EXPECT_TRUE(sameImage(loaded, image));
  }
  // The same bytes under other names go to the image reader, which does not
  // know them; the writer knows no such types.
  std::vector<uint8_t> raw = rawHeader(3, 2);
  // 3 x 2 pixels x 4 bytes = 24 bytes of samples after the header.
  raw.insert(raw.end(), image.data, image.data + 24);
  for (const char* name : {"d.kfiz", "e.KFIZ", "f.kf", "no_extension", "g.kfi.bak"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.path(name);
    writeFileBytes(path, raw);
    IntImage loaded = patternImage(1, 1, RGB, D8);
    EXPECT_FALSE(loadImageFile(path, &loaded));
    EXPECT_TRUE(sameImage(loaded, patternImage(1, 1, RGB, D8)));
    // Saving under these names fails as well, because no writer knows these types.
    EXPECT_FALSE(saveImageFile(folder.path(std::string("new_") + name), &image, nullptr, 100));
  }
}

TEST(RawImageFile, InMemoryFormsMatchTheFileRoad) {
  TempFolder folder;
  const std::string path = folder.path("layer.kfi");
  // The empty image is included: its header-only bytes must be refused the same way by both
  // readers.
  for (const IntImage& image :
       {patternImage(6, 3, RGBA, D8), patternImage(4, 5, MONO, D16), IntImage()}) {
    SCOPED_TRACE(testing::Message() << image.width << "x" << image.height);
    ASSERT_TRUE(saveImageFile(path, &image, nullptr, 100));
    const std::vector<uint8_t> bytes = encodeRawImage(image);
    EXPECT_EQ(bytes, readFileBytes(path));
    IntImage fromFile = patternImage(1, 1, RGB, D8);
    IntImage fromBytes = patternImage(1, 1, RGB, D8);
    EXPECT_EQ(decodeRawImage(bytes.data(), bytes.size(), &fromBytes),
              loadImageFile(path, &fromFile));
    EXPECT_TRUE(sameImage(fromBytes, fromFile));
  }
  // Short data keeps the file road's tolerance: missing samples read as 255.
  std::vector<uint8_t> bytes = rawHeader(1, 2);
  // A 1 x 2 image needs 8 samples; one byte is given, so 7 of them come back as 255.
  bytes.push_back(7);
  IntImage image;
  ASSERT_TRUE(decodeRawImage(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(samplesOf(image), (std::vector<int>{7, 255, 255, 255, 255, 255, 255, 255}));
}
