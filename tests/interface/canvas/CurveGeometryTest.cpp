#include <gtest/gtest.h>

#include <cmath>

#include "document/AppDocument.h"
#include "interface/canvas/CurveGeometry.h"
#include "tests/interface/canvas/CurveTestSupport.h"

namespace {

using qbtest::curveNode;

// Three nodes with handles pulled out, so every segment bends.
VectorCurve bentCurve(bool closed) {
  VectorCurve c;
  c.nodes.push_back(curveNode(0, 0, {-5, 5}, {5, -5}));
  c.nodes.push_back(curveNode(20, 0, {15, -8}, {25, 8}));
  c.nodes.push_back(curveNode(20, 20, {30, 15}, {10, 25}));
  c.isClosed = closed;
  return c;
}

// A straight segment from (0, 0) to (100, 0) whose handles sit at the
// thirds, so the point at t is (100 t, 0).
VectorCurve straightCurve() {
  VectorCurve c;
  c.nodes.push_back(curveNode(0, 0, {0, 0}, {100.0f / 3.0f, 0}));
  c.nodes.push_back(curveNode(100, 0, {200.0f / 3.0f, 0}, {100, 0}));
  return c;
}

void expectPoint(const VectorPoint& p, float x, float y, float tolerance = 1e-4f) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

float angleDegrees(const VectorPoint& v) { return std::atan2(v.y, v.x) * 57.29578f; }
float lengthOf(const VectorPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

TEST(CurveGeometryTest, PointAtFollowsSegmentsAndStopsAtAnOpenEnd) {
  const VectorCurve open = bentCurve(false);
  const VectorCurve closed = bentCurve(true);
  const VectorNode& a = open.nodes[0];
  const VectorNode& b = open.nodes[1];
  const VectorNode& last = open.nodes[2];
  // Inside a segment both evaluate the same cubic.
  const VectorPoint mid = cubicPointAt(a.pos, a.outHandle, b.inHandle, b.pos, 0.25f);
  EXPECT_EQ(curvePointAt(open, 0.25f), mid);
  EXPECT_EQ(curvePointAt(closed, 0.25f), mid);
  for (float t : {0.0f, 0.3f, 0.75f}) {
    // Past the last node an open curve stays there.
    EXPECT_EQ(curvePointAt(open, 2.0f + t), last.pos) << t;
    // A closed one runs along the closing segment to node 0.
    const float within = (2.0f + t) - 2.0f;  // t as the parameter holds it
    EXPECT_EQ(curvePointAt(closed, 2.0f + t),
              cubicPointAt(last.pos, last.outHandle, a.inHandle, a.pos, within))
        << t;
  }
  EXPECT_NE(curvePointAt(closed, 2.5f), last.pos);
  // Parameters naming no segment give the last node.
  EXPECT_EQ(curvePointAt(closed, 7.5f), last.pos);
  EXPECT_EQ(curvePointAt(closed, -0.5f), last.pos);
  EXPECT_EQ(curvePointAt(closed, NAN), last.pos);
  EXPECT_EQ(curvePointAt(VectorCurve{}, 0.5f), VectorPoint{});
}

TEST(CurveGeometryTest, NearestPointIsTheFootOfThePerpendicular) {
  const VectorCurve line = straightCurve();
  const struct {
    VectorPoint q;
    float parameter, distance;
  } cases[] = {
      {{37.3f, 5.0f}, 0.373f, 5.0f},
      {{81.07f, -2.0f}, 0.8107f, 2.0f},
      {{0.0f, 4.0f}, 0.0f, 4.0f},
      // Beyond the end the search stops at t = 1 and names the end itself,
      // not the points the cubic would reach past it.
      {{150.0f, 0.0f}, 1.0f, 50.0f},
      {{100.5f, 3.0f}, 1.0f, std::sqrt(9.25f)},
  };
  for (const auto& c : cases) {
    const CurveParameterDistance r = nearestCurvePoint(line, c.q);
    EXPECT_NEAR(r.parameter, c.parameter, 1e-4f) << c.q.x;
    EXPECT_LE(r.parameter, 1.0f) << c.q.x;
    EXPECT_NEAR(r.distance, c.distance, 1e-3f) << c.q.x;
  }
  // On a bent curve, near its nodes and past its open end, the parameter
  // names the very point found (a split lands where the search looked).
  for (bool closed : {false, true}) {
    const VectorCurve bent = bentCurve(closed);
    for (VectorPoint q : {VectorPoint{21.0f, -0.5f}, VectorPoint{19.0f, 1.0f},
                          VectorPoint{20.5f, 21.0f}, VectorPoint{0.5f, -0.5f}}) {
      const CurveParameterDistance r = nearestCurvePoint(bent, q);
      const VectorPoint at = curvePointAt(bent, r.parameter);
      EXPECT_NEAR(std::hypot(at.x - q.x, at.y - q.y), r.distance, 1e-4f) << q.x << "," << q.y;
      EXPECT_LT(r.distance, 1.5f);
    }
  }
  // One node: everything is node 0.
  VectorCurve lone;
  lone.nodes.push_back(curveNode(3, 4));
  const CurveParameterDistance one = nearestCurvePoint(lone, VectorPoint{0, 0});
  EXPECT_EQ(one.parameter, 0.0f);
  EXPECT_FLOAT_EQ(one.distance, 5.0f);
}

TEST(CurveGeometryTest, SplitInsertsOnTheCurveWithoutTouchingNeighbours) {
  VectorCurve closed = bentCurve(true);
  const VectorCurve before = closed;
  const VectorPoint onClosing = curvePointAt(closed, 2.5f);
  EXPECT_EQ(splitCurveAt(closed, 2.5f), 3);
  ASSERT_EQ(closed.nodes.size(), 4u);
  EXPECT_EQ(closed.nodes[3].pos, onClosing);
  EXPECT_EQ(closed.nodes[3].inHandle, onClosing);
  EXPECT_EQ(closed.nodes[3].outHandle, onClosing);
  EXPECT_EQ(closed.nodes[3].continuity, 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(closed.nodes[i].outHandle, before.nodes[i].outHandle);
    EXPECT_EQ(closed.nodes[i].inHandle, before.nodes[i].inHandle);
  }
  VectorCurve open = bentCurve(false);
  const VectorPoint onFirst = curvePointAt(open, 0.4f);
  EXPECT_EQ(splitCurveAt(open, 0.4f), 1);
  EXPECT_EQ(open.nodes[1].pos, onFirst);
  EXPECT_EQ(open.nodes[2].pos, before.nodes[1].pos);
  // Nothing to split.
  VectorCurve empty;
  EXPECT_EQ(splitCurveAt(empty, 0.0f), -1);
  EXPECT_EQ(splitCurveAt(open, NAN), -1);
  EXPECT_EQ(open.nodes.size(), 4u);
}

TEST(CurveGeometryTest, ReverseSwapsOrderAndHandles) {
  VectorCurve c = bentCurve(true);
  c.nodes[1].continuity = 1;
  const VectorCurve before = c;
  reverseCurve(c);
  EXPECT_TRUE(c.isClosed);
  EXPECT_EQ(c.nodes[0].pos, before.nodes[2].pos);
  EXPECT_EQ(c.nodes[0].inHandle, before.nodes[2].outHandle);
  EXPECT_EQ(c.nodes[0].outHandle, before.nodes[2].inHandle);
  EXPECT_EQ(c.nodes[1].continuity, 1u);
  reverseCurve(c);
  VectorShape a, b;
  a.curves.push_back(before);
  b.curves.push_back(c);
  EXPECT_EQ(a, b);
}

TEST(CurveGeometryTest, SmoothLaysHandlesOnOneLineKeepingLengths) {
  // Handles at 135 and 45 degrees: the line through the node turns
  // horizontal, each handle keeping its length.
  VectorNode n = curveNode(0, 0, {-1, 1}, {2, 2});
  makeNodeSmooth(n);
  EXPECT_EQ(n.continuity, 1u);
  expectPoint(n.inHandle, -std::sqrt(2.0f), 0.0f);
  expectPoint(n.outHandle, 2.0f * std::sqrt(2.0f), 0.0f);

  // A fresh node only becomes smooth.
  VectorNode fresh = curveNode(4, 5);
  makeNodeSmooth(fresh);
  EXPECT_EQ(fresh.continuity, 1u);
  expectPoint(fresh.inHandle, 4, 5, 0);
  expectPoint(fresh.outHandle, 4, 5, 0);

  // Both handles pointing the same way have no common line: they stay, finite.
  VectorNode same = curveNode(1, 1, {3, 1}, {5, 1});
  makeNodeSmooth(same);
  EXPECT_EQ(same.continuity, 1u);
  EXPECT_EQ(same.inHandle, (VectorPoint{3, 1}));
  EXPECT_EQ(same.outHandle, (VectorPoint{5, 1}));
}

TEST(CurveGeometryTest, SettingOneHandleTurnsTheOtherOnSmoothNodes) {
  VectorNode smooth = curveNode(10, 10, {7, 10}, {14, 10}, 1);
  setNodeInHandle(smooth, VectorPoint{10, 7});
  EXPECT_EQ(smooth.inHandle, (VectorPoint{10, 7}));
  expectPoint(smooth.outHandle, 10, 14);  // opposite, length 4 kept
  setNodeOutHandle(smooth, VectorPoint{13, 10});
  expectPoint(smooth.inHandle, 7, 10);  // length 3 kept
  // On the node itself nothing turns.
  setNodeOutHandle(smooth, VectorPoint{10, 10});
  expectPoint(smooth.inHandle, 7, 10);

  VectorNode sharp = curveNode(10, 10, {7, 10}, {14, 10}, 0);
  setNodeInHandle(sharp, VectorPoint{10, 7});
  EXPECT_EQ(sharp.outHandle, (VectorPoint{14, 10}));
  EXPECT_EQ(mirrorHandle(sharp, VectorPoint{12, 7}), (VectorPoint{8, 13}));
}

TEST(CurveGeometryTest, AngleSnapsToFifteenDegrees) {
  VectorPoint v{10, 1};
  snapAngle15(v);
  EXPECT_NEAR(v.x, 10.0499f, 1e-4f);
  EXPECT_NEAR(v.y, 0.0f, 1e-6f);

  v = VectorPoint{1, 1};
  snapAngle15(v);
  EXPECT_NEAR(angleDegrees(v), 45.0f, 1e-4f);
  EXPECT_NEAR(lengthOf(v), 1.41421f, 1e-5f);

  const struct {
    float degrees, snapped;
  } unit[] = {{7.6f, 15.0f}, {7.4f, 0.0f}, {-7.6f, -15.0f}, {-7.4f, 0.0f},
              {97.0f, 90.0f}, {-170.0f, -165.0f}, {179.0f, 180.0f}};
  for (const auto& c : unit) {
    const float r = c.degrees * 0.017453292f;
    VectorPoint u{std::cos(r), std::sin(r)};
    snapAngle15(u);
    const float got = angleDegrees(u);
    // 180 may come back as -180.
    EXPECT_NEAR(std::fabs(c.snapped) == 180.0f ? std::fabs(got) : got, c.snapped, 1e-3f)
        << c.degrees;
    EXPECT_NEAR(lengthOf(u), 1.0f, 1e-6f);
  }

  VectorPoint zero{0, 0};
  snapAngle15(zero);
  EXPECT_EQ(zero, (VectorPoint{0, 0}));
}

TEST(CurveGeometryTest, PixelCentreUsesTheWidthRatioForBothAxes) {
  AppDocument doc(40, 40);
  doc.pixelWidth = 20;
  doc.pixelHeight = 10;  // the height ratio takes no part
  const MatrixOld identity;
  expectPoint(snapToPixelCentre(VectorPoint{3.2f, 3.2f}, identity, doc), 3.0f, 3.0f);
  expectPoint(snapToPixelCentre(VectorPoint{5.9f, 0.1f}, identity, doc), 5.0f, 1.0f);
  // Through a layer moved by (0.5, -1): document (3.2, 6.5) -> (3, 7).
  MatrixOld moved;
  moved.m[12] = 0.5f;
  moved.m[13] = -1.0f;
  expectPoint(snapToPixelCentre(VectorPoint{2.7f, 7.5f}, moved, doc), 2.5f, 8.0f);
}

// The box holds every position and handle, whatever the node count (the
// box is gathered two nodes at a time).
TEST(CurveGeometryTest, ControlBoxHoldsEveryPoint) {
  for (size_t count : {1u, 2u, 3u, 6u, 7u}) {
    VectorCurve c;
    for (size_t i = 0; i < count; ++i) {
      const float f = static_cast<float>(i);
      c.nodes.push_back(curveNode(f * 3.0f - 4.0f, f * f - 5.0f, {f - 9.0f, 2.0f * f},
                             {f, -7.0f - f * 0.5f}));
    }
    float x0 = c.nodes[0].pos.x, x1 = x0, y0 = c.nodes[0].pos.y, y1 = y0;
    for (const VectorNode& n : c.nodes) {
      for (const VectorPoint& p : {n.pos, n.inHandle, n.outHandle}) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
      }
    }
    const CurveBox box = curveControlBox(c);
    EXPECT_EQ(box.minX, x0) << count;
    EXPECT_EQ(box.minY, y0) << count;
    EXPECT_EQ(box.maxX, x1) << count;
    EXPECT_EQ(box.maxY, y1) << count;
  }
}
