/*
 * Tests for FrameImageDataVector, a frame image holding a VectorShape of curves made of nodes with
 * two handles each. They check the bounds taken from sampled curves, the fixed answers, clone and
 * tween, and drawing through a matrix. The last tests draw halfway frames through DocumentLayer
 * and AppDocument. Small helpers build straight nodes, an arched curve and shapes. Drawn output is
 * turned into a row-by-row list of pixels with alpha and compared with rectangular blocks.
 */
#include "document/FrameImageDataVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "support/ImageTestSupport.h"
#include "support/StubFrameImage.h"

namespace {

using qbtest::Samples;

// Both handles sit on the position, so a segment between two such nodes is a straight line.
VectorNode node(float x, float y) {
  VectorNode n;
  n.pos = n.inHandle = n.outHandle = VectorPoint{x, y};
  return n;
}

// One curve from (0, 0) to (4, 0) bulging to y = 3 at t = 1/2; when closed,
// the way back bulges to y = -3.
VectorCurve arch(bool closed) {
  // The open segment's control points (0,0), (0,4), (4,4), (4,0) give y = 12t(1 - t), which is 3
  // at t = 1/2. The closing segment goes through b.outHandle (4,-4) and a.inHandle (0,-4), which
  // mirrors it to y = -12t(1 - t).
  VectorNode a = node(0, 0), b = node(4, 0);
  a.outHandle = {0, 4};
  b.inHandle = {4, 4};
  b.outHandle = {4, -4};
  a.inHandle = {0, -4};
  VectorCurve c;
  c.nodes = {a, b};
  c.isClosed = closed;
  return c;
}

VectorShape shapeOf(std::vector<VectorCurve> curves) {
  VectorShape s;
  s.curves = std::move(curves);
  return s;
}

// Exact float comparison, and z must be exactly 0.
void expectFloat3(const Float3& v, float x, float y) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, 0.0f);
}

TEST(FrameImageDataVector, ShapeDefaults) {
  const VectorShape s;
  EXPECT_TRUE(s.curves.empty());
  EXPECT_TRUE(s.isFilled);
  EXPECT_TRUE(s.hasStroke);
  EXPECT_EQ(s.strokeWidth, 1.0f);
  EXPECT_EQ(s.opacity, 1.0f);
  EXPECT_EQ(s.miterLimit, 0.0f);
  EXPECT_EQ(s.fillRule, 1);
  EXPECT_EQ(s.strokeColor, DoubleColor(1, 0, 0, 1));
  EXPECT_EQ(s.fillColor, DoubleColor(1, 1, 1, 1));
  const VectorCurve c;
  EXPECT_FALSE(c.isClosed);
  EXPECT_EQ(VectorNode().continuity, 0u);
}

// Bounds come from sampled points, not from the exact curve, so the expected extremes use the
// sampled peak rather than 3.
TEST(FrameImageDataVector, BoundsOfTheSampledCurves) {
  // 100 samples at t = j / 99 miss t = 1/2, so the arch peaks just under 3:
  // 12 t (1 - t) at t = 49 / 99.
  const float peak = cubicPointAt({0, 0}, {0, 4}, {4, 4}, {4, 0}, 49.0f * 0.01010101f).y;
  EXPECT_LT(peak, 3.0f);
  EXPECT_GT(peak, 2.999f);
  struct Case {
    std::string name;
    VectorShape shape;
    Float3 min, max;
  };
  VectorShape emptyFirst = shapeOf({VectorCurve{}, VectorCurve{}});
  emptyFirst.curves[1].nodes = {node(5, 6)};
  VectorShape lone = shapeOf({VectorCurve{}});
  lone.curves[0].nodes = {node(3, -2)};
  lone.curves[0].nodes[0].outHandle = {40, 40};  // a lone node samples only its position
  lone.curves[0].isClosed = true;
  // A shape with no nodes anywhere reports -1 for both corners. A lone closed node contributes
  // only its position, even though its handle is far away.
  const Case cases[] = {
      {"no curves", VectorShape{}, {-1, -1, 0}, {-1, -1, 0}},
      {"curves without nodes", shapeOf({VectorCurve{}}), {-1, -1, 0}, {-1, -1, 0}},
      {"starts at the first curve with nodes", emptyFirst, {5, 6, 0}, {5, 6, 0}},
      {"lone node", lone, {3, -2, 0}, {3, -2, 0}},
      {"open arch", shapeOf({arch(false)}), {0, 0, 0}, {4, peak, 0}},
      {"closed arch adds the way back", shapeOf({arch(true)}), {0, -peak, 0}, {4, peak, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameImageDataVector image(c.shape);
    expectFloat3(image.boundsMin, c.min.x, c.min.y);
    expectFloat3(image.boundsMax, c.max.x, c.max.y);
    // getOrigin and getContentMin both answer boundsMin, and getSize and getContentMax both answer
    // boundsMax.
    expectFloat3(image.getOrigin(), c.min.x, c.min.y);
    expectFloat3(image.getContentMin(), c.min.x, c.min.y);
    expectFloat3(image.getSize(), c.max.x, c.max.y);
    expectFloat3(image.getContentMax(), c.max.x, c.max.y);
    // hasContent follows whether there are curves, not nodes, so "curves without nodes" has
    // content while its bounds stay at -1.
    EXPECT_EQ(image.hasContent(), !c.shape.curves.empty());
  }
}

TEST(FrameImageDataVector, FixedAnswers) {
  FrameImageDataVector image(shapeOf({arch(true)}));
  EXPECT_EQ(image.getType(), FrameImageData::TYPE_VECTOR);
  EXPECT_TRUE(image.canTween());
  // The centre is (0,0) even though the arch spans x from 0 to 4.
  expectFloat3(image.getCenter(), 0, 0);
  const VectorShape before = image.shape;
  image.compact();
  EXPECT_EQ(image.shape, before);
}

TEST(FrameImageDataVector, Clone) {
  VectorShape s = shapeOf({arch(false)});
  s.opacity = 0.25f;
  s.fillRule = 0;
  FrameImageDataVector image(s);
  image.boundsMax = {99, 99, 0};  // stale: clone(true) recomputes
  std::unique_ptr<FrameImageData> full(image.clone(true));
  auto* copy = dynamic_cast<FrameImageDataVector*>(full.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->shape, s);
  // The expected y is the sampled peak just under 3, taken from a freshly built image, rather than
  // the 99 that was set.
  expectFloat3(copy->boundsMax, 4, FrameImageDataVector(s).boundsMax.y);

  // clone(false) yields a default shape with isFilled turned off.
  std::unique_ptr<FrameImageData> bare(image.clone(false));
  auto* empty = dynamic_cast<FrameImageDataVector*>(bare.get());
  ASSERT_NE(empty, nullptr);
  VectorShape expected;
  expected.isFilled = false;
  EXPECT_EQ(empty->shape, expected);
  EXPECT_FALSE(empty->hasContent());
  // An empty clone has bounds of 0, unlike the -1 that an empty shape gets when passed to the
  // constructor.
  expectFloat3(empty->boundsMin, 0, 0);
  expectFloat3(empty->boundsMax, 0, 0);
}

TEST(FrameImageDataVector, TweenHalfway) {
  VectorShape a = shapeOf({arch(false)});
  // b is a moved by (10, -2) in every point, so halfway is a moved by (5, -1).
  VectorShape b = a;
  for (VectorNode& n : b.curves[0].nodes) {
    for (VectorPoint* p : {&n.pos, &n.inHandle, &n.outHandle}) {
      p->x += 10;
      p->y -= 2;
    }
  }
  a.curves[0].nodes[0].continuity = 1;
  a.curves[0].nodes[1].continuity = 1;
  // Continuity is not interpolated: node 0 pairs 1 with 0 and gets 0, while node 1 pairs 1 with 1
  // and keeps 1.
  b.curves[0].nodes[0].continuity = 0;  // the other's 0 wins
  b.curves[0].nodes[1].continuity = 1;
  a.strokeColor = DoubleColor(1, 0, 0, 1);
  b.strokeColor = DoubleColor(0, 0, 1, 0.5);
  a.fillColor = DoubleColor(0.2, 0.2, 0.2, 1);
  b.fillColor = DoubleColor(0.4, 0.6, 1, 0);
  b.isFilled = false;
  b.opacity = 0.5f;
  b.strokeWidth = 3.0f;
  const FrameImageDataVector from(a), to(b);

  std::unique_ptr<FrameImageData> made(from.createTween(&to, 0.5f));
  auto* mid = dynamic_cast<FrameImageDataVector*>(made.get());
  ASSERT_NE(mid, nullptr);
  const auto& nodes = mid->shape.curves[0].nodes;
  for (size_t k = 0; k < 2; ++k) {
    const VectorNode& na = a.curves[0].nodes[k];
    EXPECT_EQ(nodes[k].pos, (VectorPoint{na.pos.x + 5, na.pos.y - 1}));
    EXPECT_EQ(nodes[k].inHandle, (VectorPoint{na.inHandle.x + 5, na.inHandle.y - 1}));
    EXPECT_EQ(nodes[k].outHandle, (VectorPoint{na.outHandle.x + 5, na.outHandle.y - 1}));
  }
  EXPECT_EQ(nodes[0].continuity, 0u);
  EXPECT_EQ(nodes[1].continuity, 1u);
  // Each colour channel is interpolated linearly. Red goes 1 to 0, giving 0.5. Blue goes 0 to 1,
  // giving 0.5. Alpha goes 1 to 0.5, giving 0.75.
  EXPECT_EQ(mid->shape.strokeColor, DoubleColor(0.5, 0, 0.5, 0.75));
  EXPECT_EQ(mid->shape.fillColor, DoubleColor(0.2 * 0.5 + 0.4 * 0.5, 0.2 * 0.5 + 0.6 * 0.5,
                                               0.2 * 0.5 + 1 * 0.5, 0.5));
  // Flags, numbers and bounds are this image's.
  EXPECT_TRUE(mid->shape.isFilled);
  EXPECT_EQ(mid->shape.opacity, 1.0f);
  EXPECT_EQ(mid->shape.strokeWidth, 1.0f);
  expectFloat3(mid->boundsMin, from.boundsMin.x, from.boundsMin.y);
  expectFloat3(mid->boundsMax, from.boundsMax.x, from.boundsMax.y);
}

TEST(FrameImageDataVector, TweenOfUnlikeShapes) {
  const VectorShape a = shapeOf({arch(false)});
  VectorShape moreNodes = a;
  moreNodes.curves[0].nodes.push_back(node(9, 9));
  VectorShape moreCurves = a;
  moreCurves.curves.push_back(arch(true));
  const FrameImageDataVector from(a);
  // With a different node count or curve count, the tween is a plain copy of `from`'s shape.
  for (const VectorShape& other : {moreNodes, moreCurves}) {
    const FrameImageDataVector end(other);
    std::unique_ptr<FrameImageData> made(from.createTween(&end, 0.5f));
    auto* copy = dynamic_cast<FrameImageDataVector*>(made.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->shape, a);
  }
  const qbtest::StubFrameImage bitmap(FrameImageData::TYPE_BITMAP);
  // A tween toward an image of another type gives null.
  EXPECT_EQ(from.createTween(&bitmap, 0.5f), nullptr);

  // Colours move even without curves.
  VectorShape none, noneEnd;
  noneEnd.fillColor = DoubleColor(0, 0, 0, 0);
  const FrameImageDataVector e0(none), e1(noneEnd);
  std::unique_ptr<FrameImageData> made(e0.createTween(&e1, 0.25f));
  EXPECT_EQ(static_cast<FrameImageDataVector*>(made.get())->shape.fillColor,
            DoubleColor(0.75, 0.75, 0.75, 0.75));
}

IntImage transparent(int w, int h) {
  return qbtest::filledImage(w, h, qbtest::RGBA, qbtest::D8, {0, 0, 0, 0});
}

// The pixels with alpha, row by row.
std::vector<std::pair<int, int>> drawn(const IntImage& image) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (qbtest::samplesAt(image, x, y)[3] != 0) out.push_back({x, y});
  return out;
}

// Inclusive corners, listed row by row in the same order `drawn` produces, so the two vectors
// compare equal.
std::vector<std::pair<int, int>> block(int x0, int y0, int x1, int y1) {
  std::vector<std::pair<int, int>> out;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.push_back({x, y});
  return out;
}

TEST(FrameImageDataVector, DrawMapsNodesWithZOne) {
  VectorShape s;
  VectorCurve square;
  for (auto p : {VectorPoint{0, 0}, VectorPoint{2, 0}, VectorPoint{2, 2}, VectorPoint{0, 2}})
    square.nodes.push_back(node(p.x, p.y));
  square.isClosed = true;
  square.nodes[0].continuity = 1;
  s.curves = {square};
  s.hasStroke = false;
  // The 2 x 2 filled square without stroke covers pixels whose centres, 0.5 and 1.5, lie inside
  // it.
  const FrameImageDataVector image(s);

  IntImage plain = transparent(12, 12);
  image.draw(&plain, nullptr);
  EXPECT_EQ(drawn(plain), block(0, 0, 1, 1));

  // Scale by 2, translate by (3, 1) and by the z column (1, 2): z counts as 1.
  MatrixOld m;
  m.m[0] = m.m[5] = 2.0f;
  m.m[12] = 3.0f;
  m.m[13] = 1.0f;
  // Taking z as 1, x maps to 2x + 1 + 3 and y maps to 2y + 2 + 1. The corners (0,0) and (2,2) land
  // at (4,3) and (8,7), which covers pixels 4..7 across and 3..6 down.
  m.m[8] = 1.0f;
  m.m[9] = 2.0f;
  IntImage mapped = transparent(12, 12);
  image.draw(&mapped, &m);
  EXPECT_EQ(drawn(mapped), block(4, 3, 7, 6));
  EXPECT_EQ(image.shape.curves[0].nodes[0].pos, (VectorPoint{0, 0}));  // the image is untouched
}

TEST(FrameImageDataVector, TweeningLayerDrawsHalfwayNodes) {
  // A one-pixel line at y = 1.5 on frame 0 and y = 5.5 on frame 4, red to
  // blue: frame 2 draws row 3 in (127, 0, 127).
  auto line = [](float y, const DoubleColor& color) {
    VectorShape s;
    VectorCurve c;
    c.nodes = {node(0.5f, y), node(8.5f, y)};
    s.curves = {c};
    s.isFilled = false;
    s.strokeColor = color;
    return s;
  };
  DocumentLayer layer(new FrameImageDataVector(line(1.5f, DoubleColor(1, 0, 0, 1))),
                      GrowString("v"));
  while (layer.frames.count < 5) layer.insertFrame(-1);
  // Frame 4 becomes a keyframe, and its image is then replaced, so frames 1 to 3 lie between two
  // vector keys.
  layer.setKeyframe(DocumentLayer::KEY_IMAGE, true, 4, false);
  delete layer.frames[4].image;
  layer.frames[4].image = new FrameImageDataVector(line(5.5f, DoubleColor(0, 0, 1, 1)));
  ASSERT_EQ(layer.getLayerType(), DocumentLayer::TYPE_VECTOR);

  IntImage image = transparent(10, 10);
  // Frame 2 is halfway between keys 0 and 4. y = 3.5 lights row 3, and x from 0.5 to 8.5 lights
  // columns 0..8. Red and blue each reach 0.5, which stores as 127.
  layer.drawFrameImage(&image, 2, nullptr);
  EXPECT_EQ(drawn(image), block(0, 3, 8, 3));
  EXPECT_EQ(qbtest::samplesAt(image, 4, 3), (Samples{127, 0, 127, 255}));
}

}  // namespace

namespace {

// The same halfway line, this time through the document's renderFrame with frame 2 at parameter
// 0.5.
TEST(FrameImageDataVector, DocumentRendersTheTweenedFrame) {
  AppDocument doc(10, 10);
  doc.pixelPreview = false;
  VectorShape line;
  line.isFilled = false;
  line.curves.resize(1);
  line.curves[0].nodes = {node(0.5f, 1.5f), node(8.5f, 1.5f)};
  auto* layer = new DocumentLayer(new FrameImageDataVector(line), GrowString("v"));
  doc.addLayer(layer, GrowString("0"));
  while (layer->frames.count < 5) layer->insertFrame(-1);
  doc.updateFrameCountFromLayers();
  layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, 4, false);
  delete layer->frames[4].image;
  // Position and both handles move together, so the segment stays straight at y = 5.5.
  for (VectorNode& n : line.curves[0].nodes) n.pos.y = n.inHandle.y = n.outHandle.y = 5.5f;
  layer->frames[4].image = new FrameImageDataVector(line);

  IntImage out = transparent(10, 10);
  doc.renderFrame(&out, false, DocumentLayer::FrameParameters{2, 0.5f}, &doc.master);
  EXPECT_EQ(drawn(out), block(0, 3, 8, 3));
  // Both keys keep the default stroke colour (1,0,0,1), so the halfway pixel stays pure red.
  EXPECT_EQ(qbtest::samplesAt(out, 0, 3), (Samples{255, 0, 0, 255}));
}

}  // namespace
