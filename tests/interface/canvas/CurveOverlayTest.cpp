#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "interface/canvas/CurveOverlay.h"
#include "tests/interface/canvas/CurveTestSupport.h"

namespace {

using qbtest::curveNode;

using Shape = CurveOverlayShape;
using Pen = CurveOverlayPen;
using Fill = CurveOverlayFill;

// Nodes along a row, 40 apart from x = 40, each with its handles 10 to
// either side.
VectorCurve row(int count, float y, bool closed = false) {
  VectorCurve c;
  for (int i = 0; i < count; ++i) {
    const float x = 40.0f * static_cast<float>(i + 1);
    c.nodes.push_back(curveNode(x, y, {x - 10, y}, {x + 10, y}, 1));
  }
  c.isClosed = closed;
  return c;
}

struct Overlay {
  std::vector<VectorCurve> curves;
  std::vector<CurveNodeRef> selection;
  CurveOverlayState s;
  Overlay() {
    s.curves = &curves;
    s.selection = &selection;
    s.area = QRect(0, 0, 400, 300);
  }
  std::vector<CurveOverlayItem> items() const { return curveOverlayItems(s); }
  std::vector<CurveOverlayItem> of(Shape shape) const {
    std::vector<CurveOverlayItem> out;
    for (const CurveOverlayItem& i : items())
      if (i.shape == shape) out.push_back(i);
    return out;
  }
  void select(int64_t node, int64_t curve) { selection.push_back({node, curve, nullptr}); }
};

// The centres of the handle circles (radius 3.5), sorted.
std::vector<VectorPoint> handleCentres(const Overlay& o) {
  std::vector<VectorPoint> out;
  for (const CurveOverlayItem& i : o.of(Shape::Circle))
    if (i.size == 3.5f) out.push_back(i.p[0]);
  std::sort(out.begin(), out.end(),
            [](const VectorPoint& a, const VectorPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  return out;
}

}  // namespace

TEST(CurveOverlayTest, MarkersAreSquaresUnlessSmoothWithAHandleOut) {
  Overlay o;
  VectorCurve c;
  c.nodes.push_back(curveNode(20.7f, 30.2f, {10, 30}, {30, 30}, 0));  // sharp with handles
  c.nodes.push_back(curveNode(60, 30, {60, 30}, {60, 30}, 1));        // smooth, none out
  c.nodes.push_back(curveNode(100, 30, {100, 30}, {110, 35}, 1));     // smooth, one out
  o.curves.push_back(c);
  const std::vector<CurveOverlayItem> all = o.items();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].shape, Shape::CurveLine);
  EXPECT_EQ(all[0].p[0], (VectorPoint{20.7f, 30.2f}));
  EXPECT_EQ(all[1].shape, Shape::Square);
  EXPECT_EQ(all[1].p[0], (VectorPoint{15, 25}));  // trunc(position - 5)
  EXPECT_EQ(all[1].size, 10.0f);
  EXPECT_EQ(all[1].pen, Pen::Outline);
  EXPECT_EQ(all[1].fill, Fill::Plain);
  EXPECT_EQ(all[2].shape, Shape::Square);
  EXPECT_EQ(all[2].p[0], (VectorPoint{55, 25}));
  EXPECT_EQ(all[3].shape, Shape::Circle);
  EXPECT_EQ(all[3].p[0], (VectorPoint{100, 30}));
  EXPECT_EQ(all[3].size, 5.0f);
  // Nothing selected: no handle.
  EXPECT_TRUE(o.of(Shape::Line).empty());
}

// One selected node shows its own handles, the out-handle of the node
// before and the in-handle of the node after, wrapping round at the ends.
TEST(CurveOverlayTest, HandlesShowBesideTheSelectedNode) {
  const struct {
    int64_t selected;
    std::vector<VectorPoint> handles;
  } cases[] = {
      {1, {{50, 10}, {70, 10}, {90, 10}, {110, 10}}},
      {0, {{30, 10}, {50, 10}, {70, 10}, {170, 10}}},
      {3, {{30, 10}, {130, 10}, {150, 10}, {170, 10}}},
  };
  for (const auto& c : cases) {
    Overlay o;
    o.curves.push_back(row(4, 10));
    o.select(c.selected, 0);
    EXPECT_EQ(handleCentres(o), c.handles) << c.selected;
    EXPECT_EQ(o.of(Shape::Line).size(), c.handles.size()) << c.selected;
    // The selected marker is filled red.
    for (const CurveOverlayItem& i : o.of(Shape::Circle)) {
      if (i.size == 5.0f && i.p[0].x == 40.0f * static_cast<float>(c.selected + 1)) {
        EXPECT_EQ(i.fill, Fill::Selected);
      } else {
        EXPECT_NE(i.fill, Fill::Selected);
      }
    }
  }
  // A handle on its node's position is not shown.
  Overlay o;
  o.curves.push_back(row(2, 10));
  o.curves[0].nodes[0].outHandle = o.curves[0].nodes[0].pos;
  o.select(0, 0);
  EXPECT_EQ(handleCentres(o), (std::vector<VectorPoint>{{30, 10}, {70, 10}, {90, 10}}));
  // The active handle has the red pen, the active node too.
  o.s.activeCurve = 0;
  o.s.activeIndex = 2;  // in-handle of node 0
  for (const CurveOverlayItem& i : o.of(Shape::Circle))
    EXPECT_EQ(i.pen, i.p[0] == (VectorPoint{30, 10}) ? Pen::Active : Pen::Outline);
}

TEST(CurveOverlayTest, LinesStartWhereTheCurveStartsAndHideWhileDragging) {
  Overlay o;
  o.curves.push_back(row(3, 10, true));
  o.curves.push_back(row(3, 50, false));
  std::vector<CurveOverlayItem> lines = o.of(Shape::CurveLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].p[0], (VectorPoint{120, 10}));  // the closed one's last node
  EXPECT_EQ(lines[1].p[0], (VectorPoint{40, 50}));
  EXPECT_EQ(lines[0].curve, 0);
  EXPECT_EQ(lines[1].curve, 1);
  o.s.dragging = true;
  o.select(0, 1);
  EXPECT_TRUE(o.of(Shape::CurveLine).empty());
  EXPECT_EQ(o.of(Shape::Circle).size(), 6u + 4u);  // markers and visible handles stay
}

// The split marker keeps the pen and fill the last drawn item left.
TEST(CurveOverlayTest, SplitMarkerTakesThePrecedingPenAndFill) {
  Overlay o;
  o.curves.push_back(row(2, 10));
  o.curves.push_back(row(2, 50));
  o.s.state = CURVE_SPLIT;
  o.s.splitCurve = 0;
  o.s.splitParameter = 0.5f;
  // Last drawn: the last node of curve 1, active and selected, no handle
  // beside it out (its in-handle shows: the node itself is selected, so the
  // last item is its out-handle circle: plain fill, outline pen).
  o.select(1, 1);
  o.s.activeCurve = 1;
  o.s.activeIndex = 1;
  std::vector<CurveOverlayItem> all = o.items();
  const CurveOverlayItem& split = all.back();
  EXPECT_EQ(split.shape, Shape::Circle);
  EXPECT_EQ(split.size, 5.0f);
  EXPECT_EQ(split.p[0], curvePointAt(o.curves[0], 0.5f));
  EXPECT_EQ(split.pen, Pen::Outline);
  EXPECT_EQ(split.fill, Fill::Plain);
  // Without visible handles the node marker is last: red pen, red fill.
  o.curves[1].nodes[1].inHandle = o.curves[1].nodes[1].outHandle = o.curves[1].nodes[1].pos;
  o.curves[1].nodes[0].outHandle = o.curves[1].nodes[0].pos;
  all = o.items();
  EXPECT_EQ(all.back().pen, Pen::Active);
  EXPECT_EQ(all.back().fill, Fill::Selected);
  EXPECT_EQ(all.back().p[0], curvePointAt(o.curves[0], 0.5f));
  // The hover list holds the same marker.
  const std::vector<CurveOverlayItem> hover = curveOverlayHoverItems(o.s);
  EXPECT_NE(std::find(hover.begin(), hover.end(), all.back()), hover.end());
}

TEST(CurveOverlayTest, PreviewsOfTheNextClick) {
  Overlay o;
  o.curves.push_back(row(3, 10));
  o.curves.push_back(row(2, 80));
  o.s.mousePos = QPointF(200, 150);
  const VectorPoint pointer{200, 150};
  auto preview = [&] {
    std::vector<CurveOverlayItem> cubics = o.of(Shape::Cubic);
    EXPECT_EQ(cubics.size(), 1u);
    return cubics.empty() ? CurveOverlayItem{} : cubics[0];
  };
  o.s.state = CURVE_EXTEND;
  o.select(2, 0);  // the last node
  CurveOverlayItem p = preview();
  EXPECT_EQ(p.p[0], (VectorPoint{120, 10}));
  EXPECT_EQ(p.p[1], (VectorPoint{130, 10}));  // its out-handle
  EXPECT_EQ(p.p[2], pointer);
  EXPECT_EQ(p.p[3], pointer);
  EXPECT_EQ(p.pen, Pen::Outline);
  EXPECT_EQ(p.fill, Fill::None);
  o.selection.assign(1, {0, 0, nullptr});  // node 0
  p = preview();
  EXPECT_EQ(p.p[0], (VectorPoint{40, 10}));
  EXPECT_EQ(p.p[1], (VectorPoint{30, 10}));  // its in-handle
  o.selection.assign(1, {1, 0, nullptr});  // an inner node: no preview
  EXPECT_TRUE(o.of(Shape::Cubic).empty());

  o.s.state = CURVE_CONNECT;
  o.s.activeCurve = 1;
  o.s.activeIndex = 0;
  o.selection.assign(1, {2, 0, nullptr});
  p = preview();
  EXPECT_EQ(p.p[0], (VectorPoint{120, 10}));
  EXPECT_EQ(p.p[1], (VectorPoint{130, 10}));  // selected out-handle
  EXPECT_EQ(p.p[2], (VectorPoint{30, 80}));   // active in-handle
  EXPECT_EQ(p.p[3], (VectorPoint{40, 80}));
  o.selection.assign(1, {0, 0, nullptr});
  o.s.activeIndex = 1;
  p = preview();
  EXPECT_EQ(p.p[0], (VectorPoint{40, 10}));
  EXPECT_EQ(p.p[1], (VectorPoint{30, 10}));  // selected in-handle
  EXPECT_EQ(p.p[2], (VectorPoint{90, 80}));  // active out-handle
  EXPECT_EQ(p.p[3], (VectorPoint{80, 80}));
}

// Curves without nodes, indices that name nothing, and primitives far
// outside the widget draw nothing.
TEST(CurveOverlayTest, NothingForWhatIsNotThere) {
  Overlay o;
  o.curves.push_back(VectorCurve{});
  o.select(0, 0);
  o.s.state = CURVE_SPLIT;
  o.s.splitCurve = 0;
  EXPECT_TRUE(o.items().empty());
  o.curves.push_back(row(2, 10));
  o.selection.assign(1, {9, 9, nullptr});
  o.s.activeCurve = 7;
  o.s.activeIndex = 40;
  o.s.splitCurve = 5;
  o.s.state = CURVE_EXTEND;
  EXPECT_EQ(o.items().size(), 3u);  // the line and two markers
  o.selection.assign(1, {-1, 1, nullptr});
  o.s.splitCurve = 1;
  o.s.splitParameter = NAN;
  EXPECT_EQ(o.items().size(), 3u);
  EXPECT_TRUE(curveOverlayHoverItems(o.s).empty());

  Overlay far;
  VectorCurve c;
  c.nodes.push_back(curveNode(1e30f, 5, {1e30f, 5}, {1e30f, 5}));
  c.nodes.push_back(curveNode(5000, 100, {5000, 100}, {5000, 100}));
  c.nodes.push_back(curveNode(100, 100, {100, 100}, {100, 100}));
  far.curves.push_back(c);
  const std::vector<CurveOverlayItem> items = far.items();
  ASSERT_EQ(items.size(), 1u);  // the line reaches 1e30: only the near marker
  EXPECT_EQ(items[0].p[0], (VectorPoint{95, 95}));
}

// A pointer move in CURVE_EXTEND changes the preview alone.
TEST(CurveOverlayTest, HoverChangesOnlyThePreview) {
  Overlay o;
  o.curves.push_back(row(3, 10));
  o.select(2, 0);
  o.s.state = CURVE_EXTEND;
  o.s.mousePos = QPointF(200, 150);
  const std::vector<CurveOverlayItem> before = curveOverlayHoverItems(o.s);
  const CurveOverlayItem oldPreview = o.of(Shape::Cubic).at(0);
  o.s.mousePos = QPointF(220, 170);
  const std::vector<CurveOverlayItem> after = curveOverlayHoverItems(o.s);
  const CurveOverlayItem newPreview = o.of(Shape::Cubic).at(0);
  EXPECT_EQ(changedOverlayBox(before, after), oldPreview.box | newPreview.box);
  EXPECT_TRUE(changedOverlayBox(after, after).isEmpty());
  // A node becoming active adds its marker's box.
  o.s.activeCurve = 0;
  o.s.activeIndex = 0;
  o.s.state = CURVE_EDIT;
  const QRect changed = changedOverlayBox(after, curveOverlayHoverItems(o.s));
  EXPECT_TRUE(changed.contains(QRect(35, 5, 10, 10)));
  EXPECT_TRUE(changed.contains(newPreview.box));
}
