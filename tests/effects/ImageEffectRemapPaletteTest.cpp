/*
 * Tests the palette remap effect by pushing a RemapSetup into a fresh effect's frame-0 parameters
 * and running it over short pixel rows or whole images, with an optional document palette. The
 * tests cover the stored parameters and which of them each match mode hides. They check every mode
 * against hand-worked rows, and check that out-of-range modes, other formats, empty target lists
 * and disabled keyframes leave images unchanged. They compare the ranking of a many-coloured image
 * with a reference list. They also check that one thread, many threads, eight-pixel lookups and
 * the plain pixel loop all give identical images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "effects/ColorMatch.h"
#include "effects/ImageEffectRemapPalette.h"
#include "support/ImageTestSupport.h"
#include "support/PixelRowSupport.h"

using namespace qbtest;

namespace {

const DoubleColor kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1), kGrey(0.5, 0.5, 0.5, 1);

// The defaults equal the effect's own defaults checked in StoredFormAndInitialVisibility: mode 0,
// one black target, tolerance 1 and no mask. An empty palette means an empty document palette.
struct RemapSetup {
  int match = 0;
  std::vector<DoubleColor> targets = {kBlack};
  double tolerance = 1.0;
  bool mask = false;
  std::vector<LxRGBColor> palette;
};

// Fills every field in one call so that each case in the tables stays on one line.
RemapSetup setup(int match, std::vector<DoubleColor> targets, double tolerance = 1.0,
                 bool mask = false, std::vector<LxRGBColor> palette = {}) {
  RemapSetup s;
  s.match = match;
  s.targets = std::move(targets);
  s.tolerance = tolerance;
  s.mask = mask;
  s.palette = std::move(palette);
  return s;
}

// Builds an effect constructed with true, which the disabled-frame tests show is enabled at frame
// 0, and writes each setup field into its frame-0 parameter by name.
std::unique_ptr<ImageEffectRemapPalette> remap(const RemapSetup& s) {
  auto e = std::make_unique<ImageEffectRemapPalette>(true);
  e->getParamPointerAtFrame("colors", 0)->setColorListValColors(s.targets);
  e->getParamPointerAtFrame("match", 0)->setChoiceValIndex(s.match);
  e->getParamPointerAtFrame("tolerance", 0)->setDoubleVal(s.tolerance);
  e->getParamPointerAtFrame("mask", 0)->setBoolVal(s.mask);
  return e;
}

// The palette is added in list order because the document palette order modes match a colour by
// its position in this list.
std::vector<Pixel> remapped(const RemapSetup& s, const std::vector<Pixel>& in) {
  EffectApplyParameters params;
  for (const LxRGBColor& c : s.palette) params.palette.add(c);
  return applied(*remap(s), in, &params);
}

// A grey pixel with all three channels set to v, opaque unless an alpha is given.
Pixel grey(int v, int a = 255) { return {v, v, v, a}; }

// Checks the parameter order, labels and defaults. In mode 0 the tolerance is hidden and the mask
// is shown, the same pair the visibility table gives for index 0.
TEST(ImageEffectRemapPaletteTest, StoredFormAndInitialVisibility) {
  ImageEffectRemapPalette e(true);
  EXPECT_EQ(22, e.getTypeId());
  EXPECT_STREQ("Remap Palette", e.getName());
  ASSERT_EQ(4, e.parameterCount());
  const std::vector<LxParameter>& p = e.keyframes[0].params;
  EXPECT_EQ("colors", p[0].name);
  EXPECT_EQ("Colors", p[0].label);
  EXPECT_EQ(std::vector<DoubleColor>{kBlack}, p[0].getColorListValColors());
  EXPECT_TRUE(p[0].getColorListValData().editable);
  EXPECT_EQ(1, p[0].getColorListValData().minCount);
  EXPECT_EQ("match", p[1].name);
  EXPECT_EQ("Match By", p[1].label);
  EXPECT_EQ((std::vector<std::string>{"Luminance Order", "Luminance Order Full",
                                      "Document Palette Order", "Document Palette Order Full",
                                      "Color Distance", "Luminance Distance"}),
            p[1].getChoiceValData().choices);
  EXPECT_EQ(0, p[1].getChoiceValIndex());
  EXPECT_EQ("tolerance", p[2].name);
  EXPECT_EQ("Tolerance", p[2].label);
  EXPECT_DOUBLE_EQ(1.0, p[2].getDoubleVal());
  EXPECT_EQ(2, p[2].displayHint);
  EXPECT_TRUE(p[2].hidden);
  EXPECT_EQ("mask", p[3].name);
  EXPECT_EQ("Mask Unmatched Colors", p[3].label);
  EXPECT_FALSE(p[3].getBoolVal());
  EXPECT_FALSE(p[3].hidden);
  // createNew on an effect built with false gives one that is not enabled at frame 0.
  std::unique_ptr<ImageEffect> fresh(ImageEffectRemapPalette(false).createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

// Adding a keyframe at frame 10 makes each name yield two pointers, and index 1 belongs to the new
// keyframe. Changing its mode must toggle only that keyframe's tolerance and mask visibility,
// while keyframe 0 keeps its defaults.
TEST(ImageEffectRemapPaletteTest, ChangingTheModeFlagsOnlyItsKeyframe) {
  ImageEffectRemapPalette e(true);
  e.setKeyframe(10, true, {});
  std::vector<LxParameter*> match = e.getParamPointersByName("match");
  std::vector<LxParameter*> tolerance = e.getParamPointersByName("tolerance");
  std::vector<LxParameter*> mask = e.getParamPointersByName("mask");
  ASSERT_EQ(2u, match.size());
  struct Case {
    int index;
    bool toleranceHidden, maskHidden;
  };
  // Distance modes 4 and 5 show both parameters, the "Full" modes 1 and 3 hide both, and the plain
  // order modes 0 and 2 hide only the tolerance. The sequence alternates so that every step
  // changes at least one flag.
  for (const Case& c : {Case{4, false, false}, Case{1, true, true}, Case{5, false, false},
                        Case{3, true, true}, Case{2, true, false}, Case{0, true, false}}) {
    SCOPED_TRACE(c.index);
    match[1]->setChoiceValIndex(c.index);
    e.parameterChanged(match[1]);
    EXPECT_EQ(c.toleranceHidden, tolerance[1]->hidden);
    EXPECT_EQ(c.maskHidden, mask[1]->hidden);
    EXPECT_TRUE(tolerance[0]->hidden);
    EXPECT_FALSE(mask[0]->hidden);
  }
  // An index outside the list, another parameter: nothing changes.
  match[1]->setChoiceValIndex(4);
  e.parameterChanged(match[1]);
  match[1]->setChoiceValIndex(9);
  e.parameterChanged(match[1]);
  EXPECT_FALSE(tolerance[1]->hidden);
  // Changes to the mask or colors parameter must not touch visibility either.
  mask[1]->setBoolVal(true);
  e.parameterChanged(mask[1]);
  e.parameterChanged(e.getParamPointersByName("colors")[1]);
  EXPECT_FALSE(tolerance[1]->hidden);
  EXPECT_FALSE(mask[1]->hidden);
}

// Two distinct colours whose luminances are the same float.
std::pair<Pixel, Pixel> equalLuminancePair() {
  // Walks the 64×64×64 colour cube and keys each colour by its luminance cast to float; the first
  // key already present gives the earlier colour and the current one. If no pair turns up, the
  // test fails and a default pair is returned.
  std::unordered_map<float, Pixel> seen;
  for (int r = 0; r < 64; ++r)
    for (int g = 0; g < 64; ++g)
      for (int b = 0; b < 64; ++b) {
        const float y = static_cast<float>(qb::luminance(r, g, b));
        auto found = seen.emplace(y, Pixel{r, g, b, 255});
        if (!found.second) return {found.first->second, Pixel{r, g, b, 255}};
      }
  ADD_FAILURE() << "no pair";
  return {};
}

// Each case is a setup, an input row and the expected output row. A setup of {} uses the
// RemapSetup defaults: mode 0, one black target, no mask.
TEST(ImageEffectRemapPaletteTest, MatchModes) {
  const LxRGBColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
  const Pixel r = {255, 0, 0, 255}, g = {0, 255, 0, 255}, b = {0, 0, 255, 255};
  const Pixel clearRed = {255, 0, 0, 0}, clearBlue = {0, 0, 255, 0};
  const Pixel black = grey(0), white = grey(255), mid = grey(127);
  const auto [same1, same2] = equalLuminancePair();
  struct Case {
    const char* name;
    RemapSetup setup;
    std::vector<Pixel> in, out;
  };
  // Defaults: grey 10 is the darkest visible colour, since grey 0 has alpha 0 and is skipped. Both
  // of its pixels become black with alpha 255, alpha 128 included, so alpha plays no part in a
  // colour's identity. Unmatched colours stay as they are because mask is off.
  const std::vector<Case> cases = {
      {"defaults: only the darkest colour turns black, opaque",
       {},
       {{200, 10, 10, 255}, grey(50), grey(10, 128), grey(0, 0), grey(10, 255)},
       {{200, 10, 10, 255}, grey(50), black, grey(0, 0), black}},
      {"luminance order, targets beyond the colours' count",
       setup(0, {kBlack, kWhite, kGrey}, 1.0, true),
       {grey(90), grey(30)},
       {white, black}},
      {"luminance order, colours beyond the targets' count masked",
       setup(0, {kBlack}, 1.0, true),
       {grey(90), grey(30)},
       {grey(90, 0), black}},
      {"luminance order full spreads 5 colours over 2 targets",
       setup(1, {kBlack, kWhite}),
       {grey(40), grey(10), grey(50), grey(20), grey(30)},
       {white, black, white, black, white}},
      {"luminance order full with one colour takes target 0",
       setup(1, {kWhite, kBlack}),
       {grey(40), grey(40, 7)},
       {white, white}},
      {"equal luminances keep their first appearance",
       setup(0, {kBlack, kWhite}),
       {same1, same2, same1},
       {black, white, black}},
      {"equal luminances keep their first appearance, reversed",
       setup(0, {kBlack, kWhite}),
       {same2, same1},
       {black, white}},
      {"document palette order",
       setup(2, {kBlack, kWhite}, 1.0, false, {red, green}),
       {r, g, b},
       {black, white, b}},
      {"document palette order, masked",
       setup(2, {kBlack, kWhite}, 1.0, true, {red, green}),
       {r, g, b},
       {black, white, clearBlue}},
      {"a colour twice in the palette maps by its first position",
       setup(2, {kBlack, kWhite, kGrey}, 1.0, false, {green, red, red}),
       {r},
       {white}},
      {"palette positions beyond the targets are unmatched",
       setup(2, {kBlack}, 1.0, true, {green, red}),
       {r, g},
       {clearRed, black}},
      {"an entry of alpha 254 or a fractional component never matches",
       setup(2, {kBlack, kWhite}, 1.0, true, {LxRGBColor(255, 0, 0, 254), LxRGBColor(0, 255.5f, 0)}),
       {r, {0, 255, 0, 255}},
       {clearRed, {0, 255, 0, 0}}},
      {"document palette order full with an empty palette",
       setup(3, {kBlack, kWhite}, 1.0, true, {}),
       {r, grey(3, 9)},
       {clearRed, grey(3, 0)}},
      {"document palette order full with one colour",
       setup(3, {kBlack, kWhite}, 1.0, false, {red}),
       {r, b},
       {black, b}},
      {"document palette order full spreads",
       setup(3, {kBlack, kWhite}, 1.0, false, {red, green, blue}),
       {r, g, b},
       {black, white, white}},
      {"color distance, tolerance 1 matches all",
       setup(4, {kBlack, kWhite}, 1.0),
       {grey(127), grey(128), {255, 255, 255, 1}},
       {black, white, white}},
      {"color distance, tolerance 0.1 within 195.075",
       setup(4, {kBlack}, 0.1, true),
       {grey(8), grey(9)},
       {black, grey(9, 0)}},
      {"luminance distance, tolerance 0.5 within 63.75",
       setup(5, {kBlack, kGrey}, 0.5, true),
       {grey(60), grey(180), grey(200)},
       {black, mid, grey(200, 0)}},
  };
  // Each output row is compared whole, alpha included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.out, remapped(c.setup, c.in));
  }
}

// Modes -1, 6 and 1000 fall outside the six choices, and they must leave the image unchanged even
// with mask on.
TEST(ImageEffectRemapPaletteTest, ModeOutsideTheListLeavesTheImage) {
  const IntImage in = randomImage(11, 5, RGBA, D8, 2);
  for (int match : {-1, 6, 1000}) {
    RemapSetup s;
    s.match = match;
    s.mask = true;
    IntImage out = in;
    applyAt(*remap(s), out);
    EXPECT_TRUE(sameImage(in, out)) << match;
  }
}

// Mask on, colour distance with tolerance 0, masks nearly every pixel. So any format the effect
// processed would change, and leaving the image unchanged shows it was skipped. Only RGBA at depth
// D8 is processed.
TEST(ImageEffectRemapPaletteTest, OtherImagesNoTargetsAndDisabledFramesAreLeftAlone) {
  RemapSetup s;
  s.mask = true;
  s.match = 4;
  s.tolerance = 0.0;
  for (int format : {RGBA, RGB, MONO})
    for (int depth : {D8, D16}) {
      if (format == RGBA && depth == D8) continue;
      const IntImage in = patternImage(6, 2, format, depth, 1);
      IntImage out = in;
      applyAt(*remap(s), out);
      EXPECT_TRUE(sameImage(in, out));
    }
  const IntImage in = randomImage(9, 4, RGBA, D8, 8);
  auto e = remap(s);
  e->getParamPointerAtFrame("colors", 0)->setColorListValColors({});
  IntImage out = in;
  applyAt(*e, out);
  EXPECT_TRUE(sameImage(in, out));
  // The frame-4 run uses the enabled keyframe 0 and must change the image, which shows the
  // unchanged frame-5 result comes from the disabled keyframe.
  e = remap(s);
  e->setKeyframe(5, true, {});
  e->keyframes.back().enabled = false;
  IntImage before = in, after = in;
  applyAt(*e, before, 4);
  applyAt(*e, after, 5);
  EXPECT_FALSE(sameImage(in, before));
  EXPECT_TRUE(sameImage(in, after));
}

// The luminance ranks of a many-coloured image, against the list built by
// inserting each new colour before the first of strictly greater luminance.
TEST(ImageEffectRemapPaletteTest, LuminanceRanksOfManyColours) {
  // Builds the reference rank list from visible pixels, one entry per distinct RGB with alpha
  // ignored, beside a parallel array of float luminances.
  const IntImage in = randomImage(97, 61, RGBA, D8, 4);
  std::vector<uint32_t> list;
  std::vector<float> lum;
  for (int i = 0; i < in.width * in.height; ++i) {
    const uint8_t* p = in.data + 4 * i;
    if (p[3] == 0) continue;
    const uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
    if (std::find(list.begin(), list.end(), key) != list.end()) continue;
    const float y = static_cast<float>(qb::luminance(p[0], p[1], p[2]));
    size_t at = 0;
    while (at < list.size() && !(lum[at] > y)) ++at;
    list.insert(list.begin() + long(at), key);
    lum.insert(lum.begin() + long(at), y);
  }
  // Over 3000 distinct colours against 256 targets makes the spread factor far below 1, so many
  // ranks share a target.
  ASSERT_GT(list.size(), 3000u);
  // Targets: one grey per rank modulo 256, spread over the whole list.
  const int tc = 256;
  std::vector<DoubleColor> targets;
  for (int i = 0; i < tc; ++i) targets.emplace_back(i / 255.0, i / 255.0, i / 255.0, 1.0);
  RemapSetup s;
  s.match = 1;
  s.targets = targets;
  IntImage out = in;
  applyAt(*remap(s), out);
  // Rank pos maps to target int(pos × 255/(N−1) + 0.5). Rank 0 gives 0 and rank N−1 gives 255.
  // Clear pixels must stay byte for byte as they were.
  const double factor = double(tc - 1) / double(list.size() - 1);
  for (int i = 0; i < in.width * in.height; ++i) {
    const uint8_t* p = in.data + 4 * i;
    const uint8_t* q = out.data + 4 * i;
    if (p[3] == 0) {
      ASSERT_EQ(0, std::memcmp(p, q, 4));
      continue;
    }
    const uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
    const size_t pos = size_t(std::find(list.begin(), list.end(), key) - list.begin());
    const int target = int(double(pos) * factor + 0.5);
    // The target grey in 0..1 is turned into the expected byte with the qb conversion helpers.
    const int v = qb::storeByte(qb::colorTo255(target / 255.0));
    ASSERT_EQ(grey(v), (Pixel{q[0], q[1], q[2], q[3]})) << "pixel " << i;
  }
}

TEST(ImageEffectRemapPaletteTest, OneThreadEqualsTheDefaultRunInEveryMode) {
  // Every mode runs with the mask on and a palette built from the first 300 pixels' colours.
  // EXPECT_FALSE checks that the run really changed the image, so the one-thread comparison is not
  // trivially true.
  const IntImage in = randomImage(83, 47, RGBA, D8, 6);
  for (int match = 0; match < 6; ++match) {
    SCOPED_TRACE(match);
    RemapSetup s;
    s.match = match;
    s.mask = true;
    s.tolerance = 0.6;
    s.targets = {kBlack, kWhite, DoubleColor(0.9, 0.2, 0.1, 1), kGrey};
    auto e = remap(s);
    EffectApplyParameters params;
    for (int i = 0; i < 300; ++i) params.palette.add(LxRGBColor(in.data[4 * i], in.data[4 * i + 1], in.data[4 * i + 2]));
    IntImage all = in;
    applyAt(*e, all, 0, &params);
    EXPECT_FALSE(sameImage(in, all));
    IntImage one = in;
    tbb::task_arena arena(1);
    arena.execute([&] { applyAt(*e, one, 0, &params); });
    EXPECT_TRUE(sameImage(all, one));
  }
}

// The order modes' eight-pixel lookups against the pixel-by-pixel loops:
// pixel art (six colours, some pixels clear or half clear) and a many-coloured
// image, rows with every tail length, every order mode with and without mask.
TEST(ImageEffectRemapPaletteTest, EightPixelLookupsEqualThePixelLoop) {
  // Pixel art: each pixel takes one of six colours, with a 1-in-8 chance of alpha 0 and another
  // 1-in-8 chance of alpha 128.
  std::mt19937 rng(18);
  IntImage art(61, 29, RGBA, D8);
  const Samples colours[6] = {{10, 20, 30, 255}, {200, 10, 10, 255}, {10, 200, 10, 255},
                              {90, 90, 90, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
  for (int y = 0; y < art.height; ++y)
    for (int x = 0; x < art.width; ++x) {
      Samples s = colours[rng() % 6];
      const unsigned kind = rng() % 8;
      if (kind == 0) s[3] = 0;
      if (kind == 1) s[3] = 128;
      setSamples(art, x, y, s);
    }
  const IntImage many = randomImage(53, 37, RGBA, D8, 9);
  for (const IntImage* in : {static_cast<const IntImage*>(&art), &many})
    for (int match = 0; match < 4; ++match)
      for (bool mask : {false, true}) {
        SCOPED_TRACE(std::to_string(in->width) + " match " + std::to_string(match) + " mask " +
                     std::to_string(mask));
        RemapSetup s;
        s.match = match;
        s.mask = mask;
        s.targets = {kBlack, kWhite, DoubleColor(0.9, 0.2, 0.1, 1), kGrey};
        auto e = remap(s);
        EffectApplyParameters params;
        // A palette holding some of the colours (the rest stay unmatched).
        for (int i = 0; i < 400; i += 3)
          params.palette.add(LxRGBColor(in->data[4 * i], in->data[4 * i + 1], in->data[4 * i + 2]));
        for (int i = 0; i < 4; ++i)
          params.palette.add(LxRGBColor(colours[i][0], colours[i][1], colours[i][2]));
        // The widths 8 and 13 crop the image so that rows end exactly on eight pixels or leave a
        // tail. vectorRows is a field shared by both runs, so it is set before each one.
        for (int width : {in->width, 8, 13})
          for (int threads : {1, 2}) {
            IntImage part(width, in->height, RGBA, D8);
            in->copyRegionTo(part, 0, 0);
            IntImage plain = part, lanes = part;
            e->vectorRows = false;
            applyAt(*e, plain, 0, &params);
            e->vectorRows = true;
            tbb::task_arena(threads).execute([&] { applyAt(*e, lanes, 0, &params); });
            // The plain run must change the crop, or the equality that follows would prove
            // nothing.
            EXPECT_FALSE(sameImage(part, plain));
            EXPECT_TRUE(sameImage(plain, lanes)) << width << " wide, " << threads << " threads";
          }
      }
}

}  // namespace
