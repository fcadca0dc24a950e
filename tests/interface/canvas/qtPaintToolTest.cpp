// The paint tools driven by hand-built events on small documents.
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/PaintStrokeGeometry.h"
#include "interface/canvas/ToolMessage.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtPaintTool.h"
#include "interface/canvas/qtToolManager.h"
#include "support/DocumentDump.h"
#include "tests/interface/canvas/CanvasTestSupport.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

using namespace qbtest;

namespace {

const Samples kRed = {255, 0, 0, 255};
const Samples kClear = {0, 0, 0, 0};

const char* const kTexts[] = {
    "No layer is selected to paint in. Please choose or create a layer in the layers window.",
    "You can't paint in the master layer. Please choose or create another layer.",
    "You can't paint in hidden layers. Please make the layer visible or choose another layer.",
    "You can't paint in reference layers. Please make the layer not a reference layer or "
    "choose another layer.",
    "You can only paint in pixel-based layers. Please choose or create another layer.",
};

// Sets the canvas globals the tools read for one test and puts them back.
struct GlobalsScope {
  LxRGBColor color = currentPaintColor;
  int32_t tiles = tileMode;
  std::vector<std::string>* messages;
  ToolMessageSink sink;
  explicit GlobalsScope(std::vector<std::string>* into) : messages(into) {
    currentPaintColor = LxRGBColor(255, 0, 0, 255);
    tileMode = 0;
    sink = setToolMessageSink([into](QWidget*, const GrowString& text, const GrowArray<GrowString>&) {
      into->push_back(text.getCString());
    });
  }
  ~GlobalsScope() {
    setToolMessageSink(sink);
    currentPaintColor = color;
    tileMode = tiles;
  }
};

// A w x h document (HD preview) whose one bitmap layer, filled with `fill`,
// is current; the tool of `mode` activated on it with a brush of radius 3
// under an identity view. Messages and signals are logged.
struct PaintScene {
  std::vector<std::string> messages;
  GlobalsScope globals{&messages};
  AppDocument doc;
  DocumentLayer* layer = nullptr;
  qtPaintTool tool;
  MatrixOld view;
  std::vector<std::string> log;

  explicit PaintScene(int w = 64, int h = 48, int mode = PAINT_TOOL_BRUSH,
                      const Samples& fill = kClear)
      : doc(w, h) {
    doc.pixelPreview = false;
    layer = bitmapLayer(filledImage(w, h, RGBA, D8, fill), "paint");
    doc.addLayer(layer, GrowString("0"));
    doc.setCurrentLayer(layer);
    tool.resize(200, 200);
    tool.setMode(mode);
    tool.setBrushRadius(3.0f);
    tool.toolActivated(&doc);
    QObject::connect(&tool, &qtPaintTool::startingPaintStroke, [this] { log.push_back("start"); });
    QObject::connect(&tool, &qtPaintTool::changedDrawing, [this] { log.push_back("drawing"); });
    QObject::connect(&tool, &qtPaintTool::changedDrawingRect, [this](QRect r) {
      log.push_back("rect " + std::to_string(r.width()) + "x" + std::to_string(r.height()));
    });
    QObject::connect(&tool, &qtPaintTool::changedCurrentLayerOnly,
                     [this](QRect r) { log.push_back(r.isNull() ? "only" : "only rect"); });
  }

  bool send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons, Qt::KeyboardModifiers m,
            AppDocument* in = nullptr) {
    const Qt::MouseButton button =
        type == QEvent::MouseMove ? Qt::NoButton
                                  : (buttons & Qt::RightButton ? Qt::RightButton : Qt::LeftButton);
    QMouseEvent e(type, at, at, at, button, buttons, m);
    AppDocument* d = in ? in : &doc;
    switch (type) {
      case QEvent::MouseButtonPress:
        return tool.mousePressEventCustom(&e, d, view);
      case QEvent::MouseButtonRelease:
        return tool.mouseReleaseEventCustom(&e, d, view);
      default:
        return tool.mouseMoveEventCustom(&e, d, view);
    }
  }
  bool press(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier,
             Qt::MouseButtons b = Qt::LeftButton) {
    return send(QEvent::MouseButtonPress, at, b, m);
  }
  bool move(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier,
            Qt::MouseButtons b = Qt::LeftButton) {
    return send(QEvent::MouseMove, at, b, m);
  }
  bool hover(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return send(QEvent::MouseMove, at, Qt::NoButton, m);
  }
  bool release(QPointF at, Qt::MouseButtons b = Qt::NoButton) {
    return send(QEvent::MouseButtonRelease, at, b, Qt::NoModifier);
  }
  void stroke(QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(from, m);
    move(to, m);
    release(to);
  }

  FrameImageDataBitmap* frame() {
    auto* b = static_cast<FrameImageDataBitmap*>(layer->frameImageInForce(layer->currentFrame));
    b->rebuildFullImage();
    return b;
  }
  IntImage& pixels() { return *frame()->fullImage; }
  Samples at(int x, int y) { return samplesAt(pixels(), x, y); }
};

// The content bounds a full scan finds, as the frame image stores them.
std::vector<int> scannedBounds(const FrameImageDataBitmap& frame) {
  const IntImage::Bounds b = frame.fullImage->getContentBounds();
  if (b.width <= 0) return {-1, -1, -1, -1};
  return {b.x, b.x + b.width - 1, b.y, b.y + b.height - 1};
}
std::vector<int> storedBounds(const FrameImageDataBitmap& frame) {
  return {frame.minX, frame.maxX, frame.minY, frame.maxY};
}

// Pixels of `image` where `inside` holds have `in`, the others `out`.
::testing::AssertionResult onlyInside(const IntImage& image, const std::function<bool(int, int)>& inside,
                                      const Samples& in, const Samples& out) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Samples want = inside(x, y) ? in : out;
      if (samplesAt(image, x, y) != want) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(qtPaintToolTest, ConstructionAndCursors) {
  qtPaintTool tool;
  EXPECT_EQ(tool.mode, PAINT_TOOL_BRUSH);
  EXPECT_TRUE(tool.isHidden());
  EXPECT_EQ(tool.styleSheet(), QString("background-color: rgba(0,0,0,0);"));
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(tool.toolBrush.color[k], 255.0f);
    EXPECT_EQ(tool.strokeBrush.color[k], 255.0f);
  }
  EXPECT_EQ(tool.toolBrush.type, BRUSH_PAINT);
  EXPECT_EQ(tool.toolBrush.radius, 30.0f);
  EXPECT_EQ(tool.strokeBrush.radius, 0.0f);
  EXPECT_EQ(tool.minimumRadius, 1.0f);
  EXPECT_EQ(tool.maximumRadius, 300.0f);
  EXPECT_EQ(tool.cursorPenWidth, 2.0f);
  EXPECT_EQ(tool.document, nullptr);
  EXPECT_EQ(tool.previewLayer, nullptr);
  ASSERT_NE(tool.cursorLabel, nullptr);
  EXPECT_EQ(tool.cursorLabel->parentWidget(), &tool);
  EXPECT_EQ(tool.cursorLabel->pos(), QPoint(0, 0));
  EXPECT_TRUE(tool.cursorLabel->isHidden());
  // A circle of the radius with the pen's margin: trunc(2 (30 + 4)).
  EXPECT_EQ(tool.cursorLabel->size(), QSize(68, 68));
  QImage circle = tool.cursorLabel->pixmap()->toImage();
  EXPECT_EQ(qAlpha(circle.pixel(0, 0)), 0);
  EXPECT_GT(qAlpha(circle.pixel(34, 4)), 100);  // the ellipse's top
  EXPECT_EQ(qAlpha(circle.pixel(34, 34)), 0);   // no brush

  tool.setBrushRadius(1000.0f);
  EXPECT_EQ(tool.toolBrush.radius, 300.0f);
  EXPECT_EQ(tool.cursorLabel->size(), QSize(608, 608));
  tool.setBrushRadius(0.2f);
  EXPECT_EQ(tool.toolBrush.radius, 1.0f);
  EXPECT_EQ(tool.cursorLabel->size(), QSize(10, 10));
  tool.setBrushRadius(10.0f);
  tool.increaseBrushRadius();
  EXPECT_EQ(tool.toolBrush.radius, float(10.0 * 1.15));
  tool.decreaseBrushRadius();
  EXPECT_EQ(tool.toolBrush.radius, float(double(float(10.0 * 1.15)) * 0.8695652173913044));
  tool.setBrushRadius(299.0f);
  tool.increaseBrushRadius();
  EXPECT_EQ(tool.toolBrush.radius, 300.0f);

  tool.setMode(PAINT_TOOL_PENCIL);
  EXPECT_EQ(tool.toolBrush.type, BRUSH_PAINT);
  EXPECT_EQ(tool.cursorLabel->size(), QSize(21, 21));
  QImage cross = tool.cursorLabel->pixmap()->toImage();
  EXPECT_GT(qAlpha(cross.pixel(10, 3)), 100);
  EXPECT_GT(qAlpha(cross.pixel(3, 10)), 100);
  EXPECT_EQ(qAlpha(cross.pixel(3, 3)), 0);
  tool.setMode(PAINT_TOOL_FILL);
  // The icon is drawn at 48 x 48 pixels for a device pixel ratio of 2.
  EXPECT_EQ(tool.cursorLabel->size(), QSize(24, 24));
  tool.setMode(PAINT_TOOL_MASKED_BRUSH);
  EXPECT_EQ(tool.toolBrush.type, BRUSH_MASKED);
  tool.setMode(PAINT_TOOL_ERASE);
  EXPECT_EQ(tool.toolBrush.type, BRUSH_ERASE);

  // The wheel resizes only with Control held.
  AppDocument doc(8, 8);
  tool.setBrushRadius(10.0f);
  QWheelEvent plain(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  EXPECT_FALSE(tool.wheelEventCustom(&plain, &doc, MatrixOld()));
  EXPECT_EQ(tool.toolBrush.radius, 10.0f);
  QWheelEvent control(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
  EXPECT_TRUE(tool.wheelEventCustom(&control, &doc, MatrixOld()));
  EXPECT_FLOAT_EQ(tool.toolBrush.radius, 10.84f);
  QWheelEvent pixels(QPointF(1, 1), QPointF(1, 1), QPoint(0, -1000), QPoint(0, 120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
  EXPECT_TRUE(tool.wheelEventCustom(&pixels, &doc, MatrixOld()));
  EXPECT_FLOAT_EQ(tool.toolBrush.radius, 10.84f * (1.0f - 0.7f));

  // Activation makes the preview layer, deactivation deletes it.
  tool.toolActivated(&doc);
  ASSERT_NE(tool.previewLayer, nullptr);
  EXPECT_STREQ(tool.previewLayer->name.getCString(), "Preview Layer");
  EXPECT_EQ(tool.previewImage->fullImage->width, 10);
  EXPECT_EQ(tool.document, &doc);
  int drawings = 0;
  QObject::connect(&tool, &qtPaintTool::changedDrawing, [&drawings] { ++drawings; });
  tool.documentChanged(nullptr, MatrixOld());
  EXPECT_EQ(drawings, 0);
  tool.documentChanged(&doc, MatrixOld());
  EXPECT_EQ(drawings, 1);
  tool.toolDeactivated();
  EXPECT_EQ(drawings, 2);
  EXPECT_EQ(tool.previewLayer, nullptr);
  EXPECT_EQ(tool.document, nullptr);
}

// A hover paints the dab into the preview layer for the render inside the
// redraw request only: the document, its history and its substitutes are
// as before afterwards.
TEST(qtPaintToolTest, HoverPreviewsWithoutChangingTheDocument) {
  PaintScene s;
  // The layer is moved by (5, 0): document (20, 20) is image pixel (15, 20).
  s.layer->frames[0].transform.offsetX = 5.0f;
  const std::string before = dumpDocument(s.doc);
  int renders = 0;
  QObject::connect(&s.tool, &qtPaintTool::changedDrawingRect, [&](QRect r) {
    ++renders;
    EXPECT_EQ(r, s.doc.pixelPreview ? QRect(0, 0, s.doc.pixelWidth, s.doc.pixelHeight)
                                    : QRect(0, 0, 64, 48));
    ASSERT_EQ(s.doc.previewSubstitutes.count, 1);
    EXPECT_EQ(s.doc.previewSubstitutes[0].substitute, s.tool.previewLayer);
    EXPECT_EQ(s.doc.previewSubstitutes[0].replaced, s.layer);
    const IntImage shown = renderOf(s.doc);
    EXPECT_EQ(samplesAt(shown, 20, 20), kRed);
    EXPECT_EQ(samplesAt(shown, 26, 20), kClear);
    // The preview's bounds hold the dab, not the whole image.
    EXPECT_EQ(storedBounds(*s.tool.previewImage), scannedBounds(*s.tool.previewImage));
  });
  EXPECT_TRUE(s.hover(QPointF(20, 20)));
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(s.at(15, 20), kClear);
  EXPECT_EQ(s.log, std::vector<std::string>({"only rect", "rect 64x48"}));
  EXPECT_EQ(s.doc.previewSubstitutes.count, 0);
  EXPECT_EQ(s.doc.history.undoList.count, 0);
  EXPECT_EQ(s.doc.pendingImageUndo, nullptr);
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
  // The label follows the pointer.
  EXPECT_EQ(s.tool.cursorLabel->pos(), QPoint(20 - 7, 20 - 7));  // a 14 x 14 cursor
  EXPECT_EQ(s.tool.lastMousePosition, QPointF(20, 20));

  // With the pixel preview on the redraw names the pixelized size.
  s.doc.pixelPreview = true;
  s.hover(QPointF(21, 20));
  EXPECT_EQ(s.log.back(), "rect " + std::to_string(s.doc.pixelWidth) + "x" +
                              std::to_string(s.doc.pixelHeight));
}

TEST(qtPaintToolTest, AStrokeIsOneUndoStep) {
  PaintScene s;
  setSamples(s.pixels(), 40, 40, {1, 2, 3, 255});
  s.frame()->updateContentBounds();
  const std::string before = dumpDocument(s.doc);
  EXPECT_TRUE(s.press(QPointF(10.5, 10.5)));
  EXPECT_NE(s.doc.pendingImageUndo, nullptr);
  EXPECT_TRUE(s.move(QPointF(20.5, 10.5)));
  EXPECT_TRUE(s.move(QPointF(20.5, 20.5)));
  EXPECT_TRUE(s.release(QPointF(20.5, 20.5)));
  EXPECT_EQ(s.log, std::vector<std::string>({"start", "only rect", "rect 64x48", "only rect",
                                             "rect 64x48", "only rect", "rect 64x48"}));
  EXPECT_TRUE(s.messages.empty());
  EXPECT_EQ(s.at(10, 10), kRed);
  EXPECT_EQ(s.at(15, 10), kRed);
  EXPECT_EQ(s.at(20, 15), kRed);
  EXPECT_EQ(s.at(15, 15), kClear);
  EXPECT_EQ(storedBounds(*s.frame()), (std::vector<int>{7, 40, 7, 40}));
  EXPECT_EQ(s.doc.history.undoList.count, 1);
  EXPECT_EQ(s.doc.pendingImageUndo, nullptr);
  EXPECT_EQ(s.tool.strokePoints.count, 0);
  ASSERT_TRUE(s.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
}

TEST(qtPaintToolTest, PencilRadius) {
  {
    PaintScene s(64, 48, PAINT_TOOL_PENCIL);
    s.doc.pixelWidth = 64;
    s.doc.pixelHeight = 48;
    s.view = viewMatrix(4.0f, 0.0f, 0.0f);  // the view does not matter to the pencil
    s.stroke(QPointF(8, 8), QPointF(40, 8));
    EXPECT_EQ(s.tool.strokeBrush.radius, 0.5f);
    // One-pixel lines: row 2 from column 2 to 10.
    EXPECT_TRUE(onlyInside(s.pixels(), [](int x, int y) { return y == 2 && x >= 2 && x <= 10; },
                           kRed, kClear));
  }
  {
    PaintScene s(128, 8, PAINT_TOOL_PENCIL);
    s.doc.pixelWidth = 32;
    s.doc.pixelHeight = 2;
    s.hover(QPointF(8, 4));
    EXPECT_FLOAT_EQ(s.tool.strokeBrush.radius, 2.2f);
  }
  // The other tools take the radius through the view: 3 view pixels at a
  // zoom of 2 are 1.5 document pixels.
  PaintScene s;
  s.view = viewMatrix(2.0f, 7.0f, 3.0f);
  s.hover(QPointF(40, 40));
  EXPECT_FLOAT_EQ(s.tool.strokeBrush.radius, 1.5f);
}

TEST(qtPaintToolTest, StraightLinesAndSnapping) {
  PaintScene s;
  // Right click at A anchors without painting.
  EXPECT_TRUE(s.press(QPointF(10, 10), Qt::NoModifier, Qt::RightButton));
  EXPECT_EQ(s.doc.pendingImageUndo, nullptr);
  ASSERT_EQ(s.tool.anchorPoints.count, 2);
  EXPECT_TRUE(s.release(QPointF(10, 10)));
  EXPECT_EQ(s.tool.anchorPoints.count, 2);
  EXPECT_EQ(s.doc.history.undoList.count, 0);

  struct Case {
    QPointF to;
    FloatPoint end;
  };
  const Case cases[] = {
      {{20, 11}, {20, 10}},  // horizontal
      {{15, 14}, {15, 15}},  // diagonal of 5
      {{11, 20}, {10, 20}},  // vertical
  };
  for (const Case& c : cases) {
    s.hover(c.to, Qt::ShiftModifier);
    EXPECT_EQ(s.tool.anchorPoints[1], c.end);
  }
  // Without Shift alone the line follows the pointer.
  s.hover(QPointF(11, 20), Qt::ShiftModifier | Qt::MetaModifier);
  EXPECT_EQ(s.tool.anchorPoints[1], (FloatPoint{11, 20}));
  EXPECT_EQ(s.pixels().getContentBounds().width, 0);  // previews only

  // Right click at B paints A-B and leaves a line pending from B.
  EXPECT_TRUE(s.press(QPointF(30, 10), Qt::NoModifier, Qt::RightButton));
  EXPECT_TRUE(s.release(QPointF(30, 10)));
  EXPECT_EQ(s.at(10, 10), kRed);
  EXPECT_EQ(s.at(20, 10), kRed);
  EXPECT_EQ(s.at(30, 10), kRed);
  EXPECT_EQ(s.at(20, 20), kClear);
  EXPECT_EQ(s.doc.history.undoList.count, 1);
  ASSERT_EQ(s.tool.anchorPoints.count, 2);
  EXPECT_EQ(s.tool.anchorPoints[0], (FloatPoint{30, 10}));
  EXPECT_EQ(s.tool.anchorPoints[1], (FloatPoint{30, 10}));

  // Meta with the left button anchors too; a plain left press paints the
  // line and leaves line mode, its drag going on from the line's end.
  EXPECT_TRUE(s.press(QPointF(30, 30), Qt::NoModifier, Qt::LeftButton));
  EXPECT_EQ(s.at(30, 20), kRed);
  EXPECT_EQ(s.tool.anchorPoints.count, 0);
  s.move(QPointF(40, 30));
  s.release(QPointF(40, 30));
  EXPECT_EQ(s.at(35, 30), kRed);
  EXPECT_EQ(s.doc.history.undoList.count, 2);
  s.press(QPointF(50, 40), Qt::MetaModifier, Qt::LeftButton);
  s.release(QPointF(50, 40));
  EXPECT_EQ(s.tool.anchorPoints.count, 2);
  EXPECT_EQ(s.at(50, 40), kClear);

  EXPECT_TRUE(s.tool.escapePressed());
  EXPECT_EQ(s.tool.anchorPoints.count, 0);
  EXPECT_FALSE(s.tool.escapePressed());
}

TEST(qtPaintToolTest, TilingRepeatsTheStroke) {
  {
    PaintScene s(100, 20);
    tileMode = 1;
    s.stroke(QPointF(1, 10), QPointF(1, 10));
    // The dab's copy centred at x = 101 reaches columns 98 and 99.
    EXPECT_EQ(s.at(98, 10), kRed);
    EXPECT_EQ(s.at(99, 10), kRed);
    EXPECT_EQ(s.at(97, 10), kClear);
    EXPECT_EQ(s.at(0, 10), kRed);
    EXPECT_EQ(s.at(4, 10), kRed);
    EXPECT_EQ(s.at(5, 10), kClear);
    EXPECT_EQ(storedBounds(*s.frame()), scannedBounds(*s.frame()));
  }
  {
    PaintScene s(100, 20);
    tileMode = 3;
    s.stroke(QPointF(50, 10), QPointF(50, 10));
    for (int y = 0; y < 20; ++y) {
      EXPECT_EQ(s.at(0, y), kClear);
      EXPECT_EQ(s.at(99, y), kClear);
    }
    EXPECT_EQ(s.at(50, 10), kRed);
  }
}

// Strokes whose brush covers the whole image at many tile offsets write the
// same bytes as painting every offset.
TEST(qtPaintToolTest, WholeImageDabsAtManyOffsets) {
  for (int mode : {PAINT_TOOL_BRUSH, PAINT_TOOL_MASKED_BRUSH, PAINT_TOOL_ERASE}) {
    SCOPED_TRACE(mode);
    PaintScene s(20, 16, mode, {9, 9, 9, 128});
    setSamples(s.pixels(), 3, 3, kClear);
    s.frame()->updateContentBounds();
    tileMode = 3;
    s.view = viewMatrix(0.125f, 0.0f, 0.0f);  // radius 3 view pixels = 24 document pixels
    IntImage expected = s.pixels();
    PaintBrushBasic brush;
    brush.color[0] = 255;
    brush.color[1] = brush.color[2] = 0;
    brush.radius = 24.0f;
    brush.type = brushTypeOfPaintToolMode(mode);
    // The press's dab, then the move's segment, each at every offset.
    const std::vector<std::vector<FloatPoint>> strokes = {{{10.0f, 6.0f}},
                                                          {{10.0f, 6.0f}, {13.0f, 9.0f}}};
    EXPECT_TRUE(dabCoversImage(strokes[0][0], brush.radius, nullptr, 20, 16));
    for (const std::vector<FloatPoint>& points : strokes) {
      const TileOffsets t = tileOffsetsOf(points.data(), int(points.size()), 25.0f, 20.0f, 16.0f, 3);
      EXPECT_LT(t.i0, 0);
      for (int i = t.i0; i <= t.i1; ++i)
        for (int j = t.j0; j <= t.j1; ++j) {
          GrowArray<FloatPoint> shifted;
          for (const FloatPoint& p : points) shifted.add({p.x - 20.0f * i, p.y - 16.0f * j});
          brush.fillConvexRasterPixelsRGBA8(&expected, &shifted, nullptr);
        }
    }
    s.press(QPointF(1.25, 0.75));
    s.move(QPointF(1.625, 1.125));
    s.release(QPointF(1.625, 1.125));
    EXPECT_TRUE(sameImage(s.pixels(), expected));
    EXPECT_EQ(storedBounds(*s.frame()), scannedBounds(*s.frame()));
  }
}

TEST(qtPaintToolTest, ModifiersMaskEraseAndFill) {
  const Samples half = {9, 9, 9, 128};
  // Half-transparent on the left (x < 20), clear on the right.
  auto prepare = [&](PaintScene& s) {
    for (int y = 0; y < s.doc.height; ++y)
      for (int x = 0; x < 20; ++x) setSamples(s.pixels(), x, y, half);
    s.frame()->updateContentBounds();
  };
  {
    SCOPED_TRACE("Control masks");
    PaintScene s;
    prepare(s);
    s.stroke(QPointF(10, 10), QPointF(30, 10), Qt::ControlModifier);
    EXPECT_EQ(s.tool.strokeBrush.type, BRUSH_MASKED);
    EXPECT_EQ(s.at(15, 10), (Samples{255, 0, 0, 128}));
    EXPECT_EQ(s.at(25, 10)[3], 0);  // transparent pixels stay transparent
  }
  for (int mode : {PAINT_TOOL_BRUSH, PAINT_TOOL_MASKED_BRUSH}) {
    SCOPED_TRACE("Shift+Alt erases");
    PaintScene s(64, 48, mode);
    prepare(s);
    s.stroke(QPointF(5, 10), QPointF(15, 10), Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(s.tool.strokeBrush.type, BRUSH_ERASE);
    EXPECT_EQ(s.at(10, 10)[3], 0);
    EXPECT_EQ(s.at(10, 20), half);
  }
  for (int mode : {PAINT_TOOL_BRUSH, PAINT_TOOL_MASKED_BRUSH, PAINT_TOOL_PENCIL, PAINT_TOOL_ERASE}) {
    SCOPED_TRACE("Shift+Control fills");
    PaintScene s(64, 48, mode);
    prepare(s);
    s.stroke(QPointF(40, 10), QPointF(40, 10), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(s.tool.fillModifier);
    EXPECT_TRUE(onlyInside(s.pixels(), [](int x, int) { return x >= 20; }, kRed, half));
  }
  {
    SCOPED_TRACE("the fill tool fills without modifiers");
    PaintScene s(64, 48, PAINT_TOOL_FILL);
    prepare(s);
    s.stroke(QPointF(5, 5), QPointF(5, 5));
    EXPECT_TRUE(onlyInside(s.pixels(), [](int x, int) { return x < 20; }, kRed, kClear));
    EXPECT_EQ(storedBounds(*s.frame()), (std::vector<int>{0, 19, 0, 47}));
  }
}

TEST(qtPaintToolTest, RefusalsOnRelease) {
  struct Case {
    const char* name;
    std::function<void(PaintScene&)> prepare;
    int text;  // -1: none
  };
  const Case cases[] = {
      {"pixel layer", [](PaintScene&) {}, -1},
      {"no layer", [](PaintScene& s) { s.doc.currentLayer = nullptr; }, 0},
      {"master", [](PaintScene& s) { s.doc.setCurrentLayer(&s.doc.master); }, 1},
      {"hidden", [](PaintScene& s) { s.layer->frames[0].visible = false; }, 2},
      {"hidden reference",
       [](PaintScene& s) {
         s.layer->frames[0].visible = false;
         s.layer->reference = true;
       },
       2},
      {"reference", [](PaintScene& s) { s.layer->reference = true; }, 3},
      {"vector",
       [](PaintScene& s) { s.doc.setCurrentLayer(addVectorRect(&s.doc.master, 1, 1, 5, 5)); }, 4},
      {"reference vector",
       [](PaintScene& s) {
         DocumentLayer* v = addVectorRect(&s.doc.master, 1, 1, 5, 5);
         v->reference = true;
         s.doc.setCurrentLayer(v);
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintScene s;
    c.prepare(s);
    const int steps = s.doc.history.undoList.count;
    s.stroke(QPointF(10, 10), QPointF(20, 20));
    if (c.text < 0) {
      EXPECT_TRUE(s.messages.empty());
      EXPECT_EQ(s.at(15, 15), kRed);
    } else {
      EXPECT_EQ(s.messages, std::vector<std::string>{kTexts[c.text]});
      EXPECT_EQ(s.at(15, 15), kClear);
    }
    // Only the stroke that painted records a step: a refused one wrote no
    // pixel.
    EXPECT_EQ(s.doc.history.undoList.count, steps + (c.text < 0 ? 1 : 0));
    EXPECT_EQ(s.doc.pendingImageUndo, nullptr);
  }
  // A release with no press still checks.
  PaintScene t;
  t.doc.setCurrentLayer(&t.doc.master);
  EXPECT_TRUE(t.release(QPointF(5, 5)));
  EXPECT_EQ(t.messages, std::vector<std::string>{kTexts[1]});
}

// A stroke that leaves every pixel as it was is no change: the undo and
// redo lists and the count of changes stay as they were.
TEST(qtPaintToolTest, AStrokeThatChangesNothingRecordsNothing) {
  struct Case {
    const char* name;
    int mode;
    Samples fill;
    std::function<void(PaintScene&)> stroke;
    bool hidden = false;
  };
  const Case cases[] = {
      {"a click outside the document", PAINT_TOOL_BRUSH, kClear,
       [](PaintScene& s) {
         s.press(QPointF(-40, -30));
         s.release(QPointF(-40, -30));
       }},
      {"a drag repainting pixels with their own colour", PAINT_TOOL_BRUSH, kRed,
       [](PaintScene& s) {
         s.press(QPointF(10, 10));
         s.move(QPointF(30, 20));
         s.move(QPointF(-5, 15));
         s.release(QPointF(-5, 15));
       }},
      {"an eraser over transparent pixels", PAINT_TOOL_ERASE, kClear,
       [](PaintScene& s) { s.stroke(QPointF(10, 10), QPointF(50, 30)); }},
      {"a fill with the colour there", PAINT_TOOL_FILL, kRed,
       [](PaintScene& s) { s.stroke(QPointF(20, 20), QPointF(20, 20)); }},
      {"a stroke on a hidden layer", PAINT_TOOL_BRUSH, kClear,
       [](PaintScene& s) { s.stroke(QPointF(10, 10), QPointF(30, 20)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintScene s(64, 48, c.mode, c.fill);
    EXPECT_EQ(s.doc.history.changeCount, 0);
    {
      // The same stroke on a document nobody changed leaves it unchanged.
      s.layer->frames[0].visible = !c.hidden;
      c.stroke(s);
      EXPECT_EQ(s.doc.history.undoList.count, 0);
      EXPECT_EQ(s.doc.history.changeCount, 0);
      s.layer->frames[0].visible = true;
    }
    // Two strokes in another colour, the second undone: one step to undo,
    // one to redo.
    const int mode = s.tool.mode;
    s.tool.setMode(PAINT_TOOL_BRUSH);
    currentPaintColor = LxRGBColor(0, 0, 255, 255);
    s.stroke(QPointF(5, 40), QPointF(5, 40));
    s.stroke(QPointF(58, 5), QPointF(58, 5));
    ASSERT_TRUE(s.doc.history.undo());
    s.tool.setMode(mode);
    currentPaintColor = LxRGBColor(255, 0, 0, 255);
    UndoCommand* toUndo = s.doc.history.undoList[0];
    UndoCommand* toRedo = s.doc.history.redoList[0];
    const int changes = s.doc.history.changeCount;
    s.layer->frames[0].visible = !c.hidden;
    const std::string before = dumpDocument(s.doc);

    c.stroke(s);
    EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));
    ASSERT_EQ(s.doc.history.undoList.count, 1);
    ASSERT_EQ(s.doc.history.redoList.count, 1);
    EXPECT_EQ(s.doc.history.undoList[0], toUndo);
    EXPECT_EQ(s.doc.history.redoList[0], toRedo);
    EXPECT_EQ(s.doc.history.changeCount, changes);
    EXPECT_EQ(s.doc.pendingImageUndo, nullptr);
  }
}

namespace {

// The frame's pixels and stored bounds at one point of a history.
struct FrameState {
  IntImage pixels;
  std::vector<int> bounds;
};

FrameState stateOf(PaintScene& s) { return {s.pixels(), storedBounds(*s.frame())}; }

::testing::AssertionResult sameState(PaintScene& s, const FrameState& want) {
  if (!sameImage(s.pixels(), want.pixels))
    return ::testing::AssertionFailure() << "pixels differ";
  if (storedBounds(*s.frame()) != want.bounds)
    return ::testing::AssertionFailure() << "bounds differ";
  if (storedBounds(*s.frame()) != scannedBounds(*s.frame()))
    return ::testing::AssertionFailure() << "bounds are not a scan's";
  return ::testing::AssertionSuccess();
}

}  // namespace

// Random strokes of every paint tool (painting, masked, erasing, filling,
// pencil lines, across the edges, tiled, with clear colours, and strokes
// that change nothing) mixed with undos and redos in random order, on and
// on past the history's cap of 20 steps (which drops the oldest steps and
// their tiles): after each action the frame holds the bytes and bounds of
// the full copy taken when the history last stood there, and a stroke
// records a step exactly when it changed a pixel.
TEST(qtPaintToolTest, RandomStrokesUndoAndRedoToFullCopies) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // 150 x 100: tiles of the undo step that are whole, cut at the right and
    // cut at the bottom.
    PaintScene s(150, 100);
    for (int y = 20; y < 70; ++y)
      for (int x = 30; x < 110; ++x)
        setSamples(s.pixels(), x, y, {x % 7 * 30, 40, 90, (x + y) % 5 == 0 ? 128 : 255});
    s.frame()->updateContentBounds();
    std::vector<FrameState> states = {stateOf(s)};
    size_t at = 0;
    int dropped = 0;
    for (int action = 0; action < 80; ++action) {
      SCOPED_TRACE(action);
      const unsigned choice = rng() % 8;
      if (choice == 0 && at > 0) {
        ASSERT_TRUE(s.doc.history.undo());
        --at;
      } else if (choice == 1 && at + 1 < states.size()) {
        ASSERT_TRUE(s.doc.history.redo());
        ++at;
      } else {
        const int modes[] = {PAINT_TOOL_BRUSH, PAINT_TOOL_MASKED_BRUSH, PAINT_TOOL_PENCIL,
                             PAINT_TOOL_FILL, PAINT_TOOL_ERASE};
        s.tool.setMode(modes[rng() % 5]);
        s.tool.setBrushRadius(1.0f + float(rng() % 14));
        tileMode = int32_t(rng() % 4);
        const Qt::KeyboardModifiers choices[] = {Qt::NoModifier, Qt::NoModifier,
                                                 Qt::ControlModifier,
                                                 Qt::ShiftModifier | Qt::AltModifier,
                                                 Qt::ShiftModifier | Qt::ControlModifier};
        const Qt::KeyboardModifiers m = choices[rng() % 5];
        const float colours[][4] = {{255, 0, 0, 255}, {0, 40, 90, 255}, {200, 100, 50, 0}};
        const float* colour = colours[rng() % 3];
        currentPaintColor = LxRGBColor(colour[0], colour[1], colour[2], colour[3]);
        auto point = [&] {
          // One in six strokes stays far outside the document.
          return QPointF(float(rng() % 210) - 30.0f, float(rng() % 160) - 30.0f);
        };
        const bool outside = rng() % 6 == 0;
        const QPointF start = outside ? QPointF(-80, -80) : point();
        const auto& undoList = s.doc.history.undoList;
        const int count = undoList.count;
        const UndoCommand* top = count > 0 ? undoList[count - 1] : nullptr;
        s.press(start, m);
        const int moves = outside ? 0 : int(rng() % 4);
        for (int k = 0; k < moves; ++k) s.move(point(), m);
        s.release(start);
        // At the cap a recorded step leaves the count as it was: the new
        // top tells (the old top is still held, so the new one has another
        // address).
        const bool recorded = undoList.count > 0 && undoList[undoList.count - 1] != top;
        if (!recorded) {
          ASSERT_EQ(undoList.count, count);
          // No step: nothing changed, and the redo steps are still there.
          ASSERT_TRUE(sameState(s, states[at]));
          continue;
        }
        ASSERT_FALSE(sameImage(s.pixels(), states[at].pixels)) << "a step for no change";
        states.resize(at + 1);
        states.push_back(stateOf(s));
        ++at;
        if (at > size_t(UndoHistory::kMaxUndoSteps)) {
          // The oldest step was dropped: its state is out of reach.
          states.erase(states.begin());
          --at;
          ++dropped;
        }
        ASSERT_EQ(s.doc.history.redoList.count, 0);
      }
      ASSERT_TRUE(sameState(s, states[at]));
      ASSERT_EQ(size_t(s.doc.history.undoList.count), at);
      ASSERT_EQ(size_t(s.doc.history.redoList.count), states.size() - 1 - at);
    }
    EXPECT_GT(dropped, 0) << "the history never reached its cap";
  }
}

// After every move of scripted strokes the stored bounds are what a full
// scan finds.
TEST(qtPaintToolTest, BoundsStayExactThroughStrokes) {
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    PaintScene s(48, 32, round % 5 == 3 ? PAINT_TOOL_FILL : PAINT_TOOL_BRUSH);
    tileMode = round % 4;
    for (int y = 8; y < 20; ++y)
      for (int x = 10; x < 30; ++x) setSamples(s.pixels(), x, y, {5, 6, 7, 255});
    s.frame()->updateContentBounds();
    for (int strokeIndex = 0; strokeIndex < 4; ++strokeIndex) {
      const Qt::KeyboardModifiers choices[] = {Qt::NoModifier, Qt::ControlModifier,
                                               Qt::ShiftModifier | Qt::AltModifier,
                                               Qt::ShiftModifier | Qt::ControlModifier};
      const Qt::KeyboardModifiers m = choices[rng() % 4];
      currentPaintColor = LxRGBColor(200, 100, 50, rng() % 3 == 0 ? 0.0f : 255.0f);
      s.tool.setBrushRadius(1.0f + float(rng() % 8));
      auto point = [&] { return QPointF(float(rng() % 60) - 6.0f, float(rng() % 44) - 6.0f); };
      s.press(point(), m);
      ASSERT_EQ(storedBounds(*s.frame()), scannedBounds(*s.frame()));
      for (int k = 0; k < 5; ++k) {
        s.move(point(), m);
        ASSERT_EQ(storedBounds(*s.frame()), scannedBounds(*s.frame())) << "move " << k;
        if (strokeIndex == 2 && k == 2 && s.doc.history.undoList.count > 0) {
          // An undo in the middle of a stroke.
          s.doc.history.undo();
          ASSERT_EQ(storedBounds(*s.frame()), scannedBounds(*s.frame()));
        }
        s.hover(point(), m);
        ASSERT_EQ(storedBounds(*s.frame()), scannedBounds(*s.frame()));
      }
      s.release(point());
      ASSERT_EQ(storedBounds(*s.frame()), scannedBounds(*s.frame()));
    }
  }
}

TEST(qtPaintToolTest, NothingIsPaintedThroughAFlatLayerOrIntoAnotherDocument) {
  {
    PaintScene s;
    s.layer->frames[0].transform.scaleX = 0.0f;
    s.stroke(QPointF(10, 10), QPointF(30, 30));
    s.hover(QPointF(20, 20));
    EXPECT_EQ(s.pixels().getContentBounds().width, 0);
  }
  {
    // A bitmap layer without a frame image.
    PaintScene s;
    DocumentLayer* empty = new DocumentLayer(new FrameImageDataBitmap(), GrowString("empty"));
    s.doc.addLayer(empty, GrowString("0"));
    s.doc.setCurrentLayer(empty);
    s.stroke(QPointF(10, 10), QPointF(30, 30));
    s.hover(QPointF(20, 20));
    EXPECT_EQ(s.doc.previewSubstitutes.count, 0);
  }
  // The document the tool was given goes away while it is current: moves in
  // the next one paint nothing and deactivating touches nothing.
  PaintScene s;
  auto* closing = new AppDocument(32, 32);
  DocumentLayer* layer = bitmapLayer(filledImage(32, 32, RGBA, D8, kClear), "l");
  closing->addLayer(layer, GrowString("0"));
  closing->setCurrentLayer(layer);
  s.tool.toolActivated(closing);
  s.send(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoModifier, closing);
  EXPECT_EQ(closing->previewSubstitutes.count, 0);
  delete closing;
  s.send(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::NoModifier);
  s.send(QEvent::MouseMove, QPointF(20, 10), Qt::LeftButton, Qt::NoModifier);
  s.send(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::NoModifier);
  s.send(QEvent::MouseButtonRelease, QPointF(20, 10), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(s.pixels().getContentBounds().width, 0);
  s.tool.toolDeactivated();
}

namespace {

// A second canvas over the same documents: its updates render from scratch.
struct FreshCanvas {
  qtCanvasWindow canvas;
  explicit FreshCanvas(DocumentList* list) : canvas(nullptr, list) {
    canvas.colorProfile.setColorProfile(0);
  }
  QImage display() {
    canvas.updateDisplay(false, nullptr);
    return *canvas.displayQImage;
  }
};

}  // namespace

// With the canvas listening, every move's redraw shows what a render from
// scratch shows (the hover inside its redraw, with the preview listed), and
// the render cache renders from scratch only at the first declared move
// after an undeclared update.
TEST(qtPaintToolTest, CanvasRedrawsMatchRendersFromScratch) {
  std::vector<std::string> messages;
  GlobalsScope globals(&messages);
  DocumentList list;
  AppDocument* doc = list.addNewDocument(48, 40);
  doc->pixelPreview = false;
  // Children in index order, the first on top.
  DocumentLayer* above = addBitmap(*doc, &doc->master, 25, 0, 35, 40, "above");
  DocumentLayer* layer = addBitmap(*doc, &doc->master, 10, 10, 30, 30, "layer");
  addBitmap(*doc, &doc->master, 0, 0, 48, 40, "below");
  above->opacity = 0.5f;
  layer->frames[0].transform.offsetX = 3.0f;
  layer->frames[0].transform.rotation = 10.0f;
  doc->setCurrentLayer(layer);

  qtCanvasWindow canvas(nullptr, &list);
  canvas.colorProfile.setColorProfile(0);
  canvas.resize(200, 160);
  qtToolManager* manager = canvas.toolManager;
  qtPaintTool* tool = manager->brushTool;
  manager->document = doc;
  tool->setBrushRadius(6.0f);
  manager->setTool(tool);
  canvas.show();
  canvas.updateDisplay(true, nullptr);
  const MatrixOld view = canvas.camera.viewMatrix;

  FreshCanvas fresh(&list);
  int hovers = 0;
  bool hovering = false;
  QObject::connect(tool, &qtPaintTool::changedDrawingRect, [&](QRect) {
    if (!hovering) return;
    ++hovers;
    EXPECT_EQ(*canvas.displayQImage, fresh.display()) << "hover " << hovers;
  });
  auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers m = Qt::NoModifier) {
    QMouseEvent e(type, at, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, m);
    hovering = type == QEvent::MouseMove && buttons == Qt::NoButton;
    if (type == QEvent::MouseButtonPress) tool->mousePressEventCustom(&e, doc, view);
    if (type == QEvent::MouseMove) tool->mouseMoveEventCustom(&e, doc, view);
    if (type == QEvent::MouseButtonRelease) tool->mouseReleaseEventCustom(&e, doc, view);
    hovering = false;
  };
  auto widget = [&](float x, float y) {
    const MatrixPoint p = view.mapPoint(x, y, 0.0f);
    return QPointF(p.x, p.y);
  };

  std::mt19937 rng(3);
  const uint64_t before = canvas.renderCache.fullRenders();
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    const QPointF at = widget(float(rng() % 48), float(rng() % 40));
    const Qt::KeyboardModifiers m =
        step % 7 == 3 ? Qt::ShiftModifier | Qt::AltModifier : Qt::NoModifier;
    switch (step % 5) {
      case 0:
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, m);
        break;
      case 1:
      case 2:
        send(QEvent::MouseMove, at, Qt::LeftButton, m);
        break;
      case 3:
        send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        break;
      default:
        send(QEvent::MouseMove, at, Qt::NoButton, m);
        break;
    }
    // A hover's picture was checked inside its redraw.
    if (step % 5 != 4) ASSERT_EQ(*canvas.displayQImage, fresh.display());
  }
  EXPECT_GE(hovers, 8);
  // The first declared move captured; everything after built on it.
  EXPECT_EQ(canvas.renderCache.fullRenders(), before + 1);
  canvas.updateDisplay(true, nullptr);
  send(QEvent::MouseMove, widget(20, 20), Qt::NoButton);
  send(QEvent::MouseMove, widget(22, 20), Qt::NoButton);
  EXPECT_EQ(canvas.renderCache.fullRenders(), before + 2);
  EXPECT_EQ(doc->previewSubstitutes.count, 0);
}
