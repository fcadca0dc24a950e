#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "document/AppDocument.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"

namespace {

class CountingTool : public qtCanvasTool {
 public:
  using qtCanvasTool::qtCanvasTool;
  int overlays = 0;
  bool mousePressEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override { return false; }
  bool mouseReleaseEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override { return false; }
  bool mouseMoveEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override { return false; }
  void updateOverlay(AppDocument*, const MatrixOld&) override { ++overlays; }
};

const QRgb kImage = qRgb(200, 30, 30);
const QRgb kReference = qRgb(30, 200, 30);

// A shown 400 x 300 canvas on a (40, 40, 40) workspace over a 16 x 16
// document (pixelized 16 x 16), its display image a solid 16 x 16 set
// directly, shown at scale 10 from (20, 20).
struct PaintRig {
  DocumentList list;
  AppDocument* doc;
  std::unique_ptr<qtCanvasWindow> canvas;
  CountingTool* tool;
  PaintRig() : doc(list.addNewDocument(16, 16)), canvas(new qtCanvasWindow(nullptr, &list)) {
    tileMode = 0;
    gridLineSpacing = 1;
    gridLineAlpha = 1.0f;
    list.backgroundColor = LxRGBColor(40, 40, 40);
    doc->pixelWidth = 16;
    doc->pixelHeight = 16;
    canvas->colorProfile.setColorProfile(0);
    canvas->drawGrids = false;
    canvas->resize(400, 300);
    canvas->show();
    tool = new CountingTool(canvas->toolManager);
    canvas->toolManager->setTool(tool);
    canvas->displayQImage = new QImage(16, 16, QImage::Format_ARGB32);
    canvas->displayQImage->fill(kImage);
    ViewCamera& camera = canvas->camera;
    camera.documentRect[2] = 16;
    camera.documentRect[3] = 16;
    camera.viewMatrix.m[0] = camera.viewMatrix.m[5] = 10.0f;
    camera.viewMatrix.m[12] = camera.viewMatrix.m[13] = 20.0f;
  }
  ~PaintRig() {
    canvas.reset();
    tileMode = 0;
    gridLineSpacing = 1;
    gridLineAlpha = 0.5f;
  }
  QImage grab() { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

}  // namespace

TEST(qtCanvasWindowPaintTest, BackgroundAndLabelColour) {
  PaintRig rig;
  delete rig.canvas->displayQImage;
  rig.canvas->displayQImage = nullptr;
  const QImage shot = rig.grab();
  EXPECT_EQ(shot.pixel(5, 5), qRgb(40, 40, 40));
  EXPECT_EQ(shot.pixel(200, 150), qRgb(40, 40, 40));
  EXPECT_EQ(rig.canvas->coordinateLabel->palette().color(QPalette::Active, QPalette::WindowText),
            QColor(91, 91, 91));
  EXPECT_EQ(rig.canvas->coordinateLabel->palette().color(QPalette::Disabled, QPalette::WindowText),
            QColor(91, 91, 91));
  EXPECT_GT(rig.tool->overlays, 0);
}

TEST(qtCanvasWindowPaintTest, ImageOutlineAndLabelPlace) {
  PaintRig rig;
  const QImage shot = rig.grab();
  EXPECT_EQ(shot.pixel(25, 25), kImage);
  EXPECT_EQ(shot.pixel(175, 175), kImage);
  EXPECT_EQ(shot.pixel(185, 100), qRgb(40, 40, 40));
  // The outline just outside the image's left edge.
  EXPECT_NE(shot.pixel(18, 100), qRgb(40, 40, 40));
  EXPECT_EQ(rig.canvas->coordinateLabel->pos().x(), 21);
  EXPECT_EQ(rig.canvas->coordinateLabel->pos().y(),
            std::min(185, 300 - rig.canvas->coordinateLabel->height() - 5));
}

TEST(qtCanvasWindowPaintTest, PixelGrid) {
  PaintRig rig;
  rig.canvas->drawGrids = true;
  gridLineSpacing = 4;
  // Lines at 20 + 0.5 + 160 i / 16 for i = 4, 8, 12: 60, 100 (also the
  // centre) and 140; none at 80.
  QImage shot = rig.grab();
  EXPECT_NE(shot.pixel(60, 50), kImage);
  EXPECT_NE(shot.pixel(140, 50), kImage);
  EXPECT_NE(shot.pixel(50, 100), kImage);
  EXPECT_EQ(shot.pixel(80, 50), kImage);
  EXPECT_EQ(shot.pixel(50, 80), kImage);

  gridLineSpacing = 16;  // only the centre lines
  shot = rig.grab();
  EXPECT_EQ(shot.pixel(60, 50), kImage);
  EXPECT_NE(shot.pixel(100, 50), kImage);
  EXPECT_NE(shot.pixel(50, 100), kImage);

  gridLineSpacing = 0;  // repaired in the global
  rig.grab();
  EXPECT_EQ(gridLineSpacing, 1);
}

namespace {

const QRgb kGrid = qRgb(91, 91, 91);  // the contrast colour, opaque (alpha 1)

// The view columns (or rows) from 21 up to `last` (exclusive) that hold grid
// colour along view row (column) `across`.
std::vector<int> gridColumns(const QImage& shot, int across, int last) {
  std::vector<int> found;
  for (int x = 21; x < last; ++x)
    if (shot.pixel(x, across) == kGrid) found.push_back(x);
  return found;
}
std::vector<int> gridRows(const QImage& shot, int across, int last) {
  std::vector<int> found;
  for (int y = 21; y < last; ++y)
    if (shot.pixel(across, y) == kGrid) found.push_back(y);
  return found;
}

}  // namespace

// With neighbouring lines at least 4 view pixels apart, every line lies on
// exactly the view column (row) trunc(left + 0.5 + W x i / pixelWidth), one
// pixel wide; closer than that only the centre lines are drawn.
TEST(qtCanvasWindowPaintTest, GridLinesAtTheirPositionsOnlyWhileFarEnoughApart) {
  PaintRig rig;
  rig.canvas->drawGrids = true;
  ViewCamera& camera = rig.canvas->camera;
  struct Case {
    float scale;
    int spacing;
    std::vector<int> lines;  // view columns, also the rows
  };
  const Case cases[] = {
      // 10 view pixels a pixel: a line every 10, the centre on the one at 100.
      {10.0f, 1, {30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170}},
      // Exactly 4 apart: drawn (20.5 + 4 i).
      {4.0f, 1, {24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80}},
      // 3.5 apart: only the centre lines, at trunc((20 + 76) / 2 + 0.5).
      {3.5f, 1, {48}},
      // 2 apart, but every second pixel: 4 apart, drawn.
      {2.0f, 2, {24, 28, 32, 36, 40, 44, 48}},
      {2.0f, 1, {36}},
      {0.87f, 1, {27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " spacing " << c.spacing);
    camera.viewMatrix.m[0] = camera.viewMatrix.m[5] = c.scale;
    gridLineSpacing = c.spacing;
    const QImage shot = rig.grab();
    // The image's interior: the outline, antialiased, blends into the pixels
    // beside the image's edges.
    const int far = 20 + int(16 * c.scale) - 1;
    // Along a row (column) between lines: 21 lies on none.
    EXPECT_EQ(gridColumns(shot, 21, far), c.lines);
    EXPECT_EQ(gridRows(shot, 21, far), c.lines);
    // Every other pixel of the image shows the picture's own colour.
    for (int y = 21; y < far; ++y)
      for (int x = 21; x < far; ++x) {
        const bool onLine = std::count(c.lines.begin(), c.lines.end(), x) ||
                            std::count(c.lines.begin(), c.lines.end(), y);
        ASSERT_EQ(shot.pixel(x, y), onLine ? kGrid : kImage) << x << "," << y;
      }
  }
}

// A repaint of part of the canvas draws there what a full paint draws, the
// grid included: rectangles across lines, along one, and at the image's
// edges.
TEST(qtCanvasWindowPaintTest, PartialRepaintDrawsTheFullPaintsPixels) {
  PaintRig rig;
  rig.canvas->drawGrids = true;
  gridLineAlpha = 0.5f;
  for (const int spacing : {1, 3}) {
    gridLineSpacing = spacing;
    const QImage full = rig.grab();
    for (const QRect& r : {QRect(33, 37, 25, 31), QRect(95, 20, 11, 170), QRect(0, 0, 64, 48),
                           QRect(170, 170, 40, 40), QRect(100, 100, 1, 1)}) {
      SCOPED_TRACE(::testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x"
                                        << r.height());
      const QImage part =
          rig.canvas->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
      EXPECT_EQ(part, full.copy(r));
    }
  }
}

TEST(qtCanvasWindowPaintTest, ReferenceImageUnderOrOver) {
  PaintRig rig;
  rig.canvas->referenceQImage = new QImage(32, 32, QImage::Format_ARGB32);
  rig.canvas->referenceQImage->fill(kReference);
  // The display image is clear in its left half.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) rig.canvas->displayQImage->setPixel(x, y, qRgba(0, 0, 0, 0));
  rig.doc->referencePosition = -1;
  QImage shot = rig.grab();
  EXPECT_EQ(shot.pixel(40, 100), kReference);
  EXPECT_EQ(shot.pixel(150, 100), kImage);
  rig.doc->referencePosition = 0;
  shot = rig.grab();
  EXPECT_EQ(shot.pixel(40, 100), kReference);
  EXPECT_EQ(shot.pixel(150, 100), kReference);
  // Tiling shows no reference image.
  tileMode = 1;
  shot = rig.grab();
  EXPECT_EQ(shot.pixel(40, 100), qRgb(40, 40, 40));
  EXPECT_EQ(shot.pixel(150, 100), kImage);
}

TEST(qtCanvasWindowPaintTest, TiledCopies) {
  PaintRig rig;
  QImage shot = rig.grab();
  EXPECT_EQ(shot.pixel(250, 100), qRgb(40, 40, 40));
  tileMode = 1;
  shot = rig.grab();
  EXPECT_EQ(shot.pixel(250, 100), kImage);
  EXPECT_EQ(shot.pixel(5, 100), kImage);
  EXPECT_EQ(shot.pixel(250, 250), qRgb(40, 40, 40));
  tileMode = 3;
  shot = rig.grab();
  EXPECT_EQ(shot.pixel(250, 250), kImage);
  EXPECT_EQ(shot.pixel(5, 5), kImage);
}

TEST(qtCanvasWindowPaintTest, TinyCopiesFillTheWidget) {
  PaintRig rig;
  rig.doc->width = rig.doc->height = 4;
  rig.canvas->displayQImage->fill(kImage);
  ViewCamera& camera = rig.canvas->camera;
  camera.documentRect[2] = camera.documentRect[3] = 4;
  camera.viewMatrix.m[0] = camera.viewMatrix.m[5] = 0.25f;
  camera.viewMatrix.m[12] = camera.viewMatrix.m[13] = 200.0f;
  tileMode = 3;
  const QImage shot = rig.grab();
  for (int y = 0; y < 300; y += 37)
    for (int x = 0; x < 400; x += 41) ASSERT_EQ(shot.pixel(x, y), kImage) << x << "," << y;
}

TEST(qtCanvasWindowPaintTest, DropperCaptureLeavesOutOverlayOutlineAndGrid) {
  PaintRig rig;
  rig.canvas->drawGrids = true;
  rig.canvas->dropperCapture = true;
  const int overlays = rig.tool->overlays;
  const QImage shot = rig.grab();
  EXPECT_EQ(rig.tool->overlays, overlays);
  EXPECT_EQ(shot.pixel(18, 100), qRgb(40, 40, 40));
  EXPECT_EQ(shot.pixel(100, 50), kImage);
}
