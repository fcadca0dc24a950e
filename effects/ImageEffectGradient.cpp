#include "effects/ImageEffectGradient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/BlendModes.h"

namespace {

// The colour ramp on the 0..255 scale: for each neighbouring pair
// (c_i, c_i+1) the colour c_i, then for j = 1..n
//   c_i + (c_i+1 - c_i) j / (n + 1)   (single precision, left to right),
// and at the end the last colour: m = (k - 1)(n + 1) + 1 entries. Entries are
// made on demand from (pair, j), so a huge stored step count costs no memory.
class Ramp {
 public:
  Ramp(const std::vector<DoubleColor>& colors, int64_t steps)
      : colors_(qb::colorsTo255(colors)), steps_(steps) {}

  int64_t size() const { return int64_t(colors_.count() - 1) * (steps_ + 1) + 1; }

  // Entry e (0 <= e < size()) as a blend colour on 0..1 with the given alpha.
  DoubleColor entry(int64_t e, double alpha) const {
    const int64_t pair = e / (steps_ + 1);
    const int64_t j = e % (steps_ + 1);
    const size_t i = static_cast<size_t>(pair);
    if (pair >= colors_.count() - 1 || j == 0) return scaled(colors_.r[i], colors_.g[i], colors_.b[i], alpha);
    const float fj = static_cast<float>(j);
    const float parts = static_cast<float>(steps_ + 1);
    auto between = [&](const std::vector<float>& c) {
      return c[i] + (c[i + 1] - c[i]) * fj / parts;
    };
    return scaled(between(colors_.r), between(colors_.g), between(colors_.b), alpha);
  }

 private:
  static DoubleColor scaled(float r, float g, float b, double alpha) {
    return DoubleColor(double(r) / 255.0, double(g) / 255.0, double(b) / 255.0, alpha);
  }

  qb::Colors255 colors_;
  int64_t steps_;
};

// The projection of pixel (x, y) on the direction, shifted to be
// non-negative: trunc(x cx + y sy + (W + H)) in single precision. For a fixed
// y it is monotonic in x (a product with a fixed factor, a sum with a fixed
// term and the truncation all keep order), so along a row its extremes over
// any set of pixels lie at the first and the last of them.
struct Projection {
  float cx, sy, shift;
  int64_t at(int x, int y) const {
    return static_cast<int64_t>(static_cast<float>(x) * cx + static_cast<float>(y) * sy + shift);
  }
};

// The bias curve: g = u for b = 1, u^b below 1, 1 - (1 - u)^(2 - b) above
// (double precision; a NaN bias gives NaN).
double biasCurve(float u, double b) {
  if (b == 1.0) return u;
  if (b < 1.0) return std::pow(static_cast<double>(u), b);
  return 1.0 - std::pow(1.0 - static_cast<double>(u), 2.0 - b);
}

// The ramp entry of a curve value g: q = trunc(m g + 1) in 1..m + 1 and the
// entry m - min(q, m), so g = 0 takes the last entry and g = 1 the first.
// Stored biases outside 0..2 push g out of 0..1; q is held to 1..m + 1, which
// changes nothing inside. NaN gives -1: the pixel is left alone.
int64_t rampEntry(double g, int64_t m) {
  const double v = static_cast<double>(m) * g + 1.0;
  if (v != v) return -1;
  int64_t q;
  if (v >= static_cast<double>(m + 1)) {
    q = m + 1;
  } else if (v < 1.0) {
    q = 1;
  } else {
    q = static_cast<int64_t>(v);
  }
  return m - std::min(q, m);
}

}  // namespace

ImageEffectGradient::ImageEffectGradient(bool enabled) : ImageEffect(enabled) {
  setVersion(2);
  colorsIndex = addColorListParam(
      "colors", "Colors", {DoubleColor(1.0, 0.0, 0.0, 1.0), DoubleColor(0.0, 0.0, 0.0, 1.0)}, true,
      -1, -1);
  angleIndex = addPoint2DParam("angle", "Angle", 0.70710677f, -0.70710677f, 5);
  stepsIndex =
      addDoubleParam("steps", "Steps", DoubleValData{0.26591479484724945, true, true, 0.0, 1.0}, 2);
  biasIndex = addDoubleParam("bias", "Bias", DoubleValData{1.0, true, true, 0.0, 2.0}, 2);
  blendIndex =
      addDoubleParam("blend", "Blend Amount", DoubleValData{1.0, true, true, 0.0, 1.0}, 2);
  blendmodeIndex = addChoiceParam(
      "blendmode", "Blend Mode",
      std::vector<std::string>(blendModeNames, blendModeNames + kBlendModeCount), 0);
}

const char* ImageEffectGradient::getName() const { return "Gradient"; }

int ImageEffectGradient::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectGradient::createNew() const {
  return new ImageEffectGradient(isEnabledAtFrame(0));
}

void ImageEffectGradient::upgradeVersion() {
  if (getVersion() > 1) return;
  const double scale = static_cast<double>(stepsScale);
  const double root = 1.0 / static_cast<double>(stepsExponent);
  for (LxParameter* steps : getParamPointersByIndex(stepsIndex))
    steps->setDoubleVal(std::pow(steps->getDoubleVal() / scale, root));
  setVersion(2);
}

// Visible pixels (alpha not 0) take the ramp entry of their projection p:
// with lo and hi the extremes of p over visible pixels, u = (p - lo) / (hi -
// lo) and g the bias curve of u. The entry depends on p alone, so it is worked
// out once for each p in lo..hi; the pixels are then blended in parallel rows.
void ImageEffectGradient::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  const double s = getParamAtFrame(stepsIndex, frame).getDoubleVal();
  const std::vector<DoubleColor> colors = getParamAtFrame(colorsIndex, frame).getColorListValColors();
  const Point2DValData angle = getParamAtFrame(angleIndex, frame).getPoint2DVal();
  const double bias = getParamAtFrame(biasIndex, frame).getDoubleVal();
  const double amount = getParamAtFrame(blendIndex, frame).getDoubleVal();
  int mode = getParamAtFrame(blendmodeIndex, frame).getChoiceValIndex();
  if (!isEnabledAtFrame(frame)) return;
  if (!qb::isRgba8Image(*image) || colors.empty()) return;
  if (mode < 0 || mode >= kBlendModeCount) mode = 0;

  // trunc(1000 s^4) in single precision; NaN counts as 0.
  const int32_t steps = std::max<int32_t>(
      0, qb::saturatingInt(stepsScale * std::pow(static_cast<float>(s), stepsExponent)));
  const Ramp ramp(colors, steps);
  const int64_t m = ramp.size();

  const int width = image->width;
  const int height = image->height;
  const int64_t wh = int64_t(width) + int64_t(height);
  const qb::EffectDirection direction = qb::effectDirection(angle.x, angle.y);
  const Projection proj{direction.cx, direction.sy, static_cast<float>(wh)};
  const size_t stride = size_t(width) * 4;
  uint8_t* const base = image->data;

  // The first and last visible pixel of each row (first > last: none).
  std::vector<int32_t> first(size_t(height), 0), last(size_t(height), -1);
  qb::parallelForRows(height, [&](int y) {
    const uint8_t* row = base + size_t(y) * stride;
    int x0 = 0;
    while (x0 < width && row[4 * x0 + 3] == 0) ++x0;
    if (x0 == width) return;
    int x1 = width - 1;
    while (row[4 * x1 + 3] == 0) --x1;
    first[size_t(y)] = x0;
    last[size_t(y)] = x1;
  });
  int64_t lo = 2 * wh, hi = -2 * wh;
  for (int y = 0; y < height; ++y) {
    if (first[size_t(y)] > last[size_t(y)]) continue;
    const int64_t a = proj.at(first[size_t(y)], y), b = proj.at(last[size_t(y)], y);
    lo = std::min(lo, std::min(a, b));
    hi = std::max(hi, std::max(a, b));
  }
  if (lo > hi) return;  // nothing visible

  // The blend colour of each projection lo..hi; paint[i] 0 leaves pixels of
  // projection lo + i alone.
  const size_t span = static_cast<size_t>(hi - lo + 1);
  std::vector<DoubleColor> colour(span);
  std::vector<uint8_t> paint(span, 0);
  if (hi == lo) {
    // One projection: u would be 0 x infinity. Only the biases whose curve is
    // 1 or 0 for every u place it: 0 on the first colour, 2 on the last.
    if (bias != 0.0 && bias != 2.0) return;
    colour[0] = ramp.entry(bias == 0.0 ? 0 : m - 1, amount);
    paint[0] = 1;
  } else {
    const float r = 1.0f / static_cast<float>(hi - lo);
    for (size_t i = 0; i < span; ++i) {
      const float u = static_cast<float>(static_cast<int64_t>(i)) * r;
      const int64_t e = rampEntry(biasCurve(u, bias), m);
      if (e < 0) continue;
      colour[i] = ramp.entry(e, amount);
      paint[i] = 1;
    }
  }

  qb::parallelForRows(height, [&](int y) {
    uint8_t* row = base + size_t(y) * stride;
    const int x1 = last[size_t(y)];
    for (int x = first[size_t(y)]; x <= x1; ++x) {
      uint8_t* p = row + 4 * size_t(x);
      if (p[3] == 0) continue;
      const size_t i = static_cast<size_t>(proj.at(x, y) - lo);
      if (paint[i]) blendPixelRGBA8(p, colour[i], mode);
    }
  });
}
