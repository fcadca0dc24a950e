/*
 * Owns a document's layer tree under a master layer and keeps the document-wide frame count, the
 * current frame and a single render cache in step with it. Layers are named by text paths of
 * space-separated child indices, which are parsed into an index list that starts with 0 for the
 * master. Most edits to the tree, the current layer or the current frame first drop the render
 * cache. Frame-count changes pad or trim every layer's records to frameCount. Rendering is handed
 * to a FrameRenderer.
 */
#include "document/DocumentLayersManager.h"

#include <cmath>
#include <cstring>

#include "document/render/FrameRenderer.h"
#include "document/LayerTree.h"
#include "std_core/ImageLimits.h"
#include "std_core/NumberText.h"
#include "std_core/QbAssert.h"

namespace {

// A path names at most this many indices; deeper trees from files would
// overflow the stack of the recursive walks.
constexpr int kMaxLayerPathIndices = DocumentLayersManager::kMaxLayerDepth;

// Scales side so that longSide maps to 32, truncated and at least 1. For example, 1080 against
// 1920 gives 18, and 10 against 1000 gives 0.32, which is raised to 1.
int32_t pixelizedSide(int32_t side, int32_t longSide) {
  const float scaled = static_cast<float>(side) * 32.0f / static_cast<float>(longSide);
  const int32_t truncated = static_cast<int32_t>(scaled);
  // A very thin document would truncate to 0 and divide by zero later.
  return truncated < 1 ? 1 : truncated;
}

bool isMasterText(const GrowString& path) { return path == GrowString("Master"); }

// Appends records (insertFrame(-1)) or removes the last ones, dropping their
// images, until the layer holds `count` records.
void bringLayerToCount(DocumentLayer* layer, int count) {
  while (layer->frames.count < count) layer->insertFrame(-1);
  // Stops at one record, which deleteFrame would not remove anyway. Each removed record's image is
  // deleted here because deleteFrame hands it out.
  while (layer->frames.count > count && layer->frames.count > 1) {
    delete layer->deleteFrame(-1).image;
  }
}

}  // namespace

DocumentLayersManager::DocumentLayersManager(int documentWidth, int documentHeight)
    : width(documentWidth), height(documentHeight), renderer_(new FrameRenderer()) {
  QB_ASSERT(imageSizeAllowed(documentWidth, documentHeight));
  // A square document takes the else branch: 500 by 500 gives pixelizedSide(500, 500) = 32 by
  // kPixelizedLongSide.
  if (width > height) {
    pixelWidth = kPixelizedLongSide;
    pixelHeight = pixelizedSide(height, width);
  } else {
    pixelWidth = pixelizedSide(width, height);
    pixelHeight = kPixelizedLongSide;
  }
}

DocumentLayersManager::~DocumentLayersManager() {
  dropRenderCache();
  previewSubstitutes.clear();
}

void DocumentLayersManager::dropRenderCache() {
  delete renderCache;
  renderCache = nullptr;
  // renderGeneration advances on every drop, while renderCacheFrame returns to -1 with the cache
  // gone.
  renderCacheFrame = -1;
  ++renderGeneration;
}

GrowString DocumentLayersManager::getLayerPath(const DocumentLayer* layer) const {
  if (layer == &master) return GrowString("Master");
  const GrowArray<int> indices = getLayerIndexPath(&master, layer);
  GrowString path("");
  for (int i = 0; i < indices.count; ++i) {
    // Indices are joined by single spaces, the form that parseLayerPath reads back.
    if (i > 0) path += ' ';
    path += GrowString(indices[i]);
  }
  return path;
}

GrowArray<int> parseLayerPath(const DocumentLayersManager*, const GrowString& path) {
  GrowArray<int> parsed;
  const char* text = path.getCString();
  // Both the text Master and an empty path name the master alone, as {0}.
  if (isMasterText(path) || text[0] == '\0') {
    parsed.add(0);
    return parsed;
  }
  // Index 0 stands for the master, so "2 0" parses to {0, 2, 0}; any bad token empties the whole
  // result.
  parsed.add(0);
  GrowString rest(text);
  while (rest.getCString()[0] != '\0') {
    const GrowString token = rest.popFirstToken();
    const char* t = token.getCString();
    double value = 0.0;
    // Whole numbers within int32 only: "1e30", "inf" and "nan" would not
    // convert, and "1.5" names no index.
    if (t[0] == '\0' || t[0] == '\n' || !qb::parseWholeDouble(t, value) ||
        !std::isfinite(value) || value != std::floor(value) || value < -2147483648.0 ||
        value > 2147483647.0 || parsed.count > kMaxLayerPathIndices) {
      parsed.clear();
      return parsed;
    }
    // Negative values pass here; layerFromPath rejects them as out of range.
    parsed.add(static_cast<int>(value));
  }
  return parsed;
}

DocumentLayer* layerFromPath(DocumentLayersManager* manager, const GrowString& path) {
  if (isMasterText(path)) return &manager->master;
  const GrowArray<int> indices = parseLayerPath(manager, path);
  if (indices.count == 0) return nullptr;
  DocumentLayer* layer = &manager->master;
  // Entry 0 is the master itself, so the walk starts at 1; any step outside a layer's children
  // yields null.
  for (int i = 1; i < indices.count; ++i) {
    const int index = indices[i];
    if (index < 0 || index >= layer->children.count) return nullptr;
    layer = layer->children[index];
  }
  return layer;
}

void DocumentLayersManager::insertLayerAtPath(DocumentLayer* layer, const GrowString& path) {
  dropRenderCache();
  const GrowArray<int> indices = parseLayerPath(this, path);
  DocumentLayer* parent = &master;
  int index = 0;
  // The last index is the insertion slot in the parent named by the steps before it. A shorter or
  // invalid path inserts under the master at index 0, and a bad step falls back to the same place.
  if (indices.count >= 2) {
    index = indices[indices.count - 1];
    for (int i = 1; i + 1 < indices.count; ++i) {
      const int step = indices[i];
      if (step < 0 || step >= parent->children.count) {
        parent = &master;
        index = 0;
        break;
      }
      parent = parent->children[step];
    }
  }
  // insertChild appends when the slot is out of range: for example, "5" under a master with 2
  // children appends.
  parent->insertChild(layer, index);
  currentLayer = layer;
}

void DocumentLayersManager::addLayer(DocumentLayer* layer, const GrowString& path) {
  insertLayerAtPath(layer, path);
  // Padding or trimming after insertion makes the new layer match the document's frame count.
  bringLayerToCount(layer, frameCount);
}

DocumentLayer* DocumentLayersManager::removeLayer(DocumentLayer* layer) {
  dropRenderCache();
  return removeChildRecursive(&master, layer);
}

void DocumentLayersManager::setCurrentLayer(DocumentLayer* layer) {
  dropRenderCache();
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  // A null layer, or one not in the tree, leaves the master current.
  currentLayer = &master;
  for (int i = 0; i < all.count; ++i) {
    if (layer && all[i] == layer) currentLayer = layer;
  }
  for (int i = 0; i < all.count; ++i) {
    // Every layer except the current one has its frame images compacted, with bitmap buffers going
    // to imageBuffers.
    if (all[i] != currentLayer) all[i]->compactFrameImages(&imageBuffers);
  }
}

DocumentLayer* createLayerCopy(DocumentLayersManager* manager, DocumentLayer* layer) {
  manager->dropRenderCache();
  DocumentLayer* parent = findParentLayer(&manager->master, layer);
  DocumentLayer* copy = cloneLayerDeep(layer);
  if (!parent) {
    manager->master.insertChild(copy, 0);
    return copy;
  }
  int index = 0;
  while (index < parent->children.count && parent->children[index] != layer) ++index;
  parent->insertChild(copy, index + 1);
  return copy;
}

void DocumentLayersManager::bringLayersToFrameCount() {
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  for (int i = 0; i < all.count; ++i) bringLayerToCount(all[i], frameCount);
}

void DocumentLayersManager::updateFrameCountFromLayers() {
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  // frameCount becomes the largest record count of any layer; since the others are then padded up
  // to it, no layer is trimmed.
  frameCount = all[0]->frames.count;
  for (int i = 1; i < all.count; ++i) {
    if (all[i]->frames.count > frameCount) frameCount = all[i]->frames.count;
  }
  bringLayersToFrameCount();
}

void DocumentLayersManager::setCurrentFrame(int frame) {
  int target = frame;
  // With frameCount 0, target becomes -1 and then 0.
  if (target > frameCount - 1) target = frameCount - 1;
  if (target < 0) target = 0;
  currentFrame = target;
  const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&master);
  // Each layer clamps the frame again to its own records.
  for (int i = 0; i < all.count; ++i) all[i]->setCurrentFrame(target);
  dropRenderCache();
}

int DocumentLayersManager::stepCurrentFrame(int delta) {
  // Summed in 64 bits so a delta near the int limits cannot overflow before clamping; for example,
  // current 3 with delta -10 gives 0.
  const long long target = static_cast<long long>(currentFrame) + delta;
  setCurrentFrame(target < 0 ? 0 : (target > frameCount - 1 ? frameCount - 1 : static_cast<int>(target)));
  return currentFrame;
}

void DocumentLayersManager::renderImage(IntImage* out, bool withDescendants, bool applyEffects,
                                        DocumentParameters parameters,
                                        DocumentLayer::FrameParameters frame, DocumentLayer* only,
                                        bool isolate) {
  renderer_->render(*this, out, withDescendants, applyEffects, parameters, frame, only, isolate);
}

DocumentLayer* DocumentLayersManager::currentLayerInTree() const {
  DocumentLayer* layer = currentLayer;
  if (!layer) return nullptr;
  // A current layer that has since left the tree reports null here rather than a detached layer.
  if (layer == &master || isDescendantOf(&master, layer)) return layer;
  return nullptr;
}
