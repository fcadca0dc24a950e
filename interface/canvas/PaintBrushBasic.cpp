#include "interface/canvas/PaintBrushBasic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/IntImageDrawing.h"
#include "std_core/QbAssert.h"

BrushImagePoint brushPointInImage(const MatrixOld* matrix, float x, float y) {
  if (!matrix) return {x, y, 0.0f};
  const float* m = matrix->m;
  return {m[12] + m[0] * x + m[4] * y, m[13] + m[1] * x + m[5] * y,
          m[14] + m[2] * x + m[6] * y};
}

float brushRadiusInImage(const MatrixOld* matrix, float radius) {
  if (!matrix) return radius;
  const float* m = matrix->m;
  return radius * std::sqrt(m[4] * m[4] + m[5] * m[5]);
}

uint8_t brushColorByte(float component) {
  return static_cast<uint8_t>(static_cast<uint32_t>(qb::saturatingInt(component)) & 0xFFu);
}

namespace {

// Beyond this many image pixels (radius or coordinate) a segment is only
// painted when it covers the whole image: the outline walks would take
// seconds, and the float coordinates stop being whole pixels.
constexpr double kReachLimit = 16777216.0;  // 2^24

// What a write does to one pixel.
enum class PixelWrite { Colour, Clear, ClearAlpha, ColourKeepAlpha, Nothing };

PixelWrite outlineWrite(int type) {
  switch (type) {
    case BRUSH_PAINT: return PixelWrite::Colour;
    case BRUSH_ERASE: return PixelWrite::Clear;
    case BRUSH_MASKED: return PixelWrite::ColourKeepAlpha;
    default: return PixelWrite::Nothing;
  }
}

PixelWrite interiorWrite(int type) {
  switch (type) {
    case BRUSH_PAINT: return PixelWrite::Colour;
    case BRUSH_ERASE: return PixelWrite::ClearAlpha;
    case BRUSH_MASKED: return PixelWrite::ColourKeepAlpha;
    default: return PixelWrite::Nothing;
  }
}

// A pixel's four bytes as one word, in memory order, so that a pattern built
// from bytes compares and masks the same on any byte order.
inline uint32_t loadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void storePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

struct PixelPattern {
  uint32_t colour = 0;     // the brush's R, G, B, A bytes
  uint32_t alphaMask = 0;  // the bits of the alpha byte
};

PixelPattern patternOf(const float color[4]) {
  const uint8_t bytes[4] = {brushColorByte(color[0]), brushColorByte(color[1]),
                            brushColorByte(color[2]), brushColorByte(color[3])};
  const uint8_t alpha[4] = {0, 0, 0, 0xFF};
  return {loadPixel(bytes), loadPixel(alpha)};
}

template <PixelWrite op>
inline uint32_t writtenPixel(uint32_t old, const PixelPattern& pattern) {
  if constexpr (op == PixelWrite::Colour) return pattern.colour;
  if constexpr (op == PixelWrite::Clear) return 0;
  if constexpr (op == PixelWrite::ClearAlpha) return old & ~pattern.alphaMask;
  if constexpr (op == PixelWrite::ColourKeepAlpha)
    return (old & pattern.alphaMask) | (pattern.colour & ~pattern.alphaMask);
  return old;
}

template <PixelWrite op>
void writeRunAs(uint8_t* p, int count, const PixelPattern& pattern) {
  for (int i = 0; i < count; ++i, p += 4) storePixel(p, writtenPixel<op>(loadPixel(p), pattern));
}

// `count` pixels from p written by op.
void writeRun(uint8_t* p, int count, PixelWrite op, const PixelPattern& pattern) {
  switch (op) {
    case PixelWrite::Colour: writeRunAs<PixelWrite::Colour>(p, count, pattern); break;
    case PixelWrite::Clear: writeRunAs<PixelWrite::Clear>(p, count, pattern); break;
    case PixelWrite::ClearAlpha: writeRunAs<PixelWrite::ClearAlpha>(p, count, pattern); break;
    case PixelWrite::ColourKeepAlpha:
      writeRunAs<PixelWrite::ColourKeepAlpha>(p, count, pattern);
      break;
    case PixelWrite::Nothing: break;
  }
}

// The box of the pixels written so far.
struct WrittenBox {
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;

  void addRun(int left, int right, int y) {  // pixels left..right of row y
    minX = std::min(minX, left);
    maxX = std::max(maxX, right);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  void add(const WrittenBox& o) {
    if (o.maxX < 0) return;
    addRun(o.minX, o.maxX, o.minY);
    addRun(o.minX, o.maxX, o.maxY);
  }
  IntImage::Bounds bounds() const {
    if (maxX < 0) return {};
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
  }
};

inline uint8_t* pixelAt(IntImage* img, int x, int y) { return img->data + img->sampleOffset(x, y); }

bool isFinitePoint(const BrushImagePoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.depth);
}

bool samePoint(const BrushImagePoint& a, const BrushImagePoint& b) {
  return a.x == b.x && a.y == b.y && a.depth == b.depth;
}

// True when every pixel of the image lies nearer than trunc(r) - 2 to both
// centres. The circle walk keeps its points within about a pixel of trunc(r),
// and the side lines run at least r from both centres, so no outline pixel of
// the circles or side lines falls inside the image, and every image row meets
// both circles beyond the image on either side: all rows are full spans. The
// image is convex, so its four corner pixels decide.
bool discsHoldImage(const BrushImagePoint& p0, const BrushImagePoint& p1, float r, int w, int h) {
  const double margin = std::floor(static_cast<double>(r)) - 2.0;
  if (!(margin > 0.0)) return false;
  const double corners[4][2] = {{0.0, 0.0}, {w - 1.0, 0.0}, {0.0, h - 1.0}, {w - 1.0, h - 1.0}};
  for (const BrushImagePoint* c : {&p0, &p1})
    for (const auto& corner : corners) {
      const double dx = corner[0] - c->x;
      const double dy = corner[1] - c->y;
      if (!(dx * dx + dy * dy < margin * margin)) return false;
    }
  return true;
}

bool withinReach(const BrushImagePoint& p0, const BrushImagePoint& p1, float r) {
  for (float v : {p0.x, p0.y, p1.x, p1.y})
    if (std::fabs(v) > kReachLimit) return false;
  return r <= kReachLimit;
}

// The four lines of a capsule's outline between the two discs: the diameter
// across p0, the side from p0 to p1, the diameter across p1 and the other side
// back, each end moved by half a pixel. d is the unit direction from p0 to p1
// measured over x, y and depth, and q = (d.y r, -d.x r) its normal scaled to
// the radius. Nothing for equal end points.
template <typename Visit>
void forEachCapsuleLinePixel(const BrushImagePoint& p0, const BrushImagePoint& p1, float r,
                             Visit&& visit) {
  if (samePoint(p0, p1)) return;
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const float dz = p1.depth - p0.depth;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  float ux = dx, uy = dy;
  if (length != 0.0f) {
    ux = dx / length;
    uy = dy / length;
  }
  const float qx = uy * r;
  const float qy = -ux * r;
  const float ends[5][2] = {{p0.x - qx, p0.y - qy},
                            {p0.x + qx, p0.y + qy},
                            {p1.x + qx, p1.y + qy},
                            {p1.x - qx, p1.y - qy},
                            {p0.x - qx, p0.y - qy}};
  for (int k = 0; k < 4; ++k)
    forEachLinePixel(ends[k][0] + 0.5f, ends[k][1] + 0.5f, ends[k + 1][0] + 0.5f,
                     ends[k + 1][1] + 0.5f, visit);
}

// Every pixel written by op; rows in parallel. A colour write fills the first
// row and copies it into the others.
WrittenBox writeWholeImage(IntImage* img, PixelWrite op, const PixelPattern& pattern) {
  if (op == PixelWrite::Nothing) return {};
  const int w = img->width;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  if (op == PixelWrite::Colour) {
    writeRun(img->data, w, op, pattern);
    qb::parallelForRows(img->height - 1, [&](int y) {
      std::memcpy(img->data + static_cast<size_t>(y + 1) * rowBytes, img->data, rowBytes);
    });
  } else {
    qb::parallelForRows(img->height, [&](int y) {
      writeRun(img->data + static_cast<size_t>(y) * rowBytes, w, op, pattern);
    });
  }
  WrittenBox box;
  box.addRun(0, w - 1, 0);
  box.addRun(0, w - 1, img->height - 1);
  return box;
}

// One capsule (r > 1) within the reach limit: the outline walked once, its
// pixels inside the image cleared as they come when the outline clears (the
// other types write the same bytes again in the spans, which hold every
// outline pixel of their row), and the leftmost and rightmost outline pixel of
// each image row kept; then each row's span written by the interior rule.
WrittenBox paintCapsule(IntImage* img, const BrushImagePoint& p0, const BrushImagePoint& p1,
                        float r, PixelWrite outline, PixelWrite interior,
                        const PixelPattern& pattern, std::vector<int32_t>& left,
                        std::vector<int32_t>& right) {
  const int w = img->width;
  const int h = img->height;
  const int R = static_cast<int>(r);
  // Outline rows lie within trunc(r) + 2 of the end points' rows.
  const int yLo = std::max(0, static_cast<int>(std::min(p0.y, p1.y)) - R - 2);
  const int yHi = std::min(h - 1, static_cast<int>(std::max(p0.y, p1.y)) + R + 2);
  if (yLo > yHi) return {};
  if (left.size() < static_cast<size_t>(h)) {
    left.resize(static_cast<size_t>(h));
    right.resize(static_cast<size_t>(h));
  }
  for (int y = yLo; y <= yHi; ++y) {
    left[y] = w;
    right[y] = -1;
  }
  const bool clearOutline = outline == PixelWrite::Clear;
  const unsigned rowSpan = static_cast<unsigned>(yHi - yLo);
  auto visit = [&](int x, int y) {
    if (static_cast<unsigned>(y - yLo) > rowSpan) return;
    left[y] = std::min(left[y], x);
    right[y] = std::max(right[y], x + 1);
    if (clearOutline && static_cast<unsigned>(x) < static_cast<unsigned>(w))
      storePixel(pixelAt(img, x, y), 0);
  };
  forEachCirclePixel(static_cast<int>(p0.x), static_cast<int>(p0.y), R, visit);
  if (!samePoint(p0, p1)) {
    forEachCapsuleLinePixel(p0, p1, r, visit);
    forEachCirclePixel(static_cast<int>(p1.x), static_cast<int>(p1.y), R, visit);
  }
  WrittenBox box;
  for (int y = yLo; y <= yHi; ++y) {
    const int l = std::max(left[y], 0);
    if (l >= w || right[y] < 0) continue;
    const int rEnd = std::min(right[y], w);
    writeRun(pixelAt(img, l, y), rEnd - l, interior, pattern);
    box.addRun(l, rEnd - 1, y);
  }
  return box;
}

// One segment of the polyline, its end points floored image pixels.
WrittenBox paintSegment(IntImage* img, const BrushImagePoint& p0, const BrushImagePoint& p1,
                        float r, PixelWrite outline, PixelWrite interior,
                        const PixelPattern& pattern, std::vector<int32_t>& left,
                        std::vector<int32_t>& right) {
  if (!isFinitePoint(p0) || !isFinitePoint(p1)) return {};
  const int w = img->width;
  const int h = img->height;
  // Every pixel the segment can write lies within r + 2 of an end point.
  const double reach = (r > 1.0f ? static_cast<double>(r) : 1.0) + 2.0;
  if (std::max(p0.x, p1.x) + reach < 0.0 || std::min(p0.x, p1.x) - reach > w - 1.0 ||
      std::max(p0.y, p1.y) + reach < 0.0 || std::min(p0.y, p1.y) - reach > h - 1.0)
    return {};
  const bool inReach = withinReach(p0, p1, r);
  if (r > 1.0f && discsHoldImage(p0, p1, r, w, h)) {
    WrittenBox box = writeWholeImage(img, interior, pattern);
    // Only the four lines can cross the image; they matter only where the
    // outline writes other bytes than the inside, and only within the reach
    // limit (beyond it every pixel is already transparent).
    if (outline == PixelWrite::Clear && inReach)
      forEachCapsuleLinePixel(p0, p1, r, [&](int x, int y) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(w) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(h))
          storePixel(pixelAt(img, x, y), 0);
      });
    return box;
  }
  if (!inReach) return {};
  if (r > 1.0f) return paintCapsule(img, p0, p1, r, outline, interior, pattern, left, right);
  WrittenBox box;
  forEachLinePixel(p0.x, p0.y, p1.x, p1.y, [&](int x, int y) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(w) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(h))
      return;
    writeRun(pixelAt(img, x, y), 1, outline, pattern);
    box.addRun(x, x, y);
  });
  return box;
}

// The scanline walk of the flood fill: each popped seed that still matches
// grows into the whole matching run of its row, which is written at once;
// the rows above and below get one seed per matching run under it. Written
// pixels never match again, so every walk fills the same 4-connected region.
template <bool transparentSeed>
WrittenBox floodFill(IntImage* image, int sx, int sy, uint32_t seedPixel,
                     const PixelPattern& pattern, std::vector<int32_t>& stack) {
  const int w = image->width;
  const int h = image->height;
  const uint32_t alphaMask = pattern.alphaMask;
  auto matches = [&](const uint8_t* p) {
    const uint32_t v = loadPixel(p);
    return transparentSeed ? (v & alphaMask) == 0 : v == seedPixel;
  };
  WrittenBox box;
  stack.clear();
  stack.push_back(sx);
  stack.push_back(sy);
  while (!stack.empty()) {
    const int y = stack.back();
    stack.pop_back();
    const int x = stack.back();
    stack.pop_back();
    uint8_t* row = pixelAt(image, 0, y);
    if (!matches(row + 4 * static_cast<size_t>(x))) continue;
    int l = x;
    while (l > 0 && matches(row + 4 * static_cast<size_t>(l - 1))) --l;
    int r = x;
    while (r + 1 < w && matches(row + 4 * static_cast<size_t>(r + 1))) ++r;
    writeRunAs<PixelWrite::Colour>(row + 4 * static_cast<size_t>(l), r - l + 1, pattern);
    box.addRun(l, r, y);
    for (const int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint8_t* next = pixelAt(image, 0, ny);
      int i = l;
      while (i <= r) {
        if (!matches(next + 4 * static_cast<size_t>(i))) {
          ++i;
          continue;
        }
        stack.push_back(i);
        stack.push_back(ny);
        while (i <= r && matches(next + 4 * static_cast<size_t>(i))) ++i;
      }
    }
  }
  return box;
}

}  // namespace

PaintBrushBasic::PaintBrushBasic(const PaintBrushBasic& other)
    : PaintBrush(other), radius(other.radius), type(other.type) {
  std::copy(other.color, other.color + 4, color);
}

PaintBrushBasic& PaintBrushBasic::operator=(const PaintBrushBasic& other) {
  std::copy(other.color, other.color + 4, color);
  radius = other.radius;
  type = other.type;
  return *this;
}

IntImage::Bounds PaintBrushBasic::fillColorRGBA8(IntImage* image, const MatrixOld* matrix,
                                                 float x, float y) {
  // The check names the image's accessors as its own methods would.
  const auto getPixelFormat = [image] { return image->getPixelFormat(); };
  const auto getBitDepth = [image] { return image->getBitDepth(); };
  QB_ASSERT(getPixelFormat() == IntImage::INT_IMG_RGBA && getBitDepth() == IntImage::INT_IMG_8);
  if (!image->data) return {};
  const BrushImagePoint seed = brushPointInImage(matrix, x, y);
  // Truncation toward zero: -0.5 still lands on column 0.
  if (!(seed.x > -1.0f) || !(static_cast<double>(seed.x) < image->width) ||
      !(seed.y > -1.0f) || !(static_cast<double>(seed.y) < image->height))
    return {};
  const int sx = static_cast<int>(seed.x);
  const int sy = static_cast<int>(seed.y);
  const PixelPattern pattern = patternOf(color);
  const uint32_t seedPixel = loadPixel(pixelAt(image, sx, sy));
  const bool transparentSeed = (seedPixel & pattern.alphaMask) == 0;
  if ((transparentSeed && (pattern.colour & pattern.alphaMask) == 0) ||
      seedPixel == pattern.colour)
    return {};
  const WrittenBox box = transparentSeed
                             ? floodFill<true>(image, sx, sy, seedPixel, pattern, fillStack_)
                             : floodFill<false>(image, sx, sy, seedPixel, pattern, fillStack_);
  return box.bounds();
}

IntImage::Bounds PaintBrushBasic::fillConvexRasterPixelsRGBA8(IntImage* img,
                                                              const GrowArray<FloatPoint>* points,
                                                              const MatrixOld* matrix) {
  QB_ASSERT(img->getPixelFormat() == IntImage::INT_IMG_RGBA &&
            img->getBitDepth() == IntImage::INT_IMG_8);
  const PixelWrite outline = outlineWrite(type);
  const PixelWrite interior = interiorWrite(type);
  if (!img->data || !points || points->count < 1 || interior == PixelWrite::Nothing) return {};
  const float r = brushRadiusInImage(matrix, radius);
  if (!std::isfinite(r)) return {};
  imagePoints_.clear();
  for (int i = 0; i < points->count; ++i) {
    const BrushImagePoint p = brushPointInImage(matrix, (*points)[i].x, (*points)[i].y);
    imagePoints_.push_back({std::floor(p.x), std::floor(p.y), std::floor(p.depth)});
  }
  // One point paints a dab: the segment from the point to itself.
  if (imagePoints_.size() == 1) imagePoints_.push_back(imagePoints_[0]);
  const PixelPattern pattern = patternOf(color);
  WrittenBox box;
  for (size_t i = 0; i + 1 < imagePoints_.size(); ++i)
    box.add(paintSegment(img, imagePoints_[i], imagePoints_[i + 1], r, outline, interior, pattern,
                         spanLeft_, spanRight_));
  return box.bounds();
}
