#include "document/PolygonBounds.h"

#include <cmath>

PolygonBounds getPolygonListBounds(const PolygonList& polygons) {
  bool any = false;
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
  for (const std::vector<PolygonPoint>& polygon : polygons) {
    if (polygon.size() < 3) continue;
    // fmin and fmax return the other operand when one is NaN, so NaN
    // coordinates drop out (a polygon of NaN only contributes NaN corners,
    // which drop out in the same way below).
    float loX = NAN, loY = NAN, hiX = NAN, hiY = NAN;
    for (const PolygonPoint& p : polygon) {
      loX = std::fmin(loX, p.x);
      loY = std::fmin(loY, p.y);
      hiX = std::fmax(hiX, p.x);
      hiY = std::fmax(hiY, p.y);
    }
    if (!any) {
      minX = loX;
      minY = loY;
      maxX = hiX;
      maxY = hiY;
      any = true;
      continue;
    }
    minX = std::fmin(minX, loX);
    minY = std::fmin(minY, loY);
    maxX = std::fmax(maxX, hiX);
    maxY = std::fmax(maxY, hiY);
  }
  if (!any) return {};
  return {minX, minY, maxX - minX, maxY - minY};
}
