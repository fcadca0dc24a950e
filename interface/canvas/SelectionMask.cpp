#include "interface/canvas/SelectionMask.h"

#include <algorithm>
#include <cstring>

#include "platform/ParallelFor.h"

namespace {

// A directed edge of a polygon, as the hit test walks it (vi to vj), with
// the rows whose sample y it counts at: ys[r] in (min(yi, yj), max(yi, yj)],
// which for ascending ys is the row range [r0, r1).
struct MaskEdge {
  float xi, yi, xj, yj;
  int polygon;
  int r0, r1;
};

// A vertex lying exactly on a sample point: that polygon contains the sample
// whatever its crossing parity says.
struct VertexHit {
  int row, col, polygon;
  bool operator<(const VertexHit& o) const {
    if (row != o.row) return row < o.row;
    if (polygon != o.polygon) return polygon < o.polygon;
    return col < o.col;
  }
  bool operator==(const VertexHit& o) const {
    return row == o.row && col == o.col && polygon == o.polygon;
  }
};

struct Crossing {
  float x;
  int polygon;
  const MaskEdge* edge;
};

// The first sample index whose coordinate exceeds v.
int firstAbove(const std::vector<float>& s, float v) {
  return int(std::upper_bound(s.begin(), s.end(), v) - s.begin());
}

// The same, starting from a guess by the mean spacing and stepping to the
// exact index: O(1) for evenly spaced samples, exact for any ascending ones.
struct SampleIndex {
  const std::vector<float>& s;
  float origin = 0.0f, perStep = 0.0f;
  explicit SampleIndex(const std::vector<float>& samples) : s(samples) {
    if (s.size() > 1) {
      origin = s.front();
      const float span = s.back() - s.front();
      if (span > 0.0f) perStep = float(s.size() - 1) / span;
    }
  }
  int firstAbove(float v) const {
    const int n = int(s.size());
    const float g = (v - origin) * perStep;
    if (!(g > 0.0f && g < float(n))) return ::firstAbove(s, v);
    int i = int(g);
    for (int k = 0; k < 4; ++k) {
      if (i < n && s[size_t(i)] <= v) ++i;
      else if (i > 0 && s[size_t(i - 1)] > v) --i;
      else return i;
    }
    return ::firstAbove(s, v);
  }
};

constexpr int kBandRows = 64;

}  // namespace

// Per row, the hit test's parity over all polygons together is the parity of
// the number of counted crossings left of the sample (each polygon flips the
// sign once per odd count, and flips compose by parity). So after sorting the
// row's crossings c0 <= c1 <= ..., the samples with c(2m) < px <= c(2m+1) are
// inside: runs between consecutive upper bounds in xs. NaN crossings never
// satisfy "xc < px" and are dropped. Samples on a vertex are then patched:
// that polygon contains the sample, so where its own parity there is even
// the result flips.
void rasterizeSelectionMask(const PolygonList& polygons, const std::vector<float>& xs,
                            const std::vector<float>& ys, IntImage& mask) {
  const int w = int(xs.size());
  const int h = int(ys.size());
  mask.recreate(w, h, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
  if (w == 0 || h == 0) return;

  std::vector<MaskEdge> edges;
  std::vector<VertexHit> hits;
  for (size_t p = 0; p < polygons.size(); ++p) {
    const auto& polygon = polygons[p];
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
      const PolygonPoint& vi = polygon[i];
      const PolygonPoint& vj = polygon[i + 1 == n ? 0 : i + 1];
      const auto rows = std::equal_range(ys.begin(), ys.end(), vi.y);
      if (rows.first != rows.second) {
        const auto cols = std::equal_range(xs.begin(), xs.end(), vi.x);
        for (auto r = rows.first; r != rows.second; ++r)
          for (auto c = cols.first; c != cols.second; ++c)
            hits.push_back({int(r - ys.begin()), int(c - xs.begin()), int(p)});
      }
      if (!(vi.y < vj.y) && !(vj.y < vi.y)) continue;  // horizontal or NaN: never counted
      const float lo = std::min(vi.y, vj.y);
      const float hi = std::max(vi.y, vj.y);
      const int r0 = firstAbove(ys, lo);
      const int r1 = firstAbove(ys, hi);
      if (r0 < r1) edges.push_back({vi.x, vi.y, vj.x, vj.y, int(p), r0, r1});
    }
  }
  std::sort(edges.begin(), edges.end(),
            [](const MaskEdge& a, const MaskEdge& b) { return a.r0 < b.r0; });
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());

  const int bands = (h + kBandRows - 1) / kBandRows;
  qb::parallelForRows(bands, [&](int band) {
    const int b0 = band * kBandRows;
    const int b1 = std::min(h, b0 + kBandRows);
    std::vector<const MaskEdge*> active;
    std::vector<Crossing> crossings;
    const SampleIndex columns(xs);
    size_t next = 0;
    auto hit = std::lower_bound(hits.begin(), hits.end(), VertexHit{b0, 0, 0});
    for (int row = b0; row < b1; ++row) {
      // Edges enter in r0 order; those entering before the band are found
      // the same way, so no per-band edge list is needed.
      while (next < edges.size() && edges[next].r0 <= row) {
        if (edges[next].r1 > row) active.push_back(&edges[next]);
        ++next;
      }
      active.erase(std::remove_if(active.begin(), active.end(),
                                  [row](const MaskEdge* e) { return e->r1 <= row; }),
                   active.end());
      const float py = ys[row];
      crossings.clear();
      size_t dropped = 0;
      for (const MaskEdge* e : active) {
        const float xc = e->xi + (e->xj - e->xi) * (py - e->yi) / (e->yj - e->yi);
        if (xc == xc)
          crossings.push_back({xc, e->polygon, e});
        else
          active[dropped++] = e;  // NaN: never left of a sample; kept at the front
      }
      // The active list stays in the previous row's crossing order, so the
      // crossings arrive nearly sorted: insertion sort is about linear.
      for (size_t k = 1; k < crossings.size(); ++k) {
        const Crossing c = crossings[k];
        size_t j = k;
        for (; j > 0 && c.x < crossings[j - 1].x; --j) crossings[j] = crossings[j - 1];
        crossings[j] = c;
      }
      for (size_t k = 0; k < crossings.size(); ++k) active[dropped + k] = crossings[k].edge;
      uint8_t* out = mask.data + size_t(row) * size_t(w);
      int done = 0;
      for (size_t k = 0; k < crossings.size(); k += 2) {
        const int from = std::max(done, columns.firstAbove(crossings[k].x));
        const int to = k + 1 < crossings.size() ? columns.firstAbove(crossings[k + 1].x) : w;
        if (to <= from) continue;
        std::memset(out + done, 0, size_t(from - done));
        std::memset(out + from, 255, size_t(to - from));
        done = to;
      }
      std::memset(out + done, 0, size_t(w - done));
      for (; hit != hits.end() && hit->row == row; ++hit) {
        const float px = xs[hit->col];
        bool odd = false;
        for (const Crossing& c : crossings)
          if (c.polygon == hit->polygon && c.x < px) odd = !odd;
        if (!odd) out[hit->col] ^= 255;
      }
    }
  });
}

std::vector<float> pixelSampleCoordinates(int count, float offset, int first) {
  std::vector<float> s(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) s[size_t(i)] = float(first + i) + offset;
  return s;
}

std::vector<float> gridSampleCoordinates(int count, double snapFactor, double offset) {
  std::vector<float> s(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) s[size_t(i)] = float(double(i) / snapFactor + offset);
  return s;
}

std::vector<float> cellCenterSampleCoordinates(int count, int extent) {
  std::vector<float> s(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i)
    s[size_t(i)] = (float(i) + 0.5f) * float(extent) / float(count);
  return s;
}
