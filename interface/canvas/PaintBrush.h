#pragma once

#include "std_core/FloatPoint.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/MatrixOld.h"

// A brush that writes strokes into RGBA 8-bit images in place. The matrix,
// when given, maps the caller's coordinates into the image's pixels. Both
// operations report the box of the pixels they wrote inside the image (width
// and height 0 when none).
class PaintBrush {
 public:
  virtual ~PaintBrush() = default;

  // Flood fill of the region around the point.
  virtual IntImage::Bounds fillColorRGBA8(IntImage* image, const MatrixOld* matrix, float x,
                                          float y) = 0;
  // The polyline through the points, as a stroke of the brush's radius.
  virtual IntImage::Bounds fillConvexRasterPixelsRGBA8(IntImage* image,
                                                       const GrowArray<FloatPoint>* points,
                                                       const MatrixOld* matrix) = 0;
};
