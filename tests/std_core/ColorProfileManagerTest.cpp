#include <gtest/gtest.h>

#include <QByteArray>
#include <QColorSpace>

#include <lcms2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DisplayProfile.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// Every test runs with a display profile of its choosing: Adobe RGB (1998)
// unless it installs another.
class ColorProfiles : public ::testing::Test {
 protected:
  void SetUp() override { useDisplayProfile(getAdobeRGBProfileData()); }
  void TearDown() override { qb::setDisplayProfileProvider({}); }

  static void useDisplayProfile(std::vector<uint8_t> bytes) {
    qb::setDisplayProfileProvider([bytes] { return bytes; });
  }
};

// Converts pixel by pixel with a transform of our own between the manager's
// profiles: RGB to RGB, perceptual, no flags, three samples per call.
class PerPixelReference {
 public:
  PerPixelReference(const ColorProfileManager& manager, bool toDisplay, int depth) {
    const std::vector<uint8_t>& from = toDisplay ? manager.getWorkingIcc() : manager.getDisplayIcc();
    const std::vector<uint8_t>& to = toDisplay ? manager.getDisplayIcc() : manager.getWorkingIcc();
    cmsHPROFILE in = cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE out = cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    const cmsUInt32Number type = depth == D8 ? TYPE_RGB_8 : TYPE_RGB_16;
    transform_ = cmsCreateTransform(in, type, out, type, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
  }
  ~PerPixelReference() { cmsDeleteTransform(transform_); }

  IntImage convert(const IntImage& image) const {
    IntImage result = image;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const size_t offset = result.sampleOffset(x, y);
        if (image.bitDepth == D8)
          cmsDoTransform(transform_, result.data + offset, result.data + offset, 1);
        else
          cmsDoTransform(transform_, result.data16() + offset, result.data16() + offset, 1);
      }
    return result;
  }

 private:
  cmsHTRANSFORM transform_;
};

// An image of many colours, most of them repeated in runs and scattered over
// the rows, like a rendered pixel-art frame with some gradients.
IntImage manyColours(int width, int height, int format, int depth) {
  IntImage image = patternImage(width, height, format, depth);
  const IntImage palette = patternImage(64, 1, format, depth, 7);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if ((x + y) % 5 == 0) continue;  // keep some unique colours
      const size_t from = palette.sampleOffset((x / 4 + y / 3) % 64, 0);
      const size_t to = image.sampleOffset(x, y);
      for (size_t k = 0; k < 3; ++k) {
        if (depth == D8)
          image.data[to + k] = palette.data[from + k];
        else
          image.data16()[to + k] = palette.data16()[from + k];
      }
    }
  return image;
}

IntImage pureGreen(int format, int depth) {
  IntImage image(4, 3, format, depth);
  image.fill(DoubleColor{0, 1, 0, 0.5}, false);
  return image;
}

int sampleAt(const IntImage& image, int index) {
  return image.bitDepth == D8 ? image.data[index] : image.data16()[index];
}

}  // namespace

TEST_F(ColorProfiles, Base64DecodeFollowsItsFiveRules) {
  const struct {
    const char* text;
    std::vector<uint8_t> appended;
    bool result;
  } cases[] = {
      {"TWFu", {'M', 'a', 'n'}, true},         // four characters, three bytes
      {"TWE=", {'M', 'a'}, true},              // three and '=', two bytes
      {"TQ", {'M'}, true},                     // two and the end, one byte
      {"TQ*TWFu", {'M'}, false},               // stops at a foreign character
      {"TW\nFu", {'M'}, false},                // line breaks are foreign too
      {"TWFuTWFu=TWFu", {'M', 'a', 'n', 'M', 'a', 'n'}, true},  // ends at '='
      {"TWFuT", {'M', 'a', 'n'}, true},        // a lone last character gives nothing
      {"", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> out = {42};
    EXPECT_EQ(base64Decode(c.text, out), c.result);
    std::vector<uint8_t> expected = {42};  // never cleared
    expected.insert(expected.end(), c.appended.begin(), c.appended.end());
    EXPECT_EQ(out, expected);
  }
}

TEST_F(ColorProfiles, Base64EncodePadsAndDecodesBack) {
  const struct {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{'M'}, "TQ=="},
      {{'M', 'a'}, "TWE="},
      {{'M', 'a', 'n'}, "TWFu"},
      {{255, 0, 0, 255}, "/wAA/w=="},
      {{0xfb, 0xff, 0xbf}, "+/+/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64Encode(c.bytes.data(), c.bytes.size()), c.text);
  }
  // Every byte value, at each of the three positions of a group and with
  // each length of the last group.
  std::vector<uint8_t> all;
  for (int i = 0; i < 256 * 3 + 2; ++i) all.push_back(uint8_t(i * 7 + i / 256));
  for (size_t n = all.size() - 2; n <= all.size(); ++n) {
    std::vector<uint8_t> back;
    EXPECT_TRUE(base64Decode(base64Encode(all.data(), n), back));
    EXPECT_EQ(back, std::vector<uint8_t>(all.begin(), all.begin() + long(n)));
  }
}

TEST_F(ColorProfiles, BuiltInProfilesDescribeTheirColourSpaces) {
  // Each built-in profile must convert like one built here from the
  // published primaries and tone curve, and Qt must accept it for embedding.
  // Version 2 profiles keep a gamma in 8.8 fixed point (2.4 as 2.3984), which
  // shows as up to 2 levels in dark colours.
  const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  const auto gammaProfile = [&](cmsCIExyYTRIPLE primaries, double gamma) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
  };
  const struct {
    const char* description;
    std::vector<uint8_t> bytes;
    cmsHPROFILE reference;
  } cases[] = {
      {"sRGB2014", getSRGBProfileData(), cmsCreate_sRGBProfile()},
      {"Adobe RGB (1998)", getAdobeRGBProfileData(),
       gammaProfile({{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}}, 563.0 / 256.0)},
      {"ITU-R BT.709 Reference Display", getBT709ProfileData(),
       gammaProfile({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}}, 2.4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ASSERT_FALSE(c.bytes.empty());
    cmsHPROFILE profile = cmsOpenProfileFromMem(c.bytes.data(), cmsUInt32Number(c.bytes.size()));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass);
    EXPECT_LT(cmsGetEncodedICCversion(profile), 0x3000000u);
    char description[64] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", description,
                           sizeof description);
    EXPECT_STREQ(description, c.description);

    cmsHTRANSFORM toReference = cmsCreateTransform(profile, TYPE_RGB_8, c.reference, TYPE_RGB_8,
                                                   INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(toReference, nullptr);
    for (int v = 0; v < 256 * 256 * 256; v += 65537 * 7 + 13) {
      const uint8_t in[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
      uint8_t out[3];
      cmsDoTransform(toReference, in, out, 1);
      for (int k = 0; k < 3; ++k) ASSERT_LE(std::abs(out[k] - in[k]), 2) << v;
    }
    cmsDeleteTransform(toReference);
    cmsCloseProfile(profile);
    cmsCloseProfile(c.reference);

    EXPECT_TRUE(QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(c.bytes.data()),
                                                       int(c.bytes.size())))
                    .isValid());
  }
}

TEST_F(ColorProfiles, NoProfileAndTheDisplaysOwnConvertNothing) {
  for (int id : {0, 2}) {
    ColorProfileManager manager(id);
    EXPECT_FALSE(manager.isValid());
    for (int depth : {D8, D16}) {
      for (int format : {RGBA, RGB}) {
        SCOPED_TRACE(testing::Message() << "id " << id << " depth " << depth << " format " << format);
        IntImage image = pureGreen(format, depth);
        convertImageToDisplay(image, manager);
        convertImageFromDisplay(image, manager);
        EXPECT_TRUE(sameImage(image, pureGreen(format, depth)));
      }
    }
  }
}

TEST_F(ColorProfiles, SrgbGreenOnAnAdobeDisplayChangesAndComesBack) {
  ColorProfileManager manager(3);
  ASSERT_TRUE(manager.isValid());
  EXPECT_EQ(manager.getDisplayIcc(), getAdobeRGBProfileData());
  EXPECT_EQ(manager.getWorkingIcc(), getSRGBProfileData());
  for (int depth : {D8, D16}) {
    for (int format : {RGBA, RGB}) {
      SCOPED_TRACE(testing::Message() << "depth " << depth << " format " << format);
      const IntImage green = pureGreen(format, depth);
      const int level = depth == D8 ? 1 : 257;
      // Little CMS evaluates 16-bit transforms (flags 0) on a precalculated
      // grid, which costs up to about 10 levels where the tone curves are
      // steep, near 0; 8-bit transforms are evaluated exactly.
      const int tolerance = depth == D8 ? 2 : 12 * level;
      IntImage image = green;
      convertImageToDisplay(image, manager);
      // sRGB green is well inside Adobe RGB: red and blue rise well above 0.
      EXPECT_GT(sampleAt(image, 0), 100 * level);
      EXPECT_GT(sampleAt(image, 2), 30 * level);
      convertImageFromDisplay(image, manager);
      const std::vector<int> before = samplesOf(green), after = samplesOf(image);
      for (size_t i = 0; i < before.size(); ++i) {
        if (format == RGBA && i % 4 == 3)
          ASSERT_EQ(after[i], before[i]) << i;  // alpha untouched
        else
          ASSERT_LE(std::abs(after[i] - before[i]), tolerance) << i;
      }
    }
  }
}

TEST_F(ColorProfiles, RowConversionsEqualConvertingEachPixelAlone) {
  // Two working spaces in turn on the same thread: remembered results of the
  // first must not leak into the second.
  for (int id : {3, 5, 3}) {
    ColorProfileManager manager(id);
    ASSERT_TRUE(manager.isValid());
    for (int depth : {D8, D16}) {
      for (int format : {RGBA, RGB}) {
        for (bool toDisplay : {true, false}) {
          SCOPED_TRACE(testing::Message() << "id " << id << " depth " << depth << " format "
                                          << format << " to display " << toDisplay);
          const IntImage original = manyColours(301, 67, format, depth);
          const IntImage expected = PerPixelReference(manager, toDisplay, depth).convert(original);
          // Twice: the second pass meets colours the first one has seen.
          for (int pass = 0; pass < 2; ++pass) {
            IntImage image = original;
            if (toDisplay)
              convertImageToDisplay(image, manager);
            else
              convertImageFromDisplay(image, manager);
            ASSERT_TRUE(sameImage(image, expected)) << "pass " << pass;
          }
        }
      }
    }
  }
}

TEST_F(ColorProfiles, ChangingTheIdStopsAndRebuildsConversions) {
  ColorProfileManager manager(3);
  IntImage converted = pureGreen(RGBA, D8);
  convertImageToDisplay(converted, manager);
  ASSERT_FALSE(sameImage(converted, pureGreen(RGBA, D8)));

  manager.setColorProfile(0);
  EXPECT_FALSE(manager.isValid());
  EXPECT_TRUE(manager.getWorkingIcc().empty());
  IntImage image = pureGreen(RGBA, D8);
  convertImageToDisplay(image, manager);
  EXPECT_TRUE(sameImage(image, pureGreen(RGBA, D8)));

  manager.setColorProfile(3);
  EXPECT_TRUE(manager.isValid());
  convertImageToDisplay(image, manager);
  EXPECT_TRUE(sameImage(image, converted));

  // The display's profile is read afresh: on an sRGB display nothing changes.
  useDisplayProfile(getSRGBProfileData());
  manager.setColorProfile(3);
  image = pureGreen(RGBA, D8);
  convertImageToDisplay(image, manager);
  EXPECT_TRUE(sameImage(image, pureGreen(RGBA, D8)));
}

TEST_F(ColorProfiles, UnusableDisplayProfileLeavesNoStaleTransforms) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(grey, nullptr, &size);
  std::vector<uint8_t> greyBytes(size);
  cmsSaveProfileToMem(grey, greyBytes.data(), &size);
  cmsCloseProfile(grey);

  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"not a profile", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'I', 'C', 'C'}},
      {"grey profile", greyBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useDisplayProfile(getAdobeRGBProfileData());
    ColorProfileManager manager(4);
    ASSERT_TRUE(manager.isValid());

    useDisplayProfile(c.bytes);
    for (int id : {3, 4, 5}) {
      manager.setColorProfile(id);
      EXPECT_FALSE(manager.isValid());
      IntImage image = pureGreen(RGB, D8);
      convertImageToDisplay(image, manager);
      convertImageFromDisplay(image, manager);
      EXPECT_TRUE(sameImage(image, pureGreen(RGB, D8)));
    }
  }
}

TEST_F(ColorProfiles, WithoutADisplayProfileSrgbStandsIn) {
  useDisplayProfile({});
  EXPECT_EQ(getDisplayProfileData(), getSRGBProfileData());
  // So conversions for export to Adobe RGB (1998) still convert.
  ColorProfileManager manager(4);
  EXPECT_TRUE(manager.isValid());
  EXPECT_EQ(manager.getDisplayIcc(), getSRGBProfileData());
  IntImage image = pureGreen(RGB, D8);
  convertImageFromDisplay(image, manager);
  EXPECT_FALSE(sameImage(image, pureGreen(RGB, D8)));
}

TEST_F(ColorProfiles, GreyImagesAndOtherDepthsPassUnchanged) {
  ColorProfileManager manager(3);
  ASSERT_TRUE(manager.isValid());
  for (int depth : {D8, D16}) {
    IntImage grey = patternImage(9, 4, MONO, depth);
    convertImageToDisplay(grey, manager);
    convertImageFromDisplay(grey, manager);
    EXPECT_TRUE(sameImage(grey, patternImage(9, 4, MONO, depth)));
  }
  IntImage noDepth(3, 3, RGB, 7);  // no buffer
  convertImageToDisplay(noDepth, manager);
  EXPECT_EQ(noDepth.data, nullptr);
}
