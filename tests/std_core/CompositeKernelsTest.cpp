#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "std_core/BlendModes.h"
#include "std_core/CompositeKernels.h"

namespace {

using qb::KernelLevel;

// Every level, the best one last; a test compares those the CPU supports.
constexpr KernelLevel kLevels[] = {KernelLevel::Portable, KernelLevel::Avx2Fma,
                                   KernelLevel::Avx512};

// Ends a test that compared every supported level by saying which it could not.
void skipIfSomeLevelIsMissing() {
  if (!qb::kernelLevelSupported(KernelLevel::Avx2Fma))
    GTEST_SKIP() << "this CPU lacks AVX2 or FMA: only the portable kernels were compared";
  if (!qb::kernelLevelSupported(KernelLevel::Avx512))
    GTEST_SKIP() << "this CPU lacks AVX-512: its kernels were not compared";
}

// Source and destination rows that pair every source alpha with every
// destination alpha, colours varying independently, followed by random pixels
// in which 0 and full-scale alphas are frequent. Odd lengths exercise the
// kernels' row tails, and blocks of equal alpha their whole-block shortcuts.
template <typename Sample>
void makeRows(uint32_t full, size_t randomPixels, std::vector<Sample>& src,
              std::vector<Sample>& dst) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<uint32_t> sample(0, full);
  const uint32_t alphaStep = full == 255 ? 1 : 257;  // every 8-bit-representable alpha
  for (uint32_t sa = 0; sa <= full; sa += alphaStep) {
    for (uint32_t da = 0; da <= full; da += alphaStep) {
      for (int c = 0; c < 3; ++c) src.push_back(static_cast<Sample>(sample(rng)));
      src.push_back(static_cast<Sample>(sa));
      for (int c = 0; c < 3; ++c) dst.push_back(static_cast<Sample>(sample(rng)));
      dst.push_back(static_cast<Sample>(da));
    }
  }
  std::uniform_int_distribution<int> kind(0, 3);
  for (size_t i = 0; i < randomPixels; ++i) {
    for (int c = 0; c < 3; ++c) src.push_back(static_cast<Sample>(sample(rng)));
    const int k = kind(rng);
    src.push_back(static_cast<Sample>(k == 0 ? 0 : k == 1 ? full : sample(rng)));
    for (int c = 0; c < 4; ++c) dst.push_back(static_cast<Sample>(sample(rng)));
  }
  // Whole blocks of transparent, then opaque, source pixels.
  for (uint32_t a : {0u, full}) {
    for (int i = 0; i < 16; ++i) {
      for (int c = 0; c < 3; ++c) src.push_back(static_cast<Sample>(sample(rng)));
      src.push_back(static_cast<Sample>(a));
      for (int c = 0; c < 4; ++c) dst.push_back(static_cast<Sample>(sample(rng)));
    }
  }
}

// Runs a row kernel over the rows in pieces of varying length, so that every
// possible tail length occurs.
template <typename Sample, typename Kernel>
std::vector<Sample> runInPieces(Kernel kernel, const std::vector<Sample>& src,
                                std::vector<Sample> dst) {
  const int pixels = static_cast<int>(src.size() / 4);
  int start = 0;
  for (int len = 1; start < pixels; len = len % 37 + 1) {
    const int n = std::min(len, pixels - start);
    kernel(dst.data() + 4 * start, src.data() + 4 * start, n);
    start += n;
  }
  return dst;
}

// Every kernel level gives the bits of the per-pixel reference.
TEST(CompositeKernelsTest, EveryLevelMatchesThePixelReferenceBitForBit) {
  std::vector<uint8_t> src8, dst8;
  makeRows<uint8_t>(255, 20000, src8, dst8);
  std::vector<uint16_t> src16, dst16;
  makeRows<uint16_t>(65535, 20000, src16, dst16);

  std::vector<uint8_t> expected8 = dst8;
  for (size_t i = 0; i < src8.size(); i += 4)
    qb::standardOverPixel<qb::StandardRGBA8Traits>(&expected8[i], &src8[i]);
  std::vector<uint16_t> expected16 = dst16;
  for (size_t i = 0; i < src16.size(); i += 4)
    qb::standardOverPixel<qb::StandardRGBA16Traits>(&expected16[i], &src16[i]);

  for (KernelLevel level : kLevels) {
    if (!qb::kernelLevelSupported(level)) continue;
    SCOPED_TRACE(static_cast<int>(level));
    EXPECT_EQ(runInPieces(qb::standardRowRGBA8(level), src8, dst8), expected8);
    EXPECT_EQ(runInPieces(qb::standardRowRGBA16(level), src16, dst16), expected16);
  }
  skipIfSomeLevelIsMissing();
}

// The blend-mode kernels give the bits of blendPixelRGBA8/16 with the source
// pixel as a colour (samples times 1/M in double precision), for every mode
// number, 0 and the out-of-range -1 and 12 included, at every level: on every
// pair of source and destination alpha, on random pixels and at every tail
// length. Pairs with a transparent source check the modes that change the
// destination there (Darken, Lighten, Opacity Mask) and those that keep it.
TEST(CompositeKernelsTest, EveryBlendModeMatchesTheBlendFunctionBitForBit) {
  std::vector<uint8_t> src8, dst8;
  makeRows<uint8_t>(255, 5000, src8, dst8);
  std::vector<uint16_t> src16, dst16;
  makeRows<uint16_t>(65535, 5000, src16, dst16);
  const double inv8 = 0.00392156862745098;
  const double inv16 = 1.5259021896696422e-05;

  for (int mode = -1; mode <= 12; ++mode) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    std::vector<uint8_t> expected8 = dst8;
    for (size_t i = 0; i < src8.size(); i += 4) {
      const uint8_t* s = &src8[i];
      blendPixelRGBA8(&expected8[i], DoubleColor(s[0] * inv8, s[1] * inv8, s[2] * inv8, s[3] * inv8),
                      mode);
    }
    std::vector<uint16_t> expected16 = dst16;
    for (size_t i = 0; i < src16.size(); i += 4) {
      const uint16_t* s = &src16[i];
      blendPixelRGBA16(&expected16[i],
                       DoubleColor(s[0] * inv16, s[1] * inv16, s[2] * inv16, s[3] * inv16), mode);
    }
    for (KernelLevel level : kLevels) {
      if (!qb::kernelLevelSupported(level)) continue;
      SCOPED_TRACE(static_cast<int>(level));
      EXPECT_EQ(runInPieces(qb::blendRowRGBA8(level, mode), src8, dst8), expected8);
      EXPECT_EQ(runInPieces(qb::blendRowRGBA16(level, mode), src16, dst16), expected16);
    }
  }
  skipIfSomeLevelIsMissing();
}

// The early outs: a transparent source leaves the destination, an opaque one
// replaces it, at both depths and every level.
TEST(CompositeKernelsTest, TransparentSourceKeepsAndOpaqueSourceReplaces) {
  for (KernelLevel level : kLevels) {
    if (!qb::kernelLevelSupported(level)) continue;
    std::vector<uint8_t> src8, dst8;
    for (int i = 0; i < 19; ++i) {
      const uint8_t a = i % 2 ? 255 : 0;
      src8.insert(src8.end(), {uint8_t(i * 13), uint8_t(i * 7), uint8_t(200 - i), a});
      dst8.insert(dst8.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 11)});
    }
    std::vector<uint8_t> out8 = dst8;
    qb::standardRowRGBA8(level)(out8.data(), src8.data(), 19);
    for (size_t i = 0; i < out8.size(); i += 4)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(out8[i + c], src8[i + 3] ? src8[i + c] : dst8[i + c]);

    std::vector<uint16_t> src16, dst16;
    for (int i = 0; i < 11; ++i) {
      const uint16_t a = i % 3 ? 65535 : 0;
      src16.insert(src16.end(), {uint16_t(i * 5000), uint16_t(i * 300), uint16_t(9), a});
      dst16.insert(dst16.end(), {uint16_t(i), uint16_t(i * 3), uint16_t(i * 5), uint16_t(i * 97)});
    }
    std::vector<uint16_t> out16 = dst16;
    qb::standardRowRGBA16(level)(out16.data(), src16.data(), 11);
    for (size_t i = 0; i < out16.size(); i += 4)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(out16[i + c], src16[i + 3] ? src16[i + c] : dst16[i + c]);
  }
}

}  // namespace
