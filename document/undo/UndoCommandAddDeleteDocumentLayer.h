#pragma once

#include "document/undo/UndoCommand.h"
#include "std_core/GrowString.h"

class AppDocument;
class DocumentLayer;

// One layer added to or deleted from the tree. While the layer is out of the
// tree the step holds it (with its subtree) and `layerPath` says where it
// belongs; otherwise `layerPath` names it in the tree. Undo and redo move it
// between the two.
class UndoCommandAddDeleteDocumentLayer : public UndoCommand {
 public:
  AppDocument* document = nullptr;
  GrowString layerPath;
  DocumentLayer* removedLayer = nullptr;  // owned

  explicit UndoCommandAddDeleteDocumentLayer(AppDocument* document);
  ~UndoCommandAddDeleteDocumentLayer() override;

  // Deletes any layer held, then takes the path.
  void setLayerPath(const GrowString& path);

  bool finish() override { return true; }
  // A held layer goes back in at the path (with the document's frame count)
  // and becomes current; otherwise the layer at the path is taken out and
  // held (nothing when the path names none, or names the master).
  bool undo() override;
  bool redo() override { return undo(); }
};
