#pragma once

#include "document/DocumentLayer.h"
#include "effects/ImageEffect.h"
#include "std_core/GrowArray.h"

// Walks and edits of a layer tree that need no document. Every recursive walk
// is bounded by the depth of the tree; trees read from files are at most 256
// levels deep (see parseLayerPath).

// Child indices from parent down to layer (depth first, first match), empty
// when layer is not below parent.
GrowArray<int> getLayerIndexPath(const DocumentLayer* parent, const DocumentLayer* layer);
// The layers from root down to target's parent, root first (the chain along
// getLayerIndexPath); empty when target is root or not below it. Its count is
// target's depth below root.
GrowArray<DocumentLayer*> findLayerAncestors(DocumentLayer* root, const DocumentLayer* target);
// Removes every occurrence of layer below parent (with its own subtree);
// returns layer when it was removed anywhere, else null.
DocumentLayer* removeChildRecursive(DocumentLayer* parent, DocumentLayer* layer);
// The layer whose children hold layer, or null.
DocumentLayer* findParentLayer(DocumentLayer* root, const DocumentLayer* layer);
// Whether layer lies anywhere below ancestor.
bool isDescendantOf(const DocumentLayer* ancestor, const DocumentLayer* layer);
// layer, then every layer below it in pre-order (children in index order).
GrowArray<DocumentLayer*> collectLayerAndDescendants(DocumentLayer* layer);
// Every layer below the given children, each before its own children.
GrowArray<DocumentLayer*> collectDescendants(const GrowArray<DocumentLayer*>& children);
// A detached deep copy: the layer's clone with copies of its children (in
// order) and effects, its settings and its frame keys, visibility and
// transforms. Every copied layer gets a fresh id.
DocumentLayer* cloneLayerDeep(const DocumentLayer* layer);
// Inserts at index when 0 <= index <= the list's count, else appends.
void insertLayerEffect(GrowArray<ImageEffect*>& effects, ImageEffect* effect, int index);
void insertLayerEffect(DocumentLayer* layer, ImageEffect* effect, int index);
