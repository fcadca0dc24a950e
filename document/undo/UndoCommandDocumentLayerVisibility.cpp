/*
 * Looks the layer up by path on each call and writes the stored flag into the visibility key in
 * force at its current frame.
 */
#include "document/undo/UndoCommandDocumentLayerVisibility.h"

#include "document/AppDocument.h"

UndoCommandDocumentLayerVisibility::UndoCommandDocumentLayerVisibility(bool flag,
                                                                       const GrowString& path,
                                                                       AppDocument* stepDocument)
    : visible(flag), layerPath(path), document(stepDocument) {}

bool UndoCommandDocumentLayerVisibility::undo() {
  DocumentLayer* layer = layerFromPath(document, layerPath);
  const int key = layer ? layer->visibilityKeyInForce(layer->currentFrame) : -1;
  // Without a layer or a key, nothing changes, the flag is not inverted and the step still
  // succeeds.
  if (key < 0) return true;
  layer->frames[key].visible = visible;
  document->setCurrentLayer(layer);
  visible = !visible;
  return true;
}
