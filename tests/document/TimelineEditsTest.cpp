// The document's timeline edits: frame count, insert, delete, duplicate and
// key toggles, with their undo.
#include <gtest/gtest.h>

#include <string>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTree.h"
#include "support/DocumentDump.h"
#include "tests/document/DocumentEditTestSupport.h"
#include "support/ImageTestSupport.h"
#include "support/StubEffect.h"
#include "support/StubFrameImage.h"

using qbtest::dumpDocument;
using qbtest::expectUndoRedo;
using qbtest::sameDump;
using qbtest::StubEffect;
using qbtest::StubFrameImage;

namespace {

// A document with the master over A and B (b1 below B), every layer with
// `frames` records, each frame of A an image key of its own tag.
struct Timeline {
  AppDocument doc{40, 20};
  DocumentLayer* A = new DocumentLayer(new StubFrameImage(FrameImageData::TYPE_BITMAP, 100),
                                       GrowString("A"));
  DocumentLayer* B = new DocumentLayer(new StubFrameImage(FrameImageData::TYPE_BITMAP, 200),
                                       GrowString("B"));
  DocumentLayer* b1 = new DocumentLayer(new StubFrameImage(FrameImageData::TYPE_BITMAP, 300),
                                        GrowString("b1"));
  explicit Timeline(int frames) {
    doc.addLayer(A, GrowString("0"));
    doc.addLayer(B, GrowString("1"));
    doc.addLayer(b1, GrowString("1 0"));
    doc.frameCount = frames;
    doc.bringLayersToFrameCount();
    for (int f = 1; f < frames; ++f) {
      A->frames[f].keyImage = true;
      A->frames[f].image = new StubFrameImage(FrameImageData::TYPE_BITMAP, 100 + f);
    }
    doc.setCurrentLayer(B);
  }
  void expectCounts(int n) {
    EXPECT_EQ(doc.frameCount, n);
    const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&doc.master);
    for (int i = 0; i < all.count; ++i) EXPECT_EQ(all[i]->frames.count, n) << i;
  }
};

int tagAt(const DocumentLayer* layer, int frame) {
  auto* stub = dynamic_cast<const StubFrameImage*>(layer->frames[frame].image);
  return stub ? stub->tag : -1;
}

TEST(TimelineEdits, InsertFrameGrowsEveryLayer) {
  struct Case {
    int frames, index, expected;
  } cases[] = {{3, 2, 4}, {3, 7, 8}, {3, -1, 4}, {1, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Timeline t(c.frames);
    t.doc.setCurrentFrame(1 < c.frames ? 1 : 0);
    const int current = t.doc.currentFrame;
    const std::string before = dumpDocument(t.doc);
    t.doc.insertFrame(c.index);
    t.expectCounts(c.expected);
    EXPECT_EQ(t.doc.currentFrame, current);
    EXPECT_EQ(t.doc.history.undoList.count, 1);
    if (c.index > 0 && c.index < c.frames) {
      // A default record at index; the old one moved up.
      const LayerFrame& added = t.A->frames[c.index];
      EXPECT_FALSE(added.keyTransform || added.keyVisibility || added.keyImage);
      EXPECT_EQ(added.image, nullptr);
      EXPECT_EQ(tagAt(t.A, c.index + 1), 100 + c.index);
    }
    expectUndoRedo(t.doc, before, dumpDocument(t.doc));
  }
}

TEST(TimelineEdits, DeleteFrameClampsTheCurrentFrame) {
  struct Case {
    int frames, current, index, expectedFrames, expectedCurrent;
  } cases[] = {
      {4, 3, 1, 3, 2},    // the current frame falls off the end
      {4, 2, 1, 3, 2},    // an earlier frame goes: the index stays
      {1, 0, 0, 1, 0},    // the last frame stays
      {4, 1, 9, 4, 1},    // past the end: nothing
      {4, 1, -5, 4, 1},   // below -1: nothing, not even the count
      {4, 1, -1, 3, 1},   // -1: the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, delete " << c.index);
    Timeline t(c.frames);
    t.doc.setCurrentFrame(c.current);
    const std::string before = dumpDocument(t.doc);
    t.doc.deleteFrame(c.index);
    t.expectCounts(c.expectedFrames);
    EXPECT_EQ(t.doc.currentFrame, c.expectedCurrent);
    const GrowArray<DocumentLayer*> all = collectLayerAndDescendants(&t.doc.master);
    for (int i = 0; i < all.count; ++i) EXPECT_EQ(all[i]->currentFrame, c.expectedCurrent);
    if (c.frames == c.expectedFrames) {
      EXPECT_TRUE(sameDump(before, dumpDocument(t.doc)));
    }
    if (c.index == 1) {
      EXPECT_EQ(tagAt(t.A, 1), 102);
    }
    ASSERT_EQ(t.doc.history.undoList.count, 1);  // recorded either way
    expectUndoRedo(t.doc, before, dumpDocument(t.doc));
  }
}

TEST(TimelineEdits, DuplicateFrameCopiesImagesAndTwinsKeyedEffects) {
  Timeline t(3);
  auto* keyedAt1 = new StubEffect();
  keyedAt1->setKeyframe(1, true, {});
  keyedAt1->keyframes[1].params[StubEffect::COUNT].setIntVal(9);
  auto* keyedAt2 = new StubEffect();
  keyedAt2->setKeyframe(2, true, {});
  t.A->effects.add(keyedAt1);
  t.A->effects.add(keyedAt2);
  t.doc.setCurrentLayer(t.A);
  t.A->effects[0]->collapsed = false;
  const std::string before = dumpDocument(t.doc);

  t.doc.duplicateFrame(1);
  t.expectCounts(4);
  // Frame 2 is a copy of frame 1 with its own image; the old frame 2 is 3.
  EXPECT_EQ(tagAt(t.A, 1), 101);
  EXPECT_EQ(tagAt(t.A, 2), 101);
  EXPECT_NE(t.A->frames[2].image, t.A->frames[1].image);
  EXPECT_EQ(tagAt(t.A, 3), 102);
  ASSERT_EQ(keyedAt1->keyframes.size(), 3u);
  EXPECT_EQ(keyedAt1->keyframes[2].frame, 2);
  EXPECT_EQ(keyedAt1->keyframes[2].params[StubEffect::COUNT].getIntVal(), 9);
  // Later keyframes do not move, and no twin appears.
  ASSERT_EQ(keyedAt2->keyframes.size(), 2u);
  EXPECT_EQ(keyedAt2->keyframes[1].frame, 2);
  // One entry: the effects of the current layer and the snapshot.
  EXPECT_EQ(t.doc.history.undoList.count, 1);
  expectUndoRedo(t.doc, before, dumpDocument(t.doc));

  Timeline zero(2);
  auto* plain = new StubEffect();
  zero.B->effects.add(plain);
  zero.doc.duplicateFrame(0);
  zero.expectCounts(3);
  ASSERT_EQ(plain->keyframes.size(), 2u);
  EXPECT_EQ(plain->keyframes[1].frame, 1);

  // Outside the frames: nothing, nothing recorded.
  zero.doc.duplicateFrame(3);
  zero.doc.duplicateFrame(-1);
  EXPECT_EQ(zero.doc.history.undoList.count, 1);
}

TEST(TimelineEdits, DuplicateFrameCopiesBitmapPixels) {
  AppDocument doc(8, 4);
  DocumentLayer* layer = qbtest::addSolidLayer(doc, {10, 20, 30, 255});
  const IntImage pixels = qbtest::filledImage(8, 4, qbtest::RGBA, qbtest::D8, {10, 20, 30, 255});
  doc.duplicateFrame(0);
  ASSERT_EQ(layer->frames.count, 2);
  auto* copy = dynamic_cast<FrameImageDataBitmap*>(layer->frames[1].image);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, layer->frames[0].image);
  copy->rebuildFullImage();
  ASSERT_NE(copy->fullImage, nullptr);
  EXPECT_TRUE(qbtest::sameImage(*copy->fullImage, pixels));
}

TEST(TimelineEdits, SetFrameCountGrowsShrinksAndClamps) {
  Timeline t(2);
  const std::string before = dumpDocument(t.doc);
  t.doc.setFrameCount(5, true);
  t.expectCounts(5);
  for (int f = 2; f < 5; ++f) {
    EXPECT_FALSE(t.B->frames[f].keyTransform || t.B->frames[f].keyImage) << f;
    EXPECT_EQ(t.B->frames[f].image, nullptr) << f;
  }
  EXPECT_EQ(t.doc.history.undoList.count, 1);
  expectUndoRedo(t.doc, before, dumpDocument(t.doc));

  // Below 1: one frame, and the call ends.
  t.doc.setFrameCount(0, true);
  t.expectCounts(1);
  t.doc.setFrameCount(-3, false);
  t.expectCounts(1);
}

TEST(TimelineEdits, ShrinkingLeavesNoImageBehind) {
  // With undo: the dropped images go with the step; destroying the step (by
  // clearing the history, then the document) frees them once.
  {
    Timeline t(4);
    t.doc.setFrameCount(2, true);
    t.expectCounts(2);
    t.doc.history.clear();
  }
  // Without undo on a document with history: still recorded, so that undo
  // gives back the images the earlier step shares.
  Timeline t(4);
  t.doc.insertFrame(-1);
  const std::string before = dumpDocument(t.doc);
  t.doc.setFrameCount(1, false);
  t.expectCounts(1);
  EXPECT_EQ(t.doc.history.undoList.count, 2);
  expectUndoRedo(t.doc, before, dumpDocument(t.doc));
  ASSERT_TRUE(t.doc.history.undo());
  ASSERT_TRUE(t.doc.history.undo());
  t.expectCounts(4);
  EXPECT_EQ(tagAt(t.A, 3), 103);

  // A fresh document: no step.
  Timeline fresh(3);
  fresh.doc.setFrameCount(1, false);
  fresh.expectCounts(1);
  EXPECT_EQ(fresh.doc.history.undoList.count, 0);
}

TEST(TimelineEdits, ToggleImageKeyMakesAnEmptyImageOfTheLayerSize) {
  AppDocument doc(12, 6);
  DocumentLayer* layer = qbtest::addSolidLayer(doc, {1, 2, 3, 255});
  doc.setFrameCount(4, false);
  doc.setCurrentFrame(3);
  const std::string before = dumpDocument(doc);
  doc.toggleLayerKeyframe(layer, DocumentLayer::KEY_IMAGE, true, false);
  ASSERT_TRUE(layer->frames[3].keyImage);
  auto* image = dynamic_cast<FrameImageDataBitmap*>(layer->frames[3].image);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image, layer->frames[0].image);
  EXPECT_EQ(image->getSize().x, 12.0f);
  EXPECT_EQ(image->getSize().y, 6.0f);
  EXPECT_FALSE(image->hasContent());
  EXPECT_EQ(doc.history.undoList.count, 1);
  const std::string after = dumpDocument(doc);
  expectUndoRedo(doc, before, after);

  // Switching it off hands the image to the snapshot.
  doc.toggleLayerKeyframe(layer, DocumentLayer::KEY_IMAGE, false, false);
  EXPECT_FALSE(layer->frames[3].keyImage);
  expectUndoRedo(doc, after, dumpDocument(doc));
}

TEST(TimelineEdits, ToggleEffectsKeyRecordsTheCurrentLayersEffects) {
  Timeline t(3);
  t.B->effects.add(new StubEffect());
  t.doc.setCurrentFrame(2);
  const std::string before = dumpDocument(t.doc);
  t.doc.toggleLayerKeyframe(t.B, DocumentLayer::KEY_EFFECTS, true, true);
  ASSERT_EQ(t.B->effects[0]->keyframes.size(), 2u);
  EXPECT_EQ(t.B->effects[0]->keyframes[1].frame, 2);
  EXPECT_EQ(t.doc.history.undoList.count, 1);
  expectUndoRedo(t.doc, before, dumpDocument(t.doc));

  // Transform key on another layer: a snapshot.
  const std::string beforeKey = dumpDocument(t.doc);
  t.doc.toggleLayerKeyframe(t.A, DocumentLayer::KEY_TRANSFORM, true, true);
  EXPECT_TRUE(t.A->frames[2].keyTransform);
  expectUndoRedo(t.doc, beforeKey, dumpDocument(t.doc));
}

}  // namespace
