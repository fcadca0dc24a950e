/*
 * Checks that an effect can read a layer's geometry, pivot, frame, palette and layer matrix
 * through EffectApplyParameters when it sees the layer only as a DocumentLayerBase. FakeLayer
 * overrides the four geometry getters with fixed answers, and ProbeEffect copies everything it
 * reads in applyEffectInternal into public fields. The test fills a record that points at
 * FakeLayer, calls applyEffectInternal directly and compares those fields with the values it set.
 */
#include <gtest/gtest.h>

#include "effects/EffectApplyParameters.h"
#include "effects/ImageEffect.h"

namespace {

// A layer of fixed answers, standing where the document model's layer goes.
class FakeLayer : public DocumentLayerBase {
 public:
  // Each getter returns different numbers, so a getter wired to the wrong field shows up as a
  // mismatch; the z components are never checked.
  Float3 getImageOrigin() const override { return {1.0f, 2.0f, 0.0f}; }
  Float3 getImageSize() const override { return {64.0f, 32.0f, 0.0f}; }
  Float3 getContentMin() const override { return {4.0f, 5.0f, 0.0f}; }
  Float3 getContentMax() const override { return {60.0f, 30.0f, 0.0f}; }
};

// Copies what an effect can read of the record into plain fields.
class ProbeEffect : public ImageEffect {
 public:
  Float3 origin, size, contentMin, contentMax;
  DocumentLayerBase::Pivot pivot;
  bool customPivot = false;
  int32_t frame = 0;
  float time = 0.0f;
  int paletteCount = 0;
  float matrixX = 0.0f;

  ProbeEffect() : ImageEffect(true) {}
  const char* getName() const override { return "Probe"; }
  int getTypeId() const override { return 98; }
  ImageEffect* createNew() const override { return new ProbeEffect(); }
  // The image argument is ignored and only the record is read; params->layer is dereferenced
  // without a check, so it must be set.
  void applyEffectInternal(IntImage*, const EffectApplyParameters* params) override {
    const DocumentLayerBase* layer = params->layer;
    origin = layer->getImageOrigin();
    size = layer->getImageSize();
    contentMin = layer->getContentMin();
    contentMax = layer->getContentMax();
    pivot = layer->pivot;
    customPivot = layer->customPivot;
    frame = params->frame.frame;
    time = params->frame.time;
    paletteCount = params->palette.count;
    matrixX = params->layerMatrix.m[12];
  }
};

}  // namespace

TEST(EffectApplyParametersTest, EffectsReadTheLayerThroughTheBase) {
  FakeLayer layer;
  layer.customPivot = true;
  layer.pivot = {7.5f, -2.0f};
  EffectApplyParameters record;
  record.layer = &layer;
  // A frame number of -1 is stored and read back as -1, so the test also checks that frame numbers
  // pass through unchanged.
  record.frame = {-1, 0.0f};
  record.palette.add(LxRGBColor(1, 2, 3));
  record.layerMatrix.m[12] = 12.0f;

  ProbeEffect effect;
  IntImage image(2, 2, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // Called directly rather than through a public apply path, so nothing but the record can shape
  // what the probe sees.
  effect.applyEffectInternal(&image, &record);
  EXPECT_EQ(effect.origin.x, 1.0f);
  EXPECT_EQ(effect.origin.y, 2.0f);
  EXPECT_EQ(effect.size.x, 64.0f);
  EXPECT_EQ(effect.size.y, 32.0f);
  EXPECT_EQ(effect.contentMin.x, 4.0f);
  EXPECT_EQ(effect.contentMax.y, 30.0f);
  EXPECT_TRUE(effect.customPivot);
  EXPECT_EQ(effect.pivot.x, 7.5f);
  EXPECT_EQ(effect.pivot.y, -2.0f);
  EXPECT_EQ(effect.frame, -1);
  EXPECT_EQ(effect.paletteCount, 1);
  EXPECT_EQ(effect.matrixX, 12.0f);
}
