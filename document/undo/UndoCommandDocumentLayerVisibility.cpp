#include "document/undo/UndoCommandDocumentLayerVisibility.h"

#include <algorithm>

#include "document/AppDocument.h"

UndoCommandDocumentLayerVisibility::UndoCommandDocumentLayerVisibility(bool flag,
                                                                       const GrowString& path,
                                                                       AppDocument* stepDocument)
    : visible(flag), layerPath(path), document(stepDocument) {}

bool UndoCommandDocumentLayerVisibility::undo() {
  DocumentLayer* layer = layerFromPath(document, layerPath);
  if (!layer || layer->frames.count == 0) return true;
  int key = std::min(std::max(layer->currentFrame, 0), layer->frames.count - 1);
  while (key > 0 && !layer->frames[key].keyVisibility) --key;
  layer->frames[key].visible = visible;
  document->setCurrentLayer(layer);
  visible = !visible;
  return true;
}
