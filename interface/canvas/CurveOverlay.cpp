/*
 * Turns the curve tool's state into the primitives the overlay paints, and finds the screen box
 * that changed between two such lists. OverlayBuilder appends primitives in drawing order and
 * drops those out of the rasteriser's range or outside the widget area, but it still tracks the
 * pen and fill the painter would hold, because the split marker reuses them. curveOverlayItems
 * runs one builder over every curve and node. curveOverlayHoverItems rebuilds only the active
 * node, then replays the last node to get back that painter state.
 */
#include "interface/canvas/CurveOverlay.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many widget pixels Qt's fixed-point rasteriser overflows.
constexpr float kFarCoordinate = 16777216.0f;  // 2^24
// Margins: primitives this far outside the widget still count; pen width
// and antialiasing reach this far beyond a primitive's points.
constexpr int kAreaMargin = 16;
constexpr float kPenReach = 2.0f;

// Also false for NaN, because any comparison with NaN fails, so a NaN coordinate counts as far and
// its primitive is left out.
bool near(float v) { return std::fabs(v) <= kFarCoordinate; }

// Builds primitives in drawing order, keeping the pen and fill the painter
// holds after each one (the split marker takes them), whether or not the
// primitive is left out.
class OverlayBuilder {
 public:
  OverlayBuilder(const CurveOverlayState& s, std::vector<CurveOverlayItem>* out)
      : s_(s), out_(out), reach_(s.area.adjusted(-kAreaMargin, -kAreaMargin, kAreaMargin, kAreaMargin)) {}

  // Continues from the painter state another builder reached.
  void takePainterState(const OverlayBuilder& o) {
    pen_ = o.pen_;
    fill_ = o.fill_;
  }

  // Index in the output of the pushed item, or -1 when it is left out.
  int push(CurveOverlayItem item, float x0, float y0, float x1, float y1, bool setsFill) {
    // Pen and fill are taken before any culling, so the tracked painter state matches drawing the
    // full list even when this item is dropped; with setsFill false the fill stays as it was.
    pen_ = item.pen;
    if (setsFill) fill_ = item.fill;
    if (!near(x0) || !near(y0) || !near(x1) || !near(y1)) return -1;
    // Example: a circle of radius 5 at (10, 10) gives corners (5, 5) and (15, 15), widened by
    // kPenReach to (3, 3) and (17, 17), so its box is x 3, y 3, 14 by 14 pixels.
    const QRectF points(QPointF(x0 - kPenReach, y0 - kPenReach),
                        QPointF(x1 + kPenReach, y1 + kPenReach));
    item.box = points.toAlignedRect();
    if (!item.box.intersects(reach_)) return -1;
    out_->push_back(item);
    return static_cast<int>(out_->size()) - 1;
  }
  int pushPoints(CurveOverlayItem item, int count, bool setsFill) {
    float x0 = item.p[0].x, x1 = x0, y0 = item.p[0].y, y1 = y0;
    for (int i = 1; i < count; ++i) {
      x0 = std::min(x0, item.p[i].x);
      x1 = std::max(x1, item.p[i].x);
      y0 = std::min(y0, item.p[i].y);
      y1 = std::max(y1, item.p[i].y);
    }
    return push(item, x0, y0, x1, y1, setsFill);
  }
  int circle(VectorPoint centre, float radius, CurveOverlayPen pen, CurveOverlayFill fill) {
    CurveOverlayItem item;
    item.shape = CurveOverlayShape::Circle;
    item.pen = pen;
    item.fill = fill;
    item.p[0] = centre;
    item.size = radius;
    return push(item, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius,
                true);
  }

  // Reads nodes[0], so the curve needs at least one node; the item is culled by the box from
  // curveControlBox, and it sets the tracked fill to None.
  void curveLine(int64_t c, const VectorCurve& curve) {
    const size_t n = curve.nodes.size();
    CurveOverlayItem item;
    item.shape = CurveOverlayShape::CurveLine;
    item.curve = c;
    item.pen = CurveOverlayPen::Outline;
    item.fill = CurveOverlayFill::None;
    // A closed curve starts at its last node and first runs the closing
    // segment.
    item.p[0] = curve.isClosed && n >= 2 ? curve.nodes[n - 1].pos : curve.nodes[0].pos;
    const CurveBox box = curveControlBox(curve);
    push(item, box.minX, box.minY, box.maxX, box.maxY, true);
  }

  struct NodeItems {
    int marker = -1, inHandle = -1, outHandle = -1;
  };
  // Node i's marker and visible handles; marks holds the curve's selected
  // nodes (empty: none).
  NodeItems node(int64_t c, const VectorCurve& curve, int64_t i, const std::vector<char>& marks) {
    NodeItems made;
    const int64_t n = static_cast<int64_t>(curve.nodes.size());
    const VectorNode& nd = curve.nodes[static_cast<size_t>(i)];
    const bool hasMarks = !marks.empty();
    // When marks is not empty it has one entry per node, as SelectedNodeLookup::marksFor fills it,
    // so any k from 0 to n - 1 is a valid index.
    auto selected = [&](int64_t k) { return hasMarks && marks[static_cast<size_t>(k)] != 0; };
    const bool activeCurve = s_.activeCurve == c;
    const CurveOverlayPen markerPen =
        activeCurve && s_.activeIndex == i ? CurveOverlayPen::Active : CurveOverlayPen::Outline;
    const CurveOverlayFill markerFill =
        selected(i) ? CurveOverlayFill::Selected : CurveOverlayFill::Plain;
    const float r = s_.nodeRadius;
    // A node with nonzero continuity and at least one handle off its position draws as a circle;
    // every other node draws as a square.
    if (nd.continuity != 0 && (nd.inHandle != nd.pos || nd.outHandle != nd.pos)) {
      made.marker = circle(nd.pos, r, markerPen, markerFill);
    } else {
      CurveOverlayItem square;
      square.shape = CurveOverlayShape::Square;
      square.pen = markerPen;
      square.fill = markerFill;
      square.size = 2.0f * r;
      // The top-left is truncated to whole pixels: a node at (12.7, 8.2) with radius 5 gives (7,
      // 3) and side 10. When the square is skipped, pen and fill still change as push would change
      // them.
      if (near(nd.pos.x) && near(nd.pos.y)) {
        const VectorPoint tl{std::trunc(nd.pos.x - r), std::trunc(nd.pos.y - r)};
        square.p[0] = tl;
        made.marker = push(square, tl.x, tl.y, tl.x + square.size, tl.y + square.size, true);
      } else {
        // Left out, but the painter would hold its pen and fill.
        pen_ = markerPen;
        fill_ = markerFill;
      }
    }
    // A handle shows when its node or the neighbour on that side is selected, with wrap-around:
    // with n = 4, node 0's in-handle also shows for node 3. A handle lying on its node never
    // shows.
    const bool inVisible =
        (selected(i) || selected((i + n - 1) % n)) && nd.inHandle != nd.pos;
    const bool outVisible = (selected(i) || selected((i + 1) % n)) && nd.outHandle != nd.pos;
    // The line passes setsFill false, so it changes only the pen. Only the circle's index is
    // returned, and culling the line does not hide the circle.
    auto handle = [&](const VectorPoint& h, int64_t index) {
      CurveOverlayItem line;
      line.shape = CurveOverlayShape::Line;
      line.pen = CurveOverlayPen::Outline;
      line.p[0] = nd.pos;
      line.p[1] = h;
      pushPoints(line, 2, false);
      const CurveOverlayPen pen = activeCurve && s_.activeIndex == index ? CurveOverlayPen::Active
                                                                         : CurveOverlayPen::Outline;
      return circle(h, s_.handleRadius, pen, CurveOverlayFill::Plain);
    };
    // Handle indices follow the CurveNodeRef encoding (n + i for in, 2n + i for out), so
    // activeIndex can mark a handle as active.
    if (inVisible) made.inHandle = handle(nd.inHandle, n + i);
    if (outVisible) made.outHandle = handle(nd.outHandle, 2 * n + i);
    return made;
  }

  // The split marker, with the pen and fill the painter holds now.
  void splitMarker() {
    // Takes pen_ and fill_ as the last primitive left them, whether it was pushed or skipped, so
    // it must run after every node.
    const std::vector<VectorCurve>& curves = *s_.curves;
    if (s_.state != CURVE_SPLIT || s_.splitCurve < 0 ||
        s_.splitCurve >= static_cast<int64_t>(curves.size()) || !std::isfinite(s_.splitParameter))
      return;
    const VectorCurve& curve = curves[static_cast<size_t>(s_.splitCurve)];
    if (curve.nodes.empty()) return;
    circle(curvePointAt(curve, s_.splitParameter), s_.nodeRadius, pen_, fill_);
  }

  // The cubic from the selected end to the pointer (extending) or to the
  // active end (connecting).
  void preview() {
    const std::vector<VectorCurve>& curves = *s_.curves;
    const std::vector<CurveNodeRef>& selection = *s_.selection;
    if (selection.size() != 1) return;
    const CurveNodeRef& ref = selection[0];
    if (ref.curve < 0 || ref.curve >= static_cast<int64_t>(curves.size())) return;
    const VectorCurve& curve = curves[static_cast<size_t>(ref.curve)];
    const int64_t n = static_cast<int64_t>(curve.nodes.size());
    if (ref.node < 0 || ref.node >= n) return;
    const VectorNode& from = curve.nodes[static_cast<size_t>(ref.node)];
    CurveOverlayItem cubic;
    cubic.shape = CurveOverlayShape::Cubic;
    cubic.pen = CurveOverlayPen::Outline;
    cubic.fill = CurveOverlayFill::None;
    const VectorPoint pointer{static_cast<float>(s_.mousePos.x()),
                              static_cast<float>(s_.mousePos.y())};
    if (s_.state == CURVE_EXTEND) {
      // Only an end node extends. Node 0 of a curve with two or more nodes leaves along its
      // in-handle, and the last node leaves along its out-handle; a one-node curve takes the
      // out-handle branch. Both far controls sit on the pointer.
      if (ref.node == 0 && n >= 2) {
        cubic.p[0] = from.pos;
        cubic.p[1] = from.inHandle;
      } else if (ref.node == n - 1) {
        cubic.p[0] = from.pos;
        cubic.p[1] = from.outHandle;
      } else {
        return;
      }
      cubic.p[2] = cubic.p[3] = pointer;
    } else if (s_.state == CURVE_CONNECT) {
      if (s_.activeCurve < 0 || s_.activeCurve >= static_cast<int64_t>(curves.size())) return;
      const VectorCurve& other = curves[static_cast<size_t>(s_.activeCurve)];
      if (s_.activeIndex < 0 || s_.activeIndex >= static_cast<int64_t>(other.nodes.size())) return;
      const VectorNode& to = other.nodes[static_cast<size_t>(s_.activeIndex)];
      cubic.p[0] = from.pos;
      // Node 0 leaves by its in-handle and enters through the target's out-handle; any other node
      // uses its out-handle and the target's in-handle. activeIndex is read as a node index here,
      // so a handle index shows nothing.
      cubic.p[1] = ref.node != 0 ? from.outHandle : from.inHandle;
      cubic.p[2] = ref.node != 0 ? to.inHandle : to.outHandle;
      cubic.p[3] = to.pos;
    } else {
      return;
    }
    pushPoints(cubic, 4, true);
  }

 private:
  const CurveOverlayState& s_;
  std::vector<CurveOverlayItem>* out_;
  QRect reach_;
  CurveOverlayPen pen_ = CurveOverlayPen::Outline;
  CurveOverlayFill fill_ = CurveOverlayFill::None;
};

}  // namespace

// Every field counts, box included, so changedOverlayBox treats any difference in drawing or
// extent as a change.
bool CurveOverlayItem::operator==(const CurveOverlayItem& o) const {
  return shape == o.shape && pen == o.pen && fill == o.fill && curve == o.curve &&
         p[0] == o.p[0] && p[1] == o.p[1] && p[2] == o.p[2] && p[3] == o.p[3] && size == o.size &&
         box == o.box;
}

// The selection is sorted once for all curves. A curve with no selected node gets cleared marks,
// so node() sees no selection at all rather than a vector of zeros.
std::vector<CurveOverlayItem> curveOverlayItems(const CurveOverlayState& s) {
  std::vector<CurveOverlayItem> items;
  OverlayBuilder build(s, &items);
  const SelectedNodeLookup selected(*s.selection);
  std::vector<char> marks;
  const std::vector<VectorCurve>& curves = *s.curves;
  for (size_t c = 0; c < curves.size(); ++c) {
    const VectorCurve& curve = curves[c];
    const int64_t n = static_cast<int64_t>(curve.nodes.size());
    if (n == 0) continue;
    // While dragging, curve lines are left out, but markers and handles are still built.
    if (!s.dragging) build.curveLine(static_cast<int64_t>(c), curve);
    if (!selected.marksFor(static_cast<int64_t>(c), n, marks)) marks.clear();
    for (int64_t i = 0; i < n; ++i) build.node(static_cast<int64_t>(c), curve, i, marks);
  }
  build.splitMarker();
  build.preview();
  return items;
}

std::vector<CurveOverlayItem> curveOverlayHoverItems(const CurveOverlayState& s) {
  std::vector<CurveOverlayItem> items;
  std::vector<CurveOverlayItem> scratch;
  const SelectedNodeLookup selected(*s.selection);
  std::vector<char> marks;
  const std::vector<VectorCurve>& curves = *s.curves;
  // The active node's marker or handle circle.
  if (s.activeCurve >= 0 && s.activeCurve < static_cast<int64_t>(curves.size())) {
    const VectorCurve& curve = curves[static_cast<size_t>(s.activeCurve)];
    const int64_t n = static_cast<int64_t>(curve.nodes.size());
    if (n > 0 && s.activeIndex >= 0 && s.activeIndex < 3 * n) {
      if (!selected.marksFor(s.activeCurve, n, marks)) marks.clear();
      OverlayBuilder build(s, &scratch);
      // activeIndex % n picks the node and its range picks the item: with n = 4, activeIndex 6 is
      // node 2's in-handle (4 <= 6 < 8). pick is -1 when that item was culled or hidden, and then
      // nothing is added.
      const auto made = build.node(s.activeCurve, curve, s.activeIndex % n, marks);
      const int pick = s.activeIndex < n       ? made.marker
                       : s.activeIndex < 2 * n ? made.inHandle
                                               : made.outHandle;
      if (pick >= 0) items.push_back(scratch[static_cast<size_t>(pick)]);
    }
  }
  // The split marker takes the pen and fill of the last node drawn.
  OverlayBuilder build(s, &items);
  // Rebuilds only the last node of the last curve with nodes. That node's marker or handle circle
  // sets both pen and fill last, so the state matches the full list just before its split marker.
  // With no such curve, the default Outline pen and None fill stay, just as in the full list.
  for (size_t c = curves.size(); c-- > 0;) {
    const VectorCurve& curve = curves[c];
    const int64_t n = static_cast<int64_t>(curve.nodes.size());
    if (n == 0) continue;
    if (!selected.marksFor(static_cast<int64_t>(c), n, marks)) marks.clear();
    scratch.clear();
    OverlayBuilder last(s, &scratch);
    last.node(static_cast<int64_t>(c), curve, n - 1, marks);
    build.takePainterState(last);
    break;
  }
  build.splitMarker();
  build.preview();
  return items;
}

QRect changedOverlayBox(const std::vector<CurveOverlayItem>& before,
                        const std::vector<CurveOverlayItem>& after) {
  // Starts as a null QRect, so the result stays null when both lists hold the same items; uniting
  // a null rectangle with another gives the other.
  QRect changed;
  // A linear search per item, so the cost grows with the product of the list sizes. An item counts
  // as held whatever its position or how often it appears.
  auto holds = [](const std::vector<CurveOverlayItem>& list, const CurveOverlayItem& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  };
  for (const CurveOverlayItem& item : before) {
    if (!holds(after, item)) changed |= item.box;
  }
  for (const CurveOverlayItem& item : after) {
    if (!holds(before, item)) changed |= item.box;
  }
  return changed;
}
