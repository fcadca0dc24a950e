#pragma once

#include <cstdint>

#include "effects/DocumentLayerBase.h"
#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"
#include "std_core/MatrixOld.h"

// The record the renderer hands an effect, by reference to
// ImageEffect::getFrameTransforms and by pointer to applyEffectInternal.
// Effects only read it.
struct EffectApplyParameters {
  int32_t effectIndex = 0;  // position of the effect in its layer's effect list
  int32_t width = 0;        // document size in document pixels
  int32_t height = 0;
  int32_t pixelWidth = 0;   // the document's pixelized size
  int32_t pixelHeight = 0;
  // The layer's transform at its render frame about the centre of its frame
  // image. Unscaled (document units) for getFrameTransforms; for
  // applyEffectInternal its first two rows, translation included, are
  // multiplied by image width / document width, so that it maps the layer's
  // own coordinates to pixels of the image being processed.
  MatrixOld layerMatrix;
  // The layer's render frame (may be -1, passed on unchanged) and the time.
  DocumentLayerBase::FrameParameters frame;
  DocumentLayerBase* layer = nullptr;  // the layer owning the effect
  GrowArray<LxRGBColor> palette;       // a copy of the document palette
};
