#pragma once

#include <vector>

struct PolygonPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// A list of polygons, each a list of points.
using PolygonList = std::vector<std::vector<PolygonPoint>>;

struct PolygonBounds {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// The rectangle around every polygon of at least 3 points (NaN coordinates
// are ignored); (0, 0, 0, 0) when there is none.
PolygonBounds getPolygonListBounds(const PolygonList& polygons);
