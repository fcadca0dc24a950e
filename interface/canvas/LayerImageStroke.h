#pragma once

#include <cstdint>

#include "document/undo/UndoCommandDocumentLayerImage.h"
#include "std_core/IntImage.h"

class AppDocument;
class DocumentLayer;
class FrameImageDataBitmap;

// The bracket around a pixel stroke of the canvas tools, on the document's
// current layer when it is in the tree (currentLayerInTree):
//   press:   beginLayerImageUndo, then setFrameContentBoundsToFull;
//   moves:   draw into the frame image in force (announcing each write with
//            keepLayerImageBeforeWrite when the step keeps the touched area);
//   release: recomputeFrameContentBounds (or bounds kept exact otherwise),
//            then recordLayerImageUndo.
// Each does nothing when its conditions are not met and reports nothing;
// refusing with a message is the calling tool's business. A null document
// does nothing.

// Hands any pending image step to the history (recordLayerImageUndo),
// whatever the current layer; then opens a new pending step keeping `keeps`
// when the current layer is a bitmap layer, visible or not.
void beginLayerImageUndo(
    AppDocument* document,
    UndoCommandDocumentLayerImage::Keeps keeps = UndoCommandDocumentLayerImage::Keeps::WholeFrame);

// Before a write into target inside box (its full image's pixels): the
// pending image step keeps what is there (see
// UndoCommandDocumentLayerImage::keepBeforeWrite). Nothing without one.
void keepLayerImageBeforeWrite(AppDocument* document, const FrameImageDataBitmap* target,
                               const IntImage::Bounds& box);

// Hands the pending image step, when there is one, to the history, which
// records it; a step keeping the touched area whose edit changed no pixel
// is deleted instead, leaving the history and its count of changes as they
// were. The pending field is cleared either way.
void recordLayerImageUndo(AppDocument* document);

// For a visible bitmap current layer: the frame image in force counts as
// content everywhere (0 .. width - 1, 0 .. height - 1 of its full image, or of
// the stored full size while it is compacted) until the stroke ends.
void setFrameContentBoundsToFull(AppDocument* document);

// For a visible bitmap current layer whose frame image in force has its full
// image: the bounds of the pixels with alpha other than 0 (all -1 without).
void recomputeFrameContentBounds(AppDocument* document);

// The bitmap frame image in force of the current layer when that layer is a
// bitmap layer in the tree and, with `visibleOnly`, visible at its current
// frame; null otherwise.
FrameImageDataBitmap* currentBitmapFrameImage(AppDocument* document, bool visibleOnly);

// Where a document's undo history stands: the step in progress and the
// counts that every recorded, undone or redone step changes. A tool that
// keeps pixels or facts about a frame image across moves compares it to the
// one it took, and trusts what it kept only while nothing changed.
struct HistoryMark {
  const void* pending = nullptr;
  int32_t undoCount = -1;
  int32_t redoCount = -1;
  int32_t changeCount = 0;
  bool operator==(const HistoryMark& o) const {
    return pending == o.pending && undoCount == o.undoCount && redoCount == o.redoCount &&
           changeCount == o.changeCount;
  }
  bool operator!=(const HistoryMark& o) const { return !(*this == o); }
};
// The mark of the document's history now; a null document gives the empty mark.
HistoryMark historyMarkOf(const AppDocument* document);

// Why a pixel-writing tool refuses the current layer at the end of a stroke,
// the first that applies in this order; None when it may paint there.
enum class LayerRefusal {
  None,
  NoLayer,    // no current layer in the tree
  Master,
  Hidden,     // not visible at its current frame
  Reference,
  NotBitmap,
};
LayerRefusal layerRefusalOf(AppDocument* document);
