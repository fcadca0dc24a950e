#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/canvas/LayerTransformDrag.h"
#include "interface/canvas/qtLayerTransformTool.h"
#include "support/DocumentDump.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

using qbtest::addBitmap;
using qbtest::dumpDocument;
using qbtest::sameDump;
using qbtest::viewMatrix;

namespace {

// A 200 x 100 document: the current layer's content is (50, 20)-(150, 60)
// with a child turned a quarter; a second layer in front has one opaque
// block at (160, 70)-(170, 80). The tool records its signals in order.
struct TransformScene {
  AppDocument doc{200, 100};
  DocumentLayer* front = addBitmap(doc, &doc.master, 160, 70, 170, 80, "front");
  DocumentLayer* layer = addBitmap(doc, &doc.master, 50, 20, 150, 60, "layer");
  DocumentLayer* child = addBitmap(doc, layer, 0, 0, 10, 10, "child");
  qtLayerTransformTool tool;
  MatrixOld view;
  std::vector<std::string> log;

  TransformScene() {
    child->frames[0].transform.rotation = 90.0f;
    doc.setCurrentLayer(layer);
    tool.resize(220, 120);
    QObject::connect(&tool, &qtLayerTransformTool::changedDrawing, [this] { log.push_back("drawing"); });
    QObject::connect(&tool, &qtLayerTransformTool::changedTransform,
                     [this] { log.push_back("transform"); });
    QObject::connect(&tool, &qtLayerTransformTool::changedCurrentLayer,
                     [this] { log.push_back("layer"); });
    QObject::connect(&tool, &qtLayerTransformTool::changedCurrentLayerOnly,
                     [this](QRect r) { log.push_back(r.isNull() ? "only" : "only rect"); });
    tool.updateOverlay(&doc, view);
  }
  bool send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, button, buttons, modifiers);
    switch (type) {
      case QEvent::MouseButtonPress:
        return tool.mousePressEventCustom(&e, &doc, view);
      case QEvent::MouseButtonRelease:
        return tool.mouseReleaseEventCustom(&e, &doc, view);
      default:
        return tool.mouseMoveEventCustom(&e, &doc, view);
    }
  }
  bool press(QPointF at) { return send(QEvent::MouseButtonPress, at); }
  bool move(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return send(QEvent::MouseMove, at, Qt::LeftButton, m);
  }
  bool release(QPointF at) { return send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
  LayerTransform now(const DocumentLayer* l) const { return l->transformAtFrame(-1); }
};

}  // namespace

TEST(qtLayerTransformToolTest, StartsNeutral) {
  qtLayerTransformTool tool;
  EXPECT_EQ(tool.overlayPoints.count, 15);
  EXPECT_EQ(tool.boxOutline.count, 4);
  EXPECT_EQ(tool.handles.count, 10);
  EXPECT_EQ(tool.overlayPoints[0], &tool.points[kMidLeft]);
  EXPECT_EQ(tool.overlayPoints[14], &tool.points[kPivotPoint]);
  EXPECT_EQ(tool.handles[4], &tool.points[kContentTopLeft]);
  EXPECT_EQ(tool.handles[6], &tool.points[kContentBottomRight]);
  EXPECT_EQ(tool.handles[8], &tool.points[kRotationHandle]);
  EXPECT_EQ(tool.rotationHandleDistance, 40);
  EXPECT_EQ(tool.outlinePen.color(), QColor("#4F9CCC"));
  EXPECT_EQ(tool.outlinePen.width(), 1);
  EXPECT_TRUE(tool.outlinePen.isCosmetic());
  EXPECT_EQ(tool.handleBrush.color(), QColor("#FFFFFF"));
  EXPECT_EQ(tool.handleBrush.style(), Qt::SolidPattern);
  EXPECT_EQ(tool.startTransform.scaleX, 1.0f);
  EXPECT_FALSE(tool.moving || tool.rotating || tool.scaling || tool.pivotDrag || tool.undoPending ||
               tool.overlayValid);
  EXPECT_TRUE(tool.isHidden());
  AppDocument doc(8, 8);
  QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  EXPECT_FALSE(tool.wheelEventCustom(&wheel, &doc, MatrixOld()));
}

// The right handle dragged 150 canvas pixels from the left one: scale 1.5
// about the left edge, the quarter-turned child keeps its scale; one undo
// step restores everything.
TEST(qtLayerTransformToolTest, ScaleDragIsOneUndoStep) {
  TransformScene s;
  ASSERT_TRUE(s.tool.overlayValid);
  const std::string before = dumpDocument(s.doc);
  const int steps = s.doc.history.undoList.count;
  ASSERT_TRUE(s.press(QPointF(151.4, 40.3)));  // within 7 of the right handle (150, 40)
  EXPECT_TRUE(s.tool.scaling);
  EXPECT_EQ(s.tool.dragHandle, &s.tool.points[kMidRight]);
  EXPECT_TRUE(s.tool.undoPending);
  EXPECT_TRUE(s.move(QPointF(180, 40)));
  EXPECT_TRUE(s.move(QPointF(200, 40)));
  EXPECT_FLOAT_EQ(s.now(s.layer).scaleX, 1.5f);
  EXPECT_FLOAT_EQ(s.now(s.layer).scaleY, 1.0f);
  EXPECT_FLOAT_EQ(s.now(s.child).scaleX, 1.0f);
  const MatrixPoint left = s.layer->matrixAtFrame(-1).mapPoint(50, 40, 0);
  EXPECT_NEAR(left.x, 50.0f, 1e-3f);
  EXPECT_EQ(s.log, std::vector<std::string>({"only", "drawing", "only", "drawing"}));
  // The overlay follows: the right handle is under the pointer.
  EXPECT_NEAR(s.tool.points[kMidRight].x, 200.0f, 1e-3f);
  EXPECT_FALSE(s.release(QPointF(200, 40)));
  EXPECT_EQ(s.log.back(), "transform");
  EXPECT_FALSE(s.tool.scaling);
  EXPECT_EQ(s.doc.history.undoList.count, steps + 1);
  const std::string after = dumpDocument(s.doc);
  ASSERT_TRUE(s.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
  ASSERT_TRUE(s.doc.history.redo());
  EXPECT_TRUE(sameDump(after, dumpDocument(s.doc)));
}

// From the rotation handle (above the pivot) to the right of it: +90, the
// child turns with the layer; the drag is one undo step.
TEST(qtLayerTransformToolTest, RotationDrag) {
  TransformScene s;
  const std::string before = dumpDocument(s.doc);
  const CanvasPoint handle = s.tool.points[kRotationHandle];
  EXPECT_NEAR(handle.x, 100.0f, 1e-4f);
  EXPECT_NEAR(handle.y, -20.0f, 1e-4f);
  ASSERT_TRUE(s.press(QPointF(100, -20)));
  EXPECT_TRUE(s.tool.rotating);
  EXPECT_TRUE(s.move(QPointF(160, 40)));
  EXPECT_FLOAT_EQ(s.now(s.layer).rotation, 90.0f);
  EXPECT_FLOAT_EQ(s.now(s.child).rotation, 180.0f);
  // With Shift, 37 degrees past the start gives 30.
  EXPECT_TRUE(s.move(QPointF(130, 0), Qt::ShiftModifier));  // atan2(30, 40) from above
  EXPECT_EQ(s.now(s.layer).rotation, 30.0f);
  EXPECT_FLOAT_EQ(s.now(s.child).rotation, 120.0f);
  s.release(QPointF(130, 0));
  ASSERT_TRUE(s.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
}

// A press inside the layer's box moves it with its descendants; with Shift
// the layer keeps its start row.
TEST(qtLayerTransformToolTest, MoveDragWithShift) {
  TransformScene s;
  s.view = viewMatrix(2.0f, 0.0f, 0.0f);
  s.tool.updateOverlay(&s.doc, s.view);
  ASSERT_TRUE(s.press(QPointF(160, 60)));  // document (80, 30): inside, away from handles
  EXPECT_TRUE(s.tool.moving);
  EXPECT_TRUE(s.move(QPointF(170, 62)));
  EXPECT_FLOAT_EQ(s.now(s.layer).offsetX, 5.0f);
  EXPECT_FLOAT_EQ(s.now(s.layer).offsetY, 1.0f);
  EXPECT_FLOAT_EQ(s.now(s.child).offsetX, 5.0f);
  EXPECT_TRUE(s.move(QPointF(180, 66), Qt::ShiftModifier));
  EXPECT_FLOAT_EQ(s.now(s.layer).offsetX, 10.0f);
  EXPECT_FLOAT_EQ(s.now(s.layer).offsetY, 0.0f);
  EXPECT_FLOAT_EQ(s.now(s.child).offsetY, 0.0f);
  // Only with the left button alone.
  EXPECT_FALSE(s.send(QEvent::MouseMove, QPointF(190, 66), Qt::LeftButton | Qt::RightButton));
  EXPECT_FLOAT_EQ(s.now(s.layer).offsetX, 10.0f);
}

// A press outside everything declines; a press on another layer's pixel
// picks it and moves it; a click on overlapping layers picks what picking
// finds, even after the press began moving the current layer.
TEST(qtLayerTransformToolTest, PressesThatPick) {
  TransformScene s;
  EXPECT_FALSE(s.press(QPointF(195, 95)));
  EXPECT_TRUE(s.log.empty());

  ASSERT_TRUE(s.press(QPointF(165, 75)));
  EXPECT_EQ(s.doc.currentLayer, s.front);
  EXPECT_EQ(s.log, std::vector<std::string>({"drawing", "layer"}));
  EXPECT_TRUE(s.tool.moving);
  EXPECT_TRUE(s.move(QPointF(166, 75), Qt::ShiftModifier));
  EXPECT_FLOAT_EQ(s.now(s.front).offsetX, 1.0f);
  EXPECT_FLOAT_EQ(s.now(s.layer).offsetX, 0.0f);
  s.release(QPointF(166, 75));

  // The front layer moved over the current layer's box: its pixels cover
  // (98, 38)-(108, 48), away from the current layer's handles at (106, 46).
  s.doc.setCurrentLayer(s.layer);
  s.front->frames[0].transform.offsetX = -62.0f;
  s.front->frames[0].transform.offsetY = -32.0f;
  s.tool.updateOverlay(&s.doc, s.view);
  s.log.clear();
  ASSERT_TRUE(s.press(QPointF(106, 46)));
  EXPECT_TRUE(s.tool.moving);
  EXPECT_EQ(s.doc.currentLayer, s.layer);
  EXPECT_FALSE(s.release(QPointF(106, 46)));
  EXPECT_EQ(s.doc.currentLayer, s.front);
  EXPECT_EQ(s.log, std::vector<std::string>({"drawing", "layer", "transform"}));
}

// A click and a hover move afterwards record nothing; the pivot drag moves
// the pivot and is undone with the drag.
TEST(qtLayerTransformToolTest, ClicksRecordNothingAndThePivotDrags) {
  TransformScene s;
  const int steps = s.doc.history.undoList.count;
  ASSERT_TRUE(s.press(QPointF(80, 30)));
  EXPECT_TRUE(s.tool.moving);
  s.release(QPointF(80, 30));
  EXPECT_FALSE(s.send(QEvent::MouseMove, QPointF(90, 35), Qt::NoButton));
  EXPECT_EQ(s.doc.history.undoList.count, steps);

  const std::string before = dumpDocument(s.doc);
  ASSERT_TRUE(s.press(QPointF(101, 41)));  // the pivot (100, 40)
  EXPECT_TRUE(s.tool.pivotDrag);
  EXPECT_TRUE(s.move(QPointF(70, 30)));
  EXPECT_TRUE(s.layer->customPivot);
  EXPECT_FLOAT_EQ(s.layer->pivot.x, 70.0f);
  EXPECT_FLOAT_EQ(s.layer->pivot.y, 30.0f);
  s.release(QPointF(70, 30));
  EXPECT_EQ(s.doc.history.undoList.count, steps + 1);
  ASSERT_TRUE(s.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
}

// Without a document or a current layer nothing happens; a degenerate layer
// keeps every key finite.
TEST(qtLayerTransformToolTest, NothingToTransform) {
  TransformScene s;
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(100, 40), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  EXPECT_FALSE(s.tool.mousePressEventCustom(&e, nullptr, s.view));
  EXPECT_FALSE(s.tool.mouseMoveEventCustom(&e, nullptr, s.view));
  s.tool.updateOverlay(nullptr, s.view);
  EXPECT_FALSE(s.tool.overlayValid);

  s.layer->frames[0].transform.scaleX = 0.0f;
  s.tool.updateOverlay(&s.doc, s.view);
  ASSERT_TRUE(s.press(QPointF(100, -20)));  // the rotation handle
  EXPECT_TRUE(s.move(QPointF(100, 40)));    // onto the pivot
  EXPECT_TRUE(s.move(QPointF(160, 40)));
  s.release(QPointF(160, 40));
  for (const DocumentLayer* l : {s.layer, s.child}) {
    EXPECT_TRUE(isFiniteTransform(l->frames[0].transform));
  }
}

// The overlay drawn: white handles, nothing while it is not valid.
TEST(qtLayerTransformToolTest, PaintsTheOverlay) {
  TransformScene s;
  auto grabbed = [&s]() {
    QImage image(s.tool.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    s.tool.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  s.view = viewMatrix(1.0f, 0.0f, 30.0f);  // room for the rotation handle
  s.tool.updateOverlay(&s.doc, s.view);
  const QImage image = grabbed();
  EXPECT_EQ(image.pixelColor(152, 72), QColor(255, 255, 255));  // inside the right handle
  EXPECT_EQ(image.pixelColor(100, 12), QColor(255, 255, 255));  // the rotation handle
  EXPECT_GT(image.pixelColor(100, 40).alpha(), 0);              // the stalk
  EXPECT_EQ(image.pixelColor(120, 80).alpha(), 0);              // inside the box
  s.tool.updateOverlay(nullptr, s.view);
  EXPECT_EQ(grabbed().pixelColor(152, 72).alpha(), 0);
}
