// What the four palette-reduction effects share: other image formats pass
// unchanged, a disabled keyframe changes nothing, and the result does not
// depend on the number of threads.
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "effects/ImageEffectAutoColor2.h"
#include "effects/ImageEffectAutoColorLegacy.h"
#include "effects/ImageEffectAutoGradation.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// Each effect with settings that reach every stage (smoothing, forced colours,
// several palette colours).
std::vector<std::unique_ptr<ImageEffect>> effects() {
  // The four effects are built with the constructor argument true, and each is given parameters
  // other than its defaults.
  std::vector<std::unique_ptr<ImageEffect>> list;
  auto restrict = std::make_unique<ImageEffectRestrictPaletteLegacy>(true);
  for (int i = 0; i < 9; ++i)
    restrict->mainColors.append(LxRGBColor(float(i * 31), float(255 - i * 20), float(i * i * 3)));
  list.push_back(std::move(restrict));
  auto palette = std::make_unique<ImageEffectAutoColor2>(true);
  // Integer, colour-list and double parameters set on the first keyframe.
  palette->keyframes[0].params[0].setIntVal(12);
  palette->keyframes[0].params[1].setColorListValColors({DoubleColor(0.1, 0.9, 0.2, 1.0)});
  palette->keyframes[0].params[2].setDoubleVal(1.5);
  list.push_back(std::move(palette));
  auto legacy = std::make_unique<ImageEffectAutoColorLegacy>(true);
  legacy->keyframes[0].params[0].setIntVal(6);
  list.push_back(std::move(legacy));
  auto gradation = std::make_unique<ImageEffectAutoGradation>(true);
  gradation->keyframes[0].params[2].setDoubleVal(0.6);
  list.push_back(std::move(gradation));
  return list;
}

}  // namespace

TEST(PaletteReductionEffects, OtherFormatsPassUnchanged) {
  const EffectApplyParameters p;
  for (const auto& effect : effects()) {
    for (auto [format, depth] :
         {std::pair{RGB, D8}, std::pair{MONO, D8}, std::pair{RGBA, D16}, std::pair{RGB, D16}}) {
      const IntImage start = randomImage(9, 4, format, depth, 3);
      IntImage image = start;
      // 16-bit depths, RGB and MONO must all come back unchanged for every effect.
      effect->applyEffectInternal(&image, &p);
      EXPECT_TRUE(sameImage(image, start)) << effect->getName() << " format " << format;
    }
    IntImage empty;
    effect->applyEffectInternal(&empty, &p);
    // Applying to an empty image allocates no pixel data.
    EXPECT_EQ(empty.data, nullptr);
  }
}

TEST(PaletteReductionEffects, DisabledKeyframeChangesNothing) {
  EffectApplyParameters p;
  p.frame.frame = 12;
  const IntImage start = randomImage(11, 6, RGBA, D8, 4);
  for (const auto& effect : effects()) {
    // Adds a keyframe at frame 10 and disables it; frame 12 falls under it, so nothing may change.
    effect->setKeyframe(10, true, {});
    effect->keyframes[1].enabled = false;
    IntImage image = start;
    effect->applyEffectInternal(&image, &p);
    EXPECT_TRUE(sameImage(image, start)) << effect->getName();
    // Frame 3 comes before the new keyframe, so the enabled first keyframe applies and must alter
    // the image.
    p.frame.frame = 3;
    effect->applyEffectInternal(&image, &p);
    EXPECT_FALSE(sameImage(image, start)) << effect->getName();
    // Restores frame 12 for the next effect; image is reset from start at the top of the loop.
    p.frame.frame = 12;
  }
}

TEST(PaletteReductionEffects, OneThreadEqualsDefault) {
  // The odd size, 83 × 47, keeps work from splitting evenly among threads.
  const IntImage start = randomImage(83, 47, RGBA, D8, 21);
  const EffectApplyParameters p;
  for (const auto& effect : effects()) {
    IntImage parallel = start;
    effect->applyEffectInternal(&parallel, &p);
    IntImage single = start;
    // One-thread and default runs must give identical images for each effect.
    tbb::task_arena(1).execute([&] { effect->applyEffectInternal(&single, &p); });
    EXPECT_TRUE(sameImage(single, parallel)) << effect->getName();
  }
}
