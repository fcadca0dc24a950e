/*
 * Tests ImageEffectText, which draws displayText line by line into an image with a font chosen
 * from the installed list. The fixture pins that list to DejaVu Sans, Serif, Sans and restores it
 * afterwards. Each test runs applyEffectInternal and compares the pixels with drawnDirectly, which
 * draws the same lines through an LxTypeEngine at positions the test works out. The size is (w +
 * h) / 2 * fontSize / 1000. Lines are lineHeight times the face's line height apart. Alignment
 * picks one of nine spots in the box the layer matrix maps the document to. metricsFor must run
 * before widthOf, because it builds the engine widthOf measures with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/ImageEffectText.h"
#include "support/FontTestSupport.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// One line of text and its baseline origin, in image pixels.
struct Placement {
  std::string text;
  float x;
  float y;
};

class ImageEffectTextTest : public testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp stops the test when either font is missing, before the font list is
    // replaced.
    sans = findInstalledFont("DejaVu Sans Book");
    serif = findInstalledFont("DejaVu Serif Book");
    ASSERT_NE(nullptr, sans);
    ASSERT_NE(nullptr, serif);
    // A fixed list, so that index 0 is DejaVu Sans on every machine.
    qb::replaceInstalledFonts({*sans, *serif, *sans});
  }
  // Restores the real list, which NothingDrawnWhenOffEmptyOrWithoutFont empties.
  void TearDown() override { qb::restoreInstalledFonts(); }

  // The record of a layer with an identity matrix in a document of w x h.
  static EffectApplyParameters record(int w, int h, int frame = 0) {
    EffectApplyParameters p;
    p.width = w;
    p.height = h;
    p.frame.frame = frame;
    return p;
  }

  // An 8-bit RGBA image of one opaque colour.
  static IntImage opaqueImage(int w, int h) { return filledImage(w, h, RGBA, D8, {20, 40, 60, 255}); }

  // `start` with each placed line drawn straight through an engine of the
  // effect's font, size and colour: what the effect must produce.
  IntImage drawnDirectly(const IntImage& start, const ImageEffectText& effect,
                         const std::vector<Placement>& placements) {
    // The start image is copied, so the caller's before image stays unchanged for other
    // comparisons.
    IntImage out = start;
    const ImageEffectText::FontEntry& font = effect.fonts[size_t(effect.fontIndex)];
    LxTypeEngine engine(font.path, font.family, font.style);
    // For 200 x 100 at fontSize 64: 300 / 2 * 64 / 1000 = 9.6.
    engine.size = (float(out.width) + float(out.height)) / 2.0f * effect.fontSize / 1000.0f;
    // The effect's opacity replaces the colour's alpha.
    engine.color = DoubleColor(effect.color.r, effect.color.g, effect.color.b, effect.opacity);
    for (const Placement& p : placements) {
      // The maximum sample value passed matches the depth: 255 for 8 bits, 65535 for 16 bits.
      if (out.bitDepth == D8)
        engine.drawTextRGBA8(out.data, out.width, out.height, out.channels, 255, p.text,
                             effect.antiAliasing, p.x, p.y);
      else
        engine.drawTextRGBA16(out.data16(), out.width, out.height, out.channels, 65535, p.text,
                              effect.antiAliasing, p.x, p.y);
    }
    return out;
  }

  // Size, line advance and width of a text for the effect's font on an image.
  struct Metrics {
    float size;
    float advance;
  };
  // Keeps the engine in the fixture as a side effect, for widthOf to use.
  Metrics metricsFor(const ImageEffectText& effect, int w, int h) {
    const ImageEffectText::FontEntry& font = effect.fonts[size_t(effect.fontIndex)];
    engine = std::make_unique<LxTypeEngine>(font.path, font.family, font.style);
    engine->size = (float(w) + float(h)) / 2.0f * effect.fontSize / 1000.0f;
    EXPECT_TRUE(engine->prepareFace());
    // The face's line height is in 26.6 fixed point, hence the division by 64.
    return {engine->size, effect.lineHeight * (float(engine->face->size->metrics.height) / 64.0f)};
  }
  float widthOf(const std::string& text) { return engine->measureText(utf8ToUtf32(text)).width; }

  const qb::InstalledFont* sans = nullptr;
  const qb::InstalledFont* serif = nullptr;
  std::unique_ptr<LxTypeEngine> engine;
};

}  // namespace

TEST_F(ImageEffectTextTest, DefaultsNamesAndCopies) {
  ImageEffectText effect(true);
  EXPECT_STREQ("Text", effect.getName());
  // The text effect keeps its settings in fields, not keyframe parameters, so keyframe 0 holds
  // none.
  EXPECT_EQ(18, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  ASSERT_EQ(1u, effect.keyframes.size());
  EXPECT_TRUE(effect.keyframes[0].params.empty());
  EXPECT_EQ(64.0f, effect.fontSize);
  EXPECT_EQ("Lorem ipsum", effect.displayText);
  EXPECT_EQ(4, effect.alignment);
  EXPECT_EQ(DoubleColor(1, 1, 1, 1), effect.color);
  EXPECT_EQ(1.0f, effect.opacity);
  EXPECT_EQ(0, effect.fontIndex);
  EXPECT_EQ(1.0f, effect.lineHeight);
  EXPECT_FALSE(effect.antiAliasing);
  EXPECT_EQ(nullptr, effect.engine);

  // The font names are family and style joined by a space, one per entry of the pinned list.
  ASSERT_EQ(3u, effect.fonts.size());
  ASSERT_EQ(3, effect.fontNames.count);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(effect.fonts[i].family + " " + effect.fonts[i].style,
              effect.fontNames[i].getCString());
  EXPECT_EQ(sans->path, effect.fonts[0].path);
  // Index / 3 picks the column (left, center, right) and index % 3 the row (top, mid, bottom), so
  // the default 4 is Center Mid.
  const char* alignments[] = {"Left Top",   "Left Mid",   "Left Bottom",   "Center Top", "Center Mid",
                              "Center Bottom", "Right Top", "Right Mid", "Right Bottom"};
  ASSERT_EQ(9, effect.alignmentNames.count);
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(alignments[i], effect.alignmentNames[i].getCString());

  // Stored names: the first equal one wins; an unknown one finds nothing.
  EXPECT_EQ(0, effect.fontIndexOfName("DejaVu Sans Book"));
  EXPECT_EQ(1, effect.fontIndexOfName("DejaVu Serif Book"));
  EXPECT_EQ(-1, effect.fontIndexOfName("Helvetica Regular"));
  EXPECT_EQ(-1, effect.fontIndexOfName(""));
  EXPECT_EQ("DejaVu Serif Book", effect.fontNameAt(1));
  EXPECT_EQ("", effect.fontNameAt(3));
  EXPECT_EQ("", effect.fontNameAt(-1));

  // createNew: defaults, with the enabled flag in force at frame 0.
  effect.displayText = "changed";
  effect.keyframes[0].enabled = false;
  effect.keyframes.push_back({5, true, {}});
  std::unique_ptr<ImageEffect> made(effect.createNew());
  auto* copy = dynamic_cast<ImageEffectText*>(made.get());
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ("Lorem ipsum", copy->displayText);
  ASSERT_EQ(1u, copy->keyframes.size());
  EXPECT_FALSE(copy->keyframes[0].enabled);
  EXPECT_EQ(3, copy->fontNames.count);
}

TEST_F(ImageEffectTextTest, DefaultCaptionIsCentred) {
  ImageEffectText effect(true);
  IntImage image = opaqueImage(200, 100);
  const IntImage before = image;
  const EffectApplyParameters params = record(200, 100);
  effect.applyEffectInternal(&image, &params);
  ASSERT_NE(nullptr, effect.engine);
  // (200 + 100) / 2 * 64 / 1000 = 9.6.
  EXPECT_EQ(9.6f, effect.engine->size);

  metricsFor(effect, 200, 100);
  const float w = widthOf("Lorem ipsum");
  const float yTop = 9.6f;
  // A single line centred vertically: 9.6 + (100 - 9.6) / 2 = 54.8.
  const float baseline = yTop + (100.0f - yTop) / 2.0f;
  EXPECT_TRUE(sameImage(drawnDirectly(before, effect, {{"Lorem ipsum", (200.0f - w) / 2.0f, baseline}}),
                        image));

  // The ink is centred within a pixel horizontally.
  int minX = 200, maxX = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (samplesAt(image, x, y) != samplesAt(before, x, y)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  ASSERT_GE(maxX, 0);
  // The inked columns run over [minX, maxX + 1), and their middle must sit within a pixel of 100.
  EXPECT_NEAR(100.0, (minX + maxX + 1) / 2.0, 1.0);
}

TEST_F(ImageEffectTextTest, AlignmentsAndLineHeight) {
  const int W = 240, H = 120;
  const EffectApplyParameters params = record(W, H);
  struct Case {
    int alignment;
    float lineHeight;
  } cases[] = {{2, 1.0f}, {6, 1.0f}, {0, 2.0f}, {0, 0.0f}, {9, 1.0f}, {-1, 1.0f}, {8, 1.0f}, {4, 2.0f}};
  for (const Case& c : cases) {
    ImageEffectText effect(true);
    effect.displayText = "first line\nsecond";
    effect.alignment = c.alignment;
    effect.lineHeight = c.lineHeight;
    effect.antiAliasing = true;
    IntImage image = opaqueImage(W, H);
    const IntImage before = image;
    effect.applyEffectInternal(&image, &params);

    const Metrics m = metricsFor(effect, W, H);
    const float w1 = widthOf("first line"), w2 = widthOf("second");
    const int placed = c.alignment >= 0 && c.alignment <= 8 ? c.alignment : 0;
    float y1 = m.size;  // top
    // Bottom places the second baseline on the bottom edge.
    if (placed % 3 == 2) y1 = float(H) - m.advance;  // bottom: second baseline on the edge
    // Middle splits the space between the top baseline and the bottom placement evenly.
    if (placed % 3 == 1) y1 = m.size + ((float(H) - m.advance) - m.size) / 2.0f;
    auto x = [&](float w) {
      return placed / 3 == 0 ? 0.0f : placed / 3 == 1 ? (float(W) - w) / 2.0f : float(W) - w;
    };
    const IntImage expected =
        drawnDirectly(before, effect, {{"first line", x(w1), y1}, {"second", x(w2), y1 + m.advance}});
    EXPECT_TRUE(sameImage(expected, image)) << c.alignment << " " << c.lineHeight;
  }
}

// The font size still comes from the image size: (220 + 110) / 2 * 64 / 1000 = 10.56.
TEST_F(ImageEffectTextTest, TheLayerMatrixPlacesTheBox) {
  // The document is 100 x 50 and the image twice its size, shifted by (10, 4):
  // the box runs from (10, 4) to (210, 104).
  ImageEffectText effect(true);
  effect.alignment = 6;  // Right Top
  EffectApplyParameters params = record(100, 50);
  float* m = params.layerMatrix.m;
  m[0] = 2.0f, m[5] = 2.0f, m[12] = 10.0f, m[13] = 4.0f;
  IntImage image = opaqueImage(220, 110);
  const IntImage before = image;
  effect.applyEffectInternal(&image, &params);
  const Metrics metrics = metricsFor(effect, 220, 110);
  const float w = widthOf("Lorem ipsum");
  EXPECT_TRUE(sameImage(
      drawnDirectly(before, effect, {{"Lorem ipsum", 10.0f + (210.0f - (w + 10.0f)), 4.0f + metrics.size}}),
      image));

  // m15 = 0, or a divisor of 0 at (W, H): nothing is drawn.
  for (int which : {15, 3}) {
    EffectApplyParameters bad = record(128, 50);
    if (which == 15)
      bad.layerMatrix.m[15] = 0.0f;
    else
      bad.layerMatrix.m[3] = -1.0f / 128.0f;  // w = -1 + 0 + 1 at (128, 50)
    IntImage untouched = opaqueImage(128, 50);
    const IntImage start = untouched;
    effect.applyEffectInternal(&untouched, &bad);
    EXPECT_TRUE(sameImage(start, untouched)) << which;
  }
}

// A disabled keyframe at 5 stops drawing from 5 on, while frame 4 still draws.
TEST_F(ImageEffectTextTest, NothingDrawnWhenOffEmptyOrWithoutFont) {
  const EffectApplyParameters params = record(120, 60);
  auto changes = [&](ImageEffectText& effect, int frame = 0) {
    IntImage image = opaqueImage(120, 60);
    const IntImage before = image;
    EffectApplyParameters p = params;
    p.frame.frame = frame;
    effect.applyEffectInternal(&image, &p);
    return !sameImage(before, image);
  };
  ImageEffectText keyed(true);
  keyed.keyframes.push_back({5, false, {}});
  EXPECT_TRUE(changes(keyed, 4));
  EXPECT_FALSE(changes(keyed, 5));
  EXPECT_FALSE(changes(keyed, 100));

  ImageEffectText empty(true);
  empty.displayText = "";
  EXPECT_FALSE(changes(empty));

  ImageEffectText outside(true);
  // An index past the font list neither draws nor builds an engine.
  outside.fontIndex = 7;
  EXPECT_FALSE(changes(outside));
  EXPECT_EQ(nullptr, outside.engine);
  outside.fontIndex = -1;
  EXPECT_FALSE(changes(outside));

  // An empty list gives no font names and nothing to draw. TearDown brings the list back.
  qb::replaceInstalledFonts({});
  ImageEffectText none(true);
  EXPECT_EQ(0, none.fontNames.count);
  EXPECT_FALSE(changes(none));
  EXPECT_EQ(nullptr, none.engine);
}

// Opacity above 1 draws as 1, and colour channels are clamped to 0..1. Opacity below 0 or NaN
// leaves the image unchanged.
TEST_F(ImageEffectTextTest, OpacityAndColourAreClamped) {
  const EffectApplyParameters params = record(120, 60);
  auto apply = [&](float opacity, DoubleColor color) {
    ImageEffectText effect(true);
    effect.opacity = opacity;
    effect.color = color;
    effect.antiAliasing = true;
    IntImage image = opaqueImage(120, 60);
    effect.applyEffectInternal(&image, &params);
    return image;
  };
  EXPECT_TRUE(sameImage(apply(1.0f, {1, 0, 0.5, 1}), apply(3.0f, {1, 0, 0.5, 1})));
  EXPECT_TRUE(sameImage(apply(1.0f, {1, 0, 0, 1}), apply(1.0f, {300, -2, 0, 1})));
  EXPECT_TRUE(sameImage(opaqueImage(120, 60), apply(-1.0f, {1, 1, 1, 1})));
  EXPECT_TRUE(sameImage(opaqueImage(120, 60), apply(std::nanf(""), {1, 1, 1, 1})));
}

TEST_F(ImageEffectTextTest, EveryFormatAndDepthIsDrawn) {
  const EffectApplyParameters params = record(160, 80);
  // 16-bit RGBA, 8-bit RGB and 16-bit mono each go through the depth branch in drawnDirectly.
  for (auto [format, depth] : {std::pair{RGBA, D16}, std::pair{RGB, D8}, std::pair{MONO, D16}}) {
    ImageEffectText effect(true);
    effect.color = DoubleColor(0.8, 0.4, 0.2, 1);
    effect.opacity = 0.7f;
    effect.antiAliasing = true;
    effect.alignment = 0;
    IntImage image = patternImage(160, 80, format, depth);
    const IntImage before = image;
    effect.applyEffectInternal(&image, &params);
    const Metrics m = metricsFor(effect, 160, 80);
    EXPECT_FALSE(sameImage(before, image));
    EXPECT_TRUE(sameImage(drawnDirectly(before, effect, {{"Lorem ipsum", 0.0f, m.size}}), image))
        << format << " " << depth;
  }
}

// One effect keeps its engine across changes of font, size and text. The other has its face closed
// before each step. Both must give the same pixels.
TEST_F(ImageEffectTextTest, KeptFaceDrawsAsAFreshOne) {
  struct Step {
    int fontIndex;
    float fontSize;
    const char* text;
  } steps[] = {{0, 64.0f, "Lorem ipsum"}, {0, 90.0f, "Wide words wrap here"}, {1, 90.0f, "Serif now"},
               {1, 40.0f, "Serif again"}, {2, 40.0f, "back"},                 {2, 40.0f, "same"}};
  ImageEffectText kept(true), fresh(true);
  const EffectApplyParameters params = record(150, 90);
  for (const Step& s : steps) {
    for (ImageEffectText* e : {&kept, &fresh}) {
      e->fontIndex = s.fontIndex;
      e->fontSize = s.fontSize;
      e->displayText = s.text;
      e->antiAliasing = true;
    }
    // Closing the face makes the fresh effect reopen it, as it would on first use.
    if (fresh.engine) fresh.engine->closeFace();
    // A translucent image, so that each line's opacity answer matters.
    IntImage a = patternImage(150, 90, RGBA, D8, s.fontIndex);
    IntImage b = a;
    kept.applyEffectInternal(&a, &params);
    fresh.applyEffectInternal(&b, &params);
    EXPECT_TRUE(sameImage(b, a)) << s.text;
  }
}

TEST_F(ImageEffectTextTest, ManyLinesOnOneBaselineAndLinesOffTheImage) {
  // lineHeight 0 draws every line on one baseline; lines below the image are
  // skipped without changing the result.
  const EffectApplyParameters params = record(100, 60);
  std::string caption;
  // 30 lines alternating "cd" and "ab", joined by newlines with none at the end.
  for (int i = 0; i < 30; ++i) caption += (i ? "\n" : "") + std::string(i % 2 ? "ab" : "cd");
  for (float lineHeight : {0.0f, 1.0f}) {
    ImageEffectText effect(true);
    effect.displayText = caption;
    effect.lineHeight = lineHeight;
    effect.alignment = 0;
    IntImage image = patternImage(100, 60, RGBA, D8);
    const IntImage before = image;
    effect.applyEffectInternal(&image, &params);
    const Metrics m = metricsFor(effect, 100, 60);
    std::vector<Placement> all;
    for (int i = 0; i < 30; ++i)
      all.push_back({i % 2 ? "ab" : "cd", 0.0f, m.size + float(i) * m.advance});
    EXPECT_TRUE(sameImage(drawnDirectly(before, effect, all), image)) << lineHeight;
  }
}
