#pragma once

#include "document/undo/UndoCommand.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class AppDocument;
class DocumentLayer;

// Layers moved or reparented by a drag: every layer of the tree and its path
// before the move. Undo and redo put the recorded layers back at their
// recorded paths (frame records untouched), keep the current layer, and keep
// the present arrangement for next time. Owns nothing.
class UndoCommandReorderLayers : public UndoCommand {
 public:
  AppDocument* document = nullptr;
  GrowArray<DocumentLayer*> layers;
  GrowArray<GrowString> layerPaths;

  explicit UndoCommandReorderLayers(AppDocument* document);

  bool finish() override { return true; }
  bool undo() override;
  bool redo() override { return undo(); }
};
