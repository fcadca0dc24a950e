/*
 * Keeps a bitmap frame image's inclusive content bounds (minX, maxX, minY, maxY) current through a
 * brush stroke. startStroke records the bounds at the press. beginWrite gives them back, or calls
 * updateContentBounds when the image or the history mark has changed. afterWrite widens them for
 * adding writes and rescans when a clearing write reaches an edge. endStroke runs beginWrite once
 * more on the current image. Bounds count as none when minX or minY is negative or a max lies
 * below its min.
 */
#include "interface/canvas/StrokeContentBounds.h"

#include <algorithm>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/PaintBrushBasic.h"

AlphaWrite alphaWriteOf(bool fill, int32_t brushType, float colorAlpha) {
  // Only a segment (fill false) keeps or clears by its brush type; a fill always falls through to
  // the colour's alpha.
  if (!fill && brushType == BRUSH_MASKED) return AlphaWrite::Keeps;
  if (!fill && brushType == BRUSH_ERASE) return AlphaWrite::Clears;
  // The byte the brush writes for alpha: 256 wraps to 0.
  return brushColorByte(colorAlpha) != 0 ? AlphaWrite::Adds : AlphaWrite::Clears;
}

void unitedContentBounds(int32_t bounds[4], const IntImage::Bounds& box) {
  if (box.width <= 0 || box.height <= 0) return;
  const int32_t x1 = box.x + box.width - 1, y1 = box.y + box.height - 1;
  // Bounds that hold nothing are replaced by the box instead of being merged, because a min with
  // -1 would keep -1. Example: all -1 with box {3, 4, 2, 2} gives 3, 4, 4, 5.
  if (bounds[0] < 0 || bounds[1] < bounds[0] || bounds[2] < 0 || bounds[3] < bounds[2]) {
    bounds[0] = box.x;
    bounds[1] = x1;
    bounds[2] = box.y;
    bounds[3] = y1;
    return;
  }
  bounds[0] = std::min(bounds[0], box.x);
  bounds[1] = std::max(bounds[1], x1);
  bounds[2] = std::min(bounds[2], box.y);
  bounds[3] = std::max(bounds[3], y1);
}

bool boxMeetsBoundsEdge(const int32_t bounds[4], const IntImage::Bounds& box) {
  if (box.width <= 0 || box.height <= 0) return false;
  if (bounds[0] < 0 || bounds[1] < bounds[0] || bounds[2] < 0 || bounds[3] < bounds[2])
    return false;  // nothing to clear
  const int32_t x0 = box.x, x1 = box.x + box.width - 1;
  const int32_t y0 = box.y, y1 = box.y + box.height - 1;
  const bool rows = y0 <= bounds[3] && y1 >= bounds[2];
  const bool columns = x0 <= bounds[1] && x1 >= bounds[0];
  if (!rows || !columns) return false;
  // Example: with x bounds 10..20, a box spanning x 12..14 that lies inside on y gives false,
  // while one spanning 18..22 meets maxX and gives true.
  return x0 <= bounds[0] || x1 >= bounds[1] || y0 <= bounds[2] || y1 >= bounds[3];
}

void StrokeContentBounds::restart() {
  image_ = nullptr;
  startBoundsHeld_ = false;
  strokeOpen_ = false;
}

void StrokeContentBounds::startStroke(AppDocument* document) {
  // A stroke whose release never came may have left its press's full
  // bounds: those are scanned rather than kept.
  FrameImageDataBitmap* image = strokeOpen_ ? nullptr : currentBitmapFrameImage(document, true);
  strokeOpen_ = true;
  image_ = image;
  mark_ = historyMarkOf(document);
  // Bounds are held only when an image was found; beginWrite gives them back at most once.
  startBoundsHeld_ = image != nullptr;
  if (image) {
    startBounds_[0] = image->minX;
    startBounds_[1] = image->maxX;
    startBounds_[2] = image->minY;
    startBounds_[3] = image->maxY;
  }
}

void StrokeContentBounds::beginWrite(FrameImageDataBitmap* image, AppDocument* document) {
  const HistoryMark mark = historyMarkOf(document);
  // A different image or history mark means the image's current bounds were not tracked here, so
  // they are rescanned. Otherwise the fields already hold what afterWrite left, or the press
  // bounds are given back.
  if (image != image_ || mark != mark_) {
    image->updateContentBounds();
  } else if (startBoundsHeld_) {
    image->minX = startBounds_[0];
    image->maxX = startBounds_[1];
    image->minY = startBounds_[2];
    image->maxY = startBounds_[3];
  }
  // Cleared so that later writes keep the bounds afterWrite produced rather than going back to the
  // press bounds.
  startBoundsHeld_ = false;
  image_ = image;
  mark_ = mark;
}

void StrokeContentBounds::endStroke(AppDocument* document) {
  strokeOpen_ = false;
  FrameImageDataBitmap* image = currentBitmapFrameImage(document, true);
  // Only an image that holds its full image is made exact here.
  if (image && image->fullImage) beginWrite(image, document);
}

void StrokeContentBounds::afterWrite(FrameImageDataBitmap* image, AlphaWrite kind,
                                     const IntImage::Bounds& box) {
  int32_t bounds[4] = {image->minX, image->maxX, image->minY, image->maxY};
  // A Keeps write, and a Clears write that misses the edges, leave the bounds as they are.
  if (kind == AlphaWrite::Clears && boxMeetsBoundsEdge(bounds, box)) {
    image->updateContentBounds();
  } else if (kind == AlphaWrite::Adds) {
    unitedContentBounds(bounds, box);
    image->minX = bounds[0];
    image->maxX = bounds[1];
    image->minY = bounds[2];
    image->maxY = bounds[3];
  }
}
