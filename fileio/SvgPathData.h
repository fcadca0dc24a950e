#pragma once
// SVG path data ("M 10 10 h 5 q ... z") read into absolute drawing commands:
// relative coordinates added to the current point, H and V as lines, the
// shorthand curves (S, T) with their reflected control points, quadratics
// as the equal cubics (control points at two thirds towards the quadratic's
// control point). Arcs are passed on as arcs.
//
// Commands are handed on as soon as each is read, so a fault in the data
// keeps everything before it, as SVG asks.

#include <string>

class SvgPathSink {
 public:
  virtual ~SvgPathSink() = default;
  virtual void moveTo(double x, double y) = 0;
  virtual void lineTo(double x, double y) = 0;
  virtual void cubicTo(double x1, double y1, double x2, double y2, double x, double y) = 0;
  virtual void arcTo(double rx, double ry, double rotation, bool largeArc, bool sweep, double x,
                     double y) = 0;
  virtual void closePath() = 0;
};

// True when the whole text was path data; false when it stopped at a fault.
bool parseSvgPathData(const std::string& text, SvgPathSink* sink);
