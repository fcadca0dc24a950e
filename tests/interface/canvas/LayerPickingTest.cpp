#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/LayerTree.h"
#include "interface/canvas/LayerPicking.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"

using qbtest::addBitmap;
using qbtest::addGroup;
using qbtest::addVectorRect;
using qbtest::expectPoint;
using qbtest::viewMatrix;

namespace {

struct View {
  const char* name;
  float scale, dx, dy;
  MatrixOld matrix() const { return viewMatrix(scale, dx, dy); }
  // The canvas point over document point (x, y).
  float cx(float x) const { return scale * x + dx; }
  float cy(float y) const { return scale * y + dy; }
};

const View kViews[] = {{"identity", 1.0f, 0.0f, 0.0f}, {"zoomed", 2.0f, 10.0f, 4.0f},
                       {"reduced", 0.5f, 3.0f, 7.0f}};

// What a pick answers, with the flag starting false.
struct Pick {
  DocumentLayer* layer;
  bool exact;
};
Pick pickAt(AppDocument& doc, const View& v, float x, float y) {
  bool exact = false;
  DocumentLayer* layer =
      pickLayerAtPoint(&doc, doc.master.children, v.matrix(), &exact, v.cx(x), v.cy(y));
  return {layer, exact};
}

const char* nameOf(const DocumentLayer* layer) { return layer ? layer->name.data : "(none)"; }

void setPixel(DocumentLayer* layer, int x, int y, int alpha) {
  auto* b = static_cast<FrameImageDataBitmap*>(layer->frames[0].image);
  ASSERT_NE(b->fullImage, nullptr);
  qbtest::setSamples(*b->fullImage, x, y, {1, 2, 3, alpha});
  b->updateContentBounds();
}

}  // namespace

// Front to back, children before parents, an opaque pixel beating every box
// hit; a box hit on a transparent pixel or a vector's bounds is a candidate,
// the first one winning.
TEST(LayerPickingTest, OpaquePixelsWinOverBoxesFrontToBack) {
  AppDocument doc(40, 30);
  DocumentLayer* vector = addVectorRect(&doc.master, 2, 2, 30, 20, "vector");
  DocumentLayer* square = addBitmap(doc, &doc.master, 10, 10, 14, 14, "square");
  // Two opaque pixels spanning a content box (5, 5)-(27, 17) that is
  // transparent elsewhere.
  DocumentLayer* sparse = addBitmap(doc, &doc.master, 0, 0, 0, 0, "sparse");
  setPixel(sparse, 5, 5, 255);
  setPixel(sparse, 26, 16, 1);
  DocumentLayer* parent = addBitmap(doc, &doc.master, 33, 2, 36, 5, "parent");
  DocumentLayer* child = addBitmap(doc, parent, 34, 3, 35, 4, "child");
  setPixel(child, 38, 8, 255);  // child's content box reaches (39, 9)

  struct Case {
    float x, y;
    DocumentLayer* expected;
    bool exact;
  };
  const Case cases[] = {
      {12, 12, square, true},   // the bitmap under the vector's box
      {8, 8, vector, false},    // transparent everywhere: the first box hit
      {5.5f, 5.5f, sparse, true},
      {26, 16, sparse, true},   // alpha 1 counts
      {34, 3, child, true},     // child before parent
      {33, 2, parent, true},    // parent's own pixel, child's box misses
      {35, 4, parent, true},    // child's box hit, parent's pixel exact
      {37, 6, child, false},    // child's transparent box before the parent's
      {39.5f, 29.5f, nullptr, false},
      {-3, 12, nullptr, false}};
  for (const View& v : kViews) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(v.name) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
      const Pick got = pickAt(doc, v, c.x, c.y);
      EXPECT_STREQ(nameOf(got.layer), nameOf(c.expected));
      EXPECT_EQ(got.exact, c.exact);
    }
  }
  // No flag asked for: the same answers.
  EXPECT_EQ(pickLayerAtPoint(&doc, doc.master.children, MatrixOld(), nullptr, 12, 12), square);
  // A flag already set stays set when the answer is a box hit.
  bool exact = true;
  EXPECT_EQ(pickLayerAtPoint(&doc, doc.master.children, MatrixOld(), &exact, 8, 8), vector);
  EXPECT_TRUE(exact);

  // With the sparse layer in front, its transparent box comes first.
  doc.master.children[0] = sparse;
  doc.master.children[2] = vector;
  EXPECT_EQ(pickAt(doc, kViews[0], 8, 8).layer, sparse);
}

// A layer moved, turned and scaled is hit where it is drawn.
TEST(LayerPickingTest, HitTestFollowsTheLayerMatrix) {
  AppDocument doc(40, 30);
  DocumentLayer* layer = addBitmap(doc, &doc.master, 0, 0, 4, 2, "moved");
  LayerTransform& t = layer->frames[0].transform;
  t.offsetX = 5;
  t.offsetY = 3;
  for (const View& v : kViews) {
    SCOPED_TRACE(v.name);
    bool exact = false;
    EXPECT_TRUE(hitTestLayerAtPoint(layer, v.matrix(), &exact, false, v.cx(5.5f), v.cy(3.5f)));
    EXPECT_TRUE(exact);
    exact = true;
    // Inside the box widened by one, beyond the pixels.
    EXPECT_TRUE(hitTestLayerAtPoint(layer, v.matrix(), &exact, false, v.cx(9.5f), v.cy(5.5f)));
    EXPECT_FALSE(exact);
    EXPECT_FALSE(hitTestLayerAtPoint(layer, v.matrix(), &exact, false, v.cx(4.5f), v.cy(3.5f)));
  }
  // Turned a quarter about the image centre (20, 15): image (0..4, 0..2)
  // lies at document x 32..34 (+5), y -2..2 (+3).
  t.rotation = 90.0f;
  bool exact = false;
  EXPECT_TRUE(hitTestLayerAtPoint(layer, MatrixOld(), &exact, false, 38.5f, -1.5f));
  EXPECT_TRUE(exact);
  EXPECT_FALSE(hitTestLayerAtPoint(layer, MatrixOld(), &exact, false, 5.5f, 3.5f));
}

// A hidden layer and its subtree are never picked; the descent of the hit
// test itself ignores visibility.
TEST(LayerPickingTest, HiddenGroupsAndTheirChildrenAreSkipped) {
  AppDocument doc(40, 30);
  DocumentLayer* group = addGroup(&doc.master, "group");
  addBitmap(doc, group, 10, 10, 14, 14, "inner");
  DocumentLayer* below = addBitmap(doc, &doc.master, 0, 0, 0, 0, "below");
  setPixel(below, 2, 2, 255);
  setPixel(below, 20, 20, 255);
  group->frames[0].visible = false;
  EXPECT_EQ(pickAt(doc, kViews[1], 12, 12).layer, below);  // the box of the layer below
  EXPECT_EQ(pickAt(doc, kViews[1], 30, 25).layer, nullptr);
  bool exact = false;
  EXPECT_TRUE(hitTestLayerAtPoint(group, MatrixOld(), &exact, true, 12, 12));
  EXPECT_TRUE(exact);
  // Visible again: the inner layer.
  group->frames[0].visible = true;
  EXPECT_EQ(pickAt(doc, kViews[1], 12, 12).layer, group->children[0]);
}

// A current layer without an image of its own and with children stays the
// answer wherever one of them is hit.
TEST(LayerPickingTest, CurrentGroupKeepsTheSelection) {
  AppDocument doc(40, 30);
  addVectorRect(&doc.master, 0, 0, 39, 29, "cover");
  DocumentLayer* group = addGroup(&doc.master, "group");
  DocumentLayer* inner = addBitmap(doc, group, 10, 10, 14, 14, "inner");
  DocumentLayer* hidden = addBitmap(doc, group, 20, 20, 22, 22, "hidden");
  hidden->frames[0].visible = false;
  EXPECT_EQ(pickAt(doc, kViews[1], 12, 12).layer, inner);  // not current yet
  doc.setCurrentLayer(group);
  for (const View& v : kViews) {
    SCOPED_TRACE(v.name);
    const Pick onPixel = pickAt(doc, v, 12, 12);
    EXPECT_EQ(onPixel.layer, group);
    EXPECT_FALSE(onPixel.exact);  // not set by the preference
    EXPECT_EQ(pickAt(doc, v, 15, 15).layer, group);  // inner's widened box
    EXPECT_EQ(pickAt(doc, v, 21, 21).layer, group);  // hidden children count here
    EXPECT_STREQ(nameOf(pickAt(doc, v, 30, 5).layer), "cover");
  }
  // A current layer with an image of its own has no preference.
  doc.setCurrentLayer(inner);
  EXPECT_STREQ(nameOf(pickAt(doc, kViews[0], 30, 5).layer), "cover");
  // Neither has the master.
  doc.setCurrentLayer(&doc.master);
  EXPECT_EQ(pickAt(doc, kViews[0], 12, 12).layer, inner);
}

// An empty bitmap, held full or compact: its outline is the image rectangle,
// its hit box reaches the image size plus one and nothing in it is exact.
// A point at x = the image width is a box hit that is not exact.
TEST(LayerPickingTest, EmptyBitmapAndTheImageEdge) {
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "full");
    AppDocument doc(40, 30);
    DocumentLayer* empty = addBitmap(doc, &doc.master, 0, 0, 0, 0, "empty");
    if (compact) empty->compactFrameImages();
    auto* bitmap = static_cast<FrameImageDataBitmap*>(empty->frames[0].image);
    EXPECT_EQ(bitmap->compactImage != nullptr, compact);
    doc.currentLayer = empty;  // no compaction by setCurrentLayer
    for (const View& v : kViews) {
      SCOPED_TRACE(v.name);
      const GrowArray<CanvasPoint> outline = layerOutlineInCanvas(&doc, v.matrix(), true);
      ASSERT_EQ(outline.count, 8);
      EXPECT_TRUE(outlineContentIsEmpty(outline, empty));
      expectPoint(outline[0], v.cx(0), v.cy(0));
      expectPoint(outline[1], v.cx(40), v.cy(0));
      expectPoint(outline[2], v.cx(40), v.cy(30));
      expectPoint(outline[3], v.cx(0), v.cy(30));
      bool exact = true;
      EXPECT_TRUE(hitTestLayerAtPoint(empty, v.matrix(), &exact, false, v.cx(41), v.cy(31)));
      EXPECT_FALSE(exact);
      EXPECT_TRUE(hitTestLayerAtPoint(empty, v.matrix(), &exact, false, v.cx(0), v.cy(0)));
      EXPECT_FALSE(hitTestLayerAtPoint(empty, v.matrix(), nullptr, false, v.cx(41.25f), v.cy(5)));
      EXPECT_FALSE(hitTestLayerAtPoint(empty, v.matrix(), nullptr, false, v.cx(-0.25f), v.cy(5)));
    }
  }
  AppDocument doc(40, 30);
  DocumentLayer* edge = addBitmap(doc, &doc.master, 30, 0, 40, 30, "edge");
  bool exact = true;
  EXPECT_TRUE(hitTestLayerAtPoint(edge, MatrixOld(), &exact, false, 40, 10));
  EXPECT_FALSE(exact);
  EXPECT_TRUE(hitTestLayerAtPoint(edge, MatrixOld(), &exact, false, 39.99f, 10));
  EXPECT_TRUE(exact);
  exact = true;
  EXPECT_EQ(pickLayerAtPoint(&doc, doc.master.children, MatrixOld(), &exact, 40, 10), edge);
  EXPECT_TRUE(exact);  // a box hit leaves the flag
}

// The outline: image box then content box, through view x layer matrix.
TEST(LayerPickingTest, OutlineOfTheCurrentLayer) {
  AppDocument doc(40, 30);
  EXPECT_EQ(layerOutlineInCanvas(nullptr, MatrixOld(), true).count, 0);
  EXPECT_EQ(layerOutlineInCanvas(&doc, MatrixOld(), true).count, 0);  // no current layer
  DocumentLayer* layer = addBitmap(doc, &doc.master, 4, 6, 10, 8, "layer");
  doc.setCurrentLayer(layer);
  // Turned a quarter about the image centre (20, 15), moved by (1, 2):
  // image (x, y) goes to (35 - y + 1, x - 5 + 2), then the view doubles and
  // adds (10, 4).
  layer->frames[0].transform = LayerTransform{1, 2, 0, 90, 1, 1, 1};
  const View v = kViews[1];
  auto expected = [&](float x, float y) { return CanvasPoint{v.cx(36 - y), v.cy(x - 3)}; };
  const GrowArray<CanvasPoint> outline = layerOutlineInCanvas(&doc, v.matrix(), true);
  ASSERT_EQ(outline.count, 8);
  const float corners[8][2] = {{0, 0}, {40, 0}, {40, 30}, {0, 30},
                               {4, 6}, {10, 6}, {10, 8}, {4, 8}};
  for (int i = 0; i < 8; ++i) {
    const CanvasPoint e = expected(corners[i][0], corners[i][1]);
    expectPoint(outline[i], e.x, e.y, 1e-3f);
  }
  EXPECT_FALSE(outlineContentIsEmpty(outline, layer));
  EXPECT_EQ(layerOutlineInCanvas(&doc, v.matrix(), false).count, 4);
  // A detached current layer has no outline.
  DocumentLayer detached(GrowString("detached"));
  doc.currentLayer = &detached;
  EXPECT_EQ(layerOutlineInCanvas(&doc, v.matrix(), true).count, 0);
  // The master is outlined (a point at its origin).
  doc.setCurrentLayer(&doc.master);
  EXPECT_EQ(layerOutlineInCanvas(&doc, v.matrix(), true).count, 8);
}

// A layer scaled to 0, a huge transform and a point that is not a number are
// never hit and leave the flag alone.
TEST(LayerPickingTest, DegenerateTransformsAreNeverHit) {
  AppDocument doc(40, 30);
  DocumentLayer* layer = addBitmap(doc, &doc.master, 0, 0, 40, 30, "layer");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    LayerTransform t;
    float x, y;
  };
  const Case cases[] = {{"scale 0", {0, 0, 0, 0, 0, 1, 1}, 5, 5},
                        {"both scales 0", {0, 0, 0, 0, 0, 0, 1}, 20, 15},
                        {"offset 1e30", {1e30f, 1e30f, 0, 0, 1, 1, 1}, 5, 5},
                        {"scale 1e30", {0, 0, 0, 0, 1e30f, 1e30f, 1}, 5, 5},
                        {"scale 1e-30", {0, 0, 0, 33, 1e-30f, 1e-30f, 1}, 20, 15},
                        {"offset inf", {inf, 0, 0, 0, 1, 1, 1}, 5, 5},
                        {"NaN rotation", {0, 0, 0, nan, 1, 1, 1}, 5, 5},
                        {"NaN point", {}, nan, 5},
                        {"infinite point", {}, inf, -inf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layer->frames[0].transform = c.t;
    bool exact = true;
    EXPECT_FALSE(hitTestLayerAtPoint(layer, MatrixOld(), &exact, true, c.x, c.y));
    EXPECT_TRUE(exact);
    EXPECT_EQ(pickLayerAtPoint(&doc, doc.master.children, MatrixOld(), &exact, c.x, c.y), nullptr);
    EXPECT_TRUE(exact);
  }
  // A view that cannot be inverted.
  layer->frames[0].transform = LayerTransform();
  EXPECT_FALSE(hitTestLayerAtPoint(layer, viewMatrix(0, 5, 5), nullptr, false, 5, 5));
  // A singular group still lets the descent test its children.
  DocumentLayer* group = addGroup(&doc.master, "group");
  addBitmap(doc, group, 0, 0, 4, 4, "inner");
  group->frames[0].transform.scaleX = 0;
  bool exact = false;
  EXPECT_TRUE(hitTestLayerAtPoint(group, MatrixOld(), &exact, true, 2, 2));
  EXPECT_TRUE(exact);
}

// Picking reads pixels without rebuilding: after clicks on transparent space
// inside every box every compacted frame is still compact.
TEST(LayerPickingTest, PickingLeavesFramesCompact) {
  AppDocument doc(64, 48);
  for (int i = 0; i < 4; ++i) {
    DocumentLayer* layer = addBitmap(doc, &doc.master, 0, 0, 0, 0, "sparse");
    setPixel(layer, 2 + i, 2, 255);
    setPixel(layer, 60 - i, 44, 255);
  }
  DocumentLayer* group = addGroup(&doc.master);
  DocumentLayer* inner = addBitmap(doc, group, 30, 30, 31, 31, "inner");
  doc.setCurrentLayer(inner);
  inner->compactFrameImages();
  const float points[][2] = {{30.5f, 20.5f}, {10, 40}, {62, 46}};
  for (const auto& p : points) {
    bool exact = false;
    EXPECT_STREQ(nameOf(pickLayerAtPoint(&doc, doc.master.children, MatrixOld(), &exact, p[0],
                                         p[1])),
                 "sparse");
    EXPECT_FALSE(exact);
  }
  EXPECT_EQ(pickLayerAtPoint(&doc, doc.master.children, MatrixOld(), nullptr, 30.5f, 30.5f),
            inner);
  const GrowArray<DocumentLayer*> all = collectDescendants(doc.master.children);
  for (int i = 0; i < all.count; ++i) {
    auto* b = dynamic_cast<FrameImageDataBitmap*>(all[i]->frames[0].image);
    if (!b) continue;
    EXPECT_NE(b->compactImage, nullptr);
    EXPECT_EQ(b->fullImage, nullptr);
  }
}
