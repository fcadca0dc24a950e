#include <gtest/gtest.h>

#include <cmath>

#include "interface/canvas/CanvasUpdateRect.h"

namespace {

MatrixOld view(float scale, float tx, float ty, float degrees = 0.0f) {
  MatrixOld m;
  // A quarter turn exactly, else through the float sine and cosine.
  const bool quarter = degrees == 90.0f;
  const float c = quarter ? 0.0f : std::cos(degrees * 3.14159265f / 180.0f) * scale;
  const float s = quarter ? scale : std::sin(degrees * 3.14159265f / 180.0f) * scale;
  m.m[0] = c;
  m.m[1] = s;
  m.m[4] = -s;
  m.m[5] = c;
  m.m[12] = tx;
  m.m[13] = ty;
  return m;
}

}  // namespace

TEST(CanvasUpdateRectTest, MapsChangedOutputPixelsIntoTheWidget) {
  struct Case {
    const char* name;
    PixelRect changed;
    int outW, outH, docW, docH;
    MatrixOld view;
    QRect want;
  };
  const Case cases[] = {
      // One view pixel per document pixel at (10, 20): pixels 4..7 x 2..3
      // show at 14..17 x 22..23, widened by one.
      {"identity scale", {4, 2, 8, 4}, 64, 32, 64, 32, view(1, 10, 20), QRect(13, 21, 6, 4)},
      // Zoom 4 with a fractional offset: 4 * 4 + 10.5 = 26.5 .. 4 * 8 + 10.5 = 42.5.
      {"zoom in", {4, 2, 8, 4}, 64, 32, 64, 32, view(4, 10.5f, 0), QRect(25, 7, 19, 10)},
      // Zoom below 1: 0.25 view pixels per document pixel, so pixels 4..8
      // span 1..2 in the widget.
      {"zoom out", {4, 0, 8, 4}, 64, 32, 64, 32, view(0.25f, 0, 0), QRect(0, -1, 3, 3)},
      // Pixel preview: a 16 x 8 render of a 64 x 32 document; output pixel 1
      // covers document 4 .. 8.
      {"pixel preview", {1, 1, 2, 2}, 16, 8, 64, 32, view(2, 0, 0), QRect(7, 7, 10, 10)},
      // A quarter turn: document x runs down the widget, y to the left.
      {"rotated", {0, 0, 2, 1}, 8, 8, 8, 8, view(10, 100, 100, 90), QRect(89, 99, 12, 22)},
  };
  for (const Case& c : cases) {
    QRect got;
    ASSERT_TRUE(widgetRectOfOutputChange(c.changed, c.outW, c.outH, c.docW, c.docH, c.view, &got))
        << c.name;
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(CanvasUpdateRectTest, CoversEveryViewPixelOfTheChange) {
  // Pixel preview and a rotation of 30 degrees: the centre of every view
  // pixel whose centre lies in a changed output pixel is inside the result.
  const MatrixOld m = view(3.3f, 40.25f, -7.5f, 30.0f);
  const PixelRect changed{3, 2, 6, 7};
  QRect got;
  ASSERT_TRUE(widgetRectOfOutputChange(changed, 12, 10, 24, 20, m, &got));
  MatrixOld inverse = m;
  ASSERT_TRUE(inverse.invert());
  int inside = 0;
  for (int y = -40; y < 160; ++y)
    for (int x = -40; x < 160; ++x) {
      const MatrixPoint d = inverse.mapPoint(float(x) + 0.5f, float(y) + 0.5f, 0.0f);
      const float ox = d.x * 12.0f / 24.0f, oy = d.y * 10.0f / 20.0f;
      if (ox < changed.x0 || ox >= changed.x1 || oy < changed.y0 || oy >= changed.y1) continue;
      ++inside;
      ASSERT_TRUE(got.contains(x, y)) << x << "," << y;
    }
  EXPECT_GT(inside, 50);
}

TEST(CanvasUpdateRectTest, EmptyOrUnknowable) {
  QRect got(1, 2, 3, 4);
  EXPECT_TRUE(widgetRectOfOutputChange({5, 5, 5, 9}, 8, 8, 8, 8, view(1, 0, 0), &got));
  EXPECT_TRUE(got.isEmpty());
  EXPECT_FALSE(widgetRectOfOutputChange({0, 0, 1, 1}, 0, 8, 8, 8, view(1, 0, 0), &got));
  EXPECT_FALSE(widgetRectOfOutputChange({0, 0, 1, 1}, 8, 8, 8, 0, view(1, 0, 0), &got));
  MatrixOld broken = view(1, 0, 0);
  broken.m[12] = NAN;
  EXPECT_FALSE(widgetRectOfOutputChange({0, 0, 1, 1}, 8, 8, 8, 8, broken, &got));
  // Far away views stay within int.
  EXPECT_TRUE(widgetRectOfOutputChange({0, 0, 1, 1}, 8, 8, 8, 8, view(1e12f, 0, 0), &got));
  EXPECT_GT(got.right(), 0);
}
