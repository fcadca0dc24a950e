/*
 * Drives the area select tool's pixel commands on a 16 x 16 bitmap layer and checks their results
 * and undo steps. These commands are dragging a lifted selection (cut or Shift copy), delete,
 * paint colour fill, cut or copy to a new layer, and the context menu. The fixture gives every
 * pixel a distinct opaque colour, so picture() can tell moved, cleared, untouched and corrupted
 * pixels apart. Mouse events pass through the qbtest send helpers with a view that scales document
 * pixels by kScale. Undo is checked by comparing qbtest::dumpDocument strings taken before the
 * command and after history.undo().
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "tests/interface/canvas/CanvasToolTestSupport.h"
#include "support/DocumentDump.h"
#include "support/StubEffect.h"

namespace {

// Used both for the view matrix in SetUp and by at(), so a press at at(3.5, 3.5) lands on document
// point (3.5, 3.5).
constexpr float kScale = 10.0f;  // widget pixels per document pixel

// Every pixel of the fixture layer has its own colour: (16x, 16y, 7, 255).
uint32_t pixelColour(int x, int y) {
  // With x and y in 0..15, 16 * x reaches at most 240, so no channel wraps and all 256 pixels
  // differ; alpha 255 means any alpha of 0 later was written by a command.
  const uint8_t rgba[4] = {uint8_t(16 * x), uint8_t(16 * y), 7, 255};
  uint32_t word;
  // Copying the bytes into a word keeps the comparison in the image's own byte order, whatever the
  // host's endianness.
  std::memcpy(&word, rgba, 4);
  return word;
}

// Each test gets a fresh document and tool, since both are members rebuilt per test by gtest.
class AreaSelectCommandsTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppDocument> document = std::make_unique<AppDocument>(16, 16);
  std::unique_ptr<qtAreaSelectTool> tool = std::make_unique<qtAreaSelectTool>();
  // Only the two scale entries are set in SetUp; the rest stays as constructed.
  MatrixOld view;
  DocumentLayer* layer = nullptr;

  void SetUp() override {
    view.m[0] = kScale;
    view.m[5] = kScale;
    // Off so drags move by whole document pixels; the pixel preview test turns it on to get cell
    // steps.
    document->pixelPreview = false;
    layer = addLayer(document.get());
    IntImage& image = imageOf(layer);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint32_t c = pixelColour(x, y);
        std::memcpy(image.data + image.sampleOffset(x, y), &c, 4);
      }
    // The pixels were written straight into memory, so the bounds are rescanned here;
    // expectExactBounds later relies on them starting exact.
    frameOf(layer)->updateContentBounds();
    // Drops the step that adding the layer recorded, so undoCount() counts only a test's own
    // commands; the second document in the other-document test keeps it, hence its count of 2.
    document->history.clear();
    // The tool gets the document and view before any press.
    tool->updateOverlay(document.get(), view);
  }

  static DocumentLayer* addLayer(AppDocument* doc) {
    // Relies on addNewBitmapLayer making the new layer the current one.
    EXPECT_TRUE(doc->addNewBitmapLayer(false));
    return doc->currentLayer;
  }
  static FrameImageDataBitmap* frameOf(DocumentLayer* l) {
    // Every accessor goes through here, so pixel() and alpha() read fullImage after
    // rebuildFullImage has run on the frame in force.
    auto* frame = dynamic_cast<FrameImageDataBitmap*>(l->frameImageInForce(-1));
    frame->rebuildFullImage();
    return frame;
  }
  static IntImage& imageOf(DocumentLayer* l) { return *frameOf(l)->fullImage; }
  static uint32_t pixel(DocumentLayer* l, int x, int y) {
    const IntImage& image = imageOf(l);
    uint32_t word;
    std::memcpy(&word, image.data + image.sampleOffset(x, y), 4);
    return word;
  }
  static int alpha(DocumentLayer* l, int x, int y) {
    const IntImage& image = imageOf(l);
    // Byte 3 of each 4-byte sample is alpha, as pixelColour lays it out.
    return image.data[image.sampleOffset(x, y) + 3];
  }
  // The layer's pixels as rows of '#' (the colour of `from` moved by
  // (dx, dy)), '.' (alpha 0), 'o' (its own colour) or '?' (anything else).
  static std::vector<std::string> picture(DocumentLayer* l, int dx = 0, int dy = 0,
                                          bool (*moved)(int, int) = nullptr) {
    std::vector<std::string> rows;
    for (int y = 0; y < 16; ++y) {
      std::string row;
      for (int x = 0; x < 16; ++x) {
        const uint32_t c = pixel(l, x, y);
        // '#' is tested first, so a moved pixel that happens to be opaque is not shown as 'o' or
        // '?'. With dx 2, dy 1 and inBlock, pixel (4, 3) must hold the colour of (2, 2).
        if (moved && moved(x, y) && c == pixelColour(x - dx, y - dy))
          row += '#';
        else if (alpha(l, x, y) == 0)
          row += '.';
        else if (c == pixelColour(x, y))
          row += 'o';
        else
          row += '?';
      }
      rows.push_back(row);
    }
    return rows;
  }
  static std::vector<std::string> rows(std::initializer_list<const char*> lines) {
    return std::vector<std::string>(lines.begin(), lines.end());
  }
  // The content bounds a fresh scan gives.
  static void expectExactBounds(DocumentLayer* l) {
    // Saves the bounds the command left, rescans, and expects no change; this catches
    // incrementally kept bounds that drift from the pixels.
    FrameImageDataBitmap* frame = frameOf(l);
    const int before[4] = {frame->minX, frame->maxX, frame->minY, frame->maxY};
    frame->updateContentBounds();
    EXPECT_EQ(before[0], frame->minX);
    EXPECT_EQ(before[1], frame->maxX);
    EXPECT_EQ(before[2], frame->minY);
    EXPECT_EQ(before[3], frame->maxY);
  }

  QPointF at(float docX, float docY) const { return QPointF(docX * kScale, docY * kScale); }
  bool press(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    return qbtest::sendPress(tool.get(), document.get(), view, p, mods, button);
  }
  bool move(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return qbtest::sendMove(tool.get(), document.get(), view, p, mods);
  }
  bool release(QPointF p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    return qbtest::sendRelease(tool.get(), document.get(), view, p, mods);
  }
  void selectRect(float x0, float y0, float x1, float y1) {
    // Sets the outline directly on the tool's selection, without a mouse gesture.
    tool->areaSelection.setPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  int undoCount() const { return document->history.undoList.count; }

  // Renders the document as it is composited.
  IntImage composite() {
    // Same size and format the fixture layer uses, so two renders can be compared byte for byte.
    IntImage out(16, 16, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    document->renderFrame(&out, false, {-1, 0.0f}, nullptr);
    return out;
  }
};

// Destination of the selection (2, 2)-(6, 5) moved by (2, 1): columns 4..7, rows 3..5.
bool inBlock(int x, int y) { return x >= 4 && x < 8 && y >= 3 && y < 6; }

TEST_F(AreaSelectCommandsTest, CutDragMovesThePixelsInWholeGridStepsAndUndoRestoresAll) {
  const std::string before = qbtest::dumpDocument(*document);
  QSignalSpy drawn(tool.get(), &qtAreaSelectTool::changedDrawing);
  // An unsnapped selection: the lift snaps it to (2, 2)-(6, 5).
  selectRect(2.2f, 2.1f, 6.2f, 5.1f);
  const PolygonList unsnapped = tool->areaSelection.polygonList;
  EXPECT_TRUE(press(at(3.5f, 3.5f)));
  EXPECT_EQ(tool->gestureState, AREA_MOVING);
  EXPECT_TRUE(move(at(4.0f, 4.0f)));
  // Pixels move by the rounded delta: 2.3 gives 2 and 1.2 gives 1. The old area's uncovered part,
  // columns 2..3 of rows 3..4 and columns 2..5 of row 2, becomes transparent.
  EXPECT_TRUE(move(at(5.8f, 4.7f)));  // by (2.3, 1.2): pixels by (2, 1)
  EXPECT_GT(drawn.count(), 0);
  EXPECT_EQ(picture(layer, 2, 1, inBlock), rows({
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oo....oooooooooo",
                                               "oo..####oooooooo",
                                               "oo..####oooooooo",
                                               "oooo####oooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                               "oooooooooooooooo",
                                           }));
  // The outline follows the mouse unsnapped.
  const PolygonBounds moved = getPolygonListBounds(tool->areaSelection.polygonList);
  // Snapped left edge 2 plus the raw mouse delta 2.3 gives 4.3; the top is 2 plus 1.2, which is
  // 3.2.
  EXPECT_NEAR(moved.x, 4.3f, 1e-4f);
  EXPECT_NEAR(moved.y, 3.2f, 1e-4f);
  expectExactBounds(layer);
  EXPECT_TRUE(release(at(5.8f, 4.7f)));
  // The whole lift, drag and drop is a single undo step.
  EXPECT_EQ(undoCount(), 1);
  EXPECT_EQ(tool->pendingLiftStep, nullptr);
  EXPECT_EQ(tool->gestureState, AREA_IDLE);
  // Undo restores both the pixels and the outline as it was before the lift snapped it, compared
  // exactly.
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
  ASSERT_EQ(tool->areaSelection.polygonList.size(), 1u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tool->areaSelection.polygonList[0][i].x, unsnapped[0][i].x);
    EXPECT_EQ(tool->areaSelection.polygonList[0][i].y, unsnapped[0][i].y);
  }
  // Redo brings back the moved pixels and the unsnapped outline position.
  ASSERT_TRUE(document->history.redo());
  EXPECT_EQ(picture(layer, 2, 1, inBlock)[3], "oo..####oooooooo");
  EXPECT_NEAR(getPolygonListBounds(tool->areaSelection.polygonList).x, 4.3f, 1e-4f);
}

TEST_F(AreaSelectCommandsTest, ShiftDragMovesACopy) {
  // With Shift the source pixels stay: row 2 keeps its colours while rows 3..5 get the copied
  // block.
  selectRect(2, 2, 6, 5);
  press(at(3.5f, 3.5f), Qt::ShiftModifier);
  move(at(5.5f, 4.5f), Qt::ShiftModifier);
  release(at(5.5f, 4.5f), Qt::ShiftModifier);
  const auto picture1 = picture(layer, 2, 1, inBlock);
  EXPECT_EQ(picture1[2], "oooooooooooooooo");
  EXPECT_EQ(picture1[3], "oooo####oooooooo");
  EXPECT_EQ(picture1[5], "oooo####oooooooo");
  EXPECT_EQ(undoCount(), 1);
}

TEST_F(AreaSelectCommandsTest, PressAndReleaseWithoutMovingChangeNothingButRecordOneStep) {
  const std::string before = qbtest::dumpDocument(*document);
  selectRect(2, 2, 6, 5);
  // No movement still records a step, but the document dump must stay identical.
  press(at(3.5f, 3.5f));
  release(at(3.5f, 3.5f));
  EXPECT_EQ(undoCount(), 1);
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
}

TEST_F(AreaSelectCommandsTest, AReleaseAwayFromTheLastMoveIsUndoneCompletely) {
  const std::string before = qbtest::dumpDocument(*document);
  selectRect(2, 2, 6, 5);
  press(at(3.5f, 3.5f));
  move(at(4.5f, 3.5f));
  // The release point, not the last move, decides the final offset: from (3.5, 3.5) to (8.5, 9.5)
  // is (5, 6), so (2, 2) lands on (7, 8).
  release(at(8.5f, 9.5f));  // pixels end at an offset of (5, 6)
  EXPECT_EQ(alpha(layer, 7, 8), 255);
  EXPECT_EQ(pixel(layer, 7, 8), pixelColour(2, 2));
  expectExactBounds(layer);
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
}

TEST_F(AreaSelectCommandsTest, UnderThePixelPreviewPixelsMoveByWholeCells) {
  document->pixelPreview = true;
  // With 4-pixel cells, moves round to whole cells; half a cell is 2 pixels.
  document->pixelWidth = 4;  // cells of 4 document pixels
  document->pixelHeight = 4;
  tool->updateOverlay(document.get(), view);
  selectRect(4, 4, 8, 8);
  press(at(5, 5));
  move(at(6.9f, 5.0f));  // 1.9 pixels: less than half a cell, no step
  EXPECT_EQ(pixel(layer, 4, 4), pixelColour(4, 4));
  move(at(7.1f, 5.0f));  // 2.1 pixels: one cell
  EXPECT_EQ(alpha(layer, 4, 4), 0);
  // One cell step moves the 4 x 4 block by 4: (4, 4) goes to (8, 4) and (7, 7) to (11, 7).
  EXPECT_EQ(pixel(layer, 8, 4), pixelColour(4, 4));
  EXPECT_EQ(pixel(layer, 11, 7), pixelColour(7, 7));
  release(at(7.1f, 5.0f));
}

TEST_F(AreaSelectCommandsTest, DeleteClearsTheSelectedPixels) {
  QSignalSpy drawn(tool.get(), &qtAreaSelectTool::changedDrawing);
  // Without a selection or a document: handled, nothing done.
  EXPECT_TRUE(tool->deletePressed(document.get()));
  EXPECT_TRUE(tool->deletePressed(nullptr));
  EXPECT_EQ(undoCount(), 0);
  EXPECT_EQ(drawn.count(), 0);
  // A rectangle just dragged, never painted.
  press(at(2, 2));
  move(at(6, 5));
  release(at(6, 5));
  EXPECT_TRUE(tool->deletePressed(document.get()));
  EXPECT_EQ(undoCount(), 1);
  // One changedDrawing emission for the delete alone.
  EXPECT_EQ(drawn.count(), 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(alpha(layer, x, y), x >= 2 && x < 6 && y >= 2 && y < 5 ? 0 : 255) << x << "," << y;
  expectExactBounds(layer);
  EXPECT_EQ(tool->gestureState, AREA_IDLE);
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(picture(layer)[3], "oooooooooooooooo");
}

TEST_F(AreaSelectCommandsTest, DeletingEverythingLeavesEmptyBounds) {
  // The outline goes past every edge, so every pixel is cleared.
  selectRect(-1, -1, 17, 17);
  tool->deletePressed(document.get());
  FrameImageDataBitmap* frame = frameOf(layer);
  // -1 bounds mark an image with no visible pixels.
  EXPECT_EQ(frame->minX, -1);
  EXPECT_EQ(frame->maxY, -1);
}

TEST_F(AreaSelectCommandsTest, PaintColourFillsTheSelectionWithOneStepPerSelection) {
  QSignalSpy drawn(tool.get(), &qtAreaSelectTool::changedDrawing);
  const std::string before = qbtest::dumpDocument(*document);
  selectRect(2, 2, 6, 5);
  tool->paintColorChanged(document.get(), LxRGBColor(10, 20, 30, 40));
  // Components outside 0..255 are clamped; see TheClampedColourIsStored for the stored bytes.
  tool->paintColorChanged(document.get(), LxRGBColor(300, -5, 99.9f, 0));  // clamped
  tool->paintColorChanged(document.get(), LxRGBColor(1, 2, 3, 128));
  // Repeated fills on one selection share a single undo step, though each one redraws.
  EXPECT_EQ(undoCount(), 1);
  EXPECT_EQ(drawn.count(), 3);
  // The last fill wins, and its alpha of 128 is not kept: filled pixels come out opaque.
  const uint8_t filled[4] = {1, 2, 3, 255};
  uint32_t filledWord;
  std::memcpy(&filledWord, filled, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(pixel(layer, x, y),
                x >= 2 && x < 6 && y >= 2 && y < 5 ? filledWord : pixelColour(x, y))
          << x << "," << y;
  // The marching ants are hidden by a fill and stay hidden while a mouse button is held; a tick
  // with no button shows them again.
  EXPECT_FALSE(tool->antsVisible);
  tool->antsTick(Qt::NoModifier, Qt::LeftButton);
  EXPECT_FALSE(tool->antsVisible);
  tool->antsTick(Qt::NoModifier, Qt::NoButton);
  EXPECT_TRUE(tool->antsVisible);
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(qbtest::dumpDocument(*document), before);

  // The fill was undone: the next one records a step of its own.
  tool->paintColorChanged(document.get(), LxRGBColor(9, 9, 9));
  EXPECT_EQ(undoCount(), 1);
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
}

TEST_F(AreaSelectCommandsTest, TheClampedColourIsStored) {
  selectRect(0, 0, 1, 1);
  tool->paintColorChanged(document.get(), LxRGBColor(300.0f, -5.0f, 99.9f, 0.0f));
  // 300 clamps to 255, -5 to 0, 99.9 is stored as 99, and alpha 0 is stored as 255.
  const uint8_t want[4] = {255, 0, 99, 255};
  uint32_t word;
  std::memcpy(&word, want, 4);
  EXPECT_EQ(pixel(layer, 0, 0), word);
  EXPECT_EQ(pixel(layer, 1, 0), pixelColour(1, 0));
}

TEST_F(AreaSelectCommandsTest, WithoutSelectionAFillRecordsOneEmptyStepPerSelectionChange) {
  QSignalSpy drawn(tool.get(), &qtAreaSelectTool::changedDrawing);
  const std::string before = qbtest::dumpDocument(*document);
  // With no selection, both fills share one step that changes no pixels.
  tool->paintColorChanged(document.get(), LxRGBColor(1, 2, 3));
  tool->paintColorChanged(document.get(), LxRGBColor(4, 5, 6));
  EXPECT_EQ(undoCount(), 1);
  EXPECT_EQ(drawn.count(), 2);
  // Setting the polygon, even to empty, counts as a selection change, so the next fill opens a
  // second step.
  tool->areaSelection.setPolygon({});
  tool->paintColorChanged(document.get(), LxRGBColor(1, 2, 3));
  EXPECT_EQ(undoCount(), 2);
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
}

TEST_F(AreaSelectCommandsTest, AFillInAnotherDocumentOrLayerRecordsItsOwnStep) {
  selectRect(2, 2, 6, 5);
  tool->paintColorChanged(document.get(), LxRGBColor(1, 2, 3));
  // Another document, same selection: its fill is undoable there.
  AppDocument other(16, 16);
  other.pixelPreview = false;
  DocumentLayer* otherLayer = addLayer(&other);
  const std::string otherBefore = qbtest::dumpDocument(other);
  // The same tool selection filling another document records its step in that document's history.
  tool->paintColorChanged(&other, LxRGBColor(4, 5, 6));
  EXPECT_EQ(other.history.undoList.count, 2);  // the new layer, then the fill
  EXPECT_EQ(alpha(otherLayer, 3, 3), 255);
  ASSERT_TRUE(other.history.undo());
  EXPECT_EQ(qbtest::dumpDocument(other), otherBefore);
  // Another layer of the first document.
  DocumentLayer* second = addLayer(document.get());
  const int steps = undoCount();
  // Switching the current layer also starts a new fill step.
  tool->paintColorChanged(document.get(), LxRGBColor(7, 8, 9));
  EXPECT_EQ(undoCount(), steps + 1);
  EXPECT_EQ(alpha(second, 3, 3), 255);
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(alpha(second, 3, 3), 0);
}

TEST_F(AreaSelectCommandsTest, CutToANewLayerKeepsTheTransformAndTheComposite) {
  // A layer moved and turned a quarter about its centre, half opaque, added.
  DocumentLayer* source = layer;
  // The source is moved, turned and blended so the new layer must copy all of these for the
  // composite to match.
  source->frames[0].transform.offsetX = 2.0f;
  source->frames[0].transform.offsetY = 1.0f;
  source->frames[0].transform.rotation = 90.0f;
  source->opacity = 0.5f;
  source->blendMode = 4;
  const IntImage composed = composite();
  const std::string before = qbtest::dumpDocument(*document);
  QSignalSpy layers(tool.get(), &qtAreaSelectTool::changedLayers);

  selectRect(5, 5, 9, 8);
  tool->selectionToNewLayer(document.get(), true);
  EXPECT_EQ(layers.count(), 1);
  ASSERT_EQ(document->master.children.count, 2);
  // The new layer goes above the source and becomes current.
  DocumentLayer* added = document->master.children[0];  // index 0 is on top
  EXPECT_EQ(document->master.children[1], source);
  EXPECT_EQ(document->currentLayer, added);
  EXPECT_STREQ(added->name.data, source->name.data);
  EXPECT_EQ(added->opacity, 0.5f);
  EXPECT_EQ(added->blendMode, 4);
  EXPECT_TRUE(added->frames[0].keyTransform);
  EXPECT_EQ(added->frames[0].transform.offsetX, 2.0f);
  EXPECT_EQ(added->frames[0].transform.offsetY, 1.0f);
  EXPECT_EQ(added->frames[0].transform.rotation, 90.0f);
  // Twelve pixels were cut (4 x 3 turned), and no colour sits under alpha 0.
  int cut = 0;
  const IntImage& addedImage = imageOf(added);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = addedImage.data + addedImage.sampleOffset(x, y);
      if (p[3] == 0) {
        // Transparent pixels of the new layer hold zero colour, and each sits where the source
        // kept its pixel.
        EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
        EXPECT_EQ(alpha(source, x, y), 255) << x << "," << y;
      } else {
        ++cut;
        EXPECT_EQ(alpha(source, x, y), 0);
        EXPECT_EQ(pixel(added, x, y), pixelColour(x, y));
      }
    }
  EXPECT_EQ(cut, 12);
  expectExactBounds(added);
  expectExactBounds(source);
  const IntImage after = composite();
  // Cutting must not change what is shown: 16 x 16 pixels of 4 bytes are compared against the
  // render taken before.
  EXPECT_EQ(std::memcmp(after.data, composed.data, 16 * 16 * 4), 0);
  EXPECT_EQ(undoCount(), 1);
  // The cut, the new layer and its settings undo as a single step.
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(document->master.children.count, 1);
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
}

TEST_F(AreaSelectCommandsTest, ANewLayerTakesTheSourcesSettingsAndEffects) {
  DocumentLayer* source = layer;
  source->effects.add(new qbtest::StubEffect());
  source->perFrameImages = true;
  source->collapsed = true;
  source->parentMasked = true;
  source->fxToChildren = false;
  source->reference = true;
  source->tweening = false;
  source->customPivot = true;
  source->pivot = {3.0f, 4.0f};
  selectRect(2, 2, 6, 5);
  tool->selectionToNewLayer(document.get(), false);
  ASSERT_EQ(document->master.children.count, 2);
  DocumentLayer* added = document->master.children[0];
  EXPECT_EQ(added->effects.count, 1);
  // The effect is copied into a new object rather than shared with the source.
  EXPECT_NE(added->effects[0], source->effects[0]);
  EXPECT_TRUE(added->perFrameImages);
  EXPECT_TRUE(added->collapsed);
  EXPECT_TRUE(added->parentMasked);
  EXPECT_FALSE(added->fxToChildren);
  EXPECT_TRUE(added->reference);
  EXPECT_FALSE(added->tweening);
  EXPECT_TRUE(added->customPivot);
  EXPECT_EQ(added->pivot.x, 3.0f);
  EXPECT_EQ(added->pivot.y, 4.0f);
}

TEST_F(AreaSelectCommandsTest, CopyToANewLayerLeavesTheSourceAndRecordsOneStep) {
  const std::string sourcePixels = qbtest::dumpDocument(*document);
  const int steps = undoCount();
  selectRect(2, 2, 6, 5);
  tool->selectionToNewLayer(document.get(), false);
  EXPECT_EQ(undoCount(), steps + 1);
  // No lift is left pending after the copy, so a later gesture starts fresh.
  EXPECT_EQ(tool->pendingLiftStep, nullptr);
  ASSERT_EQ(document->master.children.count, 2);
  DocumentLayer* added = document->master.children[0];
  EXPECT_EQ(pixel(added, 2, 2), pixelColour(2, 2));
  EXPECT_EQ(alpha(added, 6, 2), 0);
  EXPECT_EQ(pixel(layer, 2, 2), pixelColour(2, 2));
  // A delete of nothing records nothing later.
  tool->areaSelection.setPolygon({});
  tool->deletePressed(document.get());
  EXPECT_EQ(undoCount(), steps + 1);
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(qbtest::dumpDocument(*document), sourcePixels);
}

TEST_F(AreaSelectCommandsTest, OnAVectorLayerNothingChangesButTheOutline) {
  ASSERT_TRUE(document->addNewVectorLayer(LxRGBColor(1, 2, 3)));
  const std::string before = qbtest::dumpDocument(*document);
  const int steps = undoCount();
  selectRect(2, 2, 6, 5);
  // Cut, copy and delete have no effect and record nothing while a vector layer is current.
  tool->selectionToNewLayer(document.get(), true);
  tool->selectionToNewLayer(document.get(), false);
  tool->deletePressed(document.get());
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
  EXPECT_EQ(undoCount(), steps);
  // A drag moves the outline only and records the selection step alone.
  press(at(3, 3));
  move(at(5, 3));
  release(at(5, 3));
  EXPECT_NEAR(getPolygonListBounds(tool->areaSelection.polygonList).x, 4.0f, 1e-4f);
  EXPECT_EQ(undoCount(), steps + 1);
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
  ASSERT_TRUE(document->history.undo());
  EXPECT_NEAR(getPolygonListBounds(tool->areaSelection.polygonList).x, 2.0f, 1e-4f);
}

TEST_F(AreaSelectCommandsTest, ASingularLayerMatrixLiftsNothing) {
  // A zero scale makes the layer matrix singular, so drag, delete and fill must all leave the
  // document unchanged.
  layer->frames[0].transform.scaleX = 0.0f;
  const std::string before = qbtest::dumpDocument(*document);
  selectRect(2, 2, 6, 5);
  press(at(3, 3));
  move(at(5, 3));
  release(at(5, 3));
  tool->deletePressed(document.get());
  tool->paintColorChanged(document.get(), LxRGBColor(1, 2, 3));
  EXPECT_EQ(qbtest::dumpDocument(*document), before);
}

TEST_F(AreaSelectCommandsTest, DeactivationDropsTheLiftAndADragInProgressIsKept) {
  selectRect(2, 2, 6, 5);
  press(at(3, 3));
  move(at(5, 3));
  // Deactivation mid-drag drops the pending lift and ends the gesture but keeps the pixels moved
  // so far as one step.
  tool->toolDeactivated();
  EXPECT_EQ(tool->pendingLiftStep, nullptr);
  EXPECT_EQ(tool->gestureState, AREA_IDLE);
  EXPECT_EQ(undoCount(), 1);  // the pixels moved so far can be undone
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(picture(layer)[3], "oooooooooooooooo");
  // Later moves change nothing.
  EXPECT_FALSE(move(at(9, 9)));
}

TEST_F(AreaSelectCommandsTest, TheContextMenuListsAndDispatchesTheCommands) {
  struct Entry {
    const char* text;
    bool needsSelection;
  };
  // Expected menu order; needsSelection marks the entries that are disabled without a selection.
  const Entry entries[] = {{"Cut Selection To New Layer", true},
                           {"Copy Selection To New Layer", true},
                           {"Delete Selection", true},
                           {"Select Same Color Document Pixels", false},
                           {"Select Same Color Layer Pixels", false},
                           {"Select Filled Layer Pixels", false},
                           {"Invert Selection", false}};
  const auto openMenu = [&](Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    EXPECT_TRUE(press(at(3.5f, 3.5f), mods, button));
    // The press opens the menu as the application's active popup, which is how it is found.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr);
    return menu;
  };
  const auto trigger = [](QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8(text)) {
        a->trigger();
        break;
      }
    menu->close();
    QApplication::processEvents();
  };
  // The menu is checked without a selection and again with one, so the enabled state of each entry
  // is tested both ways.
  for (bool selected : {false, true}) {
    if (selected) selectRect(2, 2, 6, 5);
    QMenu* menu = openMenu(Qt::RightButton, Qt::NoModifier);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), tool.get());
    EXPECT_EQ(menu->styleSheet(),
              QString("QWidget{background-color:#515151;}"
                      "QMenu::item::selected {background-color: #4F9CCC;}"
                      "QMenu::item::disabled {color: #222222; }"));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 7);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(actions[i]->text(), QString::fromUtf8(entries[i].text));
      EXPECT_EQ(actions[i]->isEnabled(), selected || !entries[i].needsSelection) << i;
      EXPECT_TRUE(actions[i]->shortcut().isEmpty());
    }
    // Opening the menu starts no selection gesture.
    EXPECT_EQ(tool->gestureState, AREA_IDLE);
    menu->close();
    QApplication::processEvents();
  }
  // Meta+left opens it too; "Delete Selection" clears the pixels.
  QMenu* menu = openMenu(Qt::LeftButton, Qt::MetaModifier);
  ASSERT_NE(menu, nullptr);
  trigger(menu, "Delete Selection");
  EXPECT_EQ(alpha(layer, 3, 3), 0);
  // The same colour at the press point: (3.5, 3.5) is now transparent,
  // (8.5, 8.5) holds a colour of its own, found alone.
  trigger(openMenu(Qt::RightButton, Qt::NoModifier), "Invert Selection");
  EXPECT_FALSE(tool->areaSelection.contains(3.5f, 3.5f));
  EXPECT_TRUE(tool->areaSelection.contains(0.5f, 0.5f));
  const auto before = tool->areaSelection.polygonList.size();
  trigger(openMenu(Qt::RightButton, Qt::NoModifier), "Select Same Color Document Pixels");
  // The seed at (3.5, 3.5) is now transparent, so this entry leaves the polygon count unchanged.
  EXPECT_EQ(tool->areaSelection.polygonList.size(), before);  // transparent seed: nothing
  // Filled pixels exclude the cleared block and include the rest, such as (8.5, 8.5).
  trigger(openMenu(Qt::RightButton, Qt::NoModifier), "Select Filled Layer Pixels");
  EXPECT_FALSE(tool->areaSelection.contains(3.5f, 3.5f));
  EXPECT_TRUE(tool->areaSelection.contains(8.5f, 8.5f));
  // With the filled-pixels selection still set, copy and then cut each add one layer.
  trigger(openMenu(Qt::RightButton, Qt::NoModifier), "Copy Selection To New Layer");
  EXPECT_EQ(document->master.children.count, 2);
  trigger(openMenu(Qt::RightButton, Qt::NoModifier), "Cut Selection To New Layer");
  EXPECT_EQ(document->master.children.count, 3);
}

TEST_F(AreaSelectCommandsTest, TheSameColourEntriesUseThePressPoint) {
  const auto pressAndTrigger = [&](float x, float y, const char* text) {
    press(at(x, y), Qt::NoModifier, Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8(text)) a->trigger();
    menu->close();
    QApplication::processEvents();
  };
  // Every pixel has its own colour, so the seed at (8.5, 9.5) selects that pixel alone and not its
  // neighbour above.
  pressAndTrigger(8.5f, 9.5f, "Select Same Color Document Pixels");
  EXPECT_TRUE(tool->areaSelection.contains(8.5f, 9.5f));
  EXPECT_FALSE(tool->areaSelection.contains(8.5f, 8.5f));
  // The layer variant replaces the selection with the press point's own pixel, dropping the
  // earlier one.
  pressAndTrigger(2.5f, 3.5f, "Select Same Color Layer Pixels");
  EXPECT_TRUE(tool->areaSelection.contains(2.5f, 3.5f));
  EXPECT_FALSE(tool->areaSelection.contains(8.5f, 9.5f));
}

}  // namespace
