// The refusal box and the bracket around a pixel stroke of the canvas tools.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/undo/UndoCommandDocumentLayerImage.h"
#include "interface/canvas/LayerImageStroke.h"
#include "interface/canvas/ToolMessage.h"
#include "support/ImageTestSupport.h"
#include "support/ModalDialogs.h"

using namespace qbtest;

namespace {

// Inclusive content bounds of a bitmap frame in the order minX, maxX, minY, maxY; a frame with no
// pixel of nonzero alpha is expected to hold -1 in all four.
struct Bounds4 {
  int minX, maxX, minY, maxY;
  bool operator==(const Bounds4& o) const {
    return minX == o.minX && maxX == o.maxX && minY == o.minY && maxY == o.maxY;
  }
};

// Lets gtest print a failing Bounds4 as (minX, maxX, minY, maxY) in its messages.
std::ostream& operator<<(std::ostream& out, const Bounds4& b) {
  return out << "(" << b.minX << ", " << b.maxX << ", " << b.minY << ", " << b.maxY << ")";
}

Bounds4 boundsOf(const FrameImageDataBitmap* b) { return {b->minX, b->maxX, b->minY, b->maxY}; }

// A 64 x 48 document with a transparent bitmap layer "p" (current) and a
// vector layer "v".
struct StrokeDoc {
  AppDocument doc{64, 48};
  DocumentLayer* pixels = nullptr;
  DocumentLayer* vector = nullptr;
  StrokeDoc() {
    const IntImage blank = filledImage(64, 48, RGBA, D8, {0, 0, 0, 0});
    pixels = new DocumentLayer(new FrameImageDataBitmap(&blank), GrowString("p"));
    vector = new DocumentLayer(new FrameImageDataVector(VectorShape()), GrowString("v"));
    doc.addLayer(pixels, GrowString("0"));
    doc.addLayer(vector, GrowString("1"));
    doc.setCurrentLayer(pixels);
  }
  // Looks the frame up on every call instead of keeping a pointer, and casts without a check; the
  // cast holds because the pixels layer was built with a bitmap image.
  FrameImageDataBitmap* frame() {
    return static_cast<FrameImageDataBitmap*>(pixels->frameImageInForce(pixels->currentFrame));
  }
  // rebuildFullImage runs first so the write always lands in a full image, even after a
  // compaction; content bounds are not touched here, so tests that read bounds rescan them
  // themselves.
  void setPixel(int x, int y, const Samples& s) {
    frame()->rebuildFullImage();
    setSamples(*frame()->fullImage, x, y, s);
  }
};

TEST(LayerImageStroke, RecomputedBoundsHoldEveryPixelWithAlpha) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> opaque;
    int alpha;
    Bounds4 expected;
  };
  // With the two pixels (63, 0) and (10, 47) at alpha 1, the rescan gives x 10..63 and y 0..47,
  // showing that any nonzero alpha counts as content.
  const Case cases[] = {
      {"one opaque pixel", {{3, 5}}, 255, {3, 3, 5, 5}},
      {"nothing", {}, 255, {-1, -1, -1, -1}},
      {"alpha 1 counts", {{63, 0}, {10, 47}}, 1, {10, 63, 0, 47}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeDoc s;
    for (const auto& [x, y] : c.opaque) s.setPixel(x, y, {9, 9, 9, c.alpha});
    // The bounds are first widened to the whole 64 x 48 image, so the next check shows the rescan
    // replaced them rather than leaving them.
    setFrameContentBoundsToFull(&s.doc);
    EXPECT_EQ(boundsOf(s.frame()), (Bounds4{0, 63, 0, 47}));
    recomputeFrameContentBounds(&s.doc);
    EXPECT_EQ(boundsOf(s.frame()), c.expected);
  }
}

TEST(LayerImageStroke, FullBoundsOfACompactedFrameComeFromItsStoredSize) {
  StrokeDoc s;
  s.setPixel(20, 30, {1, 2, 3, 255});
  s.frame()->updateContentBounds();
  // compact drops the full image, as the assertion confirms, so the full bounds can only come from
  // the frame's stored size.
  s.frame()->compact();
  ASSERT_EQ(s.frame()->fullImage, nullptr);
  setFrameContentBoundsToFull(&s.doc);
  EXPECT_EQ(boundsOf(s.frame()), (Bounds4{0, 63, 0, 47}));
  // Without its full image the frame is not rescanned.
  recomputeFrameContentBounds(&s.doc);
  EXPECT_EQ(boundsOf(s.frame()), (Bounds4{0, 63, 0, 47}));
}

TEST(LayerImageStroke, OtherLayersAreLeftAlone) {
  struct Case {
    const char* name;
    void (*prepare)(StrokeDoc&);
  };
  const Case cases[] = {
      {"master", [](StrokeDoc& s) { s.doc.setCurrentLayer(&s.doc.master); }},
      {"vector", [](StrokeDoc& s) { s.doc.setCurrentLayer(s.vector); }},
      {"hidden", [](StrokeDoc& s) { s.pixels->frames[0].visible = false; }},
      {"no current layer", [](StrokeDoc& s) { s.doc.currentLayer = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeDoc s;
    s.setPixel(3, 5, {9, 9, 9, 255});
    // Each prepare step leaves the document without a visible current bitmap layer, so both
    // helpers must return without writing to the frame.
    c.prepare(s);
    // Stale values that neither helper may touch.
    FrameImageDataBitmap* f = s.frame();
    f->minX = 7;
    f->maxX = 8;
    f->minY = 9;
    f->maxY = 10;
    setFrameContentBoundsToFull(&s.doc);
    EXPECT_EQ(boundsOf(f), (Bounds4{7, 8, 9, 10}));
    recomputeFrameContentBounds(&s.doc);
    EXPECT_EQ(boundsOf(f), (Bounds4{7, 8, 9, 10}));
  }
  // Every helper also accepts a null document; only the first returns something to check, and the
  // others must simply return.
  EXPECT_EQ(currentBitmapFrameImage(nullptr, false), nullptr);
  setFrameContentBoundsToFull(nullptr);
  recomputeFrameContentBounds(nullptr);
  beginLayerImageUndo(nullptr);
}

TEST(LayerImageStroke, BeginHandsOverThePendingStepFirst) {
  StrokeDoc s;
  beginLayerImageUndo(&s.doc);
  // The pending step belongs to the layer that was current at the press.
  UndoCommand* first = s.doc.pendingImageUndo;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<UndoCommandDocumentLayerImage*>(first)->layer, s.pixels);

  // A second press on the bitmap layer records the first step, unchanged
  // pixels and all, and keeps a new one pending.
  beginLayerImageUndo(&s.doc);
  // Handing over appends the earlier step itself, so the list holds one entry and that entry is
  // the same pointer.
  EXPECT_EQ(s.doc.history.undoList.count, 1);
  EXPECT_EQ(s.doc.history.undoList[0], first);
  ASSERT_NE(s.doc.pendingImageUndo, nullptr);
  EXPECT_NE(s.doc.pendingImageUndo, first);

  // On a vector layer the pending step is recorded and none is opened.
  s.doc.setCurrentLayer(s.vector);
  // On a non-bitmap layer, begin only flushes the pending step into the history, raising the count
  // to two.
  beginLayerImageUndo(&s.doc);
  EXPECT_EQ(s.doc.history.undoList.count, 2);
  EXPECT_EQ(s.doc.pendingImageUndo, nullptr);

  // A hidden bitmap layer still opens one: its release refuses and records it.
  s.doc.setCurrentLayer(s.pixels);
  // Hiding the frame does not stop a step from opening, because the refusal comes at release.
  s.pixels->frames[0].visible = false;
  beginLayerImageUndo(&s.doc);
  EXPECT_NE(s.doc.pendingImageUndo, nullptr);
}

TEST(LayerImageStroke, AStepKeepingTheTouchedAreaIsRecordedOnlyForAChange) {
  using Keeps = UndoCommandDocumentLayerImage::Keeps;
  StrokeDoc s;
  // Handed over unchanged by the next press: deleted, not recorded.
  beginLayerImageUndo(&s.doc, Keeps::TouchedArea);
  // The whole image is kept but nothing is written to it, so the next begin discards the step;
  // both the undo list and changeCount stay at zero.
  keepLayerImageBeforeWrite(&s.doc, s.frame(), {0, 0, 64, 48});
  beginLayerImageUndo(&s.doc, Keeps::TouchedArea);
  EXPECT_EQ(s.doc.history.undoList.count, 0);
  EXPECT_EQ(s.doc.history.changeCount, 0);
  // A write it was told of: recorded, as the rectangle it changed.
  s.frame()->rebuildFullImage();
  // The kept 10 x 10 area at (8, 8) contains the written pixel (12, 9); the recorded step shrinks
  // to the single pixel that differs, {12, 9, 1, 1}.
  keepLayerImageBeforeWrite(&s.doc, s.frame(), {8, 8, 10, 10});
  s.setPixel(12, 9, {1, 2, 3, 255});
  recordLayerImageUndo(&s.doc);
  EXPECT_EQ(s.doc.pendingImageUndo, nullptr);
  ASSERT_EQ(s.doc.history.undoList.count, 1);
  const auto* step = static_cast<const UndoCommandDocumentLayerImage*>(s.doc.history.undoList[0]);
  EXPECT_EQ(step->rectangle(), (IntImage::Bounds{12, 9, 1, 1}));
  // Nothing pending: nothing happens.
  recordLayerImageUndo(&s.doc);
  recordLayerImageUndo(nullptr);
  EXPECT_EQ(s.doc.history.undoList.count, 1);
}

TEST(ToolMessage, EmptyButtonListBecomesOK) {
  std::vector<std::string> seen;
  // The sink captures messages instead of showing a box; the previous sink is restored at the end
  // so later tests get the real dialog again.
  ToolMessageSink previous = setToolMessageSink(
      [&](QWidget*, const GrowString& message, const GrowArray<GrowString>& buttons) {
        seen.push_back(message.getCString());
        for (int i = 0; i < buttons.count; ++i) seen.push_back(buttons[i].getCString());
      });
  GrowArray<GrowString> buttons;
  showToolMessage(nullptr, GrowString("No layer."), buttons);
  // An empty button list is filled in place with a single "OK", while a non-empty list is passed
  // on unchanged.
  ASSERT_EQ(buttons.count, 1);
  EXPECT_STREQ(buttons[0].getCString(), "OK");
  GrowArray<GrowString> two;
  two.add(GrowString("Yes"));
  two.add(GrowString("No"));
  showToolMessage(nullptr, GrowString("Sure?"), two);
  EXPECT_EQ(two.count, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"No layer.", "OK", "Sure?", "Yes", "No"}));
  setToolMessageSink(previous);
}

TEST(ToolMessage, ShowsAModalBox) {
  QWidget parent;
  std::string title, text;
  std::vector<std::string> labels;
  // The callback runs once the modal box opens; it records the title, text and button labels, then
  // closes the box so showToolMessage returns.
  whenModal([&](QWidget* modal) {
    title = modal->windowTitle().toStdString();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      text = box->text().toStdString();
      for (QAbstractButton* b : box->buttons()) labels.push_back(b->text().toStdString());
    }
    modal->close();
  });
  GrowArray<GrowString> buttons;
  showToolMessage(&parent, GrowString("You can't paint here."), buttons);
  EXPECT_EQ(title, "Quillbeam");
  // The message reaches the box wrapped in a centered HTML paragraph.
  EXPECT_EQ(text, "<p align='center'>You can't paint here.</p>");
  EXPECT_EQ(labels, std::vector<std::string>{"OK"});
}

}  // namespace
