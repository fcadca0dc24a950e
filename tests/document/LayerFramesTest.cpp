/*
 * These tests check the frame logic of a single DocumentLayer: how a transform becomes a matrix,
 * how transforms and rotations interpolate between keys, how keys are switched for transform,
 * visibility, image and effects, and how effect keyframes and the current frame shift when frames
 * are inserted or deleted. Layers are built from StubFrameImage, whose tag shows which image ended
 * up on a frame, and from StubEffect, whose keyframe list shows the shifts. The last tests cover
 * vector tweens, image queries that read the current frame, the document's shared frame count,
 * taking frame records, and the default pivot of empty bitmaps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTransform.h"
#include "support/StubEffect.h"
#include "support/StubFrameImage.h"

using qbtest::StubEffect;
using qbtest::StubFrameImage;

namespace {

// Frame 0 gets a stub tagged 1. insertFrame(-1) appends, so the loop stops at exactly `frames`
// frames.
std::unique_ptr<DocumentLayer> layerWithFrames(int frames, int kind = FrameImageData::TYPE_BITMAP) {
  auto layer = std::make_unique<DocumentLayer>(new StubFrameImage(kind, 1), GrowString("l"));
  while (layer->frames.count < frames) layer->insertFrame(-1);
  return layer;
}

// This sets the key and its value directly, with no undo entry and no interpolation.
void keyTransform(DocumentLayer& layer, int frame, const LayerTransform& t) {
  layer.frames[frame].keyTransform = true;
  layer.frames[frame].transform = t;
}

LayerTransform offset(float x, float y) {
  // Default LayerTransform values are kept for everything but the offset. The cases below show
  // those defaults give scale 1 and no rotation.
  LayerTransform t;
  t.offsetX = x;
  t.offsetY = y;
  return t;
}

LayerTransform rotation(float degrees) {
  LayerTransform t;
  t.rotation = degrees;
  return t;
}

// The matrix is read column-major, as a 2D affine map with translation in m[12] and m[13]. Z is
// dropped.
Float3 apply(const MatrixOld& m, float x, float y) {
  return {m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13], 0.0f};
}

std::vector<int32_t> keyframeFrames(const ImageEffect& effect) {
  std::vector<int32_t> frames;
  for (const EffectKeyframe& k : effect.keyframes) frames.push_back(k.frame);
  return frames;
}

// The static_cast assumes a StubFrameImage. A null image gives -1.
int tagOf(const FrameImageData* image) {
  return image ? static_cast<const StubFrameImage*>(image)->tag : -1;
}

}  // namespace

// The cases follow p' = offset + pivot + R * S * (p - pivot), with a 90 degree turn taking (x, y)
// to (-y, x). For example, (0, 0) - (5, 7) = (-5, -7) turns to (7, -5), and adding (15, 27) gives
// (22, 22).
TEST(LayerFramesTest, MatrixFromTransform) {
  const Float3 pivot{5.0f, 7.0f, 0.0f};
  LayerTransform turned = rotation(90.0f);
  turned.offsetX = 10.0f;
  turned.offsetY = 20.0f;
  LayerTransform scaled = offset(10.0f, 20.0f);
  scaled.scaleX = 2.0f;
  scaled.scaleY = 3.0f;
  const struct {
    LayerTransform t;
    float x, y, ex, ey;
  } cases[] = {{turned, 5, 7, 15, 27},  {turned, 0, 0, 22, 22}, {scaled, 0, 0, 5, 6},
               {scaled, 5, 7, 15, 27},  {offset(3, -4), 1, 1, 4, -3}};
  for (const auto& c : cases) {
    const Float3 p = apply(matrixFromTransform(c.t, pivot), c.x, c.y);
    EXPECT_NEAR(p.x, c.ex, 1e-4f) << c.x << "," << c.y;
    EXPECT_NEAR(p.y, c.ey, 1e-4f) << c.x << "," << c.y;
  }
  // A pure translation ignores the pivot entirely.
  const MatrixOld moved = matrixFromTransform(offset(3, -4), Float3{100, 100, 0});
  const MatrixOld expected = matrixFromTransform(offset(3, -4), Float3{});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(moved.m[i], expected.m[i]) << i;
}

// Keys at 0 (x 0) and 4 (x 8) give x = 8 * f / 4, so frame 2 gives 4. Frames past the last key
// hold 8, -1 uses the current frame 1 (x 2), and -3 gives frame 0's value.
TEST(LayerFramesTest, TransformAtFrame) {
  auto layer = layerWithFrames(6);
  keyTransform(*layer, 0, offset(0, 0));
  keyTransform(*layer, 4, offset(8, 0));
  layer->currentFrame = 1;
  const struct {
    int frame;
    float x;
  } cases[] = {{2, 4.0f}, {4, 8.0f}, {5, 8.0f}, {-1, 2.0f}, {-3, 0.0f}, {99, 8.0f}, {0, 0.0f}};
  for (const auto& c : cases) {
    const LayerTransform t = layer->transformAtFrame(c.frame);
    EXPECT_NEAR(t.offsetX, c.x, 1e-5f) << c.frame;
    EXPECT_NEAR(t.offsetY, 0.0f, 1e-5f) << c.frame;
  }

  // Rotation takes the shorter arc; the result may be negative.
  const struct {
    // The second key is at frame 2 for the frame-1 cases and at frame 4 for the others.
    float from, to;
    int frame;
    float expected;
  } turns[] = {{350, 10, 1, 0}, {10, 350, 3, -5}, {0, 90, 1, 45}, {-90, 90, 1, 0}};
  for (const auto& c : turns) {
    auto turning = layerWithFrames(5);
    keyTransform(*turning, 0, rotation(c.from));
    keyTransform(*turning, c.frame == 1 ? 2 : 4, rotation(c.to));
    EXPECT_NEAR(turning->transformAtFrame(c.frame).rotation, c.expected, 1e-4f)
        << c.from << " -> " << c.to;
  }
}

TEST(LayerFramesTest, PivotTravelsInAStraightLine) {
  // No custom pivot: the content centre (6, 4) moves on a straight line
  // between where the two keys put it, while the image turns about (8, 4).
  auto layer = layerWithFrames(5);
  // The end key turns the layer, doubles its X scale and moves it 20, so a straight-line path is
  // not automatic.
  LayerTransform a = offset(0, 0);
  LayerTransform b = rotation(90.0f);
  b.offsetX = 20.0f;
  b.scaleX = 2.0f;
  keyTransform(*layer, 0, a);
  keyTransform(*layer, 4, b);
  const Float3 centre{8.0f, 4.0f, 0.0f};
  const Float3 start = apply(matrixFromTransform(a, centre), 6.0f, 4.0f);
  const Float3 end = apply(matrixFromTransform(b, centre), 6.0f, 4.0f);
  for (int frame = 1; frame < 4; ++frame) {
    const float t = frame / 4.0f;
    const Float3 p = apply(matrixFromTransform(layer->transformAtFrame(frame), centre), 6.0f, 4.0f);
    EXPECT_NEAR(p.x, start.x + (end.x - start.x) * t, 1e-4f) << frame;
    EXPECT_NEAR(p.y, start.y + (end.y - start.y) * t, 1e-4f) << frame;
  }
  // A custom pivot travels instead.
  layer->customPivot = true;
  // At frame 2, halfway between the keys, the custom pivot must sit midway between its two keyed
  // positions.
  layer->pivot = {0.0f, 0.0f};
  const Float3 p = apply(matrixFromTransform(layer->transformAtFrame(2), centre), 0.0f, 0.0f);
  const Float3 p0 = apply(matrixFromTransform(a, centre), 0.0f, 0.0f);
  const Float3 p1 = apply(matrixFromTransform(b, centre), 0.0f, 0.0f);
  EXPECT_NEAR(p.x, (p0.x + p1.x) / 2, 1e-4f);
  EXPECT_NEAR(p.y, (p0.y + p1.y) / 2, 1e-4f);
}

TEST(LayerFramesTest, SetKeyframe) {
  auto layer = layerWithFrames(5);
  // Refused: frame 0 off, negative frames, frames past the end.
  EXPECT_EQ(layer->setKeyframe(DocumentLayer::KEY_IMAGE, false, 0, false), nullptr);
  EXPECT_TRUE(layer->frames[0].keyImage);
  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, 5, false);
  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -2, false);
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(layer->frames[i].keyTransform);

  // A transform key stores the value in force, so nothing moves.
  keyTransform(*layer, 4, offset(8, 0));
  // With keys at 0 (x 0) and 4 (x 8), frame 1's value in force is 8 / 4 = 2. The new key stores
  // exactly that.
  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, 1, false);
  EXPECT_TRUE(layer->frames[1].keyTransform);
  EXPECT_EQ(layer->frames[1].transform.offsetX, 2.0f);
  // Visibility: the value in force; -1 is the current frame.
  layer->frames[0].visible = false;
  // Frame 0 is hidden with no later visibility key, so the key written at frame 3 stores false,
  // and frame 4 inherits it.
  layer->currentFrame = 3;
  layer->setKeyframe(DocumentLayer::KEY_VISIBILITY, true, -1, false);
  EXPECT_TRUE(layer->frames[3].keyVisibility);
  EXPECT_FALSE(layer->frames[3].visible);
  EXPECT_FALSE(layer->visibilityInForce(4));
  // The key in force: the last visibility key at or before the clamped frame.
  const std::vector<std::pair<int, int>> keys = {{-3, 0}, {0, 0}, {2, 0}, {3, 3}, {4, 3}, {99, 3}};
  for (const auto& [frame, key] : keys) EXPECT_EQ(layer->visibilityKeyInForce(frame), key) << frame;

  // Image keys: on gives an empty image (or a copy) of the previous key image;
  // off hands the image to the caller.
  layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, 3, false);
  // Without copyExisting, the new key gets an empty stub (tag 0). With copyExisting at frame 2, it
  // copies frame 0's image (tag 1).
  ASSERT_NE(layer->frames[3].image, nullptr);
  EXPECT_EQ(tagOf(layer->frames[3].image), 0);
  layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, 2, true);
  EXPECT_EQ(tagOf(layer->frames[2].image), 1);
  std::unique_ptr<FrameImageData> taken(layer->setKeyframe(DocumentLayer::KEY_IMAGE, false, 3, false));
  // The caller owns the returned image. Frame 4 then falls back to frame 2's image.
  EXPECT_EQ(tagOf(taken.get()), 0);
  EXPECT_FALSE(layer->frames[3].keyImage);
  EXPECT_EQ(layer->frames[3].image, nullptr);
  EXPECT_EQ(layer->frameImageInForce(4), layer->frames[2].image);
  // In per-frame mode image keys cannot be switched.
  layer->setPerFrameImages(true, false);
  // Per-frame mode makes every frame an image key, so frame 3 has its key again and turning it off
  // is refused.
  EXPECT_EQ(layer->setKeyframe(DocumentLayer::KEY_IMAGE, false, 3, false), nullptr);
  EXPECT_TRUE(layer->frames[3].keyImage);
  layer->setPerFrameImages(false, false);
  // Leaving per-frame mode keeps every image key it created.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(layer->frames[i].keyImage) << i;

  // Effects: every effect keys the frame.
  layer->effects.add(new StubEffect());
  // Both effects start with keyframe 0. Keying the effects at frame 2 adds 2 to each, and turning
  // it off removes it from each.
  layer->effects.add(new StubEffect());
  layer->setKeyframe(DocumentLayer::KEY_EFFECTS, true, 2, false);
  EXPECT_EQ(keyframeFrames(*layer->effects[1]), (std::vector<int32_t>{0, 2}));
  layer->setKeyframe(DocumentLayer::KEY_EFFECTS, false, 2, false);
  EXPECT_EQ(keyframeFrames(*layer->effects[0]), (std::vector<int32_t>{0}));
}

TEST(LayerFramesTest, InsertAndDeleteFramesMoveEffectKeyframes) {
  struct Case {
    const char* what;
    int frames;
    std::vector<int32_t> keys;  // effect keyframes, the first is keyframe 0
    bool insert;
    int index;
    int framesAfter;
    std::vector<int32_t> keysAfter;
  };
  // Insertion shifts keys at or after the index up by one. An index past the end pads the layer to
  // index + 1 frames. Deletion drops the key on the deleted frame and shifts later keys down, but
  // keyframe 0 stays, so deleting frame 0 gives a duplicate 0.
  const std::vector<Case> cases = {
      {"insert inside", 3, {0, 2}, true, 1, 4, {0, 3}},
      {"append", 3, {0, 2}, true, -1, 4, {0, 2}},
      {"any negative index appends", 3, {0, 2}, true, -7, 4, {0, 2}},
      {"past the end", 2, {0, 1}, true, 4, 5, {0, 1}},
      {"at 0 moves keyframe 0 too", 2, {0, 1}, true, 0, 3, {1, 2}},
      {"delete the middle", 3, {0, 1, 2}, false, 1, 2, {0, 1}},
      {"delete the last", 3, {0, 2}, false, -1, 2, {0}},
      {"delete frame 0 keeps keyframe 0", 3, {0, 1, 2}, false, 0, 2, {0, 0, 1}},
      {"delete out of range", 3, {0, 2}, false, 3, 3, {0, 2}},
      {"one frame removes nothing", 1, {0}, false, 0, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto layer = layerWithFrames(c.frames);
    auto* effect = new StubEffect();
    layer->effects.add(effect);
    for (size_t k = 1; k < c.keys.size(); ++k) effect->setKeyframe(c.keys[k], true, {});
    if (c.insert) {
      layer->insertFrame(c.index);
    } else {
      // deleteFrame hands the removed record back, and the caller must free its image.
      delete layer->deleteFrame(c.index).image;
    }
    EXPECT_EQ(layer->frames.count, c.framesAfter);
    EXPECT_EQ(keyframeFrames(*effect), c.keysAfter);
  }
}

TEST(LayerFramesTest, DeleteFrameKeepsAnImageAndTheCurrentFrame) {
  // Frame 0 deleted while frame 1 has no image: frame 0 gets an empty image
  // of the old one's size, the old image goes to the caller.
  auto layer = layerWithFrames(3);
  // Frame 1 has no image of its own, so removing frame 0 leaves the new frame 0 needing a fresh
  // one.
  FrameImageData* first = layer->frames[0].image;
  LayerFrame removed = layer->deleteFrame(0);
  EXPECT_EQ(removed.image, first);
  delete removed.image;
  ASSERT_NE(layer->frames[0].image, nullptr);
  EXPECT_EQ(tagOf(layer->frames[0].image), 0);
  EXPECT_EQ(layer->frames[0].image->getSize().x, 16.0f);
  EXPECT_TRUE(layer->frames[0].keyImage && layer->frames[0].keyTransform);

  // One frame: nothing removed, a new record returned.
  auto single = layerWithFrames(1);
  // A one-frame layer is never emptied, and the returned record holds no image.
  const LayerFrame none = single->deleteFrame(0);
  EXPECT_EQ(none.image, nullptr);
  EXPECT_EQ(single->frames.count, 1);

  const struct {
    int current, index, expected;
  } cases[] = {{2, 1, 1}, {1, 1, 1}, {3, 3, 2}, {0, 2, 0}, {3, -1, 2}};
  for (const auto& c : cases) {
    auto l = layerWithFrames(4);
    l->currentFrame = c.current;
    delete l->deleteFrame(c.index).image;
    EXPECT_EQ(l->currentFrame, c.expected) << c.current << " delete " << c.index;
  }
}

TEST(LayerFramesTest, TweenedImages) {
  auto layer = layerWithFrames(7, FrameImageData::TYPE_VECTOR);
  static_cast<StubFrameImage*>(layer->frames[0].image)->tag = 10;
  layer->frames[4].keyImage = true;
  layer->frames[4].image = new StubFrameImage(FrameImageData::TYPE_VECTOR, 40);
  const struct {
    int frame;
    int from, to;
    float t;
  } cases[] = {{3, 10, 40, 0.75f}, {4, 40, 40, 0.0f}, {6, 40, 10, 0.0f}, {0, 10, 10, 0.0f},
               {-5, 10, 10, 0.0f}};
  for (const auto& c : cases) {
    std::unique_ptr<FrameImageData> tween(layer->createTweenedImage(c.frame));
    ASSERT_NE(tween, nullptr) << c.frame;
    const auto* stub = static_cast<const StubFrameImage*>(tween.get());
    EXPECT_EQ(stub->tweenFrom, c.from) << c.frame;
    EXPECT_EQ(stub->tweenTo, c.to) << c.frame;
    EXPECT_EQ(stub->tweenT, c.t) << c.frame;
  }
  // A new image key on a tweening layer with copyExisting is a tween.
  layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, 2, true);
  // Frame 2 lies halfway between the keys at 0 and 4, so the tween is made at t = 2 / 4 = 0.5.
  const auto* made = static_cast<const StubFrameImage*>(layer->frames[2].image);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->tweenT, 0.5f);
  // Bitmaps do not tween.
  auto bitmap = layerWithFrames(3);
  // A bitmap layer gives no tween, only null.
  EXPECT_EQ(bitmap->createTweenedImage(1), nullptr);
}

TEST(LayerFramesTest, ImageAnswersComeFromTheCurrentFrame) {
  auto layer = layerWithFrames(3);
  auto* later = new StubFrameImage(FrameImageData::TYPE_BITMAP, 2);
  later->size = {40.0f, 20.0f, 0.0f};
  later->origin = {1.0f, 2.0f, 0.0f};
  layer->frames[2].keyImage = true;
  layer->frames[2].image = later;
  EXPECT_EQ(layer->getImageSize().x, 16.0f);
  layer->setCurrentFrame(7);
  // 7 is clamped to the last of the three frames, so queries then read the 40 x 20 image keyed at
  // frame 2.
  EXPECT_EQ(layer->currentFrame, 2);
  EXPECT_EQ(layer->getImageSize().x, 40.0f);
  EXPECT_EQ(layer->getImageOrigin().y, 2.0f);
  // The centre is half the 40-unit width. The content bounds (max x 10, min y 2) come from the
  // stub itself.
  EXPECT_EQ(layer->getImageCenter().x, 20.0f);
  EXPECT_EQ(layer->getContentMax().x, 10.0f);
  const DocumentLayerBase& seenByEffects = *layer;
  EXPECT_EQ(seenByEffects.getContentMin().y, 2.0f);
  DocumentLayerMaster master;
  // The master holds no frame image, so its size is zero.
  EXPECT_EQ(master.getImageSize().x, 0.0f);
}

TEST(LayerFramesTest, DocumentFrameCountAndCurrentFrame) {
  AppDocument doc(32, 32);
  for (int frames : {3, 5, 4}) {
    auto* layer = new DocumentLayer(new StubFrameImage(), GrowString("l"));
    while (layer->frames.count < frames) layer->insertFrame(-1);
    doc.master.children.add(layer);
  }
  // The frame count becomes the largest layer count, max(3, 5, 4) = 5. Each layer and the master
  // are padded to it.
  doc.updateFrameCountFromLayers();
  EXPECT_EQ(doc.frameCount, 5);
  for (int i = 0; i < doc.master.children.count; ++i) EXPECT_EQ(doc.master.children[i]->frames.count, 5);
  EXPECT_EQ(doc.master.frames.count, 5);

  const uint64_t generation = doc.renderGeneration;
  // Steps clamp to 0..4: -1 from 0 stays 0, +3 gives 3, +1 gives 4, and a further +1 stays at 4.
  EXPECT_EQ(doc.stepCurrentFrame(-1), 0);
  EXPECT_EQ(doc.stepCurrentFrame(3), 3);
  EXPECT_EQ(doc.stepCurrentFrame(1), 4);
  EXPECT_EQ(doc.stepCurrentFrame(1), 4);
  EXPECT_GT(doc.renderGeneration, generation);
  for (int i = 0; i < doc.master.children.count; ++i) EXPECT_EQ(doc.master.children[i]->currentFrame, 4);
  // A negative frame clamps to 0 for both the document and the master.
  doc.setCurrentFrame(-3);
  EXPECT_EQ(doc.currentFrame, 0);
  EXPECT_EQ(doc.master.currentFrame, 0);
}

TEST(LayerFramesTest, SetFramesTakesTheRecords) {
  auto layer = layerWithFrames(2);
  layer->setPerFrameImages(true, true);
  GrowArray<LayerFrame> records;
  LayerFrame a;
  a.image = new StubFrameImage(FrameImageData::TYPE_BITMAP, 5);
  records.add(a);
  records.add(LayerFrame());
  records.add(LayerFrame());
  // The records' image pointer is taken as is, not copied. Frame 0 gains a transform key, and
  // per-frame mode is switched off.
  EXPECT_TRUE(layer->setFrames(records, true, false));
  ASSERT_EQ(layer->frames.count, 3);
  EXPECT_EQ(layer->frames[0].image, a.image);
  EXPECT_TRUE(layer->frames[0].keyTransform);
  EXPECT_FALSE(layer->perFrameImages);
}

// Without content the pivot is half the image's extent, whether the empty
// bitmap is held full or compact; so is the travelling pivot between
// transform keys.
TEST(LayerFramesTest, EmptyBitmapPivotDoesNotDependOnCompaction) {
  // The fully transparent 20 x 10 image has no content, so its pivot is expected at (10, 5).
  IntImage clear(20, 10, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  clear.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  LayerTransform turned = rotation(90.0f);
  turned.offsetX = 7.0f;
  LayerTransform results[2];
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "compact" : "full");
    DocumentLayer layer(new FrameImageDataBitmap(&clear), GrowString("empty"));
    while (layer.frames.count < 3) layer.insertFrame(-1);
    keyTransform(layer, 2, turned);
    if (compact) layer.compactFrameImages();
    EXPECT_FALSE(layer.hasContentInForce());
    const DocumentLayerBase::Pivot p = layer.pivotInForce();
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 5.0f);
    results[compact] = layer.transformAtFrame(1);
  }
  // Frame 1 lies midway between the keys at 0 and 2, so the rotation is 90 / 2 = 45. The offsets
  // match whether or not the image was compacted.
  EXPECT_EQ(results[0].offsetX, results[1].offsetX);
  EXPECT_EQ(results[0].offsetY, results[1].offsetY);
  EXPECT_EQ(results[0].rotation, 45.0f);
  // With content the centre of the content, as before.
  IntImage dot = clear;
  // The one opaque pixel covers 3..4 by 4..5, so its content centre is (3.5, 4.5).
  const uint8_t opaque[4] = {1, 2, 3, 255};
  dot.setPixel(3, 4, opaque);
  DocumentLayer layer(new FrameImageDataBitmap(&dot), GrowString("dot"));
  layer.compactFrameImages();
  EXPECT_EQ(layer.pivotInForce().x, 3.5f);
  EXPECT_EQ(layer.pivotInForce().y, 4.5f);
}
