#pragma once

#include <cstdint>
#include <vector>

#include "interface/canvas/PaintBrush.h"

// What a brush does to the pixels it covers.
enum BrushType : int32_t {
  BRUSH_PAINT = 0,   // writes the colour
  BRUSH_ERASE = 1,   // clears: outline pixels to (0, 0, 0, 0), the inside to alpha 0
  BRUSH_MASKED = 2,  // writes R, G, B and keeps each pixel's alpha
};

// A point of the caller's coordinates taken into an image's pixels, with the
// depth the matrix gives it.
struct BrushImagePoint {
  float x = 0.0f;
  float y = 0.0f;
  float depth = 0.0f;
};

// The point through the matrix's 2-D part, each coordinate summed left to
// right with the translation first: x' = (m[12] + m[0] x) + m[4] y,
// y' = (m[13] + m[1] x) + m[5] y, depth = (m[14] + m[2] x) + m[6] y. (The
// order matters: MatrixOld::mapPoint adds the translation last, which can
// differ in the last bit, and a floor can turn that into a pixel.) Without a
// matrix the point is unchanged with depth 0.
BrushImagePoint brushPointInImage(const MatrixOld* matrix, float x, float y);

// A radius in the caller's units as image pixels: scaled by the length of the
// matrix's y column (m[4], m[5]); unchanged without a matrix.
float brushRadiusInImage(const MatrixOld* matrix, float radius);

// The byte a colour component is written as: truncated toward zero, then
// taken modulo 256 (254.9 gives 254, 256 gives 0, -1 gives 255). Values
// beyond int32 saturate first and NaN gives 0, so a damaged setting cannot
// make the conversion undefined.
uint8_t brushColorByte(float component);

// The paint tools' brush: a colour, a radius and a type, held by value.
//
// fillColorRGBA8: a flood fill of the 4-connected region around the point,
// matching exactly the seed pixel's four bytes (or, for a transparent seed,
// every pixel with alpha 0 whatever its colour bytes), written with the
// colour whatever the type.
//
// fillConvexRasterPixelsRGBA8: the polyline through the points (floored in
// image pixels; one point paints a dab). For radii above one image pixel each
// segment is a capsule: the outline of two circles of radius trunc(r) joined by
// the two side lines and crossed by the two end diameters, written by the
// type's outline rule, then every row filled between its leftmost and
// rightmost outline pixel by the type's interior rule. For radii up to one
// pixel each segment is a one-pixel line written by the outline rule.
//
//   type     outline and one-pixel lines   interior
//   paint    R, G, B, A                    R, G, B, A
//   erase    (0, 0, 0, 0)                  alpha 0, colour bytes kept
//   masked   R, G, B, alpha kept           R, G, B, alpha kept
//
// A segment with a coordinate or radius that is not finite paints nothing, and
// so does one beyond 2^24 image pixels in radius or coordinate, unless both of
// its end discs hold the whole image: then every pixel is inside and the
// image is written by the interior rule (erase strokes within the limit also
// clear the pixels of the outline lines that cross the image).
//
// Both require an RGBA 8-bit image and run on the calling thread, except the
// whole-image write, which runs its rows in parallel. Memory is bounded by
// the image's height; the row scratch stays in the brush between calls.
class PaintBrushBasic : public PaintBrush {
 public:
  float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};  // R, G, B, A on 0..255
  float radius = 0.0f;  // in the caller's units; scaled into pixels by the matrix
  int32_t type = BRUSH_PAINT;

  PaintBrushBasic() = default;
  // Copies take the colour, radius and type; the scratch stays each brush's own.
  PaintBrushBasic(const PaintBrushBasic& other);
  PaintBrushBasic& operator=(const PaintBrushBasic& other);

  IntImage::Bounds fillColorRGBA8(IntImage* image, const MatrixOld* matrix, float x,
                                  float y) override;
  IntImage::Bounds fillConvexRasterPixelsRGBA8(IntImage* img,
                                               const GrowArray<FloatPoint>* points,
                                               const MatrixOld* matrix) override;

 private:
  // Row span ends of the capsule being written, indexed by image row.
  std::vector<int32_t> spanLeft_;
  std::vector<int32_t> spanRight_;
  // Seeds of the flood fill's scanline walk, x and y alternating.
  std::vector<int32_t> fillStack_;
  // The polyline's points in image pixels, floored.
  std::vector<BrushImagePoint> imagePoints_;
};
