#include "document/render/RenderCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/render/FrameRenderer.h"
#include "document/LayerTree.h"
#include "document/render/LeafPixelKernels.h"
#include "platform/ParallelFor.h"
#include "std_core/AlphaScale.h"
#include "std_core/CompositeKernels.h"

// Why a cached render equals a render from scratch.
//
// Compositing at a level (a layer on the way from the master to the focus)
// is, per pixel: the level's image "below" (its own pixels and the children
// under the focus's branch), then the branch blended with its mode, then each
// child above the branch blended with its mode, in order. Below and the
// children above do not change when only the focus changed, so per pixel:
//  - pass: no child above writes the pixel (alpha 0 there) and none uses
//    Darken, Lighten or Opacity Mask. Outside those three modes a source pixel
//    of alpha 0 leaves the destination as it is (the blend code does nothing
//    else with it), so the result is below with the branch blended on.
//  - fixed: a child above composited at "Standard" has alpha 255 there. A
//    "Standard" source of alpha 255 replaces the destination, so from that
//    child on nothing depends on what lay under it: the cached result stands.
//  - fold: anything else. The children above are blended again, one by one
//    in their order with their own modes. Compositing is not associative in
//    the truncating arithmetic, so they are never combined into one image
//    beforehand.
// Nothing else about the blend code is assumed. Outside the rectangles the
// branch covered before and covers now, the branch is (0, 0, 0, 0) in both
// renders, so the level's result can only change inside them, unless the
// branch is (or was) blended with Darken, Lighten or Opacity Mask, which
// change the destination under a transparent source: then the whole level
// is redone. One level up, the layer's finished image differs from the
// cached one only where its result did (opacity, the composite onto a
// cleared image and the parent mask work pixel by pixel), so the same
// rectangle carries up; effects that apply to a layer's children are not
// pixel by pixel, so they run again on the layer's whole image and every
// level above is redone whole.
//
// The region form (only the focus's own pixels changed, inside a rectangle
// of its frame image): the bitmap draw samples one source pixel per target
// pixel, so a target pixel whose sample lies outside the changed rectangle
// keeps its bytes; the box of the rectangle's mapped corners, widened by one
// pixel on each side, holds every target pixel whose sample lies inside (the
// margin absorbs the float rounding of the mapped corners). Content bounds
// that grew or shrank between the renders only add or drop samples of alpha
// 0, which leave the target as it is. Compositing the focus's children onto
// it, masks, opacity and blend modes are per pixel, so within that box the
// branch is redone exactly and outside it nothing changed. Effects are not
// per pixel: with an effect running on the focus, in its subtree or on an
// ancestor, the whole branch is redone instead.

namespace {

constexpr uint8_t kPass = 0, kFold = 1, kFixed = 2;
constexpr int kMaxImages = 8;

bool changesUnderTransparent(int mode) { return mode == 8 || mode == 9 || mode == 11; }

size_t imageBytes(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h) * 4; }

PixelRect boundsOf(const RenderRegion& region) {
  PixelRect box;
  bool any = false;
  for (const PixelRect& r : region.rects()) {
    if (r.empty()) continue;
    if (!any) {
      box = r;
      any = true;
      continue;
    }
    box.x0 = std::min(box.x0, r.x0);
    box.y0 = std::min(box.y0, r.y0);
    box.x1 = std::max(box.x1, r.x1);
    box.y1 = std::max(box.y1, r.y1);
  }
  return box;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
          std::max(a.y1, b.y1)};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
              std::min(a.y1, b.y1)};
  if (r.empty()) return PixelRect();
  return r;
}

bool inside(const PixelRect& r, int x, int y) {
  return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

uint8_t* pixelAt(IntImage& image, int x, int y) { return image.data + image.sampleOffset(x, y); }
const uint8_t* pixelAt(const IntImage& image, int x, int y) {
  return image.data + image.sampleOffset(x, y);
}

// Row buffers per worker thread.
uint8_t* rowBuffer(int slot, int pixels) {
  thread_local std::vector<uint8_t> buffers[3];
  std::vector<uint8_t>& b = buffers[slot];
  const size_t bytes = static_cast<size_t>(pixels) * 4;
  if (b.size() < bytes) b.resize(bytes);
  return b.data();
}


// Raises each of n class bytes to what the pixel of a child composited above
// the branch says there: fixed where it is opaque and composited at
// "Standard", fold where it is not transparent, pass elsewhere.
void raiseClasses(uint8_t* __restrict classes, const uint8_t* __restrict pixels, int n,
                  bool standard) {
  const uint8_t fixedValue = standard ? kFixed : kFold;
  for (int x = 0; x < n; ++x) {
    const uint8_t a = pixels[4 * x + 3];
    const uint8_t v = a == 255 ? fixedValue : (a != 0 ? kFold : kPass);
    classes[x] = classes[x] > v ? classes[x] : v;
  }
}

// The end of the run of bytes equal to row[from] in row[from .. to), eight
// bytes at a time.
int runEnd(const uint8_t* row, int from, int to) {
  const uint8_t c = row[from];
  const uint64_t pattern = 0x0101010101010101ull * c;
  int x = from + 1;
  while (x + 8 <= to) {
    uint64_t word;
    std::memcpy(&word, row + x, 8);
    const uint64_t differ = word ^ pattern;
    if (differ) return x + __builtin_ctzll(differ) / 8;
    x += 8;
  }
  while (x < to && row[x] == c) ++x;
  return x;
}

bool sameMatrix(const MatrixOld& a, const MatrixOld& b) {
  return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

}  // namespace

// ---- Capture ------------------------------------------------------------------

class RenderCache::Recorder : public RenderCapture {
 public:
  Recorder(RenderCache& cache, size_t budget) : cache_(cache), budget_(budget) {}
  bool failed = false;

  void levelStart(int depth, const IntImage& image, const RenderRegion& region,
                  const std::vector<MatrixOld>& matrices) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    // Drawn twice (an ancestor with several draw matrices): nothing one
    // cached image could stand for.
    if (lv->started) {
      failed = true;
      return;
    }
    lv->started = true;
    lv->matrices = matrices;
    const bool focusParent = static_cast<size_t>(depth) + 2 == path.size();
    if (focusParent || path[static_cast<size_t>(depth) + 1]->parentMasked) {
      copy(lv->start, image, region);
    }
  }

  void below(int depth, const IntImage& image, const RenderRegion& region) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    lv->belowSeen = true;
    copy(lv->below, image, region);
  }

  void child(int depth, bool onPath, const IntImage& image, const RenderRegion& region, int mode,
             bool masked) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    if (onPath) {
      lv->childComposited = true;
      lv->childMode = mode;
      lv->childMasked = masked;
      lv->childRect = boundsOf(region);
      return;
    }
    const bool under = changesUnderTransparent(mode);
    // A transparent child blended in any other mode changes nothing.
    if (!under && boundsOf(region).empty()) return;
    lv->underTransparent = lv->underTransparent || under;
    lv->siblings.emplace_back();
    lv->siblings.back().mode = mode;
    copy(lv->siblings.back().image, image, region);
  }

  uint8_t* keepChild(int depth, const PixelRect& rect, int mode, bool, size_t* stride) override {
    Level* lv = levelAt(depth);
    if (!lv) return nullptr;
    const PixelRect r = intersect(rect, {0, 0, cache_.key_.outWidth, cache_.key_.outHeight});
    // Only a rectangle inside the output is ever asked for; anything else is
    // not kept, and the capture is given up.
    if (r.empty() || r.x0 != rect.x0 || r.y0 != rect.y0 || r.x1 != rect.x1 || r.y1 != rect.y1) {
      failed = true;
      return nullptr;
    }
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (!charge(imageBytes(w, h))) return nullptr;
    lv->siblings.emplace_back();
    Sibling& sib = lv->siblings.back();
    sib.mode = mode;
    sib.image.rect = r;
    sib.image.pixels = cache_.takeImage(w, h);
    *stride = imageBytes(w, 1);
    return sib.image.pixels.data;
  }

  void levelEnd(int depth, const IntImage& image, const RenderRegion&) override {
    Level* lv = levelAt(depth);
    if (!lv) return;
    lv->ended = true;
    if (!charge(imageBytes(image.width, image.height))) return;
    lv->final = cache_.takeImage(image.width, image.height);
    qb::parallelForRows(image.height, [&](int y) {
      std::memcpy(pixelAt(lv->final, 0, y), pixelAt(image, 0, y), imageBytes(image.width, 1));
    });
  }

 private:
  RenderCache& cache_;
  size_t budget_;

  Level* levelAt(int depth) {
    if (failed || depth < 0 || static_cast<size_t>(depth) >= cache_.levels_.size()) return nullptr;
    return cache_.levels_[static_cast<size_t>(depth)].get();
  }

  bool charge(size_t bytes) {
    cache_.bytes_ += bytes;
    if (cache_.bytes_ > budget_) failed = true;
    return !failed;
  }

  void copy(Crop& crop, const IntImage& image, const RenderRegion& region) {
    crop.rect = intersect(boundsOf(region), {0, 0, image.width, image.height});
    crop.pixels = IntImage();
    if (crop.rect.empty()) return;
    const int w = crop.rect.x1 - crop.rect.x0, h = crop.rect.y1 - crop.rect.y0;
    if (!charge(imageBytes(w, h))) return;
    crop.pixels = cache_.takeImage(w, h);
    qb::parallelForRows(h, [&](int i) {
      std::memcpy(crop.pixels.data + crop.pixels.sampleOffset(0, i),
                  pixelAt(image, crop.rect.x0, crop.rect.y0 + i), imageBytes(w, 1));
    });
  }
};

// ---- RenderCache ----------------------------------------------------------------

bool RenderCache::FocusLook::operator==(const FocusLook& o) const {
  if (mode != o.mode || opacity != o.opacity || masked != o.masked ||
      reference != o.reference || visible != o.visible || fxToChildren != o.fxToChildren ||
      bitmap != o.bitmap || matrices.size() != o.matrices.size())
    return false;
  for (size_t i = 0; i < matrices.size(); ++i) {
    if (!sameMatrix(matrices[i], o.matrices[i])) return false;
  }
  return true;
}

bool RenderCache::Key::operator==(const Key& o) const {
  return document == o.document && generation == o.generation && frame == o.frame &&
         time == o.time && outWidth == o.outWidth && outHeight == o.outHeight &&
         applyEffects == o.applyEffects && only == o.only && focus == o.focus &&
         width == o.width && height == o.height && pixelWidth == o.pixelWidth &&
         pixelHeight == o.pixelHeight && palette == o.palette;
}

RenderCache::RenderCache() = default;
RenderCache::~RenderCache() = default;

void RenderCache::invalidateAll() { pendingAll_ = true; }

void RenderCache::invalidateFocus() { pendingFocus_ = true; }

void RenderCache::invalidateFocus(const IntImage::Bounds& imageRect) {
  if (imageRect.width <= 0 || imageRect.height <= 0) {
    pendingFocus_ = true;
    return;
  }
  if (!pendingRect_) {
    rect_ = imageRect;
    pendingRect_ = true;
    return;
  }
  // The bounding box of both, in 64 bits so that far-off rectangles cannot
  // overflow.
  const int64_t x0 = std::min<int64_t>(rect_.x, imageRect.x);
  const int64_t y0 = std::min<int64_t>(rect_.y, imageRect.y);
  const int64_t x1 = std::max<int64_t>(int64_t(rect_.x) + rect_.width,
                                       int64_t(imageRect.x) + imageRect.width);
  const int64_t y1 = std::max<int64_t>(int64_t(rect_.y) + rect_.height,
                                       int64_t(imageRect.y) + imageRect.height);
  if (x1 - x0 > INT32_MAX || y1 - y0 > INT32_MAX) {
    pendingFocus_ = true;
    return;
  }
  rect_ = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
           static_cast<int32_t>(y1 - y0)};
}

size_t RenderCache::memoryBytes() const {
  size_t held = bytes_;
  for (const IntImage* image : {&branch_, &effectsScratch_}) {
    if (image->data) held += imageBytes(image->width, image->height);
  }
  return held;
}

void RenderCache::clear(bool keepBuffers) {
  valid_ = false;
  if (keepBuffers) {
    // The next capture most likely needs images of the same sizes: fresh
    // memory is slow to touch for the first time.
    for (const auto& lv : levels_) {
      for (Crop* c : {&lv->start, &lv->below}) spares_.push_back(std::move(c->pixels));
      for (Sibling& sib : lv->siblings) spares_.push_back(std::move(sib.image.pixels));
      spares_.push_back(std::move(lv->final));
      if (lv->classes.capacity() > spareClasses_.capacity()) spareClasses_.swap(lv->classes);
    }
  } else {
    spares_.clear();
    std::vector<uint8_t>().swap(spareClasses_);
    branch_ = IntImage();
    effectsScratch_ = IntImage();
  }
  levels_.clear();
  focus_ = nullptr;
  look_ = FocusLook();
  bytes_ = 0;
  outHolds_ = false;
}

IntImage RenderCache::takeImage(int w, int h) {
  for (size_t i = 0; i < spares_.size(); ++i) {
    if (spares_[i].data && spares_[i].width == w && spares_[i].height == h) {
      IntImage image = std::move(spares_[i]);
      spares_[i] = std::move(spares_.back());
      spares_.pop_back();
      return image;
    }
  }
  return IntImage(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
}

RenderCache::Key RenderCache::keyOf(DocumentLayersManager& document,
                                    const DocumentLayersManager::DocumentParameters& parameters,
                                    const IntImage& out, bool applyEffects,
                                    DocumentLayer::FrameParameters frame,
                                    DocumentLayer* only) const {
  Key key;
  key.document = &document;
  key.generation = document.renderGeneration;
  key.frame = frame.frame;
  key.time = frame.time;
  key.outWidth = out.width;
  key.outHeight = out.height;
  key.applyEffects = applyEffects;
  key.only = only;
  key.focus = document.currentLayerInTree();
  key.width = parameters.width;
  key.height = parameters.height;
  key.pixelWidth = parameters.pixelWidth;
  key.pixelHeight = parameters.pixelHeight;
  for (int i = 0; i < parameters.palette.count; ++i) key.palette.push_back(parameters.palette[i]);
  return key;
}

bool RenderCache::treeUnchanged() const {
  for (size_t d = 0; d < levels_.size(); ++d) {
    const Level& lv = *levels_[d];
    const GrowArray<DocumentLayer*>& now = lv.layer->children;
    if (static_cast<size_t>(now.count) != lv.children.size()) return false;
    for (int i = 0; i < now.count; ++i) {
      if (now[i] != lv.children[static_cast<size_t>(i)]) return false;
    }
  }
  return true;
}

RenderCache::FocusLook RenderCache::lookOf(
    DocumentLayersManager& document, const DocumentLayersManager::DocumentParameters& parameters,
    const Key& key) const {
  FocusLook look;
  DocumentLayer* focus = key.focus;
  look.mode = focus->blendMode;
  look.opacity = focus->opacity;
  look.masked = focus->parentMasked;
  look.reference = focus->reference;
  look.visible = focus->visibilityInForce(layerRenderFrame(focus, key.frame));
  look.fxToChildren = focus->fxToChildren;
  look.bitmap = true;
  for (const MatrixOld& parent : levels_.back()->matrices) {
    bool bitmap = true;
    const std::vector<MatrixOld> list = FrameRenderer::imageMatrices(
        document, key.outWidth, key.outHeight, key.applyEffects, parameters,
        {key.frame, key.time}, focus, parent, &bitmap);
    look.bitmap = look.bitmap && bitmap;
    look.matrices.insert(look.matrices.end(), list.begin(), list.end());
  }
  return look;
}

void RenderCache::render(DocumentLayersManager& document,
                         const DocumentLayersManager::DocumentParameters& parameters,
                         IntImage* out, bool applyEffects, DocumentLayer::FrameParameters frame,
                         DocumentLayer* only) {
  if (only == &document.master) only = nullptr;
  const Key key = keyOf(document, parameters, *out, applyEffects, frame, only);
  const GrowArray<LayerSubstitute>& subs = document.previewSubstitutes;
  const bool hover = key.focus && subs.count == 1 && subs[0].replaced == key.focus;
  const bool usable = key.focus && key.focus != &document.master && out->data;
  if ((subs.count > 0 && !hover) || !usable) {
    // Nothing the cache keeps is used or changed; `out` no longer holds
    // what the cache made.
    ++fullRenders_;
    document.renderer().render(document, out, true, applyEffects, parameters, frame, only);
    changed_ = {0, 0, out->width, out->height};
    outHolds_ = false;
    return;
  }
  const bool sameKey = key == key_;
  if (!valid_ || pendingAll_ || !sameKey || !treeUnchanged()) {
    // A capture that failed is not tried again until something changes.
    const bool capture = !(refused_ && !pendingAll_ && sameKey);
    renderFromScratch(document, parameters, out, key, capture);
  } else {
    if (out != outImage_ || out->data != outData_) outHolds_ = false;
    rerender(document, parameters, out, key, hover);
    document.lastRenderedFrame = frame.frame;
  }
  lastHover_ = hover;
  pendingAll_ = pendingFocus_ = pendingRect_ = false;
}

void RenderCache::renderFromScratch(DocumentLayersManager& document,
                                    const DocumentLayersManager::DocumentParameters& parameters,
                                    IntImage* out, const Key& key, bool capture) {
  ++fullRenders_;
  clear(true);
  key_ = key;
  changed_ = {0, 0, out->width, out->height};
  const DocumentLayer::FrameParameters frame{key.frame, key.time};
  if (!capture) {
    clear(false);
    document.renderer().render(document, out, true, key.applyEffects, parameters, frame,
                               key.only);
    return;
  }
  refused_ = false;
  const GrowArray<int> indices = getLayerIndexPath(&document.master, key.focus);
  std::vector<DocumentLayer*> path(1, &document.master);
  for (int i = 0; i < indices.count; ++i) path.push_back(path.back()->children[indices[i]]);
  for (size_t d = 0; d + 1 < path.size(); ++d) {
    levels_.emplace_back(new Level());
    Level& lv = *levels_.back();
    lv.layer = path[d];
    for (int i = 0; i < path[d]->children.count; ++i) lv.children.push_back(path[d]->children[i]);
  }
  // The branch image is held as well.
  const size_t limit = kMaxImages * imageBytes(out->width, out->height);
  Recorder recorder(*this, limit - imageBytes(out->width, out->height));
  recorder.path = path;
  document.renderer().render(document, out, true, key.applyEffects, parameters, frame, key.only,
                             false, &recorder);
  spares_.clear();
  const bool captured = finishCapture(recorder, *out);
  std::vector<uint8_t>().swap(spareClasses_);
  if (!captured) {
    clear(false);
    refused_ = true;
    return;
  }
  valid_ = true;
  focus_ = key.focus;
  look_ = lookOf(document, parameters, key);
  outImage_ = out;
  outData_ = out->data;
  outHolds_ = true;
  // Whether an ancestor will need an image for its effects.
  const LayerRenderContext context = renderContextOf(parameters, key.applyEffects, frame);
  bool effects = false;
  for (const auto& lv : levels_) {
    effects = effects || (lv->layer->fxToChildren && layerEffectsRun(context, lv->layer));
  }
  if (effects && bytes_ + 2 * imageBytes(out->width, out->height) > limit) {
    clear(false);
    refused_ = true;
  }
}

bool RenderCache::finishCapture(Recorder& recorder, const IntImage& out) {
  if (recorder.failed || levels_.empty()) return false;
  const PixelRect whole{0, 0, out.width, out.height};
  for (const auto& level : levels_) {
    Level& lv = *level;
    if (!lv.started || !lv.belowSeen || !lv.ended) return false;
    // The class of each pixel (see the top of this file): the largest of
    // what the children above say there.
    PixelRect k;
    for (const Sibling& s : lv.siblings) k = unite(k, s.image.rect);
    if (lv.underTransparent) k = whole;
    lv.classRect = intersect(k, whole);
    if (lv.classRect.empty()) continue;
    const int w = lv.classRect.x1 - lv.classRect.x0, h = lv.classRect.y1 - lv.classRect.y0;
    // The largest class table of the last capture is reused (its pages
    // are warm).
    if (spareClasses_.capacity() > lv.classes.capacity()) lv.classes.swap(spareClasses_);
    lv.classes.assign(static_cast<size_t>(w) * static_cast<size_t>(h),
                      lv.underTransparent ? kFold : kPass);
    bytes_ += lv.classes.size();
    for (Sibling& sib : lv.siblings) {
      sib.spans.assign(static_cast<size_t>(sib.image.rect.y1 - sib.image.rect.y0), Span());
      bytes_ += sib.spans.size() * sizeof(Span);
    }
    qb::parallelForRows(h, [&](int i) {
      const int y = lv.classRect.y0 + i;
      uint8_t* row = lv.classes.data() + static_cast<size_t>(i) * static_cast<size_t>(w);
      for (Sibling& s : lv.siblings) {
        const PixelRect& r = s.image.rect;
        if (y < r.y0 || y >= r.y1) continue;
        const int n = r.x1 - r.x0;
        const uint8_t* px = s.image.row(r.x0, y);
        raiseClasses(row + (r.x0 - lv.classRect.x0), px, n, s.mode == 0);
        Span& span = s.spans[static_cast<size_t>(y - r.y0)];
        int first = 0, last = n;
        while (first < n && px[4 * first + 3] == 0) ++first;
        while (last > first && px[4 * (last - 1) + 3] == 0) --last;
        span = {r.x0 + first, r.x0 + last};
      }
    });
  }
  if (bytes_ + imageBytes(out.width, out.height) > kMaxImages * imageBytes(out.width, out.height))
    return false;
  // Kept (0, 0, 0, 0) between renders.
  if (!branch_.data || branch_.width != out.width || branch_.height != out.height) {
    branch_ = IntImage(out.width, out.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    std::memset(branch_.data, 0, imageBytes(out.width, out.height));
  }
  return true;
}

bool RenderCache::effectsInBranchOrAbove(const Key& key) const {
  LayerRenderContext context;
  context.applyEffects = key.applyEffects;
  context.frame = {key.frame, key.time};
  for (const auto& lv : levels_) {
    if (layerEffectsRun(context, lv->layer)) return true;
  }
  const GrowArray<DocumentLayer*> subtree = collectLayerAndDescendants(key.focus);
  for (int i = 0; i < subtree.count; ++i) {
    if (layerEffectsRun(context, subtree[i])) return true;
  }
  return false;
}

bool RenderCache::regionOf(DocumentLayersManager& document,
                           const DocumentLayersManager::DocumentParameters& parameters,
                           const Key& key, const IntImage::Bounds& rect,
                           PixelRect* region) const {
  const FocusLook look = lookOf(document, parameters, key);
  if (!look.bitmap) return false;
  const double x0 = rect.x, y0 = rect.y;
  const double x1 = x0 + rect.width, y1 = y0 + rect.height;
  PixelRect box;
  for (const MatrixOld& m : look.matrices) {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int c = 0; c < 4; ++c) {
      const double x = corners[c][0], y = corners[c][1];
      const double X = double(m.m[0]) * x + double(m.m[4]) * y + double(m.m[12]);
      const double Y = double(m.m[1]) * x + double(m.m[5]) * y + double(m.m[13]);
      if (!std::isfinite(X) || !std::isfinite(Y)) return false;
      if (c == 0 || X < minX) minX = X;
      if (c == 0 || X > maxX) maxX = X;
      if (c == 0 || Y < minY) minY = Y;
      if (c == 0 || Y > maxY) maxY = Y;
    }
    // Widened by a pixel on each side, clamped before the conversion.
    auto clampTo = [](double v, int hi) {
      return static_cast<int32_t>(std::min<double>(std::max<double>(v, 0.0), hi));
    };
    const PixelRect r{clampTo(std::floor(minX) - 1.0, key.outWidth),
                      clampTo(std::floor(minY) - 1.0, key.outHeight),
                      clampTo(std::ceil(maxX) + 1.0, key.outWidth),
                      clampTo(std::ceil(maxY) + 1.0, key.outHeight)};
    if (!r.empty()) box = unite(box, r);
  }
  *region = box;
  return true;
}

// The classes of row y of a level within region: value holds below with the
// branch blended on; pass pixels take it, fixed ones keep the final, fold
// ones blend the children above over it first. Runs of one class are done
// together, each child in turn over the part of the run its pixels of that
// row that are not transparent span (outside it the child is (0, 0, 0, 0),
// which changes nothing in its mode); a child composited with Darken, Lighten
// or Opacity Mask over the whole run, (0, 0, 0, 0) outside what it holds.
void RenderCache::foldRow(const Level& lv, const std::vector<qb::BlendRowRGBA8>& siblingBlend,
                          const PixelRect& region, int y, uint8_t* value, uint8_t* finalRow) {
  const int cw = lv.classRect.x1 - lv.classRect.x0;
  const uint8_t* classRow =
      lv.classes.data() + static_cast<size_t>(y - lv.classRect.y0) * static_cast<size_t>(cw) -
      lv.classRect.x0;  // indexed by column
  int x = region.x0;
  while (x < region.x1) {
    uint8_t c = kPass;
    int end = region.x1;
    if (x < lv.classRect.x0) {
      end = std::min(region.x1, lv.classRect.x0);
    } else if (x < lv.classRect.x1) {
      c = classRow[x];
      end = runEnd(classRow, x, std::min(region.x1, lv.classRect.x1));
    }
    uint8_t* v = value + 4 * (x - region.x0);
    if (c == kFold) {
      for (size_t k = 0; k < lv.siblings.size(); ++k) {
        const Sibling& sib = lv.siblings[k];
        const PixelRect& r = sib.image.rect;
        const bool rowInside = y >= r.y0 && y < r.y1;
        if (!changesUnderTransparent(sib.mode)) {
          if (!rowInside) continue;
          const Span& span = sib.spans[static_cast<size_t>(y - r.y0)];
          const int a0 = std::max(x, span.x0), a1 = std::min(end, span.x1);
          if (a0 < a1) siblingBlend[k](value + 4 * (a0 - region.x0), sib.image.row(a0, y), a1 - a0);
          continue;
        }
        const int a0 = rowInside ? std::max(x, r.x0) : end;
        const int a1 = rowInside ? std::min(end, r.x1) : end;
        if (a0 < a1) siblingBlend[k](value + 4 * (a0 - region.x0), sib.image.row(a0, y), a1 - a0);
        uint8_t* zeros = rowBuffer(2, end - x);
        std::memset(zeros, 0, imageBytes(end - x, 1));
        if (a0 >= a1) {
          siblingBlend[k](v, zeros, end - x);
          continue;
        }
        if (x < a0) siblingBlend[k](v, zeros, a0 - x);
        if (a1 < end) siblingBlend[k](value + 4 * (a1 - region.x0), zeros, end - a1);
      }
    }
    if (c != kFixed) {
      std::memcpy(finalRow + 4 * (x - region.x0), v, imageBytes(end - x, 1));
    }
    x = end;
  }
}

void RenderCache::rerender(DocumentLayersManager& document,
                           const DocumentLayersManager::DocumentParameters& parameters,
                           IntImage* out, const Key& key, bool hover) {
  const int W = key.outWidth, H = key.outHeight;
  const PixelRect whole{0, 0, W, H};
  const DocumentLayer::FrameParameters frame{key.frame, key.time};
  const LayerRenderContext context = renderContextOf(parameters, key.applyEffects, frame);
  const qb::KernelLevel kernels = qb::bestBlendKernelLevel();
  DocumentLayer* focus = key.focus;
  const int k = static_cast<int>(levels_.size());
  Level& focusLevel = *levels_.back();
  const bool visible = focus->visibilityInForce(layerRenderFrame(focus, key.frame));

  bool wholeBranch = pendingFocus_ || hover || lastHover_;
  PixelRect rows;  // the region form's rectangle
  if (!wholeBranch && pendingRect_) {
    if (!(lookOf(document, parameters, key) == look_) || effectsInBranchOrAbove(key) ||
        !regionOf(document, parameters, key, rect_, &rows)) {
      wholeBranch = true;
    }
  }

  // The rectangle of the focus's parent level that may change.
  PixelRect region;
  RenderRegion branchWritten;
  if (wholeBranch) {
    if (visible) {
      branchWritten =
          document.renderer().renderBranch(document, &branch_, true, key.applyEffects, parameters,
                                           frame, key.only, focus, k, focusLevel.matrices);
    }
    const PixelRect now = visible ? intersect(boundsOf(branchWritten), whole) : PixelRect();
    region = unite(focusLevel.childComposited ? focusLevel.childRect : PixelRect(), now);
    if ((focusLevel.childComposited && changesUnderTransparent(focusLevel.childMode)) ||
        (visible && changesUnderTransparent(focus->blendMode)))
      region = whole;
    focusLevel.childComposited = visible;
    focusLevel.childMode = focus->blendMode;
    focusLevel.childMasked = visible && focus->parentMasked && focus != key.only;
    focusLevel.childRect = now;
    look_ = lookOf(document, parameters, key);
  } else if (pendingRect_ && !rows.empty()) {
    region = rows;
    if (visible) {
      branchWritten =
          document.renderer().renderBranch(document, &branch_, true, key.applyEffects, parameters,
                                           frame, key.only, focus, k, focusLevel.matrices, &rows);
      focusLevel.childRect = unite(focusLevel.childRect, rows);
    }
  }

  // Level by level, from the focus's parent up to the master. `finished` is
  // the image of the child on the path as its parent blends it: the branch
  // at the first level, then each level's final (or its effects' result).
  const IntImage* finished = &branch_;
  const DocumentLayer& master = *levels_.front()->layer;
  const qb::BlendRowRGBA8 blendMaster = qb::compositeRowRGBA8(kernels, master.blendMode);
  // The master's opacity and its mode onto the cleared output, for row y of
  // its finished image from column x0 on.
  auto writeOut = [&](const uint8_t* finishedRow, int x0, int n, int y) {
    const uint8_t* row = finishedRow;
    if (master.opacity < 1.0f) {
      uint8_t* scaled = rowBuffer(1, n);
      std::memcpy(scaled, finishedRow, imageBytes(n, 1));
      for (int x = 0; x < n; ++x) {
        scaled[4 * x + 3] = qb::scaledAlpha(scaled[4 * x + 3], master.opacity);
      }
      row = scaled;
    }
    uint8_t* target = pixelAt(*out, x0, y);
    if (master.blendMode == 0) {
      // "Standard" onto the cleared output, in place.
      if (row != target) std::memcpy(target, row, imageBytes(n, 1));
      standardOntoClearedRow(kernels, target, n);
      return;
    }
    std::memset(target, 0, imageBytes(n, 1));
    blendMaster(target, row, n);
  };
  bool outWritten = false;
  for (int j = k - 1; j >= 0; --j) {
    Level& lv = *levels_[static_cast<size_t>(j)];
    const bool firstLevel = j == k - 1;
    const DocumentLayer* childLayer = firstLevel ? focus : levels_[static_cast<size_t>(j) + 1]->layer;
    const float childOpacity = firstLevel ? 1.0f : childLayer->opacity;
    if (!region.empty()) {
      const int n = region.x1 - region.x0;
      const qb::BlendRowRGBA8 blendChild = qb::compositeRowRGBA8(kernels, lv.childMode);
      std::vector<qb::BlendRowRGBA8> siblingBlend;
      for (const Sibling& s : lv.siblings) {
        siblingBlend.push_back(qb::compositeRowRGBA8(kernels, s.mode));
      }
      const IntImage& source = *finished;
      // At the master, when no effect runs over its children, each row goes
      // on to the output as soon as it is done.
      const bool toOut = j == 0 && outHolds_ && !(lv.layer->fxToChildren && layerEffectsRun(context, lv.layer));
      outWritten = toOut;
      auto toOutput = [&](const uint8_t* finalRow, int y) { writeOut(finalRow, region.x0, n, y); };
      qb::parallelForRows(region.y1 - region.y0, [&](int i) {
        const int y = region.y0 + i;
        uint8_t* finalRow = pixelAt(lv.final, region.x0, y);
        const bool classed = y >= lv.classRect.y0 && y < lv.classRect.y1;
        // A row without classes is all pass: it is worked out in the final.
        uint8_t* value = classed ? rowBuffer(0, n) : finalRow;
        // Below, (0, 0, 0, 0) outside what it holds.
        const PixelRect b = intersect(lv.below.rect, {region.x0, y, region.x1, y + 1});
        if (b.empty()) {
          std::memset(value, 0, imageBytes(n, 1));
        } else {
          std::memset(value, 0, imageBytes(b.x0 - region.x0, 1));
          std::memcpy(value + 4 * (b.x0 - region.x0), lv.below.row(b.x0, y),
                      imageBytes(b.x1 - b.x0, 1));
          std::memset(value + 4 * (b.x1 - region.x0), 0, imageBytes(region.x1 - b.x1, 1));
        }
        if (lv.childComposited) {
          const uint8_t* child = pixelAt(source, region.x0, y);
          if (!firstLevel || lv.childMasked) {
            uint8_t* copy = rowBuffer(1, n);
            std::memcpy(copy, child, imageBytes(n, 1));
            child = copy;
          }
          if (!firstLevel) {
            // The child's finished image: its opacity, then "Standard" onto
            // the cleared image its parent visits it into.
            uint8_t* finishedRow = rowBuffer(1, n);
            if (childOpacity < 1.0f) {
              for (int x = 0; x < n; ++x) {
                finishedRow[4 * x + 3] = qb::scaledAlpha(finishedRow[4 * x + 3], childOpacity);
              }
            }
            standardOntoClearedRow(kernels, finishedRow, n);
          }
          if (lv.childMasked) {
            uint8_t* masked = rowBuffer(1, n);
            for (int x = region.x0; x < region.x1; ++x) {
              const bool keep = inside(lv.start.rect, x, y) && lv.start.row(x, y)[3] != 0;
              if (!keep) masked[4 * (x - region.x0) + 3] = 0;
            }
          }
          blendChild(value, child, n);
        }
        if (classed) foldRow(lv, siblingBlend, region, y, value, finalRow);
        if (toOut) toOutput(finalRow, y);
      });
    }
    // Effects over the layer and its children run on its whole image; every
    // level above is then redone whole.
    finished = &lv.final;
    const bool needed = !region.empty() || (j == 0 && !outHolds_);
    if (needed && lv.layer->fxToChildren && layerEffectsRun(context, lv.layer)) {
      effectsScratch_ = lv.final;
      applyLayerEffects(context, &effectsScratch_, lv.layer);
      finished = &effectsScratch_;
      region = whole;
    }
  }

  const PixelRect outRect = outHolds_ ? region : whole;
  if (!outRect.empty() && !outWritten) {
    const int n = outRect.x1 - outRect.x0;
    const IntImage& source = *finished;
    qb::parallelForRows(outRect.y1 - outRect.y0, [&](int i) {
      const int y = outRect.y0 + i;
      writeOut(pixelAt(source, outRect.x0, y), outRect.x0, n, y);
    });
  }
  changed_ = outRect;
  outImage_ = out;
  outData_ = out->data;
  outHolds_ = true;

  // The branch image goes back to (0, 0, 0, 0).
  for (const PixelRect& r : branchWritten.rects()) {
    const PixelRect c = intersect(r, whole);
    if (c.empty()) continue;
    qb::parallelForRows(c.y1 - c.y0, [&](int i) {
      std::memset(pixelAt(branch_, c.x0, c.y0 + i), 0, imageBytes(c.x1 - c.x0, 1));
    });
  }
}
