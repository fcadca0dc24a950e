#pragma once
// The text of SVG attribute and style values turned into numbers, lengths,
// colours, paints, transforms and point lists. Every function reads a whole
// value (or, for the number reader, one number at a cursor) and refuses what
// does not follow the value's syntax, leaving its outputs alone; nothing is
// allocated from what the text announces.
//
// Values written as attributes and values written inside a style attribute
// follow slightly different rules: keywords and units in a style are read
// without regard to case, and numbers in a style have no exponent.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace svgvalue {

// How a number is written where it stands.
enum class NumberForm {
  kPathData,   // path data, transforms, view boxes: "1e" reads as 1 before an "e"
  kPoints,     // point lists: a trailing dot ("3.") is allowed
  kAttribute,  // other attributes: "e" starts an exponent only before an integer
  kStyle,      // inside a style attribute: no exponent at all
};

// Reads one number at *cursor (no blanks skipped). On success advances
// *cursor past it. Digits are gathered into a 64-bit integer (at most 17 of
// the integer part; further integer digits only scale by ten, further
// fraction digits are dropped once the integer would overflow) and then
// scaled once by an exact power of ten, so that short numbers come out
// exactly as their nearest double. Exponents beyond the double range refuse
// the number; "inf" and "nan" are not numbers.
bool readNumber(const char** cursor, const char* end, NumberForm form, double* value);
// A whole value holding one number.
bool parseNumber(const std::string& text, NumberForm form, double* value);

// The sizes percentages are taken of, and the absolute units at 1 dot per
// inch (px and plain numbers are user units, em and ex are 10).
class LengthUnits {
 public:
  enum Axis { kWidth, kHeight, kOther };
  LengthUnits();
  // Percentages of width, of height, and of the diagonal over root two.
  void setViewport(double width, double height);
  // A whole value: a number followed by nothing, a unit or "%". In a style
  // units are read without regard to case.
  bool parse(const std::string& text, bool style, Axis axis, double* value) const;

 private:
  double inchesPerMillimetre_;
  double widthPercent_ = 0.0;
  double heightPercent_ = 0.0;
  double otherPercent_ = 0.0;
};

// Colours as 0xRRGGBB. "#rgb", "#rrggbb", "rgb(r, g, b)" with integers up
// to 255 or percentages, or one of the SVG colour keywords in any case.
bool parseColor(const std::string& text, bool style, uint32_t* rgb);
// A colour that may be followed by an "icc-color(name, numbers...)"
// specification, which is read and ignored.
bool parseColorWithIcc(const std::string& text, bool style, uint32_t* rgb);

// A fill or stroke value.
struct Paint {
  enum Kind { kNone, kCurrentColor, kInherit, kColor, kReference, kOtherReference };
  Kind kind = kNone;
  uint32_t rgb = 0;
  std::string fragment;    // kReference: the id after "url(#"
  Kind fallback = kNone;   // kReference: kNone, kCurrentColor or kColor
  uint32_t fallbackRgb = 0;
};
bool parsePaint(const std::string& text, bool style, Paint* paint);

// One of the given words exactly (in a style, in any case).
bool isKeyword(const std::string& text, bool style, const char* word);

// A transform list as one matrix (a, b, c, d, e, f): x' = a x + c y + e,
// y' = b x + d y + f, the transforms applied right to left as SVG writes
// them. A list that does not parse as a whole gives nothing.
bool parseTransform(const std::string& text, double matrix[6]);
// Multiplies m by n: the result maps a point through n first, then m.
void multiplyMatrix(const double m[6], const double n[6], double out[6]);

// "x y width height".
bool parseViewBox(const std::string& text, double box[4]);

// preserveAspectRatio: align 0 none, 1..9 xMinYMin, xMidYMin, xMaxYMin,
// xMinYMid, xMidYMid, xMaxYMid, xMinYMax, xMidYMax, xMaxYMax; slice or meet.
bool parseAspectRatio(const std::string& text, int* align, bool* slice);
// The map from a view box onto a viewport of width x height.
void viewBoxTransform(double width, double height, const double box[4], int align, bool slice,
                      double* translateX, double* translateY, double* scaleX, double* scaleY);

// A point list; the points before a fault are kept and the result is false.
bool parsePoints(const std::string& text, std::vector<std::pair<double, double>>* points);

// A style attribute's declarations in order as (name, value), both trimmed;
// a declaration without a value or holding a second ':' is left out.
std::vector<std::pair<std::string, std::string>> styleDeclarations(const std::string& text);

}  // namespace svgvalue
