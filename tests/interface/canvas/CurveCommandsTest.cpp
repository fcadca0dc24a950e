#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/FrameImageDataVector.h"
#include "interface/canvas/CurveCommands.h"
#include "tests/interface/canvas/CurveTestSupport.h"

using qbtest::curveNode;

namespace {

// Nodes at (10 i, 0) with their handles on them.
VectorCurve line(int count, bool closed) {
  VectorCurve c;
  for (int i = 0; i < count; ++i) c.nodes.push_back(curveNode(10.0f * static_cast<float>(i), 0));
  c.isClosed = closed;
  return c;
}

std::vector<float> xs(const VectorCurve& c) {
  std::vector<float> out;
  for (const VectorNode& n : c.nodes) out.push_back(n.pos.x);
  return out;
}

void expectPoint(const VectorPoint& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-4f);
  EXPECT_NEAR(p.y, y, 1e-4f);
}

}  // namespace

// A corner node without handles: the handles go to the midpoints towards its
// neighbours, then turn onto one line keeping their lengths.
TEST(CurveCommandsTest, ContinuityPullsHandlesToTheNeighbourMidpoints) {
  VectorCurve c;
  c.nodes = {curveNode(0, 0), curveNode(10, 0), curveNode(10, 10)};
  setNodeContinuity(c, 1, 1);
  const float h = 5.0f / std::sqrt(2.0f);
  EXPECT_EQ(c.nodes[1].continuity, 1u);
  expectPoint(c.nodes[1].inHandle, 10 - h, -h);
  expectPoint(c.nodes[1].outHandle, 10 + h, h);
  // Node 0 of an open curve takes the last node as its previous neighbour.
  setNodeContinuity(c, 0, 0);
  EXPECT_EQ(c.nodes[0].continuity, 0u);
  expectPoint(c.nodes[0].inHandle, 5, 5);
  expectPoint(c.nodes[0].outHandle, 5, 0);
  // Handles away from the node stay for a sharp node.
  VectorCurve before = c;
  setNodeContinuity(c, 1, 0);
  EXPECT_EQ(c.nodes[1].inHandle, before.nodes[1].inHandle);
  EXPECT_EQ(c.nodes[1].continuity, 0u);
  // No such node: nothing.
  before = c;
  setNodeContinuity(c, 3, 1);
  setNodeContinuity(c, -1, 1);
  VectorShape a, b;
  a.curves = {before};
  b.curves = {c};
  EXPECT_EQ(a, b);
}

TEST(CurveCommandsTest, BreakCutsOpenCurvesAndOpensClosedOnes) {
  for (int i : {1, 2, 3}) {
    VectorCurve c = line(5, false);
    const VectorCurve rest = breakCurveAtNode(c, i);
    EXPECT_EQ(c.nodes.size(), static_cast<size_t>(i + 1)) << i;
    EXPECT_EQ(rest.nodes.size(), static_cast<size_t>(5 - i)) << i;
    EXPECT_EQ(c.nodes.back().pos, rest.nodes.front().pos);
    EXPECT_FALSE(rest.isClosed);
  }
  // The cut ends lose their handles on the cut side.
  VectorCurve c = line(3, false);
  for (VectorNode& n : c.nodes) {
    n.inHandle.y = n.outHandle.y = 4.0f;
    n.continuity = 1;
  }
  VectorCurve rest = breakCurveAtNode(c, 1);
  EXPECT_EQ(c.nodes[1].outHandle, c.nodes[1].pos);
  EXPECT_EQ(c.nodes[1].continuity, 0u);
  EXPECT_EQ(c.nodes[1].inHandle.y, 4.0f);
  EXPECT_EQ(rest.nodes[0].inHandle, rest.nodes[0].pos);
  EXPECT_EQ(rest.nodes[0].outHandle.y, 4.0f);
  EXPECT_EQ(rest.nodes[0].continuity, 0u);
  // Ends of an open curve and nodes that do not exist: nothing.
  for (int64_t i : {int64_t(0), int64_t(4), int64_t(5), int64_t(-1)}) {
    VectorCurve whole = line(5, false);
    EXPECT_TRUE(breakCurveAtNode(whole, i).nodes.empty()) << i;
    EXPECT_EQ(whole.nodes.size(), 5u) << i;
  }
  // Node 2 of a closed 4-node curve: one open curve 2, 3, 0, 1, 2.
  VectorCurve closed = line(4, true);
  rest = breakCurveAtNode(closed, 2);
  EXPECT_TRUE(rest.nodes.empty());
  EXPECT_FALSE(closed.isClosed);
  EXPECT_EQ(xs(closed), (std::vector<float>{20, 30, 0, 10, 20}));
}

TEST(CurveCommandsTest, DeleteCurveRemovesItByAddress) {
  VectorShape shape;
  shape.curves = {line(2, false), line(3, true)};
  shape.curves[1].nodes[0].pos.y = 50.0f;
  FrameImageDataVector frame(shape);
  VectorCurve foreign = line(1, false);
  frame.boundsMax.y = 99.0f;
  deleteCurveFromShape(&frame, &foreign);
  EXPECT_EQ(frame.shape.curves.size(), 2u);
  EXPECT_EQ(frame.boundsMax.y, 50.0f);  // recomputed
  deleteCurveFromShape(&frame, &frame.shape.curves[1]);
  ASSERT_EQ(frame.shape.curves.size(), 1u);
  EXPECT_EQ(frame.boundsMax.y, 0.0f);
  deleteCurveFromShape(&frame, &frame.shape.curves[0]);
  EXPECT_TRUE(frame.shape.curves.empty());
  EXPECT_EQ(frame.boundsMin.x, -1.0f);
}
