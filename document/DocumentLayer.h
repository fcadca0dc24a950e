#pragma once

#include <cstdint>

#include "document/FrameImageData.h"
#include "document/LayerFrame.h"
#include "document/LayerTransform.h"
#include "effects/DocumentLayerBase.h"
#include "effects/ImageEffect.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/IntImage.h"
#include "std_core/MatrixOld.h"

class ImageBufferPool;

// One layer of a document: its effect stack, its children, one frame record
// per document frame and its settings. A layer owns its effects, its frame
// images and its children: destroying it destroys the whole subtree, so code
// that keeps a layer whose children live elsewhere empties `children` first.
//
// Frame records: frame 0 is always a transform, visibility and image key; a
// value in force at frame f comes from the last key at or before f (the
// transform is interpolated between keys). Every frame operation ends by
// normalising the records (normalizeFrames).
class DocumentLayer : public DocumentLayerBase {
 public:
  static constexpr int TYPE_BITMAP = FrameImageData::TYPE_BITMAP;
  static constexpr int TYPE_VECTOR = FrameImageData::TYPE_VECTOR;
  static constexpr int TYPE_MASTER = 4;

  // Kinds of setKeyframe.
  static constexpr int KEY_TRANSFORM = 0;
  static constexpr int KEY_VISIBILITY = 1;
  static constexpr int KEY_IMAGE = 2;
  static constexpr int KEY_EFFECTS = 3;

  GrowString name;
  GrowArray<ImageEffect*> effects;      // owned, applied in list order
  GrowArray<DocumentLayer*> children;   // owned; index 0 is drawn topmost
  GrowArray<LayerFrame> frames;         // one per document frame
  int32_t currentFrame = 0;
  bool perFrameImages = false;  // every frame is an image key
  bool collapsed = false;       // the layers panel hides the children
  bool parentMasked = false;    // masked to the parent's pixels when composited
  bool fxToChildren = true;     // effects apply to the layer and its children together
  float opacity = 1.0f;
  bool reference = false;       // shown by the canvas, never rendered or exported
  // customPivot and pivot (document pixels) come from DocumentLayerBase.
  uint64_t uniqueId = 0;        // process-wide, new for every layer constructed
  bool tweening = true;         // vector images are tweened between image keys
  int32_t blendMode = 0;

  // A layer with one frame record (a transform, visibility and image key)
  // holding `image`, which the layer owns from now on.
  DocumentLayer(FrameImageData* image, const GrowString& layerName);
  // The same without an image (masters).
  explicit DocumentLayer(const GrowString& layerName);
  DocumentLayer(const DocumentLayer&) = delete;
  DocumentLayer& operator=(const DocumentLayer&) = delete;
  // Destroys the effects, the frame images and the children.
  ~DocumentLayer() override;

  virtual bool hasChildren() const;
  // Switches per-frame images on or off; either way every frame stays an
  // image key. copyExisting: missing key images are copies (or tweens) of the
  // previous key image rather than empty images of its kind and size.
  virtual void setPerFrameImages(bool on, bool copyExisting);
  // Switches a key of `kind` (KEY_...) on or off at `frame` (-1 = current).
  // A negative frame, a frame past the last and switching off a key of frame
  // 0 do nothing. Returns the image taken out when an image key is switched
  // off (the caller owns it), else null.
  virtual FrameImageData* setKeyframe(int kind, bool on, int frame, bool copyExisting);
  // Inserts a new record at index (later records move up); a negative index
  // appends; an index past the end appends up to it. Effect keyframes at or
  // after the insertion position move one frame later.
  virtual void insertFrame(int index);
  // Removes the record at index (-1 = the last) and returns it; its image
  // belongs to the caller. Nothing is removed from a layer of one frame or at
  // an index out of range: the result is then a new record. Effect keyframes
  // at the frame are removed (keyframe 0 stays) and later ones move earlier.
  virtual LayerFrame deleteFrame(int index);
  // currentFrame = frame clamped into the records.
  virtual void setCurrentFrame(int frame);
  // The answers of the frame image in force at the current frame; zero
  // without image.
  Float3 getImageOrigin() const override;
  Float3 getImageSize() const override;
  Float3 getContentMin() const override;
  Float3 getContentMax() const override;
  // The pivot of the layer's matrix when it is drawn.
  virtual Float3 getImageCenter() const;
  virtual void compactFrameImages();
  // compactFrameImages(), handing the buffers of the bitmap frames' full
  // images to pool instead of freeing them.
  void compactFrameImages(ImageBufferPool* pool);
  // TYPE_BITMAP or TYPE_VECTOR from frame 0's image (0 without one),
  // TYPE_MASTER for the master.
  virtual int getLayerType() const;
  // Draws the frame image for `frame` (-1 = current) into target through the
  // layer's transform and then parentMatrix (when given). Tweening vector
  // layers draw an in-between image.
  virtual void drawFrameImage(IntImage* target, int frame, const MatrixOld* parentMatrix);
  // What drawFrameImage draws: the frame image for `frame` (null: nothing)
  // and in *matrix the matrix it is drawn through. A tweened image is made
  // for the call: *tween then holds it, and the caller deletes it after
  // drawing (else *tween is null).
  virtual const FrameImageData* frameImageToDraw(int frame, const MatrixOld* parentMatrix,
                                                 MatrixOld* matrix, FrameImageData** tween);
  // A new detached layer: the name and a full copy of frame 0's image; when
  // full also the settings and copies of frames 1 on with copies of their
  // images. Neither effects nor children are copied.
  virtual DocumentLayer* clone(bool full) const;
  // Replaces the records by `newFrames` (their images now belong to this
  // layer), deleting the old images first when asked. Returns true.
  virtual bool setFrames(const GrowArray<LayerFrame>& newFrames, bool deleteOldImages,
                         bool perFrameImagesMode);

  // Restores the record invariants (see the class comment); missing key
  // images are derived from the previous key image as setPerFrameImages says.
  void normalizeFrames(bool copyExisting);
  // The transform at `frame` (-1 = current), interpolated between transform
  // keys; the pivot (custom, else the content centre) travels on a straight
  // line between the keys while the layer turns and scales about its centre.
  LayerTransform transformAtFrame(int frame) const;
  // The stored pivot when customPivot is set, else the centre of the content
  // in force, or half the image's extent when the image in force reports no
  // content (or none at all, or a content box of one point).
  Pivot pivotInForce() const;
  // The layer matrix at `frame` (-1 = current): the transform there about the
  // centre of the image in force at the current frame. It maps the layer's
  // image coordinates into document coordinates.
  MatrixOld matrixAtFrame(int frame) const;
  // Whether the frame image in force at the current frame reports content.
  bool hasContentInForce() const;
  // A new in-between image for `frame` (-1 = current), owned by the caller,
  // or null.
  FrameImageData* createTweenedImage(int frame) const;
  // The image of the last image key at or before the clamped frame that holds
  // one, else frame 0's (may be null).
  FrameImageData* frameImageInForce(int frame) const;
  // The visible flag of the last visibility key at or before the clamped frame.
  bool visibilityInForce(int frame) const;
  // The index of that key (frame 0 when none is set later); -1 without records.
  int visibilityKeyInForce(int frame) const;

  // The effect list becomes a copy of `newEffects`; the previous list is
  // returned. No effect is copied or deleted: the caller takes over the
  // returned effects and hands over the given ones.
  GrowArray<ImageEffect*> replaceEffects(const GrowArray<ImageEffect*>& newEffects);
  // Inserts at index when 0 <= index <= child count, else appends.
  void insertChild(DocumentLayer* child, int index);
  // Gives the current frame a transform key of the new scale (x, y and the
  // third) and moves its offset so that the image point `anchor` stays where
  // it is in the document. Records nothing: callers record first.
  void setScaleAroundPoint(const float scale[3], const float anchor[3]);

 protected:
  bool isImageKey(int i) const { return perFrameImages || frames[i].keyImage; }
  int clampFrame(int frame) const;
  int resolveFrame(int frame) const { return frame == -1 ? currentFrame : frame; }
};

// The root of a document's layer tree, named "Master". It has frame records
// like any layer but never an image and draws nothing.
class DocumentLayerMaster : public DocumentLayer {
 public:
  DocumentLayerMaster();
  bool hasChildren() const override { return false; }
  int getLayerType() const override { return TYPE_MASTER; }
  void drawFrameImage(IntImage*, int, const MatrixOld*) override {}
  const FrameImageData* frameImageToDraw(int, const MatrixOld*, MatrixOld*,
                                         FrameImageData** tween) override {
    *tween = nullptr;
    return nullptr;
  }
  // A fresh master, whatever the argument.
  DocumentLayer* clone(bool full) const override;
};
