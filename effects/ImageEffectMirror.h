#pragma once

#include <cstdint>

#include "effects/ImageEffect.h"

// The layer effect "Mirror" (type id 5): one side of the picture is copied,
// reflected, onto the other, about the middle of the image ("Document ...")
// or an edge of the visible content ("Content ..."), with an offset in pixels
// between the two and an opacity for the copy. New instances are version 2.
// Version 1 ("Mirror Legacy", kept so that old documents look as they did)
// has only "axis", mirrors about the middle of the image or of the layer's
// own image box ("Layer ..."), and copies exactly.
class ImageEffectMirror : public ImageEffect {
 public:
  static constexpr int kTypeId = 5;

  // Keyframe 0 is rebuilt by setVersion(2) and is therefore always enabled,
  // whatever `enabled` says.
  explicit ImageEffectMirror(bool enabled);

  const char* getName() const override;  // "Mirror Legacy" up to version 1
  int getVersion() const override;
  // Discards every keyframe and builds one keyframe 0 at frame 0, enabled,
  // with the parameter set of `newVersion` (from 2: "axis", "offset",
  // "opacity"; below: "axis" with the Layer choices). The version is kept in
  // the base's field, so copyEffect carries it along with the keyframes.
  void setVersion(int newVersion) override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // The version-2 mirror at `frame` (the enabled flag is not looked at).
  void mirrorImage(IntImage* image, int32_t frame);

 private:
  void mirrorLegacy(IntImage* image, const EffectApplyParameters* params);

  int axisIndex_ = -1;
  int opacityIndex_ = -1;
  int offsetIndex_ = -1;
};
