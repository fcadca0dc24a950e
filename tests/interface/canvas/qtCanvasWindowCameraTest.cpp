/*
 * Exercises how qtCanvasWindow keeps its ViewCamera in step with the widget and the current
 * document: on resize, when zooming to a pixel scale, and when refreshing after the document
 * changes. ShownCanvas builds a shown 620 x 420 canvas with one document fitted into its viewport,
 * so every test starts from a known fitted view. sameMatrix compares view matrices with a relative
 * tolerance. ViewRecordingTool counts and records what the canvas hands the current tool through
 * documentChanged.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/AppDocument.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"

namespace {

// Remembers what documentChanged handed it.
class ViewRecordingTool : public qtCanvasTool {
 public:
  using qtCanvasTool::qtCanvasTool;
  // Counts documentChanged calls, so the test can show that a refresh with no document makes none.
  int documentChanges = 0;
  AppDocument* lastDocument = nullptr;
  MatrixOld lastView;
  void documentChanged(AppDocument* document, const MatrixOld& view) override {
    ++documentChanges;
    lastDocument = document;
    lastView = view;
  }
  bool mousePressEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override { return false; }
  bool mouseReleaseEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override { return false; }
  bool mouseMoveEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) override { return false; }
  void updateOverlay(AppDocument*, const MatrixOld&) override {}
};

// A shown 620 x 420 canvas (viewport (10, 10, 600, 400)) over a list with
// one w x h document, shown fitted as the main window does when it opens it.
struct ShownCanvas {
  DocumentList list;
  AppDocument* doc;
  std::unique_ptr<qtCanvasWindow> canvas;
  ShownCanvas(int w, int h) : doc(list.addNewDocument(w, h)), canvas(new qtCanvasWindow(nullptr, &list)) {
    // Colour management is off, as in the display tests, so a render caused by showing or zooming
    // yields plain bytes.
    canvas->colorProfile.setColorProfile(0);
    canvas->resize(620, 420);
    canvas->show();
    ViewCamera& camera = canvas->camera;
    // Sets the document rectangle's width and height, then fits it into the viewport. For 64 x 32
    // in 600 x 400 the scale is min(600 / 64, 400 / 32) = 9.375.
    camera.documentRect[2] = float(w);
    camera.documentRect[3] = float(h);
    camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth, camera.viewportHeight);
    camera.fitted = true;
  }
};

// Each of the 16 entries must agree within 1e-5 times the expected entry's magnitude, or within
// 1e-5 when that magnitude is below 1. For an entry of 1000 the allowed gap is 0.01.
bool sameMatrix(const MatrixOld& a, const MatrixOld& b) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a.m[i] - b.m[i]) > 1e-5f * std::max(1.0f, std::fabs(b.m[i]))) return false;
  return true;
}

}  // namespace

TEST(qtCanvasWindowCameraTest, ResizeSetsTheViewportAndRefitsAFittedView) {
  ShownCanvas shown(64, 32);
  ViewCamera& camera = shown.canvas->camera;
  // The viewport is the widget inset by 10 on every side, so 620 x 420 gives (10, 10, 600, 400).
  EXPECT_EQ(camera.viewportX, 10.0f);
  EXPECT_EQ(camera.viewportY, 10.0f);
  EXPECT_EQ(camera.viewportWidth, 600.0f);
  EXPECT_EQ(camera.viewportHeight, 400.0f);
  EXPECT_EQ(shown.canvas->toolManager->geometry(), QRect(0, 0, 620, 420));

  // The viewport becomes 320 x 200, so the fit scale is min(320 / 64, 200 / 32) = min(5, 6.25) =
  // 5. This shows that a fitted view is refitted on resize.
  shown.canvas->resize(340, 220);
  EXPECT_EQ(camera.viewportWidth, 320.0f);
  EXPECT_EQ(camera.viewportHeight, 200.0f);
  EXPECT_FLOAT_EQ(camera.scale(), 5.0f);
  EXPECT_TRUE(camera.fitted);
  EXPECT_EQ(shown.canvas->toolManager->size(), QSize(340, 220));

  // Zoomed: the view stays as it is, only the viewport follows.
  camera.zoomAroundPoint(true, 2.0f, 170, 110);
  const MatrixOld zoomed = camera.viewMatrix;
  shown.canvas->resize(500, 300);
  EXPECT_TRUE(sameMatrix(camera.viewMatrix, zoomed));
  // 500 minus two 10-pixel insets.
  EXPECT_EQ(camera.viewportWidth, 480.0f);
}

TEST(qtCanvasWindowCameraTest, ZoomToPixelScaleCountsDisplayedPixels) {
  ShownCanvas shown(320, 160);
  // At 80 x 40 pixelized, each pixelized pixel covers 4 x 4 document pixels.
  shown.doc->pixelWidth = 80;
  shown.doc->pixelHeight = 40;
  ViewCamera& camera = shown.canvas->camera;
  const MatrixOld inverseBefore = [&] {
    MatrixOld m = camera.viewMatrix;
    m.invert();
    return m;
  }();
  // (310, 210) is the widget centre, mapped back into document space under the view as it was
  // before zooming.
  const MatrixPoint centre = inverseBefore.mapPoint(310, 210, 0);

  // Pixel preview on: each pixelized pixel spans 2 view pixels.
  shown.canvas->zoomToPixelScale(2.0f);
  // Two view pixels per pixelized pixel, with each pixelized pixel 4 document pixels wide, gives a
  // document scale of 2 / 4 = 0.5.
  EXPECT_NEAR(camera.scale(), 0.5f, 1e-6);
  EXPECT_FALSE(camera.fitted);
  ASSERT_NE(shown.canvas->displayImage, nullptr);  // rendered
  EXPECT_EQ(shown.canvas->displayImage->width, 80);
  // About the widget centre.
  const MatrixPoint stays = camera.viewMatrix.mapPoint(centre.x, centre.y, 0);
  EXPECT_NEAR(stays.x, 310.0f, 1e-3);
  EXPECT_NEAR(stays.y, 210.0f, 1e-3);

  // Without the constraint: one document pixel may span more than the viewport.
  shown.doc->pixelPreview = false;
  // With pixel preview off, the argument is view pixels per document pixel, so 800 is taken as
  // given even though it exceeds the 600 x 400 viewport.
  shown.canvas->zoomToPixelScale(800.0f);
  EXPECT_NEAR(camera.scale(), 800.0f, 1e-2);

  // A collapsed view and a missing document change nothing.
  const MatrixOld before = camera.viewMatrix;
  // A zero scale is ignored.
  shown.canvas->zoomToPixelScale(0.0f);
  EXPECT_TRUE(sameMatrix(camera.viewMatrix, before));
  // Zeroing the first two matrix entries collapses the view, and zoomToPixelScale must then leave
  // it untouched.
  camera.viewMatrix.m[0] = 0.0f;
  camera.viewMatrix.m[1] = 0.0f;
  const MatrixOld collapsed = camera.viewMatrix;
  shown.canvas->zoomToPixelScale(1.0f);
  EXPECT_TRUE(sameMatrix(camera.viewMatrix, collapsed));
  camera.viewMatrix = before;
  // Index -1 leaves the list with no current document.
  shown.list.currentIndex = -1;
  shown.canvas->zoomToPixelScale(4.0f);
  EXPECT_TRUE(sameMatrix(camera.viewMatrix, before));
}

TEST(qtCanvasWindowCameraTest, RefreshAfterUndoRefitsOnlyWhenItMust) {
  ShownCanvas shown(64, 32);
  ViewCamera& camera = shown.canvas->camera;
  auto* tool = new ViewRecordingTool(shown.canvas->toolManager);
  shown.canvas->toolManager->setTool(tool);

  // The size is as it was: a zoomed view stays.
  camera.zoomAroundPoint(true, 3.0f, 100, 100);
  const MatrixOld zoomed = camera.viewMatrix;
  // The document size still matches the camera's document rectangle, so the zoomed view is kept
  // and only handed on to the tool.
  shown.canvas->refreshDocumentView();
  EXPECT_TRUE(sameMatrix(camera.viewMatrix, zoomed));
  EXPECT_FALSE(camera.fitted);
  EXPECT_EQ(shown.canvas->toolManager->document, shown.doc);
  EXPECT_EQ(tool->documentChanges, 1);
  EXPECT_EQ(tool->lastDocument, shown.doc);
  EXPECT_TRUE(sameMatrix(tool->lastView, zoomed));

  // Undo brought back a smaller document: refit.
  shown.doc->width = 32;
  shown.doc->height = 32;
  shown.canvas->refreshDocumentView();
  EXPECT_TRUE(camera.fitted);
  EXPECT_EQ(camera.documentRect[2], 32.0f);
  EXPECT_EQ(camera.documentRect[3], 32.0f);
  // A 32 x 32 document in 600 x 400 fits at min(18.75, 12.5) = 12.5, which is 400 / 32.
  EXPECT_FLOAT_EQ(camera.scale(), 400.0f / 32.0f);
  EXPECT_EQ(tool->documentChanges, 2);
  EXPECT_TRUE(sameMatrix(tool->lastView, camera.viewMatrix));

  // A fitted view is fitted again.
  camera.viewMatrix.m[12] += 7.0f;
  shown.canvas->refreshDocumentView();
  EXPECT_FLOAT_EQ(camera.viewMatrix.mapPoint(16, 16, 0).x, 310.0f);

  // No document: nothing at all.
  shown.list.currentIndex = 5;
  shown.canvas->refreshDocumentView();
  EXPECT_EQ(tool->documentChanges, 3);
}
