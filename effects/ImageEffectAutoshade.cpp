#include "effects/ImageEffectAutoshade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"

namespace {

// Depth of a pixel with no transparent pixel anywhere in the image.
constexpr uint32_t kUnreached = 0x7FFFFFFFu;

// Colours with a tint table each; further colours of a longer list are
// tinted pixel by pixel (same arithmetic).
constexpr size_t kTintTables = 1024;

// The tint of one 8-bit sample p by a colour component k on the 0..255 scale,
// in single precision:
//   k > 127:  255 - (1 - p/255)(510 - 2k)   brightens towards 255 (k = 255
//                                            gives 255 for every p)
//   k <= 127: k/127 p                        darkens in proportion (k = 0 gives 0)
// so 127 leaves the sample alone. The byte store truncates and clamps (a
// stored component outside 0..1 or NaN stays in range).
inline uint8_t shadeTint(float k, int p) {
  const float v = static_cast<float>(p);
  if (k > 127.0f) return qb::storeByte(255.0f - (1.0f - v / 255.0f) * (510.0f - 2.0f * k));
  return qb::storeByte(k / 127.0f * v);
}

// The level of a value v in 1..range for n colours: trunc((1/range)(v n) + 1)
// in single precision, which runs from 1 to n + 1; clamped to the colour
// count, so the colour is number `level` counting from 1.
inline int levelOf(uint32_t v, float inverseRange, float n, int colorCount) {
  const int32_t level = qb::saturatingInt(inverseRange * (static_cast<float>(v) * n) + 1.0f);
  return std::clamp<int32_t>(level, 1, colorCount);
}

// Colour components on the 0..255 scale, and tint tables for the first
// colours.
struct Shades {
  std::vector<float> k;           // 3 per colour: red, green, blue
  std::vector<uint8_t> tables;    // 3 x 256 per tabled colour
  size_t tabled = 0;

  explicit Shades(const std::vector<DoubleColor>& colors) {
    for (const DoubleColor& c : colors) {
      k.push_back(qb::colorTo255(c.r));
      k.push_back(qb::colorTo255(c.g));
      k.push_back(qb::colorTo255(c.b));
    }
    tabled = std::min(colors.size(), kTintTables);
    tables.resize(tabled * 3 * 256);
    for (size_t i = 0; i < tabled * 3; ++i)
      for (int p = 0; p < 256; ++p) tables[i * 256 + size_t(p)] = shadeTint(k[i], p);
  }

  // Tints the colour samples of one pixel with colour number `level` (from 1).
  void apply(uint8_t* px, int level) const {
    const size_t i = size_t(level - 1);
    if (i < tabled) {
      const uint8_t* t = tables.data() + i * 3 * 256;
      px[0] = t[px[0]];
      px[1] = t[256 + px[1]];
      px[2] = t[512 + px[2]];
    } else {
      for (int c = 0; c < 3; ++c) px[c] = shadeTint(k[i * 3 + size_t(c)], px[c]);
    }
  }
};

// City-block distance of every pixel to the nearest transparent pixel of the
// image (0 for transparent pixels, kUnreached when the image has none), the
// image border not counting as transparent. Inside a rectangle the shortest
// four-neighbour path between two pixels is their city-block distance, so
// this is also the pass in which growing rings from the transparent pixels
// reach a pixel. Separable: the distance along each row, then along each
// column the minimum over rows y' of |y - y'| + the row distance, both as a
// forward and a backward sweep. Rows, then blocks of columns, in parallel.
void depthMap(const IntImage& image, std::vector<uint32_t>& depth) {
  const int w = image.width;
  const int h = image.height;
  depth.resize(size_t(w) * size_t(h));
  auto step = [](uint32_t d) { return d < kUnreached ? d + 1 : kUnreached; };
  qb::parallelForRows(h, [&](int y) {
    const uint8_t* px = image.data + image.sampleOffset(0, y);
    uint32_t* d = depth.data() + size_t(y) * size_t(w);
    uint32_t run = kUnreached;
    for (int x = 0; x < w; ++x) {
      run = px[size_t(x) * 4 + 3] == 0 ? 0 : step(run);
      d[x] = run;
    }
    run = kUnreached;
    for (int x = w - 1; x >= 0; --x) {
      run = d[x] == 0 ? 0 : step(run);
      d[x] = std::min(d[x], run);
    }
  });
  constexpr int kBlock = 64;
  const size_t stride = size_t(w);
  qb::parallelForRows((w + kBlock - 1) / kBlock, [&](int block) {
    const int x0 = block * kBlock;
    const int x1 = std::min(w, x0 + kBlock);
    for (int y = 1; y < h; ++y) {
      uint32_t* d = depth.data() + size_t(y) * stride;
      const uint32_t* above = d - stride;
      for (int x = x0; x < x1; ++x) d[x] = std::min(d[x], step(above[x]));
    }
    for (int y = h - 2; y >= 0; --y) {
      uint32_t* d = depth.data() + size_t(y) * stride;
      const uint32_t* below = d + stride;
      for (int x = x0; x < x1; ++x) d[x] = std::min(d[x], step(below[x]));
    }
  });
}

// "Rounded" values, 1..N for opaque pixels and 0 for transparent ones, with N
// returned in `range`. N is the largest depth plus 1 (1 when no pixel has a
// depth). Every opaque pixel starts at 1; a pixel of depth d sends k to the
// pixel k steps of (ox, oy) away, for k = 2..d, when that pixel is inside the
// image and opaque, and a pixel keeps the largest k it is sent. Walking each
// source once over its own depths gives what sending every k in turn over the
// whole image gives.
void roundedValues(const IntImage& image, float ax, float ay, std::vector<uint32_t>& values,
                   uint32_t* range) {
  const int w = image.width;
  const int h = image.height;
  std::vector<uint32_t> depth;
  depthMap(image, depth);

  std::vector<uint32_t> rowMax(size_t(h), 0);
  values.resize(depth.size());
  qb::parallelForRows(h, [&](int y) {
    const size_t row = size_t(y) * size_t(w);
    uint32_t m = 0;
    for (int x = 0; x < w; ++x) {
      const uint32_t d = depth[row + size_t(x)];
      values[row + size_t(x)] = d != 0 ? 1 : 0;
      if (d != kUnreached) m = std::max(m, d);
    }
    rowMax[size_t(y)] = m;
  });
  const uint32_t largest = *std::max_element(rowMax.begin(), rowMax.end());
  *range = largest + 1;
  if (largest < 2) return;

  // The shift of step k, k * (float)(a * sqrt 2) in single precision, y
  // pointing down.
  const float ox = static_cast<float>(static_cast<double>(ax) * std::sqrt(2.0));
  const float oy = static_cast<float>(-static_cast<double>(ay) * std::sqrt(2.0));
  std::vector<float> shiftX(size_t(largest) + 1);
  std::vector<float> shiftY(size_t(largest) + 1);
  for (uint32_t k = 2; k <= largest; ++k) {
    shiftX[k] = static_cast<float>(k) * ox;
    shiftY[k] = static_cast<float>(k) * oy;
  }
  const uint8_t* px = image.data;
  for (int y = 0; y < h; ++y) {
    const float fy = static_cast<float>(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t d = depth[size_t(y) * size_t(w) + size_t(x)];
      if (d < 2) continue;
      const float fx = static_cast<float>(x);
      for (uint32_t k = 2; k <= d; ++k) {
        const float tx = fx + shiftX[k];
        const float ty = fy + shiftY[k];
        if (tx != tx || ty != ty) continue;
        const int32_t ix = qb::saturatingInt(tx);
        const int32_t iy = qb::saturatingInt(ty);
        if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
        const size_t t = size_t(iy) * size_t(w) + size_t(ix);
        if (px[t * 4 + 3] == 0) continue;
        values[t] = std::max(values[t], k);
      }
    }
  }
}

// The "Directional" value of pixel (x, y) before the shift by the smallest:
// y sy + x cx in double from the single-precision values (x cx fused onto the
// rounded y sy), rounded to single precision, plus w + h in single precision,
// truncated. The values of a w x h image lie from 2 to about 2 (w + h).
inline int64_t directionalValue(int x, int y, double cx, double sy, float wh) {
  const double fx = static_cast<double>(static_cast<float>(x));
  const double fy = static_cast<double>(static_cast<float>(y));
  return qb::saturatingInt(static_cast<float>(std::fma(fx, cx, fy * sy)) + wh);
}

}  // namespace

ImageEffectAutoshade::ImageEffectAutoshade(bool enabled) : ImageEffect(enabled) {
  addChoiceParam("style", "Style", {"Rounded", "Directional"}, ROUNDED);
  addColorListParam("colors", "Colors",
                    {DoubleColor(100.0 / 255.0, 100.0 / 255.0, 100.0 / 255.0, 1.0),
                     DoubleColor(127.0 / 255.0, 127.0 / 255.0, 127.0 / 255.0, 1.0),
                     DoubleColor(200.0 / 255.0, 200.0 / 255.0, 200.0 / 255.0, 1.0)},
                    true, 2, 0);
  addPoint2DParam("angle", "Angle", -0.3f, 0.3f);
}

const char* ImageEffectAutoshade::getName() const { return "Auto Shade"; }

int ImageEffectAutoshade::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectAutoshade::createNew() const {
  return new ImageEffectAutoshade(isEnabledAtFrame(0));
}

void ImageEffectAutoshade::applyEffectInternal(IntImage* image,
                                               const EffectApplyParameters* params) {
  if (!image || !params || !image->data) return;
  if (image->getPixelFormat() != IntImage::INT_IMG_RGBA ||
      image->getBitDepth() != IntImage::INT_IMG_8)
    return;
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame)) return;
  const std::vector<DoubleColor> colors =
      getParamAtFrameByName("colors", frame).getColorListValData().colors;
  const Point2DValData angle = getParamAtFrameByName("angle", frame).getPoint2DVal();
  const int32_t style = getParamAtFrameByName("style", frame).getChoiceValIndex();
  // No colour: no level has a colour. Another style index gives no levels.
  if (colors.empty() || (style != ROUNDED && style != DIRECTIONAL)) return;

  const int w = image->width;
  const int h = image->height;
  const int n = static_cast<int>(std::min<size_t>(colors.size(), size_t(INT32_MAX)));
  const float nf = static_cast<float>(n);
  const Shades shades(colors);
  const size_t stride = size_t(w) * 4;

  if (style == ROUNDED) {
    std::vector<uint32_t> values;
    uint32_t range = 1;
    roundedValues(*image, angle.x, angle.y, values, &range);
    const float inverse = 1.0f / static_cast<float>(range);
    qb::parallelForRows(h, [&](int y) {
      uint8_t* px = image->data + size_t(y) * stride;
      const uint32_t* v = values.data() + size_t(y) * size_t(w);
      for (int x = 0; x < w; ++x)
        if (v[x] != 0) shades.apply(px + size_t(x) * 4, levelOf(v[x], inverse, nf, n));
    });
    return;
  }

  // "Directional": the smallest and largest value over the opaque pixels,
  // row by row, then each opaque pixel's value again for its level.
  const qb::EffectDirection direction = qb::effectDirection(angle.x, angle.y);
  const double cx = direction.cx;
  const double sy = direction.sy;
  const float wh = static_cast<float>(w + h);
  const int64_t startMin = 2 * (int64_t(w) + int64_t(h));
  std::vector<int64_t> rowMin(size_t(h), startMin);
  std::vector<int64_t> rowMax(size_t(h), -startMin);
  qb::parallelForRows(h, [&](int y) {
    const uint8_t* px = image->data + size_t(y) * stride;
    int64_t lo = startMin;
    int64_t hi = -startMin;
    for (int x = 0; x < w; ++x) {
      if (px[size_t(x) * 4 + 3] == 0) continue;
      const int64_t v = directionalValue(x, y, cx, sy, wh);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    rowMin[size_t(y)] = lo;
    rowMax[size_t(y)] = hi;
  });
  const int64_t smallest = *std::min_element(rowMin.begin(), rowMin.end());
  const int64_t largest = *std::max_element(rowMax.begin(), rowMax.end());
  if (largest < smallest) return;  // no opaque pixel
  const float inverse = 1.0f / static_cast<float>(largest - smallest + 1);
  qb::parallelForRows(h, [&](int y) {
    uint8_t* px = image->data + size_t(y) * stride;
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px + size_t(x) * 4;
      if (p[3] == 0) continue;
      const uint32_t v = uint32_t(directionalValue(x, y, cx, sy, wh) + 1 - smallest);
      shades.apply(p, levelOf(v, inverse, nf, n));
    }
  });
}
