/*
 * Swapping the four stored sizes with the document's means undo restores the old sizes while
 * keeping the new ones for redo, and redo does the reverse.
 */
#include "document/undo/UndoCommandDocumentPixelizeLevel.h"

#include <utility>

#include "document/AppDocument.h"

UndoCommandDocumentPixelizeLevel::UndoCommandDocumentPixelizeLevel(AppDocument* stepDocument)
    : pixelWidth(stepDocument->pixelWidth),
      pixelHeight(stepDocument->pixelHeight),
      width(stepDocument->width),
      height(stepDocument->height),
      document(stepDocument) {}

bool UndoCommandDocumentPixelizeLevel::undo() {
  std::swap(pixelWidth, document->pixelWidth);
  std::swap(pixelHeight, document->pixelHeight);
  std::swap(width, document->width);
  std::swap(height, document->height);
  return true;
}
