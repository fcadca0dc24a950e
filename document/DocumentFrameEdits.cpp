// The document's timeline edits, each recorded for undo.
#include <algorithm>

#include "document/AppDocument.h"
#include "document/LayerTree.h"
#include "document/undo/LayerUndoRecording.h"
#include "document/undo/UndoCommandAnimationChange.h"

namespace {

bool historyHoldsSteps(const UndoHistory& history) {
  return history.undoList.count > 0 || history.redoList.count > 0 || history.groupDepth > 0;
}

}  // namespace

void AppDocument::setFrameCount(int count, bool withUndo) {
  if (count < 1) count = 1;
  dropRenderCache();
  // Older steps may share the records a shrink drops: those images then
  // belong to a snapshot, never to the delete below.
  if (!withUndo && !historyHoldsSteps(history)) {
    frameCount = count;
    bringLayersToFrameCount();
    return;
  }
  UndoCommandAnimationChange* step = new UndoCommandAnimationChange(this);
  frameCount = count;
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  for (int i = 0; i < all.count; ++i) {
    DocumentLayer* layer = all[i];
    while (layer->frames.count < count) layer->insertFrame(-1);
    // The removed images stay with the snapshot.
    while (layer->frames.count > count && layer->frames.count > 1) layer->deleteFrame(-1);
  }
  // Added after the change, so that it tells apart the images dropped and
  // those made.
  history.addCommand(step);
}

void AppDocument::insertFrame(int index) {
  dropRenderCache();
  UndoCommandAnimationChange* step = new UndoCommandAnimationChange(this);
  frameCount = (index > frameCount ? index : frameCount) + 1;
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  for (int i = 0; i < all.count; ++i) all[i]->insertFrame(index);
  history.addCommand(step);
}

void deleteFrameInLayers(int32_t counts[2], int index, const GrowArray<DocumentLayer*>& layers) {
  // Below -1 no layer removes a record, so the count stays too.
  if (index >= -1) {
    for (int i = 0; i < layers.count; ++i) layers[i]->deleteFrame(index);
    if (index < counts[0]) --counts[0];
  }
  if (counts[0] < 1) counts[0] = 1;
  if (counts[1] > counts[0] - 1) counts[1] = counts[0] - 1;
  if (counts[1] < 0) counts[1] = 0;
  for (int i = 0; i < layers.count; ++i) layers[i]->setCurrentFrame(counts[1]);
}

void AppDocument::deleteFrame(int index) {
  dropRenderCache();
  UndoCommandAnimationChange* step = new UndoCommandAnimationChange(this);
  int32_t counts[2] = {frameCount, currentFrame};
  deleteFrameInLayers(counts, index, collectLayerAndDescendants(&master));
  frameCount = counts[0];
  currentFrame = counts[1];
  history.addCommand(step);
}

void AppDocument::duplicateFrame(int index) {
  if (index < 0 || index >= frameCount) return;
  dropRenderCache();
  history.beginGroup();
  pushLayerEffectsUndo(this);
  UndoCommandAnimationChange* step = new UndoCommandAnimationChange(this);
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  for (int i = 0; i < all.count; ++i) {
    DocumentLayer* layer = all[i];
    if (layer->frames.count <= index) continue;
    LayerFrame copy = layer->frames[index];
    if (copy.image) copy.image = copy.image->clone(true);
    layer->frames.insert(index + 1, copy);
    // Later keyframes keep their frames: only a key at the copied frame
    // gets a twin (every effect, for frame 0).
    for (int e = 0; e < layer->effects.count; ++e) {
      ImageEffect* effect = layer->effects[e];
      bool keyed = index == 0;
      for (const EffectKeyframe& k : effect->keyframes) keyed = keyed || k.frame == index;
      if (keyed) effect->setKeyframe(index + 1, true, effect->getParamsAtFrame(index));
    }
    layer->normalizeFrames(false);
  }
  updateFrameCountFromLayers();
  history.addCommand(step);
  history.endGroup();
}

namespace {

// Frame k's index after frame `from` moves to index `to` of the others.
int32_t movedFrameIndex(int32_t k, int from, int to) {
  if (k == from) return to;
  if (from < to && k > from && k <= to) return k - 1;
  if (to < from && k >= to && k < from) return k + 1;
  return k;
}

// The effect's keyframes follow their frames; keyframe 0 is kept (from what
// was in force at old frame 1 when frame 0 moves away alone).
void moveEffectKeyframes(ImageEffect* effect, int from, int to) {
  bool keyed = from == 0;
  for (const EffectKeyframe& k : effect->keyframes) keyed = keyed || k.frame == from;
  if (!keyed) return;
  EffectKeyframe first;
  first.frame = 0;
  first.enabled = effect->isEnabledAtFrame(1);
  first.params = effect->getParamsAtFrame(1);
  for (EffectKeyframe& k : effect->keyframes) k.frame = movedFrameIndex(k.frame, from, to);
  std::stable_sort(effect->keyframes.begin(), effect->keyframes.end(),
                   [](const EffectKeyframe& a, const EffectKeyframe& b) { return a.frame < b.frame; });
  if (effect->keyframes.empty() || effect->keyframes[0].frame != 0) {
    effect->keyframes.insert(effect->keyframes.begin(), first);
  }
}

}  // namespace

void AppDocument::moveFrame(int from, int to) {
  if (from < 0 || to < 0 || from >= frameCount || to >= frameCount || from == to) return;
  dropRenderCache();
  UndoCommandAnimationChange* step = new UndoCommandAnimationChange(this);
  // The record that lands on frame 0 becomes a key of every kind there.
  const int toFirst = to == 0 ? from : (from == 0 ? 1 : -1);
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  for (int i = 0; i < all.count; ++i) {
    DocumentLayer* layer = all[i];
    if (layer->frames.count <= std::max(from, to)) continue;
    if (toFirst >= 0) {
      LayerFrame& record = layer->frames[toFirst];
      if (!record.keyTransform) record.transform = layer->transformAtFrame(toFirst);
      if (!record.keyVisibility) record.visible = layer->visibilityInForce(toFirst);
      if (!record.keyImage && !layer->perFrameImages) {
        // The record's own image, if any, stays with the snapshot.
        const FrameImageData* inForce = layer->frameImageInForce(toFirst);
        record.image = inForce ? inForce->clone(true) : nullptr;
      }
      record.keyTransform = record.keyVisibility = record.keyImage = true;
    }
    const LayerFrame moved = layer->frames[from];
    layer->frames.removeAt(from);
    layer->frames.insert(to, moved);
    for (int e = 0; e < layer->effects.count; ++e) moveEffectKeyframes(layer->effects[e], from, to);
    layer->normalizeFrames(false);
  }
  history.addCommand(step);
}

void AppDocument::toggleLayerKeyframe(DocumentLayer* layer, int kind, bool on,
                                      bool copyExisting) {
  if (!layer) return;
  dropRenderCache();
  if (kind == DocumentLayer::KEY_EFFECTS) {
    // The effects step holds copies taken now; it needs no comparison.
    pushLayerEffectsUndo(this);
    layer->setKeyframe(kind, on, -1, copyExisting);
    return;
  }
  UndoCommandAnimationChange* step = new UndoCommandAnimationChange(this);
  // An image taken out by clearing an image key stays with the snapshot.
  layer->setKeyframe(kind, on, -1, copyExisting);
  history.addCommand(step);
}
