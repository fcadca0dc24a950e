#pragma once

#include <cstdint>

#include "document/undo/UndoCommand.h"

class AppDocument;

// The document's size and pixelized size, exchanged with the document's on
// every undo and redo; nothing else changes.
class UndoCommandDocumentPixelizeLevel : public UndoCommand {
 public:
  int32_t pixelWidth = 0;
  int32_t pixelHeight = 0;
  int32_t width = 0;
  int32_t height = 0;
  AppDocument* document = nullptr;

  // The document's four sizes as they are now.
  explicit UndoCommandDocumentPixelizeLevel(AppDocument* document);

  bool finish() override { return true; }
  bool undo() override;
  bool redo() override { return undo(); }
};
