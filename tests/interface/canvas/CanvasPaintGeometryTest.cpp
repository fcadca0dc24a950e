/*
 * Tests the free geometry helpers behind canvas painting: the pixel coordinate label, the
 * displayed image rectangle, tile repeat counts, grid line placement and visibility, and a
 * contrast colour. Each helper takes plain numbers or a MatrixOld view, which scaled() fills with
 * a uniform scale in m[0] and m[5] and a translation in m[12] and m[13].
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/AppDocument.h"
#include "interface/canvas/CanvasPaintGeometry.h"
#include "interface/canvas/ViewCamera.h"

namespace {

MatrixOld scaled(float s, float tx, float ty) {
  MatrixOld m;
  m.m[0] = s;
  m.m[5] = s;
  m.m[12] = tx;
  m.m[13] = ty;
  return m;
}

}  // namespace

// Labels are 1-based pixelized coordinates. First case: (7.2 - 5) / 10 = 0.22 and (6.6 - 5) / 10 =
// 0.16, which is pixel 1, 1. For tallPixels the ratio is 16 / 64, so 20 gives 5, shown as 6 on
// both axes. (4.4 - 5) / 10 is negative and (86 - 5) / 10 = 8.1 passes the 8-pixel width, so both
// give an empty label.
TEST(CanvasPaintGeometryTest, CoordinateLabel) {
  AppDocument doc(64, 32);
  doc.pixelWidth = 16;
  doc.pixelHeight = 8;
  AppDocument tallPixels(64, 32);
  tallPixels.pixelWidth = 16;
  tallPixels.pixelHeight = 16;
  AppDocument square(8, 8);
  square.pixelWidth = 8;
  square.pixelHeight = 8;
  // With m[0] at zero the view cannot be inverted, so no document point exists and the label is
  // empty.
  MatrixOld singular;
  singular.m[0] = 0.0f;
  struct Case {
    const char* name;
    const AppDocument* doc;
    MatrixOld view;
    QPointF at;
    const char* want;
  };
  const Case cases[] = {
      {"first pixel", &square, scaled(10, 5, 5), QPointF(7.2, 6.6), "1, 1"},
      // Rounded to (64, 32) in the widget: document (63.9, 31.9) at scale 10
      // from (-575, -287).
      {"last pixelized pixel", &doc, scaled(10, -575, -287), QPointF(63.6, 31.7), "16, 8"},
      {"y uses the width ratio", &tallPixels, scaled(1, 0, 0), QPointF(20, 20), "6, 6"},
      {"just outside", &square, scaled(10, 5, 5), QPointF(4.4, 20), ""},
      {"past the right edge", &square, scaled(10, 5, 5), QPointF(86, 20), ""},
      {"no document", nullptr, scaled(10, 5, 5), QPointF(20, 20), ""},
      {"singular view", &square, singular, QPointF(20, 20), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(coordinateLabelText(c.doc, c.view, c.at), QString(c.want)) << c.name;
}

// A scale of 3 over a 64-wide document gives a width of 192. The pixelized image is 16 x 16, a 1:1
// ratio, so the height is also 192 and not 3 x 32.
TEST(CanvasPaintGeometryTest, DisplayedRectAndLabelPlace) {
  ViewCamera camera;
  camera.documentRect[2] = 64;
  camera.documentRect[3] = 32;
  camera.viewMatrix = scaled(3, 20.5f, 40);
  DisplayedImageRect shown;
  // A pixelized image of another aspect ratio sets the height.
  ASSERT_TRUE(displayedImageRect(camera, 16, 16, &shown));
  EXPECT_FLOAT_EQ(shown.left, 20.5f);
  EXPECT_FLOAT_EQ(shown.top, 40.0f);
  EXPECT_FLOAT_EQ(shown.width, 192.0f);
  EXPECT_FLOAT_EQ(shown.height, 192.0f);
  // A zero pixelized width or height gives no rectangle.
  EXPECT_FALSE(displayedImageRect(camera, 0, 16, &shown));
  EXPECT_FALSE(displayedImageRect(camera, 16, 0, &shown));

  // Left 20.5 becomes x 21, and y is 5 below the bottom edge 40 + 96 = 136. In the second call x
  // is pulled in to 5 and y to 375, which is 400 - 20 - 5.
  EXPECT_EQ(coordinateLabelPosition({20.5f, 40, 192, 96}, 400, 20), QPoint(21, 141));
  // Kept inside the widget.
  EXPECT_EQ(coordinateLabelPosition({-300, 40, 192, 900}, 400, 20), QPoint(5, 375));
}

// In the 1000 x 600 widget, bit 1 repeats across and bit 2 repeats down. Across: 50 / 200 rounds
// up to 1 on the left and (1000 - 250) / 200 = 3.75 to 4 on the right. Down: 30 / 100 gives 1
// above and (600 - 130) / 100 = 4.7 gives 5 below.
TEST(CanvasPaintGeometryTest, TileCounts) {
  struct Case {
    int mode;
    DisplayedImageRect shown;
    int left, right, up, down;
  };
  const Case cases[] = {
      {1, {50, 30, 200, 100}, 1, 4, 0, 0},   // 1000 x 600 widget
      {2, {50, 30, 200, 100}, 0, 0, 1, 5},
      {3, {50, 30, 200, 100}, 1, 4, 1, 5},
      {0, {50, 30, 200, 100}, 0, 0, 0, 0},
      {4, {50, 30, 200, 100}, 0, 0, 0, 0},  // higher bits do nothing
      {1, {50, 30, 0, 0}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TileCounts counts = tileCounts(c.mode, c.shown, 1000, 600);
    EXPECT_EQ(counts.left, c.left) << c.mode;
    EXPECT_EQ(counts.right, c.right) << c.mode;
    EXPECT_EQ(counts.up, c.up) << c.mode;
    EXPECT_EQ(counts.down, c.down) << c.mode;
  }
}

TEST(CanvasPaintGeometryTest, GridLines) {
  // 16 pixelized columns over 160 view pixels from 10: every fourth.
  EXPECT_EQ(gridLinePositions(10, 170, 16, 4), std::vector<int>({50, 90, 130}));
  EXPECT_EQ(gridCentreLine(10, 170), 90);
  // A spacing equal to or above the pixel count leaves no line inside the span.
  EXPECT_TRUE(gridLinePositions(10, 170, 16, 16).empty());
  EXPECT_TRUE(gridLinePositions(10, 170, 16, 40).empty());
  EXPECT_EQ(gridLinePositions(0, 4, 4, 1), std::vector<int>({1, 2, 3}));
  // Here the step is 2.5 from 0.2, so the lines fall at 2.7, 5.2 and 7.7, rounded to 3, 5 and 8.
  EXPECT_EQ(gridLinePositions(0.2f, 10.2f, 4, 1), std::vector<int>({3, 5, 8}));
}

// Lines are drawn while neighbours stand at least 4 view pixels apart,
// counting the spacing: (end - start) x spacing / count.
TEST(CanvasPaintGeometryTest, GridLinesShownFromFourViewPixelsApart) {
  // (170 - 10) / 16 gives 10. (84 - 20) / 16 is exactly 4, while 63.9 / 16 falls just under. (52 -
  // 20) x 2 / 16 is 4. 445.4 / 512 gives 0.87, and times 5 it gives 4.35.
  EXPECT_TRUE(gridLinesShown(10, 170, 16, 1));       // 10 apart
  EXPECT_TRUE(gridLinesShown(20, 84, 16, 1));        // exactly 4
  EXPECT_FALSE(gridLinesShown(20, 83.9f, 16, 1));    // just under
  EXPECT_TRUE(gridLinesShown(20, 52, 16, 2));        // 2 a pixel, every second
  EXPECT_FALSE(gridLinesShown(0, 445.4f, 512, 1));   // fit zoom: 0.87 a pixel
  EXPECT_TRUE(gridLinesShown(0, 445.4f, 512, 5));
  // A zero pixel count or a zero spacing shows no lines.
  EXPECT_FALSE(gridLinesShown(0, 100, 0, 1));
  EXPECT_FALSE(gridLinesShown(0, 100, 10, 0));
}

// The value moves 0.2 toward the middle. 40 / 255 = 0.157 rises to 0.357, which is 91. 200 / 255 =
// 0.784 falls to 0.584, which is 148. Exactly 0.5 goes up to 0.7, which is 178.
TEST(CanvasPaintGeometryTest, ContrastColour) {
  EXPECT_EQ(contrastColor(40, 40, 40), QColor(91, 91, 91));
  EXPECT_EQ(contrastColor(200, 200, 200), QColor(148, 148, 148));
  // Value exactly 0.5: lighter.
  EXPECT_EQ(contrastColor(127.5, 127.5, 127.5), QColor(178, 178, 178));
  // Hue and saturation are kept: pure red at value 1 becomes 0.8.
  const QColor red = contrastColor(255, 0, 0);
  EXPECT_NEAR(red.red(), 204, 1);
  EXPECT_EQ(red.green(), 0);
  EXPECT_EQ(red.blue(), 0);
  const QColor bluish = contrastColor(40, 60, 100);
  EXPECT_GT(bluish.blue(), bluish.green());
  EXPECT_GT(bluish.green(), bluish.red());
}
