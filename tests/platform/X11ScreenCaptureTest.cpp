/*
 * Checks how X server images and XFixes cursor pixels are converted into the project's 8-bit
 * images. Each XImage case builds a 3 by 2 synthetic image with its own channel masks and byte
 * order. It writes one word at pixel (2, 1), then expects that pixel's channels where the masks
 * place them, while pixel (0, 0) stays black. A second pass checks that converting again at the
 * same size keeps the buffer, and that 24 bits per pixel or a short row is refused with the old
 * width left. The cursor case reads only each pixel's low 32 bits and divides the colour back out
 * of alpha.
 */
#include <gtest/gtest.h>

#include "platform/X11ScreenCapture.h"
#include "support/ImageTestSupport.h"
#include "support/SyntheticXImage.h"

using namespace qbtest;

TEST(X11ScreenCapture, XImageChannelsComeFromTheMasks) {
  const struct {
    const char* name;
    unsigned long red, green, blue;
    int byteOrder;
    uint32_t word;
    Samples rgb;
  } cases[] = {
      {"24-bit BGRX", 0xFF0000, 0x00FF00, 0x0000FF, LSBFirst, 0x00112233, {0x11, 0x22, 0x33}},
      {"swapped masks", 0x0000FF, 0x00FF00, 0xFF0000, LSBFirst, 0x00112233, {0x33, 0x22, 0x11}},
      {"big-endian words", 0xFF0000, 0x00FF00, 0x0000FF, MSBFirst, 0x00A0B0C0, {0xA0, 0xB0, 0xC0}},
      // 10 bits per channel: the top of the range stays 255, half stays half.
      {"30-bit", 0x3FF00000, 0x000FFC00, 0x000003FF, LSBFirst, (1023u << 20) | (512u << 10) | 0,
       {255, 128, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticXImage x(3, 2, c.red, c.green, c.blue, c.byteOrder, 8);
    x.setWord(2, 1, c.word);
    IntImage image;
    ASSERT_TRUE(qb::convertXImageToRGB(x.image, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixelFormat, RGB);
    EXPECT_EQ(image.bitDepth, D8);
    EXPECT_EQ(samplesAt(image, 2, 1), c.rgb);
    EXPECT_EQ(samplesAt(image, 0, 0), (Samples{0, 0, 0}));
  }

  // The same size reuses the buffer; other layouts are refused untouched.
  SyntheticXImage x(3, 2, 0xFF0000, 0xFF00, 0xFF);
  IntImage image;
  ASSERT_TRUE(qb::convertXImageToRGB(x.image, image));
  // Kept to show that the second conversion writes into the same allocation.
  const uint8_t* buffer = image.data;
  ASSERT_TRUE(qb::convertXImageToRGB(x.image, image));
  EXPECT_EQ(image.data, buffer);
  x.image.bits_per_pixel = 24;
  EXPECT_FALSE(qb::convertXImageToRGB(x.image, image));
  x.image.bits_per_pixel = 32;
  x.image.bytes_per_line = 8;  // shorter than a row
  EXPECT_FALSE(qb::convertXImageToRGB(x.image, image));
  EXPECT_EQ(image.width, 3);
}

TEST(X11ScreenCapture, CursorPixelsAreUnpremultipliedFromTheLowWord) {
  // As XFixes hands them on 64-bit systems: the high half sign-extended.
  const unsigned long pixels[4] = {
      0xFFFFFFFF80402010ul,  // alpha 128, premultiplied (64, 32, 16)
      0x00000000FF0A141Eul,  // opaque
      0x0000000000000000ul,  // transparent
      0xFFFFFFFF80FF0000ul,  // more colour than alpha allows: capped
  };
  IntImage cursor;
  // Pixels are read row by row, so the third entry lands at (0, 1) and the fourth at (1, 1).
  qb::convertCursorImage(2, 2, pixels, cursor);
  ASSERT_EQ(cursor.width, 2);
  ASSERT_EQ(cursor.height, 2);
  EXPECT_EQ(cursor.pixelFormat, RGBA);
  // 64 / (128 / 255) = 127.5 -> 127; 32 -> 63.75 -> 63; 16 -> 31.875 -> 31.
  EXPECT_EQ(samplesAt(cursor, 0, 0), (Samples{127, 63, 31, 128}));
  EXPECT_EQ(samplesAt(cursor, 1, 0), (Samples{10, 20, 30, 255}));
  EXPECT_EQ(samplesAt(cursor, 0, 1), (Samples{0, 0, 0, 0}));
  // Red 255 over alpha 128 would unpremultiply to about 508, so the channel stops at 255.
  EXPECT_EQ(samplesAt(cursor, 1, 1), (Samples{255, 0, 0, 128}));
}
