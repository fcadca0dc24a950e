#pragma once

#include "document/FrameImageData.h"
#include "document/VectorShape.h"

// The frame image of a vector layer: one shape, drawn with hard-edged fills
// and a one-pixel stroke (rasterizeVectorShape), and tweened node by node
// between two image keys.
//
// The bounds are those of the sampled curves ((-1, -1, 0) without curves);
// the constructor and clone(true) compute them, code that edits `shape` in
// place calls computeBounds afterwards. The centre is the document origin, so
// a vector layer turns and scales about (0, 0).
class FrameImageDataVector : public FrameImageData {
 public:
  VectorShape shape;
  Float3 boundsMin{-1.0f, -1.0f, 0.0f};
  Float3 boundsMax{-1.0f, -1.0f, 0.0f};

  // A copy of `source` and its bounds.
  explicit FrameImageDataVector(const VectorShape& source);

  // With content: a copy of the shape with fresh bounds. Without: no curves,
  // fill off, stroke on, the other shape defaults and bounds (0, 0, 0).
  FrameImageData* clone(bool withContent) const override;
  // Maps a copy of the shape through matrix (z taken as 1) and rasterises it.
  void draw(IntImage* target, const MatrixOld* matrix) const override;
  void compact() override {}
  int getType() const override { return TYPE_VECTOR; }
  Float3 getSize() const override { return boundsMax; }
  Float3 getOrigin() const override { return boundsMin; }
  bool hasContent() const override { return !shape.curves.empty(); }
  Float3 getContentMax() const override { return boundsMax; }
  Float3 getContentMin() const override { return boundsMin; }
  Float3 getCenter() const override { return Float3{}; }
  bool canTween() const override { return true; }
  // Null when other is not a vector image; a plain copy of this image when
  // the curve or node counts differ; else nodes and both colours between
  // this (t = 0) and other (t = 1). Flags, numbers and bounds stay this
  // image's.
  FrameImageData* createTween(const FrameImageData* other, float t) const override;

  // Bounds of 100 samples per node of every curve with nodes (a curve's
  // last node, when open, or a lone node samples its position).
  void computeBounds();
};

// The bounds of one curve's samples as computeBounds takes them, for a curve
// with nodes: 100 per node, at t = j / 99 of the segment that leaves it (a
// lone node, and an open curve's last node, give its position). Each
// comparison is strict, so the first of equal values stays.
void curveSampleBounds(const VectorCurve& curve, VectorPoint* minPoint, VectorPoint* maxPoint);
// Widens the frame bounds by one curve's sample bounds as computeBounds
// does, curve after curve: the first curve sets them (started false).
void mergeCurveBounds(bool* started, const VectorPoint& lo, const VectorPoint& hi,
                      Float3* boundsMin, Float3* boundsMax);
