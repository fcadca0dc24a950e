/*
 * Paints 8-bit RGBA images with the brush in a slow, direct way: referenceFloodFill recolours the
 * 4-connected region that matches the start pixel, and referenceSegments draws a run of points as
 * thick capsules or one-pixel lines. Both map their points through an optional matrix with
 * referenceMap and turn the brush colour into bytes with referenceColourBytes before touching a
 * pixel. Every pixel is reached through sampleOffset and read or written as four bytes, so the
 * image must be RGBA at 8 bits.
 */
#pragma once
// A plain step-by-step transcription of the pixel brush, kept beside the real
// one: the flood fill walks a stack of float pairs pixel by pixel, and each
// capsule lists its whole outline, writes it, then fills span arrays over the
// outline's rows. The brush's tests compare bytes with it and its benchmarks
// time against it. Only for finite inputs of modest size.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "std_core/IntImage.h"
#include "std_core/IntImageDrawing.h"
#include "std_core/MatrixOld.h"

namespace qbtest {

struct ReferenceBrush {
  // Index 3 is alpha, as the fill's transparency tests read it.
  float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};
  float radius = 0.0f;
  int type = 0;  // 0 paint, 1 erase, 2 masked
};

struct ReferencePoint {
  float x = 0.0f;
  float y = 0.0f;
};

inline void referenceColourBytes(const ReferenceBrush& brush, uint8_t out[4]) {
  // Truncates through int, so 127.9 gives 127; a value outside 0..255 wraps in the byte
  // conversion.
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(static_cast<int>(brush.color[k]));
}

// (x, y, depth) through the matrix, the translation first.
inline void referenceMap(const MatrixOld* matrix, float x, float y, float out[3]) {
  // With no matrix the point is used as given, at depth 0.
  if (!matrix) {
    out[0] = x;
    out[1] = y;
    out[2] = 0.0f;
    return;
  }
  const float* m = matrix->m;
  // Column-major: m[12..14] is the translation and m[0..2], m[4..6] the images of the x and y
  // axes; with m[0]=2, m[12]=5 and x=3 the result is 11.
  out[0] = m[12] + m[0] * x + m[4] * y;
  out[1] = m[13] + m[1] * x + m[5] * y;
  out[2] = m[14] + m[2] * x + m[6] * y;
}

inline void referenceFloodFill(const ReferenceBrush& brush, IntImage* image,
                               const MatrixOld* matrix, float x, float y) {
  float p[3];
  referenceMap(matrix, x, y, p);
  const int sx = static_cast<int>(p[0]);
  const int sy = static_cast<int>(p[1]);
  // Truncation runs toward zero, so a start at -0.5 lands on column 0 and is filled.
  if (sx < 0 || sy < 0 || sx >= image->width || sy >= image->height) return;
  uint8_t K[4];
  referenceColourBytes(brush, K);
  uint8_t S[4];
  std::copy(image->data + image->sampleOffset(sx, sy),
            image->data + image->sampleOffset(sx, sy) + 4, S);
  // Without these checks the loop would never end: written pixels would still match the start,
  // since they equal it or are transparent like it.
  if (S[3] == 0 && K[3] == 0) return;
  if (std::equal(S, S + 4, K)) return;
  auto matches = [&](int px, int py) {
    const uint8_t* n = image->data + image->sampleOffset(px, py);
    // Any fully transparent pixel matches a transparent start, whatever its colour bytes.
    if (S[3] == 0 && n[3] == 0) return true;
    return std::equal(S, S + 4, n);
  };
  auto write = [&](int px, int py) {
    std::copy(K, K + 4, image->data + image->sampleOffset(px, py));
  };
  std::vector<std::pair<float, float>> stack;
  stack.emplace_back(static_cast<float>(sx), static_cast<float>(sy));
  // Each pixel is written when pushed, so it stops matching and is pushed at most once.
  write(sx, sy);
  while (!stack.empty()) {
    const auto [fx, fy] = stack.back();
    stack.pop_back();
    const int cx = static_cast<int>(fx);
    const int cy = static_cast<int>(fy);
    const int next[4][2] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= image->width || n[1] >= image->height) continue;
      if (!matches(n[0], n[1])) continue;
      write(n[0], n[1]);
      stack.emplace_back(static_cast<float>(n[0]), static_cast<float>(n[1]));
    }
  }
}

inline void referenceSegments(const ReferenceBrush& brush, IntImage* img,
                              const std::vector<ReferencePoint>& points,
                              const MatrixOld* matrix) {
  uint8_t rgba[4];
  referenceColourBytes(brush, rgba);
  struct P {
    float x, y, z;
  };
  std::vector<P> pts;
  for (const ReferencePoint& q : points) {
    float p[3];
    referenceMap(matrix, q.x, q.y, p);
    pts.push_back({p[0], p[1], p[2]});
  }
  float r = brush.radius;
  // The radius scales with the length of the matrix's y axis; m[4]=0, m[5]=2 doubles it.
  if (matrix) r = brush.radius * std::sqrt(matrix->m[4] * matrix->m[4] + matrix->m[5] * matrix->m[5]);
  // A single point becomes one zero-length segment, drawn as a dot.
  if (pts.size() == 1) pts.push_back(pts[0]);
  for (P& p : pts) {
    p.x = std::floor(p.x);
    p.y = std::floor(p.y);
    p.z = std::floor(p.z);
  }
  const size_t segments = std::max<size_t>(1, pts.size() - 1);
  for (size_t s = 0; s < segments; ++s) {
    const P p0 = pts[s];
    const P p1 = pts[s + 1];
    std::vector<int> list;
    // Above radius 1 the outline is both end circles plus the four sides of the rectangle between
    // them; otherwise a one-pixel line.
    if (r > 1.0f) {
      const int R = static_cast<int>(r);
      getCirclePixels(static_cast<int>(p0.x), static_cast<int>(p0.y), R, list);
      if (!(p0.x == p1.x && p0.y == p1.y && p0.z == p1.z)) {
        float dx = p1.x - p0.x, dy = p1.y - p0.y;
        const float dz = p1.z - p0.z;
        // The length includes the depth change, so a change in z shortens the side offset (qx,
        // qy), which is perpendicular to the segment.
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (len != 0.0f) {
          dx /= len;
          dy /= len;
        }
        const float qx = dy * r;
        const float qy = -dx * r;
        getLinePixels(list, p0.x - qx + 0.5f, p0.y - qy + 0.5f, p0.x + qx + 0.5f,
                      p0.y + qy + 0.5f);
        getLinePixels(list, p0.x + qx + 0.5f, p0.y + qy + 0.5f, p1.x + qx + 0.5f,
                      p1.y + qy + 0.5f);
        getLinePixels(list, p1.x + qx + 0.5f, p1.y + qy + 0.5f, p1.x - qx + 0.5f,
                      p1.y - qy + 0.5f);
        getLinePixels(list, p1.x - qx + 0.5f, p1.y - qy + 0.5f, p0.x - qx + 0.5f,
                      p0.y - qy + 0.5f);
        getCirclePixels(static_cast<int>(p1.x), static_cast<int>(p1.y), R, list);
      }
      drawPixelsRGBA8(list, rgba, img, brush.type);
      // With fewer than two outline pixels there are no spans to fill.
      if (list.size() / 2 < 2) continue;
      int minY = list[1], maxY = list[1];
      for (size_t i = 1; i < list.size(); i += 2) {
        minY = std::min(minY, list[i]);
        maxY = std::max(maxY, list[i]);
      }
      if (!(minY < img->height && maxY >= 0)) continue;
      // A row stays at left = width, right = -1 when no outline pixel lies on it, and the checks
      // below skip it; right is one past the last pixel.
      std::vector<int> left(static_cast<size_t>(maxY - minY + 1), img->width);
      std::vector<int> right(static_cast<size_t>(maxY - minY + 1), -1);
      for (size_t i = 0; i + 1 < list.size(); i += 2) {
        const size_t row = static_cast<size_t>(list[i + 1] - minY);
        left[row] = std::min(left[row], list[i]);
        right[row] = std::max(right[row], list[i] + 1);
      }
      for (int y = std::max(minY, 0); y <= std::min(maxY, img->height - 1); ++y) {
        int L = left[static_cast<size_t>(y - minY)];
        int Rt = right[static_cast<size_t>(y - minY)];
        L = std::max(L, 0);
        if (L >= img->width) continue;
        if (Rt < 0) continue;
        Rt = std::min(Rt, img->width);
        for (int x = L; x < Rt; ++x) {
          uint8_t* px = img->data + img->sampleOffset(x, y);
          // Type 0 copies all four bytes, type 1 clears only alpha, and type 2 writes colour but
          // keeps alpha.
          if (brush.type == 0) {
            std::copy(rgba, rgba + 4, px);
          } else if (brush.type == 1) {
            px[3] = 0;
          } else if (brush.type == 2) {
            std::copy(rgba, rgba + 3, px);
          }
        }
      }
    } else {
      getLinePixels(list, p0.x, p0.y, p1.x, p1.y);
      drawPixelsRGBA8(list, rgba, img, brush.type);
    }
  }
}

}  // namespace qbtest
