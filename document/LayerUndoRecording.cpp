/*
 * Records undo steps for the current layer's effects, vector shape and transform, and for a given
 * layer's visibility, into the document history. Each recorder but the effects one rejects a layer
 * whose getLayerPath has size 1 or less. The visibility and transform steps go in a history group
 * so they undo as one; the effects and vector steps are added without a group.
 */
#include "document/LayerUndoRecording.h"

#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "document/UndoCommandAnimationChange.h"
#include "document/UndoCommandDocumentLayerEffects.h"
#include "document/UndoCommandDocumentLayerTransform.h"
#include "document/UndoCommandDocumentLayerVector.h"
#include "document/UndoCommandDocumentLayerVisibility.h"

namespace {

// The current layer when it is in the tree (the master counts), else null.
DocumentLayer* currentLayerInTree(AppDocument* document) {
  DocumentLayer* layer = document->currentLayer;
  if (!layer || document->getLayerPath(layer).size <= 1) return nullptr;
  return layer;
}

}  // namespace

void pushLayerEffectsUndo(AppDocument* document) {
  // Unlike the other recorders, this one checks neither the current layer nor its path before
  // adding the step.
  const GrowString path = document->getLayerPath(document->currentLayer);
  document->history.addCommand(new UndoCommandDocumentLayerEffects(path, document));
}

FrameImageDataVector* getCurrentVectorFrame(AppDocument* document) {
  DocumentLayer* layer = currentLayerInTree(document);
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_VECTOR) return nullptr;
  // dynamic_cast gives null when the image in force at the current frame is not vector data.
  return dynamic_cast<FrameImageDataVector*>(layer->frameImageInForce(layer->currentFrame));
}

void AppDocument::pushLayerVisibilityUndo(DocumentLayer* layer) {
  const GrowString path = getLayerPath(layer);
  if (path.size <= 1) return;
  // The path is resolved back to a layer, so the step records the visibility in force at that
  // layer's current frame.
  DocumentLayer* found = layerFromPath(this, path);
  if (!found) return;
  history.beginGroup();
  history.addCommand(new UndoCommandDocumentLayerVisibility(
      found->visibilityInForce(found->currentFrame), path, this));
  history.endGroup();
}

void AppDocument::pushVectorLayerUndo() {
  DocumentLayer* layer = currentLayerInTree(this);
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_VECTOR) return;
  auto* step = new UndoCommandDocumentLayerVector(layer, this);
  // When the frame image is not vector data, the step is still added, with neither shape nor frame
  // set.
  if (auto* image = dynamic_cast<FrameImageDataVector*>(
          layer->frameImageInForce(layer->currentFrame))) {
    step->shape = image->shape;
    step->frame = layer->currentFrame;
  }
  history.addCommand(step);
}

void AppDocument::pushLayerTransformUndo() {
  DocumentLayer* layer = currentLayerInTree(this);
  if (!layer) return;
  // The animation change goes in before the transform step, inside one group, so both are undone
  // together.
  history.beginGroup();
  history.addCommand(new UndoCommandAnimationChange(this));
  history.addCommand(new UndoCommandDocumentLayerTransform(layer, this));
  history.endGroup();
}
