#include "std_core/IntImageDrawing.h"

#include "platform/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "std_core/BlendModes.h"
#include "std_core/DoubleColor.h"
#include "std_core/QbAssert.h"

namespace {

// Pixels converted per step when a row goes through the wide pixel.
constexpr int kChunk = 256;

// A colour component on 0..1 stored as a sample of full scale M, truncated.
template <typename Sample>
Sample componentSample(double v, double fullScale) {
  return static_cast<Sample>(static_cast<int32_t>(v * fullScale));
}

// Sets the first n samples of every pixel of the rectangle to v[0..n-1].
template <typename Sample>
void fillRectSamples(IntImage& img, int left, int top, int right, int bottom, int n,
                     const Sample (&v)[4]) {
  Sample* samples = reinterpret_cast<Sample*>(img.data);
  for (int y = top; y < bottom; ++y) {
    Sample* p = samples + img.sampleOffset(left, y);
    for (int x = left; x < right; ++x, p += img.channels)
      for (int k = 0; k < n; ++k) p[k] = v[k];
  }
}

template <typename Sample>
void fillRectMode(IntImage& img, int left, int top, int right, int bottom, int mode,
                  const double (&colour)[4]) {
  const double fullScale = sizeof(Sample) == 1 ? 255.0 : 65535.0;
  Sample v[4] = {0, 0, 0, 0};
  // Mode 1 writes zeros to every sample; modes 0 and 2 the colour, mode 2
  // without alpha. A grey image takes r.
  const int n = mode == 2 ? std::min(img.channels, 3) : img.channels;
  if (mode != 1)
    for (int k = 0; k < n; ++k) v[k] = componentSample<Sample>(colour[k], fullScale);
  fillRectSamples<Sample>(img, left, top, right, bottom, n, v);
}

// Coverage of a ring pixel at squared distance dist2, from 1 at the inner
// radius falling linearly to 0 at the outer radius (the ring is inner^2 <
// dist2 <= outer^2, so outer > inner).
inline float ringCoverage(float dist2, float inner, float outer) {
  return std::max(0.0f, (inner - std::sqrt(dist2)) / (outer - inner) + 1.0f);
}

// Squared distance between two pixel positions: integer squares (64-bit, so
// far-away centres cannot overflow) converted to float and added.
inline float squaredDistance(int cx, int cy, int px, int py) {
  const int64_t dx = int64_t(cx) - px;
  const int64_t dy = int64_t(cy) - py;
  return static_cast<float>(dx * dx) + static_cast<float>(dy * dy);
}

// Seeds rows y0 to y1 - 1 of the field of `rect`: 0 on seed pixels, big
// elsewhere; the field holds rect.width entries a row.
template <typename Sample>
void seedRows(const IntImage& img, const IntImage::Bounds& rect, float* field, bool invertField,
              int alphaThreshold, float big, int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const Sample* p = reinterpret_cast<const Sample*>(img.data) + (img.channels - 1) +
                      img.sampleOffset(rect.x, rect.y + y);
    float* out = field + static_cast<size_t>(y) * rect.width;
    for (int x = 0; x < rect.width; ++x, p += img.channels) {
      const bool reaches = static_cast<int>(*p) >= alphaThreshold;
      out[x] = reaches != invertField ? 0.0f : big;
    }
  }
}

}  // namespace

// One line f[0..m-1] of the squared-distance transform, in place: the lower
// envelope of the parabolas (q - v)^2 + f[v]. `line` and `v` hold m entries,
// `z` m + 1. BIG stands for infinity: no result exceeds it.
//
// The lifted values f[p] + p^2 and the intersections are formed in double.
// In single precision p^2 rounds once p passes 4096 (2^24), and the envelope
// then picks a neighbouring parabola: a seed 8002 pixels down a column came
// out at distance 1. In double every lifted value is an exact integer, and two
// intersections that differ do so by at least 1 / (4 m^2), far above the
// rounding of any intersection inside the line, so every result is the exact
// squared distance (capped at BIG), the same wherever the line starts.
void distanceTransformLine(float* f, int m, float big, float* line, int* v, double* z) {
  std::memcpy(line, f, sizeof(float) * static_cast<size_t>(m));
  auto lifted = [&](int p) {
    return static_cast<double>(line[p]) + static_cast<double>(int64_t(p) * p);
  };
  const double infinity = big;
  int k = 0;
  v[0] = 0;
  z[0] = -infinity;
  z[1] = infinity;
  for (int q = 1; q < m; ++q) {
    const double fq = lifted(q);
    // v[k] is q - 1 here: the intersection with the previous parabola.
    double s = (fq - lifted(v[k])) * 0.5;
    while (s <= z[k]) {
      --k;
      s = (fq - lifted(v[k])) / static_cast<double>(2 * q - 2 * v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = infinity;
  }
  k = 0;
  for (int q = 0; q < m; ++q) {
    while (z[k + 1] < static_cast<double>(q)) ++k;
    const int64_t d = q - v[k];
    f[q] = static_cast<float>(
        std::min(static_cast<double>(d * d) + static_cast<double>(line[v[k]]), infinity));
  }
}

void IntImage::fillRect(int x, int y, int w, int h, int mode, double r, double g, double b,
                        double a) {
  if (!data || mode < 0 || mode > 2) return;
  const int left = static_cast<int>(std::clamp<int64_t>(x, 0, width));
  const int right = static_cast<int>(std::clamp<int64_t>(int64_t(x) + w, 0, width));
  const int top = static_cast<int>(std::clamp<int64_t>(y, 0, height));
  const int bottom = static_cast<int>(std::clamp<int64_t>(int64_t(y) + h, 0, height));
  if (bottom - top < 1 || right <= left) return;
  const double colour[4] = {r, g, b, a};
  if (bitDepth == INT_IMG_8) {
    fillRectMode<uint8_t>(*this, left, top, right, bottom, mode, colour);
  } else {
    fillRectMode<uint16_t>(*this, left, top, right, bottom, mode, colour);
  }
}

void IntImage::drawSoftDisc(int cx, int cy, int mode, double r, double g, double b, double a,
                            float innerRadius, float outerRadius) {
  if (!data) return;
  // Bounding box, truncated toward zero. The tests are made on the float
  // values, so a huge or NaN radius or centre is rejected or clamped before it
  // becomes an int.
  const float x0 = std::trunc(static_cast<float>(cx) - outerRadius);
  const float x1 = std::trunc(static_cast<float>(cx) + outerRadius);
  const float y0 = std::trunc(static_cast<float>(cy) - outerRadius);
  const float y1 = std::trunc(static_cast<float>(cy) + outerRadius);
  if (!(x0 < width && x1 >= 0.0f && y0 < height && y1 >= 0.0f)) return;
  if (channels != 4) {
    if (mode == 1) return;
    if (mode == 2) mode = 0;
  }
  if (mode < 0 || mode > 2) return;
  // Clamped in double, where every int is exact.
  const int xs = x0 < 0.0f ? 0 : static_cast<int>(x0);
  const int xe = static_cast<int>(std::min<double>(x1, width - 1));
  const int ys = y0 < 0.0f ? 0 : static_cast<int>(y0);
  const int ye = static_cast<int>(std::min<double>(y1, height - 1));

  const float inner2 = innerRadius * innerRadius;
  const float outer2 = outerRadius * outerRadius;
  const float alpha = static_cast<float>(a);
  qb::parallelForRows(ye - ys + 1, [&](int row) {
    const int py = ys + row;
    uint16_t wide[kChunk * 4];
    for (int x = xs; x <= xe; x += kChunk) {
      const int n = std::min(kChunk, xe - x + 1);
      getRowWide(x, py, n, wide);
      for (int i = 0; i < n; ++i) {
        uint16_t* p = wide + 4 * i;
        const float dist2 = squaredDistance(cx, cy, x + i, py);
        const bool inside = dist2 <= inner2;
        if (!inside && dist2 > outer2) continue;
        if (mode == 1) {
          // Erase: the colour's alpha taken as a sample value inside the inner
          // radius; in the ring a mix of it and the pixel's own alpha.
          if (inside) {
            p[3] = static_cast<uint16_t>(static_cast<int32_t>(a));
          } else {
            const float t = ringCoverage(dist2, innerRadius, outerRadius);
            p[3] = static_cast<uint16_t>(
                static_cast<int32_t>(t * alpha + (1.0f - t) * static_cast<float>(p[3])));
          }
          continue;
        }
        if (mode == 2 && p[3] == 0) continue;
        const float t = inside ? alpha : ringCoverage(dist2, innerRadius, outerRadius) * alpha;
        blendPixelRGBA16(p, DoubleColor(r, g, b, t), 0);
      }
      setRowWide(x, py, n, wide);
    }
  });
}

void IntImage::calculateDistanceField(std::vector<float>& field, bool invertField,
                                      int alphaThreshold) const {
  QB_ASSERT(getPixelFormat() == INT_IMG_RGBA || getPixelFormat() == INT_IMG_MONO);
  if (!data) {
    field.clear();
    return;
  }
  // Every entry is seeded below.
  field.resize(static_cast<size_t>(width) * height);
  distanceFieldOfRect(*this, Bounds{0, 0, width, height}, invertField, alphaThreshold,
                      distanceFieldBig(*this), field.data());
}

float distanceFieldBig(const IntImage& img) {
  const int64_t n = std::max(img.width, img.height);
  return static_cast<float>(n * n + 1);
}

void distanceFieldOfRect(const IntImage& img, const IntImage::Bounds& rect, bool invertField,
                         int alphaThreshold, float big, float* field) {
  const int width = rect.width;
  const int height = rect.height;
  if (width <= 0 || height <= 0) return;
  float* const f = field;
  // Every line is transformed on its own, so the seeding, the column pass and
  // the row pass each split over the worker threads; each task has its own
  // scratch arrays. The results are those of one thread, line by line.
  constexpr int kRowsPerTask = 32;
  const int rowTasks = (height + kRowsPerTask - 1) / kRowsPerTask;
  qb::parallelForRows(rowTasks, [&](int task) {
    const int y0 = task * kRowsPerTask;
    const int y1 = std::min(height, y0 + kRowsPerTask);
    if (img.bitDepth == IntImage::INT_IMG_8) {
      seedRows<uint8_t>(img, rect, f, invertField, alphaThreshold, big, y0, y1);
    } else {
      seedRows<uint16_t>(img, rect, f, invertField, alphaThreshold, big, y0, y1);
    }
  });
  // Columns go through a block of kColumns contiguous columns: gathering and
  // scattering whole cache lines is far faster than walking each column down
  // the field. A task takes kBlocksPerTask neighbouring blocks, so that tasks
  // seldom write the same cache line.
  constexpr int kColumns = 16;
  constexpr int kBlocksPerTask = 4;
  constexpr int kColumnsPerTask = kColumns * kBlocksPerTask;
  qb::parallelForRows((width + kColumnsPerTask - 1) / kColumnsPerTask, [&](int task) {
    std::vector<float> block(static_cast<size_t>(kColumns) * height);
    std::vector<float> line(static_cast<size_t>(height));
    std::vector<int> v(static_cast<size_t>(height));
    std::vector<double> z(static_cast<size_t>(height) + 1);
    const int end = std::min(width, (task + 1) * kColumnsPerTask);
    for (int x0 = task * kColumnsPerTask; x0 < end; x0 += kColumns) {
      const int cols = std::min(kColumns, end - x0);
      for (int y = 0; y < height; ++y) {
        const float* src = f + static_cast<size_t>(y) * width + x0;
        for (int c = 0; c < cols; ++c) block[static_cast<size_t>(c) * height + y] = src[c];
      }
      for (int c = 0; c < cols; ++c)
        distanceTransformLine(block.data() + static_cast<size_t>(c) * height, height, big,
                              line.data(), v.data(), z.data());
      for (int y = 0; y < height; ++y) {
        float* dst = f + static_cast<size_t>(y) * width + x0;
        for (int c = 0; c < cols; ++c) dst[c] = block[static_cast<size_t>(c) * height + y];
      }
    }
  });
  qb::parallelForRows(rowTasks, [&](int task) {
    const int y0 = task * kRowsPerTask;
    const int y1 = std::min(height, y0 + kRowsPerTask);
    std::vector<float> line(static_cast<size_t>(width));
    std::vector<int> v(static_cast<size_t>(width));
    std::vector<double> z(static_cast<size_t>(width) + 1);
    for (int y = y0; y < y1; ++y)
      distanceTransformLine(f + static_cast<size_t>(y) * width, width, big, line.data(),
                            v.data(), z.data());
  });
}

void getCirclePixels(int cx, int cy, int radius, std::vector<int>& points) {
  forEachCirclePixel(cx, cy, radius, [&points](int x, int y) {
    points.push_back(x);
    points.push_back(y);
  });
}

void getLinePixels(std::vector<int>& points, float x0, float y0, float x1, float y1) {
  forEachLinePixel(x0, y0, x1, y1, [&points](int x, int y) {
    points.push_back(x);
    points.push_back(y);
  });
}

void getLinePixels(float x0, float y0, float x1, float y1, std::vector<int>& points) {
  getLinePixels(points, x0, y0, x1, y1);
}

void drawPixelsRGBA8(const std::vector<int>& points, const uint8_t rgba[4], IntImage* img,
                     int mode) {
  QB_ASSERT(img->getPixelFormat() == IntImage::INT_IMG_RGBA &&
            img->getBitDepth() == IntImage::INT_IMG_8);
  if (!img->data || mode < 0 || mode > 2) return;
  const uint8_t clear[4] = {0, 0, 0, 0};
  const uint8_t* value = mode == 1 ? clear : rgba;
  const size_t bytes = mode == 2 ? 3 : 4;
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    const int x = points[i];
    const int y = points[i + 1];
    if (x < 0 || x >= img->width || y < 0 || y >= img->height) continue;
    std::memcpy(img->data + img->sampleOffset(x, y), value, bytes);
  }
}
