// Layer edits of a document: new, copied, deleted, flipped, rescaled and
// baked layers, with their undo.
#include <gtest/gtest.h>

#include <string>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "tests/document/render/RenderTestSupport.h"
#include "support/DocumentDump.h"
#include "tests/document/DocumentEditTestSupport.h"
#include "support/ImageTestSupport.h"
#include "support/StubEffect.h"

using qbtest::dumpDocument;
using qbtest::expectUndoRedo;
using qbtest::sameDump;
using qbtest::StubEffect;

namespace {

// A full-document bitmap layer with one opaque rectangle.
DocumentLayer* rectLayer(const AppDocument& doc, const char* name, int x0, int y0, int x1, int y1,
                         const qbtest::Samples& rgba) {
  // The rectangle image is doc.width by doc.height, so the rectangle's corners are given in
  // document units rather than in pixel-resolution pixels.
  return qbtest::bitmapLayer(qbtest::rectImage(doc.width, doc.height, x0, y0, x1, y1, rgba), name);
}

// The pixels of frame f of a baked layer.
IntImage pixelsOf(DocumentLayer* layer, int f) {
  // dynamic_cast yields null both for a frame with no image of its own and for a non-bitmap image,
  // so such frames come back as a 0 x 0 image instead of failing.
  auto* image = dynamic_cast<FrameImageDataBitmap*>(layer->frames[f].image);
  if (!image) return IntImage(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // fullImage is read only after rebuildFullImage. The returned IntImage is a value copy, so later
  // edits to the layer do not change what the test holds.
  image->rebuildFullImage();
  return *image->fullImage;
}

// Only the X/Y offset and scale vary between callers. The Z offset, Z scale and rotation are
// required to stay at their neutral values (0, 1 and 0).
void expectTransform(const LayerTransform& t, float ox, float oy, float sx, float sy) {
  EXPECT_FLOAT_EQ(t.offsetX, ox);
  EXPECT_FLOAT_EQ(t.offsetY, oy);
  EXPECT_FLOAT_EQ(t.scaleX, sx);
  EXPECT_FLOAT_EQ(t.scaleY, sy);
  EXPECT_FLOAT_EQ(t.offsetZ, 0.0f);
  EXPECT_FLOAT_EQ(t.scaleZ, 1.0f);
  EXPECT_FLOAT_EQ(t.rotation, 0.0f);
}

// A 320 x 240 document has a 32 x 24 pixel resolution. addNewBitmapLayer(true) makes a layer at
// that resolution, and false makes one at the document's full size.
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
  // m[12] and m[13] hold the translation and m[0] and m[5] the scales. With offset 144, pivot 16
  // and scale 10, the translation is 144 + 16 - 10 * 16 = 0.
  EXPECT_FLOAT_EQ(m.m[12], 0.0f);
  EXPECT_FLOAT_EQ(m.m[13], 0.0f);
  // The far corner lands at 0 + 10 * 32 = 320 and 0 + 10 * 24 = 240, so the scaled pixel image
  // covers the document exactly.
  EXPECT_FLOAT_EQ(m.m[12] + m.m[0] * 32, 320.0f);
  EXPECT_FLOAT_EQ(m.m[13] + m.m[5] * 24, 240.0f);
  expectUndoRedo(doc, empty, dumpDocument(doc));

  // Redo makes the new layer current the way the panels do, which compacts
  // the others: start from that state.
  pixel->compactFrameImages();
  // Without the compaction above, this dump would differ from the state that redo restores, and
  // the later undo/redo comparison would fail.
  const std::string one = dumpDocument(doc);
  ASSERT_TRUE(doc.addNewBitmapLayer(false));
  DocumentLayer* hd = doc.currentLayer;
  EXPECT_EQ(hd->getImageSize().x, 320.0f);
  EXPECT_EQ(hd->getImageSize().y, 240.0f);
  // A full-resolution layer already matches the document size, so its frame-0 transform is the
  // identity.
  expectTransform(hd->frames[0].transform, 0, 0, 1, 1);
  // Index 0 is the top of the stack, so the new layer sits above the pixel layer that was current.
  EXPECT_EQ(doc.master.children[0], hd);  // above the pixel layer
  // Each new layer adds exactly one undo entry.
  EXPECT_EQ(doc.history.undoList.count, 2);
  expectUndoRedo(doc, one, dumpDocument(doc));
}

TEST(LayerEdits, NewVectorLayerHasAnEmptyStrokedShape) {
  AppDocument doc(64, 64);
  // The frame count is set first so that the new vector layer is expected to have three frames.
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
  // Colour channels are stored as fractions of 255, so 255 becomes 1.0 and 51 / 255 becomes 0.2.
  EXPECT_DOUBLE_EQ(image->shape.strokeColor.r, 1.0);
  EXPECT_DOUBLE_EQ(image->shape.strokeColor.g, 0.2);
  EXPECT_DOUBLE_EQ(image->shape.fillColor.b, 0.0);
  EXPECT_DOUBLE_EQ(image->shape.fillColor.a, 1.0);
  // An empty shape has all four bounds at zero.
  for (float v : {image->boundsMin.x, image->boundsMin.y, image->boundsMax.x, image->boundsMax.y})
    EXPECT_EQ(v, 0.0f);
  expectUndoRedo(doc, before, dumpDocument(doc));
}

// A document with A (index 0) and B (index 1), B current.
struct TwoLayers {
  // doc is declared before A and B, so it is constructed first and rectLayer can read its width
  // and height.
  AppDocument doc{40, 20};
  DocumentLayer* A = rectLayer(doc, "A", 0, 0, 4, 4, {255, 0, 0, 255});
  DocumentLayer* B = rectLayer(doc, "B", 4, 4, 8, 8, {0, 255, 0, 255});
  TwoLayers() {
    // The path string lists child indices from the master, separated by spaces. "0" is the first
    // child, and "1 0" is the first child of the second child.
    doc.addLayer(A, GrowString("0"));
    doc.addLayer(B, GrowString("1"));
    doc.setCurrentLayer(B);
  }
};

TEST(LayerEdits, NewLayerGoesAboveTheCurrentLayer) {
  TwoLayers t;
  const std::string before = dumpDocument(t.doc);
  // B is current at index 1, so the new layer takes index 1 and pushes B down to index 2.
  ASSERT_TRUE(t.doc.addNewBitmapLayer(false));
  ASSERT_EQ(t.doc.master.children.count, 3);
  EXPECT_EQ(t.doc.master.children[0], t.A);
  EXPECT_EQ(t.doc.master.children[1], t.doc.currentLayer);
  EXPECT_EQ(t.doc.master.children[2], t.B);
  EXPECT_EQ(t.doc.history.undoList.count, 1);
  expectUndoRedo(t.doc, before, dumpDocument(t.doc));
  // The addition is undone so that the cases below start again from A and B alone.
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_EQ(t.doc.master.children.count, 2);

  // The master current, or a detached current layer: on top.
  t.doc.setCurrentLayer(&t.doc.master);
  // With the master current there is no sibling to go above, so the layer goes to index 0.
  t.doc.addNewBitmapLayer(false);
  EXPECT_EQ(t.doc.master.children[0], t.doc.currentLayer);
  DocumentLayer detached(GrowString("detached"));
  t.doc.currentLayer = &detached;
  // A current layer that is not in the tree also sends the new layer to the top.
  t.doc.addNewBitmapLayer(false);
  EXPECT_EQ(t.doc.master.children[0], t.doc.currentLayer);
  // The count of four is A, B and the two layers added since the undo.
  EXPECT_EQ(t.doc.master.children.count, 4);
}

TEST(LayerEdits, DuplicateGoesBelowAndKeepsTheCurrentLayer) {
  TwoLayers t;
  t.B->effects.add(new StubEffect());
  t.doc.setFrameCount(2, false);
  const std::string before = dumpDocument(t.doc);
  // The copy takes index 2, directly below B, and keeps B's name, its one effect and both frames.
  // B stays current.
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
    // Each refusal leaves the dump unchanged and keeps the single undo entry from the copy above.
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
  // child is added under B, so deleting B must also remove child from the tree.
  t.doc.addLayer(child, GrowString("1 0"));
  t.doc.setCurrentLayer(t.B);
  const std::string before = dumpDocument(t.doc);
  // Only A remains at the top level, and the master becomes current.
  ASSERT_TRUE(t.doc.deleteCurrentLayer());
  ASSERT_EQ(t.doc.master.children.count, 1);
  EXPECT_EQ(t.doc.currentLayer, &t.doc.master);
  const std::string after = dumpDocument(t.doc);
  // Undo restores B together with its child, and B becomes current again.
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(t.doc)));
  EXPECT_EQ(t.doc.currentLayer, t.B);
  EXPECT_EQ(t.B->children.count, 1);
  ASSERT_TRUE(t.doc.history.redo());
  EXPECT_TRUE(sameDump(after, dumpDocument(t.doc)));
  // This undo restores the tree so that the nested case below starts with child present.
  ASSERT_TRUE(t.doc.history.undo());

  // A nested layer: its parent becomes current.
  t.doc.setCurrentLayer(child);
  // Deleting the nested child leaves its parent B current.
  ASSERT_TRUE(t.doc.deleteCurrentLayer());
  EXPECT_EQ(t.doc.currentLayer, t.B);
  // The master stays.
  t.doc.setCurrentLayer(&t.doc.master);
  const int entries = t.doc.history.undoList.count;
  // Deleting the master is refused: the current layer and the undo list stay as they were.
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
  // The flip is written on the current frame, 2, as a new transform key. Flipping X negates scaleX
  // from 1 to -1.
  t.doc.flipCurrentLayer(true, false);
  EXPECT_TRUE(t.B->frames[2].keyTransform);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleX, -1.0f);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleY, 1.0f);
  const std::string once = dumpDocument(t.doc);
  // Flipping both axes gives scaleX -1 to 1 and scaleY 1 to -1. The next flip, on Y only, brings
  // scaleY back to 1.
  t.doc.flipCurrentLayer(true, true);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleY, -1.0f);
  t.doc.flipCurrentLayer(false, true);
  EXPECT_FLOAT_EQ(t.B->frames[2].transform.scaleY, 1.0f);
  EXPECT_EQ(t.doc.currentLayer, t.B);
  // Each flip records its own undo entry, so three undos are needed to get back to the first dump.
  EXPECT_EQ(t.doc.history.undoList.count, 3);
  ASSERT_TRUE(t.doc.history.undo());
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_TRUE(sameDump(once, dumpDocument(t.doc)));
  ASSERT_TRUE(t.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(t.doc)));

  // Without a current layer: nothing at all.
  t.doc.currentLayer = nullptr;
  // The three undos above left the undo list empty, so a count of 0 shows that no entry was added.
  t.doc.flipCurrentLayer(true, true);
  EXPECT_EQ(t.doc.history.undoList.count, 0);
}

TEST(LayerEdits, ScaleAroundPointKeepsTheAnchor) {
  AppDocument doc(40, 20);
  DocumentLayer* layer = rectLayer(doc, "L", 2, 2, 30, 12, {9, 9, 9, 255});
  doc.addLayer(layer, GrowString("0"));
  // The cases are a uniform enlargement, a non-uniform scale about the origin, and a mirror in X.
  struct Case {
    float scale[3];
    float anchor[3];
  } cases[] = {{{2, 2, 1}, {10, 10, 0}}, {{0.5f, 3, 1}, {0, 0, 0}}, {{-1, 1, 1}, {25, 4, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale[0]);
    // Frame -1 asks for the transform at the layer's current frame.
    const MatrixOld before = matrixFromTransform(layer->transformAtFrame(-1), layer->getImageCenter());
    layer->setScaleAroundPoint(c.scale, c.anchor);
    const LayerTransform t = layer->transformAtFrame(-1);
    EXPECT_FLOAT_EQ(t.scaleX, c.scale[0]);
    EXPECT_FLOAT_EQ(t.scaleY, c.scale[1]);
    const MatrixOld after = matrixFromTransform(t, layer->getImageCenter());
    const float ax = c.anchor[0], ay = c.anchor[1];
    // Each side maps the anchor (ax, ay) through its matrix. A document position that does not
    // change is the condition that the anchor stays put.
    EXPECT_NEAR(after.m[12] + after.m[0] * ax + after.m[4] * ay,
                before.m[12] + before.m[0] * ax + before.m[4] * ay, 1e-4);
    EXPECT_NEAR(after.m[13] + after.m[1] * ax + after.m[5] * ay,
                before.m[13] + before.m[1] * ax + before.m[5] * ay, 1e-4);
  }
  // setScaleAroundPoint itself adds no undo entry.
  EXPECT_EQ(doc.history.undoList.count, 0);  // callers record
}

TEST(LayerEdits, ScaleAroundPointFromIdentity) {
  AppDocument doc(40, 20);
  DocumentLayer* layer = rectLayer(doc, "L", 0, 0, 40, 20, {9, 9, 9, 255});
  doc.addLayer(layer, GrowString("0"));
  const float scale[3] = {2, 2, 1};
  const float anchor[3] = {10, 10, 0};
  // The layer starts at the identity, since the image already has the document size.
  layer->setScaleAroundPoint(scale, anchor);
  const MatrixOld m = matrixFromTransform(layer->transformAtFrame(-1), layer->getImageCenter());
  // Scaling by 2 about 10 gives a translation of 10 - 2 * 10 = -10, so the anchor maps to -10 + 2
  // * 10 = 10.
  EXPECT_NEAR(m.m[12] + m.m[0] * 10, 10.0f, 1e-4);
  EXPECT_NEAR(m.m[13] + m.m[5] * 10, 10.0f, 1e-4);
  EXPECT_FLOAT_EQ(m.m[0], 2.0f);
}

TEST(LayerEdits, CopyLayerEffectsAppendsCopiesToTheDestination) {
  TwoLayers t;
  auto* effect = new StubEffect();
  // A StubEffect starts with keyframe 0, so adding frame 1 gives it two keyframes.
  effect->setKeyframe(1, true, {});
  t.A->effects.add(effect);
  t.B->effects.add(new StubEffect());
  // The destination comes first: B receives a copy of A's effect after its own, and A keeps its
  // single effect.
  t.doc.copyLayerEffects(t.B, t.A);
  ASSERT_EQ(t.B->effects.count, 2);
  // The appended effect is a different object but has the same two keyframes.
  EXPECT_NE(t.B->effects[1], effect);
  EXPECT_EQ(t.B->effects[1]->keyframes.size(), 2u);
  EXPECT_EQ(t.A->effects.count, 1);
}

// A layer of `frames` per-frame images, frame f with the left half in
// (50 f, 0, 0) and the right half transparent.
DocumentLayer* animatedLayer(AppDocument& doc, const char* name, int frames) {
  // Frame 0 keeps this black rectangle, which matches the colour (50 * 0, 0, 0) used for the other
  // frames.
  DocumentLayer* layer = rectLayer(doc, name, 0, 0, doc.width / 2, doc.height, {0, 0, 0, 255});
  doc.addLayer(layer, GrowString("0"));
  doc.setFrameCount(frames, false);
  layer->setPerFrameImages(true, true);
  for (int f = 1; f < frames; ++f) {
    const IntImage pixels =
        qbtest::rectImage(doc.width, doc.height, 0, 0, doc.width / 2, doc.height, {50 * f, 0, 0, 255});
    // The layer owns its frame images, so the old image is deleted before the new one replaces it.
    delete layer->frames[f].image;
    layer->frames[f].image = new FrameImageDataBitmap(&pixels);
  }
  return layer;
}

TEST(LayerBake, WithoutEffectsKeepsOpacityAndEffectsOnTheLayer) {
  AppDocument doc(40, 20);
  // The document of 40 x 20 units has a 32 x 16 pixel resolution, so one pixel covers 1.25 units.
  ASSERT_EQ(doc.pixelWidth, 32);
  ASSERT_EQ(doc.pixelHeight, 16);
  DocumentLayer* layer = animatedLayer(doc, "Walk", 3);
  layer->opacity = 0.5f;
  layer->effects.add(new qbtest::MarkEffect());
  layer->parentMasked = true;
  layer->fxToChildren = false;
  doc.setCurrentFrame(1);
  const std::string before = dumpDocument(doc);

  // The arguments are the layer, whether to bake effects in, and whether to include descendants.
  // Here effects are left out, so the opacity and a copy of the effect stay on the baked layer.
  DocumentLayer* baked = doc.bakeLayer(layer, false, true);
  ASSERT_NE(baked, nullptr);
  EXPECT_EQ(doc.currentLayer, baked);
  ASSERT_EQ(doc.master.children.count, 1);
  // The baked layer takes the original's place at index 0 and becomes current.
  EXPECT_EQ(doc.master.children[0], baked);
  EXPECT_STREQ(baked->name.getCString(), "Walk");
  EXPECT_FLOAT_EQ(baked->opacity, 0.5f);
  EXPECT_FLOAT_EQ(layer->opacity, 0.5f);
  ASSERT_EQ(baked->effects.count, 1);
  EXPECT_NE(baked->effects[0], layer->effects[0]);
  EXPECT_TRUE(baked->parentMasked);
  EXPECT_FALSE(baked->fxToChildren);
  EXPECT_TRUE(baked->perFrameImages);
  EXPECT_EQ(baked->currentFrame, 1);
  ASSERT_EQ(baked->frames.count, 3);
  // The transform is offset 4, 2 at scale 1.25. About the pixel centre (16, 8) the translation is
  // 4 + 16 - 1.25 * 16 = 0, and 1.25 * 32 = 40 units wide.
  expectTransform(baked->frames[0].transform, 4, 2, 1.25f, 1.25f);
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(baked->frames[f].keyImage);
    // Every frame is an image key, but only frame 0 is a transform key.
    EXPECT_EQ(baked->frames[f].keyTransform, f == 0);
    const IntImage pixels = pixelsOf(baked, f);
    ASSERT_EQ(pixels.width, 32);
    ASSERT_EQ(pixels.height, 16);
    // Full opacity, no effect (the mark would invert the colour).
    EXPECT_EQ(qbtest::samplesAt(pixels, 0, 0), (qbtest::Samples{50 * f, 0, 0, 255}));
    EXPECT_EQ(qbtest::samplesAt(pixels, 15, 15), (qbtest::Samples{50 * f, 0, 0, 255}));
    // The left half is 20 units, or 16 pixels, so pixel 16 is the first transparent one.
    EXPECT_EQ(qbtest::samplesAt(pixels, 16, 0), (qbtest::Samples{0, 0, 0, 0}));
  }
  // The bake is recorded as a single undo entry.
  EXPECT_EQ(doc.history.undoList.count, 1);
  expectUndoRedo(doc, before, dumpDocument(doc));
}

TEST(LayerBake, WithEffectsBakesThemIn) {
  AppDocument doc(40, 20);
  DocumentLayer* layer = animatedLayer(doc, "L", 1);
  layer->opacity = 0.5f;
  layer->effects.add(new qbtest::MarkEffect());
  // With effects baked in, the opacity and the effect go into the pixels. The baked layer ends
  // with opacity 1 and no effects, and with one frame it is not per-frame.
  DocumentLayer* baked = doc.bakeLayer(layer, true, true);
  ASSERT_NE(baked, nullptr);
  EXPECT_EQ(baked->effects.count, 0);
  EXPECT_FLOAT_EQ(baked->opacity, 1.0f);
  EXPECT_FALSE(baked->perFrameImages);
  const IntImage pixels = pixelsOf(baked, 0);
  // Inverted by the effect, then at half opacity.
  EXPECT_EQ(qbtest::samplesAt(pixels, 5, 5)[0], 255);
  EXPECT_LT(qbtest::samplesAt(pixels, 5, 5)[3], 255);
  // A null layer and the master are both refused, and the undo count stays at the one bake.
  EXPECT_EQ(doc.bakeLayer(nullptr, true, true), nullptr);
  EXPECT_EQ(doc.bakeLayer(&doc.master, true, true), nullptr);
  EXPECT_EQ(doc.history.undoList.count, 1);
}

TEST(LayerBake, ResolutionTakesTheChildrenInTransformKeepsThem) {
  for (bool withDescendants : {true, false}) {
    SCOPED_TRACE(withDescendants);
    AppDocument doc(40, 20);
    DocumentLayer* parent = rectLayer(doc, "P", 0, 0, 10, 10, {255, 0, 0, 255});
    DocumentLayer* c1 = rectLayer(doc, "c1", 20, 0, 30, 10, {0, 255, 0, 255});
    DocumentLayer* c2 = rectLayer(doc, "c2", 30, 10, 40, 20, {0, 0, 255, 255});
    doc.addLayer(parent, GrowString("0"));
    doc.addLayer(c1, GrowString("0 0"));
    doc.addLayer(c2, GrowString("0 1"));
    const std::string before = dumpDocument(doc);
    // In pixels the parent covers 0..8, c1 covers x 16..24 and c2 covers x 24..32, y 8..16. The
    // sampled points 2, 18 and 28 fall in each of these.
    DocumentLayer* baked = doc.bakeLayer(parent, false, withDescendants);
    ASSERT_EQ(doc.master.children.count, 1);
    EXPECT_EQ(doc.master.children[0], baked);
    const IntImage pixels = pixelsOf(baked, 0);
    EXPECT_EQ(qbtest::samplesAt(pixels, 2, 2), (qbtest::Samples{255, 0, 0, 255}));
    if (withDescendants) {
      EXPECT_EQ(baked->children.count, 0);
      EXPECT_EQ(qbtest::samplesAt(pixels, 18, 2), (qbtest::Samples{0, 255, 0, 255}));
      EXPECT_EQ(qbtest::samplesAt(pixels, 28, 12), (qbtest::Samples{0, 0, 255, 255}));
    } else {
      // Without descendants the children move, in their order, to the baked layer and are not
      // drawn into its image.
      ASSERT_EQ(baked->children.count, 2);
      EXPECT_EQ(baked->children[0], c1);
      EXPECT_EQ(baked->children[1], c2);
      EXPECT_EQ(qbtest::samplesAt(pixels, 18, 2), (qbtest::Samples{0, 0, 0, 0}));
    }
    // In either case the original parent is left with no children.
    EXPECT_EQ(parent->children.count, 0);
    expectUndoRedo(doc, before, dumpDocument(doc));
  }
}

TEST(LayerBake, HiddenAndReferenceLayersKeepTheirPixels) {
  AppDocument doc(40, 20);
  DocumentLayer* hiddenAt1 = animatedLayer(doc, "blink", 2);
  // The visibility key at frame 1 hides the layer from frame 1 onwards.
  hiddenAt1->frames[1].keyVisibility = true;
  hiddenAt1->frames[1].visible = false;
  DocumentLayer* group = rectLayer(doc, "group", 0, 0, 1, 1, {0, 0, 0, 0});
  group->frames[0].visible = false;
  group->opacity = 0.5f;
  // The group is hidden, half transparent and has an effect. Baking a layer inside it must ignore
  // all three.
  group->effects.add(new qbtest::MarkEffect());
  doc.addLayer(group, GrowString("1"));
  DocumentLayer* inside = rectLayer(doc, "inside", 0, 0, 40, 20, {0, 100, 0, 255});
  inside->parentMasked = true;  // the group draws nothing to mask with
  doc.addLayer(inside, GrowString("1 0"));
  DocumentLayer* reference = rectLayer(doc, "ref", 0, 0, 40, 20, {0, 0, 100, 255});
  reference->reference = true;
  doc.addLayer(reference, GrowString("2"));

  // Frame 1's pixels (50, 0, 0) are baked even though that frame is hidden, and the visibility key
  // carries over.
  DocumentLayer* blink = doc.bakeLayer(hiddenAt1, false, true);
  EXPECT_EQ(qbtest::samplesAt(pixelsOf(blink, 1), 0, 0), (qbtest::Samples{50, 0, 0, 255}));
  EXPECT_TRUE(blink->frames[1].keyVisibility);
  EXPECT_FALSE(blink->visibilityInForce(1));
  EXPECT_TRUE(blink->visibilityInForce(0));

  // Even with effects baked in, the group's hidden state, opacity and effect leave inside's green
  // unchanged.
  DocumentLayer* bakedInside = doc.bakeLayer(inside, true, true);
  EXPECT_EQ(qbtest::samplesAt(pixelsOf(bakedInside, 0), 9, 9), (qbtest::Samples{0, 100, 0, 255}));

  // A reference layer bakes its pixels, and the baked layer stays a reference layer.
  DocumentLayer* bakedReference = doc.bakeLayer(reference, false, true);
  EXPECT_EQ(qbtest::samplesAt(pixelsOf(bakedReference, 0), 9, 9),
            (qbtest::Samples{0, 0, 100, 255}));
  EXPECT_TRUE(bakedReference->reference);
}

TEST(LayerBake, ProjectResolutionIsOneUndoEntry) {
  AppDocument doc(320, 240);
  DocumentLayer* group = rectLayer(doc, "group", 0, 0, 1, 1, {0, 0, 0, 0});
  group->opacity = 0.5f;
  doc.addLayer(group, GrowString("0"));
  DocumentLayer* child = rectLayer(doc, "child", 0, 0, 160, 240, {200, 10, 10, 255});
  doc.addLayer(child, GrowString("0 0"));
  DocumentLayer* top = rectLayer(doc, "top", 160, 0, 320, 120, {10, 10, 200, 255});
  // top is added at path "0" after the group, so it takes index 0 and the group moves to index 1.
  doc.addLayer(top, GrowString("0"));
  doc.history.beginGroup();
  doc.history.endGroup();  // an earlier entry, to see that one undo suffices
  const std::string before = dumpDocument(doc);

  // The whole project moves to the 32 x 24 pixel resolution. Every layer is rebaked with an
  // identity transform and an image 32 pixels wide.
  doc.bakeProjectResolution(false);
  EXPECT_EQ(doc.width, 32);
  EXPECT_EQ(doc.height, 24);
  ASSERT_EQ(doc.master.children.count, 2);
  DocumentLayer* bakedTop = doc.master.children[0];
  DocumentLayer* bakedGroup = doc.master.children[1];
  ASSERT_EQ(bakedGroup->children.count, 1);
  DocumentLayer* bakedChild = bakedGroup->children[0];
  for (DocumentLayer* l : {bakedTop, bakedGroup, bakedChild}) {
    SCOPED_TRACE(l->name.getCString());
    expectTransform(l->frames[0].transform, 0, 0, 1, 1);
    EXPECT_EQ(pixelsOf(l, 0).width, 32);
  }
  EXPECT_EQ(doc.currentLayer, bakedChild);  // the last baked
  EXPECT_FLOAT_EQ(bakedGroup->opacity, 0.5f);
  // The child keeps its own alpha: the group's opacity applies once, later.
  EXPECT_EQ(qbtest::samplesAt(pixelsOf(bakedChild, 0), 3, 3), (qbtest::Samples{200, 10, 10, 255}));
  // top covers document x 160..320, y 0..120, which is pixels 16..32 and 0..12, so pixel (20, 3)
  // is inside it.
  EXPECT_EQ(qbtest::samplesAt(pixelsOf(bakedTop, 0), 20, 3), (qbtest::Samples{10, 10, 200, 255}));
  // The earlier group entry plus one entry for the whole bake give two, so a single undo reverts
  // it.
  EXPECT_EQ(doc.history.undoList.count, 2);
  expectUndoRedo(doc, before, dumpDocument(doc));
}

TEST(LayerBake, IsolatedRenderMatchesPlainRenderUnderNeutralAncestors) {
  AppDocument doc(40, 20);
  DocumentLayer* group = rectLayer(doc, "group", 0, 0, 1, 1, {0, 0, 0, 0});
  doc.addLayer(group, GrowString("0"));
  DocumentLayer* layer = rectLayer(doc, "layer", 3, 2, 30, 17, {90, 140, 30, 200});
  layer->opacity = 0.7f;
  layer->blendMode = 1;
  layer->effects.add(new qbtest::MarkEffect());
  doc.addLayer(layer, GrowString("0 0"));
  doc.addLayer(rectLayer(doc, "child", 10, 0, 40, 10, {250, 0, 90, 255}), GrowString("0 0 0"));
  doc.addLayer(rectLayer(doc, "sibling", 0, 0, 40, 20, {1, 2, 3, 255}), GrowString("0 1"));
  // The same parameters serve every render below.
  DocumentLayersManager::DocumentParameters parameters = qbtest::parametersOf(doc);
  for (bool effects : {false, true}) {
    for (bool descendants : {false, true}) {
      SCOPED_TRACE(testing::Message() << effects << descendants);
      IntImage plain(32, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
      IntImage isolated(32, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
      // The last argument chooses the isolated render. The group is fully transparent and has no
      // opacity or effect, so both renders must match for all four combinations.
      doc.renderImage(&plain, descendants, effects, parameters, {0, 0.0f}, layer, false);
      doc.renderImage(&isolated, descendants, effects, parameters, {0, 0.0f}, layer, true);
      EXPECT_TRUE(qbtest::sameImage(plain, isolated));
    }
  }
  // Hidden, the plain render loses the layer; the isolated one keeps it.
  layer->frames[0].visible = false;
  // The layer covers document x 3..30, y 2..17, about pixels 2..24 and 1..13, so pixel (10, 8)
  // lies on it.
  IntImage isolated(32, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  doc.renderImage(&isolated, true, false, parameters, {0, 0.0f}, layer, true);
  EXPECT_NE(qbtest::samplesAt(isolated, 10, 8)[3], 0);
}

}  // namespace
