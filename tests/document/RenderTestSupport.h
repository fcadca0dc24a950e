#pragma once
// Effects and document builders for the renderer's tests.

#include <memory>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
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

}  // namespace qbtest
