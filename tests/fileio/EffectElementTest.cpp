#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/ImageEffectAlphaFullOrNone.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectText.h"
#include "fileio/EffectElement.h"
#include "support/ImageTestSupport.h"
#include "support/StubEffect.h"
#include "support/XmlTestSupport.h"

using namespace qbtest;

namespace {

// Each child as its element name and attributes, colour-list colours
// flattened after their list.
std::vector<std::pair<std::string, Attributes>> childrenOf(const XmlNode& element) {
  std::vector<std::pair<std::string, Attributes>> out;
  for (const XmlNode& child : element.children) {
    out.emplace_back(child.name, attributesOf(child));
    for (const XmlNode& color : child.children) out.emplace_back(color.name, attributesOf(color));
  }
  return out;
}

IntImage redPixel() { return filledImage(1, 1, RGBA, D8, {255, 0, 0, 255}); }

// A stub with non-default values in keyframe 0 and different ones in a
// keyframe at frame 3.
StubEffect stubWithKeyframe() {
  StubEffect stub(true);
  std::vector<LxParameter>& k0 = stub.keyframes[0].params;
  k0[StubEffect::FLAG].setBoolVal(true);
  k0[StubEffect::COUNT].setIntVal(16777217);
  k0[StubEffect::AMOUNT].setDoubleVal(0.1);
  k0[StubEffect::COLORS].setColorListValColors({DoubleColor(1, 0.5, 0, 1)});
  k0[StubEffect::MODE].setChoiceValIndex(2);
  k0[StubEffect::OFFSET].setPoint2DVal(3.0f, -1.25f);
  k0[StubEffect::PATTERN].setImageVal(redPixel());
  stub.collapsed = true;
  stub.setKeyframe(3, true, {});
  std::vector<LxParameter>& k1 = stub.keyframes[1].params;
  k1[StubEffect::FLAG].setBoolVal(false);
  k1[StubEffect::COUNT].setIntVal(-7);
  k1[StubEffect::AMOUNT].setDoubleVal(0.5);
  k1[StubEffect::COLORS].setColorListValColors({});
  k1[StubEffect::MODE].setChoiceValIndex(1);
  k1[StubEffect::OFFSET].setPoint2DVal(0.5f, 2.0f);
  k1[StubEffect::PATTERN].setImageVal(IntImage(0, 0, RGBA, D8));
  stub.keyframes[1].enabled = false;
  return stub;
}

TEST(EffectElementWriterTest, WritesTheKeyframeInForceByParameterKind) {
  const StubEffect stub = stubWithKeyframe();
  XmlNode parent;
  testing::internal::CaptureStdout();
  writeEffectElement(&stub, parent, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "saved image with base64 string 8 length\n");
  ASSERT_EQ(parent.children.size(), 1u);
  const XmlNode first = parent.children[0];
  EXPECT_EQ(first.name, "effect");
  EXPECT_EQ(attributesOf(first), (Attributes{{"enabled", "1"},
                                             {"type", "99"},
                                             {"name", "Stub"},
                                             {"version", "1"},
                                             {"keyframe", "0"},
                                             {"collapsed", "1"}}));
  // The string and the single colour have no element.
  EXPECT_EQ(childrenOf(first),
            (std::vector<std::pair<std::string, Attributes>>{
                {"boolean", {{"name", "flag"}, {"value", "1"}}},
                {"float", {{"name", "count"}, {"value", "16777216.000000"}}},
                {"float", {{"name", "amount"}, {"value", "0.100000"}}},
                {"colorlist", {{"name", "colors"}}},
                {"color", {{"R", "255.000000"}, {"G", "127.500000"}, {"B", "0.000000"}, {"A", "255.000000"}}},
                {"float", {{"name", "mode"}, {"value", "2.000000"}}},
                {"point2d", {{"name", "offset"}, {"x", "3.000000"}, {"y", "-1.250000"}}},
                {"image",
                 {{"name", "pattern"},
                  {"format", "rgba8"},
                  {"width", "1"},
                  {"height", "1"},
                  {"buffer", "/wAA/w=="}}},
            }));

  // Frame 3 and after: the keyframe at 3, not interpolated; an empty image
  // writes nothing and prints nothing.
  for (int frame : {3, 5}) {
    testing::internal::CaptureStdout();
    writeEffectElement(&stub, parent, frame);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const XmlNode& later = parent.children.back();
    EXPECT_EQ(later.name, "effectkeyframe");
    EXPECT_EQ(later.getAttribute("enabled", ""), "0");
    EXPECT_EQ(later.getAttribute("keyframe", ""), std::to_string(frame));
    EXPECT_EQ(childrenOf(later),
              (std::vector<std::pair<std::string, Attributes>>{
                  {"boolean", {{"name", "flag"}, {"value", "0"}}},
                  {"float", {{"name", "count"}, {"value", "-7.000000"}}},
                  {"float", {{"name", "amount"}, {"value", "0.500000"}}},
                  {"colorlist", {{"name", "colors"}}},
                  {"float", {{"name", "mode"}, {"value", "1.000000"}}},
                  {"point2d", {{"name", "offset"}, {"x", "0.500000"}, {"y", "2.000000"}}},
              }));
  }
  // Frames before 1 write an "effect" element with keyframe 0's values.
  testing::internal::CaptureStdout();
  writeEffectElement(&stub, parent, -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(parent.children.back().name, "effect");
  EXPECT_EQ(parent.children.back().getAttribute("keyframe", ""), "-1");
  EXPECT_EQ(childrenOf(parent.children.back()), childrenOf(first));
  EXPECT_EQ(parent.children.size(), 4u);
}

TEST(EffectElementWriterTest, EffectsWithoutParametersWriteTheirFields) {
  XmlNode parent;
  ImageEffectAlphaFullOrNone alpha(false);
  writeEffectElement(&alpha, parent, 0);
  EXPECT_EQ(attributesOf(parent.children[0]), (Attributes{{"enabled", "0"},
                                                          {"type", "1"},
                                                          {"name", "Disable Partial Alpha"},
                                                          {"version", "1"},
                                                          {"keyframe", "0"},
                                                          {"collapsed", "0"}}));
  EXPECT_TRUE(parent.children[0].children.empty());

  ImageEffectRestrictPaletteLegacy palette(true);
  palette.mainColors.clear();
  palette.mainColors.add(LxRGBColor(1, 2, 3, 4));
  palette.remapColors.clear();
  palette.doRemap = true;
  writeEffectElement(&palette, parent, 7);
  EXPECT_EQ(parent.children[1].name, "effectkeyframe");
  EXPECT_EQ(childrenOf(parent.children[1]),
            (std::vector<std::pair<std::string, Attributes>>{
                {"colorlist", {{"name", "maincolors"}}},
                {"color", {{"R", "1.000000"}, {"G", "2.000000"}, {"B", "3.000000"}, {"A", "4.000000"}}},
                {"colorlist", {{"name", "remapcolors"}}},
                {"boolean", {{"name", "doremap"}, {"value", "1"}}},
            }));

  ImageEffectText text(true);
  text.color = DoubleColor(1, 0.5, 0, 0.25);
  text.fontSize = 12.5f;
  text.lineHeight = 2.0f;
  text.opacity = 0.75f;
  text.alignment = 7;
  text.displayText = "two\nlines \"quoted\"";
  text.antiAliasing = true;
  const std::string fontName = text.fontNameAt(text.fontIndex);
  writeEffectElement(&text, parent, 0);
  EXPECT_EQ(childrenOf(parent.children[2]),
            (std::vector<std::pair<std::string, Attributes>>{
                {"colorlist", {{"name", "color"}}},
                {"color", {{"R", "255.000000"}, {"G", "127.500000"}, {"B", "0.000000"}, {"A", "255.000000"}}},
                {"float", {{"name", "fontSize"}, {"value", "12.500000"}}},
                {"float", {{"name", "lineHeight"}, {"value", "2.000000"}}},
                {"float", {{"name", "opacity"}, {"value", "0.750000"}}},
                {"float", {{"name", "alignment"}, {"value", "7.000000"}}},
                {"string", {{"name", "displayText"}, {"value", "two\nlines \"quoted\""}}},
                {"string", {{"name", "fontName"}, {"value", fontName}}},
                {"boolean", {{"name", "antiAliasing"}, {"value", "1"}}},
            }));
  // An index outside the font list writes an empty name.
  text.fontIndex = -1;
  writeEffectElement(&text, parent, 0);
  EXPECT_EQ(parent.children[3].children[6].getAttribute("value", "x"), "");
}

}  // namespace
