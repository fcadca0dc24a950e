/*
 * Checks the XML value elements (boolean, float, point2d, string, colorlist) and the colour and
 * point text forms. Writers append one childless element per call, with attributes in a fixed
 * order and floats mostly in six decimals. Readers check the element name exactly and give a
 * default for a wrong name or for text with no finite number. Further tests cover integer
 * elements, including older float text; colour components that six decimals would change, written
 * in their shortest exact text; and a save and load through a temporary file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fileio/ValueElements.h"
#include "std_core/XmlNode.h"
#include "support/TempFolder.h"
#include "support/XmlTestSupport.h"

using namespace qbtest;

namespace {

// Attributes come in the order name, then value (or x, y). A float is written in six decimals, so
// 1e-7 becomes "0.000000" or "-0.000000". The literal 16777217.0f is already 16777216 as a float,
// since that is beyond float's 24-bit mantissa. NaN is written as "nan". An empty name is still
// written.
TEST(ValueElementsTest, WritersAppendOneElementWithAttributesInOrder) {
  XmlNode parent("parent", "");
  parent.children.emplace_back("first", "");
  const float point[2] = {3.0f, -1.25f};
  writeBoolElement(parent, "on", true);
  writeBoolElement(parent, "off", false);
  writeFloatElement(parent, "tenth", 0.1f);
  writeFloatElement(parent, "tiny", 0.0000001f);
  writeFloatElement(parent, "negTiny", -1e-7f);
  writeFloatElement(parent, "big", 16777217.0f);
  writeFloatElement(parent, "bad", NAN);
  writePoint2DElement(parent, "p", point);
  writeStringElement(parent, "", "text");

  const struct {
    const char* element;
    Attributes attributes;
  } expected[] = {
      {"first", {}},
      {"boolean", {{"name", "on"}, {"value", "1"}}},
      {"boolean", {{"name", "off"}, {"value", "0"}}},
      {"float", {{"name", "tenth"}, {"value", "0.100000"}}},
      {"float", {{"name", "tiny"}, {"value", "0.000000"}}},
      {"float", {{"name", "negTiny"}, {"value", "-0.000000"}}},
      {"float", {{"name", "big"}, {"value", "16777216.000000"}}},
      {"float", {{"name", "bad"}, {"value", "nan"}}},
      {"point2d", {{"name", "p"}, {"x", "3.000000"}, {"y", "-1.250000"}}},
      {"string", {{"name", ""}, {"value", "text"}}},
  };
  ASSERT_EQ(parent.children.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(parent.children[i].name, expected[i].element);
    EXPECT_EQ(attributesOf(parent.children[i]), expected[i].attributes);
    EXPECT_TRUE(parent.children[i].children.empty());
    EXPECT_EQ(parent.children[i].text, "");
  }
  // Six decimals lose 1e-7, so that element reads back as 0.
  EXPECT_EQ(readFloatElement(parent.children[4]), 0.0f);  // 0.0000001 comes back as 0
  EXPECT_EQ(readFloatElement(parent.children[3]), 0.1f);
}

// The leading number is read and trailing text ignored: "12abc" gives 12, " -3" gives -3 and
// "0x10" gives 16. Text above the float range, such as 3.5e38, gives the default 0, while 1e-50
// underflows to a real 0. The same rule serves the float value, a point's x and a colour's R.
TEST(ValueElementsTest, NumbersReadByTheNumberRuleWithDefaultsForNoNumber) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"0.100000", 0.1f}, {"12abc", 12.0f},   {" -3", -3.0f},      {"0x10", 16.0f},
      {"16777217", 16777216.0f},              {"3.4e38", 3.4e38f}, {"1e-50", 0.0f},
      // No finite number: the default.
      {"abc", 0.0f},      {"", 0.0f},         {"nan", 0.0f},       {"-inf", 0.0f},
      {"1e999", 0.0f},    {"3.5e38", 0.0f},   {"-1e39", 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readFloatElement(xmlElement("float", {{"name", "k"}, {"value", c.text}})), c.value);
    float point[2] = {9.0f, 9.0f};
    readPoint2DElement(xmlElement("point2d", {{"x", c.text}, {"y", "2"}}), point);
    EXPECT_EQ(point[0], c.value);
    EXPECT_EQ(point[1], 2.0f);
    XmlNode colorList("colorlist", "");
    colorList.children.push_back(xmlElement("color", {{"R", c.text}, {"A", c.text}}));
    const GrowArray<LxRGBColor> list = readColorListElement(colorList);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list[0].r, c.value);
    // A colour's "A" falls back to opaque, the others to 0.
    const bool number = c.value != 0.0f || std::string(c.text) == "1e-50";
    EXPECT_EQ(list[0].a, number ? c.value : 255.0f);
    EXPECT_EQ(list[0].g, 0.0f);
  }
  // A missing attribute is empty text.
  EXPECT_EQ(readFloatElement(xmlElement("float", {{"name", "k"}})), 0.0f);
}

// writeIntElement writes a "float" element holding the exact decimal integer, so 1224381662 stays
// intact and 4294967295 fits an unsigned range. Text that is not a plain decimal integer is read
// as a float, truncated toward zero and saturated at the bounds. So "+16777217" and " 16777217"
// lose the last bit, to 16777216, while "16777217" read directly stays exact.
TEST(ValueElementsTest, IntegersAreWrittenExactlyAndOlderFloatTextReadsAsBefore) {
  XmlNode parent;
  for (long long v : {-2147483616LL, 1224381662LL, 16777217LL, 0LL, 4294967295LL})
    writeIntElement(parent, "n", v);
  std::vector<std::string> texts;
  for (const XmlNode& e : parent.children) {
    EXPECT_EQ(e.name, "float");
    texts.push_back(e.getAttribute("value", ""));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"-2147483616", "1224381662", "16777217", "0",
                                             "4294967295"}));
  EXPECT_EQ(readIntElement(parent.children[0], INT32_MIN, INT32_MAX), -2147483616);
  EXPECT_EQ(readIntElement(parent.children[1], INT32_MIN, INT32_MAX), 1224381662);
  EXPECT_EQ(readIntElement(parent.children[4], 0, UINT32_MAX), 4294967295LL);

  const struct {
    const char* text;
    long long value;
  } cases[] = {
      // What files held before: the float, truncated toward zero.
      {"1224381696.000000", 1224381696}, {"-2147483648.000000", INT32_MIN}, {"7.9", 7},
      {"-7.9", -7}, {"-0.5", 0}, {"1e20", INT32_MAX}, {"-1e20", INT32_MIN},
      {"0x10", 16}, {"+16777217", 16777216}, {" 16777217", 16777216}, {"16777217 ", 16777216},
      // Whole decimal integers, exactly; beyond the range, saturated.
      {"-0", 0}, {"007", 7}, {"2147483648", INT32_MAX}, {"-99999999999999999999", INT32_MIN},
      // No number.
      {"", 0}, {"-", 0}, {"abc", 0}, {"nan", 0}, {"inf", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readIntElement(xmlElement("float", {{"value", c.text}}), INT32_MIN, INT32_MAX),
              c.value);
  }
  // Another element name, or a range that leaves out 0.
  EXPECT_EQ(readIntElement(xmlElement("boolean", {{"value", "5"}}), INT32_MIN, INT32_MAX), 0);
  // A default of 0 outside [min, max] is brought to the nearest bound, giving 3 here. A negative
  // value under an unsigned range gives 0.
  EXPECT_EQ(readIntElement(xmlElement("float", {{"value", "x"}}), 3, 9), 3);
  EXPECT_EQ(readIntElement(xmlElement("float", {{"value", "-5"}}), 0, UINT32_MAX), 0);
}

// The value is true when it reads as a nonzero integer, so "1.5" is true and "0.9" is false. An
// 11-digit value past the 32-bit range reads as false, unlike readIntElement's saturation.
TEST(ValueElementsTest, BooleansReadByTheIntegerRule) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {{"1", true},  {"2", true},    {"-1", true},  {" 1", true},  {"1.5", true},
               {"0", false}, {"0.9", false}, {"", false},   {"abc", false}, {"nan", false},
               {"99999999999", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readBoolElement(xmlElement("boolean", {{"value", c.text}})), c.value);
  }
}

// Each reader gives its default whenever the element name differs, even only in letter case.
// readPoint2DElement then sets both components to 0 instead of leaving them.
TEST(ValueElementsTest, ReadersGiveTheirDefaultForAnotherElementName) {
  // Names are compared exactly: a different letter case is another name.
  const Attributes full = {{"name", "k"}, {"value", "5"}, {"x", "5"}, {"y", "5"}};
  EXPECT_FALSE(readBoolElement(xmlElement("Boolean", full)));
  EXPECT_FALSE(readBoolElement(xmlElement("float", full)));
  EXPECT_EQ(readFloatElement(xmlElement("boolean", full)), 0.0f);
  float point[2] = {7.0f, 7.0f};
  readPoint2DElement(xmlElement("float", full), point);
  EXPECT_EQ(point[0], 0.0f);
  EXPECT_EQ(point[1], 0.0f);
  // A string element with no value attribute reads as the empty string.
  EXPECT_STREQ(readStringElement(xmlElement("float", full)).getCString(), "");
  XmlNode notAList = xmlElement("colorList", {});
  notAList.children.push_back(xmlElement("color", {{"R", "1"}}));
  EXPECT_EQ(readColorListElement(notAList).count, 0);
  EXPECT_STREQ(readStringElement(xmlElement("string", {{"name", "k"}})).getCString(), "");
}

// An empty list is written as a colorlist with only a name attribute and no children. Components
// are neither clamped nor scaled, so 300 and -2 survive. A colour built from three numbers
// round-trips equal to the original.
TEST(ValueElementsTest, ColourListsKeepComponentsAndSkipForeignChildren) {
  XmlNode parent;
  writeColorListElement(parent, "empty", GrowArray<LxRGBColor>());
  ASSERT_EQ(parent.children.size(), 1u);
  EXPECT_EQ(parent.children[0].name, "colorlist");
  EXPECT_EQ(attributesOf(parent.children[0]), (Attributes{{"name", "empty"}}));
  EXPECT_TRUE(parent.children[0].children.empty());
  EXPECT_EQ(readColorListElement(parent.children[0]).count, 0);

  GrowArray<LxRGBColor> colors;
  colors.add(LxRGBColor(300.0f, 0.5f, -2.0f, 0.0f));
  colors.add(LxRGBColor(1.0f, 2.0f, 3.0f));
  colors.add(LxRGBColor(4.0f, 5.0f, 6.0f));
  writeColorListElement(parent, "c", colors);
  XmlNode& list = parent.children[1];
  ASSERT_EQ(list.children.size(), 3u);
  EXPECT_EQ(attributesOf(list.children[0]), (Attributes{{"R", "300.000000"},
                                                        {"G", "0.500000"},
                                                        {"B", "-2.000000"},
                                                        {"A", "0.000000"}}));
  const GrowArray<LxRGBColor> back = readColorListElement(list);
  ASSERT_EQ(back.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], colors[i]) << i;

  // Only children named exactly "color" count, and text is ignored.
  list.children.insert(list.children.begin() + 1, xmlElement("Color", {{"R", "9"}}));
  list.children.push_back(xmlElement("colour", {{"R", "9"}}));
  list.children.push_back(xmlElement("COLOR", {{"R", "9"}}));
  list.text = "stray";
  const GrowArray<LxRGBColor> filtered = readColorListElement(list);
  ASSERT_EQ(filtered.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(filtered[i], colors[i]) << i;

  XmlNode foreignOnly("colorlist", "");
  foreignOnly.children.push_back(xmlElement("Color", {{"R", "1"}}));
  EXPECT_EQ(readColorListElement(foreignOnly).count, 0);
}

// Components below 16 that six decimals would move (a colour picked on a
// continuous scale) are written in the shortest text that gives them back;
// integers and whatever six decimals hold keep the text files always had.
TEST(ValueElementsTest, ColourListComponentsReadBackAsWritten) {
  // A value just below 2 or 8 would print as 2.000000 or 8.000000 in six decimals, so it is
  // written as "1.9999999" or "7.9999995". Values of 16 or more, such as 200.3f, keep six
  // decimals, and "200.300003" still reads back to the same float.
  const float belowTwo = std::nextafter(2.0f, 0.0f);    // six decimals: 2.000000
  const float belowEight = std::nextafter(8.0f, 0.0f);  // six decimals: 8.000000
  GrowArray<LxRGBColor> colors;
  colors.add(LxRGBColor(belowTwo, 1.0f / 3.0f, belowEight, 255.0f));
  colors.add(LxRGBColor(12.5f, 200.3f, 0.0f, 0.25f));
  colors.add(LxRGBColor(18.0f, 52.0f, 86.0f, 255.0f));
  XmlNode parent;
  writeColorListElement(parent, "colors", colors);
  const XmlNode& list = parent.children.at(0);
  ASSERT_EQ(list.children.size(), 3u);
  EXPECT_EQ(attributesOf(list.children[0]),
            (Attributes{{"R", "1.9999999"}, {"G", "0.33333334"}, {"B", "7.9999995"},
                        {"A", "255.000000"}}));
  EXPECT_EQ(attributesOf(list.children[1]),
            (Attributes{{"R", "12.500000"}, {"G", "200.300003"}, {"B", "0.000000"},
                        {"A", "0.250000"}}));
  EXPECT_EQ(attributesOf(list.children[2]),
            (Attributes{{"R", "18.000000"}, {"G", "52.000000"}, {"B", "86.000000"},
                        {"A", "255.000000"}}));
  const GrowArray<LxRGBColor> back = readColorListElement(list);
  ASSERT_EQ(back.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], colors[i]) << i;

  // Every float a component can hold between 0 and 16 on a walk, and each
  // level of 0..1 colours taken to the 0..255 scale and divided by 3.
  GrowArray<LxRGBColor> walk;
  // Each step multiplies by 1.003 and then moves up one float, so the walk climbs from 1e-6 to 16
  // without repeating a value. It covers R, a third of it in G, its complement in B, and A.
  for (float v = 1e-6f; v < 16.0f; v = std::nextafter(v * 1.003f, 20.0f))
    walk.add(LxRGBColor(v, v / 3.0f, 16.0f - v, v));
  for (int level = 0; level <= 255; ++level) {
    // Each level is divided by 255 and multiplied back in double before the conversion to float.
    const float v = static_cast<float>(level / 255.0 * 255.0);
    walk.add(LxRGBColor(v, v / 3.0f, v, 255.0f));
  }
  XmlNode walked;
  writeColorListElement(walked, "walk", walk);
  const GrowArray<LxRGBColor> walkedBack = readColorListElement(walked.children.at(0));
  ASSERT_EQ(walkedBack.count, walk.count);
  // ASSERT stops at the first mismatch and prints its R, so a failure shows where the walk broke.
  for (int i = 0; i < walk.count; ++i) ASSERT_EQ(walkedBack[i], walk[i]) << walk[i].r;
}

TEST(ValueElementsTest, ColourAndPointTexts) {
  // Components are written in six decimals when that reads back exactly. Otherwise they use the
  // shortest text that gives the same double, such as 1e-07, or 18/255, which in six decimals
  // would read back as 17.99994/255.
  EXPECT_EQ(colorToText(DoubleColor(1, 0.5, 0, 1)), "1.000000 0.500000 0.000000 1.000000");
  // 18/255 in six decimals would read back as 17.99994/255; components that
  // need it are written in the shortest text giving the same double.
  EXPECT_EQ(colorToText(DoubleColor(18 / 255.0, 0.25, 1e-7, 224 / 255.0)),
            "0.07058823529411765 0.250000 1e-07 0.8784313725490196");
  const float point[2] = {3.0f, -1.25f};
  EXPECT_EQ(point2DToText(point), "3.000000 -1.250000");

  // colorFromText reads up to four blank-separated numbers from the front of the text and removes
  // what it read. The rest after the fourth, " 5" here, is left in place. Missing or non-finite
  // components give 0 for RGB and 1 for alpha.
  const struct {
    const char* text;
    DoubleColor color;
    const char* rest;
  } cases[] = {
      {"", DoubleColor(0, 0, 0, 1), ""},
      {"0.5", DoubleColor(0.5, 0, 0, 1), ""},
      {"1 2 3", DoubleColor(1, 2, 3, 1), ""},
      {"  1\t2\n3 4 5", DoubleColor(1, 2, 3, 4), " 5"},
      {"1.000000 0.500000 0.000000 1.000000", DoubleColor(1, 0.5, 0, 1), ""},
      {"0x10 -7 300 0", DoubleColor(16, -7, 300, 0), ""},  // neither clamped nor scaled
      {"abc 1 nan inf", DoubleColor(0, 1, 0, 1), ""},      // no number: the missing rule
      {"   ", DoubleColor(0, 0, 0, 1), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    // The text is passed by reference, so it is checked afterwards for what remains.
    const DoubleColor color = colorFromText(text);
    EXPECT_EQ(color, c.color);
    EXPECT_EQ(text, c.rest);
  }
}

// Quotes, angle brackets, an ampersand, a literal "&amp;", LF, CR LF and a tab must survive a save
// and load in both a value and a name attribute. An empty value must also come back empty.
TEST(ValueElementsTest, SpecialCharactersSurviveAFileRoundTrip) {
  TempFolder folder;
  const std::string path = folder.path("values.xml");
  const char* tricky = "say \"hi\" <b> & &amp; a>b\nsecond line\r\n\tend";
  std::vector<XmlNode> top(1, XmlNode("values", ""));
  writeStringElement(top[0], "k\"<>&", tricky);
  writeStringElement(top[0], "plain", "");
  ASSERT_TRUE(saveXmlFile(top, path));
  std::vector<XmlNode> back;
  ASSERT_TRUE(loadXmlFile(back, path));
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].children.size(), 2u);
  EXPECT_STREQ(readStringElement(back[0].children[0]).getCString(), tricky);
  EXPECT_EQ(back[0].children[0].getAttribute("name", ""), "k\"<>&");
  EXPECT_STREQ(readStringElement(back[0].children[1]).getCString(), "");
}

}  // namespace
