/*
 * Checks qb::smoothImageByMajority, which sets each visible pixel of an 8-bit RGBA image to the
 * most common visible colour of its 3×3 neighbourhood once that colour's count reaches a threshold
 * set by the strength. The expected images come from referencePass, run once or twice per strength
 * as tabled in PassesMatchPlainProcedure, and are compared exactly, also under a one-thread arena.
 * Smaller tests pin the threshold on 3×3 images, the handling of transparent pixels, the clamping
 * of extreme strengths and the pass-through of other formats.
 */
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <limits>
#include <random>
#include <vector>

#include "effects/MajorityFilter.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

const Samples kBlack{0, 0, 0, 255};
const Samples kWhite{255, 255, 255, 255};

// One pass of the filter written out plainly: counts of the distinct visible
// colours of the neighbourhood in order of first visit.
IntImage referencePass(const IntImage& src, float threshold) {
  // Votes read only src while results go to out, so every pixel of a pass is judged on the pass's
  // starting colours, not on ones already changed.
  IntImage out = src;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      if (samplesAt(src, x, y)[3] == 0) continue;
      std::vector<Samples> seen;
      std::vector<int> counts;
      for (int yy = y - 1; yy <= y + 1; ++yy)
        for (int xx = x - 1; xx <= x + 1; ++xx) {
          // At the image edge the window is clipped: a corner pixel sees only four cells, itself
          // included.
          if (xx < 0 || yy < 0 || xx >= src.width || yy >= src.height) continue;
          const Samples c = samplesAt(src, xx, yy);
          if (c[3] == 0) continue;
          // Colours compare on all four samples, so the same RGB with another alpha is a separate
          // colour.
          size_t k = 0;
          while (k < seen.size() && seen[k] != c) ++k;
          if (k == seen.size()) {
            seen.push_back(c);
            counts.push_back(0);
          }
          ++counts[k];
        }
      size_t best = 0;
      // The strict comparison keeps the earliest-visited colour on a tie, in row order from the
      // top-left neighbour.
      for (size_t k = 1; k < seen.size(); ++k)
        if (counts[k] > counts[best]) best = k;
      // The centre votes for its own colour; for example six black of nine gives 6 ≥ 5.5, so the
      // pixel turns black at threshold 5.5.
      if (float(counts[best]) >= threshold) setSamples(out, x, y, seen[best]);
    }
  }
  return out;
}

// A few colours and some transparent pixels, so that majorities, ties and
// skipped neighbours all occur.
IntImage fewColours(int w, int h, unsigned seed) {
  // The half-transparent red differs from the opaque red, and the two transparent entries differ
  // in RGB, so unchanged transparent pixels can be told apart.
  const Samples palette[] = {{200, 10, 10, 255}, {10, 200, 10, 255}, {200, 10, 10, 128},
                             {5, 5, 5, 0}, {9, 9, 9, 0}};
  std::mt19937 rng(seed);
  IntImage image(w, h, RGBA, D8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned r = rng() % 10;
      // Values 0–3 give opaque red (40%), 4–6 green (30%), 7 half-transparent red, and 8 and 9 one
      // transparent colour each.
      setSamples(image, x, y, palette[r < 4 ? 0 : r < 7 ? 1 : r < 8 ? 2 : r < 9 ? 3 : 4]);
    }
  return image;
}

}  // namespace

TEST(MajorityFilter, LoneWhitePixelBecomesBlackAtAnyStrength) {
  for (float s : {0.1f, 0.5f, 1.0f, 1.5f, 2.0f}) {
    IntImage image = filledImage(3, 3, RGBA, D8, kBlack);
    setSamples(image, 1, 1, kWhite);
    qb::smoothImageByMajority(&image, s);
    // The white centre counts 1 against 8 black, and 8 reaches even the highest threshold tested,
    // 7.5.
    EXPECT_TRUE(sameImage(image, filledImage(3, 3, RGBA, D8, kBlack))) << s;
  }
}

TEST(MajorityFilter, ThresholdFollowsStrength) {
  // The centre and two neighbours white, six black: six of nine are black.
  IntImage start = filledImage(3, 3, RGBA, D8, kBlack);
  setSamples(start, 1, 1, kWhite);
  setSamples(start, 0, 0, kWhite);
  setSamples(start, 2, 2, kWhite);
  IntImage image = start;
  qb::smoothImageByMajority(&image, 0.5f);  // threshold 5.5
  EXPECT_EQ(samplesAt(image, 1, 1), kBlack);
  image = start;
  // Six black votes fall short of 7.5, so the centre stays white.
  qb::smoothImageByMajority(&image, 0.1f);  // threshold 7.5
  EXPECT_EQ(samplesAt(image, 1, 1), kWhite);
}

TEST(MajorityFilter, TransparentPixelsNeverChangeNorVote) {
  IntImage image = filledImage(3, 3, RGBA, D8, kBlack);
  setSamples(image, 1, 1, {7, 7, 7, 0});
  // A transparent centre is skipped, so even eight black neighbours at full strength leave its
  // samples as they were.
  qb::smoothImageByMajority(&image, 2.0f);
  EXPECT_EQ(samplesAt(image, 1, 1), (Samples{7, 7, 7, 0}));

  // A white pixel among six transparent and two black neighbours keeps its
  // colour: black counts only 2.
  IntImage sparse = filledImage(3, 3, RGBA, D8, {0, 0, 0, 0});
  setSamples(sparse, 1, 1, kWhite);
  setSamples(sparse, 0, 1, kBlack);
  setSamples(sparse, 2, 1, kBlack);
  qb::smoothImageByMajority(&sparse, 2.0f);
  EXPECT_EQ(samplesAt(sparse, 1, 1), kWhite);
}

// Each strength up to 1 is one pass at threshold 8 − 5s; above 1 a full pass at 3 is followed by
// one for the remainder, so 1.5 gives 3 then 5.5.
TEST(MajorityFilter, PassesMatchPlainProcedure) {
  // Strength -> thresholds of its passes.
  const std::vector<std::pair<float, std::vector<float>>> cases = {
      {0.1f, {8.0f - 5.0f * 0.1f}}, {0.5f, {5.5f}}, {1.0f, {3.0f}},
      {1.5f, {3.0f, 5.5f}},        {2.0f, {3.0f, 3.0f}}};
  for (int width : {2, 5, 12, 30}) {
    // Width 2 leaves every pixel on an edge; the seed is the width, so each width gets its own
    // image.
    const IntImage start = fewColours(width, 7, unsigned(width));
    for (const auto& c : cases) {
      IntImage expected = start;
      for (float t : c.second) expected = referencePass(expected, t);
      IntImage image = start;
      qb::smoothImageByMajority(&image, c.first);
      EXPECT_TRUE(sameImage(image, expected)) << "width " << width << " strength " << c.first;
      IntImage single = start;
      // Running inside a one-thread arena must give the same image as the default parallel run.
      tbb::task_arena(1).execute([&] { qb::smoothImageByMajority(&single, c.first); });
      EXPECT_TRUE(sameImage(single, image));
    }
  }
}

TEST(MajorityFilter, StoredStrengthsAreLimited) {
  const IntImage start = fewColours(17, 9, 8);
  IntImage two = start;
  qb::smoothImageByMajority(&two, 2.0f);
  // Strengths above 2, infinity included, give exactly the result of strength 2.
  for (float s : {1e9f, std::numeric_limits<float>::infinity()}) {
    IntImage image = start;
    qb::smoothImageByMajority(&image, s);
    EXPECT_TRUE(sameImage(image, two)) << s;
  }
  // Zero, negative and NaN strengths leave the image untouched.
  for (float s : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    IntImage image = start;
    qb::smoothImageByMajority(&image, s);
    EXPECT_TRUE(sameImage(image, start)) << s;
  }
}

TEST(MajorityFilter, OtherFormatsUnchanged) {
  // Only 8-bit RGBA is filtered; RGB, MONO and 16-bit RGBA come back unchanged.
  for (auto [format, depth] : {std::pair{RGB, D8}, std::pair{MONO, D8}, std::pair{RGBA, D16}}) {
    const IntImage start = randomImage(6, 5, format, depth, 2);
    IntImage image = start;
    qb::smoothImageByMajority(&image, 2.0f);
    EXPECT_TRUE(sameImage(image, start));
  }
}
