// Effects that keep settings in plain fields keep them in their copies.
#include <gtest/gtest.h>

#include <memory>

#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectText.h"

TEST(ImageEffectCopySettings, CopiesKeepPlainFields) {
  ImageEffectParticles particles(true);
  particles.pNumParticles = 7;
  particles.pRandomSeed = -3;
  particles.pParticleType = ImageEffectParticles::kBurst;
  particles.pDirection = {0.6f, -0.8f};
  particles.pOpacityDelayRange = 2.5f;
  particles.pLifetime = 4.0f;
  // The copy is owned by unique_ptr, and dynamic_cast confirms it has the same class before any
  // field is read.
  std::unique_ptr<ImageEffect> copied(copyEffect(particles));
  auto* p = dynamic_cast<ImageEffectParticles*>(copied.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pNumParticles, 7);
  EXPECT_EQ(p->pRandomSeed, -3);
  EXPECT_EQ(p->pParticleType, ImageEffectParticles::kBurst);
  EXPECT_EQ(p->pDirection.x, 0.6f);
  EXPECT_EQ(p->pDirection.y, -0.8f);
  EXPECT_EQ(p->pOpacityDelayRange, 2.5f);
  EXPECT_EQ(p->pLifetime, 4.0f);

  ImageEffectText text(true);
  // The text holds bytes above 127, which the copy must keep byte for byte, as the comparison with
  // the original string shows.
  text.displayText = "H\xC3\xA9llo";
  text.fontSize = 12.0f;
  text.alignment = 8;
  text.color = DoubleColor(0.25, 0.5, 0.75, 1.0);
  text.opacity = 0.5f;
  text.lineHeight = 1.5f;
  text.antiAliasing = true;
  std::unique_ptr<ImageEffect> textCopy(copyEffect(text));
  auto* t = dynamic_cast<ImageEffectText*>(textCopy.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->displayText, text.displayText);
  EXPECT_EQ(t->fontSize, 12.0f);
  EXPECT_EQ(t->alignment, 8);
  EXPECT_EQ(t->color.b, 0.75);
  EXPECT_EQ(t->opacity, 0.5f);
  EXPECT_EQ(t->lineHeight, 1.5f);
  EXPECT_TRUE(t->antiAliasing);

  ImageEffectRestrictPaletteLegacy legacy(true);
  legacy.mainColors.add(LxRGBColor(1, 2, 3));
  legacy.remapColors.add(LxRGBColor(4, 5, 6));
  legacy.doRemap = true;
  std::unique_ptr<ImageEffect> legacyCopy(copyEffect(legacy));
  auto* l = dynamic_cast<ImageEffectRestrictPaletteLegacy*>(legacyCopy.get());
  ASSERT_NE(l, nullptr);
  // Only the last entry is compared, because add appends after whatever entries the list starts
  // with.
  ASSERT_EQ(l->mainColors.count, legacy.mainColors.count);
  EXPECT_EQ(l->mainColors[l->mainColors.count - 1], LxRGBColor(1, 2, 3));
  ASSERT_EQ(l->remapColors.count, legacy.remapColors.count);
  EXPECT_EQ(l->remapColors[l->remapColors.count - 1], LxRGBColor(4, 5, 6));
  EXPECT_TRUE(l->doRemap);

  // Settings of another class are ignored.
  ImageEffectParticles fresh(true);
  // copySettings from a different class must leave every field at its default, with the particle
  // count still at 20.
  fresh.copySettings(text);
  EXPECT_EQ(fresh.pNumParticles, 20);
}
