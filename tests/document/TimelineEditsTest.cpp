// The document's timeline edits: frame count, insert, delete, duplicate and
// key toggles, with their undo.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

namespace {

// A stub effect on `layer` keyed at the given frames with TEXT = 10 + frame
// (keyframe 0 keeps "a"; texts are not interpolated); `disabled` switches
// one keyframe off.
StubEffect* keyedEffect(DocumentLayer* layer, std::vector<int> frames, int disabled = -1) {
  auto* effect = new StubEffect();
  for (int f : frames)
    if (f != 0) effect->setKeyframe(f, true, {});
  for (EffectKeyframe& k : effect->keyframes) {
    if (k.frame != 0) k.params[StubEffect::TEXT].value = std::to_string(10 + k.frame);
    if (k.frame == disabled) k.enabled = false;
  }
  layer->effects.add(effect);
  return effect;
}

// Frame, TEXT and enabled of every keyframe, as "frame:text[off]" joined by blanks.
std::string keyframesText(const ImageEffect* effect) {
  std::string text;
  for (const EffectKeyframe& k : effect->keyframes) {
    if (!text.empty()) text += " ";
    text += std::to_string(k.frame) + ":" + k.params[StubEffect::TEXT].getStringVal();
    if (!k.enabled) text += "off";
  }
  return text;
}

std::string tagsOf(const DocumentLayer* layer) {
  std::string text;
  for (int f = 0; f < layer->frames.count; ++f) text += std::to_string(tagAt(layer, f)) + " ";
  return text;
}

}  // namespace

TEST(TimelineEdits, MoveFrameCarriesRecordsAndEffectKeyframes) {
  struct Case {
    int from, to;
    std::string tags;       // A's images after the move
    std::string keyedAt13;  // an effect keyed at 0, 1 (off) and 3
    std::string keyedAt03;  // an effect keyed at 0 and 3
    std::string keyedAt2;   // an effect keyed at 0 and 2
  };
  const std::vector<Case> cases = {
      {1, 3, "100 102 103 101 ", "0:a 2:13 3:11off", "0:a 3:13", "0:a 2:12"},
      {3, 1, "100 103 101 102 ", "0:a 1:13 2:11off", "0:a 1:13", "0:a 2:12"},
      // From frame 0: keyframe 0 moves too; what reaches frame 0 is old frame 1
      // (or, without a keyframe there, what was in force at old frame 1).
      {0, 2, "101 102 100 103 ", "0:11off 2:a 3:13", "0:a 2:a 3:13", "0:a 1:12 2:a"},
      // Onto frame 0: only effects keyed at the moved frame follow it.
      {2, 0, "102 100 101 103 ", "0:a 1:11off 3:13", "0:a 3:13", "0:12 1:a"},
      {3, 0, "103 100 101 102 ", "0:13 1:a 2:11off", "0:13 1:a", "0:a 2:12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    Timeline t(4);
    StubEffect* e13 = keyedEffect(t.A, {1, 3}, 1);
    StubEffect* e03 = keyedEffect(t.A, {3});
    StubEffect* e2 = keyedEffect(t.A, {2});
    t.doc.setCurrentFrame(1);
    const std::string before = dumpDocument(t.doc);
    t.doc.moveFrame(c.from, c.to);
    EXPECT_EQ(tagsOf(t.A), c.tags);
    EXPECT_EQ(keyframesText(e13), c.keyedAt13);
    EXPECT_EQ(keyframesText(e03), c.keyedAt03);
    EXPECT_EQ(keyframesText(e2), c.keyedAt2);
    t.expectCounts(4);
    EXPECT_EQ(t.doc.currentFrame, 1);
    EXPECT_EQ(t.doc.history.undoList.count, 1);
    expectUndoRedo(t.doc, before, dumpDocument(t.doc));
  }
  // Outside the frames, or onto itself: nothing, nothing recorded.
  Timeline t(4);
  const std::string before = dumpDocument(t.doc);
  for (auto [from, to] : std::vector<std::pair<int, int>>{{1, 1}, {-1, 2}, {1, 4}, {4, 0}}) {
    t.doc.moveFrame(from, to);
  }
  EXPECT_EQ(dumpDocument(t.doc), before);
  EXPECT_EQ(t.doc.history.undoList.count, 0);
}

// A record that was no key lands on frame 0 with what was in force at its
// old place: the layer shows the same there.
TEST(TimelineEdits, MoveFrameKeepsWhatLandsOnFrameZero) {
  for (auto [from, to] : std::vector<std::pair<int, int>>{{1, 0}, {0, 2}}) {
    SCOPED_TRACE(testing::Message() << from << " -> " << to);
    Timeline t(4);
    DocumentLayer* B = t.B;
    B->frames[0].transform.offsetX = 10.0f;
    B->frames[0].visible = false;
    B->frames[2].keyTransform = true;
    B->frames[2].transform.offsetX = 30.0f;
    const LayerTransform transformAt1 = B->transformAtFrame(1);
    ASSERT_FLOAT_EQ(transformAt1.offsetX, 20.0f);
    const std::string before = dumpDocument(t.doc);
    t.doc.moveFrame(from, to);
    const LayerFrame& first = B->frames[0];
    EXPECT_TRUE(first.keyTransform && first.keyVisibility && first.keyImage);
    EXPECT_FLOAT_EQ(B->transformAtFrame(0).offsetX, 20.0f);
    EXPECT_FALSE(B->visibilityInForce(0));
    EXPECT_EQ(tagAt(B, 0), 200);
    // Its own copy of the image.
    const int moved = from == 0 ? to : 1;
    EXPECT_NE(B->frames[0].image, B->frames[moved].image);
    EXPECT_EQ(tagAt(B, moved), 200);
    expectUndoRedo(t.doc, before, dumpDocument(t.doc));
  }
}
