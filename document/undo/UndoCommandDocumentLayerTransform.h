#pragma once

#include <cstdint>

#include "document/undo/UndoCommand.h"
#include "effects/DocumentLayerBase.h"

class AppDocument;
class DocumentLayer;

// A layer's transform at one frame and its pivot. Undo makes the layer and
// the frame current, turns the frame into a transform key holding the stored
// values, gives the layer the stored pivot switch (and the pivot when it is
// set) and keeps what was in force before for redo.
class UndoCommandDocumentLayerTransform : public UndoCommand {
 public:
  float offset[3] = {0.0f, 0.0f, 0.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  float rotation = 0.0f;
  bool customPivot = false;
  DocumentLayerBase::Pivot pivot;
  DocumentLayer* layer = nullptr;  // kept alive by the history's order
  AppDocument* document = nullptr;
  int32_t frame = 0;

  // The transform in force at the layer's current frame, its pivot switch
  // and its pivot in force.
  UndoCommandDocumentLayerTransform(DocumentLayer* layer, AppDocument* document);

  bool finish() override { return true; }
  bool undo() override;
  bool redo() override { return undo(); }
};
