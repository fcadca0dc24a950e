#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "document/LayerTree.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtToolManager.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

using qbtest::addBitmap;
using qbtest::addVectorRect;
using qbtest::expectPoint;
using qbtest::viewMatrix;

namespace {

// A tool with its signals counted, over a 40 x 30 document holding a vector
// layer's box in front of a bitmap square (10, 10)-(14, 14) and a pixel at
// (11, 11) in front of one at (12, 12).
struct PointerScene {
  AppDocument doc{40, 30};
  DocumentLayer* pixel11 = addBitmap(doc, &doc.master, 11, 11, 12, 12, "pixel 11");
  DocumentLayer* vector = addVectorRect(&doc.master, 2, 2, 30, 20, "vector");
  DocumentLayer* square = addBitmap(doc, &doc.master, 10, 10, 14, 14, "square");
  qtLayerPointerTool tool;
  QSignalSpy drawing{&tool, &qtLayerPointerTool::changedDrawing};
  QSignalSpy layer{&tool, &qtLayerPointerTool::changedCurrentLayer};
  MatrixOld view = viewMatrix(2.0f, 10.0f, 4.0f);

  PointerScene() { tool.resize(120, 90); }
  bool press(QPointF at, AppDocument* d) {
    QMouseEvent e(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    return tool.mousePressEventCustom(&e, d, view);
  }
  bool release(QPointF at, AppDocument* d) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    return tool.mouseReleaseEventCustom(&e, d, view);
  }
  bool click(QPointF at) { return press(at, &doc) && release(at, &doc); }
  // The canvas point over document point (x, y).
  QPointF over(float x, float y) const { return QPointF(2.0 * x + 10.0, 2.0 * y + 4.0); }
};

}  // namespace

TEST(qtLayerPointerToolTest, ClickPicksAndOutlinesForAWhile) {
  PointerScene s;
  EXPECT_EQ(s.tool.pressPosition, QPointF(0, 0));
  EXPECT_FALSE(s.tool.showOutline);
  EXPECT_EQ(s.tool.outlineDuration, 1300);
  ASSERT_NE(s.tool.outlineTimer, nullptr);
  EXPECT_TRUE(s.tool.outlineTimer->isSingleShot());
  EXPECT_EQ(s.tool.outlineTimer->parent(), &s.tool);

  // An opaque pixel of the bitmap under the vector layer's box.
  EXPECT_TRUE(s.click(s.over(13.25f, 13.25f)));
  EXPECT_EQ(s.doc.currentLayer, s.square);
  EXPECT_EQ(s.drawing.count(), 1);
  EXPECT_EQ(s.layer.count(), 1);
  EXPECT_TRUE(s.tool.showOutline);
  EXPECT_TRUE(s.tool.outlineTimer->isActive());
  EXPECT_EQ(s.tool.outlineTimer->interval(), 1300);
  // Making it current compacted the other bitmap.
  EXPECT_NE(static_cast<FrameImageDataBitmap*>(s.pixel11->frames[0].image)->compactImage, nullptr);

  // The current layer again: a redraw, no change of layer, the time again.
  s.tool.outlineTimer->stop();
  EXPECT_TRUE(s.click(s.over(13.25f, 13.25f)));
  EXPECT_EQ(s.drawing.count(), 2);
  EXPECT_EQ(s.layer.count(), 1);
  EXPECT_TRUE(s.tool.outlineTimer->isActive());

  // Nothing under the pointer: consumed, nothing else.
  EXPECT_TRUE(s.click(s.over(35, 25)));
  EXPECT_EQ(s.doc.currentLayer, s.square);
  EXPECT_EQ(s.drawing.count(), 2);
  EXPECT_EQ(s.layer.count(), 1);

  // A transparent point inside the vector's box: the first box hit.
  EXPECT_TRUE(s.click(s.over(4, 4)));
  EXPECT_EQ(s.doc.currentLayer, s.vector);
  EXPECT_EQ(s.layer.count(), 2);

  // The outline goes when the timer fires.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.tool.showOutline; }, 5000));
  EXPECT_FALSE(s.tool.outlineTimer->isActive());
}

// The release point is rounded to whole canvas pixels (halves up) before the
// pick; a release away from the press selects nothing.
TEST(qtLayerPointerToolTest, RoundingDragsAndNoDocument) {
  PointerScene s;
  s.view = MatrixOld();
  // (11.5, 11.5) is pixel 11 of the front layer; rounded it is (12, 12),
  // where only the square is opaque.
  EXPECT_TRUE(s.click(QPointF(11.5, 11.5)));
  EXPECT_EQ(s.doc.currentLayer, s.square);
  EXPECT_TRUE(s.click(QPointF(11.49, 11.2)));
  EXPECT_EQ(s.doc.currentLayer, s.pixel11);
  const int drawn = s.drawing.count();

  EXPECT_TRUE(s.press(QPointF(12.25, 12.5), &s.doc));
  EXPECT_EQ(s.tool.pressPosition, QPointF(12.25, 12.5));
  QMouseEvent move(QEvent::MouseMove, QPointF(14, 12.5), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  EXPECT_FALSE(s.tool.mouseMoveEventCustom(&move, &s.doc, s.view));
  EXPECT_TRUE(s.release(QPointF(15.25, 12.5), &s.doc));
  EXPECT_EQ(s.doc.currentLayer, s.pixel11);
  EXPECT_EQ(s.drawing.count(), drawn);
  // Equal within QPointF's fuzzy comparison counts as a click.
  EXPECT_TRUE(s.press(QPointF(12.25, 12.5), &s.doc));
  EXPECT_TRUE(s.release(QPointF(12.25 + 1e-14, 12.5), &s.doc));
  EXPECT_EQ(s.doc.currentLayer, s.square);

  EXPECT_TRUE(s.press(QPointF(12, 12), nullptr));
  EXPECT_FALSE(s.release(QPointF(12, 12), nullptr));
}

// The outline is the current layer's content box, or its image box when it
// has no content (held full or compact); nothing without a current layer.
TEST(qtLayerPointerToolTest, OverlayAndPaint) {
  PointerScene s;
  s.tool.updateOverlay(&s.doc, s.view);
  EXPECT_EQ(s.tool.outlinePoints.count, 0);
  s.doc.setCurrentLayer(s.square);
  s.tool.updateOverlay(&s.doc, s.view);
  ASSERT_EQ(s.tool.outlinePoints.count, 4);
  expectPoint(s.tool.outlinePoints[0], 30, 24);
  expectPoint(s.tool.outlinePoints[2], 38, 32);
  for (bool compact : {false, true}) {
    DocumentLayer* empty = addBitmap(s.doc, &s.doc.master, 0, 0, 0, 0, "empty");
    if (compact) empty->compactFrameImages();
    s.doc.currentLayer = empty;
    s.tool.updateOverlay(&s.doc, s.view);
    ASSERT_EQ(s.tool.outlinePoints.count, 4);
    expectPoint(s.tool.outlinePoints[0], 10, 4);
    expectPoint(s.tool.outlinePoints[1], 90, 4);
    expectPoint(s.tool.outlinePoints[2], 90, 64);
  }
  s.tool.updateOverlay(nullptr, s.view);
  EXPECT_EQ(s.tool.outlinePoints.count, 0);

  // Drawn only while shown: the accent pen along the edges, nothing inside.
  s.doc.setCurrentLayer(s.square);
  s.tool.updateOverlay(&s.doc, s.view);
  const QColor clear(0, 0, 0, 0);
  auto grabbed = [&s]() {
    QImage image(s.tool.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    s.tool.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  QImage hidden = grabbed();
  EXPECT_EQ(hidden.pixelColor(34, 24).alpha(), 0);
  s.tool.showOutline = true;
  QImage shown = grabbed();
  const QColor edge = shown.pixelColor(34, 24);
  EXPECT_GT(edge.alpha(), 0);
  EXPECT_GT(edge.blue(), edge.red());
  EXPECT_EQ(shown.pixelColor(34, 28).alpha(), 0);
  s.tool.hideOutlineTimerFired();
  EXPECT_FALSE(s.tool.showOutline);
}

// The minimal manager holds the pointer tool and relays its signals.
TEST(qtLayerPointerToolTest, ManagerRelaysThePointersSignals) {
  QWidget canvas;
  qtToolManager manager(&canvas);
  QSignalSpy drawing(&manager, &qtToolManager::changedDrawing);
  QSignalSpy layer(&manager, &qtToolManager::changedCurrentLayer);
  emit manager.pointerTool->changedDrawing();
  emit manager.pointerTool->changedCurrentLayer();
  EXPECT_EQ(drawing.count(), 1);
  EXPECT_EQ(layer.count(), 1);
}
