/*
 * Recursive depth-first walks over the children arrays of a layer tree that locate, collect,
 * unlink and deep-copy layers, plus an effect-list insert. getLayerIndexPath is the base that
 * findLayerAncestors follows index by index; the other walks recurse on their own.
 * removeChildRecursive only takes pointers out of children arrays and deletes nothing.
 */
#include "document/LayerTree.h"

GrowArray<int> getLayerIndexPath(const DocumentLayer* parent, const DocumentLayer* layer) {
  GrowArray<int> path;
  for (int i = 0; i < parent->children.count; ++i) {
    const DocumentLayer* child = parent->children[i];
    if (child == layer) {
      path.add(i);
      return path;
    }
    // Each child's whole subtree is searched before the next child, so the first match in index
    // order wins. Example: a layer at parent->children[2]->children[0] gives [2, 0]. A non-empty
    // result from below means the layer lies in this child's subtree.
    GrowArray<int> below = getLayerIndexPath(child, layer);
    if (below.count > 0) {
      path.add(i);
      path.append(below);
      return path;
    }
  }
  return path;
}

GrowArray<DocumentLayer*> findLayerAncestors(DocumentLayer* root, const DocumentLayer* target) {
  const GrowArray<int> path = getLayerIndexPath(root, target);
  GrowArray<DocumentLayer*> chain;
  DocumentLayer* layer = root;
  // The loop adds the current layer before following its index, so target itself is never added.
  // With an empty path (target is root or absent) nothing is added.
  for (int i = 0; i < path.count; ++i) {
    chain.add(layer);
    layer = layer->children[path[i]];
  }
  return chain;
}

DocumentLayer* removeChildRecursive(DocumentLayer* parent, DocumentLayer* layer) {
  DocumentLayer* removed = nullptr;
  const int before = parent->children.count;
  // removeAll drops every direct occurrence, and the count comparison tells whether there was any.
  parent->children.removeAll(layer);
  if (parent->children.count != before) removed = layer;
  // The walk goes on after a match, so occurrences deeper in other subtrees are unlinked too. The
  // removed layer's own subtree is no longer in the list and is not walked.
  for (int i = 0; i < parent->children.count; ++i) {
    if (removeChildRecursive(parent->children[i], layer)) removed = layer;
  }
  return removed;
}

DocumentLayer* findParentLayer(DocumentLayer* root, const DocumentLayer* layer) {
  for (int i = 0; i < root->children.count; ++i) {
    DocumentLayer* child = root->children[i];
    // Returns the parent of the first match in depth-first order.
    if (child == layer) return root;
    if (DocumentLayer* found = findParentLayer(child, layer)) return found;
  }
  return nullptr;
}

bool isDescendantOf(const DocumentLayer* ancestor, const DocumentLayer* layer) {
  for (int i = 0; i < ancestor->children.count; ++i) {
    const DocumentLayer* child = ancestor->children[i];
    if (child == layer || isDescendantOf(child, layer)) return true;
  }
  return false;
}

namespace {

void appendDescendants(GrowArray<DocumentLayer*>& out, const GrowArray<DocumentLayer*>& children) {
  for (int i = 0; i < children.count; ++i) {
    out.add(children[i]);
    appendDescendants(out, children[i]->children);
  }
}

}  // namespace

GrowArray<DocumentLayer*> collectDescendants(const GrowArray<DocumentLayer*>& children) {
  GrowArray<DocumentLayer*> out;
  appendDescendants(out, children);
  return out;
}

GrowArray<DocumentLayer*> collectLayerAndDescendants(DocumentLayer* layer) {
  GrowArray<DocumentLayer*> out;
  out.add(layer);
  appendDescendants(out, layer->children);
  return out;
}

DocumentLayer* cloneLayerDeep(const DocumentLayer* layer) {
  DocumentLayer* copy = layer->clone(true);
  for (int i = 0; i < layer->children.count; ++i) copy->children.add(cloneLayerDeep(layer->children[i]));
  for (int i = 0; i < layer->effects.count; ++i) copy->effects.add(copyEffect(*layer->effects[i]));
  copy->perFrameImages = layer->perFrameImages;
  copy->collapsed = layer->collapsed;
  copy->parentMasked = layer->parentMasked;
  copy->fxToChildren = layer->fxToChildren;
  copy->opacity = layer->opacity;
  copy->reference = layer->reference;
  copy->customPivot = layer->customPivot;
  copy->tweening = layer->tweening;
  copy->blendMode = layer->blendMode;
  copy->currentFrame = layer->currentFrame;
  copy->pivot = layer->pivot;
  // Keys, visibility and transforms are copied record by record only when clone gave the same
  // frame count. Images are left as clone made them.
  if (copy->frames.count == layer->frames.count) {
    for (int i = 0; i < copy->frames.count; ++i) {
      LayerFrame& to = copy->frames[i];
      const LayerFrame& from = layer->frames[i];
      to.keyTransform = from.keyTransform;
      to.keyVisibility = from.keyVisibility;
      to.keyImage = from.keyImage;
      to.visible = from.visible;
      to.transform = from.transform;
    }
  } else {
    // A master's copy has one frame: keep the transform shown now.
    const LayerTransform shown = layer->transformAtFrame(-1);
    const int at = copy->currentFrame;
    // When the copy's current frame is outside its frames, no transform key is set and the shown
    // transform is dropped.
    if (at >= 0 && at < copy->frames.count) {
      copy->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, at, true);
      copy->frames[at].transform = shown;
    }
  }
  copy->setCurrentFrame(layer->currentFrame);
  return copy;
}

void insertLayerEffect(GrowArray<ImageEffect*>& effects, ImageEffect* effect, int index) {
  if (index >= 0 && index <= effects.count) {
    effects.insert(index, effect);
  } else {
    effects.add(effect);
  }
}

void insertLayerEffect(DocumentLayer* layer, ImageEffect* effect, int index) {
  insertLayerEffect(layer->effects, effect, index);
}
