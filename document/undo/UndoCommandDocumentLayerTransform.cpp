/*
 * Records a layer's transform at its current frame and its pivot when built; each undo or redo
 * writes the stored values into a transform key at the current frame and then stores what the
 * layer had before, so one call alternates the two states.
 */
#include "document/undo/UndoCommandDocumentLayerTransform.h"

#include "document/AppDocument.h"

namespace {

void storeTransform(const LayerTransform& t, float offset[3], float scale[3], float& rotation) {
  offset[0] = t.offsetX;
  offset[1] = t.offsetY;
  offset[2] = t.offsetZ;
  scale[0] = t.scaleX;
  scale[1] = t.scaleY;
  scale[2] = t.scaleZ;
  rotation = t.rotation;
}

}  // namespace

UndoCommandDocumentLayerTransform::UndoCommandDocumentLayerTransform(DocumentLayer* stepLayer,
                                                                     AppDocument* stepDocument)
    : layer(stepLayer), document(stepDocument), frame(stepLayer->currentFrame) {
  storeTransform(layer->transformAtFrame(frame), offset, scale, rotation);
  customPivot = layer->customPivot;
  pivot = layer->pivotInForce();
}

bool UndoCommandDocumentLayerTransform::undo() {
  document->setCurrentLayer(layer);
  document->setCurrentFrame(frame);
  // Read before setKeyframe changes the frame, so that the next call restores what was in force
  // until now.
  const LayerTransform before = layer->transformAtFrame(-1);
  const DocumentLayerBase::Pivot pivotBefore = layer->pivotInForce();
  const bool customBefore = layer->customPivot;

  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, true);
  LayerTransform& t = layer->frames[layer->currentFrame].transform;
  t.offsetX = offset[0];
  t.offsetY = offset[1];
  t.offsetZ = offset[2];
  t.scaleX = scale[0];
  t.scaleY = scale[1];
  t.scaleZ = scale[2];
  t.rotation = rotation;
  // The stored pivot is written only when the stored switch is on; otherwise only the switch
  // changes and the layer's pivot stays.
  if (customPivot) layer->pivot = pivot;
  layer->customPivot = customPivot;

  storeTransform(before, offset, scale, rotation);
  customPivot = customBefore;
  pivot = pivotBefore;
  return true;
}
