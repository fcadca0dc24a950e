#include "std_core/MatrixOld.h"

#include <cmath>

namespace {

inline float at(const float* a, int row, int col) { return a[4 * col + row]; }

// Determinant of the 3x3 matrix left when row skipRow and column skipCol are
// struck from the 4x4 column-major matrix a, by expansion along its first row.
float minor3(const float* a, int skipRow, int skipCol) {
  int rows[3];
  int cols[3];
  for (int i = 0, r = 0, c = 0; i < 4; ++i) {
    if (i != skipRow) rows[r++] = i;
    if (i != skipCol) cols[c++] = i;
  }
  auto e = [&](int i, int j) { return at(a, rows[i], cols[j]); };
  return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
         e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
         e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

}  // namespace

MatrixOld::MatrixOld() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

void MatrixOld::multiply(MatrixOld other) {
  const float* a = m;
  const float* b = other.m;
  float result[16];
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = at(a, r, 0) * at(b, 0, c);
      sum = std::fmaf(at(a, r, 1), at(b, 1, c), sum);
      sum = std::fmaf(at(a, r, 2), at(b, 2, c), sum);
      sum = std::fmaf(at(a, r, 3), at(b, 3, c), sum);
      result[4 * c + r] = sum;
    }
  }
  for (int i = 0; i < 16; ++i) m[i] = result[i];
}

bool MatrixOld::invert() {
  // adj(r, c) is the cofactor of element (c, r): (-1)^(r + c) times the minor
  // with row c and column r struck out.
  float adj[16];
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      const float minor = minor3(m, c, r);
      adj[4 * c + r] = ((r + c) % 2 == 0) ? minor : -minor;
    }
  }
  // Expansion along the first row of the original: sum over k of
  // element (0, k) times its cofactor, which is adj(k, 0).
  const float det = at(m, 0, 0) * adj[0] + at(m, 0, 1) * adj[1] + at(m, 0, 2) * adj[2] +
                    at(m, 0, 3) * adj[3];
  for (int i = 0; i < 16; ++i) m[i] = adj[i];
  if (det == 0.0f) return false;
  const float scale = 1.0f / det;
  for (float& e : m) e *= scale;
  return true;
}
