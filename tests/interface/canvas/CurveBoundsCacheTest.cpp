#include <gtest/gtest.h>

#include <cstring>

#include "document/FrameImageDataVector.h"
#include "interface/canvas/CurveBoundsCache.h"

namespace {

VectorCurve wave(float y, int nodes, bool closed) {
  VectorCurve c;
  for (int i = 0; i < nodes; ++i) {
    VectorNode n;
    const float x = 10.0f * static_cast<float>(i);
    n.pos = VectorPoint{x, y + (i % 2 ? 2.0f : -2.0f)};
    n.inHandle = VectorPoint{x - 3.0f, y + 5.0f};
    n.outHandle = VectorPoint{x + 3.0f, y - 5.0f};
    c.nodes.push_back(n);
  }
  c.isClosed = closed;
  return c;
}

// The bounds as the cache leaves them against a fresh computeBounds, bit for
// bit.
void expectFreshBounds(CurveBoundsCache& cache, FrameImageDataVector& frame, const char* when) {
  FrameImageDataVector fresh(frame.shape);
  frame.boundsMin = frame.boundsMax = Float3{123.0f, 456.0f, 7.0f};
  cache.apply(frame);
  EXPECT_EQ(std::memcmp(&frame.boundsMin, &fresh.boundsMin, sizeof(Float3)), 0) << when;
  EXPECT_EQ(std::memcmp(&frame.boundsMax, &fresh.boundsMax, sizeof(Float3)), 0) << when;
}

}  // namespace

// Whatever changes the shape between two applications (the drag itself, an
// undo swapping the whole shape, curves added or removed, a closed flag),
// the bounds are those computeBounds gives.
TEST(CurveBoundsCacheTest, EqualsComputeBoundsAfterEveryKindOfChange) {
  VectorShape shape;
  shape.curves.push_back(wave(0, 4, false));
  shape.curves.push_back(VectorCurve{});
  shape.curves.push_back(wave(30, 3, true));
  FrameImageDataVector frame(shape);
  CurveBoundsCache cache;
  expectFreshBounds(cache, frame, "first");
  frame.shape.curves[2].nodes[1].outHandle.y = 80.0f;
  expectFreshBounds(cache, frame, "a handle of the last curve");
  frame.shape.curves[0].nodes[0].pos.x = -20.0f;
  expectFreshBounds(cache, frame, "a node of the first curve");
  frame.shape.curves[0].isClosed = true;
  expectFreshBounds(cache, frame, "closed");
  frame.shape = shape;  // as an undo puts it back
  expectFreshBounds(cache, frame, "undone");
  frame.shape.curves.erase(frame.shape.curves.begin());
  expectFreshBounds(cache, frame, "a curve removed");
  frame.shape.curves.push_back(wave(-10, 1, false));
  expectFreshBounds(cache, frame, "a lone node added");
  // A minimum of -0 that turns into 0 is seen.
  VectorShape zero;
  VectorCurve lone;
  VectorNode n;
  n.pos = n.inHandle = n.outHandle = VectorPoint{-0.0f, 1.0f};
  lone.nodes.push_back(n);
  zero.curves.push_back(lone);
  frame.shape = zero;
  expectFreshBounds(cache, frame, "-0");
  frame.shape.curves[0].nodes[0].pos.x = 0.0f;
  expectFreshBounds(cache, frame, "+0");
  frame.shape.curves.clear();
  expectFreshBounds(cache, frame, "empty");
  EXPECT_EQ(frame.boundsMin.x, -1.0f);
}
