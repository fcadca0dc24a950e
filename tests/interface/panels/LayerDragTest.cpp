// Dragging rows of the layers panel: the drop rules as a table of pointer
// places, and whole drags with the mouse, each undone in one step.
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/LayerTree.h"
#include "interface/panels/LayerDropTarget.h"
#include "tests/document/DocumentEditTestSupport.h"
#include "tests/interface/panels/LayersPanelFixture.h"

using qbtest::dumpDocument;
using qbtest::expectUndoRedo;
using qbtest::LayersPanelTest;
using qbtest::PanelSignalLog;
using qbtest::treeText;
using Events = std::vector<std::string>;

namespace {

// Builds on the panel fixture's tree M[A[A1,A2],B,C]. Every row is 26 px tall, and each level
// indents the name by 13 px.
class LayerDragTest : public LayersPanelTest {
 protected:
  // Presses at the centre of row `dragRow`, moves through `path` (row
  // container coordinates) and releases at its last point.
  void drag(int dragRow, const std::vector<QPoint>& path, bool release = true) {
    QTest::mousePress(&panel, Qt::LeftButton, {}, inRow(dragRow));
    for (const QPoint& p : path) QTest::mouseMove(&panel, fromContainer(p));
    // Without a release, the test can inspect the pending drop before finishing it.
    if (release) QTest::mouseRelease(&panel, Qt::LeftButton, {}, fromContainer(path.back()));
  }
  // The visibility button's x bounds the right end of the drop indicator.
  int eyeX() const { return row(0).visibilityButton->x(); }
};

}  // namespace

TEST_F(LayerDragTest, DropRulesForPointerPlaces) {
  DocumentLayer* X = qbtest::plainBitmapLayer(64, 48, "X");
  A2->children.add(X);
  doc.bringLayersToFrameCount();
  panel.rebuildRows();
  panel.layoutWidgets();
  // Rows: M 5, A 31, A1 57, A2 83, X 109, B 135, C 161 (names at 10, 23, 36, 36, 49, 23, 23).
  ASSERT_EQ(panel.rows.count, 7);
  ASSERT_EQ(row(4).nameLabel->x(), 49);
  DocumentLayer* M = &doc.master;
  using K = LayerDropTarget::Kind;
  struct Case {
    const char* what;
    DocumentLayer* dragged;
    QPoint pointer;
    K kind;
    DocumentLayer* parent;
    DocumentLayer* after;
  };
  // Each value is a row's top plus 26 plus 2, a point in the gap below that row. For example,
  // below X is 109 + 26 + 2 = 137.
  const int belowX = 137, belowA1 = 85, belowA = 59, belowM = 33;
  // In the gap below a row, a pointer at least 13 px right of that row's name drops into it.
  // Within the first indent it drops after the row, and each further 13 px left climbs a level,
  // but never above the next row's level. For B (rows 135..161), y 144 lies in the middle third
  // and is refused. y 140 counts as the gap below X.
  const std::vector<Case> cases = {
      {"right of X's name + 13: into X", C, {70, belowX}, K::Drop, X, X},
      {"within X's first indent: after X", C, {55, belowX}, K::Drop, A2, X},
      {"one indent left: after A2", C, {40, belowX}, K::Drop, A, A2},
      {"two indents left: after A", C, {25, belowX}, K::Drop, M, A},
      {"no further than the next row's level", C, {2, belowX}, K::Drop, M, A},
      {"the dragged row itself climbs at once", X, {70, belowX}, K::Drop, A, A2},
      {"the dragged row, two levels", X, {25, belowX}, K::Drop, M, A},
      {"into own descendants refused", A, {70, belowX}, K::Refused, nullptr, nullptr},
      {"after a sibling with a deeper row below", C, {40, belowA1}, K::Drop, A, A1},
      {"into a sibling", C, {60, belowA1}, K::Drop, A1, A1},
      {"a group's first child below: into the group", C, {15, belowA}, K::Drop, A, A},
      {"own first child place: after the group", A1, {60, belowA}, K::Drop, M, A},
      {"left of the name, own group's first child: after it", A1, {15, belowA}, K::Drop, M, A},
      {"a later child becomes the first", A2, {60, belowA}, K::Drop, A, A},
      {"below the master: first child", C, {200, belowM}, K::Drop, M, M},
      {"below the master, already first", A, {200, belowM}, K::Refused, nullptr, nullptr},
      {"the master is never dragged", M, {70, belowX}, K::Refused, nullptr, nullptr},
      {"the middle third of the dragged row", B, {70, 144}, K::Refused, nullptr, nullptr},
      {"just above the middle third", B, {70, 140}, K::Drop, X, X},
      {"no current layer", nullptr, {70, belowX}, K::Refused, nullptr, nullptr},
      {"above the first row's middle", C, {70, 10}, K::NoUpperRow, nullptr, nullptr},
      {"below the rows", C, {70, 5 + 7 * 26 + 20}, K::NoUpperRow, nullptr, nullptr},
  };
  const LayerDropMetrics metrics;
  for (const Case& c : cases) {
    const LayerDropTarget t = findLayerDropTarget(panel.rows, M, c.dragged, c.pointer, metrics);
    EXPECT_EQ(t.kind, c.kind) << c.what;
    EXPECT_EQ(t.parent, c.parent) << c.what;
    EXPECT_EQ(t.after, c.after) << c.what;
  }
  // Indicator: indented one step for "into", one step further left per level.
  const int eye = eyeX();
  // The indicator sits 3 px above the row boundary, 6 px tall, starting at the target level's name
  // column. Each level further left widens it by 13: into X starts at 49 + 13 = 62.
  const std::vector<std::pair<QPoint, QRect>> indicators = {
      {{70, belowX}, QRect(62, 109 + 26 - 3, eye - 49 - 1 - 13, 6)},
      {{55, belowX}, QRect(49, 132, eye - 49 - 1, 6)},
      {{40, belowX}, QRect(36, 132, eye - 49 - 1 + 13, 6)},
      {{2, belowX}, QRect(23, 132, eye - 49 - 1 + 26, 6)},
  };
  for (const auto& [pointer, rect] : indicators)
    EXPECT_EQ(findLayerDropTarget(panel.rows, M, C, pointer, metrics).indicator, rect)
        << pointer.x();
}

// A layer path holds at most 256 indices: a drop may put the deepest moved
// layer 256 levels below the master, not 257.
TEST_F(LayerDragTest, DropsKeepEveryLayerWithinThePathDepth) {
  DocumentLayer* P = qbtest::plainBitmapLayer(4, 4, "P");
  P->children.add(qbtest::plainBitmapLayer(4, 4, "Q"));
  std::vector<DocumentLayer*> chain;
  DocumentLayer* holder = &doc.master;
  // Builds a chain of 255 nested layers under the master. P, with its child Q, goes first, so the
  // chain's last row has a 255-entry path.
  for (int depth = 1; depth <= 255; ++depth) {
    DocumentLayer* layer = qbtest::plainBitmapLayer(4, 4, "c");
    holder->children.add(layer);
    chain.push_back(layer);
    holder = layer;
  }
  doc.master.children.insert(0, P);
  doc.bringLayersToFrameCount();
  qtLayersWindow wide(nullptr);
  // The panel is 4000 px wide so even the deepest names have room for the pointer to their right.
  showPanel(wide, 4000, 600);
  // A point in the gap below a layer's row, right of its name + 13.
  const auto below = [&](const DocumentLayer* layer) {
    for (int i = 0; i < wide.rows.count; ++i) {
      if (wide.rows[i].layer != layer) continue;
      const QWidget* r = wide.rows[i].rowWidget;
      // 20 px right of the name is past the 13 px threshold, so the drop goes into the layer.
      return QPoint(wide.rows[i].nameLabel->x() + 20, r->y() + r->height() + 2);
    }
    ADD_FAILURE() << "no row";
    return QPoint();
  };
  ASSERT_EQ(wide.rows[wide.rows.count - 1].indexPath.count, 255);
  const LayerDropMetrics metrics;
  // Into c254: P at depth 255, Q at 256.
  const LayerDropTarget ok = findLayerDropTarget(wide.rows, &doc.master, P, below(chain[253]), metrics);
  EXPECT_EQ(ok.kind, LayerDropTarget::Drop);
  EXPECT_EQ(ok.parent, chain[253]);
  // Into c255: Q would be 257 levels down.
  const LayerDropTarget deep = findLayerDropTarget(wide.rows, &doc.master, P, below(chain[254]), metrics);
  EXPECT_EQ(deep.kind, LayerDropTarget::Refused);
  // A single layer fits at 256.
  DocumentLayer* Q = P->children[0];
  const LayerDropTarget leaf = findLayerDropTarget(wide.rows, &doc.master, Q, below(chain[254]), metrics);
  EXPECT_EQ(leaf.kind, LayerDropTarget::Drop);
  EXPECT_EQ(leaf.parent, chain[254]);
}

TEST_F(LayerDragTest, DragsMoveLayersAsOneUndoStep) {
  struct Case {
    const char* what;
    bool collapseA;
    int dragRow;
    std::vector<QPoint> path;
    std::string tree;
  };
  const std::string same = "M[A[A1,A2],B,C]";
  const std::vector<Case> cases = {
      {"under 5 pixels vertically", false, 4, {{280, 125}, {10, 118}}, same},
      {"just below the master row", false, 4, {{150, 100}, {150, 33}}, "M[B,A[A1,A2],C]"},
      {"a group over its own children", false, 1, {{150, 85}, {150, 95}}, same},
      {"the master row", false, 0, {{150, 60}, {150, 112}, {150, 165}, {30, 140}}, same},
      {"into a collapsed group", true, 4, {{150, 59}}, "M[A[B,A1,A2],C]"},
      {"out of the group, left of the name", false, 3, {{30, 111}}, "M[A[A1],A2,B,C]"},
      {"another layer out of the group", false, 5, {{30, 111}}, "M[A[A1,A2],C,B]"},
      {"the middle third cancels", false, 4, {{150, 100}, {150, 118}}, same},
  };
  // Each case starts from the same tree, because a successful drag is undone at the end of the
  // loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    A->collapsed = c.collapseA;
    panel.rebuildRows();
    panel.layoutWidgets();
    const std::string before = dumpDocument(doc);
    const int steps = doc.history.undoList.count;
    DocumentLayer* dragged = row(c.dragRow).layer;
    PanelSignalLog log(&panel);
    // The press alone makes the dragged row's layer current. The log is cleared before the
    // release, so only the drop's events are checked.
    drag(c.dragRow, c.path, false);
    EXPECT_EQ(doc.currentLayer, dragged);
    log.take();
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, fromContainer(c.path.back()));
    EXPECT_EQ(treeText(&doc.master), c.tree);
    EXPECT_EQ(panel.dropIndicator, nullptr);
    EXPECT_EQ(panel.dragLayer, nullptr);
    EXPECT_EQ(doc.currentLayer, dragged);
    if (c.tree == same) {
      // A drag that changes nothing emits only a redraw, records no undo step and leaves the
      // document identical.
      EXPECT_EQ(log.take(), (Events{"drawing"}));
      EXPECT_EQ(doc.history.undoList.count, steps);
      EXPECT_EQ(dumpDocument(doc), before);
      continue;
    }
    EXPECT_EQ(log.take(), (Events{"layer", "drawing", "drawing"}));
    // After any drop that moves a layer, A is expanded again; in the collapsed case, B was dropped
    // into it.
    EXPECT_FALSE(A->collapsed);
    // The rows show the new tree.
    const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&doc.master);
    for (int i = 0; i < all.count; ++i) EXPECT_EQ(row(i).layer, all[i]);
    // The whole drop is one undo step and redoes to the same state. The undo after it restores the
    // tree for the next case.
    expectUndoRedo(doc, before, dumpDocument(doc));
    EXPECT_EQ(doc.currentLayer, dragged);
    ASSERT_TRUE(doc.history.undo());
    EXPECT_EQ(treeText(&doc.master), same);
  }
}

TEST_F(LayerDragTest, IndicatorMarksTheGapWhileDragging) {
  const int eye = eyeX();
  // Into a collapsed A: one indent right of A's name, centred on A's lower border.
  A->collapsed = true;
  panel.rebuildRows();
  panel.layoutWidgets();
  drag(4, {{150, 59}}, false);
  ASSERT_NE(panel.dropIndicator, nullptr);
  EXPECT_TRUE(panel.dropIndicator->isVisible());
  EXPECT_EQ(panel.dropIndicator->parentWidget(), panel.rowContainer);
  // Into collapsed A: x 36 is A's name at 23 plus 13, and y 54 is A's lower border at 57 minus 3.
  EXPECT_EQ(panel.dropIndicator->geometry(), QRect(36, 31 + 26 - 3, eye - 23 - 1 - 13, 6));
  EXPECT_EQ(panel.dropIndicator->styleSheet(), panel.dropIndicatorStyle);
  EXPECT_EQ(panel.dragLayer, B);
  EXPECT_EQ(panel.dropParent, A);
  EXPECT_EQ(panel.dropAfter, A);
  // Off the rows the indicator hides, and the drop stays pending.
  QTest::mouseMove(&panel, fromContainer(QPoint(150, 400)));
  EXPECT_FALSE(panel.dropIndicator->isVisible());
  // Off the rows the indicator hides, but the drop target from the last move is kept and used by
  // the release.
  EXPECT_EQ(panel.dropParent, A);
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, fromContainer(QPoint(150, 400)));
  EXPECT_EQ(treeText(&doc.master), "M[A[B,A1,A2],C]");
  ASSERT_TRUE(doc.history.undo());

  // A climb out of A2's group: one indent left of A2's name.
  A->collapsed = false;
  panel.rebuildRows();
  panel.layoutWidgets();
  drag(5, {{30, 111}}, false);
  // Below A2 at x 30, the drop climbs one level: the indicator starts at A's name column, 23, and
  // is 13 wider.
  EXPECT_EQ(panel.dropIndicator->geometry(), QRect(23, 83 + 26 - 3, eye - 36 - 1 + 13, 6));
  // Moves inside the threshold hide it.
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, fromContainer(QPoint(30, 111)));
  // y 150 is within 5 px of C's row centre at 148, so no drag starts and the indicator stays
  // hidden.
  drag(5, {{30, 150}}, false);
  EXPECT_FALSE(panel.dropIndicator->isVisible());
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, fromContainer(QPoint(30, 150)));

  // A drag that starts on a toggle never shows the indicator.
  QTest::mousePress(row(4).visibilityButton, Qt::LeftButton);
  QTest::mouseMove(&panel, fromContainer(QPoint(150, 33)));
  // A press that starts on a row's toggle does not arm a row drag, so moving afterwards sets no
  // drop target.
  EXPECT_FALSE(panel.rowDragArmed);
  ASSERT_NE(panel.dropIndicator, nullptr);
  EXPECT_FALSE(panel.dropIndicator->isVisible());
  EXPECT_EQ(panel.dropParent, nullptr);
  QTest::mouseRelease(row(4).visibilityButton, Qt::LeftButton);
}
