/*
 * Moves one layer between the tree and the step. Undo and redo both toggle: a held layer is put
 * back at its path, otherwise the layer found at the path is taken out.
 */
#include "document/undo/UndoCommandAddDeleteDocumentLayer.h"

#include "document/AppDocument.h"

UndoCommandAddDeleteDocumentLayer::UndoCommandAddDeleteDocumentLayer(AppDocument* stepDocument)
    : document(stepDocument) {}

UndoCommandAddDeleteDocumentLayer::~UndoCommandAddDeleteDocumentLayer() { delete removedLayer; }

void UndoCommandAddDeleteDocumentLayer::setLayerPath(const GrowString& path) {
  delete removedLayer;
  removedLayer = nullptr;
  layerPath = path;
}

bool UndoCommandAddDeleteDocumentLayer::undo() {
  if (removedLayer) {
    DocumentLayer* layer = removedLayer;
    // Cleared before the layer is added back, so the destructor cannot delete a layer that is now
    // in the tree.
    removedLayer = nullptr;
    document->addLayer(layer, GrowString(layerPath));
    document->setCurrentLayer(layer);
    return true;
  }
  // removeLayer answers null for the master, which is never a child.
  DocumentLayer* layer = layerFromPath(document, layerPath);
  removedLayer = layer ? document->removeLayer(layer) : nullptr;
  return true;
}
