#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interface/canvas/ViewCamera.h"

namespace {

// A camera showing a w x h document in the viewport (x, y, vw, vh), fitted.
ViewCamera fittedCamera(float w, float h, float x, float y, float vw, float vh) {
  ViewCamera camera;
  camera.viewportX = x;
  camera.viewportY = y;
  camera.viewportWidth = vw;
  camera.viewportHeight = vh;
  camera.documentRect[2] = w;
  camera.documentRect[3] = h;
  camera.fitRect(x, y, vw, vh);
  camera.fitted = true;
  return camera;
}

MatrixOld affine(float scale, float tx, float ty) {
  MatrixOld m;
  m.m[0] = scale;
  m.m[5] = scale;
  m.m[12] = tx;
  m.m[13] = ty;
  return m;
}

// The 2-D part (scale, translation) equal to about 1e-5, relative.
::testing::AssertionResult sameView(const MatrixOld& got, const MatrixOld& want) {
  for (int i : {0, 1, 4, 5, 12, 13}) {
    const float tolerance = 1e-5f * std::max(1.0f, std::fabs(want.m[i]));
    if (!(std::fabs(got.m[i] - want.m[i]) <= tolerance))
      return ::testing::AssertionFailure()
             << "m[" << i << "] " << got.m[i] << " vs " << want.m[i];
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult usableView(const MatrixOld& view) {
  for (float v : view.m)
    if (!std::isfinite(v)) return ::testing::AssertionFailure() << "not finite";
  MatrixOld inverse = view;
  if (!inverse.invert()) return ::testing::AssertionFailure() << "singular";
  if (!(view.m[0] > 0.0f && view.m[5] > 0.0f))
    return ::testing::AssertionFailure() << "mirrored or collapsed";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ViewCameraTest, StartsAtTheIdentityWithItsLimits) {
  ViewCamera camera;
  EXPECT_EQ(camera.margin, 20);
  EXPECT_EQ(camera.minDisplaySize, 10);
  EXPECT_TRUE(camera.fitted);
  EXPECT_TRUE(sameView(camera.viewMatrix, MatrixOld()));
  for (float v : camera.documentRect) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(camera.viewportWidth, 0.0f);
}

TEST(ViewCameraTest, FitCentresTheDocumentWithOneScale) {
  // Wider than the viewport: the width decides.
  ViewCamera wide = fittedCamera(64, 32, 10, 10, 500, 400);
  EXPECT_FLOAT_EQ(wide.scale(), 7.8125f);
  const MatrixPoint centre = wide.viewMatrix.mapPoint(32, 16, 0);
  EXPECT_FLOAT_EQ(centre.x, 260.0f);
  EXPECT_FLOAT_EQ(centre.y, 210.0f);
  EXPECT_TRUE(sameView(wide.viewMatrix, affine(7.8125f, 10.0f, 85.0f)));
  // Taller: the height decides.
  ViewCamera tall = fittedCamera(10, 40, 10, 10, 500, 400);
  EXPECT_FLOAT_EQ(tall.scale(), 10.0f);
  EXPECT_TRUE(sameView(tall.viewMatrix, affine(10.0f, 210.0f, 10.0f)));
}

TEST(ViewCameraTest, ZoomKeepsThePointUnderItAndClearsFitted) {
  ViewCamera camera = fittedCamera(64, 32, 10, 10, 500, 400);
  const MatrixPoint before = camera.viewMatrix.mapPoint(8, 4, 0);
  camera.zoomAroundPoint(false, 1.5f, before.x, before.y);
  EXPECT_FALSE(camera.fitted);
  EXPECT_FLOAT_EQ(camera.scale(), 7.8125f * 1.5f);
  const MatrixPoint after = camera.viewMatrix.mapPoint(8, 4, 0);
  EXPECT_NEAR(after.x, before.x, 1e-4);
  EXPECT_NEAR(after.y, before.y, 1e-4);
}

TEST(ViewCameraTest, PanningStopsWithTheMarginInside) {
  struct Case {
    const char* name;
    float viewportWidth, viewportHeight, panX, panY;
    // The edge of the displayed document that must end where: the right
    // edge at the viewport's left + margin, and so on.
    float wantRight, wantLeft, wantBottom, wantTop;
  };
  // A 64 x 32 document; viewport at (10, 10). NaN: not checked.
  const float any = std::nanf("");
  const Case cases[] = {
      {"far left", 500, 400, -10000, 0, 30, any, any, any},
      {"far right", 500, 400, 10000, 0, any, 490, any, any},
      {"far up", 500, 400, 0, -10000, any, any, 30, any},
      {"far down", 500, 400, 0, 10000, any, any, any, 390},
      // Narrower than the margin: the document may go until it touches.
      {"narrow viewport", 15, 400, -10000, 0, 10, any, any, any},
      {"low viewport", 500, 19, 0, 10000, any, any, any, 29},
  };
  for (const Case& c : cases) {
    ViewCamera camera = fittedCamera(64, 32, 10, 10, c.viewportWidth, c.viewportHeight);
    MatrixOld pan = affine(1.0f, c.panX, c.panY);
    pan.multiply(camera.viewMatrix);
    camera.viewMatrix = pan;
    const float scale = camera.scale();
    camera.constrain();
    EXPECT_FLOAT_EQ(camera.scale(), scale) << c.name;
    const ViewCamera::DisplayedRect shown = camera.displayedRect();
    if (!std::isnan(c.wantRight)) EXPECT_NEAR(shown.left + shown.width, c.wantRight, 1e-3) << c.name;
    if (!std::isnan(c.wantLeft)) EXPECT_NEAR(shown.left, c.wantLeft, 1e-3) << c.name;
    if (!std::isnan(c.wantBottom)) EXPECT_NEAR(shown.top + shown.height, c.wantBottom, 1e-3) << c.name;
    if (!std::isnan(c.wantTop)) EXPECT_NEAR(shown.top, c.wantTop, 1e-3) << c.name;
  }
}

TEST(ViewCameraTest, ZoomLimits) {
  struct Case {
    const char* name;
    float docWidth, docHeight, factor, wantScale;
    // The larger displayed side; 0: not checked.
    float wantLongerSide;
  };
  // Viewport (10, 10, 300, 200); a 16 x 16 document fits at 12.5.
  const Case cases[] = {
      // One pixel wider than the viewport: back to exactly its width, and
      // the height limit is not applied in the same step.
      {"zoom in past the width", 16, 16, 30.0f, 300.0f, 0},
      // Between the height and the width: back to the height.
      {"zoom in past the height", 16, 16, 20.0f, 200.0f, 0},
      {"zoom in within the limits", 16, 16, 10.0f, 125.0f, 0},
      // The larger displayed side stays at least 10.
      {"zoom out", 16, 16, 0.001f, 10.0f / 16.0f, 10.0f},
      // A document narrower than 10 may shrink to 1 view pixel.
      {"zoom out small document", 4, 100, 0.0001f, 1.0f / 100.0f, 1.0f},
  };
  for (const Case& c : cases) {
    ViewCamera camera = fittedCamera(c.docWidth, c.docHeight, 10, 10, 300, 200);
    camera.zoomAroundPoint(true, c.factor, 160, 110);
    EXPECT_FALSE(camera.fitted) << c.name;
    if (c.wantLongerSide == 0.0f) {
      EXPECT_NEAR(camera.scale(), c.wantScale, 1e-5 * c.wantScale) << c.name;
      continue;
    }
    // The tiny displayed size is the difference of two mapped corners near
    // the viewport centre: good to the float spacing there, not relatively.
    const ViewCamera::DisplayedRect shown = camera.displayedRect();
    EXPECT_NEAR(std::max(shown.width, shown.height), c.wantLongerSide, 1e-3) << c.name;
    EXPECT_NEAR(camera.scale(), c.wantScale, 1e-3 * c.wantScale) << c.name;
  }
  // The width limit zooms about the viewport centre.
  ViewCamera camera = fittedCamera(16, 16, 10, 10, 300, 200);
  camera.zoomAroundPoint(true, 30.0f, 160, 110);
  const MatrixPoint centre = camera.viewMatrix.mapPoint(8, 8, 0);
  EXPECT_NEAR(centre.x, 160.0f, 1e-2);
  EXPECT_NEAR(centre.y, 110.0f, 1e-2);
}

TEST(ViewCameraTest, DegenerateSizesLeaveAUsableView) {
  // A canvas 15 pixels across has a negative viewport.
  ViewCamera narrow = fittedCamera(64, 32, 10, 10, -5, 80);
  EXPECT_TRUE(usableView(narrow.viewMatrix));
  narrow.zoomAroundPoint(true, 2.0f, 7, 40);
  EXPECT_TRUE(usableView(narrow.viewMatrix));

  // No document shown yet.
  ViewCamera empty = fittedCamera(0, 0, 10, 10, 500, 400);
  EXPECT_TRUE(usableView(empty.viewMatrix));
  empty.zoomAroundPoint(true, 0.5f, 100, 100);
  empty.constrain();
  EXPECT_TRUE(usableView(empty.viewMatrix));

  // Factors that are not finite and positive change nothing.
  ViewCamera camera = fittedCamera(64, 32, 10, 10, 500, 400);
  const MatrixOld before = camera.viewMatrix;
  for (float factor : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
    camera.zoomAroundPoint(true, factor, 50, 50);
    EXPECT_TRUE(sameView(camera.viewMatrix, before)) << factor;
    EXPECT_TRUE(camera.fitted) << factor;
  }
}
