#pragma once
// Effects and document builders for the renderer's tests.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/render/FrameRenderer.h"
#include "effects/ImageEffect.h"
#include "support/ImageTestSupport.h"

namespace qbtest {

// Marks what it sees: every pixel with alpha inverts its colour, and one
// opaque pixel appears from nothing at column trunc(layer matrix x offset)
// and row = frame (both wrapped into the image), coloured by the frame.
class MarkEffect : public ImageEffect {
 public:
  explicit MarkEffect(bool enabled = true) : ImageEffect(enabled) {}
  const char* getName() const override { return "Mark"; }
  int getTypeId() const override { return 98; }
  ImageEffect* createNew() const override { return new MarkEffect(isEnabledAtFrame(0)); }
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override {
    if (!image->data || image->channels != 4 || image->bitDepth != IntImage::INT_IMG_8) return;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) {
        uint8_t* p = image->data + image->sampleOffset(x, y);
        if (p[3] == 0) continue;
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(255 - p[k]);
      }
    const float tx = params->layerMatrix.m[12];
    int x = std::isfinite(tx) && std::fabs(tx) < 1e6f ? int(tx) : 0;
    x = ((x % image->width) + image->width) % image->width;
    const int y = ((params->frame.frame % image->height) + image->height) % image->height;
    const uint8_t mark[4] = {uint8_t(params->frame.frame * 37), 200, 10, 255};
    image->setPixel(x, y, mark);
  }
};

// Moves its layer: `count` translations by (dx + frame, dy), (2 dx + frame,
// 2 dy), ... in document pixels.
class ShiftEffect : public ImageEffect {
 public:
  float dx = 0.0f, dy = 0.0f;
  int count = 1;
  ShiftEffect(float x, float y, int n = 1, bool enabled = true)
      : ImageEffect(enabled), dx(x), dy(y), count(n) {}
  const char* getName() const override { return "Shift"; }
  int getTypeId() const override { return 97; }
  ImageEffect* createNew() const override {
    return new ShiftEffect(dx, dy, count, isEnabledAtFrame(0));
  }
  void applyEffectInternal(IntImage*, const EffectApplyParameters*) override {}
  GrowArray<MatrixOld> getFrameTransforms(const EffectApplyParameters& params) const override {
    GrowArray<MatrixOld> list;
    for (int i = 1; i <= count; ++i) {
      MatrixOld m;
      m.m[12] = dx * float(i) + float(params.frame.frame);
      m.m[13] = dy * float(i);
      list.add(m);
    }
    return list;
  }
};

// A frame image of another kind than bitmap: a 2 x 2 block of one colour at
// (2, 2) of its own coordinates, mapped through the matrix.
class DotFrame : public FrameImageData {
 public:
  uint8_t colour[4] = {40, 80, 120, 200};
  FrameImageData* clone(bool) const override { return new DotFrame(*this); }
  void draw(IntImage* target, const MatrixOld* matrix) const override {
    const MatrixOld m = matrix ? *matrix : MatrixOld();
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        const float x = m.m[0] * float(2 + dx) + m.m[4] * float(2 + dy) + m.m[12];
        const float y = m.m[1] * float(2 + dx) + m.m[5] * float(2 + dy) + m.m[13];
        if (!(x >= 0.0f && y >= 0.0f && x < float(target->width) && y < float(target->height)))
          continue;
        target->setPixel(int(x), int(y), colour);
      }
  }
  void compact() override {}
  int getType() const override { return TYPE_VECTOR; }
  Float3 getSize() const override { return {4.0f, 4.0f, 0.0f}; }
  Float3 getOrigin() const override { return {}; }
  bool hasContent() const override { return true; }
  Float3 getContentMax() const override { return {4.0f, 4.0f, 0.0f}; }
  Float3 getContentMin() const override { return {2.0f, 2.0f, 0.0f}; }
  Float3 getCenter() const override { return {2.0f, 2.0f, 0.0f}; }
  bool canTween() const override { return false; }
  FrameImageData* createTween(const FrameImageData*, float) const override { return nullptr; }
};

// A bitmap layer holding a copy of image in frame 0.
inline DocumentLayer* bitmapLayer(const IntImage& image, const char* name = "layer") {
  return new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name));
}

// A w x h transparent image with an opaque rectangle of colour rgba.
inline IntImage rectImage(int w, int h, int x0, int y0, int x1, int y1, const Samples& rgba) {
  IntImage img = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) setSamples(img, x, y, rgba);
  return img;
}

inline DocumentLayersManager::DocumentParameters parametersOf(const AppDocument& doc) {
  DocumentLayersManager::DocumentParameters p;
  p.width = doc.width;
  p.height = doc.height;
  p.pixelWidth = doc.pixelWidth;
  p.pixelHeight = doc.pixelHeight;
  p.palette = doc.palette;
  return p;
}

// The document rendered at its own size (HD, no effects) or forced
// pixelized, frame `frame`.
inline IntImage renderOf(AppDocument& doc, bool pixelized = false, int frame = 0,
                         DocumentLayer* only = nullptr) {
  IntImage out(doc.width, doc.height, RGBA, D8);
  const bool preview = doc.pixelPreview;
  doc.pixelPreview = false;
  doc.renderFrame(&out, pixelized, {frame, 0.0f}, only);
  doc.pixelPreview = preview;
  return out;
}

// The bitmap a render of `frame` (-1: the layer's own) draws for the layer,
// or null.
inline FrameImageDataBitmap* bitmapInForce(DocumentLayer* layer, int frame) {
  return dynamic_cast<FrameImageDataBitmap*>(
      layer->frameImageInForce(layerRenderFrame(layer, frame)));
}

// Paints random pixels (opaque, half and fully transparent among them) into
// a rectangle of the bitmap in force; returns the rectangle.
inline IntImage::Bounds paint(FrameImageDataBitmap* image, std::mt19937& rng, bool rescan) {
  // Mostly inside the content, where the drawing sees it.
  const bool within = rng() % 4 != 0;
  const int minX = image->minX, minY = image->minY;
  const int spanX = image->maxX - minX + 1, spanY = image->maxY - minY + 1;
  image->rebuildFullImage();
  IntImage& full = *image->fullImage;
  IntImage::Bounds r;
  r.width = 1 + int(rng() % 4);
  r.height = 1 + int(rng() % 4);
  r.x = within ? minX + int(rng() % unsigned(spanX)) : int(rng() % unsigned(full.width));
  r.y = within ? minY + int(rng() % unsigned(spanY)) : int(rng() % unsigned(full.height));
  r.width = std::min(r.width, full.width - r.x);
  r.height = std::min(r.height, full.height - r.y);
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      const int alphas[] = {0, 255, 255, 128, 7};
      setSamples(full, x, y,
                 {int(rng() % 256), int(rng() % 256), int(rng() % 256), alphas[rng() % 5]});
    }
  if (rescan) image->updateContentBounds();
  return r;
}

// A random document: a tree of bitmap layers with every mode, opacities,
// masks, transforms (rotations, flips, zero and huge scales among them),
// hidden and reference layers, the two test effects with keyframes, several
// frames and, sometimes, a preview substitute.
struct RandomDocument {
  std::unique_ptr<AppDocument> doc;
  std::vector<DocumentLayer*> layers;
  std::unique_ptr<DocumentLayer> substitute;
};

inline RandomDocument randomDocument(unsigned seed) {
  std::mt19937 rng(seed);
  auto chance = [&](int percent) { return int(rng() % 100) < percent; };
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  RandomDocument r;
  const int w = 6 + pick(40), h = 6 + pick(30);
  r.doc.reset(new AppDocument(w, h));
  AppDocument& doc = *r.doc;
  const int frames = 1 + pick(3);
  doc.frameCount = frames;

  auto makeImage = [&](unsigned s) {
    IntImage img = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
    const int sw = 1 + pick(w), sh = 1 + pick(h);
    img.paste(randomImage(sw, sh, RGBA, D8, s), pick(w) - sw / 3, pick(h) - sh / 3);
    return img;
  };
  const int count = 1 + pick(9);
  for (int i = 0; i < count; ++i) {
    DocumentLayer* layer = chance(10) ? new DocumentLayer(new DotFrame(), GrowString("dot"))
                                      : bitmapLayer(makeImage(seed * 31 + i));
    std::vector<DocumentLayer*> parents{&doc.master};
    for (DocumentLayer* l : r.layers) parents.push_back(l);
    DocumentLayer* parent = parents[size_t(pick(int(parents.size())))];
    parent->insertChild(layer, pick(parent->children.count + 1));
    r.layers.push_back(layer);

    const int modes[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -3};
    layer->blendMode = modes[pick(16)];
    const float opacities[] = {1.0f, 1.0f, 0.6f, 0.5f, 0.25f, 0.0f};
    layer->opacity = opacities[pick(6)];
    layer->parentMasked = chance(30);
    layer->fxToChildren = chance(60);
    layer->reference = chance(8);
    LayerTransform& t = layer->frames[0].transform;
    if (chance(40)) {
      t.offsetX = float(pick(2 * w) - w) * 0.5f;
      t.offsetY = float(pick(2 * h) - h) * 0.5f;
    }
    if (chance(25)) t.rotation = float(pick(360));
    if (chance(25)) {
      t.scaleX = float(pick(9) - 3) * 0.5f;
      t.scaleY = float(pick(9) - 3) * 0.5f;
    }
    if (chance(3)) t.scaleX = std::numeric_limits<float>::quiet_NaN();
    if (chance(3)) t.offsetY = 1e30f;
    if (chance(30)) layer->effects.add(new MarkEffect(chance(70)));
    if (chance(25)) layer->effects.add(new ShiftEffect(float(pick(5) - 2), float(pick(3)), 1 + pick(2), chance(80)));
    if (chance(50)) layer->compactFrameImages();
  }
  if (chance(20)) {
    const int masterModes[] = {0, 1, 5, 8, 10, 11};
    doc.master.blendMode = masterModes[pick(6)];
    doc.master.opacity = chance(50) ? 0.5f : 1.0f;
  }
  if (chance(15)) doc.master.effects.add(new MarkEffect());
  doc.bringLayersToFrameCount();
  for (DocumentLayer* layer : r.layers) {
    for (int f = 1; f < frames; ++f) {
      if (chance(40)) {
        layer->frames[f].keyVisibility = true;
        layer->frames[f].visible = chance(70);
      }
      if (chance(40)) {
        layer->frames[f].keyImage = true;
        delete layer->frames[f].image;
        IntImage img = makeImage(seed * 57 + unsigned(f));
        layer->frames[f].image = new FrameImageDataBitmap(&img);
      }
      if (chance(40)) {
        layer->frames[f].keyTransform = true;
        layer->frames[f].transform.offsetX = float(pick(w) - w / 2);
      }
    }
    for (int e = 0; e < layer->effects.count; ++e) {
      if (frames > 1 && chance(50)) {
        layer->effects[e]->setKeyframe(1 + pick(frames - 1), true, {});
        layer->effects[e]->keyframes.back().enabled = chance(50);
      }
    }
    layer->currentFrame = pick(frames);
    if (chance(10)) layer->frames[0].visible = false;
  }
  if (chance(30)) {
    r.substitute.reset(bitmapLayer(makeImage(seed * 91)));
    doc.previewSubstitutes.add({r.substitute.get(), r.layers[size_t(pick(int(r.layers.size())))]});
  }
  return r;
}

}  // namespace qbtest
