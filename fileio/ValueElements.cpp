/*
 * Writes and reads the small named value elements of documents, presets and palette files. Writers
 * append a child carrying a "name" attribute and format numbers with the qb number-text helpers.
 * Readers first check the element's name and parse attributes through readFloatText,
 * readDoubleText or readIntText, each falling back to a default instead of failing. readIntElement
 * reads exact digits with from_chars and otherwise takes the older float path. colorToText and
 * colorFromText turn a DoubleColor into blank-separated text and back.
 */
#include "fileio/ValueElements.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "std_core/NumberText.h"
#include "std_core/StringFunctions.h"

namespace qb {

double readDoubleText(const std::string& text, double fallback) {
  double value = 0.0;
  // Text that does not parse, or parses to inf or nan, gives the fallback.
  if (!parseDouble(text, value) || !std::isfinite(value)) return fallback;
  return value;
}

float readFloatText(const std::string& text, float fallback) {
  const double value = readDoubleText(text, fallback);
  // Doubles from the largest float plus half a step up round to infinity.
  if (!(std::fabs(value) < 0x1.ffffffp+127)) return fallback;
  return static_cast<float>(value);
}

int readIntText(const std::string& text, int fallback) {
  // Value starts as fallback and whatever parseInt leaves in it is returned; its success flag is
  // not consulted.
  int value = fallback;
  parseInt(text, value);
  return value;
}

}  // namespace qb

namespace {

// The returned reference points into parent.children, so it is valid only until the next append to
// that parent; each writer sets its attributes before returning.
XmlNode& appendElement(XmlNode& parent, const char* elementName, const GrowString& name) {
  parent.children.emplace_back(elementName, "");
  XmlNode& element = parent.children.back();
  element.setAttribute("name", name.getCString());
  return element;
}

// The float is widened exactly to double before formatting.
std::string numberText(float value) { return qb::formatDouble(static_cast<double>(value)); }

}  // namespace

void writeBoolElement(XmlNode& parent, const GrowString& name, bool value) {
  appendElement(parent, "boolean", name).setAttribute("value", value ? "1" : "0");
}

void writeFloatElement(XmlNode& parent, const GrowString& name, float value) {
  appendElement(parent, "float", name).setAttribute("value", numberText(value));
}

void writeIntElement(XmlNode& parent, const GrowString& name, long long value) {
  // The element is named "float", so readFloatElement and the older float path of readIntElement
  // still read it.
  appendElement(parent, "float", name).setAttribute("value", qb::formatInt(value));
}

void writePoint2DElement(XmlNode& parent, const GrowString& name, const float point[2]) {
  XmlNode& element = appendElement(parent, "point2d", name);
  element.setAttribute("x", numberText(point[0]));
  element.setAttribute("y", numberText(point[1]));
}

void writeStringElement(XmlNode& parent, const GrowString& name, const GrowString& value) {
  appendElement(parent, "string", name).setAttribute("value", value.getCString());
}

void writeColorListElement(XmlNode& parent, const GrowString& name,
                           const GrowArray<LxRGBColor>& colors) {
  XmlNode& list = appendElement(parent, "colorlist", name);
  for (int i = 0; i < colors.count; ++i) {
    list.children.emplace_back("color", "");
    XmlNode& color = list.children.back();
    // Six decimals where they give the float back (every integer does), else
    // the shortest text that does: a component below 16 is not moved by a save.
    color.setAttribute("R", qb::formatFloatLossless(colors[i].r));
    // The same lossless rule applies to G, B and A.
    color.setAttribute("G", qb::formatFloatLossless(colors[i].g));
    color.setAttribute("B", qb::formatFloatLossless(colors[i].b));
    color.setAttribute("A", qb::formatFloatLossless(colors[i].a));
  }
}

bool readBoolElement(const XmlNode& element) {
  if (element.name != "boolean") return false;
  return qb::readIntText(element.getAttribute("value", ""), 0) != 0;
}

float readFloatElement(const XmlNode& element) {
  if (element.name != "float") return 0.0f;
  return qb::readFloatText(element.getAttribute("value", ""), 0.0f);
}

namespace {

// Digits alone after an optional '-', the whole text: the form writeIntElement
// writes. False for anything else, also for digits beyond the range of a
// long long (no integer the program stores is that long).
bool readWholeInteger(const std::string& text, long long& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // Empty text and a lone '-' are refused before from_chars sees them.
  if (begin == end || (*begin == '-' && begin + 1 == end)) return false;
  const auto result = std::from_chars(begin, end, value);
  // ec reports overflow. The ptr check refuses trailing text, so "16777216.000000" stops at '.'
  // and returns false.
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

long long readIntElement(const XmlNode& element, long long lo, long long hi) {
  long long value = 0;
  // Other names skip parsing, leaving 0 to be clamped into range.
  if (element.name == "float" && !readWholeInteger(element.getAttribute("value", ""), value)) {
    // Older files wrote integers through a float; they read as they always
    // did. The truncation saturates: a float holds no more than 2^128.
    const double real = readFloatElement(element);
    // Comparing in double before the cast keeps out-of-range floats out of the conversion. With lo
    // = 0 and hi = 100, "7.9" gives 7 and "-3.5" gives 0.
    if (real <= double(lo)) return lo;
    if (real >= double(hi)) return hi;
    value = static_cast<long long>(real);
  }
  // Exact integers are clamped as well.
  return std::min(std::max(value, lo), hi);
}

void readPoint2DElement(const XmlNode& element, float point[2]) {
  // Zeroed first, so an element of another name yields (0, 0).
  point[0] = 0.0f;
  point[1] = 0.0f;
  if (element.name != "point2d") return;
  point[0] = qb::readFloatText(element.getAttribute("x", ""), 0.0f);
  point[1] = qb::readFloatText(element.getAttribute("y", ""), 0.0f);
}

GrowString readStringElement(const XmlNode& element) {
  if (element.name != "string") return GrowString();
  return GrowString(element.getAttribute("value", "").c_str());
}

GrowArray<LxRGBColor> readColorListElement(const XmlNode& element) {
  GrowArray<LxRGBColor> colors;
  if (element.name != "colorlist") return colors;
  for (const XmlNode& child : element.children) {
    if (child.name != "color") continue;
    colors.add(LxRGBColor(qb::readFloatText(child.getAttribute("R", ""), 0.0f),
                          qb::readFloatText(child.getAttribute("G", ""), 0.0f),
                          qb::readFloatText(child.getAttribute("B", ""), 0.0f),
                          qb::readFloatText(child.getAttribute("A", ""), 255.0f)));
  }
  return colors;
}

std::string colorToText(const DoubleColor& color) {
  return qb::formatDoubleLossless(color.r) + " " + qb::formatDoubleLossless(color.g) + " " +
         qb::formatDoubleLossless(color.b) + " " + qb::formatDoubleLossless(color.a);
}

DoubleColor colorFromText(std::string& text) {
  // Empty text returns opaque black without consuming tokens.
  if (text.empty()) return DoubleColor(0.0, 0.0, 0.0, 1.0);
  double components[4];
  for (int i = 0; i < 4; ++i) {
    const std::string token = popFirstToken(text, false);
    // Only alpha falls back to 1; R, G and B fall back to 0.
    components[i] = qb::readDoubleText(token, i == 3 ? 1.0 : 0.0);
  }
  return DoubleColor(components[0], components[1], components[2], components[3]);
}

std::string point2DToText(const float point[2]) {
  return numberText(point[0]) + " " + numberText(point[1]);
}

void setXmlAttribute(XmlNode& node, const std::string& name, const std::string& value) {
  node.setAttribute(name, value);
}
