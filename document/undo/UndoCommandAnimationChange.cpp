/*
 * Snapshots every layer's frame records, per-frame-image flag and effects when constructed. On
 * each undo or redo it swaps these with the layers' present ones. finish compares, per layer, the
 * images referenced by the snapshot and by the layer to decide which images the step deletes.
 * Record arrays are borrowed from and returned to the document's frameRecords pool, and effects
 * are deep copies.
 */
#include "document/undo/UndoCommandAnimationChange.h"

#include <unordered_set>
#include <utility>

#include "document/AppDocument.h"
#include "document/LayerTree.h"

namespace {

GrowArray<ImageEffect*> copyEffects(const GrowArray<ImageEffect*>& source) {
  GrowArray<ImageEffect*> out;
  for (int i = 0; i < source.count; ++i) out.add(copyEffect(*source[i]));
  return out;
}

// Exchanges two arrays' storage without copying an element.
template <typename T>
void swapStorage(GrowArray<T>& a, GrowArray<T>& b) {
  // Only the three fields move, so no element is copied or destroyed.
  std::swap(a.data, b.data);
  std::swap(a.count, b.count);
  std::swap(a.capacity, b.capacity);
}

void imagesOf(const GrowArray<LayerFrame>& records, std::unordered_set<FrameImageData*>& out) {
  for (int i = 0; i < records.count; ++i)
    if (records[i].image) out.insert(records[i].image);
}

}  // namespace

UndoCommandAnimationChange::UndoCommandAnimationChange(AppDocument* stepDocument)
    : currentFrame(stepDocument->currentFrame), document(stepDocument) {
  layers = collectLayerAndDescendants(&document->master);
  // Empty slots first, filled in place: growing a list of filled lists
  // would copy every one of them at each doubling.
  for (int i = 0; i < layers.count; ++i) {
    frames.add(GrowArray<LayerFrame>());
    effects.add(GrowArray<ImageEffect*>());
    perFrameImages.add(layers[i]->perFrameImages);
  }
  for (int i = 0; i < layers.count; ++i) {
    document->frameRecords.copyInto(layers[i]->frames, frames[i]);
    effects[i] = copyEffects(layers[i]->effects);
  }
}

UndoCommandAnimationChange::~UndoCommandAnimationChange() {
  // Record arrays go back to the pool, and the images and effects the step owns are deleted.
  for (int i = 0; i < frames.count; ++i) document->frameRecords.give(frames[i]);
  for (int i = 0; i < ownedImages.count; ++i) delete ownedImages[i];
  for (int i = 0; i < effects.count; ++i)
    for (int k = 0; k < effects[i].count; ++k) delete effects[i][k];
}

bool UndoCommandAnimationChange::finish() {
  ownedImages.clear();
  documentImages.clear();
  std::unordered_set<FrameImageData*> stored, present;
  for (int i = 0; i < layers.count; ++i) {
    stored.clear();
    present.clear();
    imagesOf(frames[i], stored);
    imagesOf(layers[i]->frames, present);
    // An image referenced only by the snapshot is no longer in the document, so the step deletes
    // it. Images referenced only by the layer swap into ownedImages at undo.
    for (FrameImageData* image : stored)
      if (!present.count(image)) ownedImages.add(image);
    for (FrameImageData* image : present)
      if (!stored.count(image)) documentImages.add(image);
  }
  return true;
}

bool UndoCommandAnimationChange::undo() {
  const int32_t noted = document->currentFrame;
  GrowArray<FrameImageData*> swapped = ownedImages;
  ownedImages = documentImages;
  documentImages = swapped;
  for (int i = 0; i < layers.count; ++i) {
    DocumentLayer* layer = layers[i];
    // What setFrames(frames[i], false, flag) does, with the records
    // exchanged rather than copied: the layer's present ones are kept here.
    swapStorage(layer->frames, frames[i]);
    std::swap(layer->perFrameImages, perFrameImages[i]);
    layer->normalizeFrames(false);

    // A copy of the present effects is taken first. The layer then takes the stored list and its
    // old list is deleted, and the copy becomes the stored list for the next swap.
    GrowArray<ImageEffect*> fresh = copyEffects(layer->effects);
    GrowArray<ImageEffect*> old = layer->replaceEffects(effects[i]);
    for (int k = 0; k < old.count; ++k) delete old[k];
    swapStorage(effects[i], fresh);
  }
  document->updateFrameCountFromLayers();
  // The stored frame is applied after the frame count is rebuilt from the restored records, and
  // the frame that was current is kept for the next swap.
  document->setCurrentFrame(currentFrame);
  currentFrame = noted;
  return true;
}
