#include "interface/canvas/AreaSelection.h"

#include <cmath>
#include <utility>

ClipperLib::ClipType clipTypeForMode(int mode) {
  return mode == SELECT_SUBTRACT ? ClipperLib::ctDifference : ClipperLib::ctUnion;
}

bool AreaSelection::hasSelection() const {
  for (const auto& polygon : polygonList)
    if (polygon.size() > 2) return true;
  return false;
}

void AreaSelection::changed() {
  ++changeCount;
  if (onChanged) onChanged();
}

void AreaSelection::setPolygon(const std::vector<PolygonPoint>& polygon) {
  polygonList.clear();
  if (!polygon.empty()) polygonList.push_back(polygon);
  changed();
}

void AreaSelection::setPolygons(PolygonList polygons) {
  polygonList = std::move(polygons);
  changed();
}

// Even-odd crossing test per polygon. An edge (vi, vj) counts when py lies in
// the half-open span between its ends, (min y, max y], so a horizontal edge
// never counts and a vertex at height py is counted once for the two edges
// meeting there when they go on to opposite sides. The crossing abscissa is
// xi + (xj - xi) (py - yi) / (yj - yi), evaluated in this order in float; the
// selection-mask rasteriser evaluates the very same expression, so both agree
// bit for bit.
bool AreaSelection::contains(float px, float py) const {
  int sign = -1;
  for (const auto& polygon : polygonList) {
    const size_t n = polygon.size();
    if (n == 0) continue;
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
      const PolygonPoint& vi = polygon[i];
      const PolygonPoint& vj = polygon[i + 1 == n ? 0 : i + 1];
      if ((vi.x == px && vi.y == py) || (vj.x == px && vj.y == py)) {
        inside = true;
        break;
      }
      if ((vi.y < py && vj.y >= py) || (vj.y < py && vi.y >= py)) {
        const float xc = vi.x + (vj.x - vi.x) * (py - vi.y) / (vj.y - vi.y);
        if (xc < px) inside = !inside;
      }
    }
    if (inside) sign = -sign;
  }
  return sign == 1;
}

// Clipper refuses coordinates whose magnitude exceeds 2^62 - 1 (AddPath
// throws); every float below 2^62 converts to an int64 under that bound.
// The comparison is false for NaN, so NaN is refused as well.
static bool inClipperRange(float v) { return std::fabs(v) < 4611686018427387904.0f; }

bool AreaSelection::toIntPath(const std::vector<PolygonPoint>& points,
                              ClipperLib::Path& out) const {
  const float f = static_cast<float>(clipperScale);
  out.clear();
  out.reserve(points.size());
  for (const PolygonPoint& p : points) {
    const float x = p.x * f;
    const float y = p.y * f;
    if (!inClipperRange(x) || !inClipperRange(y)) return false;
    out.emplace_back(static_cast<ClipperLib::cInt>(x), static_cast<ClipperLib::cInt>(y));
  }
  return true;
}

bool AreaSelection::toIntPaths(const PolygonList& polygons, ClipperLib::Paths& out) const {
  out.resize(polygons.size());
  for (size_t i = 0; i < polygons.size(); ++i)
    if (!toIntPath(polygons[i], out[i])) return false;
  return true;
}

bool AreaSelection::combine(const PolygonList& clipPolygons, ClipperLib::ClipType clipType) {
  ClipperLib::Paths subject;
  if (!toIntPaths(polygonList, subject)) return false;
  return combineWithSubject(subject, clipPolygons, clipType);
}

// Execute already returns non-overlapping outer and hole outlines, so the
// region needs no further simplification pass (which is superlinear in the
// outline's size).
bool AreaSelection::combineWithSubject(const ClipperLib::Paths& subject,
                                       const PolygonList& clipPolygons,
                                       ClipperLib::ClipType clipType) {
  ClipperLib::Paths clip;
  if (!toIntPaths(clipPolygons, clip)) return false;
  ClipperLib::Paths solution;
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    if (!clipper.Execute(clipType, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
      return false;
  } catch (const ClipperLib::clipperException&) {
    return false;
  }
  const double inverse = 1.0 / static_cast<double>(clipperScale);
  PolygonList result(solution.size());
  for (size_t i = 0; i < solution.size(); ++i) {
    result[i].reserve(solution[i].size());
    for (const ClipperLib::IntPoint& p : solution[i])
      result[i].push_back({static_cast<float>(static_cast<double>(p.X) * inverse),
                           static_cast<float>(static_cast<double>(p.Y) * inverse)});
  }
  setPolygons(std::move(result));
  return true;
}
