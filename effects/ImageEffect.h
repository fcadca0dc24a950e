#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/EffectApplyParameters.h"
#include "effects/EffectKeyframe.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxParameter.h"
#include "std_core/MatrixOld.h"

// The index of the keyframe in force at `frame`: scanning from the last
// keyframe down to the second, the first whose frame is at most `frame`; when
// there is none, keyframe 0 (whatever its own frame, and for every negative
// frame). The list must not be empty. The renderer, the document model and
// every effect decide "which keyframe rules here" with this one function.
int keyframeIndexInForce(const std::vector<EffectKeyframe>& keyframes, int32_t frame);

// The abstract layer effect. It owns its keyframes, each a full set of
// parameter values with an on/off flag; keyframe 0, made by the constructor at
// frame 0 and never removed, defines the parameters (keys, labels, types,
// limits, flags): parameter index i is the i-th parameter of keyframe 0, and
// every other keyframe is a copy of one before it. Values at a frame are
// interpolated linearly between keyframes for integers, doubles, colours,
// colour lists and 2-D points, and step for the other types.
//
// A concrete effect adds its parameters to keyframe 0 in its constructor
// (through the add...Param builders, which return the parameter's index), its
// name, type id and version, and its image operation. The fields are public:
// the document model moves and removes keyframes directly, keeping the list
// sorted by frame and keyframe 0 in place.
class ImageEffect {
 public:
  std::vector<EffectKeyframe> keyframes;
  int32_t version = 1;
  bool collapsed = false;  // the effect's box is folded in the effects panel

  virtual ~ImageEffect();

  // The display name, also the text of the add-effect menu.
  virtual const char* getName() const = 0;
  virtual int getVersion() const;
  // Stores the version. Classes with older parameter sets rebuild or re-flag
  // their parameters here; the document reader calls it before filling values.
  virtual void setVersion(int newVersion);
  // Called by the document reader after it has filled the stored values;
  // classes convert values of older versions here. The base does nothing.
  virtual void upgradeVersion();
  // Called by the effects panel after one of its controls changed a parameter.
  virtual void parameterChanged(LxParameter* changed);
  // The type id stored in files.
  virtual int getTypeId() const = 0;
  // True asks the panel to let the user choose a file; fileTypes (may be
  // null) receives the acceptable extensions. The base wants none.
  virtual bool wantsFile(std::vector<std::string>* fileTypes) const;
  // The chosen file, empty when none was chosen.
  virtual void fileChosen(const std::string& path);
  // Always 0; kept so that the table of operations stays complete.
  virtual int unusedQuery() const;
  // Matrices the renderer multiplies into the layer's draw matrices at
  // params.frame; empty unless the effect moves its layer.
  virtual GrowArray<MatrixOld> getFrameTransforms(const EffectApplyParameters& params) const;
  // Changes the image in place for the frame in params. Returns silently on
  // an image the effect cannot handle.
  virtual void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) = 0;
  // A new default instance of the same class, constructed with the enabled
  // flag of this effect's keyframe in force at frame 0. Nothing else is
  // carried over: copyEffect() copies the rest.
  virtual ImageEffect* createNew() const = 0;
  // Takes the settings a class keeps in plain fields rather than in its
  // keyframes from `from`, an effect of the same class (others are ignored).
  // copyEffect() calls it, so that copies (undo steps, layer copies, pasting)
  // keep them. The base has none.
  virtual void copySettings(const ImageEffect& from);

  // ---- keyframes -------------------------------------------------------

  int keyframeIndexAtFrame(int32_t frame) const { return keyframeIndexInForce(keyframes, frame); }
  const EffectKeyframe& keyframeAtFrame(int32_t frame) const;
  EffectKeyframe& keyframeAtFrame(int32_t frame);
  // Whether the effect is on at the frame (its keyframe in force is enabled).
  bool isEnabledAtFrame(int32_t frame) const { return keyframeAtFrame(frame).enabled; }

  // Frame 0 is ignored. on = false removes every keyframe at `frame` except
  // keyframe 0. on = true appends a copy of the keyframe in force at `frame`,
  // moved to `frame`, holding the values seen at `frame`; where values[i]
  // exists with the type of parameter i it replaces that parameter whole
  // (key, label, limits and value), so callers pass values of this same class
  // only. The list is then sorted by frame. An existing keyframe at `frame`
  // is not looked for: callers turn a key on only where there is none.
  void setKeyframe(int32_t frame, bool on, const std::vector<LxParameter>& values);

  // ---- parameter values ------------------------------------------------

  int parameterCount() const { return static_cast<int>(keyframes[0].params.size()); }
  // Index of the first parameter of keyframe 0 whose key equals `key` byte
  // for byte; -1 when there is none.
  int parameterIndex(const std::string& key) const;

  // A copy of parameter `index` with its value at `frame`: the value of the
  // keyframe in force, interpolated towards the next keyframe for the
  // interpolated types, whose onChange then runs once. `index` must be below
  // parameterCount(). Copies strings, lists and images: read once per
  // application, never per pixel.
  LxParameter getParamAtFrame(int index, int32_t frame) const;
  // getParamAtFrame for every parameter, in order.
  std::vector<LxParameter> getParamsAtFrame(int32_t frame) const;
  // getParamAtFrame by key; an unknown key gives an untyped parameter named
  // "Parameter".
  LxParameter getParamAtFrameByName(const std::string& key, int32_t frame) const;
  // The stored parameter of that key in the keyframe in force at `frame`, to
  // change it in place; null for an unknown key.
  LxParameter* getParamPointerAtFrame(const std::string& key, int32_t frame);
  // Parameter `index` in every keyframe, in keyframe order (keyframes lacking
  // it are skipped).
  std::vector<LxParameter*> getParamPointersByIndex(int index);
  // getParamPointersByIndex for the key's index; empty for an unknown key.
  std::vector<LxParameter*> getParamPointersByName(const std::string& key);

 protected:
  // Keyframe 0 at frame 0 with the given enabled flag and no parameters.
  explicit ImageEffect(bool enabled);
  ImageEffect(const ImageEffect&) = default;
  ImageEffect& operator=(const ImageEffect&) = default;

  // Builders for constructors: each appends a typed parameter to keyframe 0
  // and returns its index. displayHint: 2 slider, 5 unit direction, 6 colour
  // list as from/to pairs.
  int addBoolParam(const std::string& key, const std::string& label, bool value);
  int addIntParam(const std::string& key, const std::string& label, const IntValData& value,
                  int displayHint = 0);
  int addDoubleParam(const std::string& key, const std::string& label,
                     const DoubleValData& value, int displayHint = 0);
  int addStringParam(const std::string& key, const std::string& label, const std::string& value);
  int addColorParam(const std::string& key, const std::string& label, const DoubleColor& value);
  // minCount -1 stores the number of colours given; a maxCount below 1 means
  // no maximum.
  int addColorListParam(const std::string& key, const std::string& label,
                        const std::vector<DoubleColor>& colors, bool editable, int minCount,
                        int maxCount, int displayHint = 0);
  int addChoiceParam(const std::string& key, const std::string& label,
                     const std::vector<std::string>& choices, int index);
  int addPoint2DParam(const std::string& key, const std::string& label, float x, float y,
                      int displayHint = 0);
  int addImageParam(const std::string& key, const std::string& label, const IntImage& value);
  // Keyframe 0's parameter, to set tags, hidden or onChange after building.
  // onChange travels with every copy of the value (other keyframes, other
  // effects made by copyEffect), so it must not capture the effect itself.
  LxParameter& parameterDefinition(int index);

 private:
  int addParam(LxParameter param);
  int addTypedParam(const std::string& key, const std::string& label, LxParameterValue value,
                    int32_t type, int displayHint);
};

// A new effect equal to `effect`: createNew(), then the keyframes (every
// parameter value), the version, the collapsed flag and the settings of
// plain fields (copySettings). Every copy of an
// effect (layer copies, undo steps, pasting) goes through this. Owned by the
// caller.
ImageEffect* copyEffect(const ImageEffect& effect);
