#include "document/undo/UndoCommandDocumentLayerImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/undo/DifferingSpan.h"
#include "document/undo/SwapBytes.h"
#include "platform/ParallelFor.h"

namespace {

size_t bytesPerSample(const IntImage& image) {
  return image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1;
}

bool sameLayout(const IntImage& a, const IntImage& b) {
  return a.pixelFormat == b.pixelFormat && a.bitDepth == b.bitDepth && a.channels == b.channels;
}

// The first and last differing pixel of each row (-1 when the row is equal).
struct RowChange {
  int first = -1;
  int last = -1;
};

// Equal 8-bit values widen (v x 257) to equal values, so images of one layout
// compare their raw bytes: the same answer as the widened comparison.
RowChange compareRawRow(const IntImage& a, const IntImage& b, int y) {
  const size_t pixelBytes = static_cast<size_t>(a.channels) * bytesPerSample(a);
  const size_t rowBytes = pixelBytes * static_cast<size_t>(a.width);
  const uint8_t* p = a.data + a.sampleOffset(0, y) * bytesPerSample(a);
  const uint8_t* q = b.data + b.sampleOffset(0, y) * bytesPerSample(b);
  RowChange change;
  size_t first = 0, last = 0;
  if (!differingSpan(p, q, rowBytes, first, last)) return change;
  change.first = static_cast<int>(first / pixelBytes);
  change.last = static_cast<int>(last / pixelBytes);
  return change;
}

// Images of different layouts: each pixel widened to 16 bits, then the
// image's channels compared (grey is the first wide sample, RGB the first
// three).
RowChange compareWideRow(const IntImage& a, const IntImage& b, int y) {
  std::vector<uint16_t> wa(static_cast<size_t>(a.width) * 4), wb(wa.size());
  a.getRowWide(0, y, a.width, wa.data());
  b.getRowWide(0, y, b.width, wb.data());
  RowChange change;
  for (int x = 0; x < a.width; ++x) {
    bool differs = false;
    for (int c = 0; c < a.channels; ++c) differs = differs || wa[x * 4 + c] != wb[x * 4 + c];
    if (!differs) continue;
    if (change.first < 0) change.first = x;
    change.last = x;
  }
  return change;
}

}  // namespace

UndoCommandDocumentLayerImage::UndoCommandDocumentLayerImage(DocumentLayer* stepLayer,
                                                             AppDocument* stepDocument,
                                                             Keeps keeps)
    : frame(stepLayer->currentFrame), layer(stepLayer), document(stepDocument), keeps_(keeps) {
  if (keeps == Keeps::TouchedArea) {
    // Nothing is copied (nor a compact frame rebuilt) until a write comes.
    if (layer->getLayerType() == DocumentLayer::TYPE_BITMAP)
      touchedFrame_ = dynamic_cast<const FrameImageDataBitmap*>(layer->frameImageInForce(frame));
    return;
  }
  FrameImageDataBitmap* bitmap = frameImage();
  if (!bitmap) return;
  const IntImage& full = *bitmap->fullImage;
  // The pool has the next frame-size buffer made ready off this path when
  // this one was its last: the next edit's copy goes into warm memory too.
  image = document->imageBuffers.takeAndPrepareNext(full.width, full.height, full.pixelFormat,
                                                    full.bitDepth);
  if (image->data)
    std::memcpy(image->data, full.data, full.sampleOffset(0, full.height) * bytesPerSample(full));
}

UndoCommandDocumentLayerImage::~UndoCommandDocumentLayerImage() {
  document->imageBuffers.give(image);
}

FrameImageDataBitmap* UndoCommandDocumentLayerImage::frameImage() const {
  if (!layer || layer->getLayerType() != DocumentLayer::TYPE_BITMAP) return nullptr;
  auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(frame));
  if (!bitmap) return nullptr;
  bitmap->rebuildFullImage(&document->imageBuffers);
  return bitmap->fullImage && bitmap->fullImage->data ? bitmap : nullptr;
}

void UndoCommandDocumentLayerImage::keepBeforeWrite(const FrameImageDataBitmap* target,
                                                    const IntImage::Bounds& box) {
  if (keeps_ != Keeps::TouchedArea || settled_ || !target || target != touchedFrame_ ||
      !target->fullImage)
    return;
  touched_.keep(*target->fullImage, box);
}

bool UndoCommandDocumentLayerImage::changesNothing() {
  if (keeps_ != Keeps::TouchedArea) return false;
  settleTouchedArea();
  return touchedBox_.width <= 0;
}

IntImage::Bounds UndoCommandDocumentLayerImage::rectangle() const {
  if (keeps_ == Keeps::TouchedArea) return touchedBox_;
  if (!image) return {};
  return {x, y, image->width, image->height};
}

size_t UndoCommandDocumentLayerImage::keptBytes() const {
  if (keeps_ == Keeps::TouchedArea) return touched_.heldBytes();
  if (!image || !image->data) return 0;
  return size_t(image->sampleOffset(0, image->height)) * bytesPerSample(*image);
}

void UndoCommandDocumentLayerImage::settleTouchedArea() {
  if (settled_) return;
  settled_ = true;
  // Nothing kept, nothing written: the frame is not even rebuilt.
  FrameImageDataBitmap* bitmap = touched_.heldTiles() > 0 ? frameImage() : nullptr;
  if (bitmap && bitmap == touchedFrame_ && touched_.fits(*bitmap->fullImage)) {
    touchedBox_ = touched_.keepChangedOnly(*bitmap->fullImage);
    x = touchedBox_.x;
    y = touchedBox_.y;
  }
  if (touchedBox_.width <= 0) touched_.clear();
}

bool UndoCommandDocumentLayerImage::finish() {
  if (keeps_ == Keeps::TouchedArea) {
    settleTouchedArea();
    return true;
  }
  FrameImageDataBitmap* bitmap = image ? frameImage() : nullptr;
  if (!bitmap) return true;
  const IntImage& full = *bitmap->fullImage;
  if (full.width != image->width || full.height != image->height ||
      full.channels != image->channels)
    return true;

  std::vector<RowChange> rows(static_cast<size_t>(full.height));
  const bool raw = sameLayout(full, *image);
  qb::parallelForRows(full.height, [&](int r) {
    rows[r] = raw ? compareRawRow(full, *image, r) : compareWideRow(full, *image, r);
  });
  int minX = full.width, maxX = -1, minY = -1, maxY = -1;
  for (int r = 0; r < full.height; ++r) {
    if (rows[r].first < 0) continue;
    if (minY < 0) minY = r;
    maxY = r;
    minX = std::min(minX, rows[r].first);
    maxX = std::max(maxX, rows[r].last);
  }
  // No change, or changes reaching all four edges: the whole copy stays.
  if (minY < 0) return true;
  if (minX <= 0 && maxX >= full.width - 1 && minY <= 0 && maxY >= full.height - 1) return true;

  IntImage* rect = new IntImage();
  rect->create(maxX - minX + 1, maxY - minY + 1, image->pixelFormat, image->bitDepth);
  image->copyRegionTo(*rect, minX, minY);
  document->imageBuffers.give(image);
  image = rect;
  x = minX;
  y = minY;
  return true;
}

bool UndoCommandDocumentLayerImage::undo() {
  const IntImage::Bounds box = rectangle();
  FrameImageDataBitmap* bitmap = box.width > 0 ? frameImage() : nullptr;
  if (!bitmap) return true;
  IntImage& full = *bitmap->fullImage;
  const bool tiles = keeps_ == Keeps::TouchedArea;
  // Tiles of another shape than the frame's have nowhere to go (the frame
  // changed shape outside the history): the step fails and is dropped.
  if (tiles && !touched_.fits(full)) return false;
  layer->setCurrentFrame(frame);
  // A pixel edit in progress on this frame keeps what this overwrites.
  auto* pending = dynamic_cast<UndoCommandDocumentLayerImage*>(document->pendingImageUndo);
  if (pending && pending != this) pending->keepBeforeWrite(bitmap, box);
  if (tiles) {
    touched_.exchange(full, box);
  } else {
    exchangeImage(full);
  }
  bitmap->updateContentBounds();
  document->setCurrentLayer(layer);
  document->setCurrentFrame(frame);
  return true;
}

void UndoCommandDocumentLayerImage::exchangeImage(IntImage& full) {
  const bool inside = x >= 0 && y >= 0 && int64_t(x) + image->width <= full.width &&
                      int64_t(y) + image->height <= full.height;
  if (sameLayout(full, *image) && inside && image->data) {
    // The rectangle's bytes exchanged in place, row by row: no new buffer.
    const size_t bps = bytesPerSample(full);
    const size_t rowBytes = static_cast<size_t>(image->width) * image->channels * bps;
    qb::parallelForRows(image->height, [&](int r) {
      swapBytes(full.data + full.sampleOffset(x, y + r) * bps,
                image->data + image->sampleOffset(0, r) * bps, rowBytes);
    });
  } else {
    IntImage* present = new IntImage(image->width, image->height, image->pixelFormat,
                                     image->bitDepth);
    full.copyRegionTo(*present, x, y);
    full.paste(*image, x, y);
    delete image;
    image = present;
  }
}
