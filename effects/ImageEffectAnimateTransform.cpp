#include "effects/ImageEffectAnimateTransform.h"

#include <cmath>

namespace {

const char* const kLoop = "Loop";
const char* const kOneShot = "One Shot";
const char* const kBoomerang = "Boomerang";

// The time the animation shows at time t with duration d (single precision);
// d == 0 or an unknown repeat text leaves t as it is.
float boundedTime(float t, float d, const std::string& repeat) {
  if (d == 0.0f) return t;
  if (repeat == kOneShot) return t <= d ? t : d;
  if (repeat == kLoop) return std::fmod(t, d);
  if (repeat == kBoomerang) {
    const float period = 2.0f * d;
    const float u = std::fmod(t, period);
    return u <= d ? u : period - u;
  }
  return t;
}

// The point the layer turns and scales about, in the layer's own coordinates:
// its own pivot when it has one, else the centre of its content, else (no
// content) half of its image size minus its origin. No layer: (0, 0).
void layerPivot(const DocumentLayerBase* layer, float* px, float* py) {
  *px = 0.0f;
  *py = 0.0f;
  if (!layer) return;
  if (layer->customPivot) {
    *px = layer->pivot.x;
    *py = layer->pivot.y;
    return;
  }
  const Float3 lo = layer->getContentMin();
  const Float3 hi = layer->getContentMax();
  if (lo.x == hi.x && lo.y == hi.y && lo.z == hi.z) {
    const Float3 size = layer->getImageSize();
    const Float3 origin = layer->getImageOrigin();
    *px = (size.x - origin.x) / 2.0f;
    *py = (size.y - origin.y) / 2.0f;
  } else {
    *px = (lo.x + hi.x) / 2.0f;
    *py = (lo.y + hi.y) / 2.0f;
  }
}

}  // namespace

ImageEffectAnimateTransform::ImageEffectAnimateTransform(bool enabled) : ImageEffect(enabled) {
  durationIndex_ = addDoubleParam("duration", "Duration (0 = Auto)", DoubleValData{0.0, true, false, 0.0, 0.0});
  repeatIndex_ = addChoiceParam("repeat", "Repeat Type", {kLoop, kOneShot, kBoomerang}, 0);
  directionIndex_ = addPoint2DParam("direction", "Movement Direction", 1.0f, 0.0f);
  speedIndex_ = addDoubleParam("speed", "Movement", DoubleValData{0.0, true, false, 0.0, 0.0});
  rotationSpeedIndex_ =
      addDoubleParam("rotationSpeed", "Rotation", DoubleValData{0.0, true, false, 0.0, 0.0});
  scaleSpeedIndex_ =
      addDoubleParam("scaleSpeed", "Scale", DoubleValData{1.0, true, false, 0.0, 0.0});
}

const char* ImageEffectAnimateTransform::getName() const { return "Animate Transform"; }

int ImageEffectAnimateTransform::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectAnimateTransform::createNew() const {
  return new ImageEffectAnimateTransform(isEnabledAtFrame(0));
}

void ImageEffectAnimateTransform::applyEffectInternal(IntImage*, const EffectApplyParameters*) {}

// translate(c + m) x rotate(a) x scale(k) x translate(-c), c the pivot in
// pixels of the pixelized document and m the movement:
//   x' = k (co (x - cx) - s (y - cy)) + cx + mx
//   y' = k (s (x - cx) + co (y - cy)) + cy + my
// so the columns are (k co, k s), (-k s, k co), (0, 0, k) and the translation
// (cx + mx - k (co cx - s cy), cy + my - k (s cx + co cy)). Float arithmetic
// except where noted; sums left to right.
GrowArray<MatrixOld> ImageEffectAnimateTransform::getFrameTransforms(
    const EffectApplyParameters& params) const {
  const float r = params.width >= 1 && params.pixelWidth >= 1
                      ? static_cast<float>(params.pixelWidth) / static_cast<float>(params.width)
                      : 1.0f;
  const int32_t frame = params.frame.frame;
  const float d = static_cast<float>(getParamAtFrame(durationIndex_, frame).getDoubleVal());
  const std::string repeat = getParamAtFrame(repeatIndex_, frame).getChoiceValString();
  const float speed = static_cast<float>(getParamAtFrame(speedIndex_, frame).getDoubleVal());
  const double scaleSpeed = getParamAtFrame(scaleSpeedIndex_, frame).getDoubleVal();
  const float rotationSpeed =
      static_cast<float>(getParamAtFrame(rotationSpeedIndex_, frame).getDoubleVal());
  const Point2DValData direction = getParamAtFrame(directionIndex_, frame).getPoint2DVal();

  const float t = boundedTime(params.frame.time, d, repeat);

  float px = 0.0f, py = 0.0f;
  layerPivot(params.layer, &px, &py);
  const MatrixPoint centre = params.layerMatrix.mapPoint(px, py, 1.0f);
  const float cx = r * centre.x;
  const float cy = r * centre.y;

  // The scale grows linearly from 1, by r (scaleSpeed - 1) per second, in double.
  const double rd = static_cast<double>(r);
  const float k = static_cast<float>((scaleSpeed * rd - rd) * static_cast<double>(t) + 1.0);
  const double angle = static_cast<double>(t * rotationSpeed) * 0.017453292519943295;
  const float s = static_cast<float>(std::sin(angle));
  const float co = static_cast<float>(std::cos(angle));
  const float mx = r * speed * direction.x * t;
  const float my = -(r * speed * direction.y * t);

  MatrixOld m;
  m.m[0] = k * co;
  m.m[1] = k * s;
  m.m[4] = -(k * s);
  m.m[5] = k * co;
  m.m[10] = k;
  m.m[12] = cx + mx - k * (co * cx - s * cy);
  m.m[13] = cy + my - k * (s * cx + co * cy);

  GrowArray<MatrixOld> result;
  bool finite = true;
  for (float v : m.m) finite = finite && std::isfinite(v);
  // Absurd stored speeds can overflow; the renderer gets no NaN.
  result.add(finite ? m : MatrixOld());
  return result;
}
