/*
 * Implements the keyframe model of a layer effect: finding the keyframe in force at a frame,
 * adding and removing keyframes, reading parameter values at a frame with linear interpolation
 * towards the next keyframe, building parameter definitions in keyframe 0, and copying a whole
 * effect. Reads go from getParamAtFrame through interpolateInto on a copy, so a read never changes
 * the stored keyframes; the pointer accessors hand out stored values for change in place.
 */
#include "effects/ImageEffect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "effects/EffectMath.h"
#include "std_core/QbAssert.h"

// Example: keyframes at frames 0, 10 and 20 give index 1 for frames 10 to 19, 2 from 20 on, and 0
// for frame 5 or -3. The loop stops at i = 1, so the unsigned index never goes below zero; an
// empty list would make size() - 1 wrap, hence the assertion.
int keyframeIndexInForce(const std::vector<EffectKeyframe>& keyframes, int32_t frame) {
  QB_ASSERT(!keyframes.empty());
  for (size_t i = keyframes.size() - 1; i >= 1; --i) {
    if (keyframes[i].frame <= frame) return static_cast<int>(i);
  }
  return 0;
}

// Only keyframe 0 is made here; the derived constructor then appends the parameter definitions to
// it through the builders.
ImageEffect::ImageEffect(bool enabled) {
  EffectKeyframe first;
  first.frame = 0;
  first.enabled = enabled;
  keyframes.push_back(std::move(first));
}

ImageEffect::~ImageEffect() = default;

int ImageEffect::getVersion() const { return version; }

void ImageEffect::setVersion(int newVersion) { version = newVersion; }

void ImageEffect::upgradeVersion() {}

void ImageEffect::parameterChanged(LxParameter*) {}

bool ImageEffect::wantsFile(std::vector<std::string>*) const { return false; }

void ImageEffect::fileChosen(const std::string&) {}

int ImageEffect::unusedQuery() const { return 0; }

GrowArray<MatrixOld> ImageEffect::getFrameTransforms(const EffectApplyParameters&) const {
  return {};
}

// Both overloads index with keyframeIndexInForce, which gives a valid index for any frame while
// the list is non-empty.
const EffectKeyframe& ImageEffect::keyframeAtFrame(int32_t frame) const {
  return keyframes[static_cast<size_t>(keyframeIndexAtFrame(frame))];
}

EffectKeyframe& ImageEffect::keyframeAtFrame(int32_t frame) {
  return keyframes[static_cast<size_t>(keyframeIndexAtFrame(frame))];
}

void ImageEffect::setKeyframe(int32_t frame, bool on, const std::vector<LxParameter>& values) {
  // Frame 0 belongs to keyframe 0, which is never added or removed here.
  if (frame == 0) return;
  // Removal compares frames only: every later keyframe at that frame goes, and a frame with none
  // leaves the list unchanged.
  if (!on) {
    // Keyframe 0 stays whatever its frame.
    keyframes.erase(std::remove_if(keyframes.begin() + 1, keyframes.end(),
                                   [frame](const EffectKeyframe& k) { return k.frame == frame; }),
                    keyframes.end());
    return;
  }
  // The copy of the keyframe in force carries its enabled flag and parameter definitions; the loop
  // then stores the value seen at the frame, so adding a key does not change the picture there.
  // Example: an integer that is 0 at frame 0 and 10 at frame 10, keyed at frame 5, stores 5.
  EffectKeyframe added = keyframeAtFrame(frame);
  added.frame = frame;
  for (size_t i = 0; i < added.params.size(); ++i) {
    added.params[i] = getParamAtFrame(static_cast<int>(i), frame);
    // A value of another type, or a missing one (values shorter than the parameter list), leaves
    // the interpolated value in place.
    if (i < values.size() && values[i].myType == added.params[i].myType) added.params[i] = values[i];
  }
  keyframes.push_back(std::move(added));
  // Equal frames keep their relative order, so the appended keyframe lands after any already at
  // that frame.
  std::stable_sort(keyframes.begin(), keyframes.end(),
                   [](const EffectKeyframe& a, const EffectKeyframe& b) { return a.frame < b.frame; });
}

// Looks only in keyframe 0, which defines the parameters; other keyframes hold that index only if
// they have as many parameters.
int ImageEffect::parameterIndex(const std::string& key) const {
  const std::vector<LxParameter>& defs = keyframes[0].params;
  for (size_t i = 0; i < defs.size(); ++i) {
    if (defs[i].name == key) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// Interpolation between the values a (keyframe k's) and b (the next
// keyframe's) at t in (0, 1), written into `result`, which holds a copy of a.
// Each setter runs onChange once; TYPE_COLOR has no setter, so it is assigned
// and its callback run here. Stepped types keep a and run no callback.
void interpolateInto(LxParameter& result, const LxParameter& next, float t) {
  // The double t serves every type except the 2-D point, which mixes in float.
  const double td = static_cast<double>(t);
  switch (result.myType) {
    case LxParameter::TYPE_INT: {
      // x = (1 - t) a + t b: the first product in double with t widened, the
      // second in single precision and then widened. Halves round up
      // (floor(x + 0.5): -3.5 -> -3). Stored integers and keyframe values can
      // be anything, so x may leave int32: saturate rather than overflow.
      const int32_t a = result.getIntVal();
      const int32_t b = next.getIntVal();
      const double x = (1.0 - td) * static_cast<double>(a) +
                       static_cast<double>(t * static_cast<float>(b));
      // Example: a = 1, b = 4, t = 0.5 gives x = 0.5 + 2.0 = 2.5, and floor(3.0) = 3.
      result.setIntVal(qb::saturatingInt(std::floor(x + 0.5)));
      return;
    }
    case LxParameter::TYPE_DOUBLE: {
      const double a = result.getDoubleVal();
      const double b = next.getDoubleVal();
      // Written as a + (b - a) t, unlike the colour cases, which weight both ends with 1 - t and
      // t.
      result.setDoubleVal(a + (b - a) * td);
      return;
    }
    case LxParameter::TYPE_COLOR: {
      const DoubleColor a = result.getColorVal();
      const DoubleColor& b = next.getColorVal();
      const double u = 1.0 - td;
      result.value = DoubleColor(a.r * u + b.r * td, a.g * u + b.g * td, a.b * u + b.b * td,
                                 a.a * u + b.a * td);
      if (result.onChange) result.onChange();
      return;
    }
    case LxParameter::TYPE_COLOR_LIST: {
      const std::vector<DoubleColor>& a = result.getColorListValColors();
      const std::vector<DoubleColor>& b = next.getColorListValColors();
      // The mixed list holds only as many colours as the shorter list; the extra colours of the
      // longer one are dropped from the result.
      const size_t m = std::min(a.size(), b.size());
      const double u = 1.0 - td;
      std::vector<DoubleColor> mixed;
      mixed.reserve(m);
      for (size_t i = 0; i < m; ++i) {
        mixed.emplace_back(a[i].r * u + b[i].r * td, a[i].g * u + b[i].g * td,
                           a[i].b * u + b[i].b * td, a[i].a * u + b[i].a * td);
      }
      // Replaces only the colours: editable and the counts stay k's.
      result.setColorListValColors(mixed);
      return;
    }
    case LxParameter::TYPE_POINT_2D: {
      const Point2DValData a = result.getPoint2DVal();
      const Point2DValData b = next.getPoint2DVal();
      const float u = 1.0f - t;
      result.setPoint2DVal(a.x * u + b.x * t, a.y * u + b.y * t);
      return;
    }
    default:
      return;
  }
}

}  // namespace

LxParameter ImageEffect::getParamAtFrame(int index, int32_t frame) const {
  QB_ASSERT(index >= 0 && static_cast<size_t>(index) < keyframes[0].params.size());
  const size_t p = static_cast<size_t>(index);

  // Unlike the keyframe in force, this scan reaches keyframe 0 and may find
  // none (every keyframe after the frame).
  int k = -1;
  for (int i = static_cast<int>(keyframes.size()) - 1; i >= 0; --i) {
    if (keyframes[static_cast<size_t>(i)].frame <= frame) {
      k = i;
      break;
    }
  }
  const EffectKeyframe& from = keyframes[static_cast<size_t>(k < 0 ? 0 : k)];
  QB_ASSERT(p < from.params.size());
  LxParameter result = from.params[p];
  const int64_t f0 = k < 0 ? 0 : from.frame;
  const size_t n = static_cast<size_t>(k + 1);  // keyframe 0 when k is none
  // No interpolation on or after the last keyframe, or exactly on a keyframe's frame. Otherwise,
  // with the list sorted by frame, k is the last keyframe at or before the frame, so f0 < frame <
  // f1 and t lies strictly between 0 and 1.
  if (n >= keyframes.size() || f0 >= frame) return result;

  const EffectKeyframe& to = keyframes[n];
  QB_ASSERT(p < to.params.size());
  // Frames come from files unchecked: the differences are formed in 64 bits
  // (INT_MAX - INT_MIN does not fit int32), t in single precision.
  const int64_t f1 = to.frame;
  // Example: keyframes at 10 and 30 read at frame 20 give t = 10 / 20 = 0.5.
  const float t = static_cast<float>(static_cast<int64_t>(frame) - f0) /
                  static_cast<float>(f1 - f0);
  interpolateInto(result, to.params[p], t);
  return result;
}

std::vector<LxParameter> ImageEffect::getParamsAtFrame(int32_t frame) const {
  std::vector<LxParameter> values;
  // The count is keyframe 0's, so every keyframe read here must hold that many parameters, which
  // getParamAtFrame asserts.
  const int count = parameterCount();
  values.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) values.push_back(getParamAtFrame(i, frame));
  return values;
}

LxParameter ImageEffect::getParamAtFrameByName(const std::string& key, int32_t frame) const {
  const int index = parameterIndex(key);
  if (index < 0) return LxParameter("Parameter");
  return getParamAtFrame(index, frame);
}

LxParameter* ImageEffect::getParamPointerAtFrame(const std::string& key, int32_t frame) {
  const int index = parameterIndex(key);
  if (index < 0) return nullptr;
  // The pointer refers into the keyframe list and stays valid only while neither the list nor this
  // keyframe's parameters change size.
  EffectKeyframe& k = keyframeAtFrame(frame);
  // A keyframe with fewer parameters than keyframe 0 gives null rather than an out-of-range
  // pointer.
  if (static_cast<size_t>(index) >= k.params.size()) return nullptr;
  return &k.params[static_cast<size_t>(index)];
}

std::vector<LxParameter*> ImageEffect::getParamPointersByIndex(int index) {
  std::vector<LxParameter*> pointers;
  if (index < 0) return pointers;
  for (EffectKeyframe& k : keyframes) {
    if (static_cast<size_t>(index) < k.params.size())
      pointers.push_back(&k.params[static_cast<size_t>(index)]);
  }
  return pointers;
}

std::vector<LxParameter*> ImageEffect::getParamPointersByName(const std::string& key) {
  const int index = parameterIndex(key);
  if (index < 0) return {};
  return getParamPointersByIndex(index);
}

int ImageEffect::addParam(LxParameter param) {
  // Only keyframe 0 receives the parameter; the builders run in constructors while keyframe 0 is
  // the only keyframe.
  std::vector<LxParameter>& defs = keyframes[0].params;
  defs.push_back(std::move(param));
  return static_cast<int>(defs.size()) - 1;
}

LxParameter& ImageEffect::parameterDefinition(int index) {
  QB_ASSERT(index >= 0 && static_cast<size_t>(index) < keyframes[0].params.size());
  return keyframes[0].params[static_cast<size_t>(index)];
}

int ImageEffect::addTypedParam(const std::string& key, const std::string& label,
                               LxParameterValue value, int32_t type, int displayHint) {
  LxParameter p(key, label);
  p.value = std::move(value);
  // The type tag is set directly after the value, so each public builder pairs its value with the
  // matching type.
  p.myType = type;
  p.displayHint = displayHint;
  return addParam(std::move(p));
}

int ImageEffect::addBoolParam(const std::string& key, const std::string& label, bool value) {
  return addTypedParam(key, label, value, LxParameter::TYPE_BOOL, 0);
}

int ImageEffect::addIntParam(const std::string& key, const std::string& label,
                             const IntValData& value, int displayHint) {
  return addTypedParam(key, label, value, LxParameter::TYPE_INT, displayHint);
}

int ImageEffect::addDoubleParam(const std::string& key, const std::string& label,
                                const DoubleValData& value, int displayHint) {
  return addTypedParam(key, label, value, LxParameter::TYPE_DOUBLE, displayHint);
}

int ImageEffect::addStringParam(const std::string& key, const std::string& label,
                                const std::string& value) {
  return addTypedParam(key, label, value, LxParameter::TYPE_STRING, 0);
}

int ImageEffect::addColorParam(const std::string& key, const std::string& label,
                               const DoubleColor& value) {
  return addTypedParam(key, label, value, LxParameter::TYPE_COLOR, 0);
}

int ImageEffect::addColorListParam(const std::string& key, const std::string& label,
                                   const std::vector<DoubleColor>& colors, bool editable,
                                   int minCount, int maxCount, int displayHint) {
  LxParameter p(key, label);
  p.setColorListVal(colors, editable, minCount, maxCount);
  p.displayHint = displayHint;
  return addParam(std::move(p));
}

int ImageEffect::addChoiceParam(const std::string& key, const std::string& label,
                                const std::vector<std::string>& choices, int index) {
  LxParameter p(key, label);
  p.setChoiceVal(choices, index);
  return addParam(std::move(p));
}

int ImageEffect::addPoint2DParam(const std::string& key, const std::string& label, float x,
                                 float y, int displayHint) {
  return addTypedParam(key, label, Point2DValData{x, y}, LxParameter::TYPE_POINT_2D, displayHint);
}

int ImageEffect::addImageParam(const std::string& key, const std::string& label,
                               const IntImage& value) {
  return addTypedParam(key, label, value, LxParameter::TYPE_IMAGE, 0);
}

void ImageEffect::copySettings(const ImageEffect&) {}

ImageEffect* copyEffect(const ImageEffect& effect) {
  // createNew builds a default instance with its own parameters; assigning the keyframes then
  // replaces them whole, onChange callbacks included. copySettings runs last, after the keyframes,
  // version and collapsed flag have been copied.
  ImageEffect* copy = effect.createNew();
  copy->keyframes = effect.keyframes;
  copy->version = effect.version;
  copy->collapsed = effect.collapsed;
  copy->copySettings(effect);
  return copy;
}
