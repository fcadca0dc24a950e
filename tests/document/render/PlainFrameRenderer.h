/*
 * Renders a frame by walking the layer tree from the master down. Each layer is rendered into its
 * own output-sized image, and its children, effects, opacity and blend mode are folded into that
 * image before it is drawn onto the parent's image. render starts from a zeroed output at the
 * master, and compositeLayer calls itself for each visible child. Effects run before the children
 * are drawn, or after them when fxToChildren is set.
 */
#pragma once
// The frame-rendering steps written out plainly, as the oracle of the
// renderer's tests: every visited layer gets fresh images of the output's
// shape, whole images are cleared, masked, scaled and composited with
// IntImage::drawImage, and nothing is skipped. Images start as (0, 0, 0, 0),
// as the renderer's do.

#include <vector>

#include "document/DocumentLayersManager.h"
#include "document/FrameImageDataBitmap.h"
#include "document/render/FrameRenderer.h"
#include "document/LayerTransform.h"
#include "document/LayerTree.h"

namespace qbtest {

class PlainFrameRenderer {
 public:
  PlainFrameRenderer(DocumentLayersManager& doc, bool withDescendants, bool applyEffects,
                     const DocumentLayersManager::DocumentParameters& p,
                     DocumentLayer::FrameParameters frame, DocumentLayer* only)
      : doc_(doc), withDescendants_(withDescendants), frame_(frame), only_(only) {
    applyEffects_ = applyEffects;
    width_ = p.width;
    height_ = p.height;
    pixelWidth_ = p.pixelWidth;
    pixelHeight_ = p.pixelHeight;
    palette_ = p.palette;
  }

  void render(IntImage* out) {
    // A filter of the master with its descendants covers every layer, so it is dropped and each
    // layer draws its own image.
    if (only_ == &doc_.master && withDescendants_) only_ = nullptr;
    zero(*out);
    compositeLayer(&doc_.master, out, nullptr);
    // The stored frame is frame_.frame as given, so it is -1 when each layer rendered at its own
    // current frame.
    doc_.lastRenderedFrame = frame_.frame;
  }

 private:
  DocumentLayersManager& doc_;
  bool withDescendants_;
  DocumentLayer::FrameParameters frame_;
  DocumentLayer* only_;
  bool applyEffects_ = false;
  int width_ = 0, height_ = 0, pixelWidth_ = 0, pixelHeight_ = 0;
  GrowArray<LxRGBColor> palette_;

  // DocumentLayer::drawFrameImage, with a bitmap sampled by the plain row
  // kernels: the renderer's vector kernels are checked against them.
  void drawPlainly(DocumentLayer* layer, IntImage* target, const MatrixOld& parentMatrix) {
    MatrixOld m;
    FrameImageData* tween = nullptr;
    // The call can hand back a tween frame through the last argument, and that frame is deleted
    // once drawing is done.
    const FrameImageData* image = layer->frameImageToDraw(frame_.frame, &parentMatrix, &m, &tween);
    if (const auto* bitmap = dynamic_cast<const FrameImageDataBitmap*>(image)) {
      BitmapDrawPlan plan = bitmap->drawPlan(target->width, target->height, &m);
      // Portable forces the plain row kernels, so the renderer's faster kernels are checked
      // against these results.
      plan.setKernelLevel(qb::KernelLevel::Portable);
      plan.drawInto(*target);
    } else if (image) {
      image->draw(target, &m);
    }
    delete tween;
  }

  static void zero(IntImage& image) {
    if (image.data) image.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  }
  int renderFrame(const DocumentLayer* layer) const {
    // A frame of -1 means each layer uses its own currentFrame rather than a shared frame.
    return frame_.frame == -1 ? layer->currentFrame : frame_.frame;
  }
  EffectApplyParameters record(int index, DocumentLayer* layer, const MatrixOld& m) const {
    EffectApplyParameters r;
    r.effectIndex = index;
    r.width = width_;
    r.height = height_;
    r.pixelWidth = pixelWidth_;
    r.pixelHeight = pixelHeight_;
    r.layerMatrix = m;
    r.frame.frame = renderFrame(layer);
    r.frame.time = frame_.time;
    r.layer = layer;
    r.palette = palette_;
    return r;
  }

  void applyEffects(IntImage* image, DocumentLayer* layer) {
    if (!applyEffects_ || layer->effects.count == 0) return;
    const int f = renderFrame(layer);
    for (int i = 0; i < layer->effects.count; ++i) {
      // k maps document size to image size: a 32-wide image of a 64-wide document gives 0.5. That
      // factor scales the layer transform handed to the effect.
      const float k = float(image->width) / float(width_);
      MatrixOld m;
      m.m[0] = k;
      m.m[5] = k;
      m.multiply(matrixFromTransform(layer->transformAtFrame(f), layer->getImageCenter()));
      const EffectApplyParameters r = record(i, layer, m);
      if (layer->effects[i]->isEnabledAtFrame(f)) layer->effects[i]->applyEffectInternal(image, &r);
    }
  }

  void compositeLayer(DocumentLayer* layer, IntImage* target, const MatrixOld* parentMatrix) {
    // 1. Hidden or reference: nothing below contributes.
    const int f = renderFrame(layer);
    if (!layer->visibilityInForce(f) || layer->reference) return;
    // 2, 3. Draw matrices.
    std::vector<MatrixOld> list(1, parentMatrix ? *parentMatrix : MatrixOld());
    for (int i = 0; i < layer->effects.count; ++i) {
      if (!layer->effects[i]->isEnabledAtFrame(f)) continue;
      const EffectApplyParameters r = record(
          i, layer, matrixFromTransform(layer->transformAtFrame(f), layer->getImageCenter()));
      const GrowArray<MatrixOld> ts = layer->effects[i]->getFrameTransforms(r);
      if (ts.count == 0) continue;
      std::vector<MatrixOld> next;
      for (int t = 0; t < ts.count; ++t)
        for (const MatrixOld& m : list) {
          MatrixOld p = m;
          p.multiply(ts[t]);
          next.push_back(p);
        }
      list = next;
    }
    // 4. Layer image.
    IntImage image(target->width, target->height, target->pixelFormat, target->bitDepth);
    zero(image);
    image.clearAlpha();
    // 5. Substitute.
    DocumentLayer* substitute = nullptr;
    // Preview substitutes apply only when the requested frame is -1 or the layer's current frame.
    if (frame_.frame == -1 || frame_.frame == layer->currentFrame) {
      for (int i = 0; i < doc_.previewSubstitutes.count; ++i)
        if (doc_.previewSubstitutes[i].replaced == layer) {
          substitute = doc_.previewSubstitutes[i].substitute;
          break;
        }
    }
    // 6. Drawing.
    const float sx = float(target->width) / float(width_);
    const float sy = float(target->height) / float(height_);
    for (const MatrixOld& m : list) {
      MatrixOld scale;
      scale.m[0] = sx;
      scale.m[5] = sy;
      MatrixOld r = m;
      r.multiply(scale);
      if (substitute) {
        drawPlainly(substitute, &image, r);
      } else if (!only_ || only_ == layer || (withDescendants_ && isDescendantOf(only_, layer))) {
        drawPlainly(layer, &image, r);
      }
    }
    // 7.
    if (!layer->fxToChildren) applyEffects(&image, layer);
    // 8. Children.
    if (layer->children.count > 0) {
      IntImage snapshot;
      bool haveSnapshot = false;
      for (int i = 0; i < layer->children.count; ++i) {
        DocumentLayer* c = layer->children[i];
        // One snapshot of the layer's drawn image is taken before any child is added, and only
        // when a visible child is parentMasked.
        if (c->visibilityInForce(renderFrame(c)) && c->parentMasked) {
          snapshot = image;
          haveSnapshot = true;
          break;
        }
      }
      IntImage childImage(image.width, image.height, image.pixelFormat, image.bitDepth);
      zero(childImage);
      // Children are composited from the last index to the first, so the child at index 0 ends up
      // on top.
      for (int i = layer->children.count - 1; i >= 0; --i) {
        DocumentLayer* c = layer->children[i];
        if (!c->visibilityInForce(renderFrame(c))) continue;
        const int mode = c->blendMode;
        // The child is composited into childImage with mode 0, and its real mode is restored and
        // used at the drawImage call below.
        c->blendMode = 0;
        childImage.clearAlpha();
        // The child is composited once for each of this layer's draw matrices.
        for (const MatrixOld& m : list) compositeLayer(c, &childImage, &m);
        c->blendMode = mode;
        // A parent-masked child loses alpha wherever the snapshot is fully transparent, except
        // when that child is the filtered layer.
        if (c->parentMasked && c != only_ && haveSnapshot && childImage.width > 0 &&
            childImage.height > 0) {
          for (int y = 0; y < childImage.height; ++y)
            for (int x = 0; x < childImage.width; ++x)
              if (snapshot.data[snapshot.sampleOffset(x, y) + 3] == 0)
                childImage.data[childImage.sampleOffset(x, y) + 3] = 0;
        }
        image.drawImage(childImage, 0, 0, c->blendMode);
      }
    }
    // 9.
    if (layer->fxToChildren) applyEffects(&image, layer);
    // 10. Opacity.
    if (layer->opacity < 1.0f) image.multiplyAlpha(layer->opacity);
    // 11.
    target->drawImage(image, 0, 0, layer->blendMode);
  }
};

}  // namespace qbtest
