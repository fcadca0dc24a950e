#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/ColorTransformCache.h"
#include "std_core/IntImage.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

class SharedColorTransforms : public ::testing::Test {
 protected:
  void SetUp() override { dropSharedColorTransforms(); }
  void TearDown() override {
    dropSharedColorTransforms();
    qb::setDisplayProfileProvider({});
  }
};

// Through a shared transform an image gets exactly the colours a manager of
// the same pair gives it, both directions, 8 and 16 bits, alpha kept.
TEST_F(SharedColorTransforms, ConvertAsTheManagerOfTheSamePair) {
  const std::vector<uint8_t> display = getAdobeRGBProfileData();
  qb::setDisplayProfileProvider([display] { return display; });
  const ColorProfileManager manager(3);
  ASSERT_TRUE(manager.isValid());
  for (const int depth : {D8, D16})
    for (const bool toDisplay : {true, false}) {
      SCOPED_TRACE(std::to_string(depth) + (toDisplay ? " to display" : " from display"));
      const IntImage original = randomImage(23, 17, RGBA, depth, 5);
      IntImage expected = original;
      if (toDisplay) convertImageToDisplay(expected, manager);
      else convertImageFromDisplay(expected, manager);
      ASSERT_FALSE(sameImage(expected, original));
      const auto transform =
          toDisplay ? sharedColorTransform(manager.getWorkingIcc(), display, depth == D16)
                    : sharedColorTransform(display, manager.getWorkingIcc(), depth == D16);
      ASSERT_TRUE(transform);
      IntImage got = original;
      convertImageThrough(got, depth == D8 ? transform->handle() : nullptr,
                          depth == D16 ? transform->handle() : nullptr, transform->serial() * 2);
      EXPECT_TRUE(sameImage(got, expected));
    }
}

// One transform per pair and depth, given again until dropped; a dropped
// one still converts for whoever holds it.
TEST_F(SharedColorTransforms, EachPairAndDepthIsBuiltOnceUntilDropped) {
  const std::vector<uint8_t> srgb = getSRGBProfileData(), adobe = getAdobeRGBProfileData();
  const auto first = sharedColorTransform(srgb, adobe, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(sharedColorTransform(srgb, adobe, false), first);
  const std::shared_ptr<const SharedColorTransform> others[] = {
      sharedColorTransform(srgb, adobe, true), sharedColorTransform(adobe, srgb, false),
      sharedColorTransform(srgb, srgb, false)};
  for (const auto& other : others) {
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    EXPECT_NE(other->serial(), first->serial());
  }
  EXPECT_EQ(sharedColorTransform(srgb, adobe, false), first);

  dropSharedColorTransforms();
  const auto rebuilt = sharedColorTransform(srgb, adobe, false);
  ASSERT_TRUE(rebuilt);
  EXPECT_NE(rebuilt->serial(), first->serial());
  IntImage a = randomImage(9, 4, RGBA, D8, 2), b = a;
  convertImageThrough(a, first->handle(), nullptr, first->serial() * 2);
  convertImageThrough(b, rebuilt->handle(), nullptr, rebuilt->serial() * 2);
  EXPECT_TRUE(sameImage(a, b));
}

// Past the few kept, the least recently used pair is built again.
TEST_F(SharedColorTransforms, TheLeastRecentlyUsedPairGoesFirst) {
  const std::vector<uint8_t> srgb = getSRGBProfileData(), adobe = getAdobeRGBProfileData(),
                             bt709 = getBT709ProfileData();
  const std::vector<uint8_t> profiles[] = {srgb, adobe, bt709};
  const auto oldest = sharedColorTransform(srgb, adobe, false);
  const auto refreshed = sharedColorTransform(adobe, srgb, false);
  // 9 pairs with the two above; asking for `oldest`'s neighbour again keeps
  // it recent.
  for (const auto& from : profiles)
    for (const auto& to : profiles) {
      ASSERT_TRUE(sharedColorTransform(from, to, true));
      EXPECT_EQ(sharedColorTransform(adobe, srgb, false), refreshed);
    }
  EXPECT_EQ(sharedColorTransform(adobe, srgb, false), refreshed);
  EXPECT_NE(sharedColorTransform(srgb, adobe, false), oldest);
}

// Damaged or missing profiles give no transform, and nothing is kept of them.
// Exports leave out a conversion between byte-identical profiles: for the
// built-in ones Little CMS changes no 8-bit colour there, so leaving it out
// changes no exported byte.
TEST_F(SharedColorTransforms, ABuiltInProfileToItselfChangesNoEightBitColour) {
  for (const std::vector<uint8_t>& icc : {getSRGBProfileData(), getAdobeRGBProfileData()}) {
    const std::shared_ptr<const SharedColorTransform> transform =
        sharedColorTransform(icc, icc, false);
    ASSERT_TRUE(transform);
    // Every colour once: 4096 x 4096 pixels.
    IntImage image(4096, 4096, IntImage::INT_IMG_RGB, IntImage::INT_IMG_8);
    for (uint32_t c = 0; c < (1u << 24); ++c) {
      uint8_t* p = image.data + size_t(c) * 3;
      p[0] = uint8_t(c >> 16);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c);
    }
    convertImageThrough(image, transform->handle(), nullptr, transform->serial() * 2);
    uint32_t changed = 0;
    for (uint32_t c = 0; c < (1u << 24); ++c) {
      const uint8_t* p = image.data + size_t(c) * 3;
      changed += p[0] != uint8_t(c >> 16) || p[1] != uint8_t(c >> 8) || p[2] != uint8_t(c);
    }
    EXPECT_EQ(changed, 0u);
  }
}

TEST_F(SharedColorTransforms, UnreadableProfilesGiveNone) {
  const std::vector<uint8_t> srgb = getSRGBProfileData();
  std::vector<uint8_t> cut(srgb.begin(), srgb.begin() + 200);
  const std::vector<uint8_t> cases[] = {{}, cut, std::vector<uint8_t>(600, 0x5A)};
  for (const auto& bad : cases) {
    EXPECT_FALSE(sharedColorTransform(bad, srgb, false));
    EXPECT_FALSE(sharedColorTransform(srgb, bad, true));
  }
}

// Threads asking for the same pair at once share one transform.
TEST_F(SharedColorTransforms, ThreadsAskingAtOnceShareOne) {
  const std::vector<uint8_t> srgb = getSRGBProfileData(), adobe = getAdobeRGBProfileData();
  std::vector<std::shared_ptr<const SharedColorTransform>> got(6);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = sharedColorTransform(adobe, srgb, false); });
  for (std::thread& t : threads) t.join();
  ASSERT_TRUE(got[0]);
  for (const auto& t : got) EXPECT_EQ(t, got[0]);
}

}  // namespace
