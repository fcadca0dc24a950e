#include "document/undo/UndoCommandAddDeleteMultiLayers.h"

#include <unordered_set>

#include "document/AppDocument.h"
#include "document/undo/LayerTreeRecord.h"

UndoCommandAddDeleteMultiLayers::UndoCommandAddDeleteMultiLayers(AppDocument* stepDocument)
    : document(stepDocument) {
  recordLayerTree(document, layers, layerPaths);
}

UndoCommandAddDeleteMultiLayers::~UndoCommandAddDeleteMultiLayers() {
  // A held layer may still list held children; each is deleted on its own.
  for (int i = 0; i < removedLayers.count; ++i) removedLayers[i]->children.clear();
  for (int i = 0; i < removedLayers.count; ++i) delete removedLayers[i];
}

bool UndoCommandAddDeleteMultiLayers::finish() {
  GrowArray<DocumentLayer*> now;
  GrowArray<GrowString> paths;
  recordLayerTree(document, now, paths);
  const std::unordered_set<DocumentLayer*> before(layers.data, layers.data + layers.count);
  const std::unordered_set<DocumentLayer*> after(now.data, now.data + now.count);
  addedLayers.clear();
  removedLayers.clear();
  for (int i = 0; i < now.count; ++i)
    if (!before.count(now[i])) addedLayers.add(now[i]);
  for (int i = 0; i < layers.count; ++i)
    if (!after.count(layers[i])) removedLayers.add(layers[i]);
  return true;
}

bool UndoCommandAddDeleteMultiLayers::undo() {
  GrowArray<DocumentLayer*> now;
  GrowArray<GrowString> paths;
  recordLayerTree(document, now, paths);
  unlinkLayers(document, now);
  // Recorded layers now outside the tree (a baked layer taken out with its
  // subtree) may still list their old children, which are rebuilt from their
  // own paths below: without emptying those lists they would be linked twice.
  for (int i = 0; i < layers.count; ++i) layers[i]->children.clear();
  document->master.children.clear();
  for (int i = 0; i < layers.count; ++i) document->addLayer(layers[i], layerPaths[i]);
  layers = now;
  layerPaths = paths;
  GrowArray<DocumentLayer*> swapped = removedLayers;
  removedLayers = addedLayers;
  addedLayers = swapped;
  return true;
}
