#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interface/canvas/TransformToolGeometry.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

using qbtest::addBitmap;
using qbtest::addGroup;
using qbtest::expectPoint;
using qbtest::viewMatrix;

namespace {

// Canvas point of document point (x, y) under viewMatrix(scale, dx, dy).
CanvasPoint onCanvas(float scale, float dx, float dy, float x, float y) {
  return {scale * x + dx, scale * y + dy};
}

}  // namespace

// An unmoved layer: every point where the box, the content and the pivot
// are, the rotation handle 40 canvas pixels above the content's top edge.
TEST(TransformToolGeometryTest, OverlayOfAPlainLayer) {
  AppDocument doc(40, 30);
  DocumentLayer* layer = addBitmap(doc, &doc.master, 10, 5, 30, 25);
  const float s = 2.0f, dx = 10.0f, dy = 4.0f;
  CanvasPoint points[kTransformOverlayPointCount];
  ASSERT_TRUE(computeTransformOverlay(layer, false, viewMatrix(s, dx, dy), 40.0f, points));
  struct Expected {
    int index;
    float x, y;
  };
  const Expected expected[] = {
      {kBoxTopLeft, 0, 0},          {kBoxTopRight, 40, 0},         {kBoxBottomRight, 40, 30},
      {kBoxBottomLeft, 0, 30},      {kPivotPoint, 20, 15},         {kStalkBase, 20, 5},
      {kContentTopLeft, 10, 5},     {kContentTopRight, 30, 5},     {kContentBottomLeft, 10, 25},
      {kContentBottomRight, 30, 25}, {kMidLeft, 10, 15},           {kMidRight, 30, 15},
      {kMidTop, 20, 5},             {kMidBottom, 20, 25}};
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.index);
    const CanvasPoint c = onCanvas(s, dx, dy, e.x, e.y);
    expectPoint(points[e.index], c.x, c.y);
  }
  const CanvasPoint base = onCanvas(s, dx, dy, 20, 5);
  expectPoint(points[kRotationHandle], base.x, base.y - 40.0f);

  // An empty bitmap, compacted: the content box is the whole image.
  DocumentLayer* empty = addBitmap(doc, &doc.master, 0, 0, 0, 0);
  empty->compactFrameImages();
  ASSERT_TRUE(computeTransformOverlay(empty, false, MatrixOld(), 40.0f, points));
  expectPoint(points[kContentTopLeft], 0, 0);
  expectPoint(points[kContentBottomRight], 40, 30);
  expectPoint(points[kPivotPoint], 20, 15);
}

// The stalk is 40 canvas pixels long at every zoom and turn, and points away
// from the content's top edge.
TEST(TransformToolGeometryTest, RotationHandleStaysFortyPixelsFromTheStalk) {
  AppDocument doc(400, 300);
  DocumentLayer* layer = addBitmap(doc, &doc.master, 100, 50, 300, 250);
  for (float rotation : {0.0f, 30.0f}) {
    for (float zoom : {0.25f, 1.0f, 8.0f}) {
      SCOPED_TRACE(std::to_string(rotation) + " at zoom " + std::to_string(zoom));
      layer->frames[0].transform.rotation = rotation;
      CanvasPoint points[kTransformOverlayPointCount];
      computeTransformOverlay(layer, false, viewMatrix(zoom, 7.0f, 9.0f), 40.0f, points);
      const CanvasPoint& base = points[kStalkBase];
      const CanvasPoint& handle = points[kRotationHandle];
      EXPECT_NEAR(canvasDistance(base, handle), 40.0f, 1e-3f);
      // Along the content's "up": from the bottom midpoint through the top one.
      const CanvasPoint& bottom = points[kMidBottom];
      const float ux = base.x - bottom.x, uy = base.y - bottom.y;
      const float length = std::sqrt(ux * ux + uy * uy);
      expectPoint(handle, base.x + ux / length * 40.0f, base.y + uy / length * 40.0f, 1e-3f);
    }
  }
}

// A layer without an image takes the box of its descendants in its own
// image coordinates; the master and a childless group have no box.
TEST(TransformToolGeometryTest, GroupBoxHoldsItsDescendants) {
  AppDocument doc(40, 30);
  DocumentLayer* group = addGroup(&doc.master);
  EXPECT_FALSE(transformBoxesOf(group, false).valid);
  DocumentLayer* a = addBitmap(doc, group, 0, 0, 1, 1);
  DocumentLayer* inner = addGroup(group);
  DocumentLayer* b = addBitmap(doc, inner, 0, 0, 1, 1);
  a->frames[0].transform.offsetX = -5.0f;   // image (0..40, 0..30) at x -5..35
  b->frames[0].transform.offsetY = 12.0f;   // at y 12..42
  b->frames[0].transform.scaleX = 0.5f;     // x 10..30 about the centre 20
  group->frames[0].transform.offsetX = 3.0f;  // the group's own image is 3 to the right
  const TransformBoxes box = transformBoxesOf(group, false);
  EXPECT_TRUE(box.valid);
  EXPECT_FLOAT_EQ(box.boxMin.x, -8.0f);
  EXPECT_FLOAT_EQ(box.boxMin.y, 0.0f);
  EXPECT_FLOAT_EQ(box.boxMax.x, 32.0f);
  EXPECT_FLOAT_EQ(box.boxMax.y, 42.0f);
  EXPECT_FLOAT_EQ(box.contentMax.y, 42.0f);  // no content of its own: the box
  // The group scaled to 0 cannot take them in.
  group->frames[0].transform.scaleX = 0.0f;
  EXPECT_FALSE(transformBoxesOf(group, false).valid);
  EXPECT_FALSE(transformBoxesOf(&doc.master, true).valid);
}

// The handle table: the distance to the opposite handle over the unit size,
// the opposite handle fixed.
TEST(TransformToolGeometryTest, ScaleHandles) {
  CanvasPoint points[kTransformOverlayPointCount];
  AppDocument doc(200, 100);
  DocumentLayer* layer = addBitmap(doc, &doc.master, 50, 20, 150, 60);
  computeTransformOverlay(layer, false, MatrixOld(), 40.0f, points);
  const Float3 lo{50, 20, 3}, hi{150, 60, 4};
  auto d = [](float x0, float y0, float x1, float y1) { return std::hypot(x1 - x0, y1 - y0); };
  struct Case {
    int handle;
    CanvasPoint p;
    float sx, sy;
    float anchor[3];
  };
  const Case cases[] = {
      {kMidRight, {200, 40}, 1.5f, 1.0f, {50, 40, 3}},
      {kMidLeft, {0, 40}, 1.5f, 1.0f, {150, 40, 4}},
      {kMidTop, {100, 0}, 1.0f, 1.5f, {100, 60, 4}},
      {kMidBottom, {100, 40}, 1.0f, 0.5f, {100, 20, 3}},
      // Corners: straight distances to the two neighbours of the opposite
      // corner (content TL (50, 20), TR (150, 20), BL (50, 60), BR (150, 60)).
      {kContentBottomRight, {250, 100}, d(250, 100, 50, 60) / 100, d(250, 100, 150, 20) / 40,
       {50, 20, 3}},
      {kContentTopLeft, {0, 0}, d(0, 0, 150, 20) / 100, d(0, 0, 50, 60) / 40, {150, 60, 4}},
      {kContentTopRight, {150, 0}, d(150, 0, 50, 20) / 100, 1.5f, {50, 60, 0}},
      {kContentBottomLeft, {50, 100}, d(50, 100, 150, 60) / 100, 2.0f, {150, 20, 0}},
      // Past the opposite side: distances, so no flip.
      {kMidRight, {0, 40}, 0.5f, 1.0f, {50, 40, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    HandleScale s;
    ASSERT_TRUE(scaleForHandle(c.handle, c.p, points, 100.0f, 40.0f, 1.0f, 1.0f, lo, hi, false, &s));
    EXPECT_FLOAT_EQ(s.sx, c.sx);
    EXPECT_FLOAT_EQ(s.sy, c.sy);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.anchor[k], c.anchor[k]) << k;
  }
  HandleScale s;
  ASSERT_TRUE(scaleForHandle(kMidRight, {200, 40}, points, 100.0f, 40.0f, 1.0f, 1.0f, lo, hi,
                             true, &s));
  EXPECT_EQ(s.sx, 1.25f);
  EXPECT_EQ(s.sy, 1.25f);
  EXPECT_FALSE(scaleForHandle(kPivotPoint, {0, 0}, points, 100.0f, 40.0f, 1, 1, lo, hi, false, &s));
}

TEST(TransformToolGeometryTest, DescendantWeights) {
  const struct {
    float layer, descendant;
    double weight;
  } cases[] = {{0, 0, 1.0},      {0, 90, 0.0},    {0, 45, 0.5},    {0, 180, 1.0},
               {0, 270, 0.0},    {0, -90, 0.0},   {30, 210, 1.0},  {5, 355, 1.0 - 10.0 / 90.0},
               {355, 5, 1.0 - 10.0 / 90.0},       {0, 720 + 45, 0.5},
               {-400, 5, 1.0 - 45.0 / 90.0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(descendantScaleWeight(c.layer, c.descendant), c.weight, 1e-12)
        << c.layer << " against " << c.descendant;
  }
}

TEST(TransformToolGeometryTest, RotationSweepAndSnapping) {
  const CanvasPoint pivot{100, 40};
  float degrees = 0.0f;
  bool unchanged = true;
  // From right of the pivot to below it: a quarter turn clockwise on screen.
  ASSERT_TRUE(rotationSweep(pivot, QPoint(150, 40), QPoint(100, 90), &degrees, &unchanged));
  EXPECT_FALSE(unchanged);
  EXPECT_EQ(degrees, 90.0f);
  ASSERT_TRUE(rotationSweep(pivot, QPoint(150, 40), QPoint(100, -10), &degrees, &unchanged));
  EXPECT_EQ(degrees, -90.0f);
  ASSERT_TRUE(rotationSweep(pivot, QPoint(150, 40), QPoint(300, 40), &degrees, &unchanged));
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(degrees, 0.0f);
  // On the pivot there is no direction.
  EXPECT_FALSE(rotationSweep(pivot, QPoint(100, 40), QPoint(100, 90), &degrees, &unchanged));
  EXPECT_FALSE(rotationSweep(pivot, QPoint(150, 40), QPoint(100, 40), &degrees, &unchanged));
  EXPECT_FALSE(rotationSweep({std::nanf(""), 0}, QPoint(150, 40), QPoint(1, 4), &degrees,
                             &unchanged));

  const struct {
    float r, snapped;
  } snaps[] = {{37, 30}, {38, 45}, {-37, -30}, {-38, -45}, {7.5f, 15}, {-7.5f, -15},
               {7.4f, 0}, {0, 0},  {360, 360}, {352.6f, 360}};
  for (const auto& c : snaps) EXPECT_EQ(snappedRotation(c.r), c.snapped) << c.r;
}

TEST(TransformToolGeometryTest, ShiftLockKeepsTheStartRowOrColumn) {
  const struct {
    float nowX, nowY, x, y;
  } cases[] = {{10, 3, 10, 0}, {3, 10, 0, 10}, {5, 5, 0, 5}, {-10, 3, -10, 0}, {2, -9, 0, -9}};
  for (const auto& c : cases) {
    float x = 0, y = 0;
    lockedOffset(c.nowX + 4, c.nowY + 6, 4, 6, &x, &y);
    EXPECT_EQ(x, c.x + 4) << c.nowX << "," << c.nowY;
    EXPECT_EQ(y, c.y + 6) << c.nowX << "," << c.nowY;
  }
}
