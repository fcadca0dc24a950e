// The shapes tool driven by hand-built mouse events on small documents.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include <cstring>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/ToolMessage.h"
#include "interface/canvas/qtShapesTool.h"
#include "support/DocumentDump.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// Tests drive qtShapesTool with hand-built QMouseEvents through ShapesDoc. ShapesDoc sets up a 64
// x 48 document with one current bitmap layer, installs a collecting message sink and a red paint
// colour, and puts both back when it is destroyed. Each test presses, moves and releases, then
// reads the current frame's rebuilt full image and checks it pixel by pixel. onlyInside compares
// the whole image against a predicate. The cases cover rectangle and circle geometry, modifier
// erasing and recolouring, mapping through the view and layer matrices, undo recording, refusal
// messages, Escape, changes made in mid-drag, and degenerate input.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// A 64 x 48 document with one bitmap layer (current) filled with `fill`, an
// identity view, and the tool; refusal texts are collected instead of shown.
struct ShapesDoc {
  AppDocument doc{64, 48};
  DocumentLayer* layer = nullptr;
  qtShapesTool tool;
  MatrixOld view;
  std::vector<std::string> messages;
  // Holds the sink that the constructor replaces, so the destructor can reinstall it.
  ToolMessageSink previousSink;
  // Initialised from the global before the constructor body sets red, so the destructor restores
  // whatever colour the surrounding test had.
  LxRGBColor previousColor = currentPaintColor;

  explicit ShapesDoc(const Samples& fill = {0, 0, 0, 0}) {
    const IntImage image = filledImage(64, 48, RGBA, D8, fill);
    // The layer is allocated here and handed to doc.addLayer; ShapesDoc itself never deletes it.
    layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString("p"));
    doc.addLayer(layer, GrowString("0"));
    doc.setCurrentLayer(layer);
    currentPaintColor = LxRGBColor(255, 0, 0, 255);
    // The lambda captures this, so the sink must be swapped back (in the destructor) before the
    // object goes away; a copied or moved ShapesDoc would leave it pointing at the old instance.
    previousSink = setToolMessageSink(
        [this](QWidget*, const GrowString& text, const GrowArray<GrowString>&) {
          messages.push_back(text.getCString());
        });
  }
  ~ShapesDoc() {
    setToolMessageSink(previousSink);
    currentPaintColor = previousColor;
  }

  FrameImageDataBitmap* frame() {
    // The cast assumes the current frame holds bitmap data. rebuildFullImage runs on every call so
    // that fullImage reflects what the tool wrote before anything reads it.
    auto* b = static_cast<FrameImageDataBitmap*>(layer->frameImageInForce(layer->currentFrame));
    b->rebuildFullImage();
    return b;
  }
  // The returned reference is into the frame's own image, so tests that need a snapshot copy it
  // into a local IntImage.
  const IntImage& pixels() { return *frame()->fullImage; }

  bool press(QPointF p, Qt::KeyboardModifiers m = kNone, Qt::MouseButton b = Qt::LeftButton) {
    // Local, scene and global positions are all p. On press, the changed button and the held
    // buttons are both b, as Qt reports for a press.
    QMouseEvent e(QEvent::MouseButtonPress, p, p, p, b, b, m);
    return tool.mousePressEventCustom(&e, &doc, view);
  }
  bool move(QPointF p, Qt::KeyboardModifiers m = kNone, Qt::MouseButtons held = Qt::LeftButton) {
    // Moves report no changed button but list the held ones, which is how a drag looks to the
    // tool.
    QMouseEvent e(QEvent::MouseMove, p, p, p, Qt::NoButton, held, m);
    return tool.mouseMoveEventCustom(&e, &doc, view);
  }
  bool release(QPointF p, Qt::MouseButton b = Qt::LeftButton) {
    // A release reports the button that went up and no buttons still held.
    QMouseEvent e(QEvent::MouseButtonRelease, p, p, p, b, Qt::NoButton, kNone);
    return tool.mouseReleaseEventCustom(&e, &doc, view);
  }
  // Only one intermediate move is sent, and the release lands on the same point, so the final
  // shape is the one drawn at `to`.
  void drag(QPointF from, QPointF to, Qt::KeyboardModifiers m = kNone) {
    press(from, m);
    move(to, m);
    release(to);
  }
};

bool pixelIs(const IntImage& img, int x, int y, const Samples& s) {
  // Reads four consecutive 8-bit samples, so it assumes the RGBA D8 layout that ShapesDoc creates.
  const uint8_t* p = img.data + img.sampleOffset(x, y);
  for (int k = 0; k < 4; ++k)
    if (p[k] != s[k]) return false;
  return true;
}

// Every pixel inside `inside` has `in`, every other keeps `out`.
::testing::AssertionResult onlyInside(const IntImage& img, bool (*inside)(int, int),
                                      const Samples& in, const Samples& out) {
  // Stops at the first mismatching pixel and names its coordinate in the failure message.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (!pixelIs(img, x, y, inside(x, y) ? in : out))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
  return ::testing::AssertionSuccess();
}

const Samples kRed = {255, 0, 0, 255};
const Samples kClear = {0, 0, 0, 0};

TEST(qtShapesTool, RectanglesReachFromTheAnchorTowardsTheCursor) {
  struct Case {
    const char* name;
    QPointF anchor, cursor;
    Qt::KeyboardModifiers modifiers;
    bool (*inside)(int, int);
  };
  // The expected sets treat the drag as spanning pixel grid lines. For example, (10.2, 10.2) to
  // (14.9, 13.1) gives columns 10..14 and rows 10..12, and (20, 20) to (15, 17) gives columns
  // 15..19 and rows 17..19. The clipped case reaches past 63 x 47 and keeps only the in-image
  // corner.
  const Case cases[] = {
      {"5 x 3", {10.2, 10.2}, {14.9, 13.1}, kNone,
       [](int x, int y) { return x >= 10 && x <= 14 && y >= 10 && y <= 12; }},
      {"square with Shift", {10.2, 10.2}, {14.9, 13.1}, Qt::ShiftModifier,
       [](int x, int y) { return x >= 10 && x <= 13 && y >= 10 && y <= 13; }},
      {"up and left", {20, 20}, {15, 17}, kNone,
       [](int x, int y) { return x >= 15 && x <= 19 && y >= 17 && y <= 19; }},
      {"clipped at the corner", {60, 44}, {70, 52}, kNone,
       [](int x, int y) { return x >= 60 && y >= 44; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh document, so no earlier case's pixels or messages leak in.
    ShapesDoc s;
    s.drag(c.anchor, c.cursor, c.modifiers);
    EXPECT_TRUE(onlyInside(s.pixels(), c.inside, kRed, kClear));
    EXPECT_TRUE(s.messages.empty());
  }
}

TEST(qtShapesTool, CirclesAreHardEdgedDiscs) {
  ShapesDoc s;
  s.tool.shapeMode = qtShapesTool::SHAPE_CIRCLE;
  // The drag is 2 pixels long. The expected disc is centred on pixel (10, 10), the pixel holding
  // the anchor, and holds exactly the 13 pixels within distance 2, with no partly covered edge
  // pixels.
  s.drag({10.7, 10.3}, {12.7, 10.3});
  auto inside = [](int x, int y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 4; };
  EXPECT_TRUE(onlyInside(s.pixels(), inside, kRed, kClear));
}

TEST(qtShapesTool, ModifiersEraseAndRecolour) {
  auto rect = [](int x, int y) { return x >= 10 && x <= 14 && y >= 10 && y <= 12; };
  {
    SCOPED_TRACE("Alt+Shift rectangle clears all four bytes");
    // The fill is opaque, so any erased pixel stands out as all zeros.
    ShapesDoc s({0, 0, 200, 255});
    s.drag({10, 10}, {15, 13}, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(onlyInside(s.pixels(), rect, kClear, {0, 0, 200, 255}));
  }
  {
    SCOPED_TRACE("Ctrl+Alt+Shift erases too");
    ShapesDoc s({0, 0, 200, 255});
    s.drag({10, 10}, {15, 13}, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(onlyInside(s.pixels(), rect, kClear, {0, 0, 200, 255}));
  }
  {
    SCOPED_TRACE("Alt+Shift circle keeps the colour bytes");
    ShapesDoc s({0, 0, 200, 255});
    s.tool.shapeMode = qtShapesTool::SHAPE_CIRCLE;
    // Unlike the rectangle, the erasing circle only zeroes alpha, leaving {0, 0, 200, 0} inside
    // the disc.
    s.drag({10, 10}, {12, 10}, Qt::AltModifier | Qt::ShiftModifier);
    auto disc = [](int x, int y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) <= 4; };
    EXPECT_TRUE(onlyInside(s.pixels(), disc, {0, 0, 200, 0}, {0, 0, 200, 255}));
  }
  {
    SCOPED_TRACE("Ctrl recolours existing pixels only");
    ShapesDoc s;
    // Columns 0..11 get a half-transparent grey written straight into the full image. Of the
    // 10..14 x 10..12 rectangle, only columns 10 and 11 therefore start non-transparent.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 12; ++x) setSamples(*s.frame()->fullImage, x, y, {5, 5, 5, 128});
    s.drag({10, 10}, {15, 13}, Qt::ControlModifier);
    const IntImage& img = s.pixels();
    // Recolouring replaces the colour bytes with the paint colour but keeps the pixel's existing
    // alpha of 128.
    EXPECT_TRUE(pixelIs(img, 10, 10, {255, 0, 0, 128}));
    EXPECT_TRUE(pixelIs(img, 11, 12, {255, 0, 0, 128}));
    EXPECT_EQ(samplesAt(img, 12, 10)[3], 0);  // transparent pixels stay transparent
    EXPECT_TRUE(pixelIs(img, 9, 10, {5, 5, 5, 128}));
  }
}

TEST(qtShapesTool, LayerAndViewMatricesMapTheDrag) {
  // View: x 2 then + (10, 20); layer: x 2 about its centre (32, 24). A widget
  // point w lands on layer pixel (w + (54, 28)) / 4.
  ShapesDoc s;
  s.view.m[0] = s.view.m[5] = 2.0f;
  s.view.m[12] = 10.0f;
  s.view.m[13] = 20.0f;
  s.layer->frames[0].transform.scaleX = s.layer->frames[0].transform.scaleY = 2.0f;
  // Traced through the mapping: (-14, 12) + (54, 28) = (40, 40), and /4 gives (10, 10). Likewise
  // (6, 24) becomes (60, 52)/4 = (15, 13), giving the same 10..14 x 10..12 rectangle as the plain
  // case.
  s.drag({-14, 12}, {6, 24});
  EXPECT_TRUE(onlyInside(
      s.pixels(), [](int x, int y) { return x >= 10 && x <= 14 && y >= 10 && y <= 12; }, kRed,
      kClear));
}

TEST(qtShapesTool, ShrinkingLeavesNoTraceAndOneUndoRestores) {
  ShapesDoc s;
  setSamples(*s.frame()->fullImage, 40, 40, {1, 2, 3, 255});
  // Bounds are refreshed after the direct write, so the pixel at (40, 40) is part of the "before"
  // dump.
  s.frame()->updateContentBounds();
  const std::string before = dumpDocument(s.doc);
  s.press({10, 10});
  s.move({30, 30});
  // Shrinking from the 10..29 square back to 2 x 2 must restore every pixel the larger square
  // covered.
  s.move({12, 12});
  s.release({12, 12});
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool square = x >= 10 && x <= 11 && y >= 10 && y <= 11;
      const Samples want = square ? kRed : (x == 40 && y == 40 ? Samples{1, 2, 3, 255} : kClear);
      ASSERT_TRUE(pixelIs(s.pixels(), x, y, want)) << x << "," << y;
    }
  const FrameImageDataBitmap* f = s.frame();
  // The content bounds must span both the 2 x 2 square and the old pixel at (40, 40), not the
  // larger square drawn mid-drag.
  EXPECT_EQ((std::vector<int>{f->minX, f->maxX, f->minY, f->maxY}),
            (std::vector<int>{10, 40, 10, 40}));
  // The whole drag yields one undo entry, and no image undo is left pending after release.
  EXPECT_EQ(s.doc.history.undoList.count, 1);
  EXPECT_EQ(s.doc.pendingImageUndo, nullptr);
  ASSERT_TRUE(s.doc.history.undo());
  EXPECT_TRUE(sameDump(before, dumpDocument(s.doc)));

  // A click without movement is recorded too.
  s.press({20, 20});
  s.release({20, 20});
  // After the undo above, the new click adds one entry and leaves the redo list empty. Pixel (20,
  // 20) stays clear because a zero-size rectangle paints nothing.
  EXPECT_EQ(s.doc.history.undoList.count, 1);
  EXPECT_EQ(s.doc.history.redoList.count, 0);
  EXPECT_TRUE(pixelIs(s.pixels(), 20, 20, kClear));
}

TEST(qtShapesTool, RefusalsOnRelease) {
  const char* texts[] = {
      "No layer is selected to paint a shape in. Please choose or create a layer in the layers "
      "window.",
      "You can't paint shapes in the master layer. Please choose or create another layer.",
      "You can't paint shapes in hidden layers. Please make the layer visible or choose another "
      "layer.",
      "You can't paint shapes in reference layers. Please make the layer not a reference layer "
      "or choose another layer.",
      "You can only paint shapes in pixel-based layers. Please choose or create another layer.",
  };
  struct Case {
    const char* name;
    void (*prepare)(ShapesDoc&);
    // Index into texts of the one message expected after the drag.
    int text;  // -1: none
  };
  const Case cases[] = {
      {"pixel layer", [](ShapesDoc&) {}, -1},
      {"no layer", [](ShapesDoc& s) { s.doc.currentLayer = nullptr; }, 0},
      {"master", [](ShapesDoc& s) { s.doc.setCurrentLayer(&s.doc.master); }, 1},
      {"hidden", [](ShapesDoc& s) { s.layer->frames[0].visible = false; }, 2},
      {"hidden reference", [](ShapesDoc& s) {
         s.layer->frames[0].visible = false;
         s.layer->reference = true;
       }, 2},
      {"reference", [](ShapesDoc& s) { s.layer->reference = true; }, 3},
      {"vector", [](ShapesDoc& s) {
         auto* v = new DocumentLayer(new FrameImageDataVector(VectorShape()), GrowString("v"));
         s.doc.addLayer(v, GrowString("0"));
         s.doc.setCurrentLayer(v);
       }, 4},
      {"reference vector", [](ShapesDoc& s) {
         auto* v = new DocumentLayer(new FrameImageDataVector(VectorShape()), GrowString("v"));
         v->reference = true;
         s.doc.addLayer(v, GrowString("0"));
         s.doc.setCurrentLayer(v);
       }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapesDoc s;
    c.prepare(s);
    s.drag({10, 10}, {20, 20});
    if (c.text < 0) {
      EXPECT_TRUE(s.messages.empty());
    } else {
      EXPECT_EQ(s.messages, std::vector<std::string>{texts[c.text]});
      // Nothing was drawn into the pixel layer.
      EXPECT_TRUE(pixelIs(s.pixels(), 15, 15, kClear));
    }
  }
  // A release with no press before it still checks.
  ShapesDoc s;
  s.doc.setCurrentLayer(&s.doc.master);
  // The refusal comes from the release alone, with no press before it, and the call still returns
  // true.
  EXPECT_TRUE(s.release({5, 5}));
  EXPECT_EQ(s.messages, std::vector<std::string>{texts[1]});
}

TEST(qtShapesTool, EscapeFreezesTheShape) {
  ShapesDoc s;
  // With no drag in progress, Escape is not taken by the tool.
  EXPECT_FALSE(s.tool.escapePressed());
  s.press({10, 10});
  s.move({14, 14});
  // During a drag, Escape is taken and the shape is frozen at its last 10..13 square.
  EXPECT_TRUE(s.tool.escapePressed());
  s.move({30, 30});  // frozen: the shape stays as drawn
  EXPECT_TRUE(pixelIs(s.pixels(), 13, 13, kRed));
  EXPECT_TRUE(pixelIs(s.pixels(), 20, 20, kClear));
  s.release({30, 30});
  // Release still records the frozen shape as one undo entry and ends the drag, so a later Escape
  // is no longer taken.
  EXPECT_EQ(s.doc.history.undoList.count, 1);
  EXPECT_FALSE(s.tool.escapePressed());
}

TEST(qtShapesTool, MidDragChangesNeverWriteStalePixels) {
  {
    SCOPED_TRACE("tool switched away and back with the button held");
    ShapesDoc s;
    s.press({10, 10});
    s.move({14, 14});
    // A copy is made because pixels() returns a reference that later calls rebuild.
    const IntImage drawn = s.pixels();
    s.tool.toolDeactivated();
    s.tool.toolActivated(&s.doc);
    s.move({20, 20});
    // After deactivation and reactivation in mid-drag, further moves must not change the image.
    EXPECT_TRUE(sameImage(s.pixels(), drawn));
    s.release({20, 20});
  }
  {
    SCOPED_TRACE("another layer made current");
    ShapesDoc s;
    const IntImage blank = filledImage(64, 48, RGBA, D8, {0, 0, 9, 255});
    auto* other = new DocumentLayer(new FrameImageDataBitmap(&blank), GrowString("q"));
    s.doc.addLayer(other, GrowString("0"));
    // Makes s.layer current again so the drag starts in it and not in the newly added layer.
    s.doc.setCurrentLayer(s.layer);
    s.press({10, 10});
    s.move({14, 14});
    const IntImage drawn = s.pixels();
    s.doc.setCurrentLayer(other);
    s.move({20, 20});
    auto* otherFrame = static_cast<FrameImageDataBitmap*>(other->frameImageInForce(0));
    otherFrame->rebuildFullImage();
    // The layer made current mid-drag must keep its fill untouched.
    EXPECT_TRUE(sameImage(*otherFrame->fullImage, blank));
    s.doc.setCurrentLayer(s.layer);
    EXPECT_TRUE(sameImage(s.pixels(), drawn));
  }
  {
    SCOPED_TRACE("undo mid-drag");
    ShapesDoc s;
    s.drag({30, 30}, {34, 34});  // an earlier stroke
    s.press({10, 10});
    s.move({14, 14});
    ASSERT_TRUE(s.doc.history.undo());
    const IntImage undone = s.pixels();
    // The undo removed the earlier stroke's pixels.
    EXPECT_TRUE(pixelIs(undone, 31, 31, kClear));
    s.move({20, 20});
    // Moves after the undo must not write anything back over the undone state.
    EXPECT_TRUE(sameImage(s.pixels(), undone));
    s.release({20, 20});
  }
}

TEST(qtShapesTool, DegenerateMatricesAndFarCursorsDrawNothing) {
  {
    ShapesDoc s;
    // A zero x scale makes the layer matrix singular, so widget points cannot be mapped to pixels.
    s.layer->frames[0].transform.scaleX = 0.0f;
    s.drag({10, 10}, {20, 20});
    EXPECT_TRUE(onlyInside(s.pixels(), [](int, int) { return false; }, kClear, kClear));
  }
  for (double far : {1e30, -1e30, 1e12}) {
    ShapesDoc s;
    s.drag({10, 10}, {far, 20});
    EXPECT_TRUE(onlyInside(s.pixels(), [](int, int) { return false; }, kClear, kClear));
    // The same document is reused, so the circle check also confirms the rectangle attempt left
    // nothing behind.
    s.tool.shapeMode = qtShapesTool::SHAPE_CIRCLE;
    s.drag({10, 10}, {far, far});
    EXPECT_TRUE(onlyInside(s.pixels(), [](int, int) { return false; }, kClear, kClear));
  }
  // A damaged paint colour is clamped before it is scaled.
  ShapesDoc s;
  // Per the expected pixel, NaN red becomes 0, a huge green becomes 255, and a negative blue
  // becomes 0.
  currentPaintColor = LxRGBColor(std::nanf(""), 1e30f, -5.0f, 255.0f);
  s.drag({10, 10}, {12, 12});
  EXPECT_TRUE(pixelIs(s.pixels(), 10, 10, {0, 255, 0, 255}));
}

}  // namespace
