/*
 * Checks qtCanvasWindow::setToolByIndex for indices 0 to 9, first with no document and then with
 * one. Each call records toolIndex and toolShapeMode. The cursor is an arrow without a document
 * and, with one, an arrow or blank depending on the index.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include "document/AppDocument.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtToolManager.h"

namespace {

TEST(CanvasToolChoice, CursorByToolAndDocumentAndIndexRecorded) {
  DocumentList documents;
  QWidget window;
  qtCanvasWindow canvas(&window, &documents);
  const struct {
    int index;
    Qt::CursorShape withDocument;
  } cases[] = {{0, Qt::ArrowCursor}, {1, Qt::BlankCursor}, {2, Qt::BlankCursor},
               {3, Qt::BlankCursor}, {4, Qt::ArrowCursor}, {5, Qt::BlankCursor},
               {6, Qt::BlankCursor}, {7, Qt::ArrowCursor}, {8, Qt::ArrowCursor},
               {9, Qt::ArrowCursor}};
  for (bool withDocument : {false, true}) {
    if (withDocument) documents.addNewDocument(16, 8);
    for (const auto& c : cases) {
      // Only index 7 gets shape mode 1, which shows the mode is stored as passed and not fixed.
      const int mode = c.index == 7 ? 1 : -1;
      canvas.setToolByIndex(c.index, mode);
      EXPECT_EQ(canvas.toolIndex, c.index);
      EXPECT_EQ(canvas.toolShapeMode, mode);
      EXPECT_EQ(canvas.cursor().shape(), withDocument ? c.withDocument : Qt::ArrowCursor)
          << c.index << " " << withDocument;
    }
  }
  // Outside 0..9 no tool is chosen; the cursor is still set.
  canvas.setToolByIndex(10, -1);
  // An index past 9 leaves the last chosen tool, 9, in place, while its blank cursor is still
  // applied.
  EXPECT_EQ(canvas.toolIndex, 9);
  EXPECT_EQ(canvas.cursor().shape(), Qt::BlankCursor);
  // The select tool is the manager's pointer tool.
  canvas.setToolByIndex(0, -1);
  EXPECT_EQ(canvas.toolManager->currentTool, canvas.toolManager->pointerTool);
}

}  // namespace
