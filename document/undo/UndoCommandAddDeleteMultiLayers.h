#pragma once

#include "document/undo/UndoCommand.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class AppDocument;
class DocumentLayer;

// A set of layers replaced by another (baking): the whole tree recorded with
// the path of every layer before the edit; finish works out which layers the
// edit added and removed. Undo and redo rebuild the recorded tree and keep
// the present one for next time. The step holds the layers absent from the
// tree.
class UndoCommandAddDeleteMultiLayers : public UndoCommand {
 public:
  AppDocument* document = nullptr;
  GrowArray<DocumentLayer*> removedLayers;  // owned, each without its children
  GrowArray<DocumentLayer*> addedLayers;
  GrowArray<GrowString> layerPaths;
  GrowArray<DocumentLayer*> layers;

  // Every layer of the tree (pre-order, the master left out) and its path.
  explicit UndoCommandAddDeleteMultiLayers(AppDocument* document);
  ~UndoCommandAddDeleteMultiLayers() override;

  bool finish() override;
  bool undo() override;
  bool redo() override { return undo(); }
};
