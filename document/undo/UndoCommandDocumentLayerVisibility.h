#pragma once

#include "document/undo/UndoCommand.h"
#include "std_core/GrowString.h"

class AppDocument;

// A toggle of a layer's visibility: undo and redo give the visibility key in
// force at the layer's current frame the stored flag, make the layer current
// and invert the flag for next time. The layer is looked up by path.
class UndoCommandDocumentLayerVisibility : public UndoCommand {
 public:
  bool visible = true;
  GrowString layerPath;
  AppDocument* document = nullptr;

  UndoCommandDocumentLayerVisibility(bool visible, const GrowString& path, AppDocument* document);

  bool finish() override { return true; }
  bool undo() override;
  bool redo() override { return undo(); }
};
