// The View and Animation menus' commands and the preview window, driven
// through the menu entries of the built window.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/app/MainWindowFixture.h"
#include "interface/app/PreviewWindowPlacement.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/ViewCamera.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtMultiDataWidget.h"
#include "support/ModalDialogs.h"
#include "support/TempFolder.h"

namespace {

// The picture of frame f of the fixture's document.
QColor frameColour(int f) { return QColor(30 * f, 200 - 30 * f, 90, 255); }

// Fixture for driving the built main window through its menu entries; `document` is whatever
// document the test made current, and the helpers let a test trigger an entry by its text, count
// live preview windows, and read what actually reached the preferences file.
class ViewCommandsTest : public qbtest::MainWindowTest {
 protected:
  // A 16 x 8 document of `frames` frames, each one colour, at `fps`.
  void buildWithAnimation(int frames = 4, float fps = 4.0f) {
    build();
    // A 16 x 8 document, so the pixel (3, 3) sampled by the preview tests lies inside every
    // frame's picture.
    document = window->documents->addNewDocument(16, 8);
    document->framesPerSecond = fps;
    auto* layer = new DocumentLayer(GrowString("colours"));
    document->addLayer(layer, GrowString("0"));
    // The frames are created before the loop below replaces their images, so `layer->frames[f]`
    // exists for each f below `frames`.
    document->setFrameCount(frames, false);
    // One image is refilled for each frame before being handed to that frame's
    // FrameImageDataBitmap, so every frame shows its own `frameColour(f)`, e.g. frame 2 is (60,
    // 140, 90).
    IntImage image(16, 8, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    for (int f = 0; f < frames; ++f) {
      const QColor c = frameColour(f);
      image.fill(DoubleColor(c.redF(), c.greenF(), c.blueF(), 1.0), false);
      // The frame's previous image object is deleted before the new one takes its place in the
      // same slot.
      delete layer->frames[f].image;
      layer->frames[f].image = new FrameImageDataBitmap(&image);
      // Every frame is marked as a key image, so each shows its own picture rather than an earlier
      // frame's.
      layer->frames[f].keyImage = true;
    }
    document->pixelPreview = false;
    // Panels are refreshed and then pending events processed, so the window has settled on the new
    // document before the test takes any baseline counts.
    window->refreshAllPanels();
    QCoreApplication::processEvents();
  }
  // Runs the menu entry with this text, as choosing it does.
  void run(const char* text) {
    QAction* action = entry(text);
    // An ASSERT inside a helper only returns from the helper; the calling test carries on after a
    // missing entry, but the failure is still recorded with the entry's text.
    ASSERT_NE(action, nullptr) << text;
    // `trigger()` emits the action's signals synchronously, so the command's effects can be
    // checked on the next line.
    action->trigger();
  }
  QAction* entry(const char* text) const {
    // The map is keyed by the exact menu text; a misspelt entry gives nullptr, which callers such
    // as the shortcut checks dereference without testing.
    const auto found = window->shortcutActionMap.find(text);
    return found == window->shortcutActionMap.end() ? nullptr : found->second;
  }
  // The preview windows that exist now (deleted ones are gone).
  int previewWindowCount() const {
    // Windows with WA_DeleteOnClose are removed through deferred deletion, so pending
    // DeferredDelete events are flushed first; otherwise a just-closed preview would still be
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window->findChildren<qtAnimationPreviewWindow*>().size();
  }
  // Reads the file from disk, which lets tests tell a value that was only stored in memory from
  // one that was written out.
  std::string preferencesFile() const { return qbtest::readText(preferencesPath()); }

  AppDocument* document = nullptr;
};

using PreviewWindowTest = ViewCommandsTest;

// The three placement helpers are pure functions of screen size and stored values: the size is
// clamped to the screen, the default position centres the window, and the clamp keeps 50 pixels of
// it on screen, e.g. a stored x of 2000 on a 1440-wide screen becomes 1440 - 50 = 1390.
TEST(PreviewWindowPlacement, SizeAndPlaceOnTheScreen) {
  const QSize wide(1440, 900);
  struct Case {
    const char* what;
    QSize screen;
    int storedWidth, storedHeight;
    bool storedPosition;
    QPoint stored;
    QSize size;
    QPoint position;
  };
  const Case cases[] = {
      {"first use", wide, 400, 300, false, {}, {400, 300}, {520, 300}},
      {"wider than the screen", wide, 3000, 300, false, {}, {1440, 300}, {0, 300}},
      {"taller than the screen", wide, 400, 1000, false, {}, {400, 900}, {520, 0}},
      {"stored x off the screen", wide, 400, 300, true, {2000, 100}, {400, 300}, {1390, 100}},
      {"stored y off the screen", wide, 400, 300, true, {10, 880}, {400, 300}, {10, 850}},
      {"negative position", wide, 400, 300, true, {-30, -1}, {400, 300}, {0, 0}},
      {"screen narrower than 50", QSize(40, 30), 400, 300, true, {5, 5}, {40, 30}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "First use": 400 x 300 fits 1440 x 900 unchanged; "wider than the screen": a stored width of
    // 3000 is cut to 1440.
    const QSize size = previewWindowSize(c.screen, c.storedWidth, c.storedHeight);
    EXPECT_EQ(size, c.size);
    // With no stored position the window is centred: (1440 - 400) / 2 = 520 and (900 - 300) / 2 =
    // 300.
    const QPoint wanted =
        c.storedPosition ? c.stored : previewWindowDefaultPosition(c.screen, size);
    // A negative position is raised to 0, and on a 40 x 30 screen, narrower than the 50-pixel
    // margin, the result is (0, 0).
    EXPECT_EQ(clampPreviewWindowPosition(c.screen, wanted), c.position);
  }
}

TEST_F(PreviewWindowTest, SpaceOpensOneWindowThatPlaysTheDocument) {
  buildWithAnimation(4, 4.0f);
  // `entry` is dereferenced directly, so a renamed menu entry would crash this test rather than
  // fail it.
  EXPECT_EQ(entry("Show Preview Window")->shortcut(), QKeySequence(Qt::Key_Space));
  run("Show Preview Window");
  qtAnimationPreviewWindow* preview = window->previewWindow;
  ASSERT_NE(preview, nullptr);
  // The offscreen screen is 800 x 600: the default size, centred.
  EXPECT_EQ(preview->windowTitle(), QStringLiteral("Preview"));
  EXPECT_EQ(preview->size(), QSize(400, 300));
  // Centred on 800 x 600: (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150.
  EXPECT_EQ(preview->pos(), QPoint(200, 150));
  EXPECT_TRUE(preview->isVisible());
  EXPECT_TRUE(preview->isWindow());
  // A top-level window that still has the main window as its parent, which is what lets the main
  // window destroy it in TheMainWindowTakesAnOpenPreviewWithIt.
  EXPECT_EQ(preview->parent(), window.get());
  EXPECT_TRUE(preview->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_TRUE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(preview->playing);
  EXPECT_EQ(preview->displayMode, 3);
  EXPECT_EQ(preview->zoomFactor, 0.0f);
  EXPECT_EQ(preview->colorProfile.getProfileId(), window->workingProfileId);
  EXPECT_TRUE(preview->frameTimer->isActive());
  // 1000 ms / 4 fps = 250 ms per frame.
  EXPECT_EQ(preview->frameTimer->interval(), 250);
  // Nothing is written to the file by opening it.
  EXPECT_EQ(preferencesFile().find("PreviewWindowWidth"), std::string::npos);

  // Each tick shows the next frame of the current document.
  std::vector<QColor> shown;
  // The tick is called directly rather than waited for, so the frame order is deterministic; from
  // current frame 0 the first tick shows frame 1, and after frame 3 it wraps to 0.
  for (int i = 0; i < 5; ++i) {
    preview->timerTick();
    shown.push_back(preview->displayImage.pixelColor(3, 3));
  }
  EXPECT_EQ(shown, (std::vector<QColor>{frameColour(1), frameColour(2), frameColour(3),
                                        frameColour(0), frameColour(1)}));

  // A second press and the timeline's play button reach the same window.
  preview->playing = false;
  run("Show Preview Window");
  EXPECT_EQ(window->previewWindow, preview);
  EXPECT_TRUE(preview->playing);
  // The timeline's play button goes through the same path and must not open a second window.
  emit window->timeline->playPauseClicked();
  EXPECT_EQ(window->previewWindow, preview);
  EXPECT_EQ(previewWindowCount(), 1);
}

// Each case opens a fresh window and closes it again, so the interval tested is the one chosen on
// opening: 1000 / fps truncated, 1000 ms when there is no usable rate, and at least 1 ms.
TEST_F(PreviewWindowTest, FrameIntervalOnOpening) {
  struct Case {
    const char* what;
    bool withDocument;
    float fps;
    int interval;
  };
  // 1000 / 12 = 83.33, truncated to 83; 1000 / 5000 = 0.2, raised to 1.
  const Case cases[] = {
      {"4 fps", true, 4.0f, 250},     {"12 fps, truncated", true, 12.0f, 83},
      {"no document", false, 0, 1000}, {"0 fps", true, 0.0f, 1000},
      {"-3 fps", true, -3.0f, 1000},   {"not a number", true, std::nanf(""), 1000},
      {"5000 fps", true, 5000.0f, 1},
  };
  buildWithAnimation(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An index of -1 leaves the document alive but not current, which is the "no document" case
    // here.
    window->documents->currentIndex = c.withDocument ? 0 : -1;
    document->framesPerSecond = c.fps;
    run("Show Preview Window");
    ASSERT_NE(window->previewWindow, nullptr);
    EXPECT_EQ(window->previewWindow->timerInterval, c.interval);
    EXPECT_EQ(window->previewWindow->frameTimer->interval(), c.interval);
    EXPECT_TRUE(window->previewWindow->frameTimer->isActive());
    // Closing deletes the window (WA_DeleteOnClose), so the count drops to 0 and the next press
    // builds a new one.
    window->previewWindow->close();
    EXPECT_EQ(previewWindowCount(), 0);
  }
}

TEST_F(PreviewWindowTest, ASecondPressBringsTheIntervalUpToDate) {
  buildWithAnimation(2, 4.0f);
  run("Show Preview Window");
  qtAnimationPreviewWindow* preview = window->previewWindow;
  ASSERT_NE(preview, nullptr);
  // A changed rate restarts the timer with the new interval.
  document->framesPerSecond = 10.0f;
  run("Show Preview Window");
  EXPECT_EQ(preview->timerInterval, 100);
  EXPECT_EQ(preview->frameTimer->interval(), 100);
  EXPECT_TRUE(preview->frameTimer->isActive());
  // Without a change the running timer is left alone: its odd interval stays.
  preview->frameTimer->start(777);
  run("Show Preview Window");
  EXPECT_EQ(preview->frameTimer->interval(), 777);
  EXPECT_EQ(preview->timerInterval, 100);
  // Above 1000 fps a running timer keeps going as it is.
  document->framesPerSecond = 5000.0f;
  run("Show Preview Window");
  EXPECT_EQ(preview->frameTimer->interval(), 777);
  // A stopped one starts at 1 ms, never 0.
  preview->frameTimer->stop();
  run("Show Preview Window");
  EXPECT_EQ(preview->frameTimer->interval(), 1);
  EXPECT_TRUE(preview->frameTimer->isActive());
}

// The on-top switch is written to the file at once, unlike the window geometry, and is applied to
// an open window without closing it.
TEST_F(PreviewWindowTest, KeepInFrontIsSavedAtOnceAndApplied) {
  buildWithAnimation();
  QAction* inFront = entry("Keep Preview Window In Front");
  ASSERT_NE(inFront, nullptr);
  EXPECT_TRUE(inFront->isChecked());
  run("Show Preview Window");
  qtAnimationPreviewWindow* preview = window->previewWindow;
  ASSERT_NE(preview, nullptr);
  // Cleared so the check below shows that applying the switch leaves the preview playing.
  preview->playing = false;

  run("Keep Preview Window In Front");  // unchecks it
  EXPECT_FALSE(inFront->isChecked());
  EXPECT_FALSE(window->previewWindowOnTop);
  // A Qt widget whose window flags change is hidden, so these checks confirm the window is shown
  // again and still playing after the switch.
  EXPECT_FALSE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_TRUE(preview->playing);
  // Found in the file right after the toggle: the value was written immediately.
  EXPECT_NE(preferencesFile().find("<PreviewWindowOnTop type=\"bool\">0</PreviewWindowOnTop>"),
            std::string::npos);

  run("Keep Preview Window In Front");
  EXPECT_TRUE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(preview->isVisible());

  // Without a window only the switch changes; the next window follows it.
  preview->close();
  EXPECT_EQ(previewWindowCount(), 0);
  EXPECT_EQ(window->previewWindow, nullptr);
  // With no window open, toggling only flips the switch; no window is created.
  run("Keep Preview Window In Front");
  EXPECT_EQ(window->previewWindow, nullptr);
  run("Show Preview Window");
  ASSERT_NE(window->previewWindow, nullptr);
  // The switch is now off again, after three toggles from on, and the new window is built without
  // the stay-on-top hint.
  EXPECT_FALSE(window->previewWindow->windowFlags() & Qt::WindowStaysOnTopHint);
}

// Closing copies the preview's size and position into the in-memory preferences; the next window
// takes them back through the same clamping as the placement test, and they reach the file only
// when the main window is destroyed.
TEST_F(PreviewWindowTest, ClosingKeepsTheGeometryForTheNextWindow) {
  buildWithAnimation();
  run("Show Preview Window");
  qtAnimationPreviewWindow* preview = window->previewWindow;
  ASSERT_NE(preview, nullptr);
  preview->resize(350, 240);
  preview->move(90, 70);
  preview->close();
  EXPECT_EQ(previewWindowCount(), 0);
  EXPECT_EQ(window->previewWindow, nullptr);
  // Stored, not yet written.
  EXPECT_EQ(window->preferences.getInt("PreviewWindowWidth", 0, false), 350);
  EXPECT_EQ(window->preferences.getInt("PreviewWindowHeight", 0, false), 240);
  EXPECT_EQ(window->preferences.getInt("PreviewWindowX", 0, false), 90);
  EXPECT_EQ(window->preferences.getInt("PreviewWindowY", 0, false), 70);
  // Stored in memory but not yet written to disk.
  EXPECT_EQ(preferencesFile().find("PreviewWindowWidth"), std::string::npos);

  run("Show Preview Window");
  ASSERT_NE(window->previewWindow, nullptr);
  EXPECT_EQ(window->previewWindow->size(), QSize(350, 240));
  EXPECT_EQ(window->previewWindow->pos(), QPoint(90, 70));

  // Stored values beyond the screen are pulled back onto it.
  window->previewWindow->close();
  EXPECT_EQ(previewWindowCount(), 0);
  // On the 800-wide offscreen screen a width of 3000 becomes 800, x 5000 becomes 800 - 50 = 750,
  // and y -40 becomes 0; the height of 240 is left as it was.
  window->preferences.setInt("PreviewWindowWidth", 3000, false);
  window->preferences.setInt("PreviewWindowX", 5000, false);
  window->preferences.setInt("PreviewWindowY", -40, false);
  run("Show Preview Window");
  ASSERT_NE(window->previewWindow, nullptr);
  EXPECT_EQ(window->previewWindow->size(), QSize(800, 240));
  EXPECT_EQ(window->previewWindow->pos(), QPoint(750, 0));

  // The geometry reaches the file when the main window goes.
  window->previewWindow->close();
  EXPECT_EQ(previewWindowCount(), 0);
  EXPECT_EQ(preferencesFile().find("PreviewWindowWidth"), std::string::npos);
  // Destroying the main window writes its preferences, including the clamped geometry the last
  // preview closed with.
  window.reset();
  const std::string saved = preferencesFile();
  EXPECT_NE(saved.find("<PreviewWindowWidth type=\"int\">800</PreviewWindowWidth>"),
            std::string::npos);
  EXPECT_NE(saved.find("<PreviewWindowX type=\"int\">750</PreviewWindowX>"), std::string::npos);
  EXPECT_NE(saved.find("<PreviewWindowY type=\"int\">0</PreviewWindowY>"), std::string::npos);
}

TEST_F(PreviewWindowTest, TheMainWindowTakesAnOpenPreviewWithIt) {
  buildWithAnimation();
  run("Show Preview Window");
  ASSERT_NE(window->previewWindow, nullptr);
  bool gone = false;
  // Connected before the reset so that destruction of the preview during the main window's
  // teardown is observed.
  QObject::connect(window->previewWindow, &QObject::destroyed, [&gone]() { gone = true; });
  // Its destroyed signal reaches the main window while that is still whole
  // (the sanitizers report a call into a half-destroyed window).
  window.reset();
  // The preview was destroyed along with the main window, its parent.
  EXPECT_TRUE(gone);
}

TEST_F(ViewCommandsTest, NextAndPreviousFrameStopAtTheEnds) {
  buildWithAnimation(3);
  // Pending redraws are flushed first so that each step's render count starts from a quiet canvas.
  window->flushRedraw();
  struct Step {
    const char* command;
    int frame;
  };
  // From frame 0: back stays, on to the last, on stays, back one.
  const Step steps[] = {{"Previous Frame", 0}, {"Next Frame", 1}, {"Next Frame", 2},
                        {"Next Frame", 2},     {"Previous Frame", 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    const uint64_t renders = window->canvas->rendersRun;
    // Set to -1 each step so the timeline refresh that writes the current frame back into it can
    // be observed, even when the frame did not change.
    window->timeline->clickedFrame = -1;
    run(s.command);
    EXPECT_EQ(document->currentFrame, s.frame);
    // The layer's current frame follows the document's.
    EXPECT_EQ(document->master.children[0]->currentFrame, s.frame);
    // Refreshed even where the frame stayed: the timeline shown again and
    // the canvas rendered.
    EXPECT_EQ(window->timeline->clickedFrame, s.frame);
    // Exactly one render per command, including the steps that are clamped at either end.
    EXPECT_EQ(window->canvas->rendersRun, renders + 1);
  }
  EXPECT_EQ(entry("Next Frame")->shortcut(), QKeySequence(Qt::Key_Right));
  EXPECT_EQ(entry("Previous Frame")->shortcut(), QKeySequence(Qt::Key_Left));
  // Without a document nothing happens.
  window->releaseDocumentHolders();
  window->documents->deleteAll();
  window->refreshAllPanels();
  const uint64_t renders = window->canvas->rendersRun;
  run("Next Frame");
  run("Previous Frame");
  EXPECT_EQ(window->canvas->rendersRun, renders);
}

// The newcomer's road: make frames, step through them from the menu, then
// play them in the preview window.
TEST_F(ViewCommandsTest, ANewcomerStepsThroughAndPlaysTheirAnimation) {
  // 12 fps gives a 1000 / 12 = 83 ms interval; the commands leave the document at frame 1 before
  // the preview opens.
  buildWithAnimation(3, 12.0f);
  run("Next Frame");
  run("Next Frame");
  // Forces an immediate paint after two frame steps, so the canvas is painted at frame 2 before
  // the steps continue.
  window->canvas->repaint();
  EXPECT_EQ(document->currentFrame, 2);
  run("Previous Frame");
  EXPECT_EQ(document->currentFrame, 1);
  run("Show Preview Window");
  qtAnimationPreviewWindow* preview = window->previewWindow;
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->timerInterval, 83);
  // Played by its own timer, from the document's current frame on.
  std::vector<int> frames;
  // Records the preview's frame at each timeout; starting from frame 1 of 3, the recorded run is
  // 2, 0, 1, 2, wrapping after the last frame.
  QObject::connect(preview->frameTimer, &QTimer::timeout, preview,
                   [&frames, preview]() { frames.push_back(preview->previewFrame); });
  // Restarted at 1 ms so the four ticks arrive quickly; qWaitFor runs the event loop for up to 5
  // seconds while waiting.
  preview->frameTimer->start(1);
  ASSERT_TRUE(QTest::qWaitFor([&frames]() { return frames.size() >= 4; }, 5000));
  EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 4), (std::vector<int>{2, 0, 1, 2}));
  // The shown picture matches the colour of the fourth recorded frame.
  EXPECT_EQ(preview->displayImage.pixelColor(3, 3), frameColour(frames[3]));
}

// ---- View menu --------------------------------------------------------------

TEST_F(ViewCommandsTest, ZoomToPixelScales) {
  // A 320 x 200 document drawn as 80 x 50 pixels: with pixel preview on, a zoom percentage scales
  // 80, and with it off it scales 320.
  build();
  document = window->documents->addNewDocument(320, 200);
  document->pixelWidth = 80;
  document->pixelHeight = 50;
  window->refreshAllPanels();
  struct Case {
    const char* command;
    bool preview;
    float shownWidth;
  };
  // Widths traced: 80 x 1 = 80, 320 x 1 = 320, 80 x 8 = 640, 320 x 2 = 640, 80 x 4 = 320.
  const Case cases[] = {{"Zoom To 100%", true, 80.0f},  {"Zoom To 100%", false, 320.0f},
                        {"Zoom To 800%", true, 640.0f}, {"Zoom To 200%", false, 640.0f},
                        {"Zoom To 400%", true, 320.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.preview ? " preview on" : " preview off"));
    document->pixelPreview = c.preview;
    const uint64_t renders = window->canvas->rendersRun;
    run(c.command);
    const ViewCamera& camera = window->canvas->camera;
    EXPECT_NEAR(camera.displayedRect().width, c.shownWidth, 0.01f);
    // About the canvas centre.
    EXPECT_NEAR(camera.displayedRect().left + c.shownWidth / 2.0f,
                float(window->canvas->width()) / 2.0f, 0.01f);
    EXPECT_FALSE(camera.fitted);
    EXPECT_EQ(window->canvas->rendersRun, renders + 1);
  }

  // "Zoom To Fit" fits the document into the viewport again.
  run("Zoom To Fit");
  const ViewCamera& camera = window->canvas->camera;
  EXPECT_TRUE(camera.fitted);
  const ViewCamera::DisplayedRect fit = camera.displayedRect();
  const bool fillsWidth = std::fabs(fit.width - camera.viewportWidth) < 0.01f;
  const bool fillsHeight = std::fabs(fit.height - camera.viewportHeight) < 0.01f;
  EXPECT_TRUE(fillsWidth || fillsHeight);
  EXPECT_NEAR(fit.width / fit.height, 1.6f, 0.001f);
}

TEST_F(ViewCommandsTest, ZoomInAndOutAboutTheCentreWithinTheLimits) {
  build();
  document = window->documents->addNewDocument(64, 64);
  document->pixelWidth = 16;
  document->pixelHeight = 16;
  document->pixelPreview = true;
  window->refreshAllPanels();
  ViewCamera& camera = window->canvas->camera;
  // Raising the least displayed size shows which commands apply the limit.
  camera.minDisplaySize = 64;
  // Shown 16 pixels wide: below the least displayed size, but no limit applies.
  run("Zoom To 100%");
  EXPECT_NEAR(camera.displayedRect().width, 16.0f, 0.01f);
  // Zoom In applies the limits: back up to 64.
  run("Zoom In");
  EXPECT_NEAR(camera.displayedRect().width, 64.0f, 0.01f);
  // Lowered so the following In/Out steps are not clamped.
  camera.minDisplaySize = 10;

  // In then Out: the float 0.66667 leaves the view 1.000005 times larger.
  const float before = camera.scale();
  run("Zoom In");
  EXPECT_NEAR(camera.scale() / before, 1.5f, 1e-6f);
  run("Zoom Out");
  EXPECT_NEAR(camera.scale() / before, 1.000005f, 1e-6f);
  EXPECT_NE(camera.scale(), before);
}

// Zoom steps restart a 500 ms display timer instead of rendering, so a burst of three steps costs
// one render once the timer runs out.
TEST_F(ViewCommandsTest, ARunOfZoomStepsRendersOnceAfterwards) {
  buildWithAnimation();
  qtCanvasWindow* canvas = window->canvas;
  window->flushRedraw();
  const uint64_t renders = canvas->rendersRun;
  const float before = canvas->camera.scale();
  run("Zoom In");
  run("Zoom In");
  run("Zoom Out");
  EXPECT_EQ(canvas->rendersRun, renders);
  EXPECT_GT(canvas->camera.scale(), before);
  EXPECT_TRUE(canvas->displayTimer->isActive());
  EXPECT_EQ(canvas->displayTimer->interval(), 500);
  // Waits for the timer to fire and stop; only then does the single render appear.
  ASSERT_TRUE(QTest::qWaitFor([canvas]() { return !canvas->displayTimer->isActive(); }, 5000));
  EXPECT_EQ(canvas->rendersRun, renders + 1);
}

TEST_F(ViewCommandsTest, ZoomWithoutADocumentDoesNothing) {
  build();
  qtCanvasWindow* canvas = window->canvas;
  // The whole 16-value view matrix is compared, so any change by a command without a document
  // would show.
  const MatrixOld view = canvas->camera.viewMatrix;
  const uint64_t renders = canvas->rendersRun;
  for (const char* command : {"Zoom To 100%", "Zoom To 200%", "Zoom To 400%", "Zoom To 800%",
                              "Zoom To Fit", "Zoom In", "Zoom Out"}) {
    SCOPED_TRACE(command);
    run(command);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(canvas->camera.viewMatrix.m[i], view.m[i]);
    EXPECT_EQ(canvas->rendersRun, renders);
    EXPECT_FALSE(canvas->displayTimer->isActive());
  }
}

// Each command toggles its own bit of `tileMode`: horizontal 1, vertical 2; 0 -> 1 -> 3 -> 2 -> 0.
TEST_F(ViewCommandsTest, TilingFollowsTheTwoChecksAndOnlyRepaints) {
  buildWithAnimation();
  window->flushRedraw();
  const uint64_t renders = window->canvas->rendersRun;
  const uint64_t redraws = window->redrawsRun;
  struct Step {
    const char* command;
    int tileMode;
  };
  const Step steps[] = {{"Tile Horizontal", 1}, {"Tile Vertical", 3}, {"Tile Horizontal", 2},
                        {"Tile Vertical", 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    run(s.command);
    EXPECT_EQ(tileMode, s.tileMode);
  }
  // After pending events run, no render and no window redraw happened: tiling only repaints.
  QCoreApplication::processEvents();
  EXPECT_EQ(window->canvas->rendersRun, renders);
  EXPECT_EQ(window->redrawsRun, redraws);
}

// Two reference layers (the first shown, the second hidden) over a plain
// layer, in a ten-frame document at frame 8.
class ReferenceImagesTest : public ViewCommandsTest {
 protected:
  // The base SetUp runs first, so the window and document helpers are ready before the layers are
  // added.
  void SetUp() override {
    ViewCommandsTest::SetUp();
    buildWithAnimation(10);
    // Each goes to the top of the tree: the shown one ends up first.
    for (DocumentLayer** layer : {&hidden, &shown}) {
      *layer = new DocumentLayer(GrowString("reference"));
      (*layer)->reference = true;
      // Each layer goes to the top of the tree, so `hidden` is added first and `shown` ends up as
      // child 0.
      document->addLayer(*layer, GrowString("0"));
    }
    document->setCurrentFrame(8);
    // ASSERT in SetUp stops the test before its body when the layer order or frame is not as the
    // tests assume.
    ASSERT_EQ(document->master.children[0], shown);
    ASSERT_EQ(shown->currentFrame, 8);
    // The shown one has a visibility key at frame 5, the hidden one none.
    shown->frames[5].keyVisibility = true;
    hidden->frames[0].visible = false;
    window->refreshAllPanels();
  }
  DocumentLayer* shown = nullptr;
  DocumentLayer* hidden = nullptr;
};

TEST_F(ReferenceImagesTest, ToggleMakesThemAllTheOppositeOfTheFirst) {
  // The toggle must add no undo step, checked by comparing the count afterwards.
  const int undoSteps = document->history.undoList.count;
  // The first layer is visible, so both become hidden; the records changed are the ones each
  // layer's visibility at frame 8 comes from.
  run("Toggle Reference Images");
  EXPECT_FALSE(shown->frames[5].visible);
  EXPECT_FALSE(hidden->frames[0].visible);
  // Other records are left alone.
  EXPECT_TRUE(shown->frames[0].visible);
  EXPECT_TRUE(shown->frames[8].visible);
  // A second toggle now finds the first layer hidden and makes both visible.
  run("Toggle Reference Images");
  EXPECT_TRUE(shown->frames[5].visible);
  EXPECT_TRUE(hidden->frames[0].visible);
  EXPECT_EQ(document->history.undoList.count, undoSteps);
  EXPECT_EQ(entry("Toggle Reference Images")->shortcut(), QKeySequence("."));
}

TEST_F(ViewCommandsTest, ReferenceImagesWithoutReferenceLayersOrDocument) {
  buildWithAnimation();
  window->flushRedraw();
  // The plain layer is not a reference layer, so the toggle must neither change it nor render.
  DocumentLayer* plain = document->master.children[0];
  plain->frames[0].visible = true;
  const uint64_t renders = window->canvas->rendersRun;
  run("Toggle Reference Images");
  EXPECT_TRUE(plain->frames[0].visible);
  EXPECT_EQ(window->canvas->rendersRun, renders);

  // Above and Below set the document's position and the preference.
  run("Draw Reference Images Above");
  EXPECT_EQ(document->referencePosition, 1);
  EXPECT_EQ(window->preferences.getInt("DrawReferenceImagesPosition", 0, false), 1);
  EXPECT_TRUE(window->referenceImagesAboveAction->isChecked());
  EXPECT_FALSE(window->referenceImagesBelowAction->isChecked());
  EXPECT_EQ(window->canvas->rendersRun, renders + 1);
  // Stored for the file when the window closes, not at once.
  EXPECT_EQ(preferencesFile().find("<DrawReferenceImagesPosition type=\"int\">1<"),
            std::string::npos);

  // Without a document only the preference, which the checks then follow.
  window->releaseDocumentHolders();
  window->documents->deleteAll();
  window->refreshAllPanels();
  run("Toggle Reference Images");
  // Without a document only the preference changes, and the checks follow it.
  run("Draw Reference Images Below");
  EXPECT_EQ(window->preferences.getInt("DrawReferenceImagesPosition", 0, false), -1);
  EXPECT_TRUE(window->referenceImagesBelowAction->isChecked());
  EXPECT_FALSE(window->referenceImagesAboveAction->isChecked());
}

TEST_F(ViewCommandsTest, OnionSkinSwitchesAndFrameCounts) {
  buildWithAnimation();
  qtCanvasWindow* canvas = window->canvas;
  uint64_t renders = canvas->rendersRun;
  run("Show Onion Skin");
  EXPECT_TRUE(canvas->showOnionSkin);
  run("Colorize Onion Skin");
  EXPECT_TRUE(canvas->recolorOnionSkin);
  run("Show Onion Skin");
  EXPECT_FALSE(canvas->showOnionSkin);
  // Each switch toggle renders once: three commands, three renders.
  EXPECT_EQ(canvas->rendersRun, renders + 3);

  struct Case {
    const char* command;
    std::vector<bool> beforeChecks, afterChecks;
    int before, after;
  };
  // The sets start as 1 before, 1 after; a second check is added by hand
  // to show that a choice clears the rest of its set.
  window->onionBeforeActions[0]->setChecked(true);
  // Each command checks only its own index (0, 1 or 2) in its own set, sets the canvas count and
  // renders once, even when repeating the current choice, as in the third case.
  const Case cases[] = {
      {"Draw 2 Before", {false, false, true}, {false, true, false}, 2, 1},
      {"Draw 0 After", {false, false, true}, {true, false, false}, 2, 0},
      {"Draw 2 Before", {false, false, true}, {true, false, false}, 2, 0},
      {"Draw 0 Before", {true, false, false}, {true, false, false}, 0, 0},
      {"Draw 1 After", {true, false, false}, {false, true, false}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    renders = canvas->rendersRun;
    run(c.command);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(window->onionBeforeActions[i]->isChecked(), c.beforeChecks[i]) << i;
      EXPECT_EQ(window->onionAfterActions[i]->isChecked(), c.afterChecks[i]) << i;
    }
    EXPECT_EQ(canvas->onionBeforeFrames, c.before);
    EXPECT_EQ(canvas->onionAfterFrames, c.after);
    EXPECT_EQ(canvas->rendersRun, renders + 1);
  }
}

TEST_F(ViewCommandsTest, TogglePixelPreviewFlipsTheSwitchAndTheButtons) {
  buildWithAnimation();
  qtToolsWindow* tools = window->toolsWindow;
  document->pixelPreview = true;
  // The buttons are made to agree with the switch before toggling, so each toggle's button states
  // can be checked.
  tools->pixelPreviewButton->markDown();
  const int undoSteps = document->history.undoList.count;
  const int changes = document->history.changeCount;
  run("Toggle Pixel Preview");
  EXPECT_FALSE(document->pixelPreview);
  EXPECT_EQ(tools->hdPreviewButton->down, 1);
  EXPECT_EQ(tools->pixelPreviewButton->down, 0);
  run("Toggle Pixel Preview");
  EXPECT_TRUE(document->pixelPreview);
  EXPECT_EQ(tools->pixelPreviewButton->down, 1);
  EXPECT_EQ(tools->hdPreviewButton->down, 0);
  // Toggling the preview changes neither the undo list nor the change count.
  EXPECT_EQ(document->history.undoList.count, undoSteps);
  EXPECT_EQ(document->history.changeCount, changes);

  // Without a document: the preview-off button.
  window->releaseDocumentHolders();
  window->documents->deleteAll();
  window->refreshAllPanels();
  // With no document the command still sets the buttons, choosing the preview-off one.
  tools->pixelPreviewButton->markDown();
  run("Toggle Pixel Preview");
  EXPECT_EQ(tools->hdPreviewButton->down, 1);
  EXPECT_EQ(tools->pixelPreviewButton->down, 0);
}

TEST_F(ViewCommandsTest, ShowAnimationTimelineIsSavedAtOnce) {
  build();
  // Unlike most view settings, the timeline switch is written to the file at each toggle.
  QAction* show = entry("Show Animation Timeline");
  ASSERT_NE(show, nullptr);
  EXPECT_TRUE(show->isChecked());
  EXPECT_TRUE(window->timeline->isVisible());
  run("Show Animation Timeline");
  EXPECT_FALSE(window->timeline->isVisible());
  EXPECT_NE(preferencesFile().find("<ShowTimeline type=\"bool\">0</ShowTimeline>"),
            std::string::npos);
  run("Show Animation Timeline");
  EXPECT_TRUE(window->timeline->isVisible());
  EXPECT_NE(preferencesFile().find("<ShowTimeline type=\"bool\">1</ShowTimeline>"),
            std::string::npos);
}

// "Grid Appearance...": the dialog over the window, applied while editing,
// put back by Cancel, written to the file only when the window goes.
TEST_F(ViewCommandsTest, GridAppearanceEditsLiveAndCancels) {
  build();
  // These are globals that outlive the window, so they are set to known values here and put back
  // at the end for later tests.
  gridLineSpacing = 1;
  gridLineAlpha = 0.5f;
  struct Answer {
    const char* spacing;
    const char* opacity;
    const char* button;
    int spacingWhileOpen;
    float alphaWhileOpen;
    int spacingAfter;
    float alphaAfter;
  };
  // Opacity is typed as a percentage: 25 becomes 0.25 and 70 becomes 0.7.
  const Answer answers[] = {
      {"4", "25", "Cancel", 4, 0.25f, 1, 0.5f},
      {"3", "70", "OK", 3, 0.7f, 3, 0.7f},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.button);
    QWidget* parent = nullptr;
    int spacingSeen = 0;
    float alphaSeen = 0.0f;
    // Registered before the command runs; the dialog's handler types into the fields, records the
    // live values, then presses the named button, and the checks after `run` read what it saw.
    qbtest::whenModal([&](QWidget* modal) {
      parent = modal->parentWidget();
      auto* form = modal->findChild<qtMultiDataWidget*>();
      // These ASSERTs only leave the handler, which then skips the button press.
      ASSERT_NE(form, nullptr);
      for (int row = 0; row < 2; ++row) {
        auto* field = qobject_cast<QLineEdit*>(form->rows[size_t(row)].widgets.at(0));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, row == 0 ? a.spacing : a.opacity);
        // Return commits each field, which is when the grid globals change while the dialog is
        // still open.
        QTest::keyClick(field, Qt::Key_Return);
      }
      spacingSeen = gridLineSpacing;
      alphaSeen = gridLineAlpha;
      for (QPushButton* button : modal->findChildren<QPushButton*>())
        if (button->text() == a.button) button->click();
    });
    run("Grid Appearance...");
    EXPECT_EQ(parent, window.get());
    EXPECT_EQ(spacingSeen, a.spacingWhileOpen);
    EXPECT_FLOAT_EQ(alphaSeen, a.alphaWhileOpen);
    EXPECT_EQ(gridLineSpacing, a.spacingAfter);
    EXPECT_FLOAT_EQ(gridLineAlpha, a.alphaAfter);
  }
  // Even after OK the values are not in the file yet.
  EXPECT_EQ(preferencesFile().find("<GridLineSpacing type=\"int\">3<"), std::string::npos);
  // Destroying the window writes the grid preferences.
  window.reset();
  const std::string saved = preferencesFile();
  EXPECT_NE(saved.find("<GridLineSpacing type=\"int\">3</GridLineSpacing>"), std::string::npos);
  EXPECT_NE(saved.find("<GridLineAlpha type=\"float\">0.7"), std::string::npos);
  // Put back so other tests start from the same grid.
  gridLineSpacing = 1;
  gridLineAlpha = 0.5f;
}

}  // namespace
