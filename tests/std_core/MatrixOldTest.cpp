#include <gtest/gtest.h>

#include <cmath>

#include "std_core/MatrixOld.h"

namespace {

using Point3 = MatrixPoint;

Point3 mapPoint(const MatrixOld& t, Point3 p) { return t.mapPoint(p.x, p.y, p.z); }

MatrixOld translation(float tx, float ty) {
  MatrixOld t;
  t.m[12] = tx;
  t.m[13] = ty;
  return t;
}

MatrixOld scaling(float sx, float sy) {
  MatrixOld t;
  t.m[0] = sx;
  t.m[5] = sy;
  return t;
}

MatrixOld rotation(double radians) {
  MatrixOld t;
  t.m[0] = static_cast<float>(std::cos(radians));
  t.m[1] = static_cast<float>(std::sin(radians));
  t.m[4] = -t.m[1];
  t.m[5] = t.m[0];
  return t;
}

// A well-conditioned matrix with every entry different, projective row included.
MatrixOld generalMatrix() {
  MatrixOld t;
  const float e[16] = {2.0f, 0.5f,  -1.0f, 0.25f, 1.5f,  3.0f, 0.75f, -0.5f,
                       -0.5f, 1.0f, 4.0f,  0.125f, 7.0f, -3.0f, 2.5f, 1.5f};
  for (int i = 0; i < 16; ++i) t.m[i] = e[i];
  return t;
}

// Element (r, c) of a x b worked out in double precision.
double productElement(const MatrixOld& a, const MatrixOld& b, int r, int c) {
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) sum += double(a.m[4 * k + r]) * double(b.m[4 * c + k]);
  return sum;
}

void expectNear(const MatrixOld& actual, const MatrixOld& expected, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "index " << i;
}

}  // namespace

TEST(MatrixOldTest, DefaultIsIdentityAndIdentityIsNeutralOnBothSides) {
  const MatrixOld identity;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(identity.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

  const MatrixOld g = generalMatrix();
  MatrixOld left = identity;
  left.multiply(g);
  MatrixOld right = g;
  right.multiply(identity);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(left.m[i], g.m[i]) << i;
    EXPECT_EQ(right.m[i], g.m[i]) << i;
  }
}

TEST(MatrixOldTest, ProductAppliesTheRightHandMatrixFirst) {
  struct Case {
    float tx, ty, sx, sy;
  };
  const Case cases[] = {{3.0f, -2.0f, 2.0f, 0.5f}, {0.0f, 0.0f, -1.0f, 4.0f}, {10.5f, 7.25f, 3.0f, 3.0f}};
  for (const Case& k : cases) {
    MatrixOld translateThenScale = translation(k.tx, k.ty);
    translateThenScale.multiply(scaling(k.sx, k.sy));
    const Point3 a = mapPoint(translateThenScale, {1.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(a.x, k.sx + k.tx);
    EXPECT_FLOAT_EQ(a.y, k.sy + k.ty);
    EXPECT_EQ(a.z, 0.0f);

    MatrixOld scaleThenTranslate = scaling(k.sx, k.sy);
    scaleThenTranslate.multiply(translation(k.tx, k.ty));
    const Point3 b = mapPoint(scaleThenTranslate, {1.0f, 1.0f, 0.0f});
    EXPECT_FLOAT_EQ(b.x, k.sx * (1.0f + k.tx));
    EXPECT_FLOAT_EQ(b.y, k.sy * (1.0f + k.ty));
    EXPECT_EQ(b.z, 0.0f);
  }
}

TEST(MatrixOldTest, GeneralProductAndSquaringMatchTheRowByColumnSums) {
  MatrixOld a = generalMatrix();
  const MatrixOld b = rotation(0.7);
  MatrixOld ab = a;
  ab.multiply(b);
  MatrixOld squared = a;
  squared.multiply(squared);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(ab.m[4 * c + r], productElement(a, b, r, c), 1e-5) << r << "," << c;
      EXPECT_NEAR(squared.m[4 * c + r], productElement(a, a, r, c), 1e-4) << r << "," << c;
    }
  }
}

TEST(MatrixOldTest, ProductSumsAreFusedSoCancellationKeepsTheExactResult) {
  // Row 0 of a times column 0 of b is -(1 + 2^-11) x 1 + (1 + 2^-12)^2,
  // exactly 2^-24. Rounding the second product on its own gives 1 + 2^-11
  // and the sum 0; a fused multiply-add keeps the exact value.
  MatrixOld a;
  MatrixOld b;
  a.m[0] = -(1.0f + std::ldexp(1.0f, -11));
  a.m[4] = 1.0f + std::ldexp(1.0f, -12);
  b.m[0] = 1.0f;
  b.m[1] = 1.0f + std::ldexp(1.0f, -12);
  a.multiply(b);
  EXPECT_EQ(a.m[0], std::ldexp(1.0f, -24));
}

TEST(MatrixOldTest, InvertsTranslationsAndRotations) {
  const float shifts[][2] = {{5.0f, -3.0f}, {0.25f, 100.0f}};
  for (const auto& s : shifts) {
    MatrixOld t = translation(s[0], s[1]);
    EXPECT_TRUE(t.invert());
    expectNear(t, translation(-s[0], -s[1]), 1e-6f);
  }
  const double angles[] = {0.3, -1.2, 2.5};
  for (double angle : angles) {
    MatrixOld t = rotation(angle);
    EXPECT_TRUE(t.invert());
    expectNear(t, rotation(-angle), 1e-6f);
  }
}

TEST(MatrixOldTest, InverseUndoesTheMatrixAndDoubleInversionRestoresIt) {
  const MatrixOld g = generalMatrix();
  MatrixOld inverse = g;
  ASSERT_TRUE(inverse.invert());
  MatrixOld product = g;
  product.multiply(inverse);
  expectNear(product, MatrixOld(), 1e-5f);

  MatrixOld twice = inverse;
  ASSERT_TRUE(twice.invert());
  expectNear(twice, g, 1e-4f);
}

TEST(MatrixOldTest, SingularMatrixKeepsTheFiniteUnscaledAdjugate) {
  // A layer squashed to nothing on one axis, as well as a matrix of zeros.
  MatrixOld squashed = scaling(0.0f, 2.0f);
  squashed.multiply(translation(4.0f, -1.0f));
  MatrixOld zero;
  zero.m[0] = zero.m[5] = zero.m[10] = zero.m[15] = 0.0f;
  for (const MatrixOld& original : {squashed, zero}) {
    MatrixOld adjugate = original;
    EXPECT_FALSE(adjugate.invert());
    for (float e : adjugate.m) EXPECT_TRUE(std::isfinite(e));
    // A x adj(A) = det(A) x I, which is the zero matrix here.
    MatrixOld product = original;
    product.multiply(adjugate);
    for (float e : product.m) EXPECT_EQ(e, 0.0f);
  }
  // Rank 3 leaves a non-zero adjugate: it is not cleared.
  MatrixOld adjugate = squashed;
  adjugate.invert();
  bool anyNonZero = false;
  for (float e : adjugate.m) anyNonZero = anyNonZero || e != 0.0f;
  EXPECT_TRUE(anyNonZero);
}

TEST(MatrixOldTest, MapPointRoundsEachProductBeforeSumming) {
  // a * a = 1 + 2^-11 + 2^-24 exactly; in float the product rounds (a tie, to
  // even) to 1 + 2^-11, so the translation cancels it to exactly 0. A fused
  // multiply-add would keep 2^-24.
  const float a = 1.0f + std::ldexp(1.0f, -12);
  MatrixOld t;
  t.m[0] = a;
  t.m[5] = a;
  t.m[12] = -(1.0f + std::ldexp(1.0f, -11));
  t.m[13] = 3.0f;
  const MatrixPoint p = t.mapPoint(a, 2.0f, 0.0f);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, a * 2.0f + 3.0f);
  EXPECT_EQ(p.z, 0.0f);

  MatrixOld withZ;
  withZ.m[8] = 2.0f;
  withZ.m[9] = -1.0f;
  withZ.m[14] = 5.0f;
  const MatrixPoint q = withZ.mapPoint(1.0f, 1.0f, 3.0f);
  EXPECT_EQ(q.x, 7.0f);
  EXPECT_EQ(q.y, -2.0f);
  EXPECT_EQ(q.z, 8.0f);
}
