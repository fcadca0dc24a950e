#pragma once

#include <cstdint>

#include "document/LayerTransform.h"
#include "document/VectorShape.h"

class DocumentLayer;

// What one reference layer contributes to the canvas's reference image, as it
// was when that image was last rendered. The image is rendered again only
// when a record no longer matches its layer.
struct CanvasRenderJob {
  DocumentLayer* layer = nullptr;  // identity only; not owned
  float opacity = 1.0f;
  int32_t visible = 1;             // in force at the current frame; not compared
  LayerTransform transform;        // at the layer's current frame
  VectorShape shape;               // a vector layer's shape shown; else default

  // The record of the layer as it is now (a deep copy of its shape).
  static CanvasRenderJob capture(DocumentLayer* layer);

  // Layer, opacity, the seven transform floats and the shape, with plain
  // float equality; `visible` is left out.
  bool operator==(const CanvasRenderJob& other) const;
  bool operator!=(const CanvasRenderJob& other) const { return !(*this == other); }

  // capture(layer) == *this, worked out against the live values: a layer
  // whose shape is in force as stored is compared in place, only a tweened
  // shape is built (and dropped) for the comparison.
  bool matches(DocumentLayer* layer) const;
};
