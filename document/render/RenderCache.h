#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/DocumentLayer.h"
#include "document/DocumentLayersManager.h"
#include "document/render/LayerSamplingCache.h"
#include "document/render/RenderRegion.h"
#include "std_core/CompositeKernels.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"
#include "std_core/MatrixOld.h"

// An opt-in cache for re-rendering a document quickly while one layer changes.
//
// After a render from scratch it keeps what that render computed around the
// document's current layer (the focus): for each layer from the focus's
// parent up to the master, its image before its children, just before the
// focus's branch was composited ("below"), the finished images of the
// children composited above that branch, and its image after the last child
// ("final"). When its owner then says that only the focus changed, the next
// render redoes the focus's subtree and, level by level, only the pixels the
// change can reach; its bytes equal a render from scratch.
//
// Contract with the owner (the canvas):
//  - One cache per canvas, for its render of the current frame. Onion-skin
//    frames, the preview window, exports and every other render go without
//    one (a render without a cache behaves as it always did).
//  - invalidateAll() after any change the owner cannot name: every tool,
//    panel and command other than those that declare their change (the paint
//    tool's painting moves, the shapes tool's drawing, the transform tool's
//    moves). The canvas calls it whenever it updates its display for a change
//    that was not declared to touch the current layer only.
//  - invalidateFocus() when only the current layer or something below it
//    changed (pixels, shape, transform, opacity, blend mode, flags, keys,
//    effects); invalidateFocus(rect) when only the current layer's own pixels
//    changed, inside rect (frame-image pixels). Calls before a render unite.
//  - Hover previews (a preview substitute replacing the current layer alone)
//    need nothing: they are served like a change of the focus.
//  - `out` is not touched between renders: a cached render rewrites only
//    changedRect() of it when it is the image of the previous render. Whoever
//    writes into, recreates or releases `out` by other means calls
//    invalidateAll().
// Whatever it can see it checks itself and then renders from scratch: the
// document and its render generation (tree, current layer and current frame
// changes), the request (frame, time, output size, effects, `only`), the
// document and pixelized sizes, the palette, the focus still being the
// current layer and not the master, the tree around the focus. Any preview
// substitute other than one for the focus gives a render from scratch that
// leaves the cache as it was.
//
// Memory: at most eight output-size images in all, counting the per-pixel
// classes (one byte per output pixel for each level with a child above the
// branch), the per-row spans of the siblings (8 bytes a row) and their
// groups (a bit for every sixteen pixels of a sibling), the branch
// image and the branch the last re-render drew, kept to tell which pixels of
// the next one can change (one output-size image, held only while it fits)
// with them (128 MiB at 2048 x 2048, 512 MiB at 4096 x 4096); beyond that,
// or when there is nothing to reuse (a hidden ancestor, an ancestor drawn
// more than once), it keeps nothing and every render is from scratch. A
// re-render also uses two arrays of 8 bytes per output row and a row buffer
// per thread. Between captures the images are kept for the next one; fresh
// ones are asked for large pages. A capture takes over the images of the
// children above the branch that have the same rectangles and modes as in
// the capture before: a child drawn from the same compact frame image the
// same way holds the same pixels and is not touched; any other row is
// compared with what is kept, written only where it differs, and the
// classes, spans and groups of the rows that changed are worked out again.
class RenderCache {
 public:
  RenderCache();
  ~RenderCache();
  RenderCache(const RenderCache&) = delete;
  RenderCache& operator=(const RenderCache&) = delete;

  void invalidateAll();
  void invalidateFocus();
  // An empty rectangle counts as a change of the whole focus.
  void invalidateFocus(const IntImage::Bounds& imageRect);

  // renderImage(out, true, applyEffects, parameters, frame, only) through the
  // cache. out is RGBA 8-bit.
  void render(DocumentLayersManager& document,
              const DocumentLayersManager::DocumentParameters& parameters, IntImage* out,
              bool applyEffects, DocumentLayer::FrameParameters frame, DocumentLayer* only);

  // A rectangle holding every output pixel the last render wrote (the whole
  // image after a render from scratch; after a change of the whole focus,
  // only the pixels whose bytes changed are written, and the rectangle may
  // be empty).
  PixelRect changedRect() const { return changed_; }
  // Renders made from scratch so far.
  uint64_t fullRenders() const { return fullRenders_; }
  // Bytes of images held.
  size_t memoryBytes() const;
  // Whether a render is kept to build on.
  bool holdsRender() const { return valid_; }

 private:
  class Recorder;

  // A copy of the part of an output-size image that may be non-zero.
  struct Crop {
    PixelRect rect;
    IntImage pixels;
    const uint8_t* row(int x, int y) const {
      return pixels.data + pixels.sampleOffset(x - rect.x0, y - rect.y0);
    }
  };
  // Columns x0 .. x1 - 1 of one row; empty when x1 <= x0.
  struct Span {
    int32_t x0 = 0, x1 = 0;
  };
  struct Sibling {
    Crop image;
    int mode = 0;
    // Per row of the crop: the columns from its first to its last pixel that
    // is not transparent.
    std::vector<Span> spans;
    // Per row of the crop, a bit for each group of sixteen columns of the
    // crop (bit g of a row: columns 16 g .. 16 g + 15 from the crop's left):
    // set where a pixel of the group is of class fold, that is, can change
    // an output pixel the branch also changes (neither transparent nor, at
    // "Standard", opaque). groupWords 64-bit words a row.
    std::vector<uint64_t> groups;
    int groupWords = 0;
    // The sampling tag the finished pixels are a function of alone (see
    // RenderCapture::keepChild); serial 0 (no compact state has it): none.
    LayerSamplingCache::Tag source;
    // During a capture, for a child that took over the image, spans and
    // groups of the child at its place in the capture before (see
    // Recorder::keepRow): compared, each row is compared with what is kept
    // rather than written; same, the rows are known to be equal (the same
    // source tag), and nothing is done with them.
    bool compared = false, same = false;
    uint64_t* groupRow(int y) { return groups.data() + groupOffset(y); }
    const uint64_t* groupRow(int y) const { return groups.data() + groupOffset(y); }
    size_t groupOffset(int y) const {
      return static_cast<size_t>(y - image.rect.y0) * static_cast<size_t>(groupWords);
    }
  };
  // One layer of the path from the master down to the focus's parent.
  struct Level {
    DocumentLayer* layer = nullptr;
    std::vector<DocumentLayer*> children;  // as they were when captured
    std::vector<MatrixOld> matrices;       // the layer's draw matrices
    Crop start;                            // before any child (the mask)
    Crop below;
    bool started = false, belowSeen = false, ended = false;
    // The path child as it was composited.
    bool childComposited = false, childMasked = false;
    int childMode = 0;
    PixelRect childRect;
    std::vector<Sibling> siblings;  // in the order they are composited
    bool underTransparent = false;  // a sibling composites with 8, 9 or 11
    // The class table covers the whole output, a row of classStride bytes a
    // row (filled as the siblings are captured); classes other than pass lie
    // only inside classRect.
    PixelRect classRect;
    int classStride = 0;
    std::vector<uint8_t> classes;
    IntImage final;
  };
  // What of the focus a render declared to change only in pixels may not
  // have changed.
  struct FocusLook {
    int mode = 0;
    float opacity = 1.0f;
    bool masked = false, reference = false, visible = false, fxToChildren = false;
    bool bitmap = false;
    std::vector<MatrixOld> matrices;
    bool operator==(const FocusLook& o) const;
  };
  struct Key {
    const DocumentLayersManager* document = nullptr;
    uint64_t generation = 0;
    int32_t frame = 0;
    float time = 0.0f;
    int32_t outWidth = 0, outHeight = 0;
    bool applyEffects = false;
    DocumentLayer* only = nullptr;
    DocumentLayer* focus = nullptr;
    int32_t width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    std::vector<LxRGBColor> palette;
    bool operator==(const Key& o) const;
  };

  bool valid_ = false;
  bool refused_ = false;  // the last capture for key_ failed: do not retry
  Key key_;
  std::vector<std::unique_ptr<Level>> levels_;
  DocumentLayer* focus_ = nullptr;
  FocusLook look_;
  bool lastHover_ = false;
  IntImage branch_;            // the focus's branch, (0, 0, 0, 0) between renders
  IntImage effectsScratch_;    // an ancestor's final with its effects run
  // The focus's branch as the last re-render drew it (it holds nothing but
  // (0, 0, 0, 0) outside keptRect_), valid while keptValid_ and no render
  // from scratch came since (keptRenders_): see rerender.
  IntImage keptBranch_;
  PixelRect keptRect_;
  bool keptValid_ = false;
  uint64_t keptRenders_ = 0;
  // What the last change of the whole branch that was compared did to the
  // first level: whether the next one keeps the branch (at most a quarter
  // changed) or works out its results without comparing (more changed): see
  // rerender.
  enum BranchChanges { kNotSeen, kFewChanged, kMostChanged };
  static constexpr int kDirectRenders = 7;
  BranchChanges branchChanges_ = kNotSeen;
  int directRenders_ = 0;
  const IntImage* outImage_ = nullptr;  // the image the last render wrote
  const uint8_t* outData_ = nullptr;
  bool outHolds_ = false;
  size_t bytes_ = 0;
  std::vector<IntImage> spares_;  // only during a capture
  // The levels of the capture before, only during a capture: a level whose
  // children above the branch have the same rectangles and modes takes their
  // images over and rewrites only the rows that changed.
  std::vector<std::unique_ptr<Level>> previous_;
  // The largest class table of the last capture, for the next one; only
  // during a capture.
  std::vector<uint8_t> spareClasses_;

  bool pendingAll_ = true;
  bool pendingFocus_ = false;
  bool pendingRect_ = false;
  IntImage::Bounds rect_;

  PixelRect changed_;
  uint64_t fullRenders_ = 0;

  // keepBuffers: the levels go to previous_ for the next capture, the images
  // not kept there to spares_.
  void clear(bool keepBuffers = false);
  // A level of previous_ that the capture does not build on: its images go
  // to spares_, its class table to spareClasses_ when larger. From sibling
  // `from` on.
  void releasePrevious(Level& level, size_t from = 0);
  // An output-format image of w x h, from spares_ when one fits.
  IntImage takeImage(int w, int h);
  Key keyOf(DocumentLayersManager& document,
            const DocumentLayersManager::DocumentParameters& parameters, const IntImage& out,
            bool applyEffects, DocumentLayer::FrameParameters frame, DocumentLayer* only) const;
  bool treeUnchanged() const;
  FocusLook lookOf(DocumentLayersManager& document,
                   const DocumentLayersManager::DocumentParameters& parameters,
                   const Key& key) const;
  void renderFromScratch(DocumentLayersManager& document,
                         const DocumentLayersManager::DocumentParameters& parameters,
                         IntImage* out, const Key& key, bool capture);
  bool finishCapture(Recorder& recorder, const IntImage& out);
  void rerender(DocumentLayersManager& document,
                const DocumentLayersManager::DocumentParameters& parameters, IntImage* out,
                const Key& key, bool hover);
  // The output rectangle that pixels of the focus's frame image inside rect
  // reach, or false when that cannot be told.
  bool regionOf(DocumentLayersManager& document,
                const DocumentLayersManager::DocumentParameters& parameters, const Key& key,
                const IntImage::Bounds& rect, PixelRect* region) const;
  bool effectsInBranchOrAbove(const Key& key) const;
  // Columns x0 .. x1 - 1 of row y of a level: see RenderCache.cpp.
  static void foldSegment(const Level& lv, const std::vector<qb::BlendRowRGBA8>& siblingBlend,
                          int y, int x0, int x1, uint8_t* dst);
};
