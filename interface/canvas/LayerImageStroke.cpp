/*
 * Helpers around the undo step of a pixel stroke on the current layer. They find the bitmap frame
 * image to draw into; open, feed and close the document's pending image step; set or recompute
 * that image's content bounds; and report the history's position and why a layer is refused. A
 * null document makes each do nothing or return an empty value.
 */
#include "interface/canvas/LayerImageStroke.h"

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/undo/UndoCommandDocumentLayerImage.h"
#include "std_core/QbAssert.h"

FrameImageDataBitmap* currentBitmapFrameImage(AppDocument* document, bool visibleOnly) {
  if (!document) return nullptr;
  DocumentLayer* layer = document->currentLayerInTree();
  // Non-bitmap layers and non-bitmap frame images both give null, so the static_cast below only
  // ever sees a bitmap image.
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_BITMAP) return nullptr;
  if (visibleOnly && !layer->visibilityInForce(layer->currentFrame)) return nullptr;
  FrameImageData* image = layer->frameImageInForce(layer->currentFrame);
  if (!image || image->getType() != FrameImageData::TYPE_BITMAP) return nullptr;
  return static_cast<FrameImageDataBitmap*>(image);
}

void beginLayerImageUndo(AppDocument* document, UndoCommandDocumentLayerImage::Keeps keeps) {
  if (!document) return;
  // Any step left pending is recorded first, so pendingImageUndo holds at most one step and none
  // is overwritten.
  recordLayerImageUndo(document);
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer && layer->getLayerType() == DocumentLayer::TYPE_BITMAP)
    document->pendingImageUndo = new UndoCommandDocumentLayerImage(layer, document, keeps);
}

void keepLayerImageBeforeWrite(AppDocument* document, const FrameImageDataBitmap* target,
                               const IntImage::Bounds& box) {
  auto* step =
      document ? dynamic_cast<UndoCommandDocumentLayerImage*>(document->pendingImageUndo) : nullptr;
  if (step) step->keepBeforeWrite(target, box);
}

void recordLayerImageUndo(AppDocument* document) {
  if (!document || !document->pendingImageUndo) return;
  UndoCommand* pending = document->pendingImageUndo;
  // The field is cleared before the step is deleted or recorded, so it never keeps pointing at
  // either. A pending step of another command type is always recorded.
  document->pendingImageUndo = nullptr;
  auto* step = dynamic_cast<UndoCommandDocumentLayerImage*>(pending);
  if (step && step->changesNothing()) {
    delete step;
    return;
  }
  document->history.addCommand(pending);
}

void setFrameContentBoundsToFull(AppDocument* document) {
  FrameImageDataBitmap* image = currentBitmapFrameImage(document, true);
  if (!image) return;
  int width = 0, height = 0;
  if (image->fullImage) {
    width = image->fullImage->width;
    height = image->fullImage->height;
  } else if (image->compactImage) {
    // A compacted image has no full image, so its stored full size is used: a width of 100 gives
    // maxX 99. With neither image the bounds stay as they were.
    width = image->fullWidth;
    height = image->fullHeight;
  } else {
    return;
  }
  image->minX = 0;
  image->maxX = width - 1;
  image->minY = 0;
  image->maxY = height - 1;
}

void recomputeFrameContentBounds(AppDocument* document) {
  FrameImageDataBitmap* image = currentBitmapFrameImage(document, true);
  if (!image || !image->fullImage) return;
  QB_ASSERT(image->fullImage->getPixelFormat() == IntImage::INT_IMG_RGBA &&
            image->fullImage->getBitDepth() == IntImage::INT_IMG_8);
  image->updateContentBounds();
}

HistoryMark historyMarkOf(const AppDocument* document) {
  // The default mark has no pending step and counts of -1.
  if (!document) return {};
  HistoryMark mark;
  mark.pending = document->pendingImageUndo;
  mark.undoCount = document->history.undoList.count;
  mark.redoCount = document->history.redoList.count;
  mark.changeCount = document->history.changeCount;
  return mark;
}

LayerRefusal layerRefusalOf(AppDocument* document) {
  DocumentLayer* layer = document ? document->currentLayerInTree() : nullptr;
  if (!layer) return LayerRefusal::NoLayer;
  // Master is checked before visibility, so a hidden master layer still reports Master.
  if (layer == &document->master) return LayerRefusal::Master;
  if (!layer->visibilityInForce(layer->currentFrame)) return LayerRefusal::Hidden;
  if (layer->reference) return LayerRefusal::Reference;
  if (layer->getLayerType() != DocumentLayer::TYPE_BITMAP) return LayerRefusal::NotBitmap;
  return LayerRefusal::None;
}
