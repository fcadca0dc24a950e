#pragma once

#include "document/FrameImageData.h"
#include "document/LayerTransform.h"

// One frame of one layer: whether it is a key for the transform, the
// visibility and the image, the values of those keys and the frame's image.
// A plain value: copying a record copies the image pointer (undo snapshots
// share images). Ownership is a rule of the layer: it deletes its records'
// images; operations that take a record or image out hand it to the caller.
struct LayerFrame {
  bool keyTransform = false;
  bool keyVisibility = false;
  bool keyImage = false;
  bool visible = true;
  LayerTransform transform;
  FrameImageData* image = nullptr;
};
