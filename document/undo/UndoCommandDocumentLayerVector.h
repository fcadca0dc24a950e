#pragma once

#include <cstdint>

#include "document/undo/UndoCommand.h"
#include "document/VectorShape.h"

class AppDocument;
class DocumentLayer;

// The shape of a vector layer's frame image in force at `frame` (-1: the
// layer's current frame), exchanged with the frame's on every undo and redo.
// The current layer and frame stay as they are.
class UndoCommandDocumentLayerVector : public UndoCommand {
 public:
  VectorShape shape;
  int32_t frame = -1;
  DocumentLayer* layer = nullptr;  // kept alive by the history's order
  AppDocument* document = nullptr;

  UndoCommandDocumentLayerVector(DocumentLayer* layer, AppDocument* document);

  bool finish() override { return true; }
  // Nothing when the layer is not a vector layer or has no frame image in
  // force; the frame's bounds are recomputed after the exchange.
  bool undo() override;
  bool redo() override { return undo(); }
};
