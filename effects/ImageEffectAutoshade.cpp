#include "effects/ImageEffectAutoshade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/ColorMatch.h"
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
// count, so the colour is number `level` counting from 1. The float stays
// below n + 2, far inside int32 for any list that fits in memory.
inline int levelOf(uint32_t v, float inverseRange, float n, int colorCount) {
  const int32_t level = static_cast<int32_t>(inverseRange * (static_cast<float>(v) * n) + 1.0f);
  return std::min(level, colorCount);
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

// The pixels the shading works on: the opaque content's bounding box, grown by
// one pixel where the image goes on, so that a transparent pixel beside the
// content on every open side lies inside. Every pixel outside it is
// transparent and every opaque pixel's nearest transparent pixel can be taken
// inside it: a shortest path to one outside crosses the grown ring first.
struct Region {
  int x0 = 0;
  int y0 = 0;
  int width = 0;
  int height = 0;
  size_t index(int x, int y) const { return size_t(y - y0) * size_t(width) + size_t(x - x0); }
};

Region workRegion(const IntImage& image) {
  const IntImage::Bounds b = image.getContentBounds();
  Region r;
  if (b.width < 1 || b.height < 1) return r;
  r.x0 = std::max(0, b.x - 1);
  r.y0 = std::max(0, b.y - 1);
  r.width = std::min(image.width, b.x + b.width + 1) - r.x0;
  r.height = std::min(image.height, b.y + b.height + 1) - r.y0;
  return r;
}

// City-block distance of every pixel of the region to the nearest transparent
// pixel of the image (0 for transparent pixels, kUnreached when the image has
// none), the image border not counting as transparent. Inside a rectangle the
// shortest four-neighbour path between two pixels is their city-block
// distance, so this is also the pass in which rings grown from the transparent
// pixels reach a pixel. Separable: the distance along each row, then along
// each column the minimum over rows y' of |y - y'| + the row distance, both as
// a forward and a backward sweep. Rows, then blocks of columns, in parallel.
void depthMap(const IntImage& image, const Region& r, std::vector<uint32_t>& depth) {
  const int w = r.width;
  const int h = r.height;
  depth.resize(size_t(w) * size_t(h));
  auto step = [](uint32_t d) { return d < kUnreached ? d + 1 : kUnreached; };
  qb::parallelForRows(h, [&](int y) {
    const uint8_t* px = image.data + image.sampleOffset(r.x0, r.y0 + y);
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

// "Rounded" values of the region, 1..N for opaque pixels and 0 for transparent
// ones, with N returned in `range`. N is the largest depth plus 1 (1 when no
// pixel has a depth). Every opaque pixel starts at 1; a pixel of depth d sends
// k to the pixel k steps of (ox, oy) away, for k = 2..d, when that pixel is
// inside the image and opaque, and a pixel keeps the largest k it is sent.
// Walking each source once over its own depths gives what sending every k in
// turn over the whole image gives.
void roundedValues(const IntImage& image, const Region& r, float ax, float ay,
                   std::vector<uint32_t>& values, uint32_t* range) {
  std::vector<uint32_t> depth;
  depthMap(image, r, depth);

  std::vector<uint32_t> rowMax(size_t(r.height), 0);
  values.resize(depth.size());
  qb::parallelForRows(r.height, [&](int y) {
    const size_t row = size_t(y) * size_t(r.width);
    uint32_t m = 0;
    for (int x = 0; x < r.width; ++x) {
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
  const int w = image.width;
  const int h = image.height;
  for (int y = r.y0; y < r.y0 + r.height; ++y) {
    const float fy = static_cast<float>(y);
    for (int x = r.x0; x < r.x0 + r.width; ++x) {
      const uint32_t d = depth[r.index(x, y)];
      if (d < 2) continue;
      const float fx = static_cast<float>(x);
      for (uint32_t k = 2; k <= d; ++k) {
        const float tx = fx + shiftX[k];
        const float ty = fy + shiftY[k];
        if (tx != tx || ty != ty) continue;
        const int32_t ix = qb::saturatingInt(tx);
        const int32_t iy = qb::saturatingInt(ty);
        if (ix < 0 || ix >= w || iy < 0 || iy >= h) continue;
        // Opaque pixels lie inside the region.
        if (image.data[image.sampleOffset(ix, iy) + 3] == 0) continue;
        uint32_t& v = values[r.index(ix, iy)];
        v = std::max(v, k);
      }
    }
  }
}

// The "Directional" value of pixel (x, y) before the shift by the smallest:
// y sy + x cx in double from the single-precision values, with x cx fused onto
// the rounded y sy, rounded to single precision, plus w + h in single
// precision, truncated. Both products of 24-bit significands are exact in
// double, so the fused sum is the plain double sum of the two exact products,
// rounded once: `column` holds x cx for each x and `rowTerm` is y sy. The
// values of a w x h image lie from 2 to below 2 (w + h), well inside int32.
inline int32_t directionalValue(double column, double rowTerm, float wh) {
  return static_cast<int32_t>(static_cast<float>(column + rowTerm) + wh);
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
  if (!params || !image || !qb::isRgba8Image(*image)) return;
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

  const Region region = workRegion(*image);
  if (region.width < 1) return;  // no opaque pixel

  if (style == ROUNDED) {
    std::vector<uint32_t> values;
    uint32_t range = 1;
    roundedValues(*image, region, angle.x, angle.y, values, &range);
    const float inverse = 1.0f / static_cast<float>(range);
    qb::parallelForRows(region.height, [&](int y) {
      uint8_t* px = image->data + image->sampleOffset(region.x0, region.y0 + y);
      const uint32_t* v = values.data() + size_t(y) * size_t(region.width);
      for (int x = 0; x < region.width; ++x)
        if (v[x] != 0) shades.apply(px + size_t(x) * 4, levelOf(v[x], inverse, nf, n));
    });
    return;
  }

  // "Directional": the smallest and largest value over the opaque pixels,
  // row by row, then each opaque pixel's value again for its level.
  const qb::EffectDirection direction = qb::effectDirection(angle.x, angle.y);
  const double sy = direction.sy;
  const float wh = static_cast<float>(w + h);
  std::vector<double> column(size_t(region.width));
  for (int x = 0; x < region.width; ++x)
    column[size_t(x)] = static_cast<double>(static_cast<float>(region.x0 + x)) * direction.cx;
  auto rowTerm = [&](int y) { return static_cast<double>(static_cast<float>(y)) * sy; };
  const int32_t startMin = static_cast<int32_t>(std::min<int64_t>(2 * (int64_t(w) + h), INT32_MAX));
  std::vector<int32_t> rowMin(size_t(region.height), startMin);
  std::vector<int32_t> rowMax(size_t(region.height), -startMin);
  // Values (and then levels) of a whole row first, in loops without branches.
  auto rowValues = [&](int y, std::vector<int32_t>& out) {
    out.resize(size_t(region.width));
    const double t = rowTerm(y);
    for (int x = 0; x < region.width; ++x) out[size_t(x)] = directionalValue(column[size_t(x)], t, wh);
  };
  qb::parallelForRows(region.height, [&](int j) {
    thread_local std::vector<int32_t> values;
    const int y = region.y0 + j;
    rowValues(y, values);
    const uint8_t* px = image->data + image->sampleOffset(region.x0, y);
    int32_t lo = startMin;
    int32_t hi = -startMin;
    for (int x = 0; x < region.width; ++x) {
      const bool opaque = px[size_t(x) * 4 + 3] != 0;
      lo = std::min(lo, opaque ? values[size_t(x)] : startMin);
      hi = std::max(hi, opaque ? values[size_t(x)] : -startMin);
    }
    rowMin[size_t(j)] = lo;
    rowMax[size_t(j)] = hi;
  });
  const int32_t smallest = *std::min_element(rowMin.begin(), rowMin.end());
  const int32_t largest = *std::max_element(rowMax.begin(), rowMax.end());
  const float inverse = 1.0f / static_cast<float>(int64_t(largest) - smallest + 1);
  qb::parallelForRows(region.height, [&](int j) {
    thread_local std::vector<int32_t> levels;
    const int y = region.y0 + j;
    rowValues(y, levels);
    // Transparent pixels get a level too, which is not used; every value of
    // an opaque pixel is at least the smallest.
    for (int32_t& v : levels) v = levelOf(uint32_t(std::max(v + 1 - smallest, 1)), inverse, nf, n);
    uint8_t* px = image->data + image->sampleOffset(region.x0, y);
    for (int x = 0; x < region.width; ++x) {
      uint8_t* p = px + size_t(x) * 4;
      if (p[3] != 0) shades.apply(p, levels[size_t(x)]);
    }
  });
}
