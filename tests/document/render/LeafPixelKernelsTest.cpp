#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "document/render/LeafPixelKernels.h"
#include "std_core/AlphaScale.h"

namespace {

// The vector finish of the row against the pixel function, and the vector
// composite onto a cleared row (which also clears the colour of transparent
// pixels) against the plain one, at each vector level the CPU has.
void expectVectorRowsMatch(const std::vector<uint8_t>& pixels, bool scale, float opacity,
                           const uint8_t* maskRow, int trial) {
  const int n = int(pixels.size() / 4);
  std::vector<uint8_t> want = pixels;
  for (int i = 0; i < n; ++i) {
    finishLeafPixel(want.data() + 4 * i, scale, opacity, maskRow ? maskRow + 4 * i : nullptr);
  }
  std::vector<uint8_t> plainRow = pixels;
  standardOntoClearedRow(qb::KernelLevel::Portable, plainRow.data(), n);
  for (qb::KernelLevel level : {qb::KernelLevel::Avx2Fma, qb::KernelLevel::Avx512}) {
    if (!qb::kernelLevelSupported(level)) continue;
    std::vector<uint8_t> got = pixels;
    finishLeafRow(level, got.data(), n, scale, opacity, maskRow);
    EXPECT_EQ(got, want) << "trial " << trial << " level " << int(level);

    std::vector<uint8_t> vectorRow = pixels;
    standardOntoClearedRow(level, vectorRow.data(), n);
    EXPECT_EQ(vectorRow, plainRow) << "trial " << trial << " level " << int(level);
  }

  // A layer's opacity and the composite onto a cleared row in one pass,
  // against the two passes it stands for (the opacity only when under 1).
  std::vector<uint8_t> twoPasses = pixels;
  if (opacity < 1.0f) {
    for (int i = 0; i < n; ++i) {
      uint8_t& a = twoPasses[4 * size_t(i) + 3];
      a = qb::scaledAlpha(a, opacity);
    }
  }
  standardOntoClearedRow(qb::KernelLevel::Portable, twoPasses.data(), n);
  for (qb::KernelLevel level :
       {qb::KernelLevel::Portable, qb::KernelLevel::Avx2Fma, qb::KernelLevel::Avx512}) {
    if (!qb::kernelLevelSupported(level)) continue;
    std::vector<uint8_t> onePass = pixels;
    opacityOntoClearedRow(level, onePass.data(), n, opacity);
    EXPECT_EQ(onePass, twoPasses) << "trial " << trial << " level " << int(level);
  }
}

}  // namespace

// The vector rows against the plain ones, byte for byte: pixels of every
// kind of alpha, opacities at and beyond the ends (NaN included), masked and
// unmasked rows, and row lengths giving every tail of an eight-pixel step.
TEST(LeafPixelKernelsTest, VectorRowMatchesThePixelFunction) {
  if (!qb::kernelLevelSupported(qb::KernelLevel::Avx2Fma)) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(41);
  const float opacities[] = {1.0f, 0.0f, 0.5f, 0.6f, 0.999f, 0.004f, 1.5f, -0.25f,
                             std::numeric_limits<float>::quiet_NaN()};
  for (int trial = 0; trial < 180; ++trial) {
    const int n = trial % 40;
    std::vector<uint8_t> pixels(size_t(n) * 4), mask(size_t(n) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = uint8_t(rng());
      mask[i] = uint8_t(rng());
    }
    for (int i = 0; i < n; ++i) {
      const unsigned kind = rng() % 4;  // transparent, opaque, partly, faint
      if (kind < 3) pixels[4 * size_t(i) + 3] = kind == 0 ? 0 : kind == 1 ? 255 : pixels[4 * size_t(i) + 3];
      if (kind == 3) pixels[4 * size_t(i) + 3] = uint8_t(1 + rng() % 3);
      if (rng() % 3 == 0) mask[4 * size_t(i) + 3] = 0;
    }
    const float opacity = opacities[size_t(trial) % (sizeof(opacities) / sizeof(opacities[0]))];
    const bool scale = trial % 3 != 0;
    const uint8_t* maskRow = trial % 2 ? mask.data() : nullptr;

    expectVectorRowsMatch(pixels, scale, opacity, maskRow, trial);

    // Copied over another row: pixels of alpha 0 leave it as it is.
    std::vector<uint8_t> wantCopy = mask;
    for (int i = 0; i < n; ++i) {
      if (pixels[4 * size_t(i) + 3] != 0) std::memcpy(&wantCopy[4 * size_t(i)], &pixels[4 * size_t(i)], 4);
    }
    for (qb::KernelLevel level : {qb::KernelLevel::Portable, qb::KernelLevel::Avx2Fma}) {
      std::vector<uint8_t> copy = mask;
      copyVisiblePixels(level, copy.data(), pixels.data(), n);
      EXPECT_EQ(copy, wantCopy) << "trial " << trial << " level " << int(level);
    }
  }
}

// Long rows (several blocks of steps, the last one cut short) where only
// some steps hold a partly transparent pixel, as in a sprite with a few soft
// pixels: the steps finished at once and those finished later must agree
// with the pixel function wherever they fall.
TEST(LeafPixelKernelsTest, LongSparseRowsMatchThePixelFunction) {
  if (!qb::kernelLevelSupported(qb::KernelLevel::Avx2Fma)) GTEST_SKIP() << "no AVX2 here";
  std::mt19937 rng(43);
  const int lengths[] = {1024, 1031, 2600, 3001};
  for (int trial = 0; trial < 16; ++trial) {
    const int n = lengths[trial % 4];
    std::vector<uint8_t> pixels(size_t(n) * 4), mask(size_t(n) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = uint8_t(rng());
      mask[i] = uint8_t(rng());
    }
    for (int i = 0; i < n; ++i) {
      const unsigned roll = rng() % 40;  // mostly opaque or transparent
      uint8_t& a = pixels[4 * size_t(i) + 3];
      a = roll < 2 ? uint8_t(1 + rng() % 254) : roll < 12 ? 0 : 255;
      if (rng() % 5 == 0) mask[4 * size_t(i) + 3] = 0;
    }
    const bool scale = trial % 4 >= 2;
    const float opacity = scale ? 0.6f : 1.0f;
    const uint8_t* maskRow = trial % 2 ? mask.data() : nullptr;
    expectVectorRowsMatch(pixels, scale, opacity, maskRow, trial);
  }
}
