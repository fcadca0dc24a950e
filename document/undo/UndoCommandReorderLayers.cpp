/*
 * Records the tree arrangement when built; each call records the present arrangement, rebuilds the
 * recorded one and keeps the present one for the next call.
 */
#include "document/undo/UndoCommandReorderLayers.h"

#include "document/AppDocument.h"
#include "document/undo/LayerTreeRecord.h"

UndoCommandReorderLayers::UndoCommandReorderLayers(AppDocument* stepDocument)
    : document(stepDocument) {
  recordLayerTree(document, layers, layerPaths);
}

bool UndoCommandReorderLayers::undo() {
  GrowArray<DocumentLayer*> now;
  GrowArray<GrowString> paths;
  recordLayerTree(document, now, paths);
  DocumentLayer* current = document->currentLayer;
  // With no current layer, or one whose path has at most one entry, master becomes current
  // afterwards.
  if (!current || document->getLayerPath(current).size <= 1) current = &document->master;
  unlinkLayers(document, layers);
  for (int i = 0; i < layers.count; ++i) document->insertLayerAtPath(layers[i], layerPaths[i]);
  document->setCurrentLayer(current);
  layers = now;
  layerPaths = paths;
  return true;
}
