/*
 * Tests an outline effect that draws rings of colours from a list around the opaque content or,
 * for the interior styles, just inside it. literalOutline is the single-thread reference. Each
 * colour is one pass that marks unfilled pixels next to filled ones and writes the colour into a
 * result layer. After each pass that layer either replaces the image or is drawn over it, and the
 * next pass looks at the outcome. Tests cover parameters, style neighbourhoods, nested rings,
 * interior edges and tint arithmetic, Outline Only, formats and clamping. They end by matching the
 * effect to the reference on random blobs, both on one thread and on all.
 */
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effects/ImageEffectOutline.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

const Samples kClear{0, 0, 0, 0};
const Samples kInk{200, 100, 50, 255};
const Samples kBlack{0, 0, 0, 255};

EffectApplyParameters atFrame(int frame) {
  EffectApplyParameters p;
  p.frame.frame = frame;
  return p;
}

// A transparent w x h image with an opaque rectangle of kInk.
IntImage squareImage(int w, int h, int x0, int y0, int x1, int y1) {
  IntImage img = filledImage(w, h, RGBA, D8, kClear);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) setSamples(img, x, y, kInk);
  return img;
}

void configure(ImageEffectOutline& effect, const std::vector<DoubleColor>& colors, int style,
               bool outlineOnly) {
  LxParameter* list = effect.getParamPointerAtFrame("colors", 0);
  list->setColorListValColors(colors);
  effect.getParamPointerAtFrame("style", 0)->setChoiceValIndex(style);
  effect.getParamPointerAtFrame("outlineonly", 0)->setBoolVal(outlineOnly);
}

IntImage outlined(const IntImage& start, const std::vector<DoubleColor>& colors, int style,
                  bool outlineOnly) {
  ImageEffectOutline effect(true);
  configure(effect, colors, style, outlineOnly);
  IntImage img = start;
  const EffectApplyParameters p = atFrame(0);
  effect.applyEffectInternal(&img, &p);
  return img;
}

// The outline as written, pass by pass, pixel by pixel, on one thread: the
// measure for the row-parallel effect.
IntImage literalOutline(IntImage img, std::vector<DoubleColor> colors, int style,
                        bool outlineOnly) {
  if (colors.empty()) return img;
  const int w = img.width;
  const int h = img.height;
  // For styles 2 and 3 "filled" means transparent, so the marked pixels are content pixels next to
  // transparent ones. Pixels off the image never count as filled, so the image border is never
  // marked.
  const bool interior = style == 2 || style == 3;
  // The result is not cleared between passes, so with Outline Only the rings accumulate.
  IntImage result = filledImage(w, h, RGBA, D8, kClear);
  // Interior colours are reversed, so the last colour in the list lands on the content edge and
  // earlier ones lie further in.
  if (interior) std::reverse(colors.begin(), colors.end());
  // Interior passes leave the content opaque, so without done a second pass would mark the same
  // edge again. Instead, earlier marks are skipped and count as neighbours, which moves the next
  // ring inwards.
  const bool hasDone = interior && colors.size() >= 2;
  std::vector<uint8_t> done(size_t(w) * h, 0);
  for (const DoubleColor& color : colors) {
    std::vector<uint8_t> pass(size_t(w) * h, 0);
    auto filled = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= w || y >= h) return false;
      const int a = samplesAt(img, x, y)[3];
      return interior ? a == 0 : a > 0;
    };
    auto isDone = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < w && y < h && done[size_t(y) * w + x] == 1;
    };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (filled(x, y)) continue;
        if (hasDone && isDone(x, y)) continue;
        // Smooth and the interior styles use four neighbours. Full (style 0) also uses the
        // diagonals, which fills ring corners.
        bool hit = filled(x - 1, y) || filled(x + 1, y) || filled(x, y - 1) || filled(x, y + 1);
        if (style == 0)
          hit = hit || filled(x - 1, y - 1) || filled(x + 1, y - 1) || filled(x - 1, y + 1) ||
                filled(x + 1, y + 1);
        if (hasDone)
          hit = hit || isDone(x - 1, y) || isDone(x + 1, y) || isDone(x, y - 1) ||
                isDone(x, y + 1);
        if (!hit) continue;
        pass[size_t(y) * w + x] = 1;
        const double comp[4] = {color.r, color.g, color.b, color.a};
        const Samples p = samplesAt(img, x, y);
        Samples out(4);
        for (int c = 0; c < 4; ++c) {
          const float k = static_cast<float>(comp[c] * 255.0);
          // Style 2 tints the pixel. Up to 127, k scales the sample (127 keeps it, 0 gives 0).
          // Above 127 it lifts the sample towards 255, reaching 255 at k 255.
          if (style != 2) {
            out[c] = int(k);
          } else if (k > 127.0f) {
            out[c] = int((float(p[c]) / 255.0f - 1.0f) * (510.0f - 2.0f * k) + 255.0f);
          } else {
            out[c] = int(k / 127.0f * float(p[c]));
          }
        }
        setSamples(result, x, y, out);
      }
    }
    // done is updated only after the whole pass, so each pass sees the marks of earlier passes
    // only.
    for (size_t i = 0; i < done.size(); ++i)
      if (pass[i] == 1) done[i] = 1;
    if (outlineOnly) {
      // Outline Only drops the content, so the next pass outlines the rings themselves.
      img = result;
    } else {
      img.drawImage(result, 0, 0, 0);
    }
  }
  return img;
}

// Random blobs: opaque discs and holes of several alphas, some touching the
// image border.
IntImage blobImage(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  IntImage img = filledImage(w, h, RGBA, D8, kClear);
  for (int disc = 0; disc < 8; ++disc) {
    const int cx = int(rng() % unsigned(w));
    const int cy = int(rng() % unsigned(h));
    const int r = 1 + int(rng() % 6);
    // Every third disc is a transparent hole. The other discs take random alphas from 1 to 255, so
    // they are never transparent.
    const bool hole = disc % 3 == 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
          setSamples(img, x, y,
                     hole ? kClear
                          : Samples{int(rng() % 256), int(rng() % 256), int(rng() % 256),
                                    1 + int(rng() % 255)});
  }
  return img;
}

TEST(ImageEffectOutlineTest, ParametersNamesAndCopies) {
  ImageEffectOutline effect(false);
  EXPECT_STREQ("Outline", effect.getName());
  EXPECT_EQ(3, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  ASSERT_EQ(3, effect.parameterCount());
  const std::vector<LxParameter>& p = effect.keyframes[0].params;
  EXPECT_EQ("colors", p[0].name);
  EXPECT_EQ("Colors", p[0].label);
  const ColorListValData& list = p[0].getColorListValData();
  ASSERT_EQ(1u, list.colors.size());
  EXPECT_EQ(DoubleColor(0, 0, 0, 1), list.colors[0]);
  EXPECT_TRUE(list.editable);
  EXPECT_EQ(1, list.minCount);
  EXPECT_LT(list.maxCount, 1);
  EXPECT_EQ("style", p[1].name);
  EXPECT_EQ("Outline Style", p[1].label);
  EXPECT_EQ(1, p[1].getChoiceValIndex());
  EXPECT_EQ((std::vector<std::string>{"Full", "Smooth", "Interior Tint", "Interior Color"}),
            std::get<ChoiceValData>(p[1].value).choices);
  EXPECT_EQ("outlineonly", p[2].name);
  EXPECT_EQ("Outline Only", p[2].label);
  EXPECT_FALSE(p[2].getBoolVal());

  // An effect made by createNew from one built with false is disabled at frame 0.
  std::unique_ptr<ImageEffect> made(effect.createNew());
  EXPECT_EQ(3, made->getTypeId());
  EXPECT_FALSE(made->isEnabledAtFrame(0));
}

TEST(ImageEffectOutlineTest, SmoothLeavesCornersOutFullFillsThem) {
  const IntImage start = squareImage(8, 8, 2, 2, 6, 6);
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    const IntImage out = outlined(start, {DoubleColor(0, 0, 0, 1)}, style, false);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        const bool rowBand = x >= 2 && x < 6 && (y == 1 || y == 6);
        const bool colBand = y >= 2 && y < 6 && (x == 1 || x == 6);
        const bool corner = (x == 1 || x == 6) && (y == 1 || y == 6);
        // The square covers pixels 2 to 5. Smooth marks the four bands next to it. Full also marks
        // the four diagonal corners.
        const Samples want = inside                                   ? kInk
                             : rowBand || colBand || (corner && style == 0) ? kBlack
                                                                      : kClear;
        EXPECT_EQ(want, samplesAt(out, x, y)) << x << "," << y;
      }
  }
}

TEST(ImageEffectOutlineTest, ThreeColoursNestThreeRingsFirstNearest) {
  const IntImage start = squareImage(12, 12, 5, 5, 7, 7);
  const IntImage out = outlined(
      start, {DoubleColor(1, 0, 0, 1), DoubleColor(0, 1, 0, 1), DoubleColor(0, 0, 1, 1)}, 0,
      false);
  const Samples rings[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Chessboard distance to the 2 x 2 square.
      const int dx = x < 5 ? 5 - x : x > 6 ? x - 6 : 0;
      const int dy = y < 5 ? 5 - y : y > 6 ? y - 6 : 0;
      const int d = std::max(dx, dy);
      const Samples want = d == 0 ? kInk : d <= 3 ? rings[d - 1] : kClear;
      EXPECT_EQ(want, samplesAt(out, x, y)) << x << "," << y;
    }
}

TEST(ImageEffectOutlineTest, InteriorColourMarksEdgesButNotTheImageBorder) {
  // Content fills the left part of the image and touches the border there.
  IntImage start = squareImage(7, 5, 0, 0, 4, 5);
  const IntImage out = outlined(start, {DoubleColor(1, 0, 0, 1)}, 3, false);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      // Column 3 is the content's inner edge next to transparent pixels. Columns 0 to 2 border
      // only the image edge or other content, so they keep their ink.
      const Samples want = x == 3 ? Samples{255, 0, 0, 255} : x < 3 ? kInk : kClear;
      EXPECT_EQ(want, samplesAt(out, x, y)) << x << "," << y;
    }
}

TEST(ImageEffectOutlineTest, InteriorColourTwoColoursOuterRingTakesTheLast) {
  const IntImage start = squareImage(9, 9, 1, 1, 8, 8);
  const Samples first{255, 0, 0, 255};
  const Samples last{0, 0, 255, 255};
  const IntImage out =
      outlined(start, {DoubleColor(1, 0, 0, 1), DoubleColor(0, 0, 1, 1)}, 3, false);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      // The content spans 1 to 7, and edge gives the distance inward from its border.
      const int edge = std::min({x - 1, y - 1, 7 - x, 7 - y});  // 0 on the content's edge
      const Samples want = edge < 0 ? kClear : edge == 0 ? last : edge == 1 ? first : kInk;
      EXPECT_EQ(want, samplesAt(out, x, y)) << x << "," << y;
    }
}

TEST(ImageEffectOutlineTest, InteriorTintBy127LeavesTheContent) {
  const IntImage start = squareImage(6, 6, 1, 1, 5, 5);
  const double g = 127.0 / 255.0;
  // 127/255 gives k 127, which keeps each sample, so the image is unchanged.
  EXPECT_TRUE(sameImage(start, outlined(start, {DoubleColor(g, g, g, g)}, 2, false)));
  // Components 0 and 1 take a sample to 0 and to 255, alpha included. The
  // edge takes the last colour, tinted fully transparent, which draws nothing
  // over the content; the ring inside it the first.
  const IntImage out =
      outlined(start, {DoubleColor(0, 1, 0, 1), DoubleColor(0, 0, 0, 0)}, 2, false);
  EXPECT_EQ((Samples{0, 255, 0, 255}), samplesAt(out, 2, 2));
  // (1, 1) is the edge ring, and a tint with alpha 0 drawn over it leaves the ink.
  EXPECT_EQ(kInk, samplesAt(out, 1, 1));
}

TEST(ImageEffectOutlineTest, OutlineOnlyKeepsRingsAndLaterPassesSeeTheHole) {
  const IntImage start = squareImage(8, 8, 2, 2, 6, 6);
  const IntImage one = outlined(start, {DoubleColor(0, 0, 0, 1)}, 1, true);
  const IntImage two = outlined(start, {DoubleColor(0, 0, 0, 1), DoubleColor(1, 1, 1, 1)}, 1, true);
  const Samples white{255, 255, 255, 255};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      const bool ring = !inside && ((x >= 2 && x < 6 && (y == 1 || y == 6)) ||
                                    (y >= 2 && y < 6 && (x == 1 || x == 6)));
      EXPECT_EQ(ring ? kBlack : kClear, samplesAt(one, x, y)) << x << "," << y;
      // The second colour rings the first ring on both sides: outside it and
      // along the edge of the former content.
      const bool nextToRing = [&] {
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < 8 && ny < 8 && samplesAt(one, nx, ny) == kBlack)
            return true;
        }
        return false;
      }();
      const Samples want = ring ? kBlack : nextToRing ? white : kClear;
      EXPECT_EQ(want, samplesAt(two, x, y)) << x << "," << y;
    }
  EXPECT_EQ(white, samplesAt(two, 2, 2));
  EXPECT_EQ(kClear, samplesAt(two, 3, 3));
}

TEST(ImageEffectOutlineTest, NothingHappensWithoutColoursWhenDisabledOrOnOtherFormats) {
  const IntImage start = squareImage(6, 6, 1, 1, 5, 5);
  EXPECT_TRUE(sameImage(start, outlined(start, {}, 0, true)));

  ImageEffectOutline effect(true);
  // The keyframe at 5 is disabled. Frame 7 follows it and is left unchanged, while frame 2 falls
  // before it and is outlined.
  effect.setKeyframe(5, true, {});
  effect.keyframes[1].enabled = false;
  IntImage img = start;
  EffectApplyParameters p = atFrame(7);
  effect.applyEffectInternal(&img, &p);
  EXPECT_TRUE(sameImage(start, img));
  p = atFrame(2);
  effect.applyEffectInternal(&img, &p);
  EXPECT_FALSE(sameImage(start, img));

  // Only 8-bit RGBA is outlined. The other formats and depths come back unchanged for every style.
  for (auto [format, depth] : {std::pair{RGB, D8}, {MONO, D8}, {RGBA, D16}, {RGB, D16}}) {
    const IntImage other = converted(start, format, depth);
    for (int style = 0; style < 4; ++style) {
      IntImage copy = other;
      ImageEffectOutline e(true);
      e.getParamPointerAtFrame("style", 0)->setChoiceValIndex(style);
      p = atFrame(0);
      e.applyEffectInternal(&copy, &p);
      EXPECT_TRUE(sameImage(other, copy)) << format << " " << depth << " " << style;
    }
  }
  // An empty image is left with no data.
  IntImage empty(0, 0, RGBA, D8);
  effect.applyEffectInternal(&empty, &p);
  EXPECT_EQ(nullptr, empty.data);
}

TEST(ImageEffectOutlineTest, StoredComponentsOutOfRangeAreClampedPerChannel) {
  const IntImage start = squareImage(5, 5, 2, 2, 3, 3);
  const IntImage out = outlined(start, {DoubleColor(2.0, -1.0, std::nan(""), 1.0)}, 1, false);
  // Components are clamped per channel: 2.0 becomes 255, while -1 and NaN become 0. The tinted run
  // applies the same clamped values to the ink pixel at (2, 2).
  EXPECT_EQ((Samples{255, 0, 0, 255}), samplesAt(out, 1, 2));
  const IntImage tinted =
      outlined(start, {DoubleColor(7.0, -3.0, std::nan(""), 1.0)}, 2, false);
  EXPECT_EQ((Samples{255, 0, 0, 255}), samplesAt(tinted, 2, 2));
}

// Every style, with and without "Outline Only", one to three colours (some
// half-transparent), on random blobs and holes: the row-parallel passes give
// the bytes of the pass-by-pass outline, on one thread and on all.
TEST(ImageEffectOutlineTest, MatchesThePassByPassOutline) {
  const std::vector<DoubleColor> palette{DoubleColor(0.9, 0.1, 0.3, 1.0),
                                         DoubleColor(0.2, 0.7, 0.6, 0.5),
                                         DoubleColor(0.6, 0.45, 0.05, 0.8)};
  // A one-thread arena runs the effect on a single thread, to compare with the default run across
  // all threads.
  tbb::task_arena single(1);
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const IntImage start = blobImage(23 + int(seed), 17, seed);
    for (int style = 0; style < 4; ++style)
      for (bool only : {false, true})
        for (size_t count = 1; count <= 3; ++count) {
          SCOPED_TRACE(testing::Message() << "seed " << seed << " style " << style << " only "
                                          << only << " colours " << count);
          const std::vector<DoubleColor> colors(palette.begin(), palette.begin() + count);
          const IntImage want = literalOutline(start, colors, style, only);
          EXPECT_TRUE(sameImage(want, outlined(start, colors, style, only)));
          IntImage alone;
          single.execute([&] { alone = outlined(start, colors, style, only); });
          EXPECT_TRUE(sameImage(want, alone));
        }
  }
}

}  // namespace
