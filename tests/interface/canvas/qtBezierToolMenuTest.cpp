#include <QAction>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/undo/LayerUndoRecording.h"
#include "interface/canvas/qtBezierTool.h"
#include "support/DocumentDump.h"
#include "tests/interface/canvas/CurveTestSupport.h"

using qbtest::curveNode;
using qbtest::dumpDocument;
using qbtest::sameDump;

namespace {

// A vector layer holding `shape`, current; the tool's menu aimed by aim().
struct MenuScene {
  AppDocument doc{200, 200};
  DocumentLayer* layer = nullptr;
  qtBezierTool tool;

  explicit MenuScene(const VectorShape& shape) {
    layer = new DocumentLayer(new FrameImageDataVector(shape), GrowString("vector"));
    doc.master.insertChild(layer, 0);
    doc.setCurrentLayer(layer);
  }
  FrameImageDataVector* frame() { return getCurrentVectorFrame(&doc); }
  VectorShape& shape() { return frame()->shape; }
  // As a right press on item `item` of curve `curve` leaves the menu.
  void aim(int64_t item, int64_t curve) {
    tool.menuTarget.assign(1, CurveNodeRef{item, curve, &shape().curves[size_t(curve)]});
    tool.menuFrameImage = frame();
    tool.menuDocument = &doc;
  }
  int steps() const { return doc.history.undoList.count; }
  // The bounds equal those a fresh computation gives.
  ::testing::AssertionResult freshBounds() {
    FrameImageDataVector fresh(shape());
    if (std::memcmp(&fresh.boundsMin, &frame()->boundsMin, sizeof(Float3)) == 0 &&
        std::memcmp(&fresh.boundsMax, &frame()->boundsMax, sizeof(Float3)) == 0)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "stale bounds";
  }
};

VectorCurve row(int count, float y, bool closed) {
  VectorCurve c;
  for (int i = 0; i < count; ++i) c.nodes.push_back(curveNode(20.0f * float(i + 1), y));
  c.isClosed = closed;
  return c;
}

VectorShape shapeOf(std::vector<VectorCurve> curves) {
  VectorShape s;
  s.curves = std::move(curves);
  return s;
}

std::vector<float> xs(const VectorCurve& c) {
  std::vector<float> out;
  for (const VectorNode& n : c.nodes) out.push_back(n.pos.x);
  return out;
}

}  // namespace

// Each command on a target it applies to: one undo step (none for copy and
// select all), the bounds fresh, changedDrawing, and undo gives back the
// shape from before it.
TEST(qtBezierToolMenuTest, EveryCommandUndoesToTheShapeBeforeIt) {
  struct Case {
    const char* name;
    QAction* qtBezierTool::*action;
    int64_t item;
    bool records;
  };
  const Case cases[] = {
      {"sharp", &qtBezierTool::sharpHandlesAction, 1, true},
      {"smooth", &qtBezierTool::smoothHandlesAction, 1, true},
      {"no handles", &qtBezierTool::noHandlesAction, 2, true},
      {"delete node", &qtBezierTool::deleteNodeAction, 1, true},
      {"break", &qtBezierTool::breakAtNodeAction, 2, true},
      {"delete curve", &qtBezierTool::deleteCurveAction, 0, true},
      {"remove in-handle", &qtBezierTool::removeHandleAction, 5 + 2, true},
      {"remove out-handle", &qtBezierTool::removeHandleAction, 10 + 3, true},
      {"copy", &qtBezierTool::copyCurveAction, 0, false},
      {"select all", &qtBezierTool::selectAllNodesAction, 0, false},
  };
  for (const Case& c : cases) {
    VectorCurve pulled = row(5, 50, false);
    for (VectorNode& n : pulled.nodes) {
      n.inHandle.x -= 5.0f;  // not on one line with the out-handle
      n.inHandle.y -= 6.0f;
      n.outHandle.y += 3.0f;
      n.continuity = 1;
    }
    MenuScene s(shapeOf({row(3, 10, true), pulled}));
    s.frame()->boundsMax.x = 999.0f;  // stale on purpose: a change must recompute
    const std::string before = dumpDocument(s.doc);
    QSignalSpy drawn(&s.tool, &qtBezierTool::changedDrawing);
    s.aim(c.item, 1);
    s.tool.menuTriggered(s.tool.*c.action);
    EXPECT_EQ(drawn.count(), 1) << c.name;
    EXPECT_EQ(s.steps(), c.records ? 1 : 0) << c.name;
    if (!c.records) continue;
    EXPECT_FALSE(sameDump(before, dumpDocument(s.doc))) << c.name;
    EXPECT_TRUE(s.freshBounds()) << c.name;
    ASSERT_TRUE(s.doc.history.undo());
    EXPECT_TRUE(sameDump(before, dumpDocument(s.doc))) << c.name;
  }
}

TEST(qtBezierToolMenuTest, HandleCommandsOnTheTargetNode) {
  VectorCurve c = row(3, 10, false);
  c.nodes[1].inHandle = VectorPoint{30, 4};
  c.nodes[1].outHandle = VectorPoint{50, 20};
  c.nodes[1].continuity = 1;
  {
    MenuScene s(shapeOf({c}));
    s.aim(3 + 1, 0);  // in-handle of node 1
    s.tool.menuTriggered(s.tool.removeHandleAction);
    const VectorNode& n = s.shape().curves[0].nodes[1];
    EXPECT_EQ(n.inHandle, n.pos);
    EXPECT_EQ(n.outHandle, (VectorPoint{50, 20}));
    EXPECT_EQ(n.continuity, 0u);
  }
  {
    MenuScene s(shapeOf({c}));
    s.aim(1, 0);
    s.tool.menuTriggered(s.tool.noHandlesAction);
    const VectorNode& n = s.shape().curves[0].nodes[1];
    EXPECT_EQ(n.inHandle, n.pos);
    EXPECT_EQ(n.outHandle, n.pos);
    EXPECT_EQ(n.continuity, 1u);
  }
  {
    // Smooth on a corner node: the handles go halfway to the neighbours,
    // then onto one line.
    MenuScene s(shapeOf({row(3, 10, false)}));
    s.aim(0, 0);
    s.tool.menuTriggered(s.tool.smoothHandlesAction);
    const VectorNode& n = s.shape().curves[0].nodes[0];
    // Node 0's previous neighbour is the last node: both midpoints lie on
    // the same side, which has no common line, so they stay.
    EXPECT_EQ(n.continuity, 1u);
    EXPECT_EQ(n.inHandle, (VectorPoint{40, 10}));
    EXPECT_EQ(n.outHandle, (VectorPoint{30, 10}));
  }
}

TEST(qtBezierToolMenuTest, BreakAndDeleteNode) {
  {
    // An end of an open curve: a step, the selection cleared, no change.
    MenuScene s(shapeOf({row(4, 10, false)}));
    s.tool.selection = {{0, 0, nullptr}};
    s.tool.activeIndex = 3;
    s.tool.activeCurve = 0;
    const std::string before = dumpDocument(s.doc);
    s.aim(3, 0);
    s.tool.menuTriggered(s.tool.breakAtNodeAction);
    EXPECT_EQ(s.steps(), 1);
    EXPECT_TRUE(s.tool.selection.empty());
    EXPECT_EQ(s.tool.selection.capacity(), 0u);
    EXPECT_EQ(s.tool.activeIndex, -1);
    EXPECT_EQ(s.tool.activeCurve, -1);
    EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
  }
  for (int i : {1, 2, 3}) {
    MenuScene s(shapeOf({row(5, 10, false)}));
    s.aim(i, 0);
    s.tool.menuTriggered(s.tool.breakAtNodeAction);
    ASSERT_EQ(s.shape().curves.size(), 2u);
    EXPECT_EQ(s.shape().curves[0].nodes.size(), size_t(i + 1));
    EXPECT_EQ(s.shape().curves[1].nodes.size(), size_t(5 - i));
  }
  {
    MenuScene s(shapeOf({row(4, 10, true)}));
    s.aim(2, 0);
    s.tool.menuTriggered(s.tool.breakAtNodeAction);
    ASSERT_EQ(s.shape().curves.size(), 1u);
    EXPECT_FALSE(s.shape().curves[0].isClosed);
    EXPECT_EQ(xs(s.shape().curves[0]), (std::vector<float>{60, 80, 20, 40, 60}));
  }
  {
    MenuScene s(shapeOf({row(2, 10, true), row(1, 50, false)}));
    s.aim(0, 0);
    s.tool.menuTriggered(s.tool.deleteNodeAction);
    EXPECT_EQ(s.shape().curves[0].nodes.size(), 1u);
    EXPECT_FALSE(s.shape().curves[0].isClosed);
    s.aim(0, 1);
    s.tool.menuTriggered(s.tool.deleteNodeAction);
    EXPECT_EQ(s.shape().curves.size(), 1u);
    EXPECT_TRUE(s.freshBounds());
  }
}

TEST(qtBezierToolMenuTest, CopyPasteAndSelectAll) {
  VectorCurve c = row(3, 10, true);
  c.nodes[1].outHandle = VectorPoint{45, 30};
  MenuScene s(shapeOf({c, row(2, 80, false)}));
  QSignalSpy drawn(&s.tool, &qtBezierTool::changedDrawing);
  // Nothing copied yet: a paste only emits.
  s.aim(0, 0);
  s.tool.menuTarget.clear();
  s.tool.menuTriggered(s.tool.pasteCurveAction);
  EXPECT_EQ(drawn.count(), 1);
  EXPECT_EQ(s.steps(), 0);
  EXPECT_EQ(s.shape().curves.size(), 2u);

  s.aim(1, 0);
  s.tool.menuTriggered(s.tool.copyCurveAction);
  EXPECT_EQ(s.steps(), 0);
  s.tool.menuTarget.clear();
  s.tool.menuTriggered(s.tool.pasteCurveAction);
  EXPECT_EQ(s.steps(), 1);
  ASSERT_EQ(s.shape().curves.size(), 3u);
  VectorShape a = shapeOf({s.shape().curves[0]}), b = shapeOf({s.shape().curves[2]});
  EXPECT_EQ(a, b);
  ASSERT_EQ(s.tool.selection.size(), 3u);
  for (int64_t k = 0; k < 3; ++k) {
    EXPECT_EQ(s.tool.selection[size_t(k)].node, k);
    EXPECT_EQ(s.tool.selection[size_t(k)].curve, 2);
  }
  // Select all keeps what is selected and adds no duplicates.
  s.tool.selection = {{1, 1, nullptr}, {0, 0, nullptr}};
  s.aim(2, 0);
  s.tool.menuTriggered(s.tool.selectAllNodesAction);
  ASSERT_EQ(s.tool.selection.size(), 4u);
  EXPECT_EQ(s.tool.selection[0].curve, 1);
  EXPECT_EQ(s.tool.selection[2].node, 1);
  EXPECT_EQ(s.tool.selection[3].node, 2);
  EXPECT_EQ(s.steps(), 1);
}

// A target that an undo, a damaged file or a layer switch made stale changes
// nothing; a paste still goes to the frame while it is the current one.
TEST(qtBezierToolMenuTest, StaleTargetsChangeNothingButAPaste) {
  MenuScene s(shapeOf({row(3, 10, false), VectorCurve{}}));
  s.aim(0, 0);
  s.tool.menuTriggered(s.tool.copyCurveAction);
  // A menu opened on curve 0, then its curve removed and put back by an
  // undo: the curve the target names is no longer the one in the shape.
  s.aim(2, 0);
  const VectorCurve* opened = s.tool.menuTarget[0].curvePointer;
  s.tool.menuTriggered(s.tool.deleteCurveAction);
  ASSERT_TRUE(s.doc.history.undo());
  ASSERT_NE(&s.shape().curves[0], opened);
  const int steps = s.steps();
  const std::string before = dumpDocument(s.doc);
  for (QAction* a : {s.tool.deleteNodeAction, s.tool.breakAtNodeAction, s.tool.smoothHandlesAction,
                     s.tool.removeHandleAction, s.tool.selectAllNodesAction}) {
    s.tool.menuTarget.assign(1, CurveNodeRef{1, 0, const_cast<VectorCurve*>(opened)});
    s.tool.menuTriggered(a);
    s.tool.menuTarget.assign(1, CurveNodeRef{11, 0, &s.shape().curves[0]});  // beyond 3n
    s.tool.menuTriggered(a);
    s.tool.menuTarget.assign(1, CurveNodeRef{0, 1, &s.shape().curves[1]});  // no nodes at all
    s.tool.menuTriggered(a);
    s.tool.menuTarget.assign(1, CurveNodeRef{0, 5, nullptr});  // no such curve
    s.tool.menuTriggered(a);
  }
  EXPECT_EQ(s.steps(), steps);
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
  // A handle command on a node, a node command on a handle: nothing.
  s.aim(1, 0);
  s.tool.menuTriggered(s.tool.removeHandleAction);
  s.aim(4, 0);
  s.tool.menuTriggered(s.tool.noHandlesAction);
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));

  // Another layer current: the menu's frame is not the one in force.
  VectorShape other;
  auto* second = new DocumentLayer(new FrameImageDataVector(other), GrowString("other"));
  s.doc.master.insertChild(second, 0);
  s.aim(0, 0);
  s.doc.setCurrentLayer(second);
  s.tool.menuTriggered(s.tool.deleteCurveAction);
  s.tool.menuTriggered(s.tool.pasteCurveAction);
  EXPECT_EQ(s.steps(), steps);
  EXPECT_TRUE(getCurrentVectorFrame(&s.doc)->shape.curves.empty());
  s.doc.setCurrentLayer(s.layer);
  // Back on it, a stale target still lets the paste through.
  s.tool.menuTarget.assign(1, CurveNodeRef{0, 9, nullptr});
  s.tool.menuTriggered(s.tool.pasteCurveAction);
  EXPECT_EQ(s.steps(), steps + 1);
  EXPECT_EQ(s.shape().curves.size(), 3u);
}
