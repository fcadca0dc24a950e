#include "document/LayerTransform.h"

#include <cmath>

MatrixOld matrixFromTransform(const LayerTransform& t, const Float3& pivot) {
  MatrixOld result;
  if (t.rotation == 0.0f && t.scaleX == 1.0f && t.scaleY == 1.0f) {
    result.m[12] = t.offsetX;
    result.m[13] = t.offsetY;
    return result;
  }
  // translate(offset + pivot) x rotate x scale x translate(-pivot), multiplied
  // left to right. The order of the products matters to the last bit, and a
  // last-bit difference can move a nearest-pixel sample.
  result.m[12] = t.offsetX + pivot.x;
  result.m[13] = t.offsetY + pivot.y;

  const double theta = static_cast<double>(t.rotation) * 0.017453292519943295;
  const float c = static_cast<float>(std::cos(theta));
  const float s = static_cast<float>(std::sin(theta));
  MatrixOld rotate;  // (x, y) -> (x c - y s, x s + y c)
  rotate.m[0] = c;
  rotate.m[1] = s;
  rotate.m[4] = -s;
  rotate.m[5] = c;
  result.multiply(rotate);

  MatrixOld scale;
  scale.m[0] = t.scaleX;
  scale.m[5] = t.scaleY;
  result.multiply(scale);

  MatrixOld back;
  back.m[12] = -pivot.x;
  back.m[13] = -pivot.y;
  result.multiply(back);
  return result;
}
