#pragma once

#include <string>

#include "std_core/DoubleColor.h"
#include "std_core/GrowArray.h"
#include "std_core/GrowString.h"
#include "std_core/LxRGBColor.h"
#include "std_core/XmlNode.h"

// The value elements of documents, presets and palette files: one small
// element per value, its key in "name" and its value in further attributes:
//
//   <boolean name=".." value="0|1">     <float name=".." value="..">
//   <point2d name=".." x=".." y="..">   <string name=".." value="..">
//   <colorlist name=".."> with one <color R=".." G=".." B=".." A=".."> per colour
//
// Numbers are written as printf's "%f" would and read as strtod would
// (std_core/NumberText), whatever the locale. Colour components keep that
// text where it reads back as the same value and are otherwise written as
// the shortest text that does, so colours read back exactly as saved.
// Files come from outside, so a reader never fails: an element of another
// name gives the reader's default, and an attribute that is missing, is not
// a number or is not finite ("nan", "inf", "1e999", beyond the float range
// for floats) reads as that value's default: 0 or false, 255 for the "A" of
// a colour. Writers still write non-finite values as "nan" / "inf".

// Writers: append the element as the parent's last child, attributes in the
// order shown above.
void writeBoolElement(XmlNode& parent, const GrowString& name, bool value);
void writeFloatElement(XmlNode& parent, const GrowString& name, float value);
// An integer in a "float" element, as its exact decimal digits
// ("-2147483616"): through a float, integers above 2^24 would lose digits.
void writeIntElement(XmlNode& parent, const GrowString& name, long long value);
void writePoint2DElement(XmlNode& parent, const GrowString& name, const float point[2]);
void writeStringElement(XmlNode& parent, const GrowString& name, const GrowString& value);
// An empty list writes the element without children. Components as
// described above: "255.000000", "0.500000", but "0.33333334".
void writeColorListElement(XmlNode& parent, const GrowString& name,
                           const GrowArray<LxRGBColor>& colors);

// Readers: take the element itself (finding it by "name" is the caller's
// business). "value" of a boolean is read as an integer, any non-zero one
// being true ("0.9" is false, " 1" true).
bool readBoolElement(const XmlNode& element);
float readFloatElement(const XmlNode& element);
// The integer of a "float" element, saturated into [lo, hi]. A "value" of
// decimal digits alone, after an optional '-', as writeIntElement writes
// it, reads exactly; any other number text (what files held before:
// "16777216.000000", "7.9") reads as it always did, the float of
// readFloatElement truncated toward zero. An element of another name, or a
// value that is no finite number, gives 0 (brought into the range).
long long readIntElement(const XmlNode& element, long long lo, long long hi);
// x and y into point; (0, 0) for an element of another name.
void readPoint2DElement(const XmlNode& element, float point[2]);
GrowString readStringElement(const XmlNode& element);
// The children named exactly "color", in order, components as written (no
// clamping). Other children are passed over.
GrowArray<LxRGBColor> readColorListElement(const XmlNode& element);

// "R G B A" of a colour on 0..1 joined by single blanks, each component in
// number text where that reads back as the same double ("1.000000 0.500000
// 0.000000 1.000000"), else in the shortest text that does ("0.07058823529411765"
// for 18/255, which six decimals would bring back as 17.99994/255).
std::string colorToText(const DoubleColor& color);
// Reads and removes up to four blank-separated tokens from text: empty text
// gives (0, 0, 0, 1); a missing or unreadable R, G or B gives 0, A gives 1;
// later tokens stay in the text. Nothing is clamped.
DoubleColor colorFromText(std::string& text);
// "x y" in number text.
std::string point2DToText(const float point[2]);

// Sets the attribute, replacing the value of one of that name or appending it.
void setXmlAttribute(XmlNode& node, const std::string& name, const std::string& value);

namespace qb {

// The number rule of the value elements for a value held as float: the
// nearest float of the text's number, or fallback when there is no finite one.
float readFloatText(const std::string& text, float fallback);
// The same for a value held as double (colour texts).
double readDoubleText(const std::string& text, double fallback);
// The integer rule (strtol, base 10): fallback when there is no number.
int readIntText(const std::string& text, int fallback);

}  // namespace qb
