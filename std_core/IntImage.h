#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

  // ---- Compositing and region copies (IntImageCompositing.cpp) ----
  // Only the overlap of this image and the source placed with its top-left pixel
  // at (x, y) is touched; offsets may be negative or beyond either image.
  // Drawing an image onto itself works from a copy.

  // Composites src at (x, y) with blend mode blendMode (0 "Standard" .. 11).
  // Rows in parallel.
  void drawImage(const IntImage& src, int x, int y, int blendMode);
  // Replaces the pixels under src, alpha included, converted to this image's
  // format and depth. Rows in parallel.
  void paste(const IntImage& src, int x, int y);
  // Copies the rectangle of dst's size at (x, y) of this image into dst at
  // (0, 0), converted to dst's format and depth; dst keeps its shape and the
  // pixels the rectangle does not cover after clipping to this image.
  void copyRegionTo(IntImage& dst, int x, int y) const;
  // Fills this image, keeping its shape, from src resampled by nearest sample.
  void copyScaledFrom(const IntImage& src);

  // ---- Drawing primitives and distance field (IntImageDrawing.cpp) ----
  // Paint modes: 0 writes the colour, 1 erases, 2 paints colour only (see each
  // function); any other mode draws nothing. Colour components are 0..1.

  // The rectangle (x, y, w, h) clipped to the image; any format and depth.
  // Mode 2 writes the colour samples and keeps alpha.
  void fillRect(int x, int y, int w, int h, int mode, double r, double g, double b, double a);
  // A disc centred on pixel (cx, cy): coverage a within innerRadius, falling
  // linearly to 0 at outerRadius. Mode 2 paints only over pixels with alpha;
  // modes 1 and 2 need four channels. Rows in parallel.
  void drawSoftDisc(int cx, int cy, int mode, double r, double g, double b, double a,
                    float innerRadius, float outerRadius);
  // field gets width x height squared distances to the nearest seed pixel
  // (alpha, or grey, sample >= alphaThreshold; below it with invertField).
  // With no seed every entry is n x n + 1, n = max(width, height). RGBA and
  // MONO images only.
  void calculateDistanceField(std::vector<float>& field, bool invertField,
                              int alphaThreshold) const;
};

// Writes the image as (A << 24) | (R << 16) | (G << 8) | B words, straight
// alpha, into a 32-bit ARGB QImage. A QImage of another size is replaced by one
// of the image's size in its format; one that does not hold 32-bit ARGB words
// is replaced by a Format_ARGB32 image.
void copyToQImage(QImage& qimage, const IntImage& image);

// Resizes the image to the QImage (format and depth kept) and writes every
// pixel as setPixel does. A QImage that is not Format_ARGB32 is converted first.
void copyFromQImage(IntImage& image, const QImage& qimage);
