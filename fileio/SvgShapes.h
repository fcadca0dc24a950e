#pragma once
// SVG files read as flat lists of filled and stroked shapes: every drawable
// element in document order, its paths as absolute cubic segments in the
// picture's own coordinates (every transform and the viewBox applied).
//
// The file is untrusted: its size is checked before it is read, the element
// nesting is limited (kMaxSvgDepth), no external entity or DTD is ever
// loaded, internal entities expand to a few thousand characters at most, and
// XML that is not well-formed is a refusal, never a crash. Text, images,
// <use> and style sheets are not read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "std_core/FloatPoint.h"

// The deepest element nesting a file may have; deeper files are refused.
constexpr int kMaxSvgDepth = 256;
// The largest file read, in bytes.
constexpr uint64_t kMaxSvgFileBytes = uint64_t(64) << 20;

struct SvgGradientStop {
  uint32_t color = 0;  // red in the lowest byte, then green, blue, alpha
  float offset = 0.0f;
};

struct SvgPaint {
  static constexpr int kNone = 0;
  static constexpr int kColor = 1;
  static constexpr int kLinearGradient = 2;
  static constexpr int kRadialGradient = 3;
  int type = kNone;
  uint32_t color = 0;  // kColor: red in the lowest byte, alpha from the paint's opacity
  std::vector<SvgGradientStop> stops;  // gradients, in document order
};

// A start point followed by three points (first control point, second
// control point, end point) per cubic segment. A closed path ends with a
// straight segment back to its start, of length zero when it had already
// returned there.
struct SvgPath {
  bool closed = false;
  std::vector<FloatPoint> points;
};

struct SvgShape {
  SvgPaint fill;
  SvgPaint stroke;
  float opacity = 1.0f;      // the element's and every ancestor's, multiplied
  float strokeWidth = 1.0f;  // scaled by the element's transform; finite
  float miterLimit = 4.0f;   // finite
  int fillRule = 0;          // 0 non-zero, 1 even-odd
  bool visible = true;       // false for display none or visibility hidden
  std::vector<SvgPath> paths;
};

struct SvgImage {
  // From the root's width and height, else its viewBox. A size in percent
  // has no viewport to be a share of: with a viewBox it counts as absent,
  // without one it is a share of 500 x 500.
  float width = 0.0f;
  float height = 0.0f;
  std::vector<SvgShape> shapes;  // document order; shapes in <defs> are not drawn
};

// Reads the file at path. False, with image emptied, when the file cannot
// be read, is too large, is not well-formed XML, has no <svg> root or nests
// deeper than kMaxSvgDepth. Shapes with a coordinate that is not finite are
// left out, as are paths of a lone point and shapes without paths.
bool parseSvgShapes(const std::string& path, SvgImage* image);
// The same on the bytes of a file.
bool parseSvgShapes(const char* bytes, size_t size, SvgImage* image);
