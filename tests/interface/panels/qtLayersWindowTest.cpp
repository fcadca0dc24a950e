// The layers panel: rows and their layout, selection, visibility, collapse,
// rename and the bottom buttons, driven with the mouse and keyboard.
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/LayerTree.h"
#include "interface/widgets/qtCustomScrollArea.h"
#include "tests/document/DocumentEditTestSupport.h"
#include "tests/interface/panels/LayersPanelFixture.h"

using qbtest::dumpDocument;
using qbtest::expectUndoRedo;
using qbtest::LayersPanelTest;
using qbtest::PanelSignalLog;
using qbtest::treeText;
using Events = std::vector<std::string>;

TEST_F(LayersPanelTest, RowsShowTheTreeIndentedWithSizesAndToggles) {
  // Rows run depth-first: master, A, A1, A2, B, C. Names are indented 10 + 13 per depth level,
  // giving x 10, 23 or 36.
  ASSERT_EQ(panel.rows.count, 6);
  const std::vector<DocumentLayer*> layers = {&doc.master, A, A1, A2, B, C};
  const std::vector<int> nameX = {10, 23, 36, 36, 23, 23};
  const std::vector<int> depth = {0, 1, 2, 2, 1, 1};
  const std::vector<QString> sizes = {"", "64x48", "64x48", "64x48", "32x24", "Vector"};
  const int W = panel.rowContainer->width();
  ASSERT_GT(W, 200);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const LayerRow& r = row(i);
    EXPECT_EQ(r.layer, layers[i]);
    EXPECT_EQ(r.indexPath.count, depth[i]);
    // Row i sits at y = 5 + 26 * i and is 26 tall, so B's row (i = 4) starts at y 109.
    EXPECT_EQ(r.rowWidget->geometry(), QRect(0, 5 + 26 * i, W, 26));
    EXPECT_EQ(r.nameLabel->x(), nameX[i]);
    EXPECT_EQ(r.nameLabel->text(), QString::fromUtf8(layers[i]->name.getCString()));
    // The size label shows width x height for bitmap layers, "Vector" for the vector layer, and
    // nothing for the master.
    EXPECT_EQ(r.sizeLabel->text(), sizes[i]);
    EXPECT_TRUE(r.sizeLabel->isVisible());
    // Size label right-aligned 4 before the eye; the eye 5 from the right.
    EXPECT_EQ(r.visibilityButton->geometry(), QRect(W - 22 - 5, 2, 22, 22));
    EXPECT_EQ(r.sizeLabel->x() + r.sizeLabel->width(), r.visibilityButton->x() - 4);
    EXPECT_EQ(r.sizeLabel->y(), (26 - r.sizeLabel->height()) / 2);
    // The size label is faded to half opacity by a QGraphicsOpacityEffect.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(r.sizeLabel->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.5);
    // down 1 on the eye means the layer is visible at the current frame.
    EXPECT_EQ(r.visibilityButton->down, 1);
    // Only A has children (the master reports none).
    EXPECT_EQ(r.collapseButton->isVisible(), i == 1);
  }
  // The collapse button sits 4 left of A's name: 23 - 13 - 4 = 6. It is 6 from the row top and
  // reads down 1 while expanded.
  EXPECT_EQ(row(1).collapseButton->geometry(), QRect(23 - 13 - 4, 6, 13, 13));
  EXPECT_EQ(row(1).collapseButton->down, 1);
  // The container is 5 on top, six 26-pixel rows and 6 below, for 167 in all.
  EXPECT_EQ(panel.rowContainer->height(), 5 + 6 * 26 + 6);

  // Styles: the current layer, the layers holding it, the others.
  doc.setCurrentLayer(A2);
  panel.updateRowStates();
  // With A2 current, only A takes the ancestor style. The master keeps the plain style even though
  // it holds A2.
  const std::vector<QString> styles = {panel.rowStyle,        panel.ancestorRowStyle,
                                       panel.rowStyle,        panel.currentRowStyle,
                                       panel.rowStyle,        panel.rowStyle};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row(i).rowWidget->styleSheet(), styles[i]) << i;
  EXPECT_EQ(panel.currentRowStyle,
            "background-color:rgba(79, 156, 204, 255);border-radius:2px");

  // Bottom bar, 28 high; buttons right to left from 3 before the edge.
  EXPECT_EQ(panel.buttonBar->geometry(), QRect(0, 400 - 28, 300, 28));
  EXPECT_EQ(panel.scrollArea->geometry(), QRect(0, 0, 300, 372));
  const std::vector<qtImageButton*> bar = {panel.duplicateButton, panel.addVecLayerButton,
                                           panel.addLowLayerButton, panel.addHiLayerButton,
                                           panel.deleteButton};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(bar[i]->geometry(), QRect(300 - 3 - 22 - 24 * (4 - i), 375, 22, 22)) << i;
  EXPECT_EQ(panel.duplicateButton->toolTip(), "Duplicate the selected layer.");
  EXPECT_EQ(panel.addLowLayerButton->toolTip(),
            "Add a new image layer at the current pixelized resolution.");
}

TEST_F(LayersPanelTest, CollapsingHidesChildrenWithoutUndoOrSignal) {
  PanelSignalLog log(&panel);
  const int steps = doc.history.undoList.count;
  // Collapsing A hides A1 and A2 and pulls B up to y 57, shrinking the container to 115. It emits
  // nothing, records no step and does not arm a drag.
  QTest::mouseClick(row(1).collapseButton, Qt::LeftButton);
  EXPECT_TRUE(A->collapsed);
  EXPECT_EQ(row(1).collapseButton->down, 0);
  EXPECT_TRUE(row(2).rowWidget->isHidden());
  EXPECT_TRUE(row(3).rowWidget->isHidden());
  EXPECT_EQ(row(4).rowWidget->y(), 5 + 2 * 26);
  EXPECT_EQ(panel.rowContainer->height(), 5 + 4 * 26 + 6);
  EXPECT_FALSE(panel.rowDragArmed);
  EXPECT_TRUE(log.take().empty());
  EXPECT_EQ(doc.history.undoList.count, steps);

  // The master's collapsed flag hides nothing: it reports no children.
  QTest::mouseClick(row(1).collapseButton, Qt::LeftButton);
  doc.master.collapsed = true;
  panel.rebuildRows();
  panel.layoutWidgets();
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(row(i).rowWidget->isHidden()) << i;
}

TEST_F(LayersPanelTest, PressSelectsAndAsksForPreview) {
  PanelSignalLog log(&panel);
  // Selecting B emits layer and preview on the press and drawing on the release, because the press
  // was followed by no moves. The release leaves a drag armed and the press position kept.
  QTest::mousePress(&panel, Qt::LeftButton, {}, inRow(4));
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, inRow(4));
  EXPECT_EQ(doc.currentLayer, B);
  // The release after a press without moves announces a drawing change.
  EXPECT_EQ(log.take(), (Events{"layer", "preview", "drawing"}));
  EXPECT_EQ(row(4).rowWidget->styleSheet(), panel.currentRowStyle);
  EXPECT_EQ(row(1).rowWidget->styleSheet(), panel.rowStyle);
  EXPECT_EQ(panel.pressPos, inRow(4));
  EXPECT_TRUE(panel.rowDragArmed);

  // Again on the current row: only the preview request.
  QTest::mousePress(&panel, Qt::LeftButton, {}, inRow(4, 30, 5));
  EXPECT_EQ(log.take(), (Events{"preview"}));
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, inRow(4, 30, 5));
  log.take();

  // The master row: a layer change, no preview; a double click opens nothing.
  QTest::mousePress(&panel, Qt::LeftButton, {}, inRow(0));
  EXPECT_EQ(doc.currentLayer, &doc.master);
  EXPECT_EQ(log.take(), (Events{"layer"}));
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, inRow(0));
  QTest::mouseDClick(&panel, Qt::LeftButton, {}, inRow(0));
  EXPECT_FALSE(panel.renameEdit->isVisible());
  EXPECT_EQ(panel.renameRow, -1);

  // Below the rows: nothing selected, but the press position is kept.
  log.take();
  // This point is 20 below the last row, in container coordinates, then mapped into panel
  // coordinates. A press there changes nothing and emits nothing, but still records pressPos.
  const QPoint empty = fromContainer(QPoint(100, 5 + 6 * 26 + 20));
  QTest::mousePress(&panel, Qt::LeftButton, {}, empty);
  EXPECT_EQ(panel.pressPos, empty);
  EXPECT_EQ(doc.currentLayer, &doc.master);
  EXPECT_TRUE(log.take().empty());
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, empty);
}

TEST_F(LayersPanelTest, EyeChangesTheVisibilityKeyInForceWithUndo) {
  // B's key at frame 2 is the one in force at frame 5. The eye therefore changes that key, leaving
  // frames 0-1 visible and 2-5 hidden.
  B->frames[2].keyVisibility = true;
  doc.setCurrentFrame(5);
  panel.rebuildRows();
  const std::string before = dumpDocument(doc);
  PanelSignalLog log(&panel);
  QTest::mouseClick(row(4).visibilityButton, Qt::LeftButton);
  EXPECT_EQ(row(4).visibilityButton->down, 0);
  EXPECT_TRUE(B->frames[0].visible);
  EXPECT_FALSE(B->frames[2].visible);
  for (int f = 0; f < 6; ++f) EXPECT_EQ(B->visibilityInForce(f), f < 2) << f;
  // The eye emits only drawing, records one undo step and does not arm a drag.
  EXPECT_EQ(log.take(), (Events{"drawing"}));
  EXPECT_FALSE(panel.rowDragArmed);
  ASSERT_EQ(doc.history.undoList.count, 1);
  expectUndoRedo(doc, before, dumpDocument(doc));

  // The row shows the state in force after a rebuild at another frame.
  doc.setCurrentFrame(1);
  panel.rebuildRows();
  EXPECT_EQ(row(4).visibilityButton->down, 1);
  doc.setCurrentFrame(3);
  panel.updateRowStates();
  EXPECT_EQ(row(4).visibilityButton->down, 0);
}

TEST_F(LayersPanelTest, RenameInPlace) {
  // The panel must be the active window for the rename field to take focus.
  QApplication::setActiveWindow(&panel);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  PanelSignalLog log(&panel);
  const int steps = doc.history.undoList.count;
  QTest::mouseDClick(&panel, Qt::LeftButton, {}, inRow(4));
  ASSERT_TRUE(panel.renameEdit->isVisible());
  EXPECT_EQ(panel.renameRow, 4);
  const LayerRow& b = row(4);
  // The field spans from 4 left of the name to the eye, 2 below the row top and 22 tall.
  EXPECT_EQ(panel.renameEdit->geometry(),
            QRect(b.nameLabel->x() - 4, b.rowWidget->y() + 2,
                  b.visibilityButton->x() - b.nameLabel->x(), 22));
  EXPECT_EQ(panel.renameEdit->text(), "B");
  EXPECT_EQ(panel.renameEdit->selectedText(), "B");
  EXPECT_TRUE(panel.renameEdit->hasFocus());
  log.take();

  // Because the old name is fully selected, the typed text replaces it. Typing emits nothing.
  QTest::keyClicks(panel.renameEdit, "Sky");
  EXPECT_TRUE(log.events.empty());
  // Return renames B and updates its label without a signal or an undo step, then hides the field.
  QTest::keyClick(panel.renameEdit, Qt::Key_Return);
  EXPECT_STREQ(B->name.getCString(), "Sky");
  EXPECT_EQ(row(4).nameLabel->text(), "Sky");
  EXPECT_FALSE(panel.renameEdit->isVisible());
  EXPECT_EQ(panel.renameRow, -1);
  EXPECT_EQ(log.take(), Events{});
  EXPECT_EQ(doc.history.undoList.count, steps);

  // An empty text keeps the name.
  QTest::mouseDClick(&panel, Qt::LeftButton, {}, inRow(4));
  // Return with an emptied field keeps the old name.
  panel.renameEdit->clear();
  QTest::keyClick(panel.renameEdit, Qt::Key_Return);
  EXPECT_STREQ(B->name.getCString(), "Sky");

  // Escape hides the field and is taken by the panel.
  QTest::mouseDClick(&panel, Qt::LeftButton, {}, inRow(5));
  ASSERT_TRUE(panel.renameEdit->isVisible());
  QTest::keyClick(panel.renameEdit, Qt::Key_Escape);
  EXPECT_FALSE(panel.renameEdit->isVisible());
  EXPECT_EQ(panel.renameRow, -1);
  EXPECT_STREQ(C->name.getCString(), "C");

  // A rebuild that puts another layer at the row: Return renames nothing.
  QTest::mouseDClick(&panel, Qt::LeftButton, {}, inRow(4));
  ASSERT_EQ(panel.renameRow, 4);
  // Swapping A's siblings B and C puts C at row 4 after the rebuild. Return then renames neither
  // layer, so the edit does not follow the row index.
  doc.master.children[1] = C;
  doc.master.children[2] = B;
  panel.rebuildRows();
  ASSERT_EQ(row(4).layer, C);
  log.take();
  panel.renameEdit->setText("Wrong");
  QTest::keyClick(panel.renameEdit, Qt::Key_Return);
  EXPECT_STREQ(B->name.getCString(), "Sky");
  EXPECT_STREQ(C->name.getCString(), "C");
  EXPECT_TRUE(log.take().empty());
}

TEST_F(LayersPanelTest, KeysOtherThanEscapeGoToTheParent) {
  QWidget parent;
  qtLayersWindow child(&parent);
  int seen = 0;
  // The filter counts key presses reaching the parent and returns false so they continue normally.
  struct KeyCounter : QObject {
    int* seen;
    explicit KeyCounter(int* s) : seen(s) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++*seen;
      return false;
    }
  } counter(&seen);
  parent.installEventFilter(&counter);
  parent.show();
  QTest::keyClick(&child, Qt::Key_A);
  QTest::keyClick(&child, Qt::Key_Escape);  // no rename field open
  // Both the A key and Escape, with no rename field open, pass on to the parent.
  EXPECT_EQ(seen, 2);
}

TEST_F(LayersPanelTest, BottomButtonsEditTheTreeWithUndo) {
  doc.setCurrentLayer(B);
  panel.updateRowStates();
  PanelSignalLog log(&panel);
  struct Case {
    const char* name;
    qtImageButton* button;
    std::string tree;
  };
  // Each case starts from B current on M[A[A1,A2],B,C]. The three add buttons all insert a layer
  // named "Layer" just above B.
  const std::vector<Case> cases = {
      {"duplicate", panel.duplicateButton, "M[A[A1,A2],B,B,C]"},
      {"delete", panel.deleteButton, "M[A[A1,A2],C]"},
      {"add high", panel.addHiLayerButton, "M[A[A1,A2],Layer,B,C]"},
      {"add pixelized", panel.addLowLayerButton, "M[A[A1,A2],Layer,B,C]"},
      {"add vector", panel.addVecLayerButton, "M[A[A1,A2],Layer,B,C]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.setCurrentLayer(B);
    panel.rebuildRows();
    const std::string before = dumpDocument(doc);
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_EQ(treeText(&doc.master), c.tree);
    // Every edit emits layer then drawing, and the rows are rebuilt in the same depth-first order
    // as collectLayerAndDescendants.
    EXPECT_EQ(log.take(), (Events{"layer", "drawing"}));
    // The rows follow the tree.
    const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&doc.master);
    ASSERT_EQ(panel.rows.count, all.count);
    for (int i = 0; i < all.count; ++i) EXPECT_EQ(row(i).layer, all[i]);
    const int current = rowIndexOf(doc.currentLayer);
    ASSERT_GE(current, 0);
    EXPECT_EQ(row(current).rowWidget->styleSheet(), panel.currentRowStyle);
    const std::string after = dumpDocument(doc);
    expectUndoRedo(doc, before, after);
    // The undo restores the starting tree so the next case begins from the same state.
    ASSERT_TRUE(doc.history.undo());
  }

  // Duplicate leaves the original current, the copy below it.
  doc.setCurrentLayer(B);
  // Duplicate leaves B current at index 1 and puts a copy named "B" at index 2.
  QTest::mouseClick(panel.duplicateButton, Qt::LeftButton);
  EXPECT_EQ(doc.currentLayer, B);
  EXPECT_EQ(doc.master.children[1], B);
  EXPECT_STREQ(doc.master.children[2]->name.getCString(), "B");
  // Delete makes the parent current.
  doc.setCurrentLayer(A2);
  // Deleting A2 makes its parent A current.
  QTest::mouseClick(panel.deleteButton, Qt::LeftButton);
  EXPECT_EQ(doc.currentLayer, A);
  log.take();

  // With the master current, duplicate and delete do nothing.
  doc.setCurrentLayer(&doc.master);
  const std::string tree = treeText(&doc.master);
  QTest::mouseClick(panel.duplicateButton, Qt::LeftButton);
  QTest::mouseClick(panel.deleteButton, Qt::LeftButton);
  EXPECT_EQ(treeText(&doc.master), tree);
  EXPECT_TRUE(log.take().empty());

  // The new vector layer takes the panel's colour.
  panel.newVectorLayerColor = LxRGBColor(255, 0, 0, 255);
  QTest::mouseClick(panel.addVecLayerButton, Qt::LeftButton);
  auto* shape = dynamic_cast<FrameImageDataVector*>(doc.currentLayer->frames[0].image);
  ASSERT_NE(shape, nullptr);
  EXPECT_DOUBLE_EQ(shape->shape.strokeColor.r, 1.0);
  EXPECT_DOUBLE_EQ(shape->shape.strokeColor.g, 0.0);
}

TEST_F(LayersPanelTest, ALongNameHidesTheSizeAndStopsBeforeTheEye) {
  // A name too long to fit hides the size label, and the name label ends 4 before the eye. C's row
  // keeps its size label.
  B->name = "A layer name far too long to fit beside its size in a narrow panel";
  panel.updateRowLabels();
  panel.layoutWidgets();
  const LayerRow& b = row(4);
  EXPECT_FALSE(b.sizeLabel->isVisible());
  EXPECT_EQ(b.nameLabel->x() + b.nameLabel->width(), b.visibilityButton->x() - 4);
  EXPECT_TRUE(row(5).sizeLabel->isVisible());
}

TEST_F(LayersPanelTest, WithoutADocumentNothingHappens) {
  // With no document there are no rows, and buttons and drags emit nothing and leave the tree
  // alone. The bottom bar is still laid out at y 372.
  panel.document = nullptr;
  panel.rebuildRows();
  panel.layoutWidgets();
  EXPECT_EQ(panel.rows.count, 0);
  PanelSignalLog log(&panel);
  const std::string before = treeText(&doc.master);
  QTest::mouseClick(panel.addHiLayerButton, Qt::LeftButton);
  QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(100, 20));
  QTest::mouseMove(&panel, QPoint(100, 60));
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(100, 60));
  EXPECT_TRUE(log.take().empty());
  EXPECT_EQ(treeText(&doc.master), before);
  EXPECT_EQ(panel.buttonBar->geometry(), QRect(0, 372, 300, 28));
}

// Rows kept and re-pointed give what a fresh panel builds.
TEST_F(LayersPanelTest, ReusedRowsMatchAFreshPanel) {
  // Each sync rebuilds and lays out the existing panel after one or more document edits. These
  // cover an add, a collapse, a delete, a duplicate with a long name, and a hidden visibility key
  // at frame 3.
  auto sync = [&] {
    panel.rebuildRows();
    panel.layoutWidgets();
  };
  doc.setCurrentLayer(B);
  doc.addNewBitmapLayer(true);
  sync();
  A->collapsed = true;
  sync();
  doc.setCurrentLayer(A1);
  doc.deleteCurrentLayer();
  sync();
  doc.setCurrentLayer(C);
  doc.duplicateCurrentLayer();
  C->name = "A rather long name for the vector layer C";
  doc.setCurrentFrame(3);
  C->setKeyframe(DocumentLayer::KEY_VISIBILITY, true, 3, false);
  C->frames[3].visible = false;
  sync();
  A->collapsed = false;
  doc.setCurrentLayer(A2);
  sync();

  // A fresh panel shown at the same 300x400 must match the reused panel row by row and pixel for
  // pixel.
  qtLayersWindow fresh(nullptr);
  showPanel(fresh, 300, 400);
  ASSERT_EQ(fresh.rows.count, panel.rows.count);
  for (int i = 0; i < panel.rows.count; ++i) {
    SCOPED_TRACE(i);
    const LayerRow& a = panel.rows[i];
    const LayerRow& b = fresh.rows[i];
    EXPECT_EQ(a.layer, b.layer);
    ASSERT_EQ(a.indexPath.count, b.indexPath.count);
    for (int k = 0; k < a.indexPath.count; ++k) EXPECT_EQ(a.indexPath[k], b.indexPath[k]);
    EXPECT_EQ(a.rowWidget->geometry(), b.rowWidget->geometry());
    EXPECT_EQ(a.rowWidget->isHidden(), b.rowWidget->isHidden());
    EXPECT_EQ(a.rowWidget->styleSheet(), b.rowWidget->styleSheet());
    EXPECT_EQ(a.nameLabel->text(), b.nameLabel->text());
    EXPECT_EQ(a.nameLabel->geometry(), b.nameLabel->geometry());
    EXPECT_EQ(a.sizeLabel->text(), b.sizeLabel->text());
    EXPECT_EQ(a.sizeLabel->geometry(), b.sizeLabel->geometry());
    EXPECT_EQ(a.sizeLabel->isHidden(), b.sizeLabel->isHidden());
    EXPECT_EQ(a.visibilityButton->down, b.visibilityButton->down);
    EXPECT_EQ(a.collapseButton->down, b.collapseButton->down);
    EXPECT_EQ(a.collapseButton->isHidden(), b.collapseButton->isHidden());
  }
  EXPECT_EQ(panel.grab().toImage(), fresh.grab().toImage());
}
