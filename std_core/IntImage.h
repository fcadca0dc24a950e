#pragma once

#include <cstddef>
#include <cstdint>

#include "std_core/DoubleColor.h"

class QImage;

// The program's raster image: one owned, tightly packed pixel buffer, rows from
// the top, samples R, G, B, A with straight alpha. Copies are deep.
//
// Samples are bytes at INT_IMG_8 and native-endian uint16_t at INT_IMG_16
// (use data16() for the latter). Sample k of pixel (x, y) is element
// sampleOffset(x, y) + k. A buffer exists only when width >= 1, height >= 1 and
// the depth is INT_IMG_8 or INT_IMG_16; pixel operations on an image without a
// buffer do nothing. Freshly allocated pixels are not cleared.
//
// Every allocation is limited to kMaxImagePixels (std_core/ImageLimits.h): a
// larger size throws std::bad_alloc and leaves the image empty (0 x 0, no
// buffer, the requested format and depth). Within the limit the sample count
// fits in int32, but sampleOffset() computes in size_t anyway.
//
// Formats and depths convert into each other through the "wide pixel": read,
// every sample becomes 16 bits (8-bit v gives v x 257), grey gives R = G = B and
// a format without alpha gives alpha 65535; written, 8-bit images keep the high
// byte, RGB drops alpha and grey keeps red.
class IntImage {
 public:
  static constexpr int INT_IMG_8 = 0;
  static constexpr int INT_IMG_16 = 1;

  static constexpr int INT_IMG_RGBA = 0;
  static constexpr int INT_IMG_RGB = 1;
  static constexpr int INT_IMG_MONO = 2;

  // x, y, width and height of a rectangle of pixels.
  struct Bounds {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Bounds& o) const {
      return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const Bounds& o) const { return !(*this == o); }
  };

  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;       // 4 RGBA, 1 MONO, 3 for any other format
  int32_t colorChannels = 0;  // 3 RGBA, 1 MONO, 3 for any other format
  uint8_t* data = nullptr;    // owned; null when the image has no pixels
  int32_t bitDepth = INT_IMG_8;
  int32_t pixelFormat = INT_IMG_RGB;

  IntImage() = default;
  IntImage(int width, int height, int pixelFormat, int bitDepth);
  IntImage(const IntImage& other);
  IntImage(IntImage&& other) noexcept;
  ~IntImage();
  // Reuses the buffer when width, height, depth and format are all equal.
  IntImage& operator=(const IntImage& other);
  IntImage& operator=(IntImage&& other) noexcept;

  int getPixelFormat() const { return pixelFormat; }
  int getBitDepth() const { return bitDepth; }

  uint16_t* data16() { return reinterpret_cast<uint16_t*>(data); }
  const uint16_t* data16() const { return reinterpret_cast<const uint16_t*>(data); }
  size_t sampleOffset(int x, int y) const {
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
           static_cast<size_t>(channels);
  }

  // Sets the shape and allocates without freeing; only for images without a buffer.
  void create(int width, int height, int pixelFormat, int bitDepth);
  // Nothing when all four equal the current values; else frees and creates.
  void recreate(int width, int height, int pixelFormat, int bitDepth);
  // Nothing when the size is unchanged; else frees and allocates, keeping format and depth.
  void resize(int width, int height);
  // Frees the buffer; width and height become 0, format, depth and channels stay.
  void freePixels();

  // Takes the source's size (and format/depth when asked) and its pixels,
  // converted through the wide pixel. Rows in parallel.
  void copyFrom(const IntImage& src, bool useSourceFormat, bool useSourceDepth);

  // Writes R, G, B, A bytes at (x, y): RGB drops A, grey keeps R; 16-bit stores
  // b x 257. The caller keeps (x, y) inside the image (checked in debug builds).
  void setPixel(int x, int y, const uint8_t rgba[4]);

  // Wide access to `count` pixels of row y from column x: 4 uint16_t per pixel.
  // The caller keeps the span inside the image.
  void getRowWide(int x, int y, int count, uint16_t* wide) const;
  void setRowWide(int x, int y, int count, const uint16_t* wide);
  void getPixelWide(int x, int y, uint16_t wide[4]) const { getRowWide(x, y, 1, wide); }
  void setPixelWide(int x, int y, const uint16_t wide[4]) { setRowWide(x, y, 1, wide); }

  // Every pixel gets trunc(component x 255 or 65535) for its first
  // colorChannels (colorChannelsOnly) or all channels samples. Rows in parallel.
  void fill(const DoubleColor& color, bool colorChannelsOnly);
  // RGBA only: alpha becomes 0, colour samples stay.
  void clearAlpha();
  // RGBA only: alpha becomes trunc(factor x alpha) in single precision,
  // clamped to the sample range. Rows in parallel.
  void multiplyAlpha(float factor);
  // Colour samples multiplied by alpha through the wide pixel. Rows in parallel.
  void premultiplyAlpha();
  // Smallest rectangle holding every pixel with non-zero alpha; the whole image
  // for images without alpha; all zero for an empty image or no such pixel.
  Bounds getContentBounds() const;

 private:
  void setShape(int width, int height, int pixelFormat, int bitDepth);
  void allocate();
  size_t byteCount() const;
  void releaseBuffer();

 public:
  // Compositing, region copies and drawing primitives follow.
};

// Writes the image as (A << 24) | (R << 16) | (G << 8) | B words, straight
// alpha, into a 32-bit ARGB QImage. A QImage of another size is replaced by one
// of the image's size in its format; one that does not hold 32-bit ARGB words
// is replaced by a Format_ARGB32 image.
void copyToQImage(QImage& qimage, const IntImage& image);

// Resizes the image to the QImage (format and depth kept) and writes every
// pixel as setPixel does. A QImage that is not Format_ARGB32 is converted first.
void copyFromQImage(IntImage& image, const QImage& qimage);
