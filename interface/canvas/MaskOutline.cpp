#include "interface/canvas/MaskOutline.h"

#include "platform/ParallelFor.h"

namespace {

// Directions in y-down coordinates. Going round a set pixel clockwise on
// screen, the pixel is on the right of the path, so turning right is
// (d + 1) & 3.
enum : int { kRight = 0, kDown = 1, kLeft = 2, kUp = 3 };
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

// Edges leaving a corner, from the four pixels around it: a up-left, b
// up-right, c down-left, d down-right. Each set pixel is walked clockwise
// (top edge rightwards, right edge down, bottom edge leftwards, left edge
// up), and only its sides facing an unset pixel are edges:
//   right: top of d when b is unset;     down: right of c when d is unset;
//   left: bottom of a when c is unset;   up: left of b when a is unset.
constexpr uint8_t exitsFor(int a, int b, int c, int d) {
  return uint8_t(((d && !b) << kRight) | ((c && !d) << kDown) | ((a && !c) << kLeft) |
                 ((b && !a) << kUp));
}

struct ExitTable {
  uint8_t t[16];
  constexpr ExitTable() : t() {
    for (int i = 0; i < 16; ++i) t[i] = exitsFor(i >> 3 & 1, i >> 2 & 1, i >> 1 & 1, i & 1);
  }
};
constexpr ExitTable kExits;

}  // namespace

// Every corner has as many edges arriving as leaving, so a walk from any
// untraced edge can only come back to where it started: the edges split into
// closed loops. Parity of crossings depends only on the set of edges, not on
// how they are grouped into loops, so every grouping encloses the same
// pixels; preferring the right turn (then straight, then left) at each
// corner makes loops go round their own pixel where two pixels meet only at
// a corner.
void traceMaskOutline(const IntImage& mask, float scale, PolygonList& out,
                      MaskOutlineBuffers& buffers) {
  out.clear();
  const int w = mask.width, h = mask.height;
  if (w <= 0 || h <= 0 || !mask.data) return;
  const int cw = w + 1;
  buffers.exits.resize(size_t(cw) * size_t(h + 1));
  uint8_t* exits = buffers.exits.data();
  const uint8_t* m = mask.data;
  qb::parallelForRows(h + 1, [&](int v) {
    const uint8_t* above = v > 0 ? m + size_t(v - 1) * size_t(w) : nullptr;
    const uint8_t* below = v < h ? m + size_t(v) * size_t(w) : nullptr;
    uint8_t* row = exits + size_t(v) * size_t(cw);
    for (int x = 0; x <= w; ++x) {
      const int a = above && x > 0 && above[x - 1];
      const int b = above && x < w && above[x];
      const int c = below && x > 0 && below[x - 1];
      const int d = below && x < w && below[x];
      row[x] = kExits.t[a << 3 | b << 2 | c << 1 | d];
    }
  });

  const size_t corners = buffers.exits.size();
  std::vector<PolygonPoint> loop;
  for (size_t start = 0; start < corners; ++start) {
    while (exits[start]) {
      const int sx = int(start % size_t(cw)), sy = int(start / size_t(cw));
      int dir = __builtin_ctz(exits[start]);
      const int firstDir = dir;
      exits[start] &= uint8_t(~(1u << dir));
      loop.clear();
      loop.push_back({float(sx) * scale, float(sy) * scale});
      int x = sx + kDx[dir], y = sy + kDy[dir];
      while (x != sx || y != sy) {
        uint8_t& here = exits[size_t(y) * size_t(cw) + size_t(x)];
        int next = (dir + 1) & 3;
        if (!(here >> next & 1)) next = (here >> dir & 1) ? dir : ((dir + 3) & 3);
        here &= uint8_t(~(1u << next));
        if (next != dir) loop.push_back({float(x) * scale, float(y) * scale});
        dir = next;
        x += kDx[dir];
        y += kDy[dir];
      }
      // Back at the start: it is a corner of the loop unless the walk
      // arrives going on in the first direction.
      if (dir == firstDir) loop.erase(loop.begin());
      out.push_back(loop);
    }
  }
}
