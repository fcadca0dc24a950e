/*
 * Tests the main window's Edit commands against real documents: undo and redo, the layer commands,
 * copy and paste of layers and clipboard pictures, pasting layer effects and transforms, resizing,
 * bakes and the colour-management actions. EditCommandsTest builds a window around SizePrompts,
 * which records what the size dialog showed and types scripted values into it, and can add a
 * document of a chosen size. Helpers build solid pictures and hand-made PNG and BMP bytes whose
 * headers promise more than they hold, so the clipboard reader can be fed damaged or oversized
 * data. Every test must call buildWithDocument before using window, document or the prompts, and
 * the clipboard is cleared around each test so one test's copy never reaches the next.
 */
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameImageDataVector.h"
#include "document/LayerTree.h"
#include "effects/EffectRegistry.h"
#include "interface/app/ClipboardImage.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/ProgramStart.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/panels/qtToolsWindow.h"
#include "support/AllocationMeter.h"

namespace {

// Scripted prompts that also fill in the size dialog before answering.
class SizePrompts : public qbtest::ScriptedPrompts {
 public:
  // Values typed into the size dialog's width, height and scale fields. A test sets them before
  // running the command that opens the dialog.
  QString width, height, scale;
  // Only a qtSizeDialog is touched: its fields are recorded and then overwritten. Every dialog,
  // this one included, is then answered by the scripted base class.
  int execDialog(QDialog* dialog) override {
    if (auto* size = dynamic_cast<qtSizeDialog*>(dialog)) {
      shownWidth = size->widthField->text();
      shownHeight = size->heightField->text();
      shownScale = size->scaleField->text();
      size->widthField->setText(width);
      size->heightField->setText(height);
      size->scaleField->setText(scale);
    }
    return ScriptedPrompts::execDialog(dialog);
  }
  // What the size dialog showed before its fields were overwritten, so a test can check the values
  // the command proposed.
  QString shownWidth, shownHeight, shownScale;
};

// An opaque 8-bit RGBA picture of one colour. The 0..255 channels are divided by 255 because the
// fill takes doubles from 0 to 1, so 255 becomes 1.0.
IntImage solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  IntImage image(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor{r / 255.0, g / 255.0, b / 255.0, 1.0}, false);
  return image;
}

// A QImage of one colour in ARGB32, used as a picture that another program put on the clipboard.
QImage solidQImage(int width, int height, QRgb color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// One PNG chunk: length, type, data and CRC.
QByteArray pngChunk(const char* type, const QByteArray& data) {
  // The CRC covers the chunk type and its data but not the length field, so type and data are
  // joined first.
  QByteArray body = QByteArray(type) + data;
  // CRC-32 as PNG requires it, one bit at a time, starting and ending with all ones. The mask 0u -
  // (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is XORed
  // in only for odd values, without a branch.
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : body) {
    crc ^= uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  QByteArray chunk;
  // The loop runs once: it writes the data length as four big-endian bytes, the order PNG uses.
  for (uint32_t v : {uint32_t(data.size())})
    for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((v >> shift) & 0xFF));
  chunk.append(body);
  // The CRC follows the chunk type and data, also big-endian.
  for (int shift = 24; shift >= 0; shift -= 8) chunk.append(char((crc >> shift) & 0xFF));
  return chunk;
}

// A well-formed PNG header of the given size followed by a few bytes of
// image data: it promises a picture it does not hold.
QByteArray pngPromising(uint32_t width, uint32_t height) {
  // Width and height go into the IHDR data as big-endian 32-bit words, followed by the header's
  // five single-byte fields.
  QByteArray header;
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.append(char((v >> shift) & 0xFF));
  header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
  // The PNG signature, then the IHDR chunk, a four-byte IDAT chunk and an empty IEND chunk. Only
  // the header carries the size, so a reader that trusts it would allocate width x height pixels
  // for data that cannot fill them.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
         pngChunk("IDAT", QByteArray("\x78\x9c\x00\x00", 4)) + pngChunk("IEND", QByteArray());
}

// Pixel (x, y) of an 8-bit RGBA image as an ARGB word.
QRgb pixelOf(const IntImage& image, int x, int y) {
  // sampleOffset gives the byte index of the pixel. The four bytes from there are read as R, G, B
  // and A, so this is right only for 8-bit RGBA images.
  const uint8_t* p = image.data + image.sampleOffset(x, y);
  return qRgba(p[0], p[1], p[2], p[3]);
}

// A BMP file of width x height at 24 bits whose header announces every row
// but which holds only pixelBytes of them.
QByteArray bmpHolding(int32_t width, int32_t height, const QByteArray& pixelBytes) {
  // BMP rows are padded to a multiple of four bytes. Width 64 gives 64 * 3 = 192, already aligned;
  // width 5 gives 15, which rounds up to 16.
  const uint32_t rowBytes = (uint32_t(width) * 3 + 3) / 4 * 4;
  // The pixel byte count the header claims. For 64 x 64 it is 192 * 64 = 12288, whatever
  // pixelBytes actually holds.
  const uint32_t declared = rowBytes * uint32_t(height);
  QByteArray file("BM");
  // Writes v as a little-endian field of the given width, the byte order BMP headers use.
  auto put = [&file](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file.append(char((v >> (8 * i)) & 0xFF));
  };
  // The file size field counts the 54 header bytes plus the declared pixels, not the bytes that
  // really follow.
  put(54 + declared, 4);
  put(0, 4);
  // Pixel data starts at 54: a 14-byte file header plus the 40-byte info header given next.
  put(54, 4);
  put(40, 4);
  put(uint32_t(width), 4);
  put(uint32_t(height), 4);
  // One plane and 24 bits per pixel, so each pixel is three bytes, matching rowBytes.
  put(1, 2);
  put(24, 2);
  put(0, 4);  // no compression
  put(declared, 4);
  // Two resolution fields, then the palette colour counts, both zero.
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  // pixelBytes may be far shorter than declared; the tests pass 17 bytes or none.
  return file + pixelBytes;
}

// A fixture that starts the main window through MainWindowTest. It keeps raw pointers into the
// window it builds, so they are valid only while window lives.
class EditCommandsTest : public qbtest::MainWindowTest {
 protected:
  // The clipboard is system-wide and outlives the window, so it is cleared before each test in
  // case an earlier test left data there.
  void SetUp() override {
    MainWindowTest::SetUp();
    QGuiApplication::clipboard()->clear();
  }
  // The clipboard is cleared before the base teardown destroys the window, so no copied data
  // outlives the test.
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    MainWindowTest::TearDown();
  }

  // The window with the size-filling prompts and, unless asked otherwise, a
  // document of that size.
  void buildWithDocument(int width = 40, int height = 20, bool withDocument = true) {
    // The window takes ownership of the prompts. sizePrompts and prompts are non-owning views of
    // the same object: they dangle after window.reset() until the next call here sets them again.
    auto scripted = std::make_unique<SizePrompts>();
    sizePrompts = scripted.get();
    prompts = scripted.get();
    window = std::make_unique<qtMainAppWindow>(std::move(scripted));
    startWindow(nullptr, *window);
    if (withDocument) {
      // The document belongs to the window's document list; the fixture keeps only a pointer.
      // Panels are refreshed so the layers window shows it.
      document = window->documents->addNewDocument(width, height);
      window->refreshPanels();
    }
    // Runs pending events so the window and panels have settled before the test drives them.
    QCoreApplication::processEvents();
  }

  // A new layer holding a solid picture, inserted on top and made current.
  DocumentLayer* addSolidLayer(const char* name, int width, int height, uint8_t r, uint8_t g,
                               uint8_t b) {
    // The image is local to this call. Its address goes to FrameImageDataBitmap, and the layer is
    // added through the undo-recording path, so undo can remove it.
    const IntImage image = solidImage(width, height, r, g, b);
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name));
    document->addLayerWithUndo(layer, GrowString(""));
    return layer;
  }

  // Switches the canvas to the area-select tool and sets its polygons directly, with no mouse
  // input. Copy then works on this selection.
  void selectArea(const PolygonList& polygons) {
    window->canvas->setToolByIndex(CANVAS_TOOL_AREA_SELECT, 0);
    window->canvas->toolManager->areaSelectTool->areaSelection.setPolygons(polygons);
  }

  // The document at full size without effects.
  IntImage renderFull() {
    // pixelPreview is switched off for the render and put back afterwards, so calling this never
    // changes the document the test goes on using.
    const bool preview = document->pixelPreview;
    document->pixelPreview = false;
    IntImage out(document->width, document->height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    document->renderFrame(&out, false, DocumentLayer::FrameParameters{-1, 0.0f}, nullptr);
    document->pixelPreview = preview;
    return out;
  }

  // The alpha byte of a pixel, at offset 3 of the sample; valid only for 8-bit RGBA images such as
  // the ones renderFull makes.
  static int alphaAt(const IntImage& image, int x, int y) {
    return image.data[image.sampleOffset(x, y) + 3];
  }

  // Index 0 of the master's children is the top layer; the layers added by addSolidLayer and by
  // paste appear there in these tests.
  DocumentLayer* topLayer() { return document->master.children[0]; }

  SizePrompts* sizePrompts = nullptr;
  // Set only when buildWithDocument adds a document; stays null when it is asked not to.
  AppDocument* document = nullptr;
};

using EditUndoTest = EditCommandsTest;
using EditLayersTest = EditCommandsTest;
using EditCopyPasteTest = EditCommandsTest;
using EditPasteSettingsTest = EditCommandsTest;
using EditResizeTest = EditCommandsTest;

// ---- Undo, redo and the layer commands ----

TEST_F(EditUndoTest, UndoingTheCurrentLayersAdditionMakesTheMasterCurrent) {
  buildWithDocument();
  window->newPixelLayerHiRes();
  DocumentLayer* added = document->currentLayer;
  ASSERT_NE(added, &document->master);
  ASSERT_EQ(document->master.children.count, 1);

  // The layer removed by undo was current, so current must fall back to the master instead of
  // pointing at a removed layer; the layers panel still shows the same document.
  window->undo();
  EXPECT_EQ(document->master.children.count, 0);
  EXPECT_EQ(document->currentLayer, &document->master);
  EXPECT_EQ(window->layersWindow->document, document);
}

TEST_F(EditUndoTest, RedoingADeletionLeavesNoStaleCurrentLayer) {
  buildWithDocument();
  window->newPixelLayerHiRes();
  DocumentLayer* layer = document->currentLayer;
  window->deleteLayer();
  ASSERT_EQ(document->master.children.count, 0);
  window->undo();
  ASSERT_EQ(document->master.children.count, 1);
  // Undoing the deletion brings the layer back; it is made current here so that redo deletes the
  // current layer again.
  document->setCurrentLayer(document->master.children[0]);
  ASSERT_EQ(document->currentLayer, layer);

  window->redo();
  EXPECT_EQ(document->master.children.count, 0);
  EXPECT_EQ(document->currentLayer, &document->master);
}

TEST_F(EditUndoTest, ARedoWithTwentyStepsHeldDropsTheOldest) {
  buildWithDocument();
  window->newPixelLayerHiRes();
  // The addition plus twenty flips push 21 steps, yet the list holds 20, so the history keeps at
  // most 20 and the addition has already been dropped.
  for (int i = 0; i < 20; ++i) window->flipLayerHorizontal();
  UndoHistory& history = document->history;
  ASSERT_EQ(history.undoList.count, 20);
  // Undo moves one step to the redo list, leaving 19.
  window->undo();
  ASSERT_EQ(history.redoList.count, 1);
  // The list is full again while the redo step waits.
  history.pushCommand(new UndoCommandLambda());
  ASSERT_EQ(history.undoList.count, 20);
  UndoCommand* oldest = history.undoList[0];
  UndoCommand* second = history.undoList[1];
  UndoCommand* redone = history.redoList[0];

  // Redo appends the step at the end of a full list, so the oldest goes and every other step moves
  // down one place: the former second is first and the redone step is at index 19.
  window->redo();
  EXPECT_EQ(history.undoList.count, 20);
  EXPECT_EQ(history.redoList.count, 0);
  EXPECT_EQ(history.undoList[0], second);
  EXPECT_EQ(history.undoList[19], redone);
  for (int i = 0; i < history.undoList.count; ++i) EXPECT_NE(history.undoList[i], oldest);
}

TEST_F(EditUndoTest, SaveUndoRedoLeavesUnsavedChanges) {
  buildWithDocument();
  window->newPixelLayerHiRes();
  // Marking the document saved and then undoing and redoing brings it back to the saved content,
  // yet the test expects one change and unsaved changes to be reported.
  document->history.markSaved();
  ASSERT_FALSE(document->history.hasUnsavedChanges());
  window->undo();
  window->redo();
  EXPECT_EQ(document->history.changeCount, 1);
  EXPECT_TRUE(document->history.hasUnsavedChanges());
  EXPECT_EQ(document->master.children.count, 1);
}

TEST_F(EditUndoTest, FlippingTwiceRestoresTheScaleInTwoSteps) {
  buildWithDocument();
  window->newPixelLayerHiRes();
  DocumentLayer* layer = document->currentLayer;
  const int steps = document->history.undoList.count;

  window->flipLayerHorizontal();
  EXPECT_FLOAT_EQ(layer->transformAtFrame(-1).scaleX, -1.0f);
  window->flipLayerHorizontal();
  EXPECT_FLOAT_EQ(layer->transformAtFrame(-1).scaleX, 1.0f);
  // Each flip is its own undo step; two flips are not merged or cancelled into none.
  EXPECT_EQ(document->history.undoList.count, steps + 2);

  window->flipLayerVertical();
  EXPECT_FLOAT_EQ(layer->transformAtFrame(-1).scaleY, -1.0f);
  // Undo goes in reverse: the first undo takes back the vertical flip, the second takes back the
  // second horizontal flip, leaving scaleX at -1.
  window->undo();
  EXPECT_FLOAT_EQ(layer->transformAtFrame(-1).scaleY, 1.0f);
  window->undo();
  EXPECT_FLOAT_EQ(layer->transformAtFrame(-1).scaleX, -1.0f);
}

TEST_F(EditUndoTest, EveryCommandWithoutADocumentDoesNothing) {
  buildWithDocument(40, 20, false);
  // A kept layer and clipboard text are set first so the test can show that no command touches
  // them without a document.
  auto* kept = new DocumentLayer(GrowString("kept"));
  window->copiedLayer = kept;
  QGuiApplication::clipboard()->setText("words");
  // Each command is paired with its name so SCOPED_TRACE reports which one failed.
  const std::vector<std::pair<const char*, void (qtMainAppWindow::*)()>> commands = {
      {"undo", &qtMainAppWindow::undo},
      {"redo", &qtMainAppWindow::redo},
      {"newPixelLayerHiRes", &qtMainAppWindow::newPixelLayerHiRes},
      {"newPixelLayerPixelized", &qtMainAppWindow::newPixelLayerPixelized},
      {"newVectorLayer", &qtMainAppWindow::newVectorLayer},
      {"duplicateLayer", &qtMainAppWindow::duplicateLayer},
      {"deleteLayer", &qtMainAppWindow::deleteLayer},
      {"flipLayerHorizontal", &qtMainAppWindow::flipLayerHorizontal},
      {"flipLayerVertical", &qtMainAppWindow::flipLayerVertical},
      {"copy", &qtMainAppWindow::copy},
      {"paste", &qtMainAppWindow::paste},
      {"pasteLayerEffectsReplace", &qtMainAppWindow::pasteLayerEffectsReplace},
      {"pasteLayerEffectsAdd", &qtMainAppWindow::pasteLayerEffectsAdd},
      {"pasteLayerTransform", &qtMainAppWindow::pasteLayerTransform},
      {"resizeProject", &qtMainAppWindow::resizeProject},
      {"bakeProjectResolution", &qtMainAppWindow::bakeProjectResolution},
      {"bakeProjectResolutionAndEffects", &qtMainAppWindow::bakeProjectResolutionAndEffects},
      {"bakeLayerResolution", &qtMainAppWindow::bakeLayerResolution},
      {"bakeLayerResolutionAndEffects", &qtMainAppWindow::bakeLayerResolutionAndEffects},
      {"bakeLayerTransform", &qtMainAppWindow::bakeLayerTransform},
  };
  QSignalSpy layerChanges(window->layersWindow, &qtLayersWindow::layerChanged);
  for (const auto& command : commands) {
    SCOPED_TRACE(command.first);
    (window.get()->*command.second)();
    EXPECT_EQ(window->copiedLayer, kept);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("words"));
    EXPECT_EQ(window->documents->count, 0);
    // No message box or dialog was shown either.
    EXPECT_TRUE(prompts->asked.empty());
  }
  // The layers panel never reported a change across all the commands.
  EXPECT_EQ(layerChanges.count(), 0);
}

TEST_F(EditLayersTest, DeleteLayerOnTheMasterChangesNothingAndDoesNotRefresh) {
  buildWithDocument();
  window->newPixelLayerHiRes();
  // With the master current, delete has nothing it may remove: no step is recorded and neither
  // panel signal fires.
  document->setCurrentLayer(&document->master);
  const int steps = document->history.undoList.count;
  QSignalSpy layerChanges(window->layersWindow, &qtLayersWindow::layerChanged);
  QSignalSpy drawings(window->layersWindow, &qtLayersWindow::changedDrawing);

  window->deleteLayer();
  EXPECT_EQ(document->master.children.count, 1);
  EXPECT_EQ(document->history.undoList.count, steps);
  EXPECT_EQ(layerChanges.count(), 0);
  EXPECT_EQ(drawings.count(), 0);

  // A layer that can go: the panel's sequence runs.
  document->setCurrentLayer(document->master.children[0]);
  window->deleteLayer();
  EXPECT_EQ(document->master.children.count, 0);
  // Deleting a real layer fires each of the panel's signals exactly once.
  EXPECT_EQ(layerChanges.count(), 1);
  EXPECT_EQ(drawings.count(), 1);
}

TEST_F(EditLayersTest, DuplicateLeavesTheOriginalCurrentWithTheCopyBelow) {
  buildWithDocument();
  DocumentLayer* original = addSolidLayer("Solid", 40, 20, 255, 0, 0);
  QSignalSpy layerChanges(window->layersWindow, &qtLayersWindow::layerChanged);
  // The copy is inserted below the original, at index 1, while the original stays on top and
  // current; only one layer change is reported.
  window->duplicateLayer();
  ASSERT_EQ(document->master.children.count, 2);
  EXPECT_EQ(document->master.children[0], original);
  EXPECT_EQ(std::string(document->master.children[1]->name.getCString()), "Solid");
  EXPECT_EQ(document->currentLayer, original);
  EXPECT_EQ(layerChanges.count(), 1);
  // The master has no copy.
  document->setCurrentLayer(&document->master);
  // With the master current, duplicate adds nothing.
  window->duplicateLayer();
  EXPECT_EQ(document->master.children.count, 2);
}

TEST_F(EditLayersTest, NewLayersOfEachKind) {
  buildWithDocument(40, 20);
  // The pixelized size is half the document size in each direction.
  document->pixelWidth = 20;
  document->pixelHeight = 10;

  window->newPixelLayerHiRes();
  auto* hiRes = dynamic_cast<FrameImageDataBitmap*>(document->currentLayer->frames[0].image);
  ASSERT_NE(hiRes, nullptr);
  // A hi-res layer is a bitmap at the full document size, 40 x 20.
  EXPECT_EQ(hiRes->fullImage->width, 40);
  EXPECT_EQ(hiRes->fullImage->height, 20);

  window->newPixelLayerPixelized();
  DocumentLayer* pixelized = document->currentLayer;
  auto* low = dynamic_cast<FrameImageDataBitmap*>(pixelized->frames[0].image);
  ASSERT_NE(low, nullptr);
  // A pixelized layer holds a 20 x 10 bitmap and gets a transform key at frame 0 scaling it by 40
  // / 20 = 2, so it covers the whole document.
  EXPECT_EQ(low->fullImage->width, 20);
  EXPECT_EQ(low->fullImage->height, 10);
  EXPECT_TRUE(pixelized->frames[0].keyTransform);
  EXPECT_FLOAT_EQ(pixelized->frames[0].transform.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(pixelized->frames[0].transform.scaleY, 2.0f);

  // The paint colour is on a 0..255 scale; the vector layer takes it as 0..1: 51 / 255 = 0.2, 102
  // / 255 = 0.4 and 255 / 255 = 1.0.
  window->toolsWindow->paintColor = LxRGBColor{51.0f, 102.0f, 255.0f, 255.0f};
  window->newVectorLayer();
  auto* vector = dynamic_cast<FrameImageDataVector*>(document->currentLayer->frames[0].image);
  ASSERT_NE(vector, nullptr);
  // Stroke and fill are both checked against the same paint colour.
  for (const DoubleColor& c : {vector->shape.strokeColor, vector->shape.fillColor}) {
    EXPECT_NEAR(c.r, 0.2, 1e-6);
    EXPECT_NEAR(c.g, 0.4, 1e-6);
    EXPECT_NEAR(c.b, 1.0, 1e-6);
  }
  EXPECT_EQ(document->master.children.count, 3);
}

TEST_F(EditLayersTest, ACurrentLayerOutsideTheTreeIsLeftAlone) {
  buildWithDocument();
  addSolidLayer("Solid", 40, 20, 255, 0, 0);
  // A layer on the stack that is not in the document's tree. currentLayer is set directly,
  // bypassing setCurrentLayer, to reach this state.
  DocumentLayer stray(GrowString("stray"));
  document->currentLayer = &stray;
  const int steps = document->history.undoList.count;
  window->flipLayerHorizontal();
  window->bakeLayerResolution();
  window->bakeLayerTransform();
  window->copy();
  EXPECT_EQ(window->copiedLayer, nullptr);
  EXPECT_EQ(document->history.undoList.count, steps);
  EXPECT_FLOAT_EQ(stray.transformAtFrame(-1).scaleX, 1.0f);
  // The master is made current again before stray goes out of scope, so the document is not left
  // pointing at a destroyed layer.
  document->currentLayer = &document->master;
}

// ---- Copy and paste ----

TEST_F(EditCopyPasteTest, CopyThenPastePastesAFullCopyOfTheLayer) {
  // The registry must be filled before effectRegistry()[0] is used.
  initEffectRegistry();
  buildWithDocument();
  // The document gets two frames first, so the layer added next has two frames too.
  document->setFrameCount(2, false);
  DocumentLayer* layer = addSolidLayer("Parent", 40, 20, 255, 0, 0);
  // A child whose bitmap has no image, given an extra frame, so the copy must carry children and
  // their frames.
  layer->insertChild(new DocumentLayer(new FrameImageDataBitmap(nullptr), GrowString("Child")), 0);
  layer->children[0]->insertFrame(-1);
  layer->effects.add(effectRegistry()[0]->createNew());
  layer->opacity = 0.5f;
  layer->blendMode = 4;
  // A transform key on frame 1 only, so the paste must keep per-frame keys and not just the frame
  // 0 transform.
  layer->frames[1].keyTransform = true;
  layer->frames[1].transform.offsetX = 7.0f;

  window->copy();
  ASSERT_NE(window->copiedLayer, nullptr);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasImage());
  // The clipboard carries the picture as PNG under two names, and it decodes to the window's
  // copiedImage, which is at the pixelized size.
  EXPECT_EQ(QImage::fromData(data->data("image/png")), window->copiedImage);
  EXPECT_EQ(data->data("PNG"), data->data("image/png"));
  EXPECT_EQ(window->copiedImage.size(), QSize(document->pixelWidth, document->pixelHeight));

  window->paste();
  ASSERT_EQ(document->master.children.count, 2);
  DocumentLayer* pasted = document->currentLayer;
  // The paste is a new layer on top, not the original, with name, child, effect, opacity, blend
  // mode and frame keys all carried over.
  ASSERT_NE(pasted, layer);
  EXPECT_EQ(document->master.children[0], pasted);
  EXPECT_EQ(std::string(pasted->name.getCString()), "Parent");
  ASSERT_EQ(pasted->children.count, 1);
  EXPECT_EQ(std::string(pasted->children[0]->name.getCString()), "Child");
  ASSERT_EQ(pasted->effects.count, 1);
  EXPECT_EQ(pasted->effects[0]->getTypeId(), effectRegistry()[0]->getTypeId());
  EXPECT_FLOAT_EQ(pasted->opacity, 0.5f);
  EXPECT_EQ(pasted->blendMode, 4);
  ASSERT_EQ(pasted->frames.count, 2);
  EXPECT_FLOAT_EQ(pasted->transformAtFrame(1).offsetX, 7.0f);

  // The same copy again, after the clipboard handed the picture back in
  // another pixel format.
  const QImage back = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
  QGuiApplication::clipboard()->setImage(back);
  window->paste();
  EXPECT_EQ(document->master.children.count, 3);
  EXPECT_EQ(std::string(document->currentLayer->name.getCString()), "Parent");
  EXPECT_EQ(document->currentLayer->children.count, 1);

  // Text from another program leaves the kept layer to paste.
  QGuiApplication::clipboard()->setText("not a picture");
  window->paste();
  EXPECT_EQ(document->master.children.count, 4);
  EXPECT_EQ(std::string(document->currentLayer->name.getCString()), "Parent");
}

TEST_F(EditCopyPasteTest, AForeignImageBecomesAClipboardImageLayerScaledToFit) {
  // An incoming picture size and the scale its layer should get.
  struct Case {
    QSize image;
    float scale;
  };
  // Document 40 x 20, pixelized 20 x 10: a picture that fits counts as
  // pixelized pixels (x 2); a larger one shrinks by the smaller ratio.
  const Case cases[] = {
      {QSize(10, 5), 2.0f},    // fits
      {QSize(40, 20), 2.0f},   // exactly the document
      {QSize(80, 10), 0.5f},   // too wide
      {QSize(20, 100), 0.2f},  // too high
  };
  // One window serves all cases; each paste adds a layer on top and makes it current.
  buildWithDocument(40, 20);
  document->pixelWidth = 20;
  document->pixelHeight = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image.width());
    QGuiApplication::clipboard()->setImage(
        solidQImage(c.image.width(), c.image.height(), qRgb(0, 0, 255)));
    window->paste();
    DocumentLayer* layer = document->currentLayer;
    ASSERT_NE(layer, &document->master);
    EXPECT_EQ(std::string(layer->name.getCString()), "Clipboard Image");
    auto* image = dynamic_cast<FrameImageDataBitmap*>(layer->frames[0].image);
    ASSERT_NE(image, nullptr);
    // The bitmap keeps the picture's own pixel size; only the layer transform scales it. Tracing
    // 80 x 10: min(40 / 80, 20 / 10) = min(0.5, 2) = 0.5.
    EXPECT_EQ(image->fullImage->width, c.image.width());
    EXPECT_FLOAT_EQ(layer->transformAtFrame(-1).scaleX, c.scale);
    EXPECT_FLOAT_EQ(layer->transformAtFrame(-1).scaleY, c.scale);
  }
}

TEST_F(EditCopyPasteTest, ACopyWithASelectionHoldsOnlyTheSelectionsBox) {
  // Document 40 x 20 of solid red, pixelized 20 x 10. The selection is an L
  // inside the box (10, 4)-(30, 14): everything but its top-right quarter.
  const PolygonList lShape = {{{10, 4}, {20, 4}, {20, 9}, {30, 9}, {30, 14}, {10, 14}}};
  // The same copy is checked with pixel preview on and off; the window is rebuilt each pass and
  // reset at the end of it.
  for (bool preview : {true, false}) {
    SCOPED_TRACE(preview);
    buildWithDocument(40, 20);
    document->pixelWidth = 20;
    document->pixelHeight = 10;
    document->pixelPreview = preview;
    addSolidLayer("Solid", 40, 20, 255, 0, 0);
    selectArea(lShape);

    window->copy();
    // A copy with a selection keeps no layer, only a picture of the selected area.
    EXPECT_EQ(window->copiedLayer, nullptr);
    const QImage& copied = window->copiedImage;
    // The box is 20 x 10 at full size and is copied at the pixelized size, half of that: 10 x 5.
    ASSERT_EQ(copied.size(), QSize(10, 5));
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 10; ++x) {
        // Copied pixel (x, y) covers full-size pixels from (10 + 2x, 4 + 2y), centred at (11 + 2x,
        // 5 + 2y). For (7, 2) the centre is (25, 9), on the L's edge, and is expected transparent;
        // for (7, 3) it is (25, 11), inside.
        const bool inside = x < 5 || y >= 3;  // pixel centres against the L, at half size
        EXPECT_EQ(qAlpha(copied.pixel(x, y)), inside ? 255 : 0) << x << "," << y;
      }
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QImage png = QImage::fromData(data->data("image/png"));
    // The PNG may decode into another format, so it is converted before comparing pixels.
    EXPECT_EQ(png.convertToFormat(copied.format()), copied);
    EXPECT_EQ(QImage::fromData(data->data("PNG")), png);

    // The picture comes back as a new layer over the selection's box.
    const int before = document->master.children.count;
    window->paste();
    ASSERT_EQ(document->master.children.count, before + 1);
    EXPECT_EQ(std::string(document->currentLayer->name.getCString()), "Clipboard Image");
    // The pasted picture is at index 0, so the red layer is at index 1; setting its reference flag
    // keeps it out of the render, leaving only the picture.
    document->master.children[1]->reference = true;  // hide the red layer
    const IntImage full = renderFull();
    // (10, 4) and (29, 13) lie inside the L; (9, 4), (10, 3) and (30, 13) lie just outside the
    // box; (29, 5) is in the missing top-right quarter.
    EXPECT_EQ(alphaAt(full, 10, 4), 255);
    EXPECT_EQ(alphaAt(full, 29, 13), 255);
    EXPECT_EQ(alphaAt(full, 9, 4), 0);
    EXPECT_EQ(alphaAt(full, 10, 3), 0);
    EXPECT_EQ(alphaAt(full, 30, 13), 0);
    EXPECT_EQ(alphaAt(full, 29, 5), 0);  // the quarter left out
    // The window is destroyed before the next pass builds a fresh one.
    window.reset();
  }
}

TEST_F(EditCopyPasteTest, AHoleInTheSelectionIsLeftOut) {
  buildWithDocument(20, 20);
  document->pixelWidth = 20;
  document->pixelHeight = 20;
  addSolidLayer("Solid", 20, 20, 0, 255, 0);
  // The second polygon lies inside the first and makes a hole. The box is the outer square, 16 x
  // 16 from (2, 2), and the pixel and document sizes match, so copied pixel (x, y) is document
  // pixel (x + 2, y + 2).
  selectArea({{{2, 2}, {18, 2}, {18, 18}, {2, 18}}, {{6, 6}, {14, 6}, {14, 14}, {6, 14}}});
  window->copy();
  const QImage& copied = window->copiedImage;
  ASSERT_EQ(copied.size(), QSize(16, 16));
  // (0, 0) is the outer corner; (3, 8) has its centre at (5.5, 10.5), left of the hole.
  EXPECT_EQ(qAlpha(copied.pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(copied.pixel(3, 8)), 255);
  // (4, 4) and (11, 11) have centres at (6.5, 6.5) and (13.5, 13.5), inside the hole from 6 to 14;
  // (12, 12) is centred at (14.5, 14.5), just past it.
  EXPECT_EQ(qAlpha(copied.pixel(4, 4)), 0);
  EXPECT_EQ(qAlpha(copied.pixel(11, 11)), 0);
  EXPECT_EQ(qAlpha(copied.pixel(12, 12)), 255);
}

TEST_F(EditCopyPasteTest, AKeptLayerPastedIntoAShorterDocumentIsCutToItsFrames) {
  buildWithDocument(20, 20);
  // Five frames, so the kept layer has five.
  document->setFrameCount(5, false);
  addSolidLayer("Long", 20, 20, 255, 0, 0);
  ASSERT_EQ(topLayer()->frames.count, 5);
  window->copy();

  // The test expects the paste to land in this newly added document, which has only two frames.
  AppDocument* shorter = window->documents->addNewDocument(20, 20);
  shorter->setFrameCount(2, false);
  window->paste();
  ASSERT_EQ(shorter->master.children.count, 1);
  // The pasted layer is cut to the two frames of the shorter document.
  EXPECT_EQ(shorter->master.children[0]->frames.count, 2);
  EXPECT_EQ(std::string(shorter->master.children[0]->name.getCString()), "Long");
  // One undo step takes it out again.
  window->undo();
  EXPECT_EQ(shorter->master.children.count, 0);
}

TEST_F(EditCopyPasteTest, DamagedOrOversizedClipboardDataIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  };
  // Each case is PNG data under image/png: the signature followed by text, or a valid header
  // promising 100000 x 100000 pixels.
  const Case cases[] = {
      {"garbage", QByteArray("\x89PNG\r\n\x1a\nnot really", 18),
       "message: The image on the clipboard could not be read."},
      {"huge header", pngPromising(100000, 100000),
       "message: The image on the clipboard could not be read."},
  };
  buildWithDocument();
  addSolidLayer("Solid", 40, 20, 255, 0, 0);
  // The copy leaves a kept layer; a paste of damaged clipboard data must still refuse with a
  // message instead of pasting that layer.
  window->copy();  // a kept layer must not stand in for damaged data
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts->asked.clear();
    // The clipboard takes ownership of this QMimeData, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData("image/png", c.bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    const int before = document->master.children.count;
    window->paste();
    EXPECT_EQ(document->master.children.count, before);
    // Exactly one message is shown for each refused paste, and no layer is added.
    ASSERT_EQ(prompts->asked.size(), 1u);
    EXPECT_EQ(prompts->asked[0], c.message);
  }
}

TEST(ClipboardImageRead, EntriesAndFailures) {
  // A 3 x 2 PNG encoded into memory; the inner scope closes the buffer before png is used.
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    solidQImage(3, 2, qRgb(1, 2, 3)).save(&buffer, "PNG");
  }
  // No data and data with no picture entry both give NONE, which differs from the UNREADABLE
  // returned when an entry is present but fails to decode.
  EXPECT_EQ(readClipboardImage(nullptr).status, ClipboardImage::NONE);

  QMimeData text;
  text.setText("words");
  EXPECT_EQ(readClipboardImage(&text).status, ClipboardImage::NONE);

  // A damaged first entry does not hide a good one.
  QMimeData mixed;
  // A damaged PNG, an empty BMP and a good PNG under an unknown type: the reader must go past the
  // first two and read the third.
  mixed.setData("image/png", QByteArray("damaged"));
  mixed.setData("image/bmp", QByteArray());
  mixed.setData("image/x-other", png);
  ClipboardImage read = readClipboardImage(&mixed);
  ASSERT_EQ(read.status, ClipboardImage::READ);
  EXPECT_EQ(read.image.width, 3);
  EXPECT_EQ(read.image.height, 2);
  // (2, 1) is the last pixel of the 3 x 2 picture.
  EXPECT_EQ(pixelOf(read.image, 2, 1), qRgb(1, 2, 3));

  // Qt's own image entry alone.
  QMimeData own;
  // Only Qt's own image entry is set here, with no file-format entry beside it.
  own.setImageData(solidQImage(4, 4, qRgb(9, 9, 9)));
  read = readClipboardImage(&own);
  ASSERT_EQ(read.status, ClipboardImage::READ);
  EXPECT_EQ(read.image.width, 4);
  EXPECT_EQ(pixelOf(read.image, 3, 3), qRgb(9, 9, 9));

  QMimeData huge;
  huge.setData("image/png", pngPromising(70000, 70000));
  // A header promising 70000 x 70000 pixels, and a PNG cut in half, are both UNREADABLE.
  EXPECT_EQ(readClipboardImage(&huge).status, ClipboardImage::UNREADABLE);
  QMimeData truncated;
  truncated.setData("image/png", png.left(png.size() / 2));
  EXPECT_EQ(readClipboardImage(&truncated).status, ClipboardImage::UNREADABLE);
}

// Pictures pasted from other programs are read as image files are: whole
// pictures of every type the program reads, converted to 8-bit RGBA, and
// none that a file's decoder would refuse.
TEST(ClipboardImageRead, EntriesGoThroughTheImageFileDecoders) {
  // A picture with alpha and distinct pixels, as other programs write it.
  QImage picture(5, 3, QImage::Format_ARGB32);
  // x runs 0..4 and y 0..2, so red spans 0..160, green 0..140 and alpha 255..175: every pixel
  // differs.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgba(40 * x, 70 * y, 9, 255 - 20 * x));
  // The BMP entries are compared against an opaque copy, so their expected pixels carry no alpha.
  const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
  // Encodes a picture in the given format into bytes, as another program would put it on the
  // clipboard.
  auto encoded = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  };
  struct Good {
    const char* entry;
    QByteArray bytes;
    QImage expected;
  };
  // Each entry type paired with the bytes it holds and the pixels it must yield; the last is PNG
  // data under a type the reader does not name.
  const Good good[] = {
      {"image/png", encoded(picture, "PNG"), picture},
      {"image/bmp", encoded(opaque, "BMP"), opaque},
      {"image/x-ms-bmp", encoded(opaque, "BMP"), opaque},
      {"image/tiff", encoded(picture, "TIFF"), picture},
      {"image/x-other", encoded(picture, "PNG"), picture},  // read as its bytes start
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.entry);
    QMimeData data;
    data.setData(c.entry, c.bytes);
    const ClipboardImage read = readClipboardImage(&data);
    ASSERT_EQ(read.status, ClipboardImage::READ);
    // Whatever the source format, the result is 8-bit RGBA of the same 5 x 3 size.
    ASSERT_EQ(read.image.pixelFormat, IntImage::INT_IMG_RGBA);
    ASSERT_EQ(read.image.bitDepth, IntImage::INT_IMG_8);
    ASSERT_EQ(read.image.width, 5);
    ASSERT_EQ(read.image.height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(pixelOf(read.image, x, y), c.expected.pixel(x, y));
  }

  // A 64 x 64 BMP cut off after 71 bytes: Qt's reader handed back a picture
  // of mostly unwritten heap; the file decoder refuses it. A 42-byte PNG
  // whose text chunk announces 1.4 GB, and headers of 16384 x 16384 with no
  // data behind them, are refused before anything of that size is made.
  QByteArray textBomb = pngPromising(1, 1).left(33);
  textBomb.append(QByteArray("\x55\x55\x55\x55tEXtk", 9));
  ASSERT_EQ(textBomb.size(), 42);
  // A 64 x 64 BMP declares 192 * 64 = 12288 pixel bytes but holds 17, so 54 + 17 = 71 bytes in
  // all.
  const QByteArray truncatedBmp = bmpHolding(64, 64, QByteArray(17, char(0x5A)));
  ASSERT_EQ(truncatedBmp.size(), 71);
  struct Bad {
    const char* name;
    const char* entry;
    QByteArray bytes;
  };
  const Bad bad[] = {
      {"truncated bmp", "image/bmp", truncatedBmp},
      {"text chunk of 1.4 GB", "image/png", textBomb},
      {"png header 16384 x 16384", "image/png", pngPromising(16384, 16384)},
      {"bmp header 16384 x 16384", "image/bmp", bmpHolding(16384, 16384, QByteArray())},
      // An entry naming a type must hold that type, as a file's extension must.
      {"png bytes under image/jpeg", "image/jpeg", encoded(picture, "PNG")},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.name);
    QMimeData data;
    data.setData(c.entry, c.bytes);
    // The meter records the peak memory allocated while the read runs.
    qbtest::AllocationMeter meter;
    const ClipboardImage read = readClipboardImage(&data);
    EXPECT_EQ(read.status, ClipboardImage::UNREADABLE);
    EXPECT_EQ(read.image.data, nullptr);
    // Nothing near the size the data announces was allocated.
    EXPECT_LT(meter.peak(), uint64_t(1) << 20);
  }
}

// ---- Paste Layer Effects and Paste Layer Transform ----

TEST_F(EditPasteSettingsTest, AddAppendsReplaceReplacesAndOneUndoRestoresEverything) {
  initEffectRegistry();
  buildWithDocument(20, 20);
  // Four frames, so the target's last frame index is 3.
  document->setFrameCount(4, false);
  DocumentLayer* source = addSolidLayer("Source", 20, 20, 255, 0, 0);
  source->effects.add(effectRegistry()[0]->createNew());
  source->effects.add(effectRegistry()[1]->createNew());
  // The copy keeps the layer; its settings are then changed directly to show that the effects
  // paste carries them over with the effects.
  window->copy();
  ASSERT_NE(window->copiedLayer, nullptr);
  DocumentLayer* kept = window->copiedLayer;
  kept->opacity = 0.25f;
  kept->reference = true;
  kept->tweening = false;
  kept->blendMode = 5;
  kept->currentFrame = 30;  // as from a longer document
  kept->perFrameImages = true;
  kept->collapsed = true;
  kept->parentMasked = true;
  kept->fxToChildren = false;
  kept->customPivot = true;
  kept->pivot.x = 3.0f;
  kept->pivot.y = 4.0f;

  DocumentLayer* target = addSolidLayer("Target", 20, 20, 0, 255, 0);
  target->effects.add(effectRegistry()[2]->createNew());
  const int ownType = target->effects[0]->getTypeId();
  const int first = effectRegistry()[0]->getTypeId();
  const int second = effectRegistry()[1]->getTypeId();

  // Each add appends both copied effects after the target's own: 1 + 2 + 2 = 5.
  window->pasteLayerEffectsAdd();
  window->pasteLayerEffectsAdd();
  ASSERT_EQ(target->effects.count, 5);
  const int added[] = {ownType, first, second, first, second};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(target->effects[i]->getTypeId(), added[i]);
  EXPECT_FLOAT_EQ(target->opacity, 0.25f);
  EXPECT_TRUE(target->reference);
  EXPECT_FALSE(target->tweening);
  EXPECT_EQ(target->blendMode, 5);
  // The kept layer's current frame of 30 becomes 3, the last of the target's four frames.
  EXPECT_EQ(target->currentFrame, 3);
  EXPECT_TRUE(target->perFrameImages);
  EXPECT_TRUE(target->collapsed);
  EXPECT_TRUE(target->parentMasked);
  EXPECT_FALSE(target->fxToChildren);
  EXPECT_TRUE(target->customPivot);
  EXPECT_FLOAT_EQ(target->pivot.x, 3.0f);

  // Replace drops all five effects and leaves just the two copied ones.
  window->pasteLayerEffectsReplace();
  ASSERT_EQ(target->effects.count, 2);
  EXPECT_EQ(target->effects[0]->getTypeId(), first);
  EXPECT_EQ(target->effects[1]->getTypeId(), second);

  // Undo the replace and both adds: the layer is as it was.
  window->undo();
  EXPECT_EQ(target->effects.count, 5);
  window->undo();
  window->undo();
  ASSERT_EQ(target->effects.count, 1);
  EXPECT_EQ(target->effects[0]->getTypeId(), ownType);
  EXPECT_FLOAT_EQ(target->opacity, 1.0f);
  EXPECT_FALSE(target->reference);
  EXPECT_TRUE(target->tweening);
  EXPECT_EQ(target->blendMode, 0);
  EXPECT_EQ(target->currentFrame, 0);
  EXPECT_FALSE(target->perFrameImages);
  EXPECT_FALSE(target->collapsed);
  EXPECT_FALSE(target->parentMasked);
  EXPECT_TRUE(target->fxToChildren);
  EXPECT_FALSE(target->customPivot);

  // And Redo brings the paste back whole.
  window->redo();
  EXPECT_EQ(target->effects.count, 3);
  EXPECT_EQ(target->blendMode, 5);
  EXPECT_TRUE(target->collapsed);
}

TEST_F(EditPasteSettingsTest, PasteLayerTransformKeysTheKeptTransform) {
  buildWithDocument(20, 20);
  document->setFrameCount(3, false);
  DocumentLayer* source = addSolidLayer("Source", 20, 20, 255, 0, 0);
  // The test checks offsetX 5, offsetY -2, rotation 30, scaleX 2 and scaleY 0.5 from this
  // transform.
  source->frames[0].transform = LayerTransform{5.0f, -2.0f, 0.0f, 30.0f, 2.0f, 0.5f, 1.0f};
  window->copy();
  DocumentLayer* target = addSolidLayer("Target", 20, 20, 0, 255, 0);
  // The key is set at the current frame, 2.
  document->setCurrentFrame(2);
  const int steps = document->history.undoList.count;

  window->pasteLayerTransform();
  ASSERT_TRUE(target->frames[2].keyTransform);
  const LayerTransform t = target->transformAtFrame(2);
  EXPECT_FLOAT_EQ(t.offsetX, 5.0f);
  EXPECT_FLOAT_EQ(t.offsetY, -2.0f);
  EXPECT_FLOAT_EQ(t.rotation, 30.0f);
  EXPECT_FLOAT_EQ(t.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(t.scaleY, 0.5f);
  // Frame 0 keeps its own transform, and the paste is a single undo step.
  EXPECT_FLOAT_EQ(target->transformAtFrame(0).offsetX, 0.0f);
  EXPECT_EQ(document->history.undoList.count, steps + 1);
  window->undo();
  // Undo removes the key from frame 2.
  EXPECT_FALSE(target->frames[2].keyTransform);
}

// ---- Resize, bakes and colour management ----

TEST_F(EditResizeTest, ResizeFromTheScaleAndTheFields) {
  struct Case {
    const char* scale;
    QSize size, pixelized;
    bool changes;
  };
  // The dialog's width and height stay at the pixelized 30 x 20; only the scale changes. 30 x 20
  // times 4 is 120 x 80, with pixelized kept at 30 x 20; times 0.5 is 15 x 10 for both; 0.01 is
  // expected to change nothing and record no step.
  const Case cases[] = {
      {"4", QSize(120, 80), QSize(30, 20), true},
      {"0.5", QSize(15, 10), QSize(15, 10), true},
      {"0.01", QSize(60, 40), QSize(30, 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // A new window per case, reset at the end, so each starts with an empty history.
    buildWithDocument(60, 40);
    document->pixelWidth = 30;
    document->pixelHeight = 20;
    sizePrompts->width = "30";
    sizePrompts->height = "20";
    sizePrompts->scale = c.scale;
    // Answer 1 accepts the dialog; answer 0 cancels it, as used further down.
    sizePrompts->buttonAnswers = {1};
    window->resizeProject();
    EXPECT_EQ(sizePrompts->shownWidth, QString("30"));
    EXPECT_EQ(sizePrompts->shownHeight, QString("20"));
    // The proposed scale is the document width over the pixelized width: 60 / 30 = 2.
    EXPECT_EQ(sizePrompts->shownScale.toDouble(), 2.0);
    EXPECT_EQ(QSize(document->width, document->height), c.size);
    EXPECT_EQ(QSize(document->pixelWidth, document->pixelHeight), c.pixelized);
    EXPECT_EQ(document->history.undoList.count, c.changes ? 1 : 0);
    window.reset();
  }
}

TEST_F(EditResizeTest, ResizeMovesEveryTransformKeyAndOneUndoRestores) {
  buildWithDocument(100, 100);
  // The layer is added before the frame count is raised, then gets a key on frame 2; the child is
  // brought to the frame count before its offset is read.
  DocumentLayer* keyed = addSolidLayer("Keyed", 10, 10, 255, 0, 0);
  document->setFrameCount(3, false);
  keyed->frames[2].keyTransform = true;
  keyed->frames[2].transform.offsetX = 50.0f;
  keyed->frames[2].transform.offsetY = 40.0f;
  DocumentLayer* child = new DocumentLayer(new FrameImageDataBitmap(nullptr), GrowString("Child"));
  keyed->insertChild(child, 0);
  document->bringLayersToFrameCount();
  const float childX = child->transformAtFrame(0).offsetX;
  const LayerTransform masterBefore = document->master.transformAtFrame(0);
  // The history is cleared so that the one step counted afterwards is the resize.
  document->history.clear();

  sizePrompts->width = "120";
  sizePrompts->height = "80";
  sizePrompts->scale = "1";
  sizePrompts->buttonAnswers = {1};
  // From 100 x 100 to 120 x 80 every key moves by half the change: (120 - 100) / 2 = +10 in x and
  // (80 - 100) / 2 = -10 in y. Frame 0 goes from (0, 0) to (10, -10), frame 2 from (50, 40) to
  // (60, 30), and the child also gains 10 in x.
  window->resizeProject();
  ASSERT_EQ(QSize(document->width, document->height), QSize(120, 80));
  EXPECT_FLOAT_EQ(keyed->transformAtFrame(0).offsetX, 10.0f);
  EXPECT_FLOAT_EQ(keyed->transformAtFrame(0).offsetY, -10.0f);
  EXPECT_FLOAT_EQ(keyed->transformAtFrame(2).offsetX, 60.0f);
  EXPECT_FLOAT_EQ(keyed->transformAtFrame(2).offsetY, 30.0f);
  EXPECT_FALSE(keyed->frames[1].keyTransform);
  EXPECT_FLOAT_EQ(child->transformAtFrame(0).offsetX, childX + 10.0f);
  // The master's transform does not move, and frame 1 gains no key.
  EXPECT_FLOAT_EQ(document->master.transformAtFrame(0).offsetX, masterBefore.offsetX);
  EXPECT_FLOAT_EQ(document->master.transformAtFrame(0).offsetY, masterBefore.offsetY);
  EXPECT_EQ(document->history.undoList.count, 1);

  // One undo restores both the size and every moved key.
  window->undo();
  EXPECT_EQ(QSize(document->width, document->height), QSize(100, 100));
  EXPECT_FLOAT_EQ(keyed->transformAtFrame(0).offsetX, 0.0f);
  EXPECT_FLOAT_EQ(keyed->transformAtFrame(2).offsetY, 40.0f);

  // Cancel changes nothing and records nothing.
  sizePrompts->buttonAnswers = {0};
  window->resizeProject();
  EXPECT_EQ(QSize(document->width, document->height), QSize(100, 100));
  EXPECT_EQ(document->history.undoList.count, 0);
}

TEST_F(EditResizeTest, BakesKeepOrAdoptTheSizesTheyShould) {
  buildWithDocument(40, 20);
  document->pixelWidth = 20;
  document->pixelHeight = 10;
  DocumentLayer* layer = addSolidLayer("Solid", 40, 20, 255, 0, 0);
  // A transform offset gives the bake something to apply.
  layer->frames[0].transform.offsetX = 4.0f;

  // Baking the transform makes a new current layer, rendered at the full width of 40, while the
  // pixelized size stays 20 x 10.
  window->bakeLayerTransform();
  EXPECT_EQ(QSize(document->pixelWidth, document->pixelHeight), QSize(20, 10));
  DocumentLayer* baked = document->currentLayer;
  ASSERT_NE(baked, layer);
  ASSERT_NE(baked->frameImageInForce(0), nullptr);
  EXPECT_FLOAT_EQ(baked->frameImageInForce(0)->getSize().x, 40.0f);  // rendered at the full size

  // Baking the layer's resolution brings its image to the pixelized width, 20.
  window->bakeLayerResolution();
  ASSERT_NE(document->currentLayer->frameImageInForce(0), nullptr);
  EXPECT_FLOAT_EQ(document->currentLayer->frameImageInForce(0)->getSize().x, 20.0f);

  // Baking the project's resolution makes the document take its pixelized size, 20 x 10.
  window->bakeProjectResolution();
  EXPECT_EQ(QSize(document->width, document->height), QSize(20, 10));
}

TEST_F(EditResizeTest, ColourManagementActions) {
  buildWithDocument();
  // The window's own action is kept and put back at the end, because the local gifs action is
  // destroyed when the test ends.
  QAction* const built = window->convertGifsToSrgbAction;
  QAction gifs("Convert GIFs to sRGB on Export");
  gifs.setCheckable(true);
  gifs.setChecked(true);
  window->convertGifsToSrgbAction = &gifs;
  // The preference follows the checked state of the sender: unchecked stores 0, checked stores 1.
  // The default of -1 shows whether anything was stored.
  gifs.setChecked(false);
  window->applyColorManagementAction(&gifs);
  EXPECT_EQ(window->preferences.getInt("ConvertGifsToSrgbOnExport", -1, false), 0);
  EXPECT_FALSE(gifs.isChecked());
  gifs.setChecked(true);
  window->applyColorManagementAction(&gifs);
  EXPECT_EQ(window->preferences.getInt("ConvertGifsToSrgbOnExport", -1, false), 1);

  // A sender that is none of the six actions changes nothing.
  QAction other("Other");
  // A sender the window does not know leaves the stored value at 1.
  window->applyColorManagementAction(&other);
  EXPECT_EQ(window->preferences.getInt("ConvertGifsToSrgbOnExport", -1, false), 1);
  window->convertGifsToSrgbAction = built;
}

}  // namespace

namespace {

// The Edit entries reach the commands: sender-told actions included.
TEST_F(EditResizeTest, MenuEntriesReachTheCommands) {
  buildWithDocument();
  addSolidLayer("Solid", 40, 20, 255, 0, 0);
  // Looks up a menu action by its text in shortcutActionMap, giving null when there is none.
  const auto action = [this](const char* text) {
    const auto found = window->shortcutActionMap.find(text);
    return found == window->shortcutActionMap.end() ? nullptr : found->second;
  };
  ASSERT_NE(action("Flip Layer Horizontal"), nullptr);
  // Triggering the menu entry runs the command, and the Undo entry takes it back.
  action("Flip Layer Horizontal")->trigger();
  EXPECT_FLOAT_EQ(document->currentLayer->transformAtFrame(-1).scaleX, -1.0f);
  action("Undo")->trigger();
  EXPECT_FLOAT_EQ(document->currentLayer->transformAtFrame(-1).scaleX, 1.0f);

  QAction* gifs = window->convertGifsToSrgbAction;
  ASSERT_NE(gifs, nullptr);
  gifs->setChecked(true);
  // Triggering a checkable action toggles it, so the preference becomes 0.
  gifs->trigger();  // unchecks
  EXPECT_FALSE(gifs->isChecked());
  EXPECT_EQ(window->preferences.getInt("ConvertGifsToSrgbOnExport", -1, false), 0);

  // The scheme entries: the one triggered is the scheme and the only one
  // checked, also when it was already checked (a trigger unchecks it first).
  const std::vector<QAction*>& schemes = window->colorManagementActions;
  ASSERT_EQ(schemes.size(), 5u);
  // Scheme 3 is triggered twice, so the second trigger covers an entry that was already checked;
  // after each trigger it is the stored scheme and the only one checked.
  for (int chosen : {3, 3, 0, 4}) {
    schemes[size_t(chosen)]->trigger();
    EXPECT_EQ(window->colorManagementScheme, chosen);
    EXPECT_EQ(window->preferences.getInt("ColorManagementScheme", -1, false), chosen);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(schemes[size_t(i)]->isChecked(), i == chosen) << chosen;
  }
}

}  // namespace
