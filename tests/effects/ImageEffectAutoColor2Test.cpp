/*
 * Tests ImageEffectAutoColor2 ("Auto Palette") and the helpers it is built from. countColorCells
 * buckets visible pixels into 512 colour cells, seedPalette puts the forced colours first and then
 * fills with cell centres, qb::quantizeColors turns a palette into the means of the pixels nearest
 * each entry, qb::mapToNearestColors rewrites pixels, and qb::smoothImageByMajority applies the
 * smoothing. The local helpers build one-row images, set the three parameters by position on
 * keyframe 0 and run applyEffectInternal with a default record. The tests pin the stored
 * parameters, cell numbering and seed order, small worked images, tie breaking, the exact
 * summation order of the means, and the clamping of stored counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/ImageEffectAutoColor2.h"
#include "effects/MajorityFilter.h"
#include "effects/NearestColorMap.h"
#include "effects/PaletteKMeans.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

const Samples kRed{255, 0, 0, 255};
const Samples kBlue{0, 0, 255, 255};

EffectApplyParameters record() { return EffectApplyParameters(); }

IntImage rowOf(const std::vector<Samples>& pixels) {
  IntImage image(int(pixels.size()), 1, RGBA, D8);
  for (size_t x = 0; x < pixels.size(); ++x) setSamples(image, int(x), 0, pixels[x]);
  return image;
}

void setParams(ImageEffectAutoColor2& effect, int levels, const std::vector<DoubleColor>& forced,
               double smoothing = 0.0) {
  // Parameters are addressed by position: 0 is the colour count, 1 the forced colours and 2 the
  // smoothing, as IdentityAndParameters pins.
  effect.keyframes[0].params[0].setIntVal(levels);
  effect.keyframes[0].params[1].setColorListValColors(forced);
  effect.keyframes[0].params[2].setDoubleVal(smoothing);
}

IntImage applied(const IntImage& start, int levels, const std::vector<DoubleColor>& forced,
                 double smoothing = 0.0) {
  ImageEffectAutoColor2 effect(true);
  setParams(effect, levels, forced, smoothing);
  IntImage image = start;
  const EffectApplyParameters p = record();
  effect.applyEffectInternal(&image, &p);
  return image;
}

std::vector<LxRGBColor> seeds(const IntImage& image, const std::vector<LxRGBColor>& forced,
                              int size, int excludedCell = -1) {
  // 512 cells are 8 levels per channel; cell 448 = 7 * 64 is full red and cell 7 is full blue.
  int32_t counts[512];
  ImageEffectAutoColor2::countColorCells(image, counts);
  // A count of -1 marks a cell as taken, and seedPalette then draws no seed from it.
  if (excludedCell >= 0) counts[excludedCell] = -1;
  GrowArray<LxRGBColor> f;
  for (const LxRGBColor& c : forced) f.append(c);
  const GrowArray<LxRGBColor> palette = ImageEffectAutoColor2::seedPalette(counts, f, size);
  return std::vector<LxRGBColor>(palette.data, palette.data + palette.count);
}

}  // namespace

TEST(ImageEffectAutoColor2, IdentityAndParameters) {
  ImageEffectAutoColor2 effect(false);
  EXPECT_STREQ(effect.getName(), "Auto Palette");
  EXPECT_EQ(effect.getTypeId(), 26);
  EXPECT_EQ(effect.getVersion(), 1);
  ASSERT_EQ(effect.parameterCount(), 3);
  const auto& params = effect.keyframes[0].params;
  EXPECT_EQ(params[0].name, "levels");
  EXPECT_EQ(params[0].label, "Color Count");
  const IntValData& levels = params[0].getIntValData();
  EXPECT_EQ(levels.value, 4);
  EXPECT_TRUE(levels.hasMin && levels.hasMax);
  EXPECT_EQ(levels.min, 0);
  EXPECT_EQ(levels.max, 64);
  EXPECT_EQ(params[1].name, "colors");
  EXPECT_EQ(params[1].label, "Forced Colors");
  const ColorListValData& colors = params[1].getColorListValData();
  EXPECT_TRUE(colors.colors.empty());
  EXPECT_TRUE(colors.editable);
  EXPECT_EQ(colors.minCount, 0);
  // colors.maxCount is only required to be below 1 here.
  EXPECT_LT(colors.maxCount, 1);
  EXPECT_EQ(params[1].tags, std::vector<std::string>{"TagShowColorListLabel"});
  EXPECT_EQ(params[2].name, "smoothing");
  EXPECT_EQ(params[2].label, "Smoothing");
  const DoubleValData& smoothing = params[2].getDoubleValData();
  EXPECT_EQ(smoothing.value, 0.0);
  EXPECT_TRUE(smoothing.hasMin && smoothing.hasMax);
  EXPECT_EQ(smoothing.max, 2.0);
  EXPECT_EQ(params[2].displayHint, 2);
  std::unique_ptr<ImageEffect> fresh(effect.createNew());
  EXPECT_EQ(fresh->getTypeId(), 26);
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

TEST(ImageEffectAutoColor2, CellsAndSeeds) {
  EXPECT_EQ(ImageEffectAutoColor2::colorCell(255, 0, 0), 448);
  // Each channel level k maps to the centre 32 k + 16, so level 7 gives 240 and level 0 gives 16.
  EXPECT_EQ(ImageEffectAutoColor2::cellCentre(448), LxRGBColor(240, 16, 16));
  EXPECT_EQ(ImageEffectAutoColor2::cellCentre(7), LxRGBColor(16, 16, 240));
  // Three red, two blue, one transparent green: the fuller cell first, then the
  // lowest empty cells.
  const IntImage image = rowOf({kRed, kBlue, kRed, kBlue, kRed, {0, 255, 0, 0}});
  // Red has three pixels and blue two, and the transparent green is not counted. The empty cells 0
  // and 1 follow, with centres (16, 16, 16) and (16, 16, 48).
  EXPECT_EQ(seeds(image, {}, 4),
            (std::vector<LxRGBColor>{{240, 16, 16}, {16, 16, 240}, {16, 16, 16}, {16, 16, 48}}));
  // A forced colour comes first and its cell (marked -1) gives no seed.
  EXPECT_EQ(seeds(image, {{250, 1, 2, 7}}, 2, 448),
            (std::vector<LxRGBColor>{{250, 1, 2, 7}, {16, 16, 240}}));
}

TEST(ImageEffectAutoColor2, SmallImages) {
  struct Case {
    const char* name;
    IntImage start;
    int levels;
    std::vector<DoubleColor> forced;
    std::vector<Samples> expected;
  };
  const IntImage redBlue = rowOf({kRed, kBlue, kRed, kBlue, kBlue});
  // The mean of (0, 0, 0), (10, 20, 30), (102, 50, 1) with a hidden (200, 200, 200).
  const IntImage three = rowOf({{0, 0, 0, 255}, {10, 20, 30, 40}, {102, 50, 1, 255},
                                {200, 200, 200, 0}});
  // "empty clusters" asks for 4 colours in a two-colour image: the extra entries get no pixels and
  // the output is unchanged. In "one mean", a count of 0 still yields one cluster.
  const std::vector<Case> cases = {
      {"two colours", redBlue, 2, {}, {kRed, kBlue, kRed, kBlue, kBlue}},
      {"empty clusters", redBlue, 4, {}, {kRed, kBlue, kRed, kBlue, kBlue}},
      {"one mean", three, 0, {},
       {{37, 23, 10, 255}, {37, 23, 10, 40}, {37, 23, 10, 255}, {37, 23, 10, 0}}},
      // (0.5, 0.25, 0.75) x 255 = (127.5, 63.75, 191.25): exact, not the
      // mean of the pixels near it.
      {"forced colour", rowOf({{120, 60, 180, 255}, {130, 70, 200, 255}, kRed, kRed}), 1,
       {DoubleColor(0.5, 0.25, 0.75, 1.0)},
       {{127, 63, 191, 255}, {127, 63, 191, 255}, kRed, kRed}},
      // Nothing visible: the forced colour and two black seeds; the hidden
      // colours still change.
      {"nothing visible", rowOf({{250, 10, 10, 0}, {5, 5, 5, 0}, {60, 60, 60, 0}}), 2,
       {DoubleColor(1.0, 0.0, 0.0, 1.0)},
       {{255, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      // A stored forced colour beyond 1: its cell is clamped, the black pixel
      // is too far for any cluster, and the mapping stores 255.
      {"stored forced colour out of range", rowOf({{0, 0, 0, 255}, {255, 0, 0, 255}, {3, 90, 9, 255}}),
       0, {DoubleColor(2.0, 0.0, 0.0, 1.0)},
       {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}}},
  };
  for (const Case& c : cases) {
    // Each case runs on a new effect.
    const IntImage image = applied(c.start, c.levels, c.forced);
    for (size_t x = 0; x < c.expected.size(); ++x)
      EXPECT_EQ(samplesAt(image, int(x), 0), c.expected[x]) << c.name << " pixel " << x;
  }
}

TEST(ImageEffectAutoColor2, KMeansTiesGoToTheLaterColourMappingToTheEarlier) {
  // (90, 0, 0) is 100 from colour 1 and 100.4004 (truncated 100) from colour 3.
  const IntImage image = rowOf({{90, 0, 0, 255}, {210, 200, 200, 255}, {1, 1, 1, 0}});
  GrowArray<LxRGBColor> palette;
  for (const LxRGBColor& c : std::vector<LxRGBColor>{
           {200, 200, 200}, {100, 0, 0}, {0, 0, 255}, {100.02f, 0, 0}})
    palette.append(c);
  const GrowArray<LxRGBColor> next = qb::quantizeColors(image, palette);
  ASSERT_EQ(next.count, 4);
  // Entry 0 gets (210, 200, 200) on its own, and the tie sends (90, 0, 0) to entry 3. Entries 1
  // and 2 are left without pixels and become black, and the transparent pixel is not counted.
  EXPECT_EQ(next[0], LxRGBColor(210, 200, 200));
  EXPECT_EQ(next[1], LxRGBColor(0, 0, 0));
  EXPECT_EQ(next[2], LxRGBColor(0, 0, 0));
  EXPECT_EQ(next[3], LxRGBColor(90, 0, 0));

  // Equal distances in the mapping: the lower index (output colours tell
  // the entries apart).
  palette[3] = palette[1];
  // The output colours 1 to 4 show which entry won: an output of 2 means index 1.
  GrowArray<LxRGBColor> output;
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) output.append(LxRGBColor(v, v, v));
  IntImage mapped = image;
  qb::mapToNearestColors(mapped, palette, output);
  // The lower index wins, and the pixel's alpha of 255 is kept.
  EXPECT_EQ(samplesAt(mapped, 0, 0), (Samples{2, 2, 2, 255}));
}

TEST(ImageEffectAutoColor2, ClusterMeansAreFusedChainsInBufferOrder) {
  // 7 pixels in one cluster: sum of component x (1/7) fused in order.
  std::vector<Samples> pixels;
  // All the components stay within 0..255: i * 11 reaches at most 66, and 255 - i * 3 falls no
  // lower than 237.
  for (int i = 0; i < 7; ++i) pixels.push_back({i * 37 % 256, i * 11, 255 - i * 3, 255});
  const IntImage image = rowOf(pixels);
  GrowArray<LxRGBColor> palette;
  palette.append(LxRGBColor(100, 100, 100));
  const GrowArray<LxRGBColor> next = qb::quantizeColors(image, palette);
  double r = 0, g = 0, b = 0;
  const double inv = 1.0 / 7.0;
  for (const Samples& p : pixels) {
    // Each component is accumulated as a fused multiply-add of the pixel and 1/7, in buffer order.
    // The mean is compared bit for bit, so summing first and dividing, or taking the pixels in
    // another order, can change the last bits.
    r = std::fma(double(p[0]), inv, r);
    g = std::fma(double(p[1]), inv, g);
    b = std::fma(double(p[2]), inv, b);
  }
  EXPECT_EQ(next[0], LxRGBColor(float(r), float(g), float(b), 255));
}

TEST(ImageEffectAutoColor2, StoredCountsClampedAndSmoothingFollowsMapping) {
  const IntImage start = randomImage(23, 11, RGBA, D8, 19);
  // Stored counts above 64 act as 64 and those below 0 act as 0.
  EXPECT_TRUE(sameImage(applied(start, 500, {}), applied(start, 64, {})));
  EXPECT_TRUE(sameImage(applied(start, -3, {}), applied(start, 0, {})));

  // Smoothing of 1.5 must match mapping without smoothing and then smoothing the result by
  // majority with 1.5.
  IntImage smoothed = applied(start, 3, {});
  qb::smoothImageByMajority(&smoothed, 1.5f);
  EXPECT_TRUE(sameImage(applied(start, 3, {}, 1.5), smoothed));
}
