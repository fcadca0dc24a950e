/*
 * Records every layer below the master with its path into two parallel lists, and takes a set of
 * layers out of the tree.
 */
#include "document/undo/LayerTreeRecord.h"

#include "document/DocumentLayersManager.h"
#include "document/LayerTree.h"

void recordLayerTree(DocumentLayersManager* manager, GrowArray<DocumentLayer*>& layers,
                     GrowArray<GrowString>& paths) {
  const GrowArray<DocumentLayer*> all = collectDescendants(manager->master.children);
  for (int i = 0; i < all.count; ++i) {
    layers.add(all[i]);
    paths.add(manager->getLayerPath(all[i]));
  }
}

void unlinkLayers(DocumentLayersManager* manager, const GrowArray<DocumentLayer*>& layers) {
  for (int i = 0; i < layers.count; ++i) manager->removeLayer(layers[i]);
  // Runs only after every removal, so no removal sees an emptied child list.
  for (int i = 0; i < layers.count; ++i) layers[i]->children.clear();
}
