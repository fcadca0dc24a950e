#pragma once

#include "effects/DocumentLayerBase.h"
#include "std_core/MatrixOld.h"

// A layer's transform at a transform key: offset in document pixels, rotation
// in degrees and scale factors (negative ones flip). offsetZ and scaleZ are
// interpolated like the others but never reach the matrix nor the files.
struct LayerTransform {
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float offsetZ = 0.0f;
  float rotation = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float scaleZ = 1.0f;
};

// The matrix that rotates and scales about pivot (x and y only) and then
// moves by the offset: a point p goes to offset + pivot + R S (p - pivot).
// Without rotation and with scale (1, 1) it is a pure translation.
MatrixOld matrixFromTransform(const LayerTransform& t, const Float3& pivot);
