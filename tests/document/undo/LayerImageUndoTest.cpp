// The undo step of a pixel edit: what it keeps and what undo and redo give
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/undo/UndoCommandDocumentLayerImage.h"
#include "support/DocumentDump.h"
#include "support/ImageTestSupport.h"

using qbtest::dumpDocument;
using qbtest::sameDump;

namespace {

struct Rect {
  int x0, y0, x1, y1;  // inclusive
};

// A 100 x 100 document with one transparent bitmap layer, current.
struct PixelDoc {
  AppDocument doc{100, 100};
  DocumentLayer* layer = nullptr;
  PixelDoc() {
    const IntImage blank = qbtest::filledImage(100, 100, qbtest::RGBA, qbtest::D8, {0, 0, 0, 0});
    layer = new DocumentLayer(new FrameImageDataBitmap(&blank), GrowString("p"));
    doc.addLayer(layer, GrowString("0"));
    doc.setCurrentLayer(layer);
  }
  FrameImageDataBitmap* frame(int f) {
    auto* b = dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(f));
    b->rebuildFullImage();
    return b;
  }
  void paint(int f, const Rect& r, const qbtest::Samples& s) {
    FrameImageDataBitmap* b = frame(f);
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) qbtest::setSamples(*b->fullImage, x, y, s);
    b->updateContentBounds();
  }
};

void expectRoundTrips(AppDocument& doc, const std::string& before, const std::string& after) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(doc.history.undo());
    EXPECT_TRUE(sameDump(before, dumpDocument(doc)));
    ASSERT_TRUE(doc.history.redo());
    EXPECT_TRUE(sameDump(after, dumpDocument(doc)));
  }
}

using Keeps = UndoCommandDocumentLayerImage::Keeps;

TEST(LayerImageUndo, KeepsTheChangedRectangle) {
  struct Case {
    std::string name;
    std::vector<Rect> edits;
    Rect kept;  // x, y, width, height
  };
  const Case cases[] = {
      {"a stroke inside", {{10, 20, 14, 22}}, {10, 20, 5, 3}},
      {"no change", {}, {0, 0, 100, 100}},
      {"one pixel in each corner",
       {{0, 0, 0, 0}, {99, 0, 99, 0}, {0, 99, 0, 99}, {99, 99, 99, 99}},
       {0, 0, 100, 100}},
      {"three edges", {{0, 5, 0, 5}, {99, 50, 99, 50}, {10, 99, 10, 99}}, {0, 5, 100, 95}},
  };
  for (const Keeps keeps : {Keeps::WholeFrame, Keeps::TouchedArea}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (keeps == Keeps::WholeFrame ? " (whole frame)" : " (touched area)"));
      PixelDoc p;
      p.paint(0, {40, 40, 41, 41}, {1, 2, 3, 4});  // earlier content stays put
      const std::string before = dumpDocument(p.doc);
      auto* step = new UndoCommandDocumentLayerImage(p.layer, &p.doc, keeps);
      for (const Rect& r : c.edits) {
        // Each write announced with a margin, as a brush's reach has one.
        step->keepBeforeWrite(p.frame(0), {r.x0 - 3, r.y0 - 3, r.x1 - r.x0 + 7, r.y1 - r.y0 + 7});
        p.paint(0, r, {200, 100, 50, 255});
      }
      if (keeps == Keeps::TouchedArea && c.edits.empty()) {
        // An edit that changed nothing records nothing.
        EXPECT_TRUE(step->changesNothing());
        EXPECT_EQ(step->rectangle().width, 0);
        EXPECT_EQ(step->keptBytes(), 0u);
        delete step;
        continue;
      }
      EXPECT_FALSE(step->changesNothing());
      p.doc.history.addCommand(step);
      EXPECT_EQ(step->rectangle(), (IntImage::Bounds{c.kept.x0, c.kept.y0, c.kept.x1, c.kept.y1}));
      EXPECT_EQ(step->x, c.kept.x0);
      EXPECT_EQ(step->y, c.kept.y0);
      EXPECT_GT(step->keptBytes(), 0u);
      expectRoundTrips(p.doc, before, dumpDocument(p.doc));
    }
  }
}

// Random writes announced before they are made, some repainting what is
// there, over frames whose size is no multiple of the tiles: the step that
// keeps the touched area keeps the rectangle the one copying the whole frame
// keeps (when anything changed), and undoes and redoes to the same bytes.
TEST(LayerImageUndo, TouchedAreaKeepsWhatTheWholeFrameCopyKeeps) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int w = 1 + int(rng() % 200), h = 1 + int(rng() % 150);
    const int depth = round % 5 == 4 ? qbtest::D16 : qbtest::D8;
    AppDocument doc(w, h);
    IntImage start(w, h, qbtest::RGBA, depth);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        qbtest::setSamples(start, x, y, {int(rng() % 3), 7, 9, int(rng() % 2) * 255});
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(&start), GrowString("p"));
    doc.addLayer(layer, GrowString("0"));
    doc.setCurrentLayer(layer);
    auto* bitmap = static_cast<FrameImageDataBitmap*>(layer->frameImageInForce(0));

    auto* whole = new UndoCommandDocumentLayerImage(layer, &doc, Keeps::WholeFrame);
    auto* touched = new UndoCommandDocumentLayerImage(layer, &doc, Keeps::TouchedArea);
    const int writes = int(rng() % 4);
    for (int k = 0; k < writes; ++k) {
      // Boxes may reach past every edge; the write stays inside the box.
      const int bx = int(rng() % unsigned(w + 40)) - 20, by = int(rng() % unsigned(h + 40)) - 20;
      const int bw = 1 + int(rng() % 90), bh = 1 + int(rng() % 90);
      touched->keepBeforeWrite(bitmap, {bx, by, bw, bh});
      const bool same = rng() % 3 == 0;
      for (int y = std::max(by, 0); y < std::min(by + bh, h); ++y)
        for (int x = std::max(bx, 0); x < std::min(bx + bw, w); ++x)
          if (same || (x + y) % 3 != 0)
            qbtest::setSamples(*bitmap->fullImage, x, y,
                               same ? qbtest::samplesAt(*bitmap->fullImage, x, y)
                                    : qbtest::Samples{int(rng() % 3), 7, 9, 255});
    }
    bitmap->updateContentBounds();
    const IntImage after = *bitmap->fullImage;
    const bool changed = !qbtest::sameImage(after, start);
    EXPECT_EQ(touched->changesNothing(), !changed);
    whole->finish();
    touched->finish();
    if (changed) {
      EXPECT_EQ(touched->rectangle(), whole->rectangle());
      // Each step turns the frame back to the bytes before the writes and
      // forward to those after them, in turns, whichever undid last.
      for (UndoCommandDocumentLayerImage* step : {touched, whole, touched, touched, whole}) {
        ASSERT_TRUE(step->undo());
        EXPECT_TRUE(qbtest::sameImage(*bitmap->fullImage, start));
        ASSERT_TRUE(step->redo());
        EXPECT_TRUE(qbtest::sameImage(*bitmap->fullImage, after));
      }
    } else {
      EXPECT_EQ(touched->rectangle().width, 0);
    }
    delete whole;
    delete touched;
  }
}

// A step keeping the touched area keeps only the tiles holding a changed
// pixel, the same at any frame size, and they are the pixels its undo and
// redo exchange.
TEST(LayerImageUndo, TouchedAreaKeepsOnlyTheTilesItChanged) {
  const int tile = 64 * 64 * 4;
  for (const int side : {300, 1000}) {
    SCOPED_TRACE(side);
    AppDocument doc(side, side * 2 / 3);
    const IntImage blank =
        qbtest::filledImage(side, side * 2 / 3, qbtest::RGBA, qbtest::D8, {0, 0, 0, 0});
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(&blank), GrowString("p"));
    doc.addLayer(layer, GrowString("0"));
    doc.setCurrentLayer(layer);
    auto* bitmap = static_cast<FrameImageDataBitmap*>(layer->frameImageInForce(0));
    const std::string before = dumpDocument(doc);
    auto* step = new UndoCommandDocumentLayerImage(layer, &doc, Keeps::TouchedArea);
    // Twelve tiles announced; two of them changed, one pixel each.
    step->keepBeforeWrite(bitmap, {0, 0, 200, 150});
    qbtest::setSamples(*bitmap->fullImage, 10, 10, {1, 2, 3, 255});
    qbtest::setSamples(*bitmap->fullImage, 130, 100, {4, 5, 6, 255});
    bitmap->updateContentBounds();
    doc.history.addCommand(step);
    EXPECT_EQ(step->rectangle(), (IntImage::Bounds{10, 10, 121, 91}));
    EXPECT_EQ(step->keptBytes(), size_t(2 * tile));
    expectRoundTrips(doc, before, dumpDocument(doc));
  }
}

// A frame that changed shape outside the history leaves a step keeping the
// touched area nowhere to put its tiles: its undo fails, the history drops
// it, and the frame keeps its pixels.
TEST(LayerImageUndo, TilesThatNoLongerFitTheFrameAreDropped) {
  PixelDoc p;
  auto* step = new UndoCommandDocumentLayerImage(p.layer, &p.doc, Keeps::TouchedArea);
  step->keepBeforeWrite(p.frame(0), {0, 0, 10, 10});
  p.paint(0, {2, 2, 3, 3}, {9, 9, 9, 255});
  p.doc.history.addCommand(step);
  FrameImageDataBitmap* b = p.frame(0);
  auto* wide = new IntImage(100, 100, qbtest::RGBA, qbtest::D16);
  wide->copyFrom(*b->fullImage, false, false);
  delete b->fullImage;
  b->fullImage = wide;
  const std::string widened = dumpDocument(p.doc);
  EXPECT_TRUE(p.doc.history.undo());
  EXPECT_EQ(p.doc.history.undoList.count, 0);
  EXPECT_EQ(p.doc.history.redoList.count, 0);
  EXPECT_TRUE(sameDump(widened, dumpDocument(p.doc)));
}

// An undo while a stroke is pending on the same frame: the stroke's step
// keeps what the undo overwrote too, so undoing the stroke gives back the
// frame as the stroke found it, as a whole-frame copy would.
TEST(LayerImageUndo, AnUndoDuringAPendingEditIsKept) {
  PixelDoc p;
  auto* earlier = new UndoCommandDocumentLayerImage(p.layer, &p.doc);
  p.paint(0, {10, 10, 30, 30}, {1, 1, 1, 255});
  p.doc.history.addCommand(earlier);
  const std::string atPress = dumpDocument(p.doc);

  auto* stroke = new UndoCommandDocumentLayerImage(p.layer, &p.doc, Keeps::TouchedArea);
  p.doc.pendingImageUndo = stroke;
  // In another tile than the earlier edit's pixels.
  stroke->keepBeforeWrite(p.frame(0), {70, 70, 10, 10});
  p.paint(0, {70, 70, 79, 79}, {2, 2, 2, 255});
  ASSERT_TRUE(p.doc.history.undo());  // clears (10, 10)-(30, 30) mid-stroke
  p.doc.pendingImageUndo = nullptr;
  p.doc.history.addCommand(stroke);
  EXPECT_EQ(stroke->x, 10);
  EXPECT_EQ(stroke->y, 10);
  ASSERT_TRUE(p.doc.history.undo());
  EXPECT_TRUE(sameDump(atPress, dumpDocument(p.doc)));
}

TEST(LayerImageUndo, UndoRestoresPixelsBoundsLayerAndFrame) {
  PixelDoc p;
  DocumentLayer* other = new DocumentLayer(
      new FrameImageDataBitmap(nullptr), GrowString("other"));
  p.doc.addLayer(other, GrowString("0"));
  p.layer->insertFrame(-1);
  p.doc.updateFrameCountFromLayers();
  p.layer->setKeyframe(DocumentLayer::KEY_IMAGE, true, 1, false);
  p.doc.setCurrentFrame(1);
  p.doc.setCurrentLayer(p.layer);

  auto* step = new UndoCommandDocumentLayerImage(p.layer, &p.doc);
  EXPECT_EQ(step->frame, 1);
  p.paint(1, {10, 20, 14, 22}, {9, 8, 7, 255});
  p.doc.history.addCommand(step);
  p.doc.setCurrentFrame(0);
  p.doc.setCurrentLayer(other);

  p.doc.history.undo();
  EXPECT_EQ(p.doc.currentLayer, p.layer);
  EXPECT_EQ(p.doc.currentFrame, 1);
  FrameImageDataBitmap* b = p.frame(1);
  EXPECT_EQ(b->minX, -1);
  EXPECT_EQ(b->maxX, -1);
  EXPECT_EQ(b->minY, -1);
  EXPECT_EQ(b->maxY, -1);
  EXPECT_EQ(qbtest::samplesAt(*b->fullImage, 12, 21), (qbtest::Samples{0, 0, 0, 0}));
  // The step now holds the stroke's 15 pixels for redo.
  EXPECT_EQ(qbtest::samplesAt(*step->image, 2, 1), (qbtest::Samples{9, 8, 7, 255}));
  p.doc.history.redo();
  b = p.frame(1);
  EXPECT_EQ(b->minX, 10);
  EXPECT_EQ(b->maxX, 14);
  EXPECT_EQ(b->minY, 20);
  EXPECT_EQ(b->maxY, 22);
}

TEST(LayerImageUndo, AStepAddedBeforeItsEditStillUndoesIt) {
  PixelDoc p;
  const std::string before = dumpDocument(p.doc);
  p.doc.history.addCommand(new UndoCommandDocumentLayerImage(p.layer, &p.doc));
  p.paint(0, {0, 0, 99, 49}, {5, 5, 5, 255});
  expectRoundTrips(p.doc, before, dumpDocument(p.doc));
}

TEST(LayerImageUndo, ComparesOtherLayoutsWidened) {
  PixelDoc p;
  auto* step = new UndoCommandDocumentLayerImage(p.layer, &p.doc);
  FrameImageDataBitmap* b = p.frame(0);
  // The frame now holds the same pixels at 16 bits, one of them changed.
  auto* wide = new IntImage(100, 100, qbtest::RGBA, qbtest::D16);
  wide->copyFrom(*b->fullImage, false, false);
  qbtest::setSamples(*wide, 30, 60, {257, 0, 0, 65535});
  delete b->fullImage;
  b->fullImage = wide;
  p.doc.history.addCommand(step);
  EXPECT_EQ(step->x, 30);
  EXPECT_EQ(step->y, 60);
  EXPECT_EQ(step->image->width, 1);
  EXPECT_EQ(step->image->height, 1);
  p.doc.history.undo();
  EXPECT_EQ(qbtest::samplesAt(*p.frame(0)->fullImage, 30, 60), (qbtest::Samples{0, 0, 0, 0}));
  p.doc.history.redo();
  EXPECT_EQ(qbtest::samplesAt(*p.frame(0)->fullImage, 30, 60),
            (qbtest::Samples{257, 0, 0, 65535}));
}

// Edits that each repaint the whole frame keep whole copies, so every one
// takes the frame buffer the pool prepared (or claims it mid-preparation):
// undo and redo still give back every byte of every state.
TEST(LayerImageUndo, WholeFrameEditsInQuickSuccessionUndoEveryByte) {
  const int side = 512;  // 1 MiB: the pool prepares frame buffers ahead
  const size_t bytes = size_t(side) * side * 4;
  AppDocument doc(side, side);
  const IntImage blank = qbtest::filledImage(side, side, qbtest::RGBA, qbtest::D8, {0, 0, 0, 0});
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(&blank), GrowString("p"));
  doc.addLayer(layer, GrowString("0"));
  doc.setCurrentLayer(layer);
  auto frame = [&] {
    auto* b = dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(0));
    b->rebuildFullImage(&doc.imageBuffers);
    return b;
  };
  auto frameIs = [&](uint8_t v) {
    const uint8_t* data = frame()->fullImage->data;
    return std::all_of(data, data + bytes, [v](uint8_t b) { return b == v; });
  };
  constexpr int kEdits = 6;
  for (int i = 1; i <= kEdits; ++i) {
    auto* step = new UndoCommandDocumentLayerImage(layer, &doc);
    std::memset(frame()->fullImage->data, i * 40, bytes);
    frame()->updateContentBounds();
    doc.history.addCommand(step);
    ASSERT_EQ(step->image->width, side);  // the whole copy kept
  }
  for (int i = kEdits - 1; i >= 0; --i) {
    ASSERT_TRUE(doc.history.undo());
    EXPECT_TRUE(frameIs(uint8_t(i * 40))) << "after undoing edit " << i + 1;
  }
  for (int i = 1; i <= kEdits; ++i) {
    ASSERT_TRUE(doc.history.redo());
    EXPECT_TRUE(frameIs(uint8_t(i * 40))) << "after redoing edit " << i;
  }
}

TEST(LayerImageUndo, OtherLayersGetNoImage) {
  AppDocument doc(8, 8);
  DocumentLayer* none = new DocumentLayer(GrowString("empty"));
  doc.addLayer(none, GrowString("0"));
  auto* step = new UndoCommandDocumentLayerImage(none, &doc);
  EXPECT_EQ(step->image, nullptr);
  doc.history.addCommand(step);
  EXPECT_TRUE(doc.history.undo());
  EXPECT_TRUE(doc.history.redo());
}

TEST(LayerImageUndo, FrameCopiesReuseFinishedBuffers) {
  PixelDoc p;
  auto* first = new UndoCommandDocumentLayerImage(p.layer, &p.doc);
  const uint8_t* buffer = first->image->data;
  p.paint(0, {1, 1, 2, 2}, {1, 1, 1, 255});
  p.doc.history.addCommand(first);  // keeps a rectangle, hands the copy back
  EXPECT_EQ(p.doc.imageBuffers.heldCount(), 1);
  auto* second = new UndoCommandDocumentLayerImage(p.layer, &p.doc);
  EXPECT_EQ(second->image->data, buffer);
  EXPECT_EQ(p.doc.imageBuffers.heldCount(), 0);
  EXPECT_EQ(qbtest::samplesAt(*second->image, 1, 1), (qbtest::Samples{1, 1, 1, 255}));
  // A pending step is deleted with its document.
  p.doc.pendingImageUndo = second;
}

}  // namespace
