#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "effects/ImageEffectGlow.h"
#include "effects/ImageEffectGroundShadow.h"
#include "effects/ImageEffectOutline.h"
#include "effects/ImageEffectShadow.h"
#include "std_core/DistanceFieldWindow.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// The effect applied with its distance fields worked out around the content,
// and again over the whole layer: the same bytes.
template <typename Effect>
void expectSameAsWholeLayer(Effect& effect, const IntImage& layer) {
  const IntImage windowed = appliedAtFrame0(effect, layer);
  IntImage whole;
  {
    WholeImageWindows everywhere;
    whole = appliedAtFrame0(effect, layer);
  }
  ASSERT_TRUE(sameImage(whole, windowed));
}

// Sprites of up to 70 pixels on layers up to 220 on a side, so that the
// reach often runs past the layer's edges and sometimes stays inside.
IntImage randomLayer(std::mt19937& rng) {
  const int w = 1 + int(rng() % 220), h = 1 + int(rng() % 220);
  return spriteOnLayer(w, h, RGBA, D8, 70, rng());
}

double unit(std::mt19937& rng) { return double(rng() % 1001) / 1000.0; }

TEST(DistanceFieldEffects, GlowMatchesTheWholeLayer) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    ImageEffectGlow glow(true);
    const int radius = round % 9 == 8 ? 400 : 1 + int(rng() % 30);
    glow.getParamPointerAtFrame("radius", 0)->setIntVal(radius);
    glow.getParamPointerAtFrame("divisions", 0)->setDoubleVal(unit(rng));
    glow.getParamPointerAtFrame("opacity", 0)->setDoubleVal(unit(rng));
    glow.getParamPointerAtFrame("falloff", 0)->setDoubleVal(2.0 * unit(rng));
    glow.getParamPointerAtFrame("style", 0)->setChoiceValIndex(int(rng() % 2));
    SCOPED_TRACE(::testing::Message() << "round " << round << " radius " << radius);
    expectSameAsWholeLayer(glow, randomLayer(rng));
  }
}

TEST(DistanceFieldEffects, DropShadowMatchesTheWholeLayer) {
  std::mt19937 rng(12);
  for (int round = 0; round < 40; ++round) {
    ImageEffectShadow shadow(true);
    const int radius = round % 9 == 8 ? 300 : int(rng() % 20);
    shadow.getParamPointerAtFrame("radius", 0)->setIntVal(radius);
    shadow.getParamPointerAtFrame("distance", 0)->setDoubleVal(double(rng() % 400) / 10.0);
    shadow.getParamPointerAtFrame("direction", 0)
        ->setPoint2DVal(float(unit(rng) - 0.5), float(unit(rng) - 0.5));
    shadow.getParamPointerAtFrame("divisions", 0)->setDoubleVal(unit(rng));
    shadow.getParamPointerAtFrame("opacity", 0)->setDoubleVal(unit(rng));
    shadow.getParamPointerAtFrame("shadowonly", 0)->setBoolVal(rng() % 3 == 0);
    SCOPED_TRACE(::testing::Message() << "round " << round << " radius " << radius);
    expectSameAsWholeLayer(shadow, randomLayer(rng));
  }
}

TEST(DistanceFieldEffects, GroundShadowMatchesTheWholeLayer) {
  std::mt19937 rng(13);
  for (int round = 0; round < 20; ++round) {
    ImageEffectGroundShadow ground(true);
    ground.getParamPointerAtFrame("softradius", 0)->setIntVal(int(rng() % 12));
    ground.getParamPointerAtFrame("widthscale", 0)->setDoubleVal(unit(rng));
    ground.getParamPointerAtFrame("height", 0)->setDoubleVal(unit(rng) * 0.5);
    ground.getParamPointerAtFrame("offsety", 0)->setDoubleVal(unit(rng));
    SCOPED_TRACE(::testing::Message() << "round " << round);
    expectSameAsWholeLayer(ground, randomLayer(rng));
  }
}

// The outline's passes run on the content grown by their reach: the same
// bytes as over the whole layer, for every style, one to four colours (some
// translucent), with and without "Outline Only", on layers whose transparent
// pixels carry colour bytes.
TEST(DistanceFieldEffects, OutlineMatchesTheWholeLayer) {
  std::mt19937 rng(14);
  for (int round = 0; round < 48; ++round) {
    ImageEffectOutline outline(true);
    std::vector<DoubleColor> colours;
    for (int k = 1 + int(rng() % 4); k > 0; --k)
      colours.push_back(DoubleColor(unit(rng), unit(rng), unit(rng), k % 2 ? 1.0 : unit(rng)));
    outline.getParamPointerAtFrame("colors", 0)->setColorListValColors(colours);
    outline.getParamPointerAtFrame("style", 0)->setChoiceValIndex(round % 4);
    outline.getParamPointerAtFrame("outlineonly", 0)->setBoolVal(round / 4 % 2 == 1);
    IntImage layer = randomLayer(rng);
    for (int y = 0; y < layer.height; ++y)
      for (int x = 0; x < layer.width; ++x)
        if (samplesAt(layer, x, y)[3] == 0) setSamples(layer, x, y, {7, 8, 9, 0});
    SCOPED_TRACE(::testing::Message() << "round " << round);
    expectSameAsWholeLayer(outline, layer);
  }
}

// Far down a tall layer the glow's field is still exact: content pixels stay
// as they are and the halo starts next to them (before, the pixel at row 8002
// read distance 1 and was painted over).
TEST(DistanceFieldEffects, GlowFarDownATallLayerLeavesTheContentAlone) {
  IntImage layer = filledImage(1, 8200, RGBA, D8, {0, 0, 0, 0});
  for (int y : {0, 8001, 8002}) setSamples(layer, 0, y, {10, 200, 30, 255});
  ImageEffectGlow glow(true);
  const IntImage out = appliedAtFrame0(glow, layer);
  for (int y : {0, 8001, 8002}) EXPECT_EQ((Samples{10, 200, 30, 255}), samplesAt(out, 0, y)) << y;
  EXPECT_EQ(127, samplesAt(out, 0, 8000)[3]);
  EXPECT_EQ(127, samplesAt(out, 0, 8003)[3]);
  EXPECT_EQ(0, samplesAt(out, 0, 4000)[3]);
}

}  // namespace
