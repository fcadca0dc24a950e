/*
 * Pushes undo steps onto the document's history for the current or a given layer: effects,
 * visibility, vector shape and transform. Each step finds its layer through the layer's path or
 * through the current layer in the tree. Visibility and transform steps are wrapped in a group,
 * and the transform group pairs an animation snapshot with the transform step.
 */
#include "document/undo/LayerUndoRecording.h"

#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "document/undo/UndoCommandAnimationChange.h"
#include "document/undo/UndoCommandDocumentLayerEffects.h"
#include "document/undo/UndoCommandDocumentLayerTransform.h"
#include "document/undo/UndoCommandDocumentLayerVector.h"
#include "document/undo/UndoCommandDocumentLayerVisibility.h"

void pushLayerEffectsUndo(AppDocument* document) {
  const GrowString path = document->getLayerPath(document->currentLayer);
  document->history.addCommand(new UndoCommandDocumentLayerEffects(path, document));
}

FrameImageDataVector* getCurrentVectorFrame(AppDocument* document) {
  DocumentLayer* layer = document->currentLayerInTree();
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_VECTOR) return nullptr;
  return dynamic_cast<FrameImageDataVector*>(layer->frameImageInForce(layer->currentFrame));
}

void AppDocument::pushLayerVisibilityUndo(DocumentLayer* layer) {
  const GrowString path = getLayerPath(layer);
  // Paths of at most one character are skipped, and no step or group is made.
  if (path.size <= 1) return;
  DocumentLayer* found = layerFromPath(this, path);
  if (!found) return;
  history.beginGroup();
  history.addCommand(new UndoCommandDocumentLayerVisibility(
      found->visibilityInForce(found->currentFrame), path, this));
  history.endGroup();
}

void AppDocument::pushVectorLayerUndo() {
  DocumentLayer* layer = currentLayerInTree();
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_VECTOR) return;
  auto* step = new UndoCommandDocumentLayerVector(layer, this);
  // When the frame in force is not a vector image the step is still added, with its shape and
  // frame left at their defaults.
  if (auto* image = dynamic_cast<FrameImageDataVector*>(
          layer->frameImageInForce(layer->currentFrame))) {
    step->shape = image->shape;
    step->frame = layer->currentFrame;
  }
  history.addCommand(step);
}

void AppDocument::pushLayerTransformUndo() {
  DocumentLayer* layer = currentLayerInTree();
  if (!layer) return;
  history.beginGroup();
  // The animation snapshot is added before the transform step, so undoing the group undoes the
  // transform first.
  history.addCommand(new UndoCommandAnimationChange(this));
  history.addCommand(new UndoCommandDocumentLayerTransform(layer, this));
  history.endGroup();
}
