#pragma once

#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"

class DocumentLayersManager;
class DocumentLayer;

// The tree as the layer-set and reorder steps record it: every layer below
// the master in pre-order (each before its children, children in index
// order) and the path of each, appended to the two lists.
void recordLayerTree(DocumentLayersManager* manager, GrowArray<DocumentLayer*>& layers,
                     GrowArray<GrowString>& paths);
// Takes each listed layer out of the tree, then empties each one's list of
// children (the layers stay alive: their owner is the caller).
void unlinkLayers(DocumentLayersManager* manager, const GrowArray<DocumentLayer*>& layers);
