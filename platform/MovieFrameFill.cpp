#include "platform/MovieFrameFill.h"

#include <algorithm>
#include <vector>

#include "platform/ParallelFor.h"
#include "std_core/IntImage.h"

namespace {

// Calls row(y, wide, covered) for every frame row y: wide holds the image's
// first `covered` pixels of the row shown there (y, or the movie's last row
// below the movie) as wide RGBA (8-bit v read as v x 257, grey as R = G = B,
// no alpha as 65535); covered is 0 below the image.
template <typename Row>
void forEachFrameRow(const IntImage& image, int movieWidth, int movieHeight, int width,
                     int height, Row&& row) {
  if (width < 1 || height < 1) return;
  const int covered = image.data ? std::min({width, movieWidth, image.width}) : 0;
  const int coveredRows = image.data ? std::min({height, movieHeight, image.height}) : 0;
  qb::parallelForRows(height, [&](int y) {
    thread_local std::vector<uint16_t> wide;
    const int shown = std::min(y, std::max(movieHeight, 1) - 1);
    const int n = shown < coveredRows ? covered : 0;
    if (n > 0) {
      wide.resize(size_t(n) * 4);
      image.getRowWide(0, shown, n, wide.data());
    }
    row(y, wide.data(), n);
  });
}

// The pixels of a frame row from the movie's width on repeat its last pixel.
template <typename Sample>
void repeatLastColumn(Sample* row, int movieWidth, int width) {
  if (movieWidth < 1 || movieWidth >= width) return;
  const Sample* last = row + size_t(movieWidth - 1) * 4;
  for (int x = movieWidth; x < width; ++x) std::copy(last, last + 4, row + size_t(x) * 4);
}

}  // namespace

namespace qb {

void fillMovieFrameBGRA(const IntImage& image, int movieWidth, int movieHeight, int width,
                        int height, uint8_t* pixels, ptrdiff_t strideBytes) {
  forEachFrameRow(image, movieWidth, movieHeight, width, height, [&](int y, const uint16_t* wide, int n) {
    uint8_t* out = pixels + ptrdiff_t(y) * strideBytes;
    // The high byte of a wide sample is the 8-bit sample (v x 257 >> 8 = v).
    for (int x = 0; x < n; ++x, wide += 4, out += 4) {
      out[0] = uint8_t(wide[2] >> 8);
      out[1] = uint8_t(wide[1] >> 8);
      out[2] = uint8_t(wide[0] >> 8);
      out[3] = 255;
    }
    for (int x = n; x < width; ++x, out += 4) {
      out[0] = out[1] = out[2] = 0;
      out[3] = 255;
    }
    repeatLastColumn(pixels + ptrdiff_t(y) * strideBytes, movieWidth, width);
  });
}

void fillMovieFrameRGBA64(const IntImage& image, int movieWidth, int movieHeight, int width,
                          int height, bool keepAlpha, uint16_t* pixels, ptrdiff_t strideBytes) {
  const bool alpha = keepAlpha && image.pixelFormat == IntImage::INT_IMG_RGBA;
  forEachFrameRow(image, movieWidth, movieHeight, width, height, [&](int y, const uint16_t* wide, int n) {
    uint16_t* out = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                                ptrdiff_t(y) * strideBytes);
    uint16_t* const rowStart = out;
    for (int x = 0; x < n; ++x, wide += 4, out += 4) {
      out[0] = wide[0];
      out[1] = wide[1];
      out[2] = wide[2];
      out[3] = alpha ? wide[3] : 65535;
    }
    for (int x = n; x < width; ++x, out += 4) {
      out[0] = out[1] = out[2] = 0;
      out[3] = 65535;
    }
    repeatLastColumn(rowStart, movieWidth, width);
  });
}

}  // namespace qb
