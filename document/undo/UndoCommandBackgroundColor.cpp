/*
 * Swaps the stored colour with the list's, so undo and redo share one body; when there is no list,
 * nothing happens.
 */
#include "document/undo/UndoCommandBackgroundColor.h"

#include <utility>

#include "document/AppDocument.h"

UndoCommandBackgroundColor::UndoCommandBackgroundColor(
    const LxRGBColor& stepColor, DocumentList* list,
    std::function<void(const LxRGBColor&)> onChange)
    : color(stepColor), documentList(list), colorChanged(std::move(onChange)) {}

bool UndoCommandBackgroundColor::undo() {
  if (!documentList) return true;
  std::swap(color, documentList->backgroundColor);
  if (colorChanged) colorChanged(documentList->backgroundColor);
  return true;
}
