#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/undo/LayerUndoRecording.h"
#include "interface/canvas/CurveGeometry.h"
#include "interface/canvas/ToolMessage.h"
#include "interface/canvas/qtBezierTool.h"
#include "support/DocumentDump.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

using qbtest::addBitmap;
using qbtest::dumpDocument;
using qbtest::sameDump;
using qbtest::viewMatrix;

namespace {

// A 100 x 100 document whose current layer is a vector layer with an empty
// frame, seen through a view of scale 2 moved by (10, 10): shape point
// (x, y) shows at widget (2x + 10, 2y + 10) and the hit radius is 5 shape
// units. Coordinates below are shape coordinates.
struct CurveScene {
  AppDocument doc{100, 100};
  DocumentLayer* layer = nullptr;
  qtBezierTool tool;
  MatrixOld view = viewMatrix(2, 10, 10);
  int layerSignals = 0;
  int drawingSignals = 0;

  CurveScene() {
    layer = new DocumentLayer(new FrameImageDataVector(VectorShape{}), GrowString("vector"));
    doc.master.insertChild(layer, 0);
    doc.setCurrentLayer(layer);
    tool.resize(300, 300);
    QObject::connect(&tool, &qtBezierTool::changedLayers, [this] { ++layerSignals; });
    QObject::connect(&tool, &qtBezierTool::changedDrawing, [this] { ++drawingSignals; });
  }
  ~CurveScene() {
    for (QMenu* m : {tool.nodeMenu, tool.handleMenu, tool.pasteMenu}) m->hide();
  }
  static QPointF at(float x, float y) { return QPointF(2.0 * x + 10.0, 2.0 * y + 10.0); }

  bool hover(float x, float y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, at(x, y), Qt::NoButton, Qt::NoButton, m);
    return tool.mouseMoveEventCustom(&e, &doc, view);
  }
  bool press(float x, float y, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, at(x, y), button, button, m);
    return tool.mousePressEventCustom(&e, &doc, view);
  }
  bool drag(float x, float y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, at(x, y), Qt::NoButton, Qt::LeftButton, m);
    return tool.mouseMoveEventCustom(&e, &doc, view);
  }
  bool release(float x, float y) {
    QMouseEvent e(QEvent::MouseButtonRelease, at(x, y), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    return tool.mouseReleaseEventCustom(&e, &doc, view);
  }
  // A hover, a press and a release on one spot.
  void click(float x, float y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    hover(x, y, m);
    ASSERT_TRUE(press(x, y, Qt::LeftButton, m));
    release(x, y);
  }
  // A polyline of fresh nodes: a click for the first, one extending click
  // for each further node; the last one stays selected.
  void polyline(std::initializer_list<VectorPoint> points) {
    for (const VectorPoint& p : points) click(p.x, p.y);
  }
  VectorShape& shape() { return getCurrentVectorFrame(&doc)->shape; }
  int steps() const { return doc.history.undoList.count; }
  std::vector<CurveNodeRef> selected() const { return tool.selection; }
};

void expectPoint(const VectorPoint& p, float x, float y, float tolerance = 1e-4f) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
}

void expectSelection(const qtBezierTool& tool, std::vector<std::pair<int64_t, int64_t>> nodes) {
  ASSERT_EQ(tool.selection.size(), nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(tool.selection[i].node, nodes[i].first) << i;
    EXPECT_EQ(tool.selection[i].curve, nodes[i].second) << i;
  }
}

std::vector<VectorPoint> positions(const VectorCurve& curve) {
  std::vector<VectorPoint> out;
  for (const VectorNode& n : curve.nodes) out.push_back(n.pos);
  return out;
}

}  // namespace

TEST(qtBezierToolTest, StartsEmptyWithItsMenus) {
  qtBezierTool tool;
  EXPECT_TRUE(tool.isHidden());
  EXPECT_EQ(tool.state, CURVE_NEW);
  EXPECT_EQ(tool.activeIndex, -1);
  EXPECT_EQ(tool.activeCurve, -1);
  EXPECT_TRUE(tool.selection.empty());
  EXPECT_FALSE(tool.mirrorHandles || tool.dragging);
  std::vector<std::string> names;
  for (QAction* a : tool.nodeMenu->actions()) names.push_back(a->text().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Sharp Handles", "Smooth Handles", "No Handles",
                                             "Delete Node", "Break At Node",
                                             "Select All Curve Nodes", "Copy Curve",
                                             "Delete Curve"}));
  EXPECT_EQ(tool.nodeMenu->actions()[0], tool.sharpHandlesAction);
  EXPECT_EQ(tool.nodeMenu->actions()[5], tool.selectAllNodesAction);
  EXPECT_EQ(tool.nodeMenu->actions()[7], tool.deleteCurveAction);
  ASSERT_EQ(tool.handleMenu->actions().size(), 1);
  EXPECT_EQ(tool.handleMenu->actions()[0], tool.removeHandleAction);
  EXPECT_EQ(tool.removeHandleAction->text(), "Remove Handle");
  ASSERT_EQ(tool.pasteMenu->actions().size(), 1);
  EXPECT_EQ(tool.pasteMenu->actions()[0], tool.pasteCurveAction);
  EXPECT_EQ(tool.pasteCurveAction->text(), "Paste Curve");
  for (QMenu* m : {tool.nodeMenu, tool.handleMenu, tool.pasteMenu}) {
    EXPECT_EQ(m->parent(), &tool);
    EXPECT_FALSE(m->styleSheet().isEmpty());
  }
}

// A click on an empty frame starts a curve of one node with its out-handle
// active; dragging on pulls out both handles symmetrically.
TEST(qtBezierToolTest, ClickStartsACurveAndDragPullsBothHandles) {
  CurveScene s;
  const int steps = s.steps();
  EXPECT_TRUE(s.hover(20, 20));
  EXPECT_EQ(s.tool.state, CURVE_NEW);
  EXPECT_TRUE(s.press(20, 20));
  EXPECT_EQ(s.layerSignals, 1);
  EXPECT_EQ(s.drawingSignals, 1);
  EXPECT_EQ(s.steps(), steps + 1);
  ASSERT_EQ(s.shape().curves.size(), 1u);
  const VectorCurve& curve = s.shape().curves[0];
  ASSERT_EQ(curve.nodes.size(), 1u);
  EXPECT_FALSE(curve.isClosed);
  expectPoint(curve.nodes[0].pos, 20, 20);
  EXPECT_EQ(curve.nodes[0].continuity, 1u);
  EXPECT_EQ(s.tool.activeIndex, 2);
  EXPECT_EQ(s.tool.activeCurve, 0);
  expectSelection(s.tool, {{0, 0}});
  EXPECT_EQ(s.tool.state, CURVE_EDIT);
  EXPECT_TRUE(s.tool.mirrorHandles);
  EXPECT_TRUE(s.tool.dragging);
  // The bounds hold the new node at once.
  EXPECT_EQ(getCurrentVectorFrame(&s.doc)->boundsMin.x, 20.0f);

  EXPECT_TRUE(s.drag(26, 23));
  EXPECT_TRUE(s.drag(27, 24));
  expectPoint(curve.nodes[0].outHandle, 27, 24);
  expectPoint(curve.nodes[0].inHandle, 13, 16);
  expectPoint(curve.nodes[0].pos, 20, 20);
  EXPECT_EQ(s.drawingSignals, 3);
  EXPECT_TRUE(s.release(27, 24));
  EXPECT_FALSE(s.tool.mirrorHandles);
  EXPECT_FALSE(s.tool.dragging);
  // The one press made one step.
  EXPECT_EQ(s.steps(), steps + 1);
  // A further click extends the curve: no second first-curve signal.
  s.click(60, 20);
  EXPECT_EQ(s.layerSignals, 1);
  EXPECT_EQ(s.shape().curves[0].nodes.size(), 2u);
}

// With the last node selected a click appends after it; with node 0
// selected the curve is turned round first, so the new node is still last
// and the old node 0 comes just before it.
TEST(qtBezierToolTest, ExtendsFromEitherEnd) {
  CurveScene s;
  s.polyline({{10, 10}, {40, 10}, {40, 40}});
  const VectorCurve& curve = s.shape().curves[0];
  EXPECT_EQ(positions(curve), (std::vector<VectorPoint>{{10, 10}, {40, 10}, {40, 40}}));
  expectSelection(s.tool, {{2, 0}});
  EXPECT_EQ(s.tool.activeIndex, 3 * 3 - 1);

  EXPECT_TRUE(s.tool.escapePressed());
  s.click(10, 10);  // selects node 0
  expectSelection(s.tool, {{0, 0}});
  EXPECT_TRUE(s.hover(10, 60));
  EXPECT_EQ(s.tool.state, CURVE_EXTEND);
  EXPECT_TRUE(s.press(10, 60));
  EXPECT_EQ(positions(curve),
            (std::vector<VectorPoint>{{40, 40}, {40, 10}, {10, 10}, {10, 60}}));
  expectSelection(s.tool, {{3, 0}});
  EXPECT_EQ(s.tool.activeIndex, 11);
  EXPECT_EQ(s.tool.state, CURVE_EDIT);
}

TEST(qtBezierToolTest, ClickingTheOtherEndClosesTheCurveUnlessShiftIsHeld) {
  {
    CurveScene s;
    s.polyline({{10, 10}, {40, 10}, {40, 40}});
    const int drawn = s.drawingSignals;
    EXPECT_TRUE(s.hover(11, 11));
    EXPECT_EQ(s.tool.state, CURVE_CONNECT);
    EXPECT_EQ(s.tool.activeIndex, 0);
    EXPECT_TRUE(s.press(11, 11));
    const VectorCurve& curve = s.shape().curves[0];
    EXPECT_TRUE(curve.isClosed);
    EXPECT_EQ(curve.nodes.size(), 3u);
    expectSelection(s.tool, {{0, 0}});
    EXPECT_EQ(s.tool.activeIndex, 6);
    EXPECT_EQ(s.drawingSignals, drawn + 1);
    EXPECT_TRUE(s.tool.mirrorHandles);
    // Dragging now pulls node 0's out-handle, its in-handle mirrored.
    EXPECT_TRUE(s.drag(10, 4));
    expectPoint(curve.nodes[0].outHandle, 10, 4);
    expectPoint(curve.nodes[0].inHandle, 10, 16);
  }
  {
    CurveScene s;
    s.polyline({{10, 10}, {40, 10}, {40, 40}});
    EXPECT_TRUE(s.hover(11, 11, Qt::ShiftModifier));
    EXPECT_EQ(s.tool.state, CURVE_EDIT);
    EXPECT_TRUE(s.press(11, 11, Qt::LeftButton, Qt::ShiftModifier));
    EXPECT_FALSE(s.shape().curves[0].isClosed);
    expectSelection(s.tool, {{2, 0}, {0, 0}});
  }
}

// Clicking an end of another open curve joins them: the other curve is
// turned so the clicked end follows the selected one, then removed.
TEST(qtBezierToolTest, ClickingAnotherOpenEndJoinsTheCurves) {
  for (bool fromSecond : {false, true}) {
    CurveScene s;
    s.polyline({{10, 10}, {40, 10}});
    s.tool.escapePressed();
    s.polyline({{10, 40}, {40, 40}});
    s.tool.escapePressed();
    ASSERT_EQ(s.shape().curves.size(), 2u);
    // Select the last node of one curve, then click the last node of the
    // other.
    const VectorPoint from = fromSecond ? VectorPoint{40, 40} : VectorPoint{40, 10};
    const VectorPoint to = fromSecond ? VectorPoint{40, 10} : VectorPoint{40, 40};
    s.click(from.x, from.y);
    EXPECT_TRUE(s.hover(to.x, to.y));
    EXPECT_EQ(s.tool.state, CURVE_CONNECT);
    EXPECT_TRUE(s.press(to.x, to.y));
    ASSERT_EQ(s.shape().curves.size(), 1u);
    const VectorCurve& joined = s.shape().curves[0];
    EXPECT_FALSE(joined.isClosed);
    if (fromSecond) {
      EXPECT_EQ(positions(joined),
                (std::vector<VectorPoint>{{10, 40}, {40, 40}, {40, 10}, {10, 10}}));
    } else {
      EXPECT_EQ(positions(joined),
                (std::vector<VectorPoint>{{10, 10}, {40, 10}, {40, 40}, {10, 40}}));
    }
    // The clicked node is selected, its out-handle active, on the joined
    // curve (index 0 in both cases).
    expectSelection(s.tool, {{2, 0}});
    EXPECT_EQ(s.tool.activeIndex, 2 * 4 + 2);
    EXPECT_EQ(s.tool.activeCurve, 0);
    EXPECT_EQ(joined.nodes[2].continuity, 1u);
  }
}

TEST(qtBezierToolTest, SplitInsertsANodeAtTheHoveredPoint) {
  CurveScene s;
  s.polyline({{10, 10}, {50, 10}});
  // Near the segment with its end selected: the split overrides extending.
  EXPECT_TRUE(s.hover(30, 12));
  EXPECT_EQ(s.tool.state, CURVE_SPLIT);
  EXPECT_EQ(s.tool.splitCurve, 0);
  s.tool.escapePressed();
  EXPECT_TRUE(s.hover(30, 11));
  EXPECT_EQ(s.tool.state, CURVE_SPLIT);
  const float p = s.tool.splitParameter;
  const VectorPoint expected = curvePointAt(s.shape().curves[0], p);
  EXPECT_TRUE(s.press(30, 11));
  const VectorCurve& curve = s.shape().curves[0];
  ASSERT_EQ(curve.nodes.size(), 3u);
  EXPECT_EQ(curve.nodes[1].pos, expected);
  expectPoint(curve.nodes[1].pos, 30, 10, 0.05f);
  expectSelection(s.tool, {{1, 0}});
  EXPECT_EQ(s.tool.activeIndex, 2 * 3 + 1);
  EXPECT_EQ(s.tool.state, CURVE_EDIT);
  // Far from everything with nothing selected: a new curve.
  s.tool.escapePressed();
  EXPECT_TRUE(s.hover(30, 30));
  EXPECT_EQ(s.tool.state, CURVE_NEW);
}

TEST(qtBezierToolTest, DraggingASelectedNodeMovesTheSelection) {
  CurveScene s;
  s.polyline({{10, 10}, {40, 10}, {40, 40}});
  s.tool.escapePressed();
  s.click(10, 10);
  s.click(40, 10, Qt::ShiftModifier);
  expectSelection(s.tool, {{0, 0}, {1, 0}});
  const VectorCurve& curve = s.shape().curves[0];
  // Grab node 1 of the two: both move by the same offset.
  s.hover(40, 10);
  EXPECT_TRUE(s.press(40, 10));
  expectSelection(s.tool, {{0, 0}, {1, 0}});
  EXPECT_TRUE(s.drag(45, 13));
  EXPECT_TRUE(s.release(45, 13));
  EXPECT_EQ(positions(curve), (std::vector<VectorPoint>{{15, 13}, {45, 13}, {40, 40}}));
  // An unselected node becomes the selection and moves alone.
  s.hover(40, 40);
  EXPECT_TRUE(s.press(40, 40));
  expectSelection(s.tool, {{2, 0}});
  EXPECT_TRUE(s.drag(30, 50));
  EXPECT_EQ(positions(curve), (std::vector<VectorPoint>{{15, 13}, {45, 13}, {30, 50}}));
}

// With Shift a dragged node lands on the centre of the pixelized pixel
// under the pointer, and a dragged handle on a multiple of 15 degrees at the
// length to that centre.
TEST(qtBezierToolTest, ShiftDragSnapsNodesAndHandles) {
  CurveScene s;
  s.doc.pixelWidth = 50;  // pixelized pixels of 2 document pixels
  s.polyline({{20, 20}});
  const VectorNode& node = s.shape().curves[0].nodes[0];
  // The press left the out-handle active; a new press on the node grabs it.
  s.tool.escapePressed();
  s.hover(20, 20);
  EXPECT_TRUE(s.press(20, 20));
  EXPECT_TRUE(s.drag(23.2f, 17.7f, Qt::ShiftModifier));
  expectPoint(node.pos, 23, 17);

  // A fresh curve: the press grabs its out-handle.
  s.tool.escapePressed();
  s.hover(60, 60);
  EXPECT_TRUE(s.press(60, 60));
  // (70, 64) snaps to the pixel centre (71, 65): 11 by 5 from the node, 24.4
  // degrees, turned to 30.
  EXPECT_TRUE(s.drag(70, 64, Qt::ShiftModifier));
  const VectorNode& fresh = s.shape().curves[1].nodes[0];
  const float length = std::sqrt(11.0f * 11.0f + 5.0f * 5.0f);
  expectPoint(fresh.outHandle, 60 + length * std::cos(0.5235988f),
              60 + length * std::sin(0.5235988f));
  expectPoint(fresh.inHandle, 60 - length * std::cos(0.5235988f),
              60 - length * std::sin(0.5235988f));
}

// Handles show, and can be grabbed, only beside a selection.
TEST(qtBezierToolTest, HandlesAreFoundOnlyBesideTheSelection) {
  CurveScene s;
  s.hover(20, 20);
  s.press(20, 20);
  s.drag(30, 20);
  s.release(30, 20);
  s.tool.escapePressed();
  EXPECT_TRUE(s.hover(30, 20));
  EXPECT_EQ(s.tool.activeIndex, -1);
  s.click(20, 20);
  EXPECT_TRUE(s.hover(30, 20));
  EXPECT_EQ(s.tool.activeIndex, 2);
  EXPECT_TRUE(s.hover(10.5f, 20));
  EXPECT_EQ(s.tool.activeIndex, 1);
  // Grabbing a handle keeps its node the one selection.
  EXPECT_TRUE(s.press(10.5f, 20));
  EXPECT_TRUE(s.drag(10, 25));
  expectPoint(s.shape().curves[0].nodes[0].inHandle, 10, 25);
  expectSelection(s.tool, {{0, 0}});
}

// Every left press on a vector layer is one undo step, even one that only
// selects, and undoing it gives back the shape from before it.
TEST(qtBezierToolTest, EveryPressIsOneUndoStep) {
  CurveScene s;
  std::vector<std::string> before;
  auto pressAt = [&](float x, float y, Qt::KeyboardModifiers m = Qt::NoModifier) {
    s.hover(x, y, m);
    before.push_back(dumpDocument(s.doc));
    const int steps = s.steps();
    ASSERT_TRUE(s.press(x, y, Qt::LeftButton, m));
    EXPECT_EQ(s.steps(), steps + 1);
  };
  pressAt(10, 10);  // new curve
  s.drag(15, 10);
  s.release(15, 10);
  pressAt(40, 10);  // extend
  s.release(40, 10);
  pressAt(10, 10);  // close
  s.release(10, 10);
  pressAt(25, 11);  // split
  s.drag(25, 20);
  s.release(25, 20);
  pressAt(40, 10);  // select only
  s.release(40, 10);
  pressAt(70, 70);  // clears the selection
  s.release(70, 70);
  pressAt(70, 70);  // new curve
  s.release(70, 70);
  for (size_t i = before.size(); i-- > 0;) {
    ASSERT_TRUE(s.doc.history.undo());
    EXPECT_TRUE(sameDump(before[i], dumpDocument(s.doc))) << "press " << i;
  }
}

TEST(qtBezierToolTest, RefusesLayersItCannotEdit) {
  CurveScene s;
  std::vector<std::string> messages;
  ToolMessageSink previous = setToolMessageSink(
      [&](QWidget* parent, const GrowString& message, const GrowArray<GrowString>& buttons) {
        EXPECT_EQ(parent, &s.tool);
        ASSERT_EQ(buttons.count, 1);
        EXPECT_STREQ(buttons[0].getCString(), "OK");
        messages.push_back(message.getCString());
      });
  const std::string notVector =
      "You can only use the Curve Tool in vector layers. Please choose a vector layer or create "
      "one from the Edit menu or the button in the layers window.";
  const std::string reference =
      "You can't use the Curve Tool in reference layers. Please make the layer not a reference "
      "layer or choose another layer.";
  DocumentLayer* bitmap = addBitmap(s.doc, &s.doc.master, 0, 0, 4, 4);
  s.doc.setCurrentLayer(bitmap);
  EXPECT_FALSE(s.hover(20, 20));
  EXPECT_FALSE(s.drag(20, 20));
  EXPECT_FALSE(s.press(20, 20));
  EXPECT_FALSE(s.press(20, 20, Qt::RightButton));
  s.doc.setCurrentLayer(&s.doc.master);
  EXPECT_FALSE(s.press(20, 20));
  s.layer->reference = true;
  s.doc.setCurrentLayer(s.layer);
  EXPECT_FALSE(s.hover(20, 20));
  EXPECT_FALSE(s.press(20, 20, Qt::MiddleButton));
  EXPECT_EQ(messages, (std::vector<std::string>{notVector, notVector, notVector, reference}));
  EXPECT_EQ(s.doc.history.undoList.count, 0);
  EXPECT_TRUE(s.shape().curves.empty());
  setToolMessageSink(previous);

  // No document, or a current layer outside the tree: nothing is taken but
  // the release.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  EXPECT_FALSE(s.tool.mouseMoveEventCustom(&move, nullptr, s.view));
  EXPECT_FALSE(s.tool.mousePressEventCustom(&press, nullptr, s.view));
  EXPECT_TRUE(s.tool.mouseReleaseEventCustom(&release, nullptr, s.view));
  DocumentLayer outside(new FrameImageDataVector(VectorShape{}), GrowString("outside"));
  s.doc.currentLayer = &outside;
  EXPECT_FALSE(s.tool.mouseMoveEventCustom(&move, &s.doc, s.view));
  EXPECT_FALSE(s.tool.mousePressEventCustom(&press, &s.doc, s.view));
  s.doc.currentLayer = s.layer;
}

TEST(qtBezierToolTest, ContextMenusByWhatIsUnderThePointer) {
  CurveScene s;
  s.hover(20, 20);
  s.press(20, 20);
  s.drag(30, 20);
  s.release(30, 20);
  const int steps = s.steps();
  // On a node: the node menu, aimed at it.
  s.hover(20, 20);
  EXPECT_TRUE(s.press(20, 20, Qt::RightButton));
  EXPECT_EQ(QApplication::activePopupWidget(), s.tool.nodeMenu);
  ASSERT_EQ(s.tool.menuTarget.size(), 1u);
  EXPECT_EQ(s.tool.menuTarget[0].node, 0);
  EXPECT_EQ(s.tool.menuTarget[0].curve, 0);
  EXPECT_EQ(s.tool.menuTarget[0].curvePointer, &s.shape().curves[0]);
  EXPECT_EQ(s.tool.menuFrameImage, getCurrentVectorFrame(&s.doc));
  EXPECT_EQ(s.tool.menuDocument, &s.doc);
  s.tool.nodeMenu->hide();
  // On a handle of the selected node: the handle menu; Meta with the left
  // button counts as a right press.
  s.hover(30, 20);
  EXPECT_EQ(s.tool.activeIndex, 2);
  EXPECT_TRUE(s.press(30, 20, Qt::LeftButton, Qt::MetaModifier));
  EXPECT_EQ(QApplication::activePopupWidget(), s.tool.handleMenu);
  EXPECT_EQ(s.tool.menuTarget[0].node, 2);
  s.tool.handleMenu->hide();
  // Empty space with a selection: nothing, and no target.
  s.hover(70, 70);
  EXPECT_TRUE(s.press(70, 70, Qt::RightButton));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(s.tool.menuTarget.empty());
  // Empty space without one: the paste menu.
  s.tool.escapePressed();
  s.hover(70, 70);
  EXPECT_TRUE(s.press(70, 70, Qt::RightButton));
  EXPECT_EQ(QApplication::activePopupWidget(), s.tool.pasteMenu);
  s.tool.pasteMenu->hide();
  EXPECT_EQ(s.steps(), steps);
}

TEST(qtBezierToolTest, EscapeClearsASelection) {
  CurveScene s;
  EXPECT_FALSE(s.tool.escapePressed());
  s.polyline({{20, 20}});
  EXPECT_TRUE(s.tool.escapePressed());
  EXPECT_TRUE(s.tool.selection.empty());
  EXPECT_EQ(s.tool.activeIndex, -1);
  EXPECT_EQ(s.tool.activeCurve, -1);
  EXPECT_FALSE(s.tool.escapePressed());
  // Switching tool, layer or document clears it too and keeps the state.
  s.polyline({{60, 60}});
  const CurveToolState state = s.tool.state;
  s.tool.toolDeactivated();
  EXPECT_TRUE(s.tool.selection.empty());
  EXPECT_EQ(s.tool.state, state);
}

// Indices left behind by an undo name curves and nodes that are gone; the
// handlers check them before use.
TEST(qtBezierToolTest, StaleIndicesAfterUndoAreIgnored) {
  CurveScene s;
  s.polyline({{10, 10}, {40, 10}});
  s.tool.escapePressed();
  s.polyline({{10, 40}, {40, 40}});
  s.tool.escapePressed();
  s.click(40, 10);
  s.hover(40, 40);
  ASSERT_TRUE(s.press(40, 40));  // joins; node 2 of the joined curve selected
  s.tool.selection.push_back(CurveNodeRef{3, 0, nullptr});
  ASSERT_TRUE(s.doc.history.undo());
  ASSERT_EQ(s.shape().curves.size(), 2u);
  // Entries beyond every curve and node, negative ones too.
  s.tool.selection.push_back(CurveNodeRef{7, 5, nullptr});
  s.tool.selection.push_back(CurveNodeRef{-3, 1, nullptr});
  const std::string before = dumpDocument(s.doc);
  EXPECT_TRUE(s.drag(30, 30));  // active index 10 of a 2-node curve
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
  EXPECT_TRUE(s.press(60, 60, Qt::RightButton));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(s.hover(40, 12));
  EXPECT_TRUE(s.hover(60, 60));
  // A split aimed at a curve that has gone selects instead.
  s.tool.state = CURVE_SPLIT;
  s.tool.splitCurve = 9;
  EXPECT_TRUE(s.press(60, 60));
  EXPECT_EQ(s.shape().curves.size(), 2u);
  EXPECT_EQ(s.tool.state, CURVE_NEW);
  // An extend from a node that has gone selects instead.
  s.tool.selection.assign(1, CurveNodeRef{5, 1, nullptr});
  s.tool.state = CURVE_EXTEND;
  EXPECT_TRUE(s.press(60, 60));
  EXPECT_EQ(s.shape().curves[1].nodes.size(), 2u);
}

// A layer scaled to nothing has no shape point under the pointer: a press
// records and stores nothing.
TEST(qtBezierToolTest, LayerScaledToNothingTakesNoPress) {
  CurveScene s;
  s.layer->frames[0].transform.scaleX = 0.0f;
  s.layer->frames[0].transform.scaleY = 0.0f;
  EXPECT_TRUE(s.hover(20, 20));
  EXPECT_EQ(s.tool.activeIndex, -1);
  EXPECT_FALSE(s.press(20, 20));
  EXPECT_TRUE(s.shape().curves.empty());
  EXPECT_EQ(s.steps(), 0);
  EXPECT_EQ(s.layerSignals, 0);
}

// The overlay is the frame's curves through the layer matrix and then the
// view; empty without a document or a vector layer.
TEST(qtBezierToolTest, OverlayFollowsLayerAndView) {
  CurveScene s;
  s.polyline({{10, 20}});
  s.layer->frames[0].transform.offsetX = 5.0f;
  s.tool.updateOverlay(&s.doc, s.view);
  ASSERT_EQ(s.tool.overlayCurves.size(), 1u);
  expectPoint(s.tool.overlayCurves[0].nodes[0].pos, 40, 50);
  s.tool.updateOverlay(nullptr, s.view);
  EXPECT_TRUE(s.tool.overlayCurves.empty());
  DocumentLayer* bitmap = addBitmap(s.doc, &s.doc.master, 0, 0, 4, 4);
  s.doc.setCurrentLayer(bitmap);
  s.tool.updateOverlay(&s.doc, s.view);
  EXPECT_TRUE(s.tool.overlayCurves.empty());

  // A smooth node whose stored handles are not on one line (as a file may
  // hold it), under a view stretched three times along x: the drawn handles
  // lie on one line through the node.
  s.doc.setCurrentLayer(s.layer);
  s.layer->frames[0].transform.offsetX = 0.0f;
  VectorNode& n = s.shape().curves[0].nodes[0];
  n.inHandle = VectorPoint{5, 22};
  n.outHandle = VectorPoint{14, 26};
  n.continuity = 1;
  MatrixOld stretched;
  stretched.m[0] = 3.0f;
  s.tool.updateOverlay(&s.doc, stretched);
  const VectorNode& drawn = s.tool.overlayCurves[0].nodes[0];
  expectPoint(drawn.pos, 30, 20);
  const float ax = drawn.inHandle.x - drawn.pos.x, ay = drawn.inHandle.y - drawn.pos.y;
  const float bx = drawn.outHandle.x - drawn.pos.x, by = drawn.outHandle.y - drawn.pos.y;
  EXPECT_NEAR(ax * by - ay * bx, 0.0f, 1e-3f);
  EXPECT_LT(ax * bx + ay * by, 0.0f);  // on opposite sides
}

// Painted: the active selected node's red marker and a white handle circle.
TEST(qtBezierToolTest, GrabShowsTheActiveMarkerAndTheHandles) {
  CurveScene s;
  // Widget (30, 30), handles at widget x 10 and 50.
  s.hover(10, 10);
  s.press(10, 10);
  s.drag(20, 10);
  s.release(20, 10);
  s.hover(10, 10);  // the node active
  ASSERT_EQ(s.tool.activeIndex, 0);
  s.tool.resize(80, 60);
  s.tool.updateOverlay(&s.doc, s.view);
  QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  s.tool.paintOverlay(painter, image.rect());
  painter.end();
  // Red fill off the handle line that crosses it, red pen on the rim.
  EXPECT_EQ(image.pixelColor(30, 27), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(31, 32), QColor(255, 0, 0));
  EXPECT_GT(image.pixelColor(30, 25).red(), 200);
  EXPECT_LT(image.pixelColor(30, 25).green(), 30);
  EXPECT_EQ(image.pixelColor(50, 30), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(10, 30), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(40, 45).alpha(), 0);
  // The widget paints the same.
  s.tool.show();
  const QImage grabbed = s.tool.grab().toImage();
  EXPECT_EQ(grabbed.pixelColor(30, 27), QColor(255, 0, 0));
  EXPECT_EQ(grabbed.pixelColor(50, 30), QColor(255, 255, 255));
}

namespace {

// Records the region of every paint the widget gets.
class PaintRegions : public QObject {
 public:
  QRegion painted;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

}  // namespace

// A hover in CURVE_EXTEND repaints where the preview was and where it is,
// not the whole tool; an edit repaints all of it.
TEST(qtBezierToolTest, HoverRepaintsOnlyWhatItChanged) {
  CurveScene s;
  s.polyline({{20, 20}, {40, 20}});
  s.tool.show();
  PaintRegions regions;
  s.tool.installEventFilter(&regions);
  s.hover(60, 40);
  s.tool.updateOverlay(&s.doc, s.view);
  QApplication::processEvents();
  ASSERT_EQ(s.tool.state, CURVE_EXTEND);
  auto preview = [&] {
    for (const CurveOverlayItem& i : curveOverlayItems(s.tool.overlayState()))
      if (i.shape == CurveOverlayShape::Cubic) return i.box;
    return QRect();
  };
  const QRect before = preview();
  regions.painted = QRegion();
  s.hover(70, 60);
  const QRect after = preview();
  ASSERT_FALSE(before.isEmpty());
  ASSERT_NE(before, after);
  QApplication::processEvents();
  EXPECT_EQ(regions.painted.boundingRect(), before | after);
  EXPECT_NE(regions.painted.boundingRect(), s.tool.rect());
  regions.painted = QRegion();
  s.press(70, 60);
  QApplication::processEvents();
  EXPECT_EQ(regions.painted.boundingRect(), s.tool.rect());
  s.tool.removeEventFilter(&regions);
}
