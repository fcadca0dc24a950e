#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/LayerTree.h"
#include "interface/canvas/LayerTransformDrag.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

using qbtest::addBitmap;
using qbtest::addGroup;
using qbtest::addVectorRect;
using qbtest::viewMatrix;

namespace {

MatrixPoint mapped(const DocumentLayer* layer, float x, float y) {
  return layer->matrixAtFrame(-1).mapPoint(x, y, 0.0f);
}

// Every transform record of every layer of the document is finite.
::testing::AssertionResult allKeysFinite(AppDocument& doc) {
  GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&doc.master);
  for (int i = 0; i < all.count; ++i)
    for (int f = 0; f < all[i]->frames.count; ++f)
      if (!isFiniteTransform(all[i]->frames[f].transform))
        return ::testing::AssertionFailure() << all[i]->name.data << " frame " << f;
  return ::testing::AssertionSuccess();
}

// A 200 x 100 document with a layer whose content is (50, 20)-(150, 60).
struct ScaleScene {
  AppDocument doc{200, 100};
  DocumentLayer* layer = addBitmap(doc, &doc.master, 50, 20, 150, 60, "layer");
  CanvasPoint points[kTransformOverlayPointCount];
  TransformBoxes boxes;
  void overlay(const MatrixOld& view) {
    computeTransformOverlay(layer, false, view, 40.0f, points);
    boxes = transformBoxesOf(layer, false);
  }
};

}  // namespace

// The right handle of an unturned layer 100 wide dragged 150 canvas pixels
// from the left one: scale 1.5 with the left edge fixed; with Shift 1.25 on
// both axes. The same at another zoom.
TEST(LayerTransformDragTest, RightHandleScalesAboutTheLeftEdge) {
  for (float zoom : {1.0f, 2.0f}) {
    for (bool shift : {false, true}) {
      SCOPED_TRACE(std::to_string(zoom) + (shift ? " with Shift" : ""));
      ScaleScene s;
      const MatrixOld view = viewMatrix(zoom, 5.0f, 3.0f);
      s.overlay(view);
      const CanvasPoint left = s.points[kMidLeft];
      const CanvasPoint p{left.x + 150.0f, left.y};
      ASSERT_TRUE(
          scaleLayerWithHandle(s.layer, view, s.boxes, kMidRight, s.points, p, shift));
      const LayerTransform t = s.layer->transformAtFrame(-1);
      const float expected = (150.0f / zoom / 100.0f + (shift ? 1.0f : 0.0f)) / (shift ? 2 : 1);
      EXPECT_FLOAT_EQ(t.scaleX, expected);
      EXPECT_FLOAT_EQ(t.scaleY, shift ? expected : 1.0f);
      EXPECT_EQ(t.scaleZ, 1.0f);
      const MatrixPoint fixed = mapped(s.layer, 50, 40);
      EXPECT_NEAR(fixed.x, 50.0f, 1e-3f);
      EXPECT_NEAR(fixed.y, 40.0f, 1e-3f);
      EXPECT_TRUE(s.layer->frames[0].keyTransform);
    }
  }
}

// A descendant takes the parent's change weighted by the difference of their
// rotations, about the parent's anchor.
TEST(LayerTransformDragTest, DescendantsScaleByTheirTurn) {
  ScaleScene s;
  const float rotations[] = {0, 90, 45, 350};
  const float expected[] = {1.5f, 1.0f, 1.25f, float(1.0 + 0.5 * (1.0 - 10.0 / 90.0))};
  DocumentLayer* children[4];
  for (int i = 0; i < 4; ++i) {
    children[i] = addBitmap(s.doc, i == 3 ? addGroup(s.layer) : s.layer, 0, 0, 4, 4, "child");
    children[i]->frames[0].transform.rotation = rotations[i];
  }
  s.overlay(MatrixOld());
  // Where the anchor (the left edge's middle) lies in each child.
  MatrixPoint anchorInChild[4];
  for (int i = 0; i < 4; ++i) {
    MatrixOld inverse = children[i]->matrixAtFrame(-1);
    ASSERT_TRUE(inverse.invert());
    anchorInChild[i] = inverse.mapPoint(50, 40, 0);
  }
  ASSERT_TRUE(scaleLayerWithHandle(s.layer, MatrixOld(), s.boxes, kMidRight, s.points,
                                   {200, 40}, false));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rotations[i]);
    const LayerTransform t = children[i]->transformAtFrame(-1);
    EXPECT_FLOAT_EQ(t.scaleX, expected[i]);
    EXPECT_FLOAT_EQ(t.scaleY, 1.0f);
    const MatrixPoint still = mapped(children[i], anchorInChild[i].x, anchorInChild[i].y);
    EXPECT_NEAR(still.x, 50.0f, 1e-3f);
    EXPECT_NEAR(still.y, 40.0f, 1e-3f);
  }
}

// From right of the pivot to below it turns the layer +90 about its pivot,
// and every descendant by as much about the same point; with Shift, sweeps
// of 37 and 38 degrees give 30 and 45.
TEST(LayerTransformDragTest, RotationAboutThePivot) {
  ScaleScene s;
  DocumentLayer* child = addBitmap(s.doc, s.layer, 0, 0, 4, 4, "child");
  child->frames[0].transform.rotation = 30.0f;
  child->frames[0].transform.offsetX = 11.0f;
  MatrixOld inverse = child->matrixAtFrame(-1);
  ASSERT_TRUE(inverse.invert());
  const MatrixPoint pivotInChild = inverse.mapPoint(100, 40, 0);
  const CanvasPoint pc{100, 40};  // the content centre, identity view
  const QPoint press(150, 40);
  ASSERT_TRUE(rotateLayerWithDrag(s.layer, 0.0f, pc, press, QPoint(100, 90), false));
  EXPECT_FLOAT_EQ(s.layer->transformAtFrame(-1).rotation, 90.0f);
  EXPECT_FLOAT_EQ(child->transformAtFrame(-1).rotation, 120.0f);
  for (const DocumentLayer* l : {static_cast<const DocumentLayer*>(s.layer), (const DocumentLayer*)child}) {
    const MatrixPoint p = l == child ? mapped(l, pivotInChild.x, pivotInChild.y) : mapped(l, 100, 40);
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.y, 40.0f, 1e-3f);
  }
  // The same drag goes on to the left of the pivot: 180 from the start; the
  // child follows by the step.
  ASSERT_TRUE(rotateLayerWithDrag(s.layer, 0.0f, pc, press, QPoint(20, 40), false));
  EXPECT_FLOAT_EQ(s.layer->transformAtFrame(-1).rotation, 180.0f);
  EXPECT_FLOAT_EQ(child->transformAtFrame(-1).rotation, 210.0f);
  // No turn: nothing.
  EXPECT_FALSE(rotateLayerWithDrag(s.layer, 0.0f, pc, press, QPoint(300, 40), false));
  EXPECT_FLOAT_EQ(s.layer->transformAtFrame(-1).rotation, 180.0f);

  // 37 and 38 degrees (the rounded positions sweep 36.87 and 38.49).
  const struct {
    QPoint p;
    float rotation;
  } snaps[] = {{QPoint(140, 70), 30.0f}, {QPoint(139, 71), 45.0f}};
  for (const auto& c : snaps) {
    ScaleScene fresh;
    ASSERT_TRUE(rotateLayerWithDrag(fresh.layer, 0.0f, pc, press, c.p, true));
    EXPECT_EQ(fresh.layer->transformAtFrame(-1).rotation, c.rotation);
  }
}

// setRotationAroundPoint keeps the given image point where it was.
TEST(LayerTransformDragTest, SetRotationAroundPointKeepsThePoint) {
  ScaleScene s;
  s.layer->frames[0].transform = LayerTransform{3, 4, 0, 10, 2, 0.5f, 1};
  const MatrixPoint before = mapped(s.layer, 12, 34);
  const float point[3] = {12, 34, 0};
  ASSERT_TRUE(setRotationAroundPoint(s.layer, point, -63.0f));
  EXPECT_EQ(s.layer->frames[0].transform.rotation, -63.0f);
  EXPECT_EQ(s.layer->frames[0].transform.scaleX, 2.0f);
  const MatrixPoint after = mapped(s.layer, 12, 34);
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_NEAR(after.y, before.y, 1e-3f);
}

// A move takes the canvas displacement into the document for the layer and
// each descendant; Shift locks to the start row or column.
TEST(LayerTransformDragTest, MoveAndShiftLock) {
  const struct {
    QPoint total;  // document pixels
    bool lock;
    float x, y;
  } cases[] = {{QPoint(10, 3), false, 10, 3}, {QPoint(10, 3), true, 10, 0},
               {QPoint(3, 10), true, 0, 10},  {QPoint(5, 5), true, 0, 5},
               {QPoint(-6, 2), true, -6, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.total.x()) + "," + std::to_string(c.total.y()));
    ScaleScene s;
    DocumentLayer* child = addBitmap(s.doc, addGroup(s.layer), 0, 0, 4, 4, "child");
    child->frames[0].transform.offsetX = 7.0f;
    s.layer->frames[0].transform.offsetY = 1.0f;
    const LayerTransform start = s.layer->transformAtFrame(-1);
    const MatrixOld view = viewMatrix(2.0f, 30.0f, 40.0f);
    // Two steps of the drag, in canvas pixels (twice the document's).
    const QPoint half(c.total.x(), c.total.y());
    ASSERT_TRUE(moveLayerWithDrag(s.layer, view, half, c.lock, start));
    ASSERT_TRUE(moveLayerWithDrag(s.layer, view, half, c.lock, start));
    EXPECT_FLOAT_EQ(s.layer->transformAtFrame(-1).offsetX, c.x);
    EXPECT_FLOAT_EQ(s.layer->transformAtFrame(-1).offsetY, 1.0f + c.y);
    EXPECT_FLOAT_EQ(child->transformAtFrame(-1).offsetX, 7.0f + c.x);
    EXPECT_FLOAT_EQ(child->transformAtFrame(-1).offsetY, c.y);
    EXPECT_EQ(s.layer->children[0]->transformAtFrame(-1).offsetX, c.x);  // the group too
  }
}

TEST(LayerTransformDragTest, PivotFollowsThePointer) {
  ScaleScene s;
  s.layer->frames[0].transform.offsetX = 10.0f;
  ASSERT_TRUE(movePivotTo(s.layer, viewMatrix(2.0f, 0.0f, 0.0f), QPoint(60, 50)));
  EXPECT_TRUE(s.layer->customPivot);
  EXPECT_FLOAT_EQ(s.layer->pivot.x, 20.0f);
  EXPECT_FLOAT_EQ(s.layer->pivot.y, 25.0f);
  s.layer->frames[0].transform.scaleY = 0.0f;
  EXPECT_FALSE(movePivotTo(s.layer, MatrixOld(), QPoint(1, 1)));
  EXPECT_FLOAT_EQ(s.layer->pivot.x, 20.0f);
}

// Degenerate input changes nothing it cannot change finitely: every key
// stays finite.
TEST(LayerTransformDragTest, DegenerateDragsKeepKeysFinite) {
  {  // The layer scaled to 0 across: its own scale recovers, the children's
     // ratio is undefined and they stay.
    ScaleScene s;
    DocumentLayer* child = addBitmap(s.doc, s.layer, 0, 0, 4, 4, "child");
    s.layer->frames[0].transform.scaleX = 0.0f;
    s.overlay(MatrixOld());
    EXPECT_TRUE(scaleLayerWithHandle(s.layer, MatrixOld(), s.boxes, kMidRight, s.points,
                                     {170, 40}, false));
    EXPECT_TRUE(allKeysFinite(s.doc));
    EXPECT_EQ(child->transformAtFrame(-1).scaleX, 1.0f);
    EXPECT_TRUE(rotateLayerWithDrag(s.layer, 0.0f, s.points[kPivotPoint], QPoint(300, 7),
                                    QPoint(9, 300), false));
    EXPECT_TRUE(moveLayerWithDrag(s.layer, MatrixOld(), QPoint(4, 4), true, LayerTransform()));
    EXPECT_TRUE(allKeysFinite(s.doc));
  }
  {  // A content box without width: the unit width is 0; nothing changes.
    AppDocument doc(200, 100);
    DocumentLayer* line = addVectorRect(&doc.master, 0, 10, 0, 80, "line");
    CanvasPoint points[kTransformOverlayPointCount];
    computeTransformOverlay(line, false, MatrixOld(), 40.0f, points);
    const TransformBoxes boxes = transformBoxesOf(line, false);
    for (int handle : {int(kMidRight), int(kContentBottomRight), int(kMidBottom)}) {
      const bool changed =
          scaleLayerWithHandle(line, MatrixOld(), boxes, handle, points, {90, 90}, false);
      EXPECT_TRUE(allKeysFinite(doc)) << handle;
      if (handle != kMidBottom) {
        EXPECT_FALSE(changed);
        EXPECT_EQ(line->transformAtFrame(-1).scaleX, 1.0f);
        EXPECT_EQ(line->transformAtFrame(-1).offsetX, 0.0f);
      }
    }
  }
  {  // A rotation drag through the pivot, a singular view.
    ScaleScene s;
    s.overlay(MatrixOld());
    const CanvasPoint pc = s.points[kPivotPoint];
    const QPoint onPivot(int(pc.x), int(pc.y));
    EXPECT_FALSE(rotateLayerWithDrag(s.layer, 0.0f, pc, onPivot, QPoint(0, 0), false));
    EXPECT_FALSE(rotateLayerWithDrag(s.layer, 0.0f, pc, QPoint(0, 0), onPivot, true));
    EXPECT_FALSE(moveLayerWithDrag(s.layer, viewMatrix(0, 1, 1), QPoint(3, 3), false, {}));
    EXPECT_FALSE(movePivotTo(s.layer, viewMatrix(0, 1, 1), QPoint(3, 3)));
    EXPECT_EQ(s.layer->transformAtFrame(-1).rotation, 0.0f);
    EXPECT_TRUE(allKeysFinite(s.doc));
  }
  {  // A damaged transform near the float range: results that overflow are
     // left out.
    ScaleScene s;
    DocumentLayer* child = addBitmap(s.doc, s.layer, 0, 0, 4, 4, "child");
    const float big = std::numeric_limits<float>::max() / 2;
    s.layer->frames[0].transform = LayerTransform{big, big, 0, 0, 1e30f, 1e30f, 1};
    child->frames[0].transform = LayerTransform{big, -big, 0, 0, 1, 1, 1};
    s.overlay(MatrixOld());
    scaleLayerWithHandle(s.layer, MatrixOld(), s.boxes, kContentTopLeft, s.points,
                         {-3e38f, 3e38f}, false);
    rotateLayerWithDrag(s.layer, 0.0f, {0, 0}, QPoint(5, 0), QPoint(0, 5), false);
    moveLayerWithDrag(s.layer, viewMatrix(1e-30f, 0, 0), QPoint(1000, -1000), false, {});
    const float point[3] = {1e30f, 1e30f, 0};
    setRotationAroundPoint(s.layer, point, 45.0f);
    EXPECT_TRUE(allKeysFinite(s.doc));
  }
}
