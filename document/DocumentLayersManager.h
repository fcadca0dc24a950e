#pragma once

#include <cstdint>
#include <memory>

#include "document/DocumentLayer.h"
#include "document/undo/ImageBufferPool.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

class FrameRenderer;

// While a tool previews an edit, the renderer draws `substitute`'s frame image
// in place of `replaced`'s own.
struct LayerSubstitute {
  DocumentLayer* substitute = nullptr;
  DocumentLayer* replaced = nullptr;
  bool operator==(const LayerSubstitute& o) const {
    return substitute == o.substitute && replaced == o.replaced;
  }
};

// The layer tree and animation state of a document. The master is embedded
// and owns the whole tree. Every change of the tree or of the current frame
// drops the render cache.
class DocumentLayersManager {
 public:
  static constexpr int kPixelizedLongSide = 32;
  // The most indices a layer path holds: no layer lies deeper below the
  // master, or its path could not be read back by undo steps and files.
  static constexpr int kMaxLayerDepth = 256;

  // The document's sizes and palette as a render sees them.
  struct DocumentParameters {
    int32_t width = 0;        // document size
    int32_t height = 0;
    int32_t pixelWidth = 0;   // pixelized size
    int32_t pixelHeight = 0;
    GrowArray<LxRGBColor> palette;
  };

  DocumentLayer* currentLayer = nullptr;  // not owned; null until a layer is chosen
  IntImage* renderCache = nullptr;        // owned; nothing fills it yet
  int32_t renderCacheFrame = -1;
  int32_t lastRenderedFrame = -1;
  // Pixel buffers of full frame images recycled between image undo steps,
  // compacting and rebuilding (at most ImageBufferPool::kMaxBuffers held).
  // Declared before the tree's master, so that it outlives every layer.
  ImageBufferPool imageBuffers;
  DocumentLayerMaster master;
  GrowArray<LayerSubstitute> previewSubstitutes;
  int32_t frameCount = 1;
  int32_t currentFrame = 0;
  float framesPerSecond = 4.0f;
  int32_t animationStyle = 0;     // 0 forward, 1 boomerang, 2 reverse
  int32_t playbackDirection = 1;  // +1 or -1 during boomerang playback
  int32_t directionFlip = 0;
  int32_t customStartFrame = -1;  // -1 = none
  int32_t customEndFrame = -1;
  int32_t width = 0;              // document size in pixels
  int32_t height = 0;
  int32_t pixelWidth = 0;         // pixelized size
  int32_t pixelHeight = 0;
  bool pixelPreview = true;
  // Raised by every dropRenderCache(): a cached rendering made at an older
  // generation is stale.
  uint64_t renderGeneration = 0;

  // The size must be one imageSizeAllowed accepts. The pixelized size gets a
  // long side of 32 and keeps the aspect ratio (single precision, truncated),
  // at least 1 on each side.
  DocumentLayersManager(int documentWidth, int documentHeight);
  DocumentLayersManager(const DocumentLayersManager&) = delete;
  DocumentLayersManager& operator=(const DocumentLayersManager&) = delete;
  // Drops the render cache; the master then destroys the tree.
  ~DocumentLayersManager();

  void dropRenderCache();

  // "Master" for the master, child indices joined by single blanks for the
  // others, empty for a layer not in the tree.
  GrowString getLayerPath(const DocumentLayer* layer) const;
  // Puts the layer where the path says (the last index is the position among
  // its parent's children) and makes it current. Fewer than two elements or a
  // parent out of range: index 0 of the master; a position out of range
  // appends.
  void insertLayerAtPath(DocumentLayer* layer, const GrowString& path);
  // insertLayerAtPath, then brings the layer to the document's frame count.
  void addLayer(DocumentLayer* layer, const GrowString& path);
  // Unlinks every occurrence of the layer (with its subtree) from the tree and
  // returns it, or null when it was not in the tree. currentLayer is left as
  // it is.
  DocumentLayer* removeLayer(DocumentLayer* layer);
  // The layer when it is in the tree, else the master; every other layer
  // compacts its frame images (their buffers go to imageBuffers).
  void setCurrentLayer(DocumentLayer* layer);

  // frameCount = the largest frame count of the layers; every layer is then
  // brought to it.
  void updateFrameCountFromLayers();
  // Brings every layer to frameCount records.
  void bringLayersToFrameCount();
  // Moves the current frame (of the document and every layer) by delta,
  // clamped, and returns it.
  int stepCurrentFrame(int delta);
  void setCurrentFrame(int frame);

  // Composites the layer tree for `frame` into out (RGBA 8-bit) at out's
  // size: out is cleared to (0, 0, 0, 0) first. applyEffects: effects change
  // pixels (their frame transforms move layers either way). only (null: all)
  // limits which layers draw their own image to that layer, and with
  // withDescendants to the layers below it too; every visible layer is still
  // composited. Sets lastRenderedFrame. The document sizes must be at least 1.
  // isolate (with only): the rendering shows `only` as it is on its own: its
  // ancestors act as neutral containers (visible, not reference, opacity 1,
  // "Standard", no effects nor transforms of effects, no mask), `only` counts
  // as visible and not a reference layer, its descendants keep their own
  // flags, and no other layer takes part. A layer outside the tree draws
  // nothing.
  void renderImage(IntImage* out, bool withDescendants, bool applyEffects,
                   DocumentParameters parameters, DocumentLayer::FrameParameters frame,
                   DocumentLayer* only, bool isolate = false);
  // The current layer when it is the master or in the tree, else null.
  DocumentLayer* currentLayerInTree() const;
  // The renderer behind renderImage, with its working images.
  FrameRenderer& renderer() { return *renderer_; }

 private:
  // Working images kept between renders.
  std::unique_ptr<FrameRenderer> renderer_;
};

// The parsed form of a layer path: [0] for "Master" and the empty text, else
// 0 followed by one index per token; empty when the text is invalid (a token
// that is not a whole number within int32, or more than 256 tokens).
GrowArray<int> parseLayerPath(const DocumentLayersManager* manager, const GrowString& path);
// The layer the path names, or null.
DocumentLayer* layerFromPath(DocumentLayersManager* manager, const GrowString& path);
// A deep copy of the layer placed just after it (index 0 of the master when it
// has no parent); returns the copy. currentLayer does not change.
DocumentLayer* createLayerCopy(DocumentLayersManager* manager, DocumentLayer* layer);
