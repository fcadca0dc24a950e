#pragma once

#include <functional>

#include "document/undo/UndoCommand.h"
#include "std_core/LxRGBColor.h"

class DocumentList;

// The workspace background colour, exchanged with the document list's on
// every undo and redo. `colorChanged` (supplied by the window that shows the
// colour) is then called with the list's new colour, to update its control
// and repaint.
class UndoCommandBackgroundColor : public UndoCommand {
 public:
  LxRGBColor color;
  DocumentList* documentList = nullptr;
  std::function<void(const LxRGBColor&)> colorChanged;

  UndoCommandBackgroundColor(const LxRGBColor& color, DocumentList* documentList,
                             std::function<void(const LxRGBColor&)> colorChanged);

  bool finish() override { return true; }
  bool undo() override;
  bool redo() override { return undo(); }
};
