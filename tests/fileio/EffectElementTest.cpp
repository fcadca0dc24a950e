/*
 * Tests how image effects convert to XML elements and back. writeEffectElement appends one element
 * per call for a given frame. readEffectValues fills an existing effect's keyframe 0 from such an
 * element, and readEffectElement builds a new effect chosen by the element's type attribute.
 * StubEffect, set up by stubWithKeyframe, holds one parameter of each kind, so the tests can check
 * the writer's element shape for each kind and the reader's clamping, fallbacks and per-child
 * callbacks, which the stub counts in its changes field. The real effect classes cover plain
 * fields, version upgrades and exact integer fields, and several tests write, read and write
 * again, comparing both element lists through childrenOf.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/ImageEffectAlphaFullOrNone.h"
#include "effects/ImageEffectOutline.h"
#include "effects/ImageEffectParticles.h"
#include "effects/ImageEffectShadow.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/ImageEffectText.h"
#include "fileio/EffectElement.h"
#include "fileio/LayerImageFile.h"
#include "fileio/ValueElements.h"
#include "support/TempFolder.h"
#include "support/ImageTestSupport.h"
#include "support/StubEffect.h"
#include "support/XmlTestSupport.h"

using namespace qbtest;

namespace {

// Each child as its element name and attributes, colour-list colours
// flattened after their list.
std::vector<std::pair<std::string, Attributes>> childrenOf(const XmlNode& element) {
  // Flattens one level only: a colour-list child's colour elements follow it directly, so a list
  // of two colours adds three pairs. Comparing these vectors checks element names, attributes and
  // order in one step.
  std::vector<std::pair<std::string, Attributes>> out;
  for (const XmlNode& child : element.children) {
    out.emplace_back(child.name, attributesOf(child));
    for (const XmlNode& color : child.children) out.emplace_back(color.name, attributesOf(color));
  }
  return out;
}

// One opaque red RGBA pixel at 8 bits per channel. The writer encodes it, and the round-trip
// checks compare against it with sameImage.
IntImage redPixel() { return filledImage(1, 1, RGBA, D8, {255, 0, 0, 255}); }

// A stub with non-default values in keyframe 0 and different ones in a
// keyframe at frame 3.
StubEffect stubWithKeyframe() {
  // Each parameter gets a value unlike the stub's defaults, so a read that kept a default would
  // show. COUNT's 16777217 lies above the limit of 64 that the reader test clamps to. PATTERN
  // holds a real image, so the frame-0 write prints its one line.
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
  // setKeyframe adds the frame-3 keyframe as the second entry, which is why the lines below edit
  // keyframes[1]. Its values differ from keyframe 0 in every kind, including an empty colour list
  // and a 0 by 0 image. It is disabled so the enabled attribute tells the two apart.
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
  // At frame 0 the element is "effect" and carries keyframe 0's values. The same parent then
  // collects three more elements, which is why four children are expected at the end.
  const StubEffect stub = stubWithKeyframe();
  XmlNode parent;
  // The writer prints a line for each image it stores. Capturing stdout turns that line into part
  // of the expected result, here for the single 1 by 1 pattern.
  testing::internal::CaptureStdout();
  writeEffectElement(&stub, parent, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "saved image with base64 string 8 length\n");
  ASSERT_EQ(parent.children.size(), 1u);
  const XmlNode first = parent.children[0];
  // Integer and choice values go into "float" elements as integer text, doubles as six-decimal
  // text, and colour components are scaled by 255, so a green of 0.5 becomes 127.500000.
  EXPECT_EQ(first.name, "effect");
  // The keyframe attribute holds the frame passed to the writer, not the keyframe's own frame. The
  // frame-5 write below shows the same thing, since it reads from the keyframe set at 3 yet
  // records 5.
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
                {"float", {{"name", "count"}, {"value", "16777217"}}},
                {"float", {{"name", "amount"}, {"value", "0.100000"}}},
                {"colorlist", {{"name", "colors"}}},
                {"color", {{"R", "255.000000"}, {"G", "127.500000"}, {"B", "0.000000"}, {"A", "255.000000"}}},
                {"float", {{"name", "mode"}, {"value", "2"}}},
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
    // Capturing again shows that the 0 by 0 image in the frame-3 keyframe is skipped: no image
    // child is written and no line is printed.
    testing::internal::CaptureStdout();
    writeEffectElement(&stub, parent, frame);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Each call appends, so back() is the element just written. Frame 5 lies past the last
    // keyframe and gets the same values as frame 3.
    const XmlNode& later = parent.children.back();
    EXPECT_EQ(later.name, "effectkeyframe");
    EXPECT_EQ(later.getAttribute("enabled", ""), "0");
    EXPECT_EQ(later.getAttribute("keyframe", ""), std::to_string(frame));
    // An empty colour list still gets a bare colorlist element, while the empty image leaves no
    // element at all.
    EXPECT_EQ(childrenOf(later),
              (std::vector<std::pair<std::string, Attributes>>{
                  {"boolean", {{"name", "flag"}, {"value", "0"}}},
                  {"float", {{"name", "count"}, {"value", "-7"}}},
                  {"float", {{"name", "amount"}, {"value", "0.500000"}}},
                  {"colorlist", {{"name", "colors"}}},
                  {"float", {{"name", "mode"}, {"value", "1"}}},
                  {"point2d", {{"name", "offset"}, {"x", "0.500000"}, {"y", "2.000000"}}},
              }));
  }
  // Frames before 1 write an "effect" element with keyframe 0's values.
  testing::internal::CaptureStdout();
  // Frame -1 lies before every keyframe, so keyframe 0 supplies the values.
  writeEffectElement(&stub, parent, -1);
  // The printed image line is read only to clear the capture; this part checks just the element.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(parent.children.back().name, "effect");
  EXPECT_EQ(parent.children.back().getAttribute("keyframe", ""), "-1");
  EXPECT_EQ(childrenOf(parent.children.back()), childrenOf(first));
  // One element from frame 0, two from frames 3 and 5, and one from frame -1.
  EXPECT_EQ(parent.children.size(), 4u);
}

TEST(EffectElementWriterTest, EffectsWithoutParametersWriteTheirFields) {
  XmlNode parent;
  // Built with false, the effect writes enabled "0". Its element carries only the six header
  // attributes and no children.
  ImageEffectAlphaFullOrNone alpha(false);
  writeEffectElement(&alpha, parent, 0);
  EXPECT_EQ(attributesOf(parent.children[0]), (Attributes{{"enabled", "0"},
                                                          {"type", "1"},
                                                          {"name", "Disable Partial Alpha"},
                                                          {"version", "1"},
                                                          {"keyframe", "0"},
                                                          {"collapsed", "0"}}));
  EXPECT_TRUE(parent.children[0].children.empty());

  // The legacy palette effect keeps plain fields. Its LxRGBColor components go out as written (1,
  // 2, 3, 4), without the ×255 scaling used for DoubleColor, and the emptied remap list still gets
  // its own colorlist element.
  ImageEffectRestrictPaletteLegacy palette(true);
  palette.mainColors.clear();
  palette.mainColors.add(LxRGBColor(1, 2, 3, 4));
  palette.remapColors.clear();
  palette.doRemap = true;
  // Written at frame 7, the element is named effectkeyframe, as the stub's were at frames 3 and 5.
  writeEffectElement(&palette, parent, 7);
  EXPECT_EQ(parent.children[1].name, "effectkeyframe");
  EXPECT_EQ(childrenOf(parent.children[1]),
            (std::vector<std::pair<std::string, Attributes>>{
                {"colorlist", {{"name", "maincolors"}}},
                {"color", {{"R", "1.000000"}, {"G", "2.000000"}, {"B", "3.000000"}, {"A", "4.000000"}}},
                {"colorlist", {{"name", "remapcolors"}}},
                {"boolean", {{"name", "doremap"}, {"value", "1"}}},
            }));

  // The text effect's fields span every element kind this writer uses. The colour becomes a
  // one-colour list scaled by 255, numbers become float elements with alignment as integer text,
  // and the display text keeps its newline and quotes verbatim in the attribute value.
  ImageEffectText text(true);
  text.color = DoubleColor(1, 0.5, 0, 0.25);
  text.fontSize = 12.5f;
  text.lineHeight = 2.0f;
  text.opacity = 0.75f;
  text.alignment = 7;
  text.displayText = "two\nlines \"quoted\"";
  text.antiAliasing = true;
  // The expected font name is taken from the effect itself, so the check does not depend on which
  // fonts are installed.
  const std::string fontName = text.fontNameAt(text.fontIndex);
  writeEffectElement(&text, parent, 0);
  EXPECT_EQ(childrenOf(parent.children[2]),
            (std::vector<std::pair<std::string, Attributes>>{
                {"colorlist", {{"name", "color"}}},
                {"color", {{"R", "255.000000"}, {"G", "127.500000"}, {"B", "0.000000"}, {"A", "255.000000"}}},
                {"float", {{"name", "fontSize"}, {"value", "12.500000"}}},
                {"float", {{"name", "lineHeight"}, {"value", "2.000000"}}},
                {"float", {{"name", "opacity"}, {"value", "0.750000"}}},
                {"float", {{"name", "alignment"}, {"value", "7"}}},
                {"string", {{"name", "displayText"}, {"value", "two\nlines \"quoted\""}}},
                {"string", {{"name", "fontName"}, {"value", fontName}}},
                {"boolean", {{"name", "antiAliasing"}, {"value", "1"}}},
            }));
  // An index outside the font list writes an empty name.
  text.fontIndex = -1;
  // Among the unflattened children, index 6 is fontName, after the colour list, four floats and
  // displayText. Passing "x" as the fallback to getAttribute shows the attribute is present with
  // an empty value rather than left out.
  writeEffectElement(&text, parent, 0);
  EXPECT_EQ(parent.children[3].children[6].getAttribute("value", "x"), "");
}

// ---- reading -----------------------------------------------------------------

XmlNode stubElement(const std::vector<XmlNode>& children, const Attributes& attributes = {}) {
  // Builds an "effect" element from ready-made children and attributes. This lets cases feed
  // readEffectValues hand-made input without going through the writer.
  XmlNode e = xmlElement("effect", attributes);
  e.children = children;
  return e;
}

TEST(EffectElementReaderTest, ValuesComeBackByKeyWithTheirCallbacks) {
  const StubEffect written = stubWithKeyframe();
  XmlNode parent;
  testing::internal::CaptureStdout();
  // Puts the stub's frame-0 and frame-3 states into children 0 and 1 of one parent. Each is then
  // read into a separately built stub.
  writeEffectElement(&written, parent, 0);
  writeEffectElement(&written, parent, 3);
  testing::internal::GetCapturedStdout();

  // Starting from false and an empty pattern makes the enabled flag and the image visible after
  // the read. The counter is zeroed so that only callbacks made by this read are counted.
  StubEffect read(false);
  read.keyframes[0].params[StubEffect::PATTERN].setImageVal(IntImage(0, 0, RGBA, D8));
  *read.changes = 0;
  readEffectValues(parent.children[0], "", read);
  const std::vector<LxParameter>& v = read.keyframes[0].params;
  EXPECT_TRUE(v[StubEffect::FLAG].getBoolVal());
  EXPECT_EQ(v[StubEffect::COUNT].getIntVal(), 64);  // 16777217 clamped to the stub's limit
  // The reader parses "0.100000" as a float, so the stored double equals double(0.1f) rather than
  // 0.1.
  EXPECT_EQ(v[StubEffect::AMOUNT].getDoubleVal(), double(0.1f));
  EXPECT_EQ(v[StubEffect::COLORS].getColorListValColors(),
            (std::vector<DoubleColor>{DoubleColor(1, 0.5, 0, 1)}));
  // Only the colours are replaced. The list parameter's other settings, such as editable, stay as
  // the stub was built.
  EXPECT_TRUE(v[StubEffect::COLORS].getColorListValData().editable);  // list settings stay
  EXPECT_EQ(v[StubEffect::MODE].getChoiceValIndex(), 2);
  EXPECT_EQ(v[StubEffect::OFFSET].getPoint2DVal().x, 3.0f);
  EXPECT_EQ(v[StubEffect::OFFSET].getPoint2DVal().y, -1.25f);
  EXPECT_TRUE(sameImage(v[StubEffect::PATTERN].getImageVal(), redPixel()));
  // The frame-0 element has seven children: boolean, float count, float amount, colorlist, float
  // mode, point2d and image.
  EXPECT_EQ(*read.changes, 7);  // one callback per stored child
  EXPECT_TRUE(read.collapsed);
  EXPECT_TRUE(read.keyframes[0].enabled);
  // Reading an "effect" element fills keyframe 0 and adds no keyframes.
  ASSERT_EQ(read.keyframes.size(), 1u);

  // An "effectkeyframe" read alone puts that keyframe's values and enabled
  // flag into keyframe 0.
  StubEffect alone(true);
  readEffectValues(parent.children[1], "", alone);
  const std::vector<LxParameter>& k = alone.keyframes[0].params;
  EXPECT_FALSE(alone.keyframes[0].enabled);
  EXPECT_FALSE(k[StubEffect::FLAG].getBoolVal());
  EXPECT_EQ(k[StubEffect::COUNT].getIntVal(), 0);  // -7 clamped to the minimum
  EXPECT_EQ(k[StubEffect::MODE].getChoiceValIndex(), 1);
  EXPECT_TRUE(k[StubEffect::COLORS].getColorListValColors().empty());
  EXPECT_EQ(k[StubEffect::PATTERN].getImageVal().width, 1);  // no element: unchanged
}

TEST(EffectElementReaderTest, OddAndHostileChildren) {
  const std::string redBuffer = "/wAA/w==";
  // Table of named cases, each pairing the children to read with a check on the resulting stub.
  // SCOPED_TRACE labels any failure with the case name.
  const struct {
    const char* what;
    std::vector<XmlNode> children;
    std::function<void(const StubEffect&)> check;
  } cases[] = {
      {"floats truncate toward zero",
       {xmlElement("float", {{"name", "count"}, {"value", "7.9"}}),
        xmlElement("float", {{"name", "mode"}, {"value", "1.9"}})},
       [](const StubEffect& e) {
         // Truncation, not rounding: 7.9 stores 7 and choice 1.9 stores index 1.
         EXPECT_EQ(e.keyframes[0].params[StubEffect::COUNT].getIntVal(), 7);
         EXPECT_EQ(e.keyframes[0].params[StubEffect::MODE].getChoiceValIndex(), 1);
       }},
      {"integers and choices clamped",
       {xmlElement("float", {{"name", "count"}, {"value", "1e20"}}),
        xmlElement("float", {{"name", "mode"}, {"value", "1000"}})},
       [](const StubEffect& e) {
         // 1e20 is clamped to COUNT's upper limit of 64, and choice 1000 to the last index, 2.
         EXPECT_EQ(e.keyframes[0].params[StubEffect::COUNT].getIntVal(), 64);
         EXPECT_EQ(e.keyframes[0].params[StubEffect::MODE].getChoiceValIndex(), 2);
       }},
      {"no number is 0",
       {xmlElement("float", {{"name", "count"}, {"value", "nan"}}),
        xmlElement("float", {{"name", "mode"}, {"value", "-1e30"}}),
        xmlElement("float", {{"name", "amount"}, {"value", "1e999"}})},
       [](const StubEffect& e) {
         // "nan", and 1e999, which overflows a double to infinity, both store 0. The value -1e30
         // also ends at index 0.
         EXPECT_EQ(e.keyframes[0].params[StubEffect::COUNT].getIntVal(), 0);
         EXPECT_EQ(e.keyframes[0].params[StubEffect::MODE].getChoiceValIndex(), 0);
         EXPECT_EQ(e.keyframes[0].params[StubEffect::AMOUNT].getDoubleVal(), 0.0);
       }},
      {"wrong element kinds store the reader's default",
       {xmlElement("float", {{"name", "colors"}, {"value", "1"}}),
        xmlElement("float", {{"name", "flag"}, {"value", "1"}}),
        xmlElement("boolean", {{"name", "offset"}, {"value", "1"}}),
        xmlElement("point2d", {{"name", "amount"}, {"x", "1"}, {"y", "1"}})},
       [](const StubEffect& e) {
         // Each child names a real parameter but uses another kind's element. The presets true,
         // 0.5 and (2, 2) are replaced by false, 0 and 0, so such a child is applied, not skipped.
         EXPECT_TRUE(e.keyframes[0].params[StubEffect::COLORS].getColorListValColors().empty());
         EXPECT_FALSE(e.keyframes[0].params[StubEffect::FLAG].getBoolVal());
         EXPECT_EQ(e.keyframes[0].params[StubEffect::OFFSET].getPoint2DVal().x, 0.0f);
         EXPECT_EQ(e.keyframes[0].params[StubEffect::AMOUNT].getDoubleVal(), 0.0);
       }},
      {"unknown keys skipped, the later child wins, strings and colours not read",
       {xmlElement("float", {{"name", "nokey"}, {"value", "5"}}),
        xmlElement("float", {{"name", "count"}, {"value", "5"}}),
        xmlElement("float", {{"name", "count"}, {"value", "6"}}),
        xmlElement("string", {{"name", "text"}, {"value", "changed"}})},
       [](const StubEffect& e) {
         // Children with the same key apply in order, so 6 replaces 5. The "string" element leaves
         // TEXT at the stub's own value.
         EXPECT_EQ(e.keyframes[0].params[StubEffect::COUNT].getIntVal(), 6);
         EXPECT_EQ(e.keyframes[0].params[StubEffect::TEXT].getStringVal(), "a");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StubEffect e(true);
    // Flag, amount and offset are preset away from the defaults the cases expect, so an overwrite
    // and an ignored child give different results.
    e.keyframes[0].params[StubEffect::FLAG].setBoolVal(true);
    e.keyframes[0].params[StubEffect::AMOUNT].setDoubleVal(0.5);
    e.keyframes[0].params[StubEffect::OFFSET].setPoint2DVal(2.0f, 2.0f);
    readEffectValues(stubElement(c.children), "", e);
    c.check(e);
  }

  // Without limits an integer keeps its sign: -7.9 reads as -7.
  StubEffect unlimited(true);
  // A default-built IntValData replaces COUNT's limited one, so truncation toward zero shows on a
  // negative number rather than being hidden by the 0 minimum.
  unlimited.keyframes[0].params[StubEffect::COUNT].value = IntValData{};
  readEffectValues(stubElement({xmlElement("float", {{"name", "count"}, {"value", "-7.9"}})}), "",
                   unlimited);
  EXPECT_EQ(unlimited.keyframes[0].params[StubEffect::COUNT].getIntVal(), -7);

  // Images: only a well-formed element of exactly width x height x 4 bytes.
  const struct {
    const char* what;
    XmlNode image;
    bool taken;
  } images[] = {
      {"good", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "1"}, {"height", "1"}, {"buffer", redBuffer}}), true},
      {"width 2", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "2"}, {"height", "1"}, {"buffer", redBuffer}}), false},
      {"format", xmlElement("image", {{"name", "pattern"}, {"format", "rgb8"}, {"width", "1"}, {"height", "1"}, {"buffer", redBuffer}}), false},
      {"element name", xmlElement("picture", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "1"}, {"height", "1"}, {"buffer", redBuffer}}), false},
      {"no buffer", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "1"}, {"height", "1"}}), false},
      {"zero height", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "1"}, {"height", "0"}, {"buffer", redBuffer}}), false},
      {"negative", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "-1"}, {"height", "-1"}, {"buffer", redBuffer}}), false},
      {"32-bit overflow", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "65536"}, {"height", "16384"}, {"buffer", redBuffer}}), false},
      {"huge", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "2147483647"}, {"height", "2147483647"}, {"buffer", redBuffer}}), false},
      {"width not a number", xmlElement("image", {{"name", "pattern"}, {"format", "rgba8"}, {"width", "abc"}, {"height", "1"}, {"buffer", redBuffer}}), false},
  };
  // In "32-bit overflow", 65536 × 16384 × 4 = 2^32 bytes, which is 0 when computed in 32 bits. The
  // "huge" case, 2147483647 squared times 4, overflows even further. Both are expected to be
  // refused rather than matched against the short buffer.
  for (const auto& c : images) {
    SCOPED_TRACE(c.what);
    StubEffect e(true);
    // The 2 by 2 preset shows that a refused image is not kept. The parameter ends up empty, with
    // width 0 and null data.
    e.keyframes[0].params[StubEffect::PATTERN].setImageVal(filledImage(2, 2, RGBA, D8, {1, 2, 3, 4}));
    *e.changes = 0;
    readEffectValues(stubElement({c.image}), "", e);
    const IntImage& result = e.keyframes[0].params[StubEffect::PATTERN].getImageVal();
    if (c.taken) {
      EXPECT_TRUE(sameImage(result, redPixel()));
    } else {
      EXPECT_EQ(result.width, 0);
      EXPECT_EQ(result.data, nullptr);
    }
    // The callback fires once whether the image was taken or refused.
    EXPECT_EQ(*e.changes, 1);
  }
}

TEST(EffectElementReaderTest, CustomImageOnlyFromInsideTheFolder) {
  // The work folder is root/work/; a file lies just outside it.
  qbtest::TempFolder root;
  std::filesystem::create_directory(root.path("work"));
  // The work path ends with a slash, as readEffectValues receives it below. writeLayerImageFile
  // returns the file name it created, which the asserts check.
  const std::string work = root.path("work") + "/";
  ASSERT_EQ(writeLayerImageFile(work, "custom", redPixel()), "custom.kfiz");
  ASSERT_EQ(writeLayerImageFile(root.path(""), "outside", redPixel()), "outside.kfiz");
  const std::string absolute = root.path("outside.kfiz");
  // Only a plain name of a file that exists inside work is loaded. A parent-relative path,
  // absolute paths, a missing file and an empty name all leave the pattern as built.
  for (const std::string& name :
       {std::string("custom.kfiz"), std::string("../outside.kfiz"), absolute,
        std::string("/etc/passwd"), std::string("missing.kfiz"), std::string("")}) {
    SCOPED_TRACE(name);
    StubEffect e(true);
    *e.changes = 0;
    readEffectValues(stubElement({}, {{"customimage", name}}), work, e);
    const bool taken = name == "custom.kfiz";
    EXPECT_EQ(sameImage(e.keyframes[0].params[StubEffect::PATTERN].getImageVal(), redPixel()),
              taken);
    // Unlike an image child, a refused customimage fires no callback; a loaded one fires exactly
    // one.
    EXPECT_EQ(*e.changes, taken ? 1 : 0);
  }
}

TEST(EffectElementReaderTest, AttributesAndTheirDefaults) {
  // A missing or non-numeric attribute gives enabled true and collapsed false. The stub is built
  // with false, so the true result shows the reader sets the fallback itself.
  const struct {
    const char* what;
    Attributes attributes;
    bool enabled;
    bool collapsed;
  } cases[] = {
      {"missing", {}, true, false},
      {"set", {{"enabled", "0"}, {"collapsed", "1"}}, false, true},
      {"not numbers", {{"enabled", "abc"}, {"collapsed", "x"}}, true, false},
      {"integer rule", {{"enabled", "0.9"}, {"collapsed", " 2"}}, false, true},
  };
  // Only a leading integer counts. "0.9" reads as 0 and disables, while " 2" skips the space and
  // reads 2, which counts as true.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StubEffect e(false);
    readEffectValues(stubElement({}, c.attributes), "", e);
    EXPECT_EQ(e.keyframes[0].enabled, c.enabled);
    EXPECT_EQ(e.collapsed, c.collapsed);
  }
}

TEST(EffectElementReaderTest, TypeSelectsTheClassAndVersionGoesThroughItsUpgrade) {
  // None of these type values picks an effect. This includes negative and non-numeric text, an
  // empty value and 2147483648, one past INT32_MAX. An element with no type attribute is refused
  // the same way.
  for (const char* type : {"15", "0", "28", "-1", "99", "abc", "", "2147483648"}) {
    SCOPED_TRACE(type);
    XmlNode e = xmlElement("effect", {{"type", type}});
    EXPECT_EQ(readEffectElement(e, ""), nullptr);
  }
  EXPECT_EQ(readEffectElement(xmlElement("effect", {{"enabled", "1"}}), ""), nullptr);

  // Drop Shadow: version 1 (also when absent or not a number) turns its
  // direction over after the values are in; version 2 and later ones read
  // as they are, and a version above the known ones is kept and written again.
  const struct {
    const char* version;
    float y;
    int versionAfter;
  } versions[] = {{nullptr, -2.0f, 2}, {"1", -2.0f, 2}, {"x", -2.0f, 2}, {"2", 2.0f, 2}, {"99", 2.0f, 99}};
  // Each row gives the version attribute (nullptr leaves it out), the expected y of a direction
  // written as (1, 2), and the version the effect reports afterwards.
  for (const auto& v : versions) {
    SCOPED_TRACE(v.version ? v.version : "none");
    // The element is an effectkeyframe named "Renamed", yet type 20 still yields
    // ImageEffectShadow.
    XmlNode e = xmlElement("effectkeyframe", {{"enabled", "1"}, {"type", "20"}, {"name", "Renamed"}});
    if (v.version) e.setAttribute("version", v.version);
    e.children.push_back(xmlElement("point2d", {{"name", "direction"}, {"x", "1"}, {"y", "2"}}));
    std::unique_ptr<ImageEffect> shadow(readEffectElement(e, ""));
    ASSERT_NE(shadow, nullptr);
    EXPECT_NE(dynamic_cast<ImageEffectShadow*>(shadow.get()), nullptr);
    // The upgrade runs after the values are read, so for version 1 the stored y of 2 becomes -2
    // while x stays 1.
    const Point2DValData d = shadow->getParamAtFrameByName("direction", 0).getPoint2DVal();
    EXPECT_EQ(d.x, 1.0f);
    EXPECT_EQ(d.y, v.y);
    EXPECT_EQ(shadow->getVersion(), v.versionAfter);
    EXPECT_TRUE(shadow->isEnabledAtFrame(0));
    XmlNode again;
    writeEffectElement(shadow.get(), again, 0);
    // Writing the read effect records the version it now holds. An upgraded element is therefore
    // saved as version 2, and 99 stays 99.
    EXPECT_EQ(again.children[0].getAttribute("version", ""), std::to_string(v.versionAfter));
  }
}

TEST(EffectElementReaderTest, KeyedEffectsRoundTrip) {
  ImageEffectOutline outline(true);
  std::vector<LxParameter>& params = outline.keyframes[0].params;
  // Moves each parameter off its value by kind. Booleans flip, integers gain 1, doubles are halved
  // plus 0.25 (1.0 becomes 0.75), choices take the last index and colour lists get one colour;
  // other kinds keep their value.
  for (LxParameter& p : params) {
    switch (p.myType) {
      case LxParameter::TYPE_BOOL: p.setBoolVal(!p.getBoolVal()); break;
      case LxParameter::TYPE_INT: p.setIntVal(p.getIntVal() + 1); break;
      case LxParameter::TYPE_DOUBLE: p.setDoubleVal(p.getDoubleVal() / 2 + 0.25); break;
      case LxParameter::TYPE_CHOICE: p.setChoiceValIndex(int(p.getChoiceValData().choices.size()) - 1); break;
      case LxParameter::TYPE_COLOR_LIST: p.setColorListValColors({DoubleColor(0.2, 0.4, 1, 0.6)}); break;
      default: break;
    }
  }
  outline.collapsed = true;
  XmlNode parent;
  writeEffectElement(&outline, parent, 0);
  // Comparing a second write with the first covers every key the effect stores without naming its
  // parameters.
  std::unique_ptr<ImageEffect> back(readEffectElement(parent.children[0], ""));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(dynamic_cast<ImageEffectOutline*>(back.get()), nullptr);
  EXPECT_TRUE(back->collapsed);
  EXPECT_TRUE(back->isEnabledAtFrame(0));
  XmlNode again;
  writeEffectElement(back.get(), again, 0);
  EXPECT_EQ(childrenOf(again.children[0]), childrenOf(parent.children[0]));
}

TEST(EffectElementReaderTest, PlainFieldEffectsRoundTrip) {
  ImageEffectRestrictPaletteLegacy palette(false);
  palette.mainColors.clear();
  palette.mainColors.add(LxRGBColor(1, 2, 3, 4));
  // The component of 300 comes back as 300, so palette colours are not clamped on the way through.
  palette.mainColors.add(LxRGBColor(300, 0, 0));
  palette.remapColors.clear();
  palette.doRemap = true;
  XmlNode parent;
  writeEffectElement(&palette, parent, 0);
  std::unique_ptr<ImageEffect> read(readEffectElement(parent.children[0], ""));
  auto* back = dynamic_cast<ImageEffectRestrictPaletteLegacy*>(read.get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->mainColors.count, 2);
  EXPECT_EQ(back->mainColors[0], LxRGBColor(1, 2, 3, 4));
  EXPECT_EQ(back->mainColors[1], LxRGBColor(300, 0, 0));
  // The text effect below does the opposite: there an empty colour list leaves the colour as it
  // was.
  EXPECT_EQ(back->remapColors.count, 0);  // an empty list empties the field
  EXPECT_TRUE(back->doRemap);
  // Built with false, the palette reads back disabled through its enabled attribute.
  EXPECT_FALSE(back->isEnabledAtFrame(0));

  ImageEffectText text(true);
  // Choosing the last installed font means the read must map the stored font name back to that
  // index.
  ASSERT_GE(text.fontNames.count, 2) << "the tests need two installed fonts";
  text.fontIndex = text.fontNames.count - 1;
  text.color = DoubleColor(1, 0.5, 0.2, 0.0);
  text.fontSize = 12.5f;
  text.lineHeight = 1.5f;
  text.opacity = 0.25f;
  text.alignment = 8;
  // Quotes, angle brackets, an ampersand and a newline must come back unchanged.
  text.displayText = "a \"b\" <c> & d\ne";
  text.antiAliasing = true;
  writeEffectElement(&text, parent, 0);
  std::unique_ptr<ImageEffect> readText(readEffectElement(parent.children[1], ""));
  auto* t = dynamic_cast<ImageEffectText*>(readText.get());
  ASSERT_NE(t, nullptr);
  // For the colour, 0.2 is written as 51.000000 and read as 51.0 / 255.0. The written alpha of 0.0
  // is not kept.
  EXPECT_EQ(t->fontIndex, text.fontIndex);
  // Colour components divided by 255 in double precision, alpha always 1.
  EXPECT_EQ(t->color, DoubleColor(1.0, 127.5 / 255.0, 51.0 / 255.0, 1.0));
  // Saved again and again, the colour does not drift.
  {
    ImageEffectText drifting(true);
    // Six-decimal text of the ×255 values cannot hold these digits, so the first save loses some.
    // Every later save must then write and read the same values, checked over five more rounds.
    drifting.color = DoubleColor(0.123456789, 0.987654321, 0.333333333, 1.0);
    XmlNode first;
    writeEffectElement(&drifting, first, 0);
    std::unique_ptr<ImageEffect> again(readEffectElement(first.children[0], ""));
    XmlNode second;
    writeEffectElement(again.get(), second, 0);
    const DoubleColor once = dynamic_cast<ImageEffectText*>(again.get())->color;
    for (int round = 0; round < 5; ++round) {
      // Each round reads the same second element and compares the colour with the first read's. It
      // then compares the written attributes child by child, including each colour in a list up to
      // the shorter count.
      std::unique_ptr<ImageEffect> more(readEffectElement(second.children[0], ""));
      XmlNode next;
      writeEffectElement(more.get(), next, 0);
      EXPECT_EQ(dynamic_cast<ImageEffectText*>(more.get())->color, once) << round;
      ASSERT_EQ(next.children[0].children.size(), second.children[0].children.size());
      for (size_t c = 0; c < next.children[0].children.size(); ++c) {
        const XmlNode& a = next.children[0].children[c];
        const XmlNode& b = second.children[0].children[c];
        EXPECT_EQ(a.attributeValues, b.attributeValues);
        for (size_t k = 0; k < a.children.size() && k < b.children.size(); ++k)
          EXPECT_EQ(a.children[k].attributeValues, b.children[k].attributeValues);
      }
    }
  }
  EXPECT_EQ(t->fontSize, 12.5f);
  EXPECT_EQ(t->lineHeight, 1.5f);
  EXPECT_EQ(t->opacity, 0.25f);
  EXPECT_EQ(t->alignment, 8);
  EXPECT_EQ(t->displayText, text.displayText);
  EXPECT_TRUE(t->antiAliasing);

  // A font name that is not installed keeps the default index; an empty
  // colour list keeps the colour; "alignment" 7.9 reads 7.
  XmlNode& stored = parent.children[1];
  for (XmlNode& c : stored.children) {
    const std::string key = c.getAttribute("name", "");
    if (key == "fontName") c.setAttribute("value", "No Such Font Regular");
    if (key == "color") c.children.clear();
    if (key == "alignment") c.setAttribute("value", "7.9");
  }
  std::unique_ptr<ImageEffect> fallback(readEffectElement(stored, ""));
  auto* f = dynamic_cast<ImageEffectText*>(fallback.get());
  ASSERT_NE(f, nullptr);
  // Comparing with a freshly built effect keeps these checks independent of the installed fonts
  // and of the default colour's value.
  EXPECT_EQ(f->fontIndex, ImageEffectText(true).fontIndex);
  EXPECT_EQ(f->color, ImageEffectText(true).color);
  EXPECT_EQ(f->alignment, 7);
}

TEST(EffectElementReaderTest, ParticlesWriteAndReadTheirTwentySevenKeys) {
  ImageEffectParticles particles(true);
  particles.pDirection = Point2DValData{0.5f, -2.0f};
  particles.pRandomSeed = -2147483616;  // no float holds it
  particles.pNumParticles = 7;
  particles.pParticleType = 4000000000u;  // beyond int32: unsigned on both sides
  // Every float field a different value.
  float value = 1.5f;
  for (float* f : {&particles.pDirectionRange, &particles.pSpeed, &particles.pSpeedRange,
                   &particles.pScaleStartRange, &particles.pScaleSpeed, &particles.pScaleSpeedRange,
                   &particles.pRotationStartRange, &particles.pRotationSpeed,
                   &particles.pRotationSpeedRange, &particles.pLifetime, &particles.pStartTime,
                   &particles.pEmitterRandomness, &particles.pWobbleWidth, &particles.pWobbleSpeed,
                   &particles.pWobbleRandomness, &particles.pFlickerOnTime,
                   &particles.pFlickerOffTime, &particles.pFlickerRandomness,
                   &particles.pOpacitySpeed, &particles.pOpacityStartAmt,
                   &particles.pOpacityStartAmtRange, &particles.pOpacityDelayTime,
                   &particles.pOpacityDelayRange}) {
    *f = value;
    value += 1.0f;
  }
  XmlNode parent;
  // pDirection, the 23 floats and the three integer fields make the 27 keys, expected in exactly
  // this order.
  writeEffectElement(&particles, parent, 4);
  const XmlNode& element = parent.children[0];
  std::vector<std::string> keys;
  for (const XmlNode& c : element.children) keys.push_back(c.getAttribute("name", ""));
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "pDirection", "pDirectionRange", "pSpeed", "pSpeedRange",
                      "pScaleStartRange", "pScaleSpeed", "pScaleSpeedRange",
                      "pRotationStartRange", "pRotationSpeed", "pRotationSpeedRange",
                      "pNumParticles", "pRandomSeed", "pParticleType", "pLifetime", "pStartTime",
                      "pEmitterRandomness", "pWobbleWidth", "pWobbleSpeed", "pWobbleRandomness",
                      "pFlickerOnTime", "pFlickerOffTime", "pFlickerRandomness", "pOpacitySpeed",
                      "pOpacityStartAmt", "pOpacityStartAmtRange", "pOpacityDelayTime",
                      "pOpacityDelayRange"}));
  EXPECT_EQ(element.children[0].name, "point2d");
  // Children 10 to 12 are pNumParticles, pRandomSeed and pParticleType. They hold exact integer
  // text, so the seed's low digits and the type's value above INT32_MAX survive.
  EXPECT_EQ(element.children[10].getAttribute("value", ""), "7");
  EXPECT_EQ(element.children[11].getAttribute("value", ""), "-2147483616");
  EXPECT_EQ(element.children[12].getAttribute("value", ""), "4000000000");

  std::unique_ptr<ImageEffect> read(readEffectElement(element, ""));
  auto* back = dynamic_cast<ImageEffectParticles*>(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pRandomSeed, -2147483616);
  EXPECT_EQ(back->pNumParticles, 7);
  EXPECT_EQ(back->pParticleType, 4000000000u);
  EXPECT_EQ(back->pDirection.x, 0.5f);
  EXPECT_EQ(back->pDirection.y, -2.0f);
  EXPECT_EQ(back->pDirectionRange, 1.5f);
  EXPECT_EQ(back->pOpacityDelayRange, 23.5f);
  EXPECT_EQ(back->pOpacityStartAmt, 20.5f);
  XmlNode again;
  writeEffectElement(back, again, 4);
  EXPECT_EQ(childrenOf(again.children[0]), childrenOf(element));

  // Integers read exactly and saturate; the float text that files held
  // before reads as it always did, truncated toward zero; a child of the
  // wrong kind stores that reader's default; unknown keys are passed over.
  const struct {
    // key is only the trace label. count, seed and type are the expected results, where 20, 0 and
    // 0 are the values the fields keep when a case leaves them alone.
    const char* key;
    XmlNode child;
    int32_t count;
    int32_t seed;
    uint32_t type;
  } cases[] = {
      {"12.7", xmlElement("float", {{"name", "pNumParticles"}, {"value", "12.7"}}), 12, 0, 0},
      {"-12.7", xmlElement("float", {{"name", "pNumParticles"}, {"value", "-12.7"}}), -12, 0, 0},
      {"1e20", xmlElement("float", {{"name", "pRandomSeed"}, {"value", "1e20"}}), 20, INT32_MAX, 0},
      {"nan", xmlElement("float", {{"name", "pRandomSeed"}, {"value", "nan"}}), 20, 0, 0},
      {"older seed", xmlElement("float", {{"name", "pRandomSeed"}, {"value", "123456792.000000"}}),
       20, 123456792, 0},
      {"older lowest seed",
       xmlElement("float", {{"name", "pRandomSeed"}, {"value", "-2147483648.000000"}}), 20,
       INT32_MIN, 0},
      {"exact seed", xmlElement("float", {{"name", "pRandomSeed"}, {"value", "2147483647"}}), 20,
       INT32_MAX, 0},
      {"seed beyond int32", xmlElement("float", {{"name", "pRandomSeed"}, {"value", "-2147483649"}}),
       20, INT32_MIN, 0},
      {"seed beyond int64",
       xmlElement("float", {{"name", "pRandomSeed"}, {"value", "99999999999999999999"}}), 20,
       INT32_MAX, 0},
      {"signed or spaced text is older text",
       xmlElement("float", {{"name", "pRandomSeed"}, {"value", " +16777217"}}), 20, 16777216, 0},
      {"exact type", xmlElement("float", {{"name", "pParticleType"}, {"value", "4294967295"}}), 20,
       0, UINT32_MAX},
      {"type beyond uint32", xmlElement("float", {{"name", "pParticleType"}, {"value", "4294967296"}}),
       20, 0, UINT32_MAX},
      {"negative type", xmlElement("float", {{"name", "pParticleType"}, {"value", "-1"}}), 20, 0, 0},
      {"huge type", xmlElement("float", {{"name", "pParticleType"}, {"value", "1e30"}}), 20, 0, UINT32_MAX},
      {"wrong kind", xmlElement("boolean", {{"name", "pNumParticles"}, {"value", "1"}}), 0, 0, 0},
      {"unknown", xmlElement("float", {{"name", "pnumparticles"}, {"value", "3"}}), 20, 0, 0},
  };
  // Worked examples: "123456792.000000" is older float text and reads as 123456792. " +16777217"
  // is not plain integer text, so it is read as a float, which cannot hold 16777217 and gives
  // 16777216. "-2147483649" and "99999999999999999999" saturate to INT32_MIN and INT32_MAX, a type
  // of -1 gives 0, and 1e30 gives UINT32_MAX.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Type 17 selects ImageEffectParticles. Each case builds a new element holding only its one
    // child, so every field the child does not name keeps the built-in value.
    XmlNode e = xmlElement("effect", {{"type", "17"}});
    e.children.push_back(c.child);
    std::unique_ptr<ImageEffect> made(readEffectElement(e, ""));
    auto* p = dynamic_cast<ImageEffectParticles*>(made.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pNumParticles, c.count);
    EXPECT_EQ(p->pRandomSeed, c.seed);
    EXPECT_EQ(p->pParticleType, c.type);
    // With no enabled attribute, the effect reads as enabled.
    EXPECT_TRUE(p->isEnabledAtFrame(0));
  }
}

}  // namespace
