/*
 * Captures a layer's effects, opacity and two switches by path, and swaps them with the layer's on
 * each undo or redo.
 */
#include "document/undo/UndoCommandDocumentLayerEffects.h"

#include <algorithm>
#include <utility>

#include "document/AppDocument.h"

UndoCommandDocumentLayerEffects::UndoCommandDocumentLayerEffects(const GrowString& path,
                                                                 AppDocument* stepDocument)
    : layerPath(path), document(stepDocument) {
  DocumentLayer* layer = layerFromPath(document, layerPath);
  if (!layer) return;
  for (int i = 0; i < layer->effects.count; ++i) effects.add(copyEffect(*layer->effects[i]));
  parentMasked = layer->parentMasked;
  fxToChildren = layer->fxToChildren;
  opacity = layer->opacity;
  captured_ = true;
}

UndoCommandDocumentLayerEffects::~UndoCommandDocumentLayerEffects() {
  for (int i = 0; i < effects.count; ++i) delete effects[i];
}

bool UndoCommandDocumentLayerEffects::undo() {
  DocumentLayer* layer = layerFromPath(document, layerPath);
  if (!layer || !captured_) return true;
  // replaceEffects hands back the layer's previous list, which the step now owns until the next
  // swap.
  effects = layer->replaceEffects(effects);
  const float previous = layer->opacity;
  // Clamped only on the way in: a stored 1.2 sets 1.0, while the layer's previous value is kept
  // unclamped.
  layer->opacity = std::min(std::max(opacity, 0.0f), 1.0f);
  opacity = previous;
  std::swap(parentMasked, layer->parentMasked);
  std::swap(fxToChildren, layer->fxToChildren);
  document->setCurrentLayer(layer);
  return true;
}
