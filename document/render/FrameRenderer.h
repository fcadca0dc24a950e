#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/render/BitmapDrawPlan.h"
#include "document/render/LayerSamplingCache.h"
#include "document/DocumentLayer.h"
#include "document/DocumentLayersManager.h"
#include "document/render/RenderRegion.h"
#include "std_core/CompositeKernels.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"
#include "std_core/MatrixOld.h"

// What one render hands the effects of every layer it visits.
struct LayerRenderContext {
  bool applyEffects = false;  // whether effects change pixels in this render
  int32_t width = 0;          // document size
  int32_t height = 0;
  int32_t pixelWidth = 0;     // pixelized size
  int32_t pixelHeight = 0;
  DocumentLayer::FrameParameters frame;  // the request, unchanged
  GrowArray<LxRGBColor> palette;         // a copy of the document palette
};

// The context a render with these parameters gives its effects.
LayerRenderContext renderContextOf(const DocumentLayersManager::DocumentParameters& parameters,
                                   bool applyEffects, DocumentLayer::FrameParameters frame);

// The frame a render of `requested` uses for the layer: its own current frame
// for -1. Visibility, images, transforms and effect keyframes all use it.
int32_t layerRenderFrame(const DocumentLayer* layer, int32_t requested);

// Applies the layer's effects, in list order, to image in place: every effect
// whose keyframe in force at the layer's render frame is enabled, with a
// record whose layer matrix is scaled (both rows, translation included) by
// image width / document width. Nothing unless the context applies effects.
// Returns whether any effect ran.
bool applyLayerEffects(const LayerRenderContext& context, IntImage* image, DocumentLayer* layer);

// Whether applyLayerEffects would run at least one effect of the layer.
bool layerEffectsRun(const LayerRenderContext& context, const DocumentLayer* layer);

// Every layer below the given children (each before its own children,
// children in index order) whose reference flag is set.
GrowArray<DocumentLayer*> collectReferenceLayers(const GrowArray<DocumentLayer*>& children);

// What a render cache keeps of a render around one layer, its focus. `path`
// runs from the master to the focus. For each layer of the path but the focus
// (depth 0 is the master) a render tells, in this order: levelStart before
// any child is composited, below just before the path child would be
// composited (also when it is hidden), pathChild for the path child and
// child (or keepChild) for every child composited above it, each as it is
// blended onto the layer's image (composited at "Standard" into a cleared
// image, masked), and levelEnd after the last child, before effects that
// apply to the children. Images are the output's size and (0, 0, 0, 0)
// outside the regions given with them; they are only valid during the call.
class RenderCapture {
 public:
  std::vector<DocumentLayer*> path;

  virtual ~RenderCapture() = default;
  virtual void levelStart(int depth, const IntImage& image, const RenderRegion& region,
                          const std::vector<MatrixOld>& matrices) = 0;
  virtual void below(int depth, const IntImage& image, const RenderRegion& region) = 0;
  // The path child was blended with mode over region (where its finished
  // image may be other than (0, 0, 0, 0)), masked or not.
  virtual void pathChild(int depth, const RenderRegion& region, int mode, bool masked) = 0;
  virtual void child(int depth, const IntImage& image, const RenderRegion& region, int mode,
                     bool masked) = 0;
  virtual void levelEnd(int depth, const IntImage& image, const RenderRegion& region) = 0;
  // For a childless child above the path child that the render composites
  // straight onto the layer's image (one draw matrix, no effect running, a
  // mode other than Darken, Lighten and Opacity Mask), in place of child():
  // whether the capture keeps its finished pixels inside rect, the box of
  // everything it writes. If it does, the render hands every row of rect to
  // keptRow as it composites the row. False: the child is composited without
  // being kept (what is kept is then spoiled). source, when not null: the
  // finished pixels are a function of that sampling tag alone (a compact
  // bitmap at opacity 1, unmasked), so a child kept before with the same
  // tag, rectangle and mode held the same bytes in every row, except for
  // the colour bytes of pixels of alpha 0.
  virtual bool keepChild(int depth, const PixelRect& rect, int mode, bool masked,
                         const LayerSamplingCache::Tag* source) {
    (void)depth, (void)rect, (void)mode, (void)masked, (void)source;
    return false;
  }
  // Row y of the child last kept at depth: its n finished pixels from column
  // x0 (the columns of the rectangle given to keepChild), as child() would
  // have shown them, except that pixels of alpha 0 may hold any colour
  // bytes. Called once for each row of that rectangle, from worker threads,
  // in no particular order, before the render visits the next child.
  virtual void keptRow(int depth, int y, int x0, const uint8_t* pixels, int n) {
    (void)depth, (void)y, (void)x0, (void)pixels, (void)n;
  }
  // Asked before the master is visited when it runs no effects over its
  // children: an image of the output's size and format the master works in
  // instead of the output (its bytes count for nothing: the render clears
  // it). The render leaves it as levelEnd shows it and makes the output from
  // it. Null: the master works in the output.
  virtual IntImage* masterImage() { return nullptr; }
};

// Composites a document's layer tree into one image (DocumentLayersManager::
// renderImage). Per layer, in order: its frame image drawn through each of
// its draw matrices scaled to the output; its own effects (unless they apply
// to its children too); its children from the last to the first, each alone
// in a cleared child image at "Standard", masked to the layer's own pixels
// when asked, then blended onto the layer image with its mode; its effects
// over everything (when they apply to its children); its opacity; and the
// blend onto its parent.
//
// The work follows the content rather than the canvas:
//  - every working image records in a region what was written into it;
//    clearing, masking, opacity and compositing visit only that region (and,
//    for Darken, Lighten and Opacity Mask, which change the destination under
//    a transparent source, the destination's region too: beyond both, both
//    images are (0, 0, 0, 0), which those modes leave as it is);
//  - working images come from a pool per depth of the tree, kept between
//    renders and zero outside their regions, so no visit allocates;
//  - a childless layer with one draw matrix and no effect running samples its
//    bitmap straight into its parent's image: each pixel gets the opacity, the
//    "Standard" composite onto a cleared pixel and the parent mask in the
//    order of the steps above, and then the layer's blend mode (the layer
//    image would hold only those pixels, and the transparent rest changes
//    nothing outside the three modes above, which take the full path);
//  - a render at the pixelized size (other than the document's) keeps what
//    it samples of compact bitmaps between renders (LayerSamplingCache), so
//    that the next one samples only the layers whose images or matrices
//    changed; a fused leaf samples a new sampling band by band, each band
//    just before it composites it (the rows are still in cache), rather
//    than all of it first.
// Every image it makes starts as (0, 0, 0, 0), so no stale bytes reach the
// output.
class FrameRenderer {
 public:
  FrameRenderer();
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // isolate: see DocumentLayersManager::renderImage.
  void render(DocumentLayersManager& document, IntImage* out, bool withDescendants,
              bool applyEffects, const DocumentLayersManager::DocumentParameters& parameters,
              DocumentLayer::FrameParameters frame, DocumentLayer* only, bool isolate = false,
              RenderCapture* capture = nullptr);

  // Renders `layer`, found at `depth` of the tree, as its parent's child loop
  // does: at "Standard", once per entry of the parent's draw matrices, into
  // `into` (RGBA 8-bit of the output's size, (0, 0, 0, 0) on entry). Returns
  // where it wrote. The request is as for render (no isolation). When
  // `rows` is given, bitmaps are drawn only into those rows of the output:
  // pixels outside them are then not the layer's (the caller uses none).
  RenderRegion renderBranch(DocumentLayersManager& document, IntImage* into, bool withDescendants,
                            bool applyEffects,
                            const DocumentLayersManager::DocumentParameters& parameters,
                            DocumentLayer::FrameParameters frame, DocumentLayer* only,
                            DocumentLayer* layer, int depth,
                            const std::vector<MatrixOld>& parentMatrices,
                            const PixelRect* rows = nullptr);

  // The matrices the layer's frame image is drawn through into an output of
  // outWidth x outHeight (each draw matrix of the layer times the scale to the
  // output times the layer's own transform), or nothing when it draws no
  // image in force; whether that image is a bitmap.
  // What pixelized renders keep of their layers' sampling.
  const LayerSamplingCache& samplings() const { return samplings_; }
  void releaseSamplings() { samplings_.clear(); }

  static std::vector<MatrixOld> imageMatrices(DocumentLayersManager& document, int outWidth,
                                       int outHeight, bool applyEffects,
                                       const DocumentLayersManager::DocumentParameters& parameters,
                                       DocumentLayer::FrameParameters frame, DocumentLayer* layer,
                                       const MatrixOld& parentMatrix, bool* bitmap);

 private:
  struct WorkImage {
    IntImage* image = nullptr;
    RenderRegion dirty;
  };
  struct PooledImage {
    std::unique_ptr<IntImage> storage;
    WorkImage work;
  };
  struct Level {
    PooledImage layer, child, snapshot;
  };
  // Where a childless layer may composite straight to: its parent's image,
  // the parent's snapshot when the layer is masked, and the layer's mode.
  struct FuseTarget {
    WorkImage* parent = nullptr;
    const WorkImage* mask = nullptr;
    int mode = 0;
    // The depth of the parent when the capture keeps the finished pixels
    // (RenderCapture::keepChild), else -1.
    int keepDepth = -1;
  };

  std::vector<std::unique_ptr<Level>> levels_;
  std::atomic<bool> busy_{false};
  LayerSamplingCache samplings_;
  int32_t samplingsWidth_ = 0, samplingsHeight_ = 0;  // the output size they are for

  // State of the render in progress.
  DocumentLayersManager* document_ = nullptr;
  LayerRenderContext context_;
  DocumentLayer* only_ = nullptr;
  bool withDescendants_ = true;
  // In an isolated render: the master, the ancestors of `only_` and `only_`
  // itself, by depth. Empty otherwise.
  std::vector<DocumentLayer*> isolatedPath_;
  int32_t outWidth_ = 0, outHeight_ = 0;
  MatrixOld toOutput_;  // diag(output width / document width, ... height, 1, 1)
  qb::KernelLevel kernels_ = qb::KernelLevel::Portable;
  // Whether this render keeps samplings (output at the pixelized size, which
  // is not the document's).
  bool keepSamplings_ = false;
  RenderCapture* capture_ = nullptr;
  // The depth whose layer works in its (cleared) target itself.
  int inPlaceDepth_ = 0;
  // The master works in the capture's image (RenderCapture::masterImage),
  // which it leaves before its opacity and mode.
  bool masterKept_ = false;
  // Rows bitmaps are drawn into, in a branch render limited to a region.
  bool clipRows_ = false;
  int32_t clipTop_ = 0, clipBottom_ = 0;  // inclusive

  void begin(DocumentLayersManager& document, int outWidth, int outHeight, bool withDescendants,
             bool applyEffects, const DocumentLayersManager::DocumentParameters& parameters,
             DocumentLayer::FrameParameters frame, DocumentLayer* only);
  // The index of the child of layer (at depth) on the capture's path, or -1.
  int capturedChild(const DocumentLayer* layer, int depth) const;
  void limitRows(BitmapDrawPlan& plan) const;
  // The kept sampling of the whole plan (before limitRows) of bitmap drawn
  // through drawMatrix, finished or not (LayerSamplingCache), sampled now
  // when it may be kept; null when the layer is to be sampled as it is drawn.
  // With unsampled, a sampling to be made is only reserved: it is returned
  // and also set there (else null is set), and the caller samples every row
  // of it (LayerSamplingCache::sampleBand) before reading any.
  const LayerSamplingCache::Sampling* samplingOf(const FrameImageDataBitmap& bitmap,
                                                 const MatrixOld& drawMatrix,
                                                 const BitmapDrawPlan& plan, bool finished,
                                                 LayerSamplingCache::Sampling** unsampled = nullptr);
  void endRender();

  void renderLocked(DocumentLayersManager& document, IntImage* out, bool withDescendants,
                    bool applyEffects, const DocumentLayersManager::DocumentParameters& parameters,
                    DocumentLayer::FrameParameters frame, DocumentLayer* only, bool isolate,
                    RenderCapture* capture);
  // Whether the layer visited at depth is an ancestor of the isolated layer
  // (drawn as a neutral container), or the isolated layer itself.
  bool isolatedContainer(const DocumentLayer* layer, int depth) const;
  bool isolatedLayer(const DocumentLayer* layer, int depth) const;
  WorkImage& acquire(PooledImage& pooled);
  Level& level(int depth);
  void trimPool();

  // target is null when fuse is given with a mode other than 8, 9 and 11:
  // the layer then goes straight to the parent. At depth 0 the layer works in
  // the (cleared) target itself.
  void visit(DocumentLayer* layer, WorkImage* target, const MatrixOld* parentMatrix, int depth,
             int mode, const FuseTarget* fuse);
  std::vector<MatrixOld> drawMatrices(DocumentLayer* layer, int32_t f,
                                      const MatrixOld* parentMatrix) const;
  bool effectsRun(const DocumentLayer* layer, int32_t f) const;
  // Whether visiting the child (at depth, with one parent matrix, fused)
  // samples it straight into its parent (fusedLeaf).
  bool visitsAsFusedLeaf(DocumentLayer* child, const MatrixOld& parentMatrix, int depth) const;
  DocumentLayer* imageSource(DocumentLayer* layer) const;
  void drawLayerImage(DocumentLayer* source, const MatrixOld& m, WorkImage& into);
  void compositeChildren(DocumentLayer* layer, WorkImage& image,
                         const std::vector<MatrixOld>& matrices, int depth);
  void fusedLeaf(DocumentLayer* layer, DocumentLayer* source, const MatrixOld& m, int depth,
                 const FuseTarget& fuse);
  void runEffects(DocumentLayer* layer, WorkImage& image);
  void compositeOnto(WorkImage& dst, const WorkImage& src, int mode);
  // Buffer holds row y's n pixels from column x0 of a layer's image before
  // its opacity: opacity, "Standard" onto a cleared pixel and the parent mask
  // are applied, then the row is composited onto the parent with fuse.mode.
  void fuseRow(uint8_t* buffer, int x0, int n, int y, float opacity,
               const FuseTarget& fuse) const;
  // fuseRow for n source pixels of scale 1 at column x0 of row y, without
  // opacity or mask, read in place.
  void fuseRun(const uint8_t* source, int x0, int n, int y, const FuseTarget& fuse) const;
  // A mode other than "Standard" onto a cleared image, in place.
  void compositeOntoCleared(WorkImage& image, int mode);
  // What the master's opacity and mode give of image (zero outside bounds)
  // on a cleared image, written into `into`, every pixel of it.
  void finishOntoCleared(const IntImage& image, const PixelRect& bounds, float opacity, int mode,
                         IntImage& into);
  static void release(WorkImage& work);
};
