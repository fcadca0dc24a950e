#pragma once

#include <cstdint>

#include "document/undo/UndoCommand.h"
#include "std_core/IntImage.h"

class AppDocument;
class DocumentLayer;
class FrameImageDataBitmap;

// The pixels a pixel edit changed in one bitmap frame. Built when the edit
// begins, with a copy of the whole frame (into a buffer of the document's
// pool, which then has the next edit's buffer made ready when this was its
// last); added when it ends, when finish
// keeps only the rectangle of changed pixels (the whole copy when nothing
// changed or the changes reach all four edges). Undo and redo exchange that
// rectangle with the frame's pixels, recompute the frame's content bounds and
// make the layer and frame current.
class UndoCommandDocumentLayerImage : public UndoCommand {
 public:
  IntImage* image = nullptr;  // owned; null when the layer was no bitmap layer
  int32_t x = 0;              // where image sits in the frame's full image
  int32_t y = 0;
  int32_t frame = 0;
  DocumentLayer* layer = nullptr;  // kept alive by the history's order
  AppDocument* document = nullptr;

  UndoCommandDocumentLayerImage(DocumentLayer* layer, AppDocument* document);
  // The pixels go back to the document's buffer pool.
  ~UndoCommandDocumentLayerImage() override;

  bool finish() override;
  bool undo() override;
  bool redo() override { return undo(); }

 private:
  // The bitmap frame image in force at `frame` with its full image rebuilt,
  // or null.
  FrameImageDataBitmap* frameImage() const;
};
