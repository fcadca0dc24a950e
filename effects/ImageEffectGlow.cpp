#include "effects/ImageEffectGlow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/DistanceFieldWindow.h"
#include "std_core/QbAssert.h"

namespace {

// Strength of the halo at ceiling distance c (1..R) from the seeds:
//   base = (R + 1 - c) / R                 1 next to the edge, 1/R at the rim
//   falloff f < 1: base^f; f > 1: 1 - (1 - base)^(2 - f)
//   q = ceil(base S) / S, 0 counting as 1/S   S flat steps
//   t = q x opacity                        (double product)
// in single precision up to the product.
double glowStrength(int64_t c, int64_t radius, int steps, float falloff, double opacity) {
  float base = static_cast<float>(radius + 1 - c) / static_cast<float>(radius);
  if (falloff < 1.0f) {
    base = powf(base, falloff);
  } else if (falloff > 1.0f) {
    base = 1.0f - powf(1.0f - base, 2.0f - falloff);
  }
  const float s = static_cast<float>(steps);
  float q = std::ceil(base * s) / s;
  if (q == 0.0f) q = 1.0f / s;
  return static_cast<double>(q) * opacity;
}

// The colour (components 0..1) with strength t over an 8-bit RGBA pixel:
// t = 1 replaces it (colour x 255 as a float, truncated; alpha 255); else the
// over operator with p = alpha / 255:
//   A = t + p - t p,  c' = 255 (t colour + (1 - t) p value / 255) / A,
//   alpha' = A x 255, each truncated.
void glowOver(uint8_t* px, double t, const double colour[3], const uint8_t full[3]) {
  if (t == 1.0) {
    px[0] = full[0];
    px[1] = full[1];
    px[2] = full[2];
    px[3] = 255;
    return;
  }
  const double p = px[3] / 255.0;
  const double a = t + p - t * p;
  for (int k = 0; k < 3; ++k)
    px[k] = qb::storeByte(255.0 * (t * colour[k] + (1.0 - t) * p * px[k] / 255.0) / a);
  px[3] = qb::storeByte(a * 255.0);
}

}  // namespace

ImageEffectGlow::ImageEffectGlow(bool enabled) : ImageEffect(enabled) {
  addColorListParam("color", "Color", {DoubleColor(1.0, 0.5, 0.0, 1.0)}, false, 1, 1);
  addIntParam("radius", "Pixel Radius", IntValData{5, true, false, 1, 0});
  addDoubleParam("divisions", "Divisions", DoubleValData{0.5, true, true, 0.0, 1.0}, 2);
  addDoubleParam("opacity", "Opacity", DoubleValData{0.5, true, true, 0.0, 1.0}, 2);
  addDoubleParam("falloff", "Falloff", DoubleValData{1.0, true, true, 0.0, 2.0}, 2);
  addChoiceParam("style", "Style", {"Outer", "Inner"}, 0);
}

ImageEffectGlow::~ImageEffectGlow() = default;

const char* ImageEffectGlow::getName() const { return "Glow"; }

int ImageEffectGlow::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectGlow::createNew() const { return new ImageEffectGlow(isEnabledAtFrame(0)); }

LxParameter& ImageEffectGlow::paramInForce(int frame, int index) {
  return keyframeAtFrame(frame).params.at(static_cast<size_t>(index));
}

void ImageEffectGlow::setColorAtFrame(int frame, double r, double g, double b, double a) {
  paramInForce(frame, COLOR).setColorListValColors({DoubleColor(r, g, b, a)});
  paramInForce(frame, OPACITY).setDoubleVal(a);
}

void ImageEffectGlow::setRadiusAtFrame(int radius, int frame) {
  paramInForce(frame, RADIUS).setIntVal(radius);
}

void ImageEffectGlow::setDivisionsAtFrame(int frame, float divisions) {
  paramInForce(frame, DIVISIONS).setDoubleVal(divisions);
}

void ImageEffectGlow::applyEffectInternal(IntImage* img, const EffectApplyParameters* params) {
  if (!img || !params) return;
  QB_ASSERT(img->getBitDepth() == IntImage::INT_IMG_8);
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame)) return;
  if (!qb::isRgba8Image(*img)) return;

  const std::vector<DoubleColor> colours = getParamAtFrame(COLOR, frame).getColorListValColors();
  if (colours.empty()) return;
  const int64_t radius = getParamAtFrame(RADIUS, frame).getIntVal();
  const double divisions = getParamAtFrame(DIVISIONS, frame).getDoubleVal();
  const double opacity = static_cast<float>(getParamAtFrame(OPACITY, frame).getDoubleVal());
  const float falloff = static_cast<float>(getParamAtFrame(FALLOFF, frame).getDoubleVal());
  const bool inner = getParamAtFrame(STYLE, frame).getChoiceValIndex() == 1;
  // A radius below 1 has no halo (a negative one would give strengths above 1).
  if (radius < 1) return;
  // Seeds: alpha >= 1 for the outer halo, alpha 0 for the inner one.
  const ThresholdCoverage coverage = thresholdCoverage(*img, 1);
  // Without a seed every distance is the field's no-seed value, and a large
  // radius would paint a halo from nothing.
  if (inner ? !coverage.anyBelow : !coverage.anyReaching()) return;

  int steps = qb::saturatingInt(std::ceil(divisions * static_cast<double>(radius)));
  if (steps < 2) steps = 1;

  // The strength depends only on c = ceil(sqrt(d)); c never passes the radius
  // nor the image's diagonal, which bounds the table.
  const int64_t diagonal =
      static_cast<int64_t>(std::ceil(std::hypot(double(img->width), double(img->height)))) + 1;
  const int64_t maxC = std::min(radius, diagonal);
  std::vector<double> strength(static_cast<size_t>(maxC) + 1, 0.0);
  for (int64_t c = 1; c <= maxC; ++c)
    strength[static_cast<size_t>(c)] = glowStrength(c, radius, steps, falloff, opacity);

  const double colour[3] = {colours[0].r, colours[0].g, colours[0].b};
  const uint8_t full[3] = {qb::storeByte(qb::colorTo255(colour[0])),
                           qb::storeByte(qb::colorTo255(colour[1])),
                           qb::storeByte(qb::colorTo255(colour[2]))};

  // Only pixels at distance 1 to R are painted: the field is worked out
  // around the seeds (outer) or over the content (inner), and every pixel
  // outside that window is beyond the radius or a seed.
  DistanceFieldWindow field;
  calculateDistanceFieldWindow(*img, coverage, inner, 1, radius, field);
  const double reach = static_cast<double>(radius) * static_cast<double>(radius);
  const IntImage::Bounds& window = field.window;
  const int width = img->width;
  uint8_t* const data = img->data;
  qb::parallelForRows(window.height, [&](int row) {
    const int y = window.y + row;
    const float* d = field.field.data() + static_cast<size_t>(row) * window.width;
    uint8_t* pixels = data + (static_cast<size_t>(y) * width + window.x) * 4;
    for (int x = 0; x < window.width; ++x) {
      const float dist = d[x];
      if (!(dist > 0.0f) || static_cast<double>(dist) > reach) continue;
      const int64_t c = std::min<int64_t>(static_cast<int64_t>(std::ceil(std::sqrt(dist))), maxC);
      const double t = strength[static_cast<size_t>(c)];
      if (t == 0.0) continue;
      glowOver(pixels + static_cast<size_t>(x) * 4, t, colour, full);
    }
  });
}
