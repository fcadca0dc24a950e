/*
 * Swaps a stored vector shape with the shape of a vector layer's frame image, so one call serves
 * both undo and redo; it reports success even when nothing is swapped.
 */
#include "document/undo/UndoCommandDocumentLayerVector.h"

#include <utility>

#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"

UndoCommandDocumentLayerVector::UndoCommandDocumentLayerVector(DocumentLayer* stepLayer,
                                                               AppDocument* stepDocument)
    : layer(stepLayer), document(stepDocument) {}

bool UndoCommandDocumentLayerVector::undo() {
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_VECTOR) return true;
  auto* image = dynamic_cast<FrameImageDataVector*>(
      layer->frameImageInForce(frame == -1 ? layer->currentFrame : frame));
  if (!image) return true;
  std::swap(shape, image->shape);
  image->computeBounds();
  return true;
}
