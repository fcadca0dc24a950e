// Layer edits of a document: new, copied, deleted, flipped, rescaled and
// baked layers, with their undo.
#include <gtest/gtest.h>

#include <string>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "tests/document/RenderTestSupport.h"
#include "support/DocumentDump.h"
#include "support/ImageTestSupport.h"
#include "support/StubEffect.h"

using qbtest::dumpDocument;
using qbtest::sameDump;
using qbtest::StubEffect;

namespace {

void expectUndoRedo(AppDocument& doc, const std::string& before, const std::string& after) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(doc.history.undo());
    EXPECT_TRUE(sameDump(before, dumpDocument(doc)));
    ASSERT_TRUE(doc.history.redo());
    EXPECT_TRUE(sameDump(after, dumpDocument(doc)));
  }
}

// A full-document bitmap layer with one opaque rectangle.
DocumentLayer* rectLayer(const AppDocument& doc, const char* name, int x0, int y0, int x1, int y1,
                         const qbtest::Samples& rgba) {
  return qbtest::bitmapLayer(qbtest::rectImage(doc.width, doc.height, x0, y0, x1, y1, rgba), name);
}

// The pixels of frame f of a baked layer.
IntImage pixelsOf(DocumentLayer* layer, int f) {
  auto* image = dynamic_cast<FrameImageDataBitmap*>(layer->frames[f].image);
  if (!image) return IntImage(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image->rebuildFullImage();
  return *image->fullImage;
}

void expectTransform(const LayerTransform& t, float ox, float oy, float sx, float sy) {
  EXPECT_FLOAT_EQ(t.offsetX, ox);
  EXPECT_FLOAT_EQ(t.offsetY, oy);
  EXPECT_FLOAT_EQ(t.scaleX, sx);
  EXPECT_FLOAT_EQ(t.scaleY, sy);
  EXPECT_FLOAT_EQ(t.offsetZ, 0.0f);
  EXPECT_FLOAT_EQ(t.scaleZ, 1.0f);
  EXPECT_FLOAT_EQ(t.rotation, 0.0f);
}

TEST(LayerEdits, NewBitmapLayersAtBothResolutions) {
  AppDocument doc(320, 240);
  ASSERT_EQ(doc.pixelWidth, 32);
  ASSERT_EQ(doc.pixelHeight, 24);
  const std::string empty = dumpDocument(doc);
  ASSERT_TRUE(doc.addNewBitmapLayer(true));
  DocumentLayer* pixel = doc.currentLayer;
  ASSERT_EQ(doc.master.children.count, 1);
  EXPECT_EQ(doc.master.children[0], pixel);
  EXPECT_STREQ(pixel->name.getCString(), "Layer");
  EXPECT_EQ(pixel->getImageSize().x, 32.0f);
  EXPECT_EQ(pixel->getImageSize().y, 24.0f);
  EXPECT_FALSE(pixel->frames[0].image->hasContent());
  EXPECT_TRUE(pixel->frames[0].keyTransform);
  expectTransform(pixel->frames[0].transform, 144, 108, 10, 10);
  // The 32 x 24 image lies over the whole document.
  const MatrixOld m = matrixFromTransform(pixel->transformAtFrame(0), pixel->getImageCenter());
  EXPECT_FLOAT_EQ(m.m[12], 0.0f);
  EXPECT_FLOAT_EQ(m.m[13], 0.0f);
  EXPECT_FLOAT_EQ(m.m[12] + m.m[0] * 32, 320.0f);
  EXPECT_FLOAT_EQ(m.m[13] + m.m[5] * 24, 240.0f);
  expectUndoRedo(doc, empty, dumpDocument(doc));

  const std::string one = dumpDocument(doc);
  ASSERT_TRUE(doc.addNewBitmapLayer(false));
  DocumentLayer* hd = doc.currentLayer;
  EXPECT_EQ(hd->getImageSize().x, 320.0f);
  EXPECT_EQ(hd->getImageSize().y, 240.0f);
  expectTransform(hd->frames[0].transform, 0, 0, 1, 1);
  EXPECT_EQ(doc.master.children[0], hd);  // above the pixel layer
  EXPECT_EQ(doc.history.undoList.count, 2);
  expectUndoRedo(doc, one, dumpDocument(doc));
}

TEST(LayerEdits, NewVectorLayerHasAnEmptyStrokedShape) {
  AppDocument doc(64, 64);
  doc.setFrameCount(3, false);
  const std::string before = dumpDocument(doc);
  ASSERT_TRUE(doc.addNewVectorLayer(LxRGBColor(255, 51, 0, 255)));
  DocumentLayer* layer = doc.currentLayer;
  EXPECT_EQ(layer->frames.count, 3);
  auto* image = dynamic_cast<FrameImageDataVector*>(layer->frames[0].image);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->shape.curves.empty());
  EXPECT_FALSE(image->shape.isFilled);
  EXPECT_TRUE(image->shape.hasStroke);
  EXPECT_FLOAT_EQ(image->shape.strokeWidth, 1.0f);
  EXPECT_DOUBLE_EQ(image->shape.strokeColor.r, 1.0);
  EXPECT_DOUBLE_EQ(image->shape.strokeColor.g, 0.2);
  EXPECT_DOUBLE_EQ(image->shape.fillColor.b, 0.0);
  EXPECT_DOUBLE_EQ(image->shape.fillColor.a, 1.0);
  for (float v : {image->boundsMin.x, image->boundsMin.y, image->boundsMax.x, image->boundsMax.y})
    EXPECT_EQ(v, 0.0f);
  expectUndoRedo(doc, before, dumpDocument(doc));
}

// A document with A (index 0) and B (index 1), B current.
struct TwoLayers {
  AppDocument doc{40, 20};
  DocumentLayer* A = rectLayer(doc, "A", 0, 0, 4, 4, {255, 0, 0, 255});
  DocumentLayer* B = rectLayer(doc, "B", 4, 4, 8, 8, {0, 255, 0, 255});
  TwoLayers() {
    doc.addLayer(A, GrowString("0"));
    doc.addLayer(B, GrowString("1"));
    doc.setCurrentLayer(B);
  }
};

TEST(LayerEdits, NewLayerGoesAboveTheCurrentLayer) {
  TwoLayers t;
  const std::string before = dumpDocument(t.doc);
  ASSERT_TRUE(t.doc.addNewBitmapLayer(false));
  ASSERT_EQ(t.doc.master.children.count, 3);
  EXPECT_EQ(t.doc.master.children[0], t.A);
  EXPECT_EQ(t.doc.master.children[1], t.doc.currentLayer);
  EXPECT_EQ(t.doc.master.children[2], t.B);
  EXPECT_EQ(t.doc.history.undoList.count, 1);
  expectUndoRedo(t.doc, before, dumpDocument(t.doc));
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_EQ(t.doc.master.children.count, 2);

  // The master current, or a detached current layer: on top.
  t.doc.setCurrentLayer(&t.doc.master);
  t.doc.addNewBitmapLayer(false);
  EXPECT_EQ(t.doc.master.children[0], t.doc.currentLayer);
  DocumentLayer detached(GrowString("detached"));
  t.doc.currentLayer = &detached;
  t.doc.addNewBitmapLayer(false);
  EXPECT_EQ(t.doc.master.children[0], t.doc.currentLayer);
  EXPECT_EQ(t.doc.master.children.count, 4);
}

TEST(LayerEdits, DuplicateGoesBelowAndKeepsTheCurrentLayer) {
  TwoLayers t;
  t.B->effects.add(new StubEffect());
  t.doc.setFrameCount(2, false);
  const std::string before = dumpDocument(t.doc);
  ASSERT_TRUE(t.doc.duplicateCurrentLayer());
  ASSERT_EQ(t.doc.master.children.count, 3);
  DocumentLayer* copy = t.doc.master.children[2];
  EXPECT_NE(copy, t.B);
  EXPECT_STREQ(copy->name.getCString(), "B");
  EXPECT_EQ(copy->effects.count, 1);
  EXPECT_EQ(copy->frames.count, 2);
  EXPECT_EQ(t.doc.currentLayer, t.B);
  EXPECT_EQ(t.doc.history.undoList.count, 1);
  expectUndoRedo(t.doc, before, dumpDocument(t.doc));

  // Neither the master nor no layer can be copied; nothing is recorded.
  for (DocumentLayer* current : {static_cast<DocumentLayer*>(&t.doc.master),
                                 static_cast<DocumentLayer*>(nullptr)}) {
    t.doc.currentLayer = current;
    const std::string now = dumpDocument(t.doc);
    EXPECT_FALSE(t.doc.duplicateCurrentLayer());
    EXPECT_TRUE(sameDump(now, dumpDocument(t.doc)));
    EXPECT_EQ(t.doc.history.undoList.count, 1);
  }
}

TEST(LayerEdits, DeleteTakesTheChildrenAndUndoBringsThemBack) {
  TwoLayers t;
  DocumentLayer* child = rectLayer(t.doc, "child", 1, 1, 2, 2, {0, 0, 255, 255});
  t.doc.addLayer(child, GrowString("1 0"));
  t.doc.setCurrentLayer(t.B);
  const std::string before = dumpDocument(t.doc);
  ASSERT_TRUE(t.doc.deleteCurrentLayer());
  ASSERT_EQ(t.doc.master.children.count, 1);
  EXPECT_EQ(t.doc.currentLayer, &t.doc.master);
  const std::string after = dumpDocument(t.doc);
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(t.doc)));
  EXPECT_EQ(t.doc.currentLayer, t.B);
  EXPECT_EQ(t.B->children.count, 1);
  ASSERT_TRUE(t.doc.history.redo());
  EXPECT_TRUE(sameDump(after, dumpDocument(t.doc)));
  ASSERT_TRUE(t.doc.history.undo());

  // A nested layer: its parent becomes current.
  t.doc.setCurrentLayer(child);
  ASSERT_TRUE(t.doc.deleteCurrentLayer());
  EXPECT_EQ(t.doc.currentLayer, t.B);
  // The master stays.
  t.doc.setCurrentLayer(&t.doc.master);
  const int entries = t.doc.history.undoList.count;
  EXPECT_FALSE(t.doc.deleteCurrentLayer());
  EXPECT_EQ(t.doc.currentLayer, &t.doc.master);
  EXPECT_EQ(t.doc.history.undoList.count, entries);
  t.doc.currentLayer = nullptr;
  EXPECT_FALSE(t.doc.deleteCurrentLayer());
}

TEST(LayerEdits, FlipTwiceGivesTheScaleBack) {
  TwoLayers t;
  t.doc.setFrameCount(3, false);
  t.doc.setCurrentFrame(2);
  const std::string before = dumpDocument(t.doc);
  t.doc.flipCurrentLayer(true, false);
  EXPECT_TRUE(t.B->frames[2].keyTransform);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleX, -1.0f);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleY, 1.0f);
  const std::string once = dumpDocument(t.doc);
  t.doc.flipCurrentLayer(true, true);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleY, -1.0f);
  t.doc.flipCurrentLayer(false, true);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleY, 1.0f);
  EXPECT_EQ(t.doc.currentLayer, t.B);
  EXPECT_EQ(t.doc.history.undoList.count, 3);
  ASSERT_TRUE(t.doc.history.undo());
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_TRUE(sameDump(once, dumpDocument(t.doc)));
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(t.doc)));

  // Without a current layer: nothing at all.
  t.doc.currentLayer = nullptr;
  t.doc.flipCurrentLayer(true, true);
  EXPECT_EQ(t.doc.history.undoList.count, 0);
}

TEST(LayerEdits, ScaleAroundPointKeepsTheAnchor) {
  AppDocument doc(40, 20);
  DocumentLayer* layer = rectLayer(doc, "L", 2, 2, 30, 12, {9, 9, 9, 255});
  doc.addLayer(layer, GrowString("0"));
  struct Case {
    float scale[3];
    float anchor[3];
  } cases[] = {{{2, 2, 1}, {10, 10, 0}}, {{0.5f, 3, 1}, {0, 0, 0}}, {{-1, 1, 1}, {25, 4, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale[0]);
    const MatrixOld before = matrixFromTransform(layer->transformAtFrame(-1), layer->getImageCenter());
    layer->setScaleAroundPoint(c.scale, c.anchor);
    const LayerTransform t = layer->transformAtFrame(-1);
    EXPECT_FLOAT_EQ(t.scaleX, c.scale[0]);
    EXPECT_FLOAT_EQ(t.scaleY, c.scale[1]);
    const MatrixOld after = matrixFromTransform(t, layer->getImageCenter());
    const float ax = c.anchor[0], ay = c.anchor[1];
    EXPECT_NEAR(after.m[12] + after.m[0] * ax + after.m[4] * ay,
                before.m[12] + before.m[0] * ax + before.m[4] * ay, 1e-4);
    EXPECT_NEAR(after.m[13] + after.m[1] * ax + after.m[5] * ay,
                before.m[13] + before.m[1] * ax + before.m[5] * ay, 1e-4);
  }
  EXPECT_EQ(doc.history.undoList.count, 0);  // callers record
}

TEST(LayerEdits, ScaleAroundPointFromIdentity) {
  AppDocument doc(40, 20);
  DocumentLayer* layer = rectLayer(doc, "L", 0, 0, 40, 20, {9, 9, 9, 255});
  doc.addLayer(layer, GrowString("0"));
  const float scale[3] = {2, 2, 1};
  const float anchor[3] = {10, 10, 0};
  layer->setScaleAroundPoint(scale, anchor);
  const MatrixOld m = matrixFromTransform(layer->transformAtFrame(-1), layer->getImageCenter());
  EXPECT_NEAR(m.m[12] + m.m[0] * 10, 10.0f, 1e-4);
  EXPECT_NEAR(m.m[13] + m.m[5] * 10, 10.0f, 1e-4);
  EXPECT_FLOAT_EQ(m.m[0], 2.0f);
}

TEST(LayerEdits, CopyLayerEffectsAppendsCopiesToTheDestination) {
  TwoLayers t;
  auto* effect = new StubEffect();
  effect->setKeyframe(1, true, {});
  t.A->effects.add(effect);
  t.B->effects.add(new StubEffect());
  t.doc.copyLayerEffects(t.B, t.A);
  ASSERT_EQ(t.B->effects.count, 2);
  EXPECT_NE(t.B->effects[1], effect);
  EXPECT_EQ(t.B->effects[1]->keyframes.size(), 2u);
  EXPECT_EQ(t.A->effects.count, 1);
}

}  // namespace
