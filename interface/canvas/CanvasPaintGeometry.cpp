/*
 * Works out the screen geometry the canvas paints: where the document image lands, which pixel is
 * under the cursor and where that label goes, how many tile copies fill the widget, where
 * pixel-grid lines fall, and a colour that stands apart from a given one. Each function only reads
 * its inputs. The rectangle from displayedImageRect feeds coordinateLabelPosition and tileCounts.
 */
#include "interface/canvas/CanvasPaintGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

#include "document/AppDocument.h"
#include "interface/canvas/ViewCamera.h"

bool displayedImageRect(const ViewCamera& camera, int imageWidth, int imageHeight,
                        DisplayedImageRect* rect) {
  if (imageWidth <= 0 || imageHeight <= 0) return false;
  const float* d = camera.documentRect;
  const MatrixPoint a = camera.viewMatrix.mapPoint(d[0], d[1], 0.0f);
  const MatrixPoint b = camera.viewMatrix.mapPoint(d[0] + d[2], d[1] + d[3], 0.0f);
  rect->left = std::min(a.x, b.x);
  rect->top = std::min(a.y, b.y);
  rect->width = std::fabs(b.x - a.x);
  // The height comes from the mapped width and the image's aspect ratio, not from the mapped
  // height: a 400-wide display of a 200 x 100 image is 200 tall.
  rect->height = rect->width * float(imageHeight) / float(imageWidth);
  return true;
}

QString coordinateLabelText(const AppDocument* document, const MatrixOld& view, QPointF position) {
  if (document == nullptr || document->width <= 0 || document->height <= 0) return QString();
  MatrixOld inverse = view;
  // A view that cannot be inverted gives no label, and so does a point outside the document.
  if (!inverse.invert()) return QString();
  const MatrixPoint p =
      inverse.mapPoint(float(qRound(position.x())), float(qRound(position.y())), 0.0f);
  if (!(std::isfinite(p.x) && std::isfinite(p.y))) return QString();
  if (!(p.x >= 0.0f && p.x < float(document->width) && p.y >= 0.0f &&
        p.y < float(document->height)))
    return QString();
  // A canvas point becomes a pixelized pixel counted from 1: with width 1000 and pixelWidth 100,
  // p.x 57.3 gives trunc(5.73) + 1 = 6.
  const int x = int(p.x * float(document->pixelWidth) / float(document->width)) + 1;
  const int y = int(p.y * float(document->pixelWidth) / float(document->width)) + 1;
  return QString::number(x) + ", " + QString::number(y);
}

QPoint coordinateLabelPosition(const DisplayedImageRect& shown, int widgetHeight, int labelHeight) {
  // The label sits 5 px below the image's bottom edge, but it is kept at least 5 px above the
  // widget's bottom and never left of x 5.
  const int x = std::max(5, int(shown.left + 1.0f));
  const int y = std::min(int(shown.top + 5.0f + shown.height), widgetHeight - labelHeight - 5);
  return QPoint(x, y);
}

TileCounts tileCounts(int32_t tileMode, const DisplayedImageRect& shown, int widgetWidth,
                      int widgetHeight) {
  TileCounts counts;
  if (!(shown.width > 0.0f && shown.height > 0.0f)) return counts;
  if (tileMode & 1) {
    // Counts are the copies needed to fill the gap on each side, rounded up: left 250 with width
    // 100 gives ceil(2.5) = 3, and an image that runs past the edge gives 0 or less.
    counts.left = int(std::ceil(shown.left / shown.width));
    counts.right = int(std::ceil((float(widgetWidth) - (shown.left + shown.width)) / shown.width));
  }
  if (tileMode & 2) {
    counts.up = int(std::ceil(shown.top / shown.height));
    counts.down = int(std::ceil((float(widgetHeight) - (shown.top + shown.height)) / shown.height));
  }
  return counts;
}

std::vector<int> gridLinePositions(float start, float end, int count, int spacing) {
  std::vector<int> positions;
  if (count <= 0 || spacing <= 0) return positions;
  // A line goes at every spacing-th cell except the image's edges, rounded to a whole screen
  // pixel: start 10, end 110, count 4, spacing 2 gives one line at int(10 + 0.5 + 50) = 60.
  for (int i = spacing; i < count; i += spacing)
    positions.push_back(int(double(start) + 0.5 + (double(end) - double(start)) * i / count));
  return positions;
}

bool gridLinesShown(float start, float end, int count, int spacing) {
  if (count <= 0 || spacing <= 0) return false;
  // The grid is shown only when spacing cells span at least kLeastGridLineGap screen pixels.
  return (double(end) - double(start)) * spacing / count >= kLeastGridLineGap;
}

int gridCentreLine(float start, float end) {
  return int((double(end) + double(start)) * 0.5 + 0.5);
}

QColor contrastColor(double red, double green, double blue) {
  // The colour goes to HSV, its value moves 0.2 away from the nearer end, and then it comes back
  // to RGB with hue and saturation kept: black gives grey 51 and white gives 204.
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double maximum = std::max({r, g, b}), minimum = std::min({r, g, b});
  const double delta = maximum - minimum;
  double hue = 0.0;
  if (delta > 0.0) {
    if (maximum == r) {
      hue = 60.0 * std::fmod((g - b) / delta, 6.0);
    } else if (maximum == g) {
      hue = 60.0 * ((b - r) / delta + 2.0);
    } else {
      hue = 60.0 * ((r - g) / delta + 4.0);
    }
    if (hue < 0.0) hue += 360.0;
  }
  const double saturation = maximum > 0.0 ? delta / maximum : 0.0;
  const double value = maximum <= 0.5 ? maximum + 0.2 : maximum - 0.2;

  // Back to RGB with the new value.
  const double chroma = value * saturation;
  const double h = hue / 60.0;
  const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double rr = 0, gg = 0, bb = 0;
  switch (int(h) % 6) {
    case 0: rr = chroma; gg = x; break;
    case 1: rr = x; gg = chroma; break;
    case 2: gg = chroma; bb = x; break;
    case 3: gg = x; bb = chroma; break;
    case 4: rr = x; bb = chroma; break;
    default: rr = chroma; bb = x; break;
  }
  const double m = value - chroma;
  // int truncates, and the clamp keeps any drift inside 0..255.
  auto toByte = [](double v) { return std::clamp(int(v * 255.0), 0, 255); };
  return QColor(toByte(rr + m), toByte(gg + m), toByte(bb + m));
}
