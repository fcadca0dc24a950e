#include "fileio/BezierImageElement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fileio/ValueElements.h"
#include "std_core/NumberText.h"
#include "std_core/StringFunctions.h"

namespace {

const char* switchText(bool on) { return on ? "1" : "0"; }

std::string pointText(const VectorPoint& point) {
  const float xy[2] = {point.x, point.y};
  return point2DToText(xy);
}

// Two blank-separated numbers; a coordinate that is missing or not a finite
// float reads as 0.
VectorPoint pointFromText(std::string text) {
  const std::string x = popFirstToken(text, false);
  const std::string y = popFirstToken(text, false);
  return VectorPoint{qb::readFloatText(x, 0.0f), qb::readFloatText(y, 0.0f)};
}

double clampUnit(double value) { return std::min(std::max(value, 0.0), 1.0); }

DoubleColor colorAttribute(const std::string& value) {
  std::string text = value;
  const DoubleColor color = colorFromText(text);
  return DoubleColor(clampUnit(color.r), clampUnit(color.g), clampUnit(color.b),
                     clampUnit(color.a));
}

bool switchValue(const std::string& value, bool fallback) {
  return qb::readIntText(value, fallback ? 1 : 0) != 0;
}

// The handles of a smooth node as read: lined up by alignSmoothHandles,
// unless the file shows them lined up already. Six decimals cannot hold
// handles that mirror each other exactly off a grid of powers of two, and
// turning such handles again would move them by more than the last decimal
// on every save; handles whose texts would not change keep the aligned
// floats, as they always did.
void lineUpReadSmoothHandles(VectorNode& node) {
  VectorNode aligned = node;
  alignSmoothHandles(aligned);
  const bool unchangedInFile = pointText(aligned.inHandle) == pointText(node.inHandle) &&
                               pointText(aligned.outHandle) == pointText(node.outHandle);
  if (unchangedInFile || !smoothHandlesLinedUpAsWritten(node)) node = aligned;
}

VectorNode readNode(const XmlNode& element) {
  VectorNode node;
  for (size_t i = 0; i < element.attributeNames.size(); ++i) {
    const std::string& name = element.attributeNames[i];
    const std::string& value = element.attributeValues[i];
    if (name == "inhandle") {
      node.inHandle = pointFromText(value);
      node.continuity = 0;
    } else if (name == "pos") {
      node.pos = pointFromText(value);
    } else if (name == "outhandle") {
      node.outHandle = pointFromText(value);
      node.continuity = 0;
    } else if (name == "continuity") {
      node.continuity = static_cast<uint32_t>(qb::readIntText(value, 0));
    }
  }
  // A smooth node's handles are lined up once the node is complete: done
  // where "continuity" stands, a "pos" after it would leave them off the
  // node's line.
  if (node.continuity == 1) lineUpReadSmoothHandles(node);
  return node;
}

// A finite float written whole; fallback otherwise.
float exactFloat(const std::string& text, float fallback) {
  float value = fallback;
  return qb::parseWholeFloat(text, value) && std::isfinite(value) ? value : fallback;
}

// The stroke width "strokewidth" gives: the integer part of its text.
float integerStrokeWidth(const std::string& text) {
  return static_cast<float>(qb::readIntText(text, 1));
}

VectorShape readShape(const XmlNode& element) {
  VectorShape shape;
  const std::string* exactStrokeWidth = nullptr;
  for (size_t i = 0; i < element.attributeNames.size(); ++i) {
    const std::string& name = element.attributeNames[i];
    const std::string& value = element.attributeValues[i];
    if (name == "isfilled") {
      shape.isFilled = switchValue(value, true);
    } else if (name == "hasstroke") {
      shape.hasStroke = switchValue(value, true);
    } else if (name == "strokewidth") {
      shape.strokeWidth = integerStrokeWidth(value);
    } else if (name == "exactstrokewidth") {
      exactStrokeWidth = &value;
    } else if (name == "fillcolor") {
      shape.fillColor = colorAttribute(value);
    } else if (name == "strokecolor") {
      shape.strokeColor = colorAttribute(value);
    } else if (name == "opacity") {
      shape.opacity = std::min(std::max(exactFloat(value, 1.0f), 0.0f), 1.0f);
    } else if (name == "fillrule") {
      shape.fillRule = qb::readIntText(value, 1);
    }
  }
  if (exactStrokeWidth != nullptr) {
    shape.strokeWidth = exactFloat(*exactStrokeWidth, shape.strokeWidth);
  }
  for (const XmlNode& curveElement : element.children) {
    if (curveElement.name != "curve") continue;
    VectorCurve curve;
    curve.isClosed = switchValue(curveElement.getAttribute("isclosed", ""), false);
    for (const XmlNode& nodeElement : curveElement.children) {
      if (nodeElement.name == "node") curve.nodes.push_back(readNode(nodeElement));
    }
    shape.curves.push_back(std::move(curve));
  }
  return shape;
}

}  // namespace

void alignSmoothHandles(VectorNode& node) {
  if (node.inHandle == node.pos || node.outHandle == node.pos) return;
  const float ax = node.inHandle.x - node.pos.x, ay = node.inHandle.y - node.pos.y;
  const float bx = node.outHandle.x - node.pos.x, by = node.outHandle.y - node.pos.y;
  // Handles already on one line through pos, pointing apart, are lined up:
  // d would be b / |b| again, but computed in float it moves them by a few
  // units in the last place, on every reading of the same file.
  if (ax * by == ay * bx && ax * bx + ay * by < 0.0f) return;
  const float la = std::sqrt(ax * ax + ay * ay);
  const float lb = std::sqrt(bx * bx + by * by);
  float dx = bx / lb - ax / la;
  float dy = by / lb - ay / la;
  const float ld = std::sqrt(dx * dx + dy * dy);
  if (!(ld > 0.0f) || !std::isfinite(ld)) return;
  dx /= ld;
  dy /= ld;
  node.inHandle = VectorPoint{node.pos.x - la * dx, node.pos.y - la * dy};
  node.outHandle = VectorPoint{node.pos.x + lb * dx, node.pos.y + lb * dy};
}

bool smoothHandlesLinedUpAsWritten(const VectorNode& node) {
  const double px = node.pos.x, py = node.pos.y;
  const double ax = node.inHandle.x - px, ay = node.inHandle.y - py;
  const double bx = node.outHandle.x - px, by = node.outHandle.y - py;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la == 0.0 || lb == 0.0) return true;  // nothing to line up
  const double largest =
      std::max({std::fabs(px), std::fabs(py), std::fabs(double(node.inHandle.x)),
                std::fabs(double(node.inHandle.y)), std::fabs(double(node.outHandle.x)),
                std::fabs(double(node.outHandle.y))});
  // Per coordinate the text is off the float by 0.5e-6 at most and reads back
  // to the nearest float (half a unit in the last place); handles lined up
  // in float arithmetic are off a line by a few such units. A handle vector,
  // a difference of two points, is thus off by at most 2 x that per
  // component, sqrt(2) x 2 x that in length.
  const double perCoordinate = 0.5e-6 + 4.0 * largest * 0x1p-24;
  const double slack = 2.0 * std::sqrt(2.0) * perCoordinate;
  // A vector of length l moved by at most s turns by at most asin(s / l)
  // (any angle once s >= l): the handles could have been lined up when the
  // angle between a and -b is within the two turns together.
  const auto turn = [slack](double length) { return std::asin(std::min(1.0, slack / length)); };
  const double angle = std::atan2(std::fabs(ax * by - ay * bx), -(ax * bx + ay * by));
  return angle <= turn(la) + turn(lb);
}

void writeBezierImageElement(XmlNode& frame, const VectorShape& shape) {
  frame.children.emplace_back("bezierimage", "");
  if (shape.curves.empty()) return;
  XmlNode& bezierimage = frame.children.back();
  bezierimage.children.emplace_back("shape", "");
  XmlNode& element = bezierimage.children.back();
  element.setAttribute("isfilled", switchText(shape.isFilled));
  element.setAttribute("hasstroke", switchText(shape.hasStroke));
  const std::string strokeWidth = qb::formatDouble(shape.strokeWidth);
  element.setAttribute("strokewidth", strokeWidth);
  element.setAttribute("fillcolor", colorToText(shape.fillColor));
  element.setAttribute("strokecolor", colorToText(shape.strokeColor));
  // The rest only where the shape differs from what a shape without them
  // reads as. "strokewidth" reads back as its integer part, as it always
  // has: a width that reading would change is also given exactly, whether
  // its text shows it ("2.500000", "-0.000000") or not (a width below
  // 0.0000005 is written "0.000000").
  const float readBack = integerStrokeWidth(strokeWidth);
  if (std::isfinite(shape.strokeWidth) &&
      (readBack != shape.strokeWidth || qb::formatDouble(readBack) != strokeWidth)) {
    element.setAttribute("exactstrokewidth", qb::formatFloatExact(shape.strokeWidth));
  }
  if (shape.opacity != 1.0f && std::isfinite(shape.opacity)) {
    element.setAttribute("opacity", qb::formatFloatExact(shape.opacity));
  }
  if (shape.fillRule != 1) element.setAttribute("fillrule", qb::formatInt(shape.fillRule));
  for (const VectorCurve& curve : shape.curves) {
    element.children.emplace_back("curve", "");
    XmlNode& curveElement = element.children.back();
    curveElement.setAttribute("isclosed", switchText(curve.nodes.size() >= 2 && curve.isClosed));
    for (const VectorNode& node : curve.nodes) {
      curveElement.children.emplace_back("node", "");
      XmlNode& nodeElement = curveElement.children.back();
      nodeElement.setAttribute("inhandle", pointText(node.inHandle));
      nodeElement.setAttribute("pos", pointText(node.pos));
      nodeElement.setAttribute("outhandle", pointText(node.outHandle));
      nodeElement.setAttribute("continuity", qb::formatInt(node.continuity));
    }
  }
}

std::vector<VectorShape> readBezierImageElement(const XmlNode& bezierimage) {
  std::vector<VectorShape> shapes;
  for (const XmlNode& child : bezierimage.children) {
    if (child.name == "shape") shapes.push_back(readShape(child));
  }
  return shapes;
}
