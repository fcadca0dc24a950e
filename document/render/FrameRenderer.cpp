#include "document/render/FrameRenderer.h"

#include <algorithm>
#include <cstring>

#include "document/render/BitmapDrawPlan.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTree.h"
#include "document/render/LeafPixelKernels.h"
#include "document/LayerTransform.h"
#include "platform/ParallelFor.h"
#include "platform/SystemMemory.h"
#include "std_core/QbAssert.h"

namespace {

// Depths whose working images stay allocated between renders (the master,
// top-level layers and their children; a level holds only the images it has
// used); deeper ones are freed after each render, so that at most a few
// output-size images are held.
constexpr int kKeptLevels = 3;

// The modes that change the destination where the source is transparent.
bool changesUnderTransparent(int mode) { return mode == 8 || mode == 9 || mode == 11; }

PixelRect wholeOf(const IntImage& image) { return {0, 0, image.width, image.height}; }

uint8_t* pixelAt(IntImage& image, int x, int y) { return image.data + image.sampleOffset(x, y); }
const uint8_t* pixelAt(const IntImage& image, int x, int y) {
  return image.data + image.sampleOffset(x, y);
}

// Runs body(rect, row) for every row of every rectangle, rows in parallel.
template <typename Body>
void forEachRow(const RenderRegion& region, Body&& body) {
  for (const PixelRect& r : region.rects()) {
    qb::parallelForRows(r.y1 - r.y0, [&](int i) { body(r, r.y0 + i); });
  }
}

void zeroRegion(IntImage& image, const RenderRegion& region) {
  forEachRow(region, [&](const PixelRect& r, int y) {
    std::memset(pixelAt(image, r.x0, y), 0, static_cast<size_t>(r.x1 - r.x0) * 4);
  });
}

// Pixels tested at a time by the scans below (loops the compiler vectorizes).
constexpr int kChunkPixels = 16;

// Whether one of the m pixels has an alpha other than 0 and 255.
inline bool anyPartlyTransparent(const uint8_t* pixels, int m) {
  uint32_t any = 0;
  for (int k = 0; k < m; ++k) {
    const uint8_t a = pixels[4 * k + 3];
    any |= static_cast<uint8_t>(a + 1) > 1 ? 1u : 0u;
  }
  return any != 0;
}

// A row buffer per worker thread for the fused leaves.
uint8_t* rowBuffer(size_t pixels) {
  thread_local std::vector<uint8_t> buffer;
  if (buffer.size() < pixels * 4) buffer.resize(pixels * 4);
  return buffer.data();
}

// The record effect `index` of the layer receives at render frame f.
EffectApplyParameters effectRecord(const LayerRenderContext& context, int index,
                                   DocumentLayer* layer, int32_t f, const MatrixOld& layerMatrix) {
  EffectApplyParameters record;
  record.effectIndex = index;
  record.width = context.width;
  record.height = context.height;
  record.pixelWidth = context.pixelWidth;
  record.pixelHeight = context.pixelHeight;
  record.layerMatrix = layerMatrix;
  record.frame.frame = f;
  record.frame.time = context.frame.time;
  record.layer = layer;
  record.palette = context.palette;
  return record;
}

}  // namespace

int32_t layerRenderFrame(const DocumentLayer* layer, int32_t requested) {
  return requested == -1 ? layer->currentFrame : requested;
}

LayerRenderContext renderContextOf(const DocumentLayersManager::DocumentParameters& parameters,
                                   bool applyEffects, DocumentLayer::FrameParameters frame) {
  LayerRenderContext context;
  context.applyEffects = applyEffects;
  context.width = parameters.width;
  context.height = parameters.height;
  context.pixelWidth = parameters.pixelWidth;
  context.pixelHeight = parameters.pixelHeight;
  context.frame = frame;
  context.palette = parameters.palette;
  return context;
}

bool layerEffectsRun(const LayerRenderContext& context, const DocumentLayer* layer) {
  if (!context.applyEffects) return false;
  const int32_t f = layerRenderFrame(layer, context.frame.frame);
  for (int i = 0; i < layer->effects.count; ++i) {
    if (layer->effects[i]->isEnabledAtFrame(f)) return true;
  }
  return false;
}

bool applyLayerEffects(const LayerRenderContext& context, IntImage* image, DocumentLayer* layer) {
  if (!context.applyEffects || layer->effects.count == 0) return false;
  const int32_t f = layerRenderFrame(layer, context.frame.frame);
  bool ran = false;
  for (int i = 0; i < layer->effects.count; ++i) {
    ImageEffect* effect = layer->effects[i];
    if (!effect->isEnabledAtFrame(f)) continue;
    // diag(k, k, 1, 1) x L: the x and y rows of the layer matrix, translation
    // included, in pixels of the image being processed.
    const float k = static_cast<float>(image->width) / static_cast<float>(context.width);
    MatrixOld scaled;
    scaled.m[0] = k;
    scaled.m[5] = k;
    scaled.multiply(matrixFromTransform(layer->transformAtFrame(f), layer->getImageCenter()));
    const EffectApplyParameters record = effectRecord(context, i, layer, f, scaled);
    effect->applyEffectInternal(image, &record);
    ran = true;
  }
  return ran;
}

GrowArray<DocumentLayer*> collectReferenceLayers(const GrowArray<DocumentLayer*>& children) {
  const GrowArray<DocumentLayer*> all = collectDescendants(children);
  GrowArray<DocumentLayer*> references;
  for (int i = 0; i < all.count; ++i) {
    if (all[i]->reference) references.add(all[i]);
  }
  return references;
}

// ---- FrameRenderer -------------------------------------------------------

FrameRenderer::FrameRenderer() = default;
FrameRenderer::~FrameRenderer() = default;

void FrameRenderer::render(DocumentLayersManager& document, IntImage* out, bool withDescendants,
                           bool applyEffects,
                           const DocumentLayersManager::DocumentParameters& parameters,
                           DocumentLayer::FrameParameters frame, DocumentLayer* only,
                           bool isolate, RenderCapture* capture) {
  if (busy_.exchange(true)) {
    // Another render of this document is running (another thread): use
    // working images of its own rather than share the pool.
    FrameRenderer separate;
    separate.render(document, out, withDescendants, applyEffects, parameters, frame, only,
                    isolate, capture);
    return;
  }
  renderLocked(document, out, withDescendants, applyEffects, parameters, frame, only, isolate,
               capture);
  capture_ = nullptr;
  busy_.store(false);
}

void FrameRenderer::begin(DocumentLayersManager& document, int outWidth, int outHeight,
                          bool withDescendants, bool applyEffects,
                          const DocumentLayersManager::DocumentParameters& parameters,
                          DocumentLayer::FrameParameters frame, DocumentLayer* only) {
  // Checked where document sizes enter (constructor, reader, resizing).
  QB_ASSERT(parameters.width >= 1 && parameters.height >= 1);
  if (only == &document.master && withDescendants) only = nullptr;
  document_ = &document;
  only_ = only;
  withDescendants_ = withDescendants;
  context_ = renderContextOf(parameters, applyEffects, frame);
  outWidth_ = outWidth;
  outHeight_ = outHeight;
  toOutput_ = MatrixOld();
  toOutput_.m[0] = static_cast<float>(outWidth) / static_cast<float>(parameters.width);
  toOutput_.m[5] = static_cast<float>(outHeight) / static_cast<float>(parameters.height);
  kernels_ = qb::bestBlendKernelLevel();
  clipRows_ = false;
  capture_ = nullptr;
  keepSamplings_ = outWidth == parameters.pixelWidth && outHeight == parameters.pixelHeight &&
                   (outWidth != parameters.width || outHeight != parameters.height);
  if (keepSamplings_) {
    // A new pixelized size: nothing kept serves it.
    if (outWidth != samplingsWidth_ || outHeight != samplingsHeight_) samplings_.clear();
    samplingsWidth_ = outWidth;
    samplingsHeight_ = outHeight;
    samplings_.beginRender();
  }
}

void FrameRenderer::endRender() {
  if (keepSamplings_) samplings_.endRender();
  keepSamplings_ = false;
}

const LayerSamplingCache::Sampling* FrameRenderer::samplingOf(const FrameImageDataBitmap& bitmap,
                                                              const MatrixOld& drawMatrix,
                                                              const BitmapDrawPlan& plan,
                                                              bool finished,
                                                              LayerSamplingCache::Sampling** unsampled) {
  if (unsampled) *unsampled = nullptr;
  if (!keepSamplings_ || plan.empty()) return nullptr;
  LayerSamplingCache::Tag tag;
  if (!LayerSamplingCache::tagOf(bitmap, drawMatrix, outWidth_, outHeight_, finished, &tag))
    return nullptr;
  const LayerSamplingCache::Sampling* kept = samplings_.find(tag);
  // A render limited to some rows samples only those: nothing new is kept.
  if (!kept && !clipRows_) {
    if (unsampled) {
      // Made with the plan's own rectangle: the check below holds.
      *unsampled = samplings_.reserve(tag, plan);
      return *unsampled;
    }
    kept = samplings_.keep(tag, plan, kernels_);
  }
  // The tag fixes the plan; a sampling of other bounds is never used.
  if (kept && (kept->rect.x0 != plan.c0 || kept->rect.y0 != plan.r0 ||
               kept->rect.x1 != plan.c1 + 1 || kept->rect.y1 != plan.r1 + 1))
    return nullptr;
  return kept;
}

RenderRegion FrameRenderer::renderBranch(DocumentLayersManager& document, IntImage* into,
                                         bool withDescendants, bool applyEffects,
                                         const DocumentLayersManager::DocumentParameters& parameters,
                                         DocumentLayer::FrameParameters frame, DocumentLayer* only,
                                         DocumentLayer* layer, int depth,
                                         const std::vector<MatrixOld>& parentMatrices,
                                         const PixelRect* rows) {
  if (busy_.exchange(true)) {
    FrameRenderer separate;
    return separate.renderBranch(document, into, withDescendants, applyEffects, parameters, frame,
                                 only, layer, depth, parentMatrices, rows);
  }
  QB_ASSERT(into->pixelFormat == IntImage::INT_IMG_RGBA && into->bitDepth == IntImage::INT_IMG_8);
  begin(document, into->width, into->height, withDescendants, applyEffects, parameters, frame,
        only);
  isolatedPath_.clear();
  if (rows) {
    clipRows_ = true;
    clipTop_ = rows->y0;
    clipBottom_ = rows->y1 - 1;
  }
  WorkImage target;
  target.image = into;
  if (into->data) {
    if (parentMatrices.size() == 1) inPlaceDepth_ = depth;
    for (const MatrixOld& m : parentMatrices) visit(layer, &target, &m, depth, 0, nullptr);
  }
  inPlaceDepth_ = 0;
  clipRows_ = false;
  endRender();
  document_ = nullptr;
  busy_.store(false);
  return target.dirty;
}

std::vector<MatrixOld> FrameRenderer::imageMatrices(
    DocumentLayersManager& document, int outWidth, int outHeight, bool applyEffects,
    const DocumentLayersManager::DocumentParameters& parameters,
    DocumentLayer::FrameParameters frame, DocumentLayer* layer, const MatrixOld& parentMatrix,
    bool* bitmap) {
  // A renderer of its own, with only the request set: nothing is rendered.
  FrameRenderer scratch;
  scratch.begin(document, outWidth, outHeight, true, applyEffects, parameters, frame, nullptr);
  *bitmap = true;
  std::vector<MatrixOld> result;
  for (const MatrixOld& m :
       scratch.drawMatrices(layer, layerRenderFrame(layer, frame.frame), &parentMatrix)) {
    MatrixOld scaled = m;
    scaled.multiply(scratch.toOutput_);
    MatrixOld drawMatrix;
    FrameImageData* tween = nullptr;
    const FrameImageData* image =
        layer->frameImageToDraw(frame.frame, &scaled, &drawMatrix, &tween);
    if (image) {
      if (!dynamic_cast<const FrameImageDataBitmap*>(image)) *bitmap = false;
      result.push_back(drawMatrix);
    }
    delete tween;
  }
  return result;
}

int FrameRenderer::capturedChild(const DocumentLayer* layer, int depth) const {
  if (!capture_) return -1;
  const size_t d = static_cast<size_t>(depth);
  if (d + 1 >= capture_->path.size() || capture_->path[d] != layer) return -1;
  const DocumentLayer* next = capture_->path[d + 1];
  for (int i = 0; i < layer->children.count; ++i) {
    if (layer->children[i] == next) return i;
  }
  return -1;
}

void FrameRenderer::limitRows(BitmapDrawPlan& plan) const {
  // Each target row is planned on its own (its source row follows from the
  // row alone), so narrowing the rows leaves the others exactly as planned.
  if (!clipRows_ || plan.empty()) return;
  plan.r0 = std::max(plan.r0, clipTop_);
  plan.r1 = std::min(plan.r1, clipBottom_);
}

void FrameRenderer::renderLocked(DocumentLayersManager& document, IntImage* out,
                                 bool withDescendants, bool applyEffects,
                                 const DocumentLayersManager::DocumentParameters& parameters,
                                 DocumentLayer::FrameParameters frame, DocumentLayer* only,
                                 bool isolate, RenderCapture* capture) {
  QB_ASSERT(out->pixelFormat == IntImage::INT_IMG_RGBA && out->bitDepth == IntImage::INT_IMG_8);
  begin(document, out->width, out->height, withDescendants, applyEffects, parameters, frame, only);
  capture_ = isolate ? nullptr : capture;
  isolatedPath_.clear();
  if (isolate && only) {
    isolatedPath_.push_back(&document.master);
    if (only != &document.master) {
      const GrowArray<int> indices = getLayerIndexPath(&document.master, only);
      // A layer outside the tree: nothing is drawn.
      if (indices.count == 0) isolatedPath_.clear();
      for (int i = 0; i < indices.count; ++i) {
        isolatedPath_.push_back(isolatedPath_.back()->children[indices[i]]);
      }
    }
  }

  if (out->data) {
    DocumentLayer* master = &document.master;
    // A capture may keep the master's image itself: the master then works
    // in it, and the output is made from it at the end.
    IntImage* kept = nullptr;
    if (capture_ && !(master->fxToChildren &&
                      effectsRun(master, layerRenderFrame(master, frame.frame)))) {
      kept = capture_->masterImage();
      QB_ASSERT(!kept || (kept->width == out->width && kept->height == out->height &&
                          kept->pixelFormat == out->pixelFormat &&
                          kept->bitDepth == out->bitDepth));
    }
    WorkImage target;
    target.image = kept ? kept : out;
    target.dirty.add(wholeOf(*out));
    release(target);  // the master's image starts as (0, 0, 0, 0)
    masterKept_ = kept != nullptr;
    const int mode = isolatedContainer(master, 0) ? 0 : master->blendMode;
    if (!isolate || !isolatedPath_.empty()) visit(master, &target, nullptr, 0, mode, nullptr);
    masterKept_ = false;
    if (kept) {
      // The master's layer image, before opacity and mode: a visit that drew
      // nothing left it cleared.
      finishOntoCleared(*kept, intersect(target.dirty.bounds(), wholeOf(*out)), master->opacity,
                        mode, *out);
    }
  }
  document.lastRenderedFrame = frame.frame;
  trimPool();
  endRender();
  document_ = nullptr;
}

bool FrameRenderer::isolatedContainer(const DocumentLayer* layer, int depth) const {
  const size_t d = static_cast<size_t>(depth);
  return d + 1 < isolatedPath_.size() && isolatedPath_[d] == layer;
}

bool FrameRenderer::isolatedLayer(const DocumentLayer* layer, int depth) const {
  const size_t d = static_cast<size_t>(depth);
  return d + 1 == isolatedPath_.size() && isolatedPath_[d] == layer;
}

FrameRenderer::Level& FrameRenderer::level(int depth) {
  while (static_cast<int>(levels_.size()) <= depth) levels_.emplace_back(new Level());
  return *levels_[static_cast<size_t>(depth)];
}

FrameRenderer::WorkImage& FrameRenderer::acquire(PooledImage& pooled) {
  IntImage* image = pooled.storage.get();
  if (!image || image->width != outWidth_ || image->height != outHeight_) {
    pooled.storage.reset(new IntImage(outWidth_, outHeight_, IntImage::INT_IMG_RGBA,
                                      IntImage::INT_IMG_8));
    // Cleared at once below: large pages spare a fault every 4 KiB.
    qb::adviseLargePages(pooled.storage->data, size_t(outWidth_) * size_t(outHeight_) * 4);
    pooled.work.image = pooled.storage.get();
    pooled.work.dirty.clear();
    pooled.work.dirty.add(wholeOf(*pooled.work.image));
    release(pooled.work);
  }
  return pooled.work;
}

void FrameRenderer::trimPool() {
  for (size_t d = kKeptLevels; d < levels_.size(); ++d) {
    Level& lv = *levels_[d];
    for (PooledImage* p : {&lv.layer, &lv.child, &lv.snapshot}) {
      p->storage.reset();
      p->work = WorkImage();
    }
  }
}

void FrameRenderer::release(WorkImage& work) {
  if (work.image && work.image->data) zeroRegion(*work.image, work.dirty);
  work.dirty.clear();
}

std::vector<MatrixOld> FrameRenderer::drawMatrices(DocumentLayer* layer, int32_t f,
                                                   const MatrixOld* parentMatrix) const {
  std::vector<MatrixOld> list(1, parentMatrix ? *parentMatrix : MatrixOld());
  bool haveLayerMatrix = false;
  MatrixOld layerMatrix;
  for (int i = 0; i < layer->effects.count; ++i) {
    const ImageEffect* effect = layer->effects[i];
    if (!effect->isEnabledAtFrame(f)) continue;
    if (!haveLayerMatrix) {
      layerMatrix = matrixFromTransform(layer->transformAtFrame(f), layer->getImageCenter());
      haveLayerMatrix = true;
    }
    const EffectApplyParameters record = effectRecord(context_, i, layer, f, layerMatrix);
    const GrowArray<MatrixOld> transforms = effect->getFrameTransforms(record);
    if (transforms.count == 0) continue;
    std::vector<MatrixOld> products;
    products.reserve(static_cast<size_t>(transforms.count) * list.size());
    for (int t = 0; t < transforms.count; ++t) {
      for (const MatrixOld& m : list) {
        MatrixOld p = m;
        p.multiply(transforms[t]);
        products.push_back(p);
      }
    }
    list.swap(products);
  }
  return list;
}

bool FrameRenderer::effectsRun(const DocumentLayer* layer, int32_t) const {
  return layerEffectsRun(context_, layer);
}

bool FrameRenderer::visitsAsFusedLeaf(DocumentLayer* child, const MatrixOld& parentMatrix,
                                      int depth) const {
  // The conditions under which visit() hands a fused child to fusedLeaf.
  if (isolatedContainer(child, depth) || isolatedLayer(child, depth)) return false;
  if (child->children.count > 0) return false;
  const int32_t f = layerRenderFrame(child, context_.frame.frame);
  return !effectsRun(child, f) && drawMatrices(child, f, &parentMatrix).size() == 1;
}

DocumentLayer* FrameRenderer::imageSource(DocumentLayer* layer) const {
  const int32_t requested = context_.frame.frame;
  if (requested == -1 || requested == layer->currentFrame) {
    const GrowArray<LayerSubstitute>& subs = document_->previewSubstitutes;
    for (int i = 0; i < subs.count; ++i) {
      if (subs[i].replaced == layer) return subs[i].substitute;
    }
  }
  if (!only_ || only_ == layer || (withDescendants_ && isDescendantOf(only_, layer))) return layer;
  return nullptr;
}

void FrameRenderer::drawLayerImage(DocumentLayer* source, const MatrixOld& m, WorkImage& into) {
  MatrixOld scaled = m;
  scaled.multiply(toOutput_);
  MatrixOld drawMatrix;
  FrameImageData* tween = nullptr;
  const FrameImageData* image =
      source->frameImageToDraw(context_.frame.frame, &scaled, &drawMatrix, &tween);
  if (image) {
    if (const auto* bitmap = dynamic_cast<const FrameImageDataBitmap*>(image)) {
      BitmapDrawPlan plan = bitmap->drawPlan(outWidth_, outHeight_, &drawMatrix);
      const LayerSamplingCache::Sampling* sampled = samplingOf(*bitmap, drawMatrix, plan, false);
      limitRows(plan);
      if (sampled && !plan.empty()) {
        // What drawInto writes: the sampled pixels whose alpha is not 0.
        IntImage& target = *into.image;
        const int n = plan.c1 - plan.c0 + 1;
        qb::parallelForRows(plan.r1 - plan.r0 + 1, [&](int i) {
          copyVisiblePixels(kernels_, pixelAt(target, plan.c0, plan.r0 + i),
                            sampled->row(plan.r0 + i), n);
        });
      } else {
        plan.drawInto(*into.image);
      }
      if (!plan.empty()) into.dirty.add({plan.c0, plan.r0, plan.c1 + 1, plan.r1 + 1});
    } else {
      // Other kinds may draw anywhere.
      image->draw(into.image, &drawMatrix);
      into.dirty.add(wholeOf(*into.image));
    }
  }
  delete tween;
}

void FrameRenderer::runEffects(DocumentLayer* layer, WorkImage& image) {
  // Effects may draw anywhere (Text and Gradient make pixels from nothing).
  if (applyLayerEffects(context_, image.image, layer)) image.dirty.add(wholeOf(*image.image));
}

void FrameRenderer::visit(DocumentLayer* layer, WorkImage* target, const MatrixOld* parentMatrix,
                          int depth, int mode, const FuseTarget* fuse) {
  const int32_t f = layerRenderFrame(layer, context_.frame.frame);
  // An isolated render draws the ancestors of its layer as neutral
  // containers (no effects, transforms of effects, opacity or mode) and the
  // layer itself whatever its visibility and reference flags.
  const bool container = isolatedContainer(layer, depth);
  if (!container && !isolatedLayer(layer, depth) &&
      (!layer->visibilityInForce(f) || layer->reference))
    return;
  const std::vector<MatrixOld> matrices =
      container ? std::vector<MatrixOld>(1, parentMatrix ? *parentMatrix : MatrixOld())
                : drawMatrices(layer, f, parentMatrix);
  DocumentLayer* source = imageSource(layer);
  const bool running = !container && effectsRun(layer, f);
  const bool fused = fuse && !changesUnderTransparent(fuse->mode);

  if (fused && layer->children.count == 0 && !running && matrices.size() == 1) {
    fusedLeaf(layer, source, matrices[0], depth, *fuse);
    return;
  }

  // The master works straight in the output, which is cleared (so does the
  // layer of a branch render, drawn once into its cleared image).
  const bool inPlace = depth == inPlaceDepth_;
  WorkImage& image = inPlace ? *target : acquire(level(depth).layer);
  if (source) {
    for (const MatrixOld& m : matrices) drawLayerImage(source, m, image);
  }
  if (!container && !layer->fxToChildren) runEffects(layer, image);
  if (layer->children.count > 0) compositeChildren(layer, image, matrices, depth);
  if (!container && layer->fxToChildren) runEffects(layer, image);
  // The capture keeps the master's image as it is: renderLocked makes the
  // output from it.
  if (inPlace && masterKept_) return;
  const float opacity = container ? 1.0f : layer->opacity;
  if (fused) {
    // Opacity, the "Standard" composite onto the cleared child image, the
    // mask and the mode, pixel by pixel on the way to the parent; the image
    // is finished in place, as it is cleared right after.
    forEachRow(image.dirty, [&](const PixelRect& r, int y) {
      fuseRow(pixelAt(*image.image, r.x0, y), r.x0, r.x1 - r.x0, y, opacity, *fuse);
    });
    fuse->parent->dirty.add(image.dirty);
    release(image);
    return;
  }
  if (inPlace && mode == 0) {
    // Opacity and "Standard" onto the cleared image in one pass.
    forEachRow(image.dirty, [&](const PixelRect& r, int y) {
      opacityOntoClearedRow(kernels_, pixelAt(*image.image, r.x0, y), r.x1 - r.x0, opacity);
    });
    return;
  }
  if (opacity < 1.0f) {
    forEachRow(image.dirty, [&](const PixelRect& r, int y) {
      scaleAlphas(pixelAt(*image.image, r.x0, y), r.x1 - r.x0, opacity);
    });
  }
  if (inPlace) {
    compositeOntoCleared(image, mode);
    return;
  }
  compositeOnto(*target, image, mode);
  release(image);
}

void FrameRenderer::compositeChildren(DocumentLayer* layer, WorkImage& image,
                                      const std::vector<MatrixOld>& matrices, int depth) {
  const int32_t requested = context_.frame.frame;
  // A neutral container composites only the next layer towards the isolated
  // one, unmasked.
  const DocumentLayer* onlyChild =
      isolatedContainer(layer, depth) ? isolatedPath_[static_cast<size_t>(depth) + 1] : nullptr;
  // A render cache's path goes through this layer: it is told the layer's
  // image before the children, before the path child and after the last
  // child, where the path child wrote, and the finished images of the
  // children above it (row by row as they are composited for childless ones
  // that go straight to the layer, else through the child image).
  const int pathChild = capturedChild(layer, depth);
  if (pathChild >= 0) capture_->levelStart(depth, *image.image, image.dirty, matrices);
  WorkImage* snapshot = nullptr;
  for (int i = 0; i < layer->children.count && !onlyChild; ++i) {
    const DocumentLayer* child = layer->children[i];
    if (!child->parentMasked || !child->visibilityInForce(layerRenderFrame(child, requested)))
      continue;
    // The layer's own pixels before any child, as the mask of its masked
    // children.
    snapshot = &acquire(level(depth).snapshot);
    snapshot->dirty = image.dirty;
    forEachRow(image.dirty, [&](const PixelRect& r, int y) {
      std::memcpy(pixelAt(*snapshot->image, r.x0, y), pixelAt(*image.image, r.x0, y),
                  static_cast<size_t>(r.x1 - r.x0) * 4);
    });
    break;
  }

  for (int i = layer->children.count - 1; i >= 0; --i) {
    DocumentLayer* child = layer->children[i];
    if (i == pathChild) capture_->below(depth, *image.image, image.dirty);
    if (onlyChild) {
      if (child != onlyChild) continue;
    } else if (!child->visibilityInForce(layerRenderFrame(child, requested))) {
      continue;
    }
    const bool masked = child->parentMasked && child != only_ && snapshot;
    const int mode = isolatedContainer(child, depth + 1) ? 0 : child->blendMode;
    FuseTarget fuse;
    fuse.parent = &image;
    fuse.mask = masked ? snapshot : nullptr;
    fuse.mode = mode;
    const bool told = pathChild >= 0 && i <= pathChild;
    // A childless child above the path child is kept by the capture as it
    // is sampled onto the parent.
    const bool kept = told && i != pathChild && matrices.size() == 1 &&
                      !changesUnderTransparent(mode) &&
                      visitsAsFusedLeaf(child, matrices[0], depth + 1);
    if (matrices.size() == 1 && !changesUnderTransparent(mode) &&
        (!told || kept || i == pathChild)) {
      // One visit into a cleared child image: it goes straight to the parent.
      if (kept) fuse.keepDepth = depth;
      if (i != pathChild) {
        visit(child, nullptr, &matrices[0], depth + 1, 0, &fuse);
        continue;
      }
      // The capture is told where the path child wrote: it composites into
      // the layer's image through a target of its own region.
      WorkImage written;
      written.image = image.image;
      fuse.parent = &written;
      visit(child, nullptr, &matrices[0], depth + 1, 0, &fuse);
      image.dirty.add(written.dirty);
      capture_->pathChild(depth, written.dirty, mode, masked);
      continue;
    }
    // The child is composited at "Standard" into the cleared child image; its
    // own mode applies below.
    WorkImage& childImage = acquire(level(depth).child);
    for (const MatrixOld& m : matrices) visit(child, &childImage, &m, depth + 1, 0, nullptr);
    if (masked) {
      const IntImage& maskImage = *snapshot->image;
      forEachRow(childImage.dirty, [&](const PixelRect& r, int y) {
        uint8_t* p = pixelAt(*childImage.image, r.x0, y);
        const uint8_t* s = pixelAt(maskImage, r.x0, y);
        for (int x = r.x0; x < r.x1; ++x, p += 4, s += 4) {
          if (s[3] == 0) p[3] = 0;
        }
      });
    }
    if (i == pathChild) {
      capture_->pathChild(depth, childImage.dirty, mode, masked);
    } else if (told) {
      capture_->child(depth, *childImage.image, childImage.dirty, mode, masked);
    }
    compositeOnto(image, childImage, mode);
    release(childImage);
  }
  if (pathChild >= 0) capture_->levelEnd(depth, *image.image, image.dirty);
  if (snapshot) release(*snapshot);
}

void FrameRenderer::fusedLeaf(DocumentLayer* layer, DocumentLayer* source, const MatrixOld& m,
                              int depth, const FuseTarget& fuse) {
  if (!source) return;
  MatrixOld scaled = m;
  scaled.multiply(toOutput_);
  MatrixOld drawMatrix;
  FrameImageData* tween = nullptr;
  const FrameImageData* image =
      source->frameImageToDraw(context_.frame.frame, &scaled, &drawMatrix, &tween);
  if (!image) {
    delete tween;
    return;
  }
  const float opacity = layer->opacity;
  // Whether the capture keeps the finished pixels of rect (handed to it row
  // by row as they are composited, while they are in cache).
  auto keeps = [&](const PixelRect& rect, const LayerSamplingCache::Tag* source) {
    return fuse.keepDepth >= 0 && capture_ &&
           capture_->keepChild(fuse.keepDepth, rect, fuse.mode, fuse.mask != nullptr, source);
  };
  if (const auto* bitmap = dynamic_cast<const FrameImageDataBitmap*>(image)) {
    BitmapDrawPlan plan = bitmap->drawPlan(outWidth_, outHeight_, &drawMatrix);
    const int32_t wholeTop = plan.r0, wholeBottom = plan.r1;
    limitRows(plan);
    if (!plan.empty()) {
      const int n = plan.c1 - plan.c0 + 1;
      // A band of rows at a time: a rotated source is read tile by tile.
      const int band = plan.axisAligned() ? 1 : BitmapDrawPlan::kBandRows;
      const size_t stride = static_cast<size_t>(n) * 4;
      const bool plain = opacity >= 1.0f && !fuse.mask;
      LayerSamplingCache::Tag tag;
      const bool tagged = plain && LayerSamplingCache::tagOf(*bitmap, drawMatrix, outWidth_,
                                                             outHeight_, true, &tag);
      const bool kept = keeps({plan.c0, plan.r0, plan.c1 + 1, plan.r1 + 1}, tagged ? &tag : nullptr);
      // Without opacity or mask, a kept sampling holds the pixels finished as
      // the parent takes them. It covers the whole plan's rows.
      plan.r0 = wholeTop;
      plan.r1 = wholeBottom;
      // A sampling made in this render is sampled band by band just before
      // the band is composited, while its rows are in cache.
      LayerSamplingCache::Sampling* unsampled = nullptr;
      const LayerSamplingCache::Sampling* sampled =
          samplingOf(*bitmap, drawMatrix, plan, plain, &unsampled);
      limitRows(plan);
      const qb::BlendRowRGBA8 composite = qb::compositeRowRGBA8(kernels_, fuse.mode);
      qb::parallelForRows((plan.r1 - plan.r0 + band) / band, [&](int b) {
        const int rBegin = plan.r0 + b * band;
        const int rEnd = std::min(plan.r1 + 1, rBegin + band);
        if (unsampled) LayerSamplingCache::sampleBand(*unsampled, plan, kernels_, rBegin, rEnd);
        if (sampled && plain) {
          for (int y = rBegin; y < rEnd; ++y) {
            composite(pixelAt(*fuse.parent->image, plan.c0, y), sampled->row(y), n);
            if (kept) capture_->keptRow(fuse.keepDepth, y, plan.c0, sampled->row(y), n);
          }
          return;
        }
        int runBegin = 0, runEnd = 0;
        const uint8_t* run =
            plain && !sampled && !kept ? plan.sourceRun(rBegin, &runBegin, &runEnd) : nullptr;
        if (run) {
          // A run of source pixels at scale 1 without opacity or mask: opaque
          // and transparent pixels go to the parent as they are, so only
          // chunks holding partly transparent ones are finished in a copy.
          fuseRun(run, plan.c0 + runBegin, runEnd - runBegin, rBegin, fuse);
          return;
        }
        uint8_t* buffer = rowBuffer(static_cast<size_t>(n) * static_cast<size_t>(band));
        if (sampled) {
          for (int y = rBegin; y < rEnd; ++y) {
            std::memcpy(buffer + static_cast<size_t>(y - rBegin) * stride, sampled->row(y),
                        static_cast<size_t>(n) * 4);
          }
        } else {
          plan.sampleRows(rBegin, rEnd, buffer, stride, true);
        }
        for (int y = rBegin; y < rEnd; ++y) {
          uint8_t* row = buffer + static_cast<size_t>(y - rBegin) * stride;
          fuseRow(row, plan.c0, n, y, opacity, fuse);
          if (kept) capture_->keptRow(fuse.keepDepth, y, plan.c0, row, n);
        }
      });
      fuse.parent->dirty.add({plan.c0, plan.r0, plan.c1 + 1, plan.r1 + 1});
    }
  } else {
    // Other kinds draw into a layer image of their own first.
    WorkImage& own = acquire(level(depth).layer);
    image->draw(own.image, &drawMatrix);
    own.dirty.add(wholeOf(*own.image));
    const bool kept = keeps(wholeOf(*own.image), nullptr);
    // Finished in place (the image is cleared right after); the capture
    // takes the finished rows as they are composited.
    forEachRow(own.dirty, [&](const PixelRect& r, int y) {
      const int n = r.x1 - r.x0;
      uint8_t* buffer = pixelAt(*own.image, r.x0, y);
      fuseRow(buffer, r.x0, n, y, opacity, fuse);
      if (kept) capture_->keptRow(fuse.keepDepth, y, r.x0, buffer, n);
    });
    fuse.parent->dirty.add(own.dirty);
    release(own);
  }
  delete tween;
}

void FrameRenderer::fuseRow(uint8_t* buffer, int x0, int n, int y, float opacity,
                            const FuseTarget& fuse) const {
  const bool scaleAlpha = opacity < 1.0f;
  const uint8_t* maskRow = fuse.mask ? pixelAt(*fuse.mask->image, x0, y) : nullptr;
  if (scaleAlpha || maskRow || kernels_ != qb::KernelLevel::Portable) {
    finishLeafRow(kernels_, buffer, n, scaleAlpha, opacity, maskRow);
  } else {
    // Only partly transparent pixels change; runs of pixels without any are
    // passed over a chunk at a time.
    for (int i = 0; i < n; i += kChunkPixels) {
      const int m = std::min(kChunkPixels, n - i);
      if (!anyPartlyTransparent(buffer + 4 * i, m)) continue;
      for (int k = i; k < i + m; ++k) {
        const uint8_t a = buffer[4 * k + 3];
        if (a != 0 && a != 255) finishLeafPixel(buffer + 4 * k, false, 1.0f, nullptr);
      }
    }
  }
  qb::compositeRowRGBA8(kernels_, fuse.mode)(pixelAt(*fuse.parent->image, x0, y), buffer, n);
}

void FrameRenderer::fuseRun(const uint8_t* source, int x0, int n, int y,
                            const FuseTarget& fuse) const {
  if (kernels_ != qb::KernelLevel::Portable) {
    // The vector finish passes over a copy faster than the scan below.
    uint8_t* buffer = rowBuffer(static_cast<size_t>(n));
    std::memcpy(buffer, source, static_cast<size_t>(n) * 4);
    fuseRow(buffer, x0, n, y, 1.0f, fuse);
    return;
  }
  const qb::BlendRowRGBA8 composite = qb::compositeRowRGBA8(kernels_, fuse.mode);
  uint8_t* dst = pixelAt(*fuse.parent->image, x0, y);
  int done = 0;  // pixels before this are composited
  for (int i = 0; i < n; i += kChunkPixels) {
    const int m = std::min(kChunkPixels, n - i);
    if (!anyPartlyTransparent(source + 4 * i, m)) continue;
    composite(dst + 4 * done, source + 4 * done, i - done);
    uint8_t chunk[4 * kChunkPixels];
    std::memcpy(chunk, source + 4 * i, static_cast<size_t>(m) * 4);
    finishLeafRow(kernels_, chunk, m, false, 1.0f, nullptr);
    composite(dst + 4 * i, chunk, m);
    done = i + m;
  }
  composite(dst + 4 * done, source + 4 * done, n - done);
}

void FrameRenderer::compositeOntoCleared(WorkImage& image, int mode) {
  // What compositing the image onto a cleared image of its size with `mode`
  // gives, in place: each pixel depends only on itself. Beyond the region
  // both are (0, 0, 0, 0), which every mode keeps. ("Standard" goes through
  // opacityOntoClearedRow in visit.)
  const qb::BlendRowRGBA8 composite = qb::compositeRowRGBA8(kernels_, mode);
  forEachRow(image.dirty, [&](const PixelRect& r, int y) {
    const int n = r.x1 - r.x0;
    uint8_t* buffer = rowBuffer(static_cast<size_t>(n));
    uint8_t* row = pixelAt(*image.image, r.x0, y);
    std::memcpy(buffer, row, static_cast<size_t>(n) * 4);
    std::memset(row, 0, static_cast<size_t>(n) * 4);
    composite(row, buffer, n);
  });
}

void FrameRenderer::finishOntoCleared(const IntImage& image, const PixelRect& bounds,
                                      float opacity, int mode, IntImage& into) {
  // As the in-place steps of visit() and compositeOntoCleared() do: opacity,
  // then the mode onto a cleared pixel. Outside bounds both images are
  // (0, 0, 0, 0), which opacity and every mode keep.
  const qb::BlendRowRGBA8 composite = qb::compositeRowRGBA8(kernels_, mode);
  const size_t rowBytes = static_cast<size_t>(into.width) * 4;
  qb::parallelForRows(into.height, [&](int y) {
    uint8_t* row = pixelAt(into, 0, y);
    if (y < bounds.y0 || y >= bounds.y1 || bounds.empty()) {
      std::memset(row, 0, rowBytes);
      return;
    }
    const int x0 = bounds.x0, n = bounds.x1 - bounds.x0;
    std::memset(row, 0, static_cast<size_t>(x0) * 4);
    std::memset(row + static_cast<size_t>(bounds.x1) * 4, 0,
                static_cast<size_t>(into.width - bounds.x1) * 4);
    finishOntoClearedRow(kernels_, mode, composite, opacity, pixelAt(image, x0, y),
                         row + static_cast<size_t>(x0) * 4, rowBuffer(static_cast<size_t>(n)), n);
  });
}

void FrameRenderer::compositeOnto(WorkImage& dst, const WorkImage& src, int mode) {
  RenderRegion region = src.dirty;
  if (changesUnderTransparent(mode)) region.add(dst.dirty);
  if (region.empty()) return;
  const qb::BlendRowRGBA8 composite = qb::compositeRowRGBA8(kernels_, mode);
  IntImage& d = *dst.image;
  const IntImage& s = *src.image;
  forEachRow(region, [&](const PixelRect& r, int y) {
    composite(pixelAt(d, r.x0, y), pixelAt(s, r.x0, y), r.x1 - r.x0);
  });
  dst.dirty.add(region);
}
