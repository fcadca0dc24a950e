#pragma once

#include "effects/DocumentLayerBase.h"
#include "std_core/IntImage.h"
#include "std_core/MatrixOld.h"

// The content of one frame of one layer, of either kind (bitmap or vector),
// owned by the LayerFrame that holds it. Every position and size answer has
// z = 0.
class FrameImageData {
 public:
  static constexpr int TYPE_BITMAP = 2;
  static constexpr int TYPE_VECTOR = 3;

  virtual ~FrameImageData() = default;

  // A new image of the same kind, owned by the caller; without content it is
  // an empty image of the same kind and size.
  virtual FrameImageData* clone(bool withContent) const = 0;
  // Draws the content into target, mapping image coordinates through matrix
  // (null = identity).
  virtual void draw(IntImage* target, const MatrixOld* matrix) const = 0;
  // Reduces memory while the frame is not edited; every other answer stays.
  virtual void compact() = 0;
  // TYPE_BITMAP or TYPE_VECTOR.
  virtual int getType() const = 0;
  virtual Float3 getSize() const = 0;
  // The corner from which the image extends.
  virtual Float3 getOrigin() const = 0;
  // Whether the image holds anything visible.
  virtual bool hasContent() const = 0;
  // Exclusive upper and lower corners of the content bounds.
  virtual Float3 getContentMax() const = 0;
  virtual Float3 getContentMin() const = 0;
  // The default pivot of the layer transform.
  virtual Float3 getCenter() const = 0;
  // Whether images between two keys of this kind can be made.
  virtual bool canTween() const = 0;
  // A new image between this one (t = 0) and other (t = 1), owned by the
  // caller, or null (always for images of different kinds).
  virtual FrameImageData* createTween(const FrameImageData* other, float t) const = 0;

 protected:
  FrameImageData() = default;
  FrameImageData(const FrameImageData&) = default;
  FrameImageData& operator=(const FrameImageData&) = default;
};
