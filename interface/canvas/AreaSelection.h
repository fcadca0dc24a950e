#pragma once

#include <clipper.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "document/PolygonBounds.h"

// How a new region meets the selection: it replaces it, is added to it, or is
// taken away from it.
enum AreaSelectMode { SELECT_REPLACE = 0, SELECT_ADD = 1, SELECT_SUBTRACT = 2 };

// The Clipper operation of an add or subtract mode (replace has none; it
// maps to union, which callers never ask for in that mode).
ClipperLib::ClipType clipTypeForMode(int mode);

// The area-select tool's selection: polygons of float points in document
// pixels, closed implicitly, combined under the even-odd rule (a point is
// selected when an odd number of polygons contain it, so a polygon inside
// another is a hole). Polygon arithmetic goes through Clipper on 64-bit
// integers, coordinates scaled by clipperScale.
class AreaSelection {
 public:
  int64_t clipperScale = 1000000000;
  PolygonList polygonList;
  // Runs after every change of polygonList made through this class.
  std::function<void()> onChanged;

  // Some polygon has more than two points.
  bool hasSelection() const;

  // The list holding just polygon, or the empty list when it has no points.
  void setPolygon(const std::vector<PolygonPoint>& polygon);
  // polygonList := polygons.
  void setPolygons(PolygonList polygons);

  // Hit test in float: sign starts at -1 and flips for every polygon (of at
  // least one point) that contains the point, by the crossing parity of its
  // edges or because the point equals one of its vertices; inside when the
  // sign ends at +1.
  bool contains(float px, float py) const;

  // Each point to (trunc(x * F), trunc(y * F)), F = float(clipperScale), the
  // product in float. False (out left partly filled) when a product is not
  // finite or lies outside Clipper's coordinate range.
  bool toIntPath(const std::vector<PolygonPoint>& points, ClipperLib::Path& out) const;
  // Every polygon of a list converted; false when any point is out of range.
  bool toIntPaths(const PolygonList& polygons, ClipperLib::Paths& out) const;

  // Unites (clipType ctUnion) or subtracts (ctDifference) the clip polygons,
  // both sides under the even-odd rule. A clip or selection point out of
  // Clipper's range, or Clipper's refusal, leaves the selection unchanged
  // and returns false.
  bool combine(const PolygonList& clipPolygons, ClipperLib::ClipType clipType);
  // The same with the selection's side already converted (a drag converts
  // the selection it started from once, then combines at every move).
  bool combineWithSubject(const ClipperLib::Paths& subject, const PolygonList& clipPolygons,
                          ClipperLib::ClipType clipType);

  // Counts every change; lets holders of derived data (painted outlines)
  // tell whether it is stale.
  uint64_t revision() const { return changeCount; }

 private:
  uint64_t changeCount = 0;
  void changed();
};
