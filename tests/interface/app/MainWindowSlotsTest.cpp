/*
 * Tests the main window's handling of its panels' signals: pixel-scale slider and size fields,
 * preview switches, tool choices, grid, coalesced redraws, paint and background colours, panel
 * refresh, layer and frame changes, palette and reference-image menu. Each case is built through
 * the shared fixture, so it runs on a fresh data folder with scripted prompts. buildWithDocument
 * adds a document of a chosen size, and most checks read the document or panel fields after
 * emitting the same signals the panels send. Undo checks go through the document's own history, so
 * each tested change must leave exactly one entry.
 */
#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/PixelScaleControls.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"

namespace {

using qbtest::RecordingTool;

class MainWindowSlotsTest : public qbtest::MainWindowTest {
 protected:
  // Defaults to 1000x500 (a 2:1 document), which the expected pixelized sizes below depend on.
  void buildWithDocument(int width = 1000, int height = 500) {
    build();
    document = window->documents->addNewDocument(width, height);
    // Lets queued work from adding the document run before a test reads the panels.
    QCoreApplication::processEvents();
  }
  // The tools panel's control signal, as the panel sends it.
  void control(qtToolsWindowControlID id) { emit window->toolsWindow->controlChanged(id); }
  // Mirrors the panel's order: text first, then the about-to-change signal so an undo step can be
  // opened, then the control id that applies the field.
  void typeField(bool widthField, const QString& text) {
    QLineEdit* field =
        widthField ? window->toolsWindow->pixelWidthField : window->toolsWindow->pixelHeightField;
    field->setText(text);
    emit window->toolsWindow->pixelScaleControlAboutToChange();
    control(widthField ? TOOLS_CONTROL_PIXELIZED_WIDTH : TOOLS_CONTROL_PIXELIZED_HEIGHT);
  }
  QSize pixelized() const { return QSize(document->pixelWidth, document->pixelHeight); }

  AppDocument* document = nullptr;
};

// One ctest entry per group keeps each entry short.
using MainWindowControlsTest = MainWindowSlotsTest;
using MainWindowColoursTest = MainWindowSlotsTest;
using MainWindowPanelsTest = MainWindowSlotsTest;

// Pure arithmetic, no window: with a 1000x500 document the slider at 0.5 is expected to give
// 176x88, about 0.5^2.5 ≈ 0.177 of each side truncated, and the slider at 0 gives the 1x1 floor.
TEST(PixelScaleControls, SliderAndFieldArithmetic) {
  const PixelizedSize half = pixelizedSizeForSlider(0.5f, 2.5f, 1000, 500);
  EXPECT_EQ(half.width, 176);
  EXPECT_EQ(half.height, 88);
  const PixelizedSize none = pixelizedSizeForSlider(0.0f, 2.5f, 1000, 500);
  EXPECT_EQ(none.width, 1);
  EXPECT_EQ(none.height, 1);

  // Each row types into one field and expects both sides, kept at the document's 2:1 ratio and
  // clamped to 1..document size: "33" in height gives 66x33, "abc", "-7" and the overflowing
  // height give the 1-pixel floor, "2147483647" clamps to 1000x500, and "12px" reads its leading
  // digits.
  const struct {
    const char* text;
    bool width;
    int w;
    int h;
  } fields[] = {
      {"100", true, 100, 50},  {"33", false, 66, 33},         {"abc", true, 1, 1},
      {"", false, 2, 1},       {"2147483647", true, 1000, 500}, {"99999999999", false, 2, 1},
      {"-7", true, 1, 1},      {"12px", true, 12, 6},
  };
  for (const auto& f : fields) {
    const PixelizedSize size = pixelizedSizeForSide(f.text, f.width, 1000, 500);
    EXPECT_EQ(size.width, f.w) << f.text;
    EXPECT_EQ(size.height, f.h) << f.text;
  }

  // A width of 1 maps the slider to 0; the loop checks that a full-width image sits just under 1,
  // at ((W-1)/W)^2 raised to 1/2.5.
  EXPECT_EQ(sliderValueForPixelizedWidth(1, 1000, 2.5f), 0.0f);
  for (int w : {7, 1000, 2048}) {
    const double expected = std::pow(std::pow((w - 1.0) / w, 2.0), 0.4);
    EXPECT_NEAR(sliderValueForPixelizedWidth(w, w, 2.5f), expected, 1e-6) << w;
  }
}

// Uses the window's own signal order, editingStarted, setValue, then sliderChanged; one slider
// drag must leave exactly one undo entry.
TEST_F(MainWindowControlsTest, PixelScaleSliderAndSizeFields) {
  buildWithDocument();
  qtSlider* slider = window->toolsWindow->pixelScaleSlider;
  // Turned off first so the check that moving the slider switches pixel preview on, and updates
  // both preview buttons, is meaningful.
  document->pixelPreview = false;
  const QSize before = pixelized();

  emit slider->editingStarted();
  slider->setValue(0.5f);
  emit slider->sliderChanged();
  EXPECT_EQ(pixelized(), QSize(176, 88));
  EXPECT_TRUE(document->pixelPreview);
  EXPECT_EQ(window->toolsWindow->pixelPreviewButton->down, 1);
  EXPECT_EQ(window->toolsWindow->hdPreviewButton->down, 0);
  EXPECT_EQ(window->toolsWindow->pixelWidthField->text(), "176");
  EXPECT_EQ(window->toolsWindow->pixelHeightField->text(), "88");
  EXPECT_EQ(document->history.undoList.count, 1);
  // Undo must restore the size recorded when editing started, not merely the previous step.
  ASSERT_TRUE(document->history.undo());
  EXPECT_EQ(pixelized(), before);

  slider->setValue(0.0f);
  emit slider->sliderChanged();
  EXPECT_EQ(pixelized(), QSize(1, 1));
  // The 1x1 result maps back to a slider value of exactly 0, so the slider is re-synced from the
  // size.
  EXPECT_EQ(slider->value, 0.0f);

  const struct {
    bool width;
    const char* text;
    QSize size;
  } fields[] = {{true, "100", {100, 50}},
                {false, "33", {66, 33}},
                {true, "letters", {1, 1}},
                {true, "2147483647", {1000, 500}}};
  // Fields are typed one after another on the same document, so each row starts from the previous
  // row's size.
  for (const auto& f : fields) {
    typeField(f.width, f.text);
    EXPECT_EQ(pixelized(), f.size) << f.text;
  }
  // The document's full width puts the slider at ((W - 1) / W)^2 ^ 0.4.
  EXPECT_NEAR(slider->value, std::pow(std::pow(999.0 / 1000.0, 2.0), 0.4), 1e-6);
  EXPECT_EQ(window->toolsWindow->pixelWidthField->text(), "1000");
}

// Each tool control sets the canvas tool index and clears the shape mode to -1; index 7 is left to
// the shapes button, tested after.
TEST_F(MainWindowControlsTest, PreviewSwitchesAndToolChoices) {
  buildWithDocument();
  control(TOOLS_CONTROL_PIXEL_PREVIEW_OFF);
  EXPECT_FALSE(document->pixelPreview);
  control(TOOLS_CONTROL_PIXEL_PREVIEW_ON);
  EXPECT_TRUE(document->pixelPreview);

  const struct {
    qtToolsWindowControlID id;
    int index;
  } tools[] = {{TOOLS_CONTROL_SELECT, 0},       {TOOLS_CONTROL_BRUSH, 1},
               {TOOLS_CONTROL_MASKED_BRUSH, 2}, {TOOLS_CONTROL_ERASE, 3},
               {TOOLS_CONTROL_TRANSFORM, 4},    {TOOLS_CONTROL_PENCIL, 5},
               {TOOLS_CONTROL_FILL, 6},         {TOOLS_CONTROL_CURVE, 8},
               {TOOLS_CONTROL_AREA_SELECT, 9}};
  for (const auto& t : tools) {
    control(t.id);
    EXPECT_EQ(window->canvas->toolIndex, t.index) << t.id;
    EXPECT_EQ(window->canvas->toolShapeMode, -1) << t.id;
  }
  // The shapes control reads its mode from the shapes button's buttonId, tried as 1 then 0.
  for (int mode : {1, 0}) {
    window->toolsWindow->shapesButton->buttonId = mode;
    control(TOOLS_CONTROL_SHAPES);
    EXPECT_EQ(window->canvas->toolIndex, 7);
    EXPECT_EQ(window->canvas->toolShapeMode, mode);
  }
}

// Grid toggling follows the grid button's down state but must run no redraw and record no canvas
// update rect, even after queued events run.
TEST_F(MainWindowControlsTest, GridToggleRepaintsWithoutRendering) {
  buildWithDocument(64, 32);
  const uint64_t redraws = window->redrawsRun;
  window->canvas->lastUpdateRect = QRect();
  for (int down : {0, 1}) {
    window->toolsWindow->gridButton->down = down;
    control(TOOLS_CONTROL_GRID);
    EXPECT_EQ(window->canvas->drawGrids, down == 1);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(window->redrawsRun, redraws);
  EXPECT_TRUE(window->canvas->lastUpdateRect.isNull());
}

// Four changedDrawing signals from two panels must not redraw at once; after one event pass
// exactly one redraw has run, covering the whole canvas rect.
TEST_F(MainWindowControlsTest, RedrawsOfABurstRunOnce) {
  buildWithDocument(64, 32);
  const uint64_t redraws = window->redrawsRun;
  for (int i = 0; i < 3; ++i) emit window->layersWindow->changedDrawing();
  emit window->toolsWindow->changedDrawing();
  EXPECT_EQ(window->redrawsRun, redraws);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->redrawsRun, redraws + 1);
  EXPECT_EQ(window->canvas->lastUpdateRect, window->canvas->rect());
}

// The tool is a stack object, so it is swapped back for the pointer tool at the end before the
// manager outlives it.
TEST_F(MainWindowColoursTest, PaintColourReachesToolLayersPanelAndGlobal) {
  build();
  RecordingTool tool(window->canvas->toolManager);
  window->canvas->toolManager->setTool(&tool);
  // The chooser is given alpha 128, yet every receiver is expected to get the colour with alpha
  // 255.
  window->colorChooser->setColor(LxRGBColor(10, 20, 30, 128), true);
  const LxRGBColor expected(10, 20, 30, 255);
  EXPECT_EQ(window->toolsWindow->paintColor, expected);
  EXPECT_EQ(currentPaintColor, expected);
  EXPECT_EQ(window->layersWindow->newVectorLayerColor, expected);
  ASSERT_FALSE(tool.paintColors.empty());
  EXPECT_EQ(tool.paintColors.back(), expected);
  window->canvas->toolManager->setTool(window->canvas->toolManager->pointerTool);
}

// Without a document the background colour change applies but has no history to record into.
TEST_F(MainWindowColoursTest, BackgroundColourIsUndoableOnlyWithADocument) {
  build();
  qtToolsWindow* tools = window->toolsWindow;
  const LxRGBColor first(1, 2, 3, 255);
  emit tools->controlAboutToStartChanging(TOOLS_CONTROL_BACKGROUND_COLOR);
  tools->backgroundColor = first;
  control(TOOLS_CONTROL_BACKGROUND_COLOR);
  EXPECT_EQ(window->documents->backgroundColor, first);

  // The slider pressed without a document records and changes nothing.
  emit tools->pixelScaleSlider->editingStarted();
  EXPECT_EQ(window->documents->currentDocument(), nullptr);

  AppDocument* doc = window->documents->addNewDocument(32, 16);
  const LxRGBColor second(200, 100, 50, 255);
  // The panel's value is set before the about-to-change signal here, yet undo still returns first,
  // so the value to restore is not taken from the panel's field at that moment.
  tools->backgroundColor = second;
  emit tools->controlAboutToStartChanging(TOOLS_CONTROL_BACKGROUND_COLOR);
  control(TOOLS_CONTROL_BACKGROUND_COLOR);
  EXPECT_EQ(window->documents->backgroundColor, second);
  EXPECT_EQ(doc->history.undoList.count, 1);
  // Undo and redo must move both the documents' colour and the panel's field.
  ASSERT_TRUE(doc->history.undo());
  EXPECT_EQ(window->documents->backgroundColor, first);
  EXPECT_EQ(tools->backgroundColor, first);
  ASSERT_TRUE(doc->history.redo());
  EXPECT_EQ(window->documents->backgroundColor, second);
  EXPECT_EQ(tools->backgroundColor, second);
}

// With no document the panels point at nothing and the timeline keeps its selected cell and frame
// untouched.
TEST_F(MainWindowPanelsTest, RefreshPanelsPointsThePanelsAtTheDocument) {
  build();
  window->timeline->clickedCell = 3;
  window->timeline->clickedFrame = 5;
  window->refreshPanels();
  EXPECT_EQ(window->layersWindow->document, nullptr);
  EXPECT_EQ(window->layerEffectsWindow->document, nullptr);
  EXPECT_EQ(window->timeline->document, nullptr);
  EXPECT_EQ(window->timeline->clickedCell, 3);
  EXPECT_EQ(window->layersWindow->rows.count, 0);

  AppDocument* doc = window->documents->addNewDocument(32, 16);
  // A new document already has one layer, so one added bitmap layer makes two rows.
  doc->addNewBitmapLayer(false);
  doc->setFrameCount(3, false);
  doc->setCurrentFrame(2);
  window->refreshPanels();
  EXPECT_EQ(window->layersWindow->document, doc);
  EXPECT_EQ(window->layersWindow->rows.count, 2);
  EXPECT_EQ(window->layerEffectsWindow->document, doc);
  EXPECT_EQ(window->timeline->document, doc);
  // Moving to a different frame clears the selected cell (-1) and takes the document's current
  // frame.
  EXPECT_EQ(window->timeline->clickedCell, -1);
  EXPECT_EQ(window->timeline->clickedFrame, 2);
  // The same frame again keeps the selected cell.
  window->timeline->clickedCell = 1;
  window->refreshPanels();
  EXPECT_EQ(window->timeline->clickedCell, 1);
}

// layerChanged with no document reaches no tool; after a document is added and the panels
// refreshed, the tool gets that document once.
TEST_F(MainWindowPanelsTest, SelectingALayerTellsTheCurrentTool) {
  build();
  RecordingTool tool(window->canvas->toolManager);
  window->canvas->toolManager->setTool(&tool);
  emit window->layersWindow->layerChanged();
  EXPECT_TRUE(tool.layerChanges.empty());
  AppDocument* doc = window->documents->addNewDocument(32, 16);
  window->refreshPanels();
  emit window->layersWindow->layerChanged();
  EXPECT_EQ(tool.layerChanges, std::vector<AppDocument*>{doc});
  window->canvas->toolManager->setTool(window->canvas->toolManager->pointerTool);
}

// The container size fixes the chooser's layout so its height can be checked: 13 colours give 205
// and the 14th adds a row, 223.
TEST_F(MainWindowColoursTest, ChooserPaletteBecomesTheDocumentsPalette) {
  buildWithDocument(32, 16);
  resizeContainer(1100, 750);
  for (int i = 0; i < 13; ++i) window->colorChooser->addColorToPalette(LxRGBColor(i, 9, 9, 255));
  EXPECT_EQ(window->colorChooser->height(), 205);
  window->colorChooser->addColorToPalette(LxRGBColor(99, 9, 9, 255));
  EXPECT_EQ(window->colorChooser->height(), 223);
  // Every colour added to the chooser lands in the document's palette in the same order.
  ASSERT_EQ(document->palette.count, 14);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(document->palette[i], window->colorChooser->palette[i]);
  EXPECT_EQ(document->palette[13], LxRGBColor(99, 9, 9, 255));
}

// changedFrame from the timeline refreshes the panels to the document and its current frame.
TEST_F(MainWindowPanelsTest, FrameChangesRefreshThePanels) {
  buildWithDocument(32, 16);
  document->setFrameCount(4, false);
  document->setCurrentFrame(3);
  emit window->timeline->changedFrame();
  EXPECT_EQ(window->layersWindow->document, document);
  EXPECT_EQ(window->timeline->clickedFrame, 3);
  // The playback timer's step stops at the last frame.
  window->playbackTimerFired();
  // At the last frame (3 of 0..3) a playback step does not wrap or advance.
  EXPECT_EQ(document->currentFrame, 3);
  // With no current document the playback step stops the timer.
  window->documents->currentIndex = -1;
  window->playbackTimer->start(1000);
  window->playbackTimerFired();
  EXPECT_FALSE(window->playbackTimer->isActive());
}

TEST_F(MainWindowPanelsTest, ReferenceImagesMenuFollowsPreferenceAndDocument) {
  build();
  QAction above(nullptr);
  QAction below(nullptr);
  above.setCheckable(true);
  below.setCheckable(true);
  window->referenceImagesAboveAction = &above;
  window->referenceImagesBelowAction = &below;
  // With no document the preference default checks "Below"; a document with referencePosition 1
  // checks "Above".
  window->updateReferenceImagesMenu();
  EXPECT_TRUE(below.isChecked());
  EXPECT_FALSE(above.isChecked());
  AppDocument* doc = window->documents->addNewDocument(8, 8);
  doc->referencePosition = 1;
  window->updateReferenceImagesMenu();
  EXPECT_TRUE(above.isChecked());
  EXPECT_FALSE(below.isChecked());
  window->referenceImagesAboveAction = nullptr;
  window->referenceImagesBelowAction = nullptr;
}

}  // namespace
