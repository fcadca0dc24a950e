/*
 * Turns parsed SVG shapes into the program's vector shapes and fits them into a document as one
 * group layer. Each path becomes a curve by reading its points three per cubic segment and then
 * straightening nodes whose handles lie on one line, and each paint becomes one opaque colour.
 * svgPictureSizeUsable guards the divisions in proposeSvgDocumentSize and placeSvgPicture.
 * buildPlacedSvgGroupLayer places every shape, builds the group through buildSvgGroupLayer,
 * refuses any non-finite coordinate, bound or pivot, and only then pads every layer to the
 * document's frame count.
 */
#include "fileio/SvgVectorShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "document/DocumentLayer.h"
#include "document/FrameImageDataVector.h"
#include "std_core/GrowString.h"

namespace {

struct Vec {
  double x = 0.0;
  double y = 0.0;
};

// Both coordinates are widened to double before subtracting, so the difference of two large floats
// neither rounds nor overflows.
Vec operator-(const VectorPoint& a, const VectorPoint& b) {
  return Vec{double(a.x) - b.x, double(a.y) - b.y};
}
double length(const Vec& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec normalized(const Vec& v) {
  const double l = length(v);
  // A zero vector stays zero instead of dividing by zero.
  return l > 0.0 ? Vec{v.x / l, v.y / l} : Vec{};
}

// A node whose handles point in opposite directions along one line:
// a = in - pos and b = pos - out point the same way, so their cosine is 1.
// The node becomes smooth and its handles are put exactly on the line
//   d = normalize(normalize(out - pos) - normalize(in - pos)),
// in = pos - d |in - pos|, out = pos + d |out - pos| (lengths kept).
void smoothIfAligned(VectorNode* node) {
  // A handle on the node or both handles at one point give no direction, so the node is left as it
  // is.
  if (node->inHandle == node->outHandle || node->inHandle == node->pos ||
      node->outHandle == node->pos) {
    return;
  }
  const Vec a = node->inHandle - node->pos;
  const Vec b = node->pos - node->outHandle;
  const double la = length(a);
  const double lb = length(b);
  // Written negated so that NaN lengths also return.
  if (!(la > 0.0) || !(lb > 0.0)) return;
  // Example: in = (-2, 0) and out = (3, 0) around pos (0, 0) give a = (-2, 0) and b = (-3, 0), so
  // the cosine is 1 and the node is smoothed.
  if ((a.x * b.x + a.y * b.y) / (la * lb) < kSmoothNodeCosine) return;
  const Vec toOut = normalized(node->outHandle - node->pos);
  const Vec toIn = normalized(node->inHandle - node->pos);
  // For the example above, toOut = (1, 0) and toIn = (-1, 0), so d = (1, 0); the handles become
  // (-2, 0) and (3, 0).
  const Vec d = normalized(Vec{toOut.x - toIn.x, toOut.y - toIn.y});
  node->continuity = 1;
  node->inHandle = VectorPoint{static_cast<float>(node->pos.x - d.x * la),
                               static_cast<float>(node->pos.y - d.y * la)};
  node->outHandle = VectorPoint{static_cast<float>(node->pos.x + d.x * lb),
                                static_cast<float>(node->pos.y + d.y * lb)};
}

VectorCurve curveFromPath(const SvgPath& path) {
  VectorCurve curve;
  curve.isClosed = path.closed;
  const std::vector<FloatPoint>& p = path.points;
  const size_t count = p.size();
  // Points run pos, c1, c2, pos, c1, c2, …, end. With 7 points, i takes the values 0 and 3 and
  // stops at 6, since a node needs a following out-handle.
  for (size_t i = 0; i + 1 < count; i += 3) {
    VectorNode node;
    node.pos = p[i];
    node.outHandle = p[i + 1];
    // The first node has no previous segment, so its in-handle sits on the node.
    node.inHandle = i == 0 ? p[i] : p[i - 1];
    curve.nodes.push_back(node);
  }
  // Fewer than two points give no node; returning here also keeps p[count - 2] below in range.
  if (curve.nodes.empty()) return curve;
  if (path.closed) {
    // The closing segment of a path that had returned to its start has
    // length zero: its start node duplicates the first.
    if (curve.nodes.size() > 1 && curve.nodes.front().pos == curve.nodes.back().pos) {
      // The dropped node's in-handle is the control point that led back to the start. Continuity
      // stays 0 unless the smoothing pass finds the new pair aligned.
      curve.nodes.front().inHandle = curve.nodes.back().inHandle;
      curve.nodes.front().continuity = 0;
      curve.nodes.pop_back();
    }
  } else {
    // With 7 points, the end node sits at p[6] with its in-handle at p[5].
    VectorNode last;
    last.pos = p[count - 1];
    last.inHandle = p[count - 2];
    last.outHandle = p[count - 1];
    curve.nodes.push_back(last);
  }
  // This runs after the closing merge so the first node is judged with its final in-handle.
  for (VectorNode& node : curve.nodes) smoothIfAligned(&node);
  return curve;
}

// Red is in the low byte: 0x0000FF gives red 1.0 and blue 0.0.
double channel(uint32_t color, int shift) { return double((color >> shift) & 0xFF) / 255.0; }

DoubleColor paintColor(const SvgPaint& paint) {
  if (paint.type == SvgPaint::kColor) {
    return DoubleColor(channel(paint.color, 0), channel(paint.color, 8), channel(paint.color, 16),
                       1.0);
  }
  // Stops are averaged with equal weight: one red and one blue stop give (0.5, 0, 0.5).
  if ((paint.type == SvgPaint::kLinearGradient || paint.type == SvgPaint::kRadialGradient) &&
      !paint.stops.empty()) {
    double r = 0.0, g = 0.0, b = 0.0;
    for (const SvgGradientStop& stop : paint.stops) {
      r += channel(stop.color, 0);
      g += channel(stop.color, 8);
      b += channel(stop.color, 16);
    }
    const double n = double(paint.stops.size());
    return DoubleColor(r / n, g / n, b / n, 1.0);
  }
  // No paint, or a gradient without stops, gives black. Every result is opaque.
  return DoubleColor(0.0, 0.0, 0.0, 1.0);
}

void placePoint(VectorPoint* p, const SvgPlacement& placement) {
  p->x = p->x * placement.scale + placement.offsetX;
  p->y = p->y * placement.scale + placement.offsetY;
}

}  // namespace

VectorShape vectorShapeFromSvgShape(const SvgShape& shape) {
  VectorShape out;
  for (const SvgPath& path : shape.paths) out.curves.push_back(curveFromPath(path));
  out.isFilled = shape.fill.type != SvgPaint::kNone;
  out.hasStroke = shape.stroke.type != SvgPaint::kNone;
  // The fill colour is computed even when the shape is not filled; it is black then.
  out.fillColor = paintColor(shape.fill);
  // Without a stroke, the stroke colour keeps VectorShape's default.
  if (out.hasStroke) out.strokeColor = paintColor(shape.stroke);
  out.strokeWidth = shape.strokeWidth;
  out.opacity = shape.opacity;
  out.miterLimit = shape.miterLimit;
  out.fillRule = shape.fillRule;
  return out;
}

bool svgPictureSizeUsable(float width, float height) {
  // NaN fails both comparisons, so it is refused.
  auto usable = [](float side) { return side >= 1.0f && side < 2147483520.0f; };
  return usable(width) && usable(height);
}

void proposeSvgDocumentSize(int width, int height, int* proposedWidth, int* proposedHeight) {
  // Widened so h * box cannot overflow int.
  const int64_t w = width;
  const int64_t h = height;
  const int64_t box = kSvgProposalBox;
  int64_t fitW = box;
  // For 1000 x 500: fitW = 256, fitH = 128, proposed 256 x 128. For 500 x 1000, fitH = 512 exceeds
  // the box, giving 128 x 256.
  int64_t fitH = h * box / w;
  if (fitH > box) {
    fitW = w * box / h;
    fitH = box;
  }
  // A picture more than kSvgProposalBox times wider than tall (or taller
  // than wide) truncates its short side to 0: a document needs 1.
  fitW = std::max<int64_t>(fitW, 1);
  fitH = std::max<int64_t>(fitH, 1);
  const bool tiny = w <= kSvgTinySide && h <= kSvgTinySide;
  // A large picture is shrunk and a tiny one grown. One in between keeps its size: 100 x 50 stays
  // 100 x 50, but 10 x 5 becomes 256 x 128.
  if (fitW <= w || tiny) {
    *proposedWidth = static_cast<int>(fitW);
    *proposedHeight = static_cast<int>(fitH);
  } else {
    *proposedWidth = width;
    *proposedHeight = height;
  }
}

SvgPlacement placeSvgPicture(float width, float height, int targetWidth, int targetHeight) {
  const float sx = float(targetWidth) / width;
  const float sy = float(targetHeight) / height;
  SvgPlacement placement;
  // For 100 x 50 into 256 x 256: sx = 2.56 and sy = 5.12, so scale is 2.56 and offsetY = (256 -
  // 128) / 2 = 64.
  if (sy >= sx) {
    placement.scale = sx;
    placement.offsetY = (float(targetHeight) - sx * height) * 0.5f;
  } else {
    placement.scale = sy;
    placement.offsetX = (float(targetWidth) - sy * width) * 0.5f;
  }
  return placement;
}

void placeVectorShape(VectorShape* shape, const SvgPlacement& placement) {
  for (VectorCurve& curve : shape->curves) {
    for (VectorNode& node : curve.nodes) {
      placePoint(&node.pos, placement);
      placePoint(&node.inHandle, placement);
      placePoint(&node.outHandle, placement);
    }
  }
  shape->strokeColor = DoubleColor(1.0, 1.0, 1.0, 1.0);
  shape->fillColor.a = 1.0;
}

DocumentLayer* buildSvgGroupLayer(const std::vector<VectorShape>& shapes, const std::string& name) {
  // The group's own frame holds an empty vector shape.
  auto* group = new DocumentLayer(new FrameImageDataVector(VectorShape()), GrowString(name.c_str()));
  double sumX = 0.0;
  double sumY = 0.0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const std::string childName = "Shape " + std::to_string(i);
    auto* child = new DocumentLayer(new FrameImageDataVector(shapes[i]),
                                    GrowString(childName.c_str()));
    group->insertChild(child, -1);
    // Bounds are read after the child is inserted.
    const Float3 lo = child->getContentMin();
    const Float3 hi = child->getContentMax();
    // Each child's centre is the midpoint of its content box, summed in double.
    sumX += (double(lo.x) + hi.x) * 0.5;
    sumY += (double(lo.y) + hi.y) * 0.5;
  }
  // Without shapes, the pivot keeps its default, which avoids dividing by zero.
  if (!shapes.empty()) {
    group->pivot.x = static_cast<float>(sumX / double(shapes.size()));
    group->pivot.y = static_cast<float>(sumY / double(shapes.size()));
  }
  group->customPivot = true;
  return group;
}

namespace {

bool finitePoint(const VectorPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finiteBounds(const Float3& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finiteNodes(const VectorShape& shape) {
  for (const VectorCurve& curve : shape.curves) {
    for (const VectorNode& node : curve.nodes) {
      if (!finitePoint(node.pos) || !finitePoint(node.inHandle) || !finitePoint(node.outHandle)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Shapes arrive by value, so placing them leaves the caller's list unchanged.
DocumentLayer* buildPlacedSvgGroupLayer(std::vector<VectorShape> shapes, float width, float height,
                                        int targetWidth, int targetHeight, int frameCount,
                                        const std::string& name) {
  const SvgPlacement placement = placeSvgPicture(width, height, targetWidth, targetHeight);
  for (VectorShape& shape : shapes) {
    placeVectorShape(&shape, placement);
    // Returning here happens before any layer is allocated.
    if (!finiteNodes(shape)) return nullptr;
  }
  // Finite nodes can still give infinite bounds: the curve samples add two
  // products of coordinates near the float limit.
  std::unique_ptr<DocumentLayer> group(buildSvgGroupLayer(shapes, name));
  // From here on, the unique_ptr frees the group and its children on every early return.
  if (!std::isfinite(group->pivot.x) || !std::isfinite(group->pivot.y)) return nullptr;
  for (int i = 0; i < group->children.count; ++i) {
    const DocumentLayer* child = group->children[i];
    if (!finiteBounds(child->getContentMin()) || !finiteBounds(child->getContentMax())) {
      return nullptr;
    }
  }
  // Index -1 stands for the group itself, so the group and each child reach frameCount.
  for (int i = -1; i < group->children.count; ++i) {
    DocumentLayer* layer = i < 0 ? group.get() : group->children[i];
    while (layer->frames.count < frameCount) layer->insertFrame(-1);
  }
  // Ownership passes to the caller only after every check has passed.
  return group.release();
}
