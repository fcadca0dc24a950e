#include "effects/ImageEffectShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/DistanceFieldWindow.h"
#include "std_core/QbAssert.h"

namespace {

// Shadow strength at a source pixel from b, its squared distance to the
// nearest opaque pixel, and i, its squared distance to the nearest pixel that
// is not opaque. The soft band, R + 1 pixels wide, lies hb pixels outside the
// silhouette's edge and R - hb inside it:
//   0 < b <= hb^2:      t = (hb + 1 - sqrt b) f     outside, 1/(R+1) at the rim
//   i = 0:              no shadow                    (beyond the band)
//   i > (R - hb)^2:     t = 1, never stepped         deep inside
//   otherwise:          t = (sqrt i + hb) f
// with f = 1/(R+1) formed in double and rounded; the rest in single
// precision. With fewer steps S than R, 0 < t < 1 becomes ceil(t S) / (S + 1).
struct ShadowRamp {
  float outer2 = 0.0f;  // hb^2
  float inner2 = 0.0f;  // (R - hb)^2
  float hb = 0.0f;
  float hb1 = 0.0f;  // hb + 1
  float f = 0.0f;
  bool stepped = false;
  float steps = 0.0f;
  float steps1 = 0.0f;  // S + 1

  ShadowRamp(int64_t radius, int64_t steps) {
    const int64_t h = (radius + 1) / 2;
    outer2 = static_cast<float>(h * h);
    inner2 = static_cast<float>((radius - h) * (radius - h));
    hb = static_cast<float>(h);
    hb1 = static_cast<float>(h + 1);
    f = static_cast<float>(1.0 / static_cast<double>(radius + 1));
    stepped = steps <= radius;
    this->steps = static_cast<float>(steps);
    steps1 = static_cast<float>(steps + 1);
  }

  float strength(float b, float i) const {
    float t;
    if (b > 0.0f && b <= outer2) {
      t = (hb1 - std::sqrt(b)) * f;
    } else if (i == 0.0f) {
      return 0.0f;
    } else if (i > inner2) {
      return 1.0f;
    } else {
      t = (std::sqrt(i) + hb) * f;
    }
    if (stepped && t > 0.0f && t < 1.0f) t = std::ceil(t * steps) / steps1;
    return t;
  }
};

}  // namespace

ImageEffectShadow::ImageEffectShadow(bool enabled) : ImageEffect(enabled) {
  colorIndex = addColorListParam("color", "Color", {DoubleColor(0.0, 0.0, 0.0, 1.0)}, false, 1, 1);
  directionIndex = addPoint2DParam("direction", "Direction", 0.70710677f, -0.70710677f, 5);
  distanceIndex = addDoubleParam("distance", "Distance", DoubleValData{2.0, true, false, 0.0, 0.0});
  radiusIndex = addIntParam("radius", "Soft Radius", IntValData{1, true, false, 0, 0});
  divisionsIndex =
      addDoubleParam("divisions", "Divisions", DoubleValData{1.0, true, true, 0.0, 1.0}, 2);
  opacityIndex = addDoubleParam("opacity", "Opacity", DoubleValData{0.5, true, true, 0.0, 1.0}, 2);
  shadowOnlyIndex = addBoolParam("shadowonly", "Shadow Only", false);
  version = 2;
}

ImageEffectShadow::~ImageEffectShadow() = default;

const char* ImageEffectShadow::getName() const { return "Drop Shadow"; }

int ImageEffectShadow::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectShadow::createNew() const {
  return new ImageEffectShadow(isEnabledAtFrame(0));
}

void ImageEffectShadow::upgradeVersion() {
  if (getVersion() != 1) return;
  for (LxParameter* direction : getParamPointersByIndex(directionIndex)) {
    const Point2DValData p = direction->getPoint2DVal();
    direction->setPoint2DVal(p.x, -p.y);
  }
  setVersion(2);
}

// p = alpha / 255, q the colour's alpha:
//   alpha 255: unchanged; alpha 0: colour x 255 and q x 255;
//   else the pixel over the colour: A = q + p - q p,
//   c' = 255 (p value / 255 + q (1 - p) colour) / A, alpha' = A x 255;
// all truncated.
void ImageEffectShadow::blendColorBehindPixel(uint8_t* pixel, const DoubleColor& colour) {
  if (pixel[3] == 255) return;
  const double q = colour.a;
  if (pixel[3] == 0) {
    pixel[0] = qb::storeByte(colour.r * 255.0);
    pixel[1] = qb::storeByte(colour.g * 255.0);
    pixel[2] = qb::storeByte(colour.b * 255.0);
    pixel[3] = qb::storeByte(q * 255.0);
    return;
  }
  const double p = pixel[3] / 255.0;
  const double a = q + p - q * p;
  const double c[3] = {colour.r, colour.g, colour.b};
  for (int k = 0; k < 3; ++k)
    pixel[k] = qb::storeByte(255.0 * (p * pixel[k] / 255.0 + q * (1.0 - p) * c[k]) / a);
  pixel[3] = qb::storeByte(a * 255.0);
}

void ImageEffectShadow::applyEffectInternal(IntImage* img, const EffectApplyParameters* params) {
  if (!img || !params) return;
  QB_ASSERT(img->getBitDepth() == IntImage::INT_IMG_8);
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame)) return;
  if (!qb::isRgba8Image(*img)) return;

  const std::vector<DoubleColor> colours =
      getParamAtFrame(colorIndex, frame).getColorListValColors();
  if (colours.empty()) return;
  // A stored negative radius would divide by R + 1 = 0: its limit, 0, holds.
  const int64_t radius = std::max<int64_t>(getParamAtFrame(radiusIndex, frame).getIntVal(), 0);
  const double opacity = getParamAtFrame(opacityIndex, frame).getDoubleVal();
  const double divisions = getParamAtFrame(divisionsIndex, frame).getDoubleVal();
  const bool shadowOnly = getParamAtFrame(shadowOnlyIndex, frame).getBoolVal();
  const Point2DValData direction = getParamAtFrame(directionIndex, frame).getPoint2DVal();
  const float distance = static_cast<float>(getParamAtFrame(distanceIndex, frame).getDoubleVal());

  const int64_t steps = std::max<int64_t>(
      qb::saturatingInt(std::ceil(divisions * static_cast<double>(radius + 1))), 1);

  // The offset: the direction scaled to the distance, y pointing down, each
  // rounded half away from zero; a zero direction gives none.
  int64_t ix = 0;
  int64_t iy = 0;
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (length != 0.0f) {
    ix = qb::saturatingInt(std::round(direction.x * distance / length));
    iy = qb::saturatingInt(std::round(-direction.y * distance / length));
  }

  const int width = img->width;
  const int height = img->height;
  uint8_t* const data = img->data;
  // Both fields seed on opaque pixels: the outside field's seeds are they, the
  // inside field's seeds every other pixel.
  const ThresholdCoverage opaque = thresholdCoverage(*img, 255);
  // With no opaque pixel the outside field has no seed and a large radius
  // would cast a shadow from nothing: there is no shadow then.
  if (!opaque.anyReaching()) {
    if (shadowOnly) img->clearAlpha();
    return;
  }

  // A source casts shadow only within hb pixels of an opaque pixel (0 < b <=
  // hb^2) or on one (i > 0): the outside field is worked out over the opaque
  // bounds grown by hb, the inside field over them grown by one; beyond, b is
  // above hb^2 and i is 0. Both fields of the image as passed in, computed
  // side by side.
  const ShadowRamp ramp(radius, steps);
  const int64_t hb = (radius + 1) / 2;
  DistanceFieldWindow inside;
  DistanceFieldWindow outside;
  qb::parallelForRows(2, [&](int which) {
    if (which == 0) {
      calculateDistanceFieldWindow(*img, opaque, true, 255, hb, inside);
    } else {
      calculateDistanceFieldWindow(*img, opaque, false, 255, hb, outside);
    }
  });

  // "Shadow Only" clears every pixel's alpha before its shadow is laid.
  if (shadowOnly) img->clearAlpha();

  // The pixels whose source lies in the outside field's window (every source
  // with i > 0 is opaque, so inside it too): that window moved by the offset,
  // clipped to the image.
  const IntImage::Bounds& sources = outside.window;
  const int64_t y0 = std::max<int64_t>(sources.y + iy, 0);
  const int64_t y1 = std::min<int64_t>(int64_t(sources.y) + sources.height + iy, height);
  const int64_t x0 = std::max<int64_t>(sources.x + ix, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(sources.x) + sources.width + ix, width);
  if (y1 <= y0 || x1 <= x0) return;
  const DoubleColor colour = colours[0];
  qb::parallelForRows(static_cast<int>(y1 - y0), [&](int row) {
    const int64_t y = y0 + row;
    const int64_t sy = y - iy;
    uint8_t* pixels = data + static_cast<size_t>(y) * width * 4;
    for (int64_t x = x0; x < x1; ++x) {
      const int64_t sx = x - ix;
      const float t = ramp.strength(outside.at(sx, sy), inside.at(sx, sy));
      if (t > 0.0f) {
        blendColorBehindPixel(pixels + static_cast<size_t>(x) * 4,
                              DoubleColor(colour.r, colour.g, colour.b, opacity * t));
      }
    }
  });
}
