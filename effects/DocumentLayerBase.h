#pragma once

#include <cstdint>

// Three floats: a position or a size answered by a layer or a frame image.
// The third component is 0 for everything the program draws today.
struct Float3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// What an effect may read of the layer that owns it. Effects sit below the
// document model, so they see the layer through this abstract base, which
// DocumentLayer derives from.
//
// The four queries concern the frame image in force at the layer's *current*
// frame (not the frame being rendered). They never fail: every answer is zero
// when there is no image, the origin is zero for bitmap images, and content
// minimum and maximum are equal when the image has no content.
class DocumentLayerBase {
 public:
  // The frame a render asks for and its time in seconds (normally frame /
  // frames per second, computed by the caller). Frame -1 means every layer at
  // its own current frame; callers rendering -1 pass time 0.
  struct FrameParameters {
    int32_t frame = 0;
    float time = 0.0f;
  };

  struct Pivot {
    float x = 0.0f;
    float y = 0.0f;
  };

  bool customPivot = false;  // pivot holds a point the user set
  Pivot pivot;               // in document pixels

  virtual ~DocumentLayerBase() = default;

  // Origin of the frame image in force (zero for bitmaps and without image).
  virtual Float3 getImageOrigin() const = 0;
  // Size of that image as the image reports it (zero without image).
  virtual Float3 getImageSize() const = 0;
  // Corners of its non-transparent content (equal when there is none).
  virtual Float3 getContentMin() const = 0;
  virtual Float3 getContentMax() const = 0;
};
