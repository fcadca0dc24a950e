#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "document/AppDocument.h"
#include "document/render/FrameRenderer.h"
#include "document/LayerTree.h"
#include "support/ImageTestSupport.h"
#include "tests/document/render/PlainFrameRenderer.h"
#include "tests/document/render/RenderTestSupport.h"

using namespace qbtest;

namespace {

const Samples kClear{0, 0, 0, 0};
const Samples kRed{255, 0, 0, 255};
const Samples kBlue{0, 0, 255, 255};
const Samples kGreen{0, 255, 0, 255};

// Renders at document size with or without effects, frame `frame`.
IntImage renderAt(AppDocument& doc, bool applyEffects, int frame = 0,
                  DocumentLayer* only = nullptr, bool withDescendants = true) {
  IntImage out = filledImage(doc.width, doc.height, RGBA, D8, {7, 7, 7, 7});
  doc.renderImage(&out, withDescendants, applyEffects, parametersOf(doc), {frame, 0.0f}, only);
  return out;
}

// The plain steps of the tests' oracle on the same request.
IntImage plainAt(AppDocument& doc, int w, int h, bool applyEffects, int frame,
                 DocumentLayer* only, bool withDescendants) {
  IntImage out = filledImage(w, h, RGBA, D8, {3, 4, 5, 6});
  PlainFrameRenderer(doc, withDescendants, applyEffects, parametersOf(doc), {frame, 0.0f}, only)
      .render(&out);
  return out;
}

}  // namespace

TEST(FrameRendererTest, HiddenAndReferenceLayers) {
  AppDocument doc(8, 8);
  DocumentLayer* group = bitmapLayer(rectImage(8, 8, 0, 0, 2, 2, kRed), "group");
  group->insertChild(bitmapLayer(rectImage(8, 8, 0, 0, 8, 8, kBlue)), 0);
  group->children[0]->frames[0].visible = true;
  group->frames[0].visible = false;  // hidden: nothing below it either
  doc.master.insertChild(group, 0);
  DocumentLayer* ref = bitmapLayer(rectImage(8, 8, 4, 4, 6, 6, kGreen), "ref");
  ref->reference = true;
  doc.master.insertChild(ref, 0);
  EXPECT_TRUE(sameImage(renderAt(doc, false), filledImage(8, 8, RGBA, D8, kClear)));

  // A reference child is still composited, transparent, with its mode: under
  // Opacity Mask it clears its parent; under Standard it changes nothing.
  group->frames[0].visible = true;
  group->children[0]->reference = true;
  const IntImage parentOnly = rectImage(8, 8, 0, 0, 2, 2, kRed);
  EXPECT_TRUE(sameImage(renderAt(doc, false), parentOnly));
  group->children[0]->blendMode = 11;
  const IntImage masked = renderAt(doc, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(samplesAt(masked, x, y)[3], 0);
}

TEST(FrameRendererTest, ChildrenOrderMaskAndOpacity) {
  AppDocument doc(8, 4);
  DocumentLayer* parent = bitmapLayer(rectImage(8, 4, 0, 0, 4, 4, kRed), "parent");
  DocumentLayer* top = bitmapLayer(rectImage(8, 4, 2, 0, 8, 2, kBlue), "top");
  DocumentLayer* under = bitmapLayer(rectImage(8, 4, 2, 0, 8, 4, kGreen), "under");
  parent->insertChild(top, 0);
  parent->insertChild(under, 1);
  doc.master.insertChild(parent, 0);

  // Child 0 ends on top.
  IntImage out = renderAt(doc, false);
  EXPECT_EQ(samplesAt(out, 3, 1), kBlue);
  EXPECT_EQ(samplesAt(out, 3, 3), kGreen);
  EXPECT_EQ(samplesAt(out, 0, 0), kRed);

  // Masked to the parent's own pixels (columns 0..3), whatever the siblings
  // drew.
  under->parentMasked = true;
  out = renderAt(doc, false);
  EXPECT_EQ(samplesAt(out, 3, 3), kGreen);
  EXPECT_EQ(samplesAt(out, 5, 3), kClear);
  EXPECT_EQ(samplesAt(out, 5, 1), kBlue);

  // Opacity 0.5 on alpha 255 gives 127 (truncation).
  under->parentMasked = false;
  parent->opacity = 0.5f;
  out = renderAt(doc, false);
  EXPECT_EQ(samplesAt(out, 0, 0)[3], 127);
  EXPECT_EQ(samplesAt(out, 6, 3)[3], 127);
  EXPECT_EQ(samplesAt(out, 6, 3)[1], 255);
}

TEST(FrameRendererTest, EffectsOnOwnImageOrOnChildren) {
  AppDocument doc(8, 8);
  DocumentLayer* parent = bitmapLayer(rectImage(8, 8, 0, 0, 0, 0, kRed), "parent");
  parent->insertChild(bitmapLayer(rectImage(8, 8, 4, 4, 6, 6, kBlue)), 0);
  parent->effects.add(new MarkEffect());
  doc.master.insertChild(parent, 0);
  const Samples inverted{255, 255, 0, 255};
  const Samples mark{0, 200, 10, 255};  // frame 0, offset 0: pixel (0, 0)

  parent->fxToChildren = true;  // the group: children are marked too
  IntImage out = renderAt(doc, true);
  EXPECT_EQ(samplesAt(out, 4, 4), inverted);
  EXPECT_EQ(samplesAt(out, 0, 0), mark);
  parent->fxToChildren = false;  // own image only, before the children
  out = renderAt(doc, true);
  EXPECT_EQ(samplesAt(out, 4, 4), kBlue);
  EXPECT_EQ(samplesAt(out, 0, 0), mark);

  // With effects before the children, the mark made by the parent's own
  // effect is part of what a masked child keeps.
  delete parent->children[0];
  parent->children[0] = bitmapLayer(rectImage(8, 8, 0, 0, 8, 8, kBlue));
  parent->children[0]->parentMasked = true;
  out = renderAt(doc, true);
  EXPECT_EQ(samplesAt(out, 0, 0), kBlue);
  EXPECT_EQ(samplesAt(out, 1, 0), kClear);

  // No effect changes pixels without applyEffects.
  out = renderAt(doc, false);
  EXPECT_TRUE(sameImage(out, filledImage(8, 8, RGBA, D8, kClear)));
}

TEST(FrameRendererTest, PixelizedSizeAndOffsets) {
  AppDocument doc(256, 128);
  ASSERT_EQ(doc.pixelWidth, 32);
  ASSERT_EQ(doc.pixelHeight, 16);
  DocumentLayer* layer = bitmapLayer(rectImage(256, 128, 0, 0, 8, 8, kRed));
  layer->frames[0].transform.offsetX = 8.0f;
  doc.master.insertChild(layer, 0);
  doc.master.insertChild(bitmapLayer(rectImage(256, 128, 0, 0, 0, 0, kRed)), 0);

  IntImage out(256, 128, RGBA, D8);
  doc.pixelPreview = true;
  doc.renderFrame(&out, false, {0, 0.0f}, nullptr);
  ASSERT_EQ(out.width, 32);
  ASSERT_EQ(out.height, 16);
  EXPECT_EQ(samplesAt(out, 0, 0), kClear);  // moved by one output pixel
  EXPECT_EQ(samplesAt(out, 1, 0), kRed);
  EXPECT_EQ(samplesAt(out, 2, 0), kClear);
  EXPECT_EQ(doc.lastRenderedFrame, 0);

  // Exactly the pixelized size in one dimension: the output keeps its size.
  for (const auto& size : {std::pair<int, int>{32, 100}, {100, 16}, {32, 16}}) {
    IntImage keep(size.first, size.second, RGBA, D8);
    doc.renderFrame(&keep, true, {0, 0.0f}, nullptr);
    EXPECT_EQ(keep.width, size.first);
    EXPECT_EQ(keep.height, size.second);
  }
}

TEST(FrameRendererTest, PreviewOffStillMovesLayers) {
  AppDocument doc(16, 8);
  DocumentLayer* parent = bitmapLayer(rectImage(16, 8, 0, 0, 1, 1, kRed), "parent");
  parent->insertChild(bitmapLayer(rectImage(16, 8, 0, 2, 1, 3, kBlue)), 0);
  parent->effects.add(new ShiftEffect(3.0f, 1.0f));
  parent->effects.add(new MarkEffect());
  doc.master.insertChild(parent, 0);
  doc.pixelPreview = false;
  IntImage out(16, 8, RGBA, D8);
  doc.renderFrame(&out, false, {0, 0.0f}, nullptr);
  ASSERT_EQ(out.width, 16);
  IntImage expected = rectImage(16, 8, 3, 1, 4, 2, kRed);
  setSamples(expected, 3, 3, kBlue);
  EXPECT_TRUE(sameImage(out, expected));  // moved, and not marked
}

TEST(FrameRendererTest, OnlyWithAndWithoutDescendants) {
  AppDocument doc(8, 2);
  DocumentLayer* parent = bitmapLayer(rectImage(8, 2, 0, 0, 1, 1, kRed), "parent");
  DocumentLayer* child = bitmapLayer(rectImage(8, 2, 2, 0, 3, 1, kBlue), "child");
  DocumentLayer* grandchild = bitmapLayer(rectImage(8, 2, 4, 0, 5, 1, kGreen), "grandchild");
  child->insertChild(grandchild, 0);
  parent->insertChild(child, 0);
  parent->opacity = 0.5f;  // still applies on the way up
  doc.master.insertChild(parent, 0);
  doc.master.insertChild(bitmapLayer(rectImage(8, 2, 6, 0, 7, 1, kRed)), 1);

  IntImage out = renderAt(doc, false, 0, child, false);
  EXPECT_EQ(samplesAt(out, 0, 0), kClear);
  EXPECT_EQ(samplesAt(out, 2, 0), (Samples{0, 0, 255, 127}));
  EXPECT_EQ(samplesAt(out, 4, 0), kClear);
  EXPECT_EQ(samplesAt(out, 6, 0), kClear);
  out = renderAt(doc, false, 0, child, true);
  EXPECT_EQ(samplesAt(out, 4, 0), (Samples{0, 255, 0, 127}));
  EXPECT_EQ(samplesAt(out, 0, 0), kClear);
  // The master means everything.
  out = renderAt(doc, false, 0, &doc.master, true);
  EXPECT_EQ(samplesAt(out, 6, 0), kRed);
  EXPECT_EQ(samplesAt(out, 0, 0), (Samples{255, 0, 0, 127}));
}

TEST(FrameRendererTest, FrameMinusOneUsesEachLayersFrame) {
  AppDocument doc(8, 4);
  DocumentLayer* a = bitmapLayer(rectImage(8, 4, 0, 0, 1, 1, kRed), "a");
  DocumentLayer* b = bitmapLayer(rectImage(8, 4, 0, 3, 1, 4, kRed), "b");
  doc.addLayer(a, GrowString("0"));
  doc.addLayer(b, GrowString("0"));
  doc.frameCount = 2;
  doc.bringLayersToFrameCount();
  for (DocumentLayer* l : {a, b}) {
    l->frames[1].keyImage = true;
    delete l->frames[1].image;
    IntImage second = rectImage(8, 4, 7, 0, 8, 1, kBlue);
    if (l == b) second = rectImage(8, 4, 7, 3, 8, 4, kBlue);
    l->frames[1].image = new FrameImageDataBitmap(&second);
  }
  // a's effect is on from frame 1 only; its mark goes to row = frame.
  MarkEffect* mark = new MarkEffect(false);
  a->effects.add(mark);
  mark->setKeyframe(1, true, {});
  mark->keyframes.back().enabled = true;
  a->currentFrame = 1;
  b->currentFrame = 0;
  const IntImage out = renderAt(doc, true, -1);
  EXPECT_EQ(samplesAt(out, 7, 0), (Samples{255, 255, 0, 255}));  // a at frame 1, marked
  EXPECT_EQ(samplesAt(out, 0, 1), (Samples{37, 200, 10, 255}));  // mark of frame 1
  EXPECT_EQ(samplesAt(out, 0, 3), kRed);                          // b at frame 0
  EXPECT_EQ(samplesAt(out, 7, 3), kClear);
  EXPECT_EQ(doc.lastRenderedFrame, -1);
  const IntImage atZero = renderAt(doc, true, 0);
  EXPECT_EQ(samplesAt(atZero, 0, 0), kRed);
  EXPECT_EQ(samplesAt(atZero, 0, 1), kClear);
}

TEST(FrameRendererTest, CollectReferenceLayersInPreOrder) {
  AppDocument doc(4, 4);
  const IntImage img = rectImage(4, 4, 0, 0, 1, 1, kRed);
  DocumentLayer* a = bitmapLayer(img, "a");
  DocumentLayer* a0 = bitmapLayer(img, "a0");
  DocumentLayer* a1 = bitmapLayer(img, "a1");
  DocumentLayer* b = bitmapLayer(img, "b");
  a->insertChild(a0, 0);
  a->insertChild(a1, 1);
  doc.master.insertChild(a, 0);
  doc.master.insertChild(b, 1);
  a1->reference = true;
  b->reference = true;
  a->reference = true;
  const GrowArray<DocumentLayer*> refs = collectReferenceLayers(doc.master.children);
  ASSERT_EQ(refs.count, 3);
  EXPECT_EQ(refs[0], a);
  EXPECT_EQ(refs[1], a1);
  EXPECT_EQ(refs[2], b);
}


// The renderer gives, byte for byte, what the plain steps give, on random
// documents, at document size and pixelized, with and without effects, for
// single frames and -1, with `only`; rendering twice (with the working images
// kept) and into differently filled outputs changes nothing, and the tree is
// as it was.
TEST(FrameRendererTest, MatchesThePlainStepsOnRandomDocuments) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    RandomDocument r = randomDocument(seed);
    AppDocument& doc = *r.doc;
    std::mt19937 rng(seed * 7);
    const bool pixelized = rng() % 2;
    const bool applyEffects = rng() % 3 != 0;
    const int frame = int(rng() % unsigned(doc.frameCount + 1)) - 1;
    DocumentLayer* only = nullptr;
    bool withDescendants = true;
    if (rng() % 4 == 0) {
      only = r.layers[rng() % r.layers.size()];
      withDescendants = rng() % 2;
    }
    const int w = pixelized ? doc.pixelWidth : doc.width;
    const int h = pixelized ? doc.pixelHeight : doc.height;
    std::vector<int> modes;
    for (DocumentLayer* l : r.layers) modes.push_back(l->blendMode);

    const IntImage want = plainAt(doc, w, h, applyEffects, frame, only, withDescendants);
    for (int pass = 0; pass < 2; ++pass) {
      IntImage got = randomImage(w, h, RGBA, D8, seed + 1000u * unsigned(pass));
      doc.lastRenderedFrame = 99;
      doc.renderImage(&got, withDescendants, applyEffects, parametersOf(doc), {frame, 0.0f}, only);
      ASSERT_TRUE(sameImage(got, want)) << "seed " << seed << " pass " << pass;
      EXPECT_EQ(doc.lastRenderedFrame, frame);
    }
    for (size_t i = 0; i < r.layers.size(); ++i) EXPECT_EQ(r.layers[i]->blendMode, modes[i]);
  }
}

// Pixelized renders keep what they sample of compact layers: a run of
// renders of one document, each after a change of some kind (a layer painted
// and kept full, painted and compacted again, moved, given a new image or
// removed, a new pixelized size, another frame, nothing at all), gives what
// the plain steps give every time.
TEST(FrameRendererTest, PixelizedRendersAfterEachKindOfChangeMatchThePlainSteps) {
  for (unsigned seed = 1; seed <= 80; ++seed) {
    RandomDocument r = randomDocument(seed);
    AppDocument& doc = *r.doc;
    std::mt19937 rng(seed * 13);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto pixelSize = [&] {
      doc.pixelWidth = std::max(1, doc.width / (2 + pick(3)));
      doc.pixelHeight = std::max(1, doc.height / (2 + pick(3)));
    };
    pixelSize();
    for (DocumentLayer* l : r.layers) l->compactFrameImages();
    const bool applyEffects = rng() % 3 != 0;
    int frame = int(rng() % unsigned(doc.frameCount + 1)) - 1;
    for (int step = 0; step < 8; ++step) {
      DocumentLayer* layer = r.layers.empty() ? nullptr : r.layers[size_t(pick(int(r.layers.size())))];
      FrameImageDataBitmap* bitmap = layer ? bitmapInForce(layer, frame) : nullptr;
      const int kind = pick(8);
      switch (kind) {
        case 1:  // painted, kept full
        case 2:  // painted, compacted again
          // (paint() aims inside the content bounds: some are needed.)
          if (bitmap && bitmap->getSize().x > 0 && bitmap->minX >= 0 &&
              bitmap->maxX >= bitmap->minX && bitmap->maxY >= bitmap->minY) {
            paint(bitmap, rng, true);
            if (kind == 2) bitmap->compact();
          }
          break;
        case 3:
          if (layer) layer->frames[0].transform.offsetX += float(1 + pick(3));
          break;
        case 4:  // the same or new pixels in a new frame image
          if (layer) {
            LayerFrame& record = layer->frames[layer->currentFrame];
            FrameImageData* copy = record.image ? record.image->clone(pick(2) == 0) : nullptr;
            if (copy) copy->compact();
            delete record.image;
            record.image = copy;
          }
          break;
        case 5:
          pixelSize();
          break;
        case 6:
          frame = int(rng() % unsigned(doc.frameCount + 1)) - 1;
          break;
        case 7:  // a childless layer leaves the tree
          if (layer && layer->children.count == 0) {
            for (int i = 0; i < doc.previewSubstitutes.count; ++i)
              if (doc.previewSubstitutes[i].replaced == layer) doc.previewSubstitutes.clear();
            delete doc.removeLayer(layer);
            r.layers.erase(std::find(r.layers.begin(), r.layers.end(), layer));
          }
          break;
        default:
          break;
      }
      const int w = doc.pixelWidth, h = doc.pixelHeight;
      const IntImage want = plainAt(doc, w, h, applyEffects, frame, nullptr, true);
      IntImage got = randomImage(w, h, RGBA, D8, seed + 100u * unsigned(step));
      doc.renderImage(&got, true, applyEffects, parametersOf(doc), {frame, 0.0f}, nullptr);
      ASSERT_TRUE(sameImage(got, want)) << "seed " << seed << " step " << step << " kind " << kind;
    }
  }
}

// Samplings are kept for compact layers at the pixelized size alone, and a
// new pixelized size starts them afresh.
TEST(FrameRendererTest, KeepsSamplingsOfCompactLayersAtThePixelizedSize) {
  AppDocument doc(40, 40);
  std::vector<DocumentLayer*> layers;
  for (int i = 0; i < 4; ++i) {
    layers.push_back(bitmapLayer(rectImage(40, 40, 4 * i, 3, 4 * i + 9, 30, {60 * i, 90, 200, 255})));
    doc.master.insertChild(layers.back(), 0);
  }
  for (int i = 0; i < 3; ++i) layers[size_t(i)]->compactFrameImages();  // the last stays full
  doc.pixelWidth = doc.pixelHeight = 10;
  const LayerSamplingCache& kept = doc.renderer().samplings();
  auto render = [&](int w, int h) {
    IntImage out(w, h, RGBA, D8);
    doc.renderImage(&out, true, false, parametersOf(doc), {0, 0.0f}, nullptr);
    EXPECT_TRUE(sameImage(out, plainAt(doc, w, h, false, 0, nullptr, true)));
  };
  render(10, 10);
  EXPECT_EQ(kept.count(), 3);
  render(10, 10);
  render(40, 40);
  render(20, 10);
  EXPECT_EQ(kept.count(), 3);
  EXPECT_GT(kept.bytes(), 0u);
  doc.pixelWidth = 20;
  render(20, 10);
  EXPECT_EQ(kept.count(), 3);  // none of the old size left
  EXPECT_LE(kept.bytes(), size_t(3 * 20 * 10 * 4));
}
