#pragma once

// A 4x4 single-precision transform stored column by column: element (row r,
// column c) sits at m[4 * c + r], so m[0..3] is the first column and the
// translation is m[12], m[13], m[14]. Points are column vectors multiplied on
// the right: (x, y, z) maps to
//   (m[0] x + m[4] y + m[8] z + m[12],
//    m[1] x + m[5] y + m[9] z + m[13],
//    m[2] x + m[6] y + m[10] z + m[14]).
// A plain value; callers build matrices element by element.

// A point taken through a MatrixOld.
struct MatrixPoint {
  float x, y, z;
};

class MatrixOld {
 public:
  float m[16];

  // The identity.
  MatrixOld();

  // this := this x other, so a point is taken through other first and then
  // through the old this. Each element is one product and three fused
  // multiply-adds, k = 0..3. Taking other by value lets a matrix be squared
  // by passing itself.
  void multiply(MatrixOld other);

  // Replaces the matrix by its inverse: the adjugate divided by the
  // determinant. A singular matrix (determinant exactly 0) keeps the unscaled
  // adjugate, which is finite for finite entries, and the call returns false;
  // otherwise it returns true. There is no tolerance: a nearly singular
  // matrix gives very large entries.
  bool invert();

  // (x, y, z) taken through the matrix as a column vector. Each coordinate is
  // summed left to right in single precision with every product rounded on
  // its own, ((m[0] x + m[4] y) + m[8] z) + m[12] and so on (the build turns
  // contraction into fused multiply-adds off). Everything that maps a point
  // goes through here, so the float rounding is the same everywhere.
  MatrixPoint mapPoint(float x, float y, float z) const {
    return {m[0] * x + m[4] * y + m[8] * z + m[12],
            m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
  }
};
