#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

#include "std_core/MatrixOld.h"

class AppDocument;
struct ViewCamera;

// Where and how the canvas paints, worked out apart from the painting.

// The rectangle the display image is stretched onto: left and top are the
// smaller coordinates of the document rectangle's two corners mapped through
// the view, W their horizontal distance and H = W x imageHeight / imageWidth
// (the image's own aspect ratio). False without an image to show (a side of
// 0).
struct DisplayedImageRect {
  float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
};
bool displayedImageRect(const ViewCamera& camera, int imageWidth, int imageHeight,
                        DisplayedImageRect* rect);

// The read-out under the widget point `position`: the point rounded to whole
// widget pixels, taken into the document through the inverse view; on the
// document, "X, Y" with X = trunc(px x pixelWidth / width) + 1 and
// Y = trunc(py x pixelWidth / width) + 1 (1-based pixelized pixels; both use
// the width's ratio). Empty off the document, without a document, and when
// the view cannot be inverted or maps to a point that is not finite.
QString coordinateLabelText(const AppDocument* document, const MatrixOld& view, QPointF position);

// The read-out's place: just below the image's lower-left corner, kept 5
// pixels inside the widget's left and bottom edges.
QPoint coordinateLabelPosition(const DisplayedImageRect& shown, int widgetHeight, int labelHeight);

// Copies of the image beside the document while tiling: `left` copies to the
// left, `right` to the right, `up` above and `down` below, enough to cover
// the widget. Bit 0 of tileMode tiles across, bit 1 down; the other bits do
// nothing.
struct TileCounts {
  int left = 0, right = 0, up = 0, down = 0;
};
TileCounts tileCounts(int32_t tileMode, const DisplayedImageRect& shown, int widgetWidth,
                      int widgetHeight);

// Widget coordinates of the grid lines across a displayed span from `start`
// to `end` of `count` pixelized pixels every `spacing`:
// trunc(start + 0.5 + (end - start) x i / count) for i = spacing, 2 spacing,
// ... below count.
std::vector<int> gridLinePositions(float start, float end, int count, int spacing);
// The centre line of a displayed span: trunc((start + end) x 0.5 + 0.5).
int gridCentreLine(float start, float end);
// Whether the grid lines across a displayed span of `count` pixelized pixels
// every `spacing` are drawn: only while neighbouring lines stand at least
// kLeastGridLineGap view pixels apart, (end - start) x spacing / count, so
// that a dense grid does not hide the picture. The centre lines are drawn
// whatever the gap.
constexpr double kLeastGridLineGap = 4.0;
bool gridLinesShown(float start, float end, int count, int spacing);

// The colour of the outline, grid and read-out against the background
// (components 0..255): the background's HSV value moved by 0.2 towards the
// middle (up when it is 0.5 or less, else down), back to RGB x 255 and
// truncated; computed in double.
QColor contrastColor(double red, double green, double blue);
